// Malformed PDUs: each fails with its own code and text, names what failed, and leaves the read position
// where it was. Lengths beyond what an APDU may hold are refused instead of being waited for.

#include <gtest/gtest.h>

#include "dlms_test_util.h"

namespace dlms_test {

namespace {

// Sentinel for "context code not checked": the test compares CtxCode only when a case's Ctx
// differs from -1.
constexpr int C_AnyCtx = -1;

// AARQ user information reused by most AARQ cases: tag BE, length 0x10 (the 16 bytes that follow),
// then an octet string (04, 0x0E = 14 bytes) whose first byte is the InitiateRequest tag.
// AarqUserInfoInnerTag changes that inner 01 and AarqUserInfoNotOctets changes the 04, so each
// case breaks exactly one layer.
const std::wstring C_AarqUserInfo = L" BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 3E 07 FF FF ";

// One malformed PDU and the error the reader must report for it. The parse must fail, and the last
// error item must carry Code and Message exactly.
struct S_Bad {
    const char* Name;
    std::wstring Hex;
    E_ErrorCode Code;
    std::wstring Message;
    // An empty string is still compared, so it requires the details to be empty.
    const wchar_t* Details; // null: not checked
    // Defaults to C_AnyCtx. Only cases that give a seventh value check the context code: for
    // example, 1 for a cut buffer, 2 for ActionResponseTagOnly, 6 for AareServiceError.
    int Ctx = C_AnyCtx;
};

// Builds the table behind the parameterized suite. Each Name becomes a test name through the
// generator at INSTANTIATE_TEST_SUITE_P, so a name must be unique and use only letters, digits and
// underscores.
std::vector<S_Bad> BadCases()
{
    // The ACSE cases give the outer length by hand, and it must match the concatenated pieces. For
    // example, "60 1D" is 29 bytes: 11 of C_AppContext plus 18 of C_AarqUserInfo.
    // AarqFieldPastContent declares 5 bytes, which is less than its first field needs, and so
    // triggers the out-of-bounds error.
    return {
        // ---- the factory ----
        {"NoClassForLlcLikeByte", L"E6 E6 01 C4 01 C1 00 11 05", C_ERC_CoderFool,
         L"Не смог создать DLMS PDU c тэгом 230", L""},
        // ---- the meter's refusals: its own error, naming what it refused ----
        {"ExceptionResponse", L"D8 01 01", C_ERC_ExtDevice,
         L"Устройство отклонило запрос: служба не разрешена, операция невозможна", L"exception-response"},
        {"ExceptionResponseUnknownCodes", L"D8 07 09", C_ERC_ExtDevice,
         L"Устройство отклонило запрос: код 7, код 9", L"exception-response"},
        {"ExceptionResponseCut", L"D8 01", C_ERC_NoData, L"T_DLMS_PDUVariant::ParseRefusal", nullptr, 1},
        {"ConfirmedServiceError", L"0E 01 06 02", C_ERC_ExtDevice,
         L"Устройство отклонило запрос: ошибка службы initiate (initiate, 2)", L"confirmed-service-error"},
        {"EmptyBuffer", L"", C_ERC_NoData, L"T_DLMS_PDUVariant::Parse", nullptr, 1},

        // ---- Get ----
        {"GetRequestChoice", L"C0 04 C1", C_ERC_InvalidData, L"Некорректное значение CHOICE",
         L"PDU_GetRequest.VM_Parse"},
        {"GetResponseChoice", L"C4 04 C1 00", C_ERC_InvalidData, L"PDU_GetResponse.VM_Parse: неправильный Choice",
         L"4"},
        {"GetResponseBlockChoice", L"C4 02 C1 01 00 00 00 02 05", C_ERC_Parse,
         L"Неправильный Choice в Get-Response-With-Datablock.DataBlock", L"Pos = 9 01 00 00 00 02 05 ^ "},
        {"GetResponseDataResultChoice", L"C4 01 C1 02", C_ERC_InvalidData,
         L"Неправильный тип Choice в поле GetDataResult", L"PDU_GetResponse.VM_Parse"},
        {"GetResponseBlockTooLong", L"C4 02 C1 00 00 00 00 01 00 84 00 01 00 00", C_ERC_DLMS_APDUSize,
         L"GetResponse.DataBlock.RawData: заявлено 65536 байт, больше наибольшего размера APDU 65535",
         L"PDU_GetResponse.DataBlock.RawData"},
        {"GetResponseValueTooLong", L"C4 01 C1 00 09 84 7F FF FF FF", C_ERC_DLMS_APDUSize,
         L"GetResponse: для разбора нужно 2147483657 байт, больше наибольшего размера APDU 65535", nullptr},
        {"GetResponseListTooLong", L"C4 03 C1 82 80 00", C_ERC_DLMS_APDUSize,
         L"GetResponse.ListItems: заявлено 65536 байт, больше наибольшего размера APDU 65535", nullptr},

        // ---- Set ----
        {"SetRequestChoice", L"C1 06 C1", C_ERC_Parse, L"Структура SetRequest - ошибка парсинга. Неправильный Choice.",
         L"6"},
        {"SetResponseChoice", L"C5 06 C1", C_ERC_InvalidData, L"SetResponse: неправильный Choice '6'",
         L"T_DLMS_SetResponse::VM_Parse"},
        {"SetResponseListTooLong", L"C5 05 C1 83 01 00 00", C_ERC_DLMS_APDUSize,
         L"SetResponse.DAR_List: заявлено 65536 байт, больше наибольшего размера APDU 65535", nullptr},

        // ---- Action ----
        {"ActionRequestNotParsed", L"C3 01 C1 00 12 00 00 2C 00 00 FF 01 00", C_ERC_NoRelease, L"",
         L"T_DLMS_ActionRequest::Parse_Normal"},
        {"ActionRequestChoice", L"C3 07 C1", C_ERC_InvalidData, L"Неправильное значение Choice", L"07 C1"},
        {"ActionResponseChoice", L"C7 05 C1 00", C_ERC_InvalidData, L"Неправильное значение Choice", L"05 C1 00"},
        {"ActionResponseTagOnly", L"C7", C_ERC_NoData, L"T_DLMS_ActionResponse::VM_Parse", nullptr, 2},
        {"ActionResponseSecondResultShort", L"C7 03 C1 02 00 00 01", C_ERC_NoData, L"PDU_ActionResponse.ResponseList",
         nullptr, 1},

        // ---- xDLMS Initiate ----
        {"InitiateRequestQuality", L"01 00 00 01 06", C_ERC_DataFormat, L"Поле ProposedQuality не поддерживается",
         L"PDU_InitiateRequest.VM_Parse"},
        {"InitiateRequestConformanceTag", L"01 00 00 00 06 5F 1E 04 00 00 3E 07 FF FF", C_ERC_DataFormat,
         L"Ошибка формата поля Conformance", L"PDU_InitiateRequest.VM_Parse"},
        {"InitiateRequestConformanceSize", L"01 00 00 00 06 5F 1F 03 00 00 3E 07 FF FF", C_ERC_DataFormat,
         L"Поле Conformance должно быть 24 бита", L""},
        {"InitiateResponseShort", L"08 00 06 5F 1F 04 00 00 10 1D 04 C8 00", C_ERC_NoData,
         L"PDU_InitiateResponse.VM_Parse", nullptr, 1},
        {"InitiateResponseVaaName", L"08 00 06 5F 1F 04 00 00 10 1D 04 C8 FA 00", C_ERC_DataFormat,
         L"InitiateResponse: поле VAA-Name должно иметь значение 0x0007", L"PDU_InitiateResponse.VM_Parse"},
        {"InitiateResponseQuality", L"08 01 06 5F 1F 04 00 00 10 1D 04 C8 00 07", C_ERC_DataFormat,
         L"InitiateResponse: наличие NegotiatedQualityOfServise не поддерживается", nullptr},

        // ---- AARQ ----
        {"AarqMechanism3", L"60 2E" + C_AppContext + C_AuthHead + L"03 AC 02 80 00" + C_AarqUserInfo,
         C_ERC_InvalidData, L"MechanismName '3' не поддерживается", nullptr},
        {"AarqUserInfoInnerTag", L"60 1D" + C_AppContext + L"BE 10 04 0E 08 00 00 00 06 5F 1F 04 00 00 3E 07 FF FF",
         C_ERC_InvalidData, L"AARQ.UserInformation ожидался тэг InitiateRequest", nullptr},
        {"AarqUserInfoNotOctets", L"60 1D" + C_AppContext + L"BE 10 05 0E 01 00 00 00 06 5F 1F 04 00 00 3E 07 FF FF",
         C_ERC_InvalidData, L"AARQ.UserInformation ожидался тэг 04", nullptr},
        {"AarqContextValue", L"60 1D A1 09 06 07 60 85 74 05 08 01 02" + C_AarqUserInfo, C_ERC_InvalidData,
         L"ApplicationContextName '2' не поддерживается", nullptr},
        {"AarqContextFormat", L"60 1D A1 09 06 07 60 85 74 05 08 03 01" + C_AarqUserInfo, C_ERC_DataFormat,
         L"Неправильный формат поля AARQ.ApplicationContextName", nullptr},
        {"AarqAuthBitString", L"60 2E" + C_AppContext + C_AuthHead + L"01 AC 02 81 00" + C_AarqUserInfo,
         C_ERC_InvalidData, L"Поле AARQ.AuthentificationValue типа BITString не поддерживается", nullptr},
        {"AarqAuthChoice", L"60 2E" + C_AppContext + C_AuthHead + L"01 AC 02 82 00" + C_AarqUserInfo, C_ERC_Parse,
         L"AuthentificationValue CHOICE '130' не поддерживается", nullptr},
        {"AarqInvIdTag", L"60 22" + C_AppContext + L"A4 03 04 01 05" + C_AarqUserInfo, C_ERC_Parse,
         L"AARQ.CalledAPInvID ожидался тэг BER 0x02", nullptr},
        {"AarqInvIdSize", L"60 26" + C_AppContext + L"A4 07 02 05 01 02 03 04 05" + C_AarqUserInfo,
         C_ERC_InvalidData, L"AARQ.CalledAPInvID - неправильный размер поля", nullptr},
        {"AarqSenderBit",
         L"60 2E" + C_AppContext + L"8A 02 07 00 8B 07 60 85 74 05 08 02 01 AC 02 80 00" + C_AarqUserInfo,
         C_ERC_InvalidData, L"AARQ.SenderACSEReq Bit[0] должен быть 1", L""},
        {"AarqTitleTag", L"60 29" + C_AppContext + L"A6 0A 05 08" + HexRun(8) + C_AarqUserInfo, C_ERC_Parse,
         L"Ошибка парсинга поля AARQ.CallingAPTitle", L""},
        {"AarqFieldPastContent", L"60 05 A1 09 06 07 60", C_ERC_Parse,
         L"AARQ.ApplicationContextName: поле выходит за пределы своей длины", L"PDU_AARQ.ApplicationContextName"},
        {"AarqLengthOfFiveBytes", L"60 85 01 02 03 04 05", C_ERC_InvalidData, L"Данные больше 4Гбайт не поддерживаются",
         L"PDU_AARQ.Content"},

        // ---- AARE ----
        {"AareResult3",
         L"61 29 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 03 A3 05 A1 03 02 01 00" + C_UserInfoResponse,
         C_ERC_InvalidData, L"AARE.AssociationResult: Неизвестный код результата '3'",
         L"03 02 01 03 A3 05 A1 03 02 01"},
        {"AareDiagnosticKind",
         L"61 29 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A3 03 02 01 00" + C_UserInfoResponse,
         C_ERC_Parse, L"AARE.SourceDiagnostic: Неизвестный тип диагностики", L"05 A3 03 02 01 00 BE 10 04 0E"},
        {"AareDiagnosticFormat",
         L"61 29 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 04 02 01 00" + C_UserInfoResponse,
         C_ERC_Parse, L"AARE.SourceDiagnostic", L""},
        {"AareServiceError", L"61 1F" + C_AareHead + L"BE 06 04 04 0E 01 06 02", C_ERC_ExtDevice,
         L"Ошибка сервиса 6.2. Проверьте пароль.", L"", 6},
        // The service error's bytes lie outside the octet string: they are not read.
        {"AareServiceErrorOutsideOctets", L"61 1D" + C_AareHead + L"BE 04 04 02 0E 01 06 02", C_ERC_Parse,
         L"AARE.UserInformation: поле выходит за пределы своей длины", L"PDU_AARE.UserInformation"},
        {"AareUserInfoTag", L"61 1F" + C_AareHead + L"BE 06 04 04 09 01 06 02", C_ERC_InvalidData,
         L"AARE.UserInformation: тэг не распознан '9'", nullptr},
        {"AareRespAuthBit", L"61 2D" + C_AareHead + L"88 02 07 00" + C_UserInfoResponse, C_ERC_InvalidData,
         L"AARE.RespACSEReq Bit[0] должен быть 1", L"02 07 00 BE 10 04 0E 08 00 06"},
        {"AareMechanismFormat", L"61 32" + C_AareHead + L"89 07 60 85 74 05 08 03 05" + C_UserInfoResponse,
         C_ERC_DataFormat, L"Неправильный формат поля AARE.MechanismName", nullptr},
        {"AareContextTooLong", L"61 82 FF FF", C_ERC_DLMS_APDUSize,
         L"AARE.Content: заявлено 65535 байт, больше наибольшего размера APDU 65535", L"PDU_AARE.Content"},
    };
}

// Fixture whose parameter is one S_Bad. It adds no setup, so each case starts with a fresh buffer
// and reader.
class DlmsBadPdu : public ::testing::TestWithParam<S_Bad> {};

// Reads each case through T_TestReader. The reader parses PDUs starting with the InitiateRequest
// or InitiateResponse tag (01, 08) directly, which is how the Initiate cases are read without an
// ACSE wrapper. All other PDUs go through T_DLMS_PDUVariant.
TEST_P(DlmsBadPdu, FailsNamingTheFault)
{
    const S_Bad& bad = GetParam();
    TSmartBuffer buf = Hex(bad.Hex);
    T_TestReader reader;
    TError err;
    // ASSERT ends the test on an unexpected success, so the error item below is only inspected
    // when parsing failed.
    ASSERT_FALSE(reader.Parse(err, buf));
    // Only the last item of err is compared. Any earlier items it holds are not checked by this
    // test.
    const TError::Item* item = err.GetLastItem();
    ASSERT_NE(item, nullptr);
    // On a code mismatch, the whole error text is streamed into the failure message to show what
    // failed instead.
    EXPECT_EQ(item->MainCode, bad.Code) << err.GetFrStr();
    EXPECT_EQ(item->MesMain, bad.Message);
    // nullptr skips the details check. Some cases use it where the details are not fixed by the
    // case, such as cut buffers that only name the parsing method.
    if (bad.Details != nullptr) {
        EXPECT_EQ(item->MesDetails, bad.Details);
    }
    // CtxCode is compared only for cases that set Ctx, because the default -1 means "any".
    if (bad.Ctx != C_AnyCtx) {
        EXPECT_EQ(item->CtxCode, bad.Ctx);
    }
    // The buffer was built fresh with its index at 0. A failing parse must restore that position
    // rather than leave it at the point of failure, so a caller can retry or wait for more bytes.
    EXPECT_EQ(buf.GetIndex(), 0u) << "a failed parse leaves the read position";
}

// ValuesIn takes the table built once by BadCases. The lambda names each instance after its
// S_Bad::Name instead of an index, so a failure points at the case.
INSTANTIATE_TEST_SUITE_P(All, DlmsBadPdu, ::testing::ValuesIn(BadCases()),
                         [](const ::testing::TestParamInfo<S_Bad>& pInfo) { return std::string(pInfo.param.Name); });

// Same bytes as the AareServiceError case: "61 1F" is 31 bytes, 23 of C_AareHead plus the 8-byte
// user information carrying service error 6.2. This test goes through T_DLMS_PDUVariant directly
// and checks what the table cannot: that err is classed as a device error and that its last
// sub-code is C_ERC_Connect.
TEST(DlmsBadPduDetails, ServiceErrorIsAConnectDeviceError)
{
    TSmartBuffer buf = Hex(L"61 1F" + C_AareHead + L"BE 06 04 04 0E 01 06 02");
    T_DLMS_PDUVariant variant(nullptr);
    TError err;
    ASSERT_FALSE(variant.Parse(err, buf));
    EXPECT_TRUE(err.IsDevError());
    EXPECT_EQ(err.GetLastSubCode(), C_ERC_Connect);
}

} // namespace

} // namespace dlms_test
