// Behaviour of the PDU layer beyond single examples: the variant and the factory, secrets in the encoded
// bytes and in the texts, encode failures, the texts the log shows, the association diagnostics, and the
// leniencies towards what meters send (unknown fields, long release responses).

#include <gtest/gtest.h>

#include "dlms_test_util.h"

namespace dlms_test {

namespace {

// Logical names of written objects. Whether a Set or Action value is marked secret is decided from
// the object descriptor (logical name, class, attribute or method), so these feed the secret cases
// below.
const TObis C_ConfiguratorAssociation(L"0.0.40.0.3.255");
const TObis C_GprsSetup(L"0.0.25.4.0.255");
const TObis C_SecuritySetup(L"0.0.43.0.0.255");

// The bytes of every secret range of the last encode.
std::vector<TByteVector> SecretBytes(T_DLMS_PDUBase& pPdu)
{
    TError err;
    TSmartBuffer buf;
    // Encodes with the tag so that range offsets count from the tag byte. The ranges are read
    // after the call because they describe only this latest encode.
    EXPECT_TRUE(pPdu.Encode(err, buf, true)) << err.GetFrStr();
    std::vector<TByteVector> secrets;
    for (const Korvel::System::S_SecretRange& range : pPdu.GetSecretRanges()) {
        // Each range must lie inside the encoding. An Offset of 30 with a Length of 8 needs at
        // least 38 encoded bytes.
        EXPECT_LE(range.Offset + range.Length, buf.GetSize());
        secrets.emplace_back(buf.begin() + range.Offset, buf.begin() + range.Offset + range.Length);
    }
    return secrets;
}

// Encodes an XDR value on its own. Tests compare secret ranges with this whole encoded value or
// with raw bytes, and the choice between the two depends on the Set form.
TByteVector Encoded(const TXDR_Variant& pValue)
{
    TError err;
    TSmartBuffer buf;
    EXPECT_TRUE(pValue.Encode(err, buf));
    return buf;
}

// ---------------------------------------------------------------- variant and factory

TEST(DlmsVariant, ReusesThePduOfTheSameTagAndSkipsTheLlcHeader)
{
    T_DLMS_PDUVariant variant(nullptr);
    TError err;
    TSmartBuffer first = Hex(L"C4 01 C1 00 11 05");
    ASSERT_TRUE(variant.Parse(err, first));
    // Keeps the address of the first PDU so the second parse can be shown to reuse the same
    // object.
    const T_DLMS_PDUBase* pdu = variant.Cur.get();

    // Three extra bytes come ahead of the C4 tag, and the variant must still parse this as a
    // GetResponse.
    TSmartBuffer second = Hex(L"E6 E7 00 C4 01 C1 01 04");
    ASSERT_TRUE(variant.Parse(err, second)) << err.GetFrStr();
    EXPECT_EQ(variant.Cur.get(), pdu) << "the same object, cleared and parsed again";
    ASSERT_NE(variant.GetResponse(), nullptr);
    // The second answer carries an access result instead of data. A reused PDU that kept its first
    // state would still report data.
    EXPECT_FALSE(variant.GetResponse()->Result.IsData()) << "nothing of the first answer survives";
    EXPECT_EQ(variant.GetResponse()->Result.DataAccessResult, C_DLMS_DARes_ObjectUndefined);
    EXPECT_EQ(variant.GetTag(), ZRC_DLMS_apduID_GetResponse);

    // A C5 tag makes the variant hold a SetResponse. The GetResponse accessor then yields null and
    // the SetResponse accessor does not.
    TSmartBuffer third = Hex(L"C5 01 C1 00");
    ASSERT_TRUE(variant.Parse(err, third));
    EXPECT_EQ(variant.GetResponse(), nullptr);
    EXPECT_NE(variant.SetResponse(), nullptr);
}

TEST(DlmsVariant, EmptyVariantHasNoPdu)
{
    // A variant that never parsed has the unknown tag, an empty text and a null from every typed
    // accessor.
    const T_DLMS_PDUVariant variant(nullptr);
    EXPECT_EQ(variant.GetTag(), ZRC_DLMS_apduID_Unknown);
    EXPECT_EQ(variant.GetFrStr(), L"");
    EXPECT_EQ(variant.AARQ(), nullptr);
    EXPECT_EQ(variant.AARE(), nullptr);
    EXPECT_EQ(variant.RLRQ(), nullptr);
    EXPECT_EQ(variant.RLRE(), nullptr);
    EXPECT_EQ(variant.GetRequest(), nullptr);
    EXPECT_EQ(variant.GetResponse(), nullptr);
    EXPECT_EQ(variant.SetRequest(), nullptr);
    EXPECT_EQ(variant.SetResponse(), nullptr);
    EXPECT_EQ(variant.ActionRequest(), nullptr);
    EXPECT_EQ(variant.ActionResponse(), nullptr);
}

TEST(DlmsFactory, CreatesTheClassOfEveryTagAndNothingElse)
{
    // Ten tags that the factory must turn into PDUs carrying the same tag and the C1 invoke byte.
    const E_DLMS_PDU_TAG tags[] = {ZRC_DLMS_apduID_AARQ,          ZRC_DLMS_apduID_AARE,
                                   ZRC_DLMS_apduID_RLRQ,          ZRC_DLMS_apduID_RLRE,
                                   ZRC_DLMS_apduID_GetRequest,    ZRC_DLMS_apduID_SetRequest,
                                   ZRC_DLMS_apduID_ActionRequest, ZRC_DLMS_apduID_GetResponse,
                                   ZRC_DLMS_apduID_SetResponse,   ZRC_DLMS_apduID_ActionResponse};
    for (E_DLMS_PDU_TAG tag : tags) {
        TError err;
        std::unique_ptr<T_DLMS_PDUBase> pdu = DLMS_CreatePdu(err, tag, nullptr);
        ASSERT_NE(pdu, nullptr) << tag;
        EXPECT_EQ(pdu->Tag, tag);
        EXPECT_EQ(pdu->IAP, 0xC1);
        TSmartBuffer buf;
        // The result is ignored because a default-built PDU may fail to encode. The first byte is
        // checked only when something was written.
        pdu->Encode(err, buf, true);
        if (!buf.empty()) {
            EXPECT_EQ(buf[0], static_cast<unsigned char>(tag)) << "the tag leads the encoding";
        }
    }
    // Tags without a PDU class give null and a C_ERC_CoderFool error instead of a generic object.
    for (E_DLMS_PDU_TAG tag : {ZRC_DLMS_apduID_InitiateRequest, ZRC_DLMS_apduID_EventNotificationRequest,
                               ZRC_DLMS_apduID_ExceptionResponse}) {
        TError err;
        EXPECT_EQ(DLMS_CreatePdu(err, tag, nullptr), nullptr);
        EXPECT_EQ(err.GetLastCode(), C_ERC_CoderFool);
    }
}

TEST(DlmsPduBase, TagMismatchNamesBothTagsAndTheBuffer)
{
    T_DLMS_GetResponse response(nullptr);
    TSmartBuffer buf = Hex(L"C5 01 C1 00");
    TError err;
    // A C5 buffer offered to a GetResponse must fail. The details name both tags, the index and
    // the leading bytes.
    ASSERT_FALSE(response.Parse(err, buf, true));
    EXPECT_EQ(err.GetLastCode(), C_ERC_CoderFool);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"GetResponse: Тэг не совпадает: ");
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"C5 != C4 Buf (Index = 1): C5 01 C1 00...");
    // The index reads 1 in the message but is back at 0 afterwards, so a failed parse leaves the
    // buffer position where it was.
    EXPECT_EQ(buf.GetIndex(), 0u);
}

TEST(DlmsPduBase, EncodeWithoutTagWritesTheBodyOnly)
{
    T_DLMS_SetResponse response(nullptr);
    response.DataAccessResult = C_DLMS_DARes_RWDenied;
    TError err;
    TSmartBuffer buf = Hex(L"E6 E6 00");
    // With false, the body is appended after the bytes already in the buffer and no C5 tag is
    // written.
    ASSERT_TRUE(response.Encode(err, buf, false));
    EXPECT_EQ(HexOf(buf), L"E6 E6 00 01 C1 03");
}

// ---------------------------------------------------------------- secrets

TEST(DlmsSecrets, LlsPasswordIsMarkedAndNeverShown)
{
    T_DLMS_AARQ aarq(nullptr);
    aarq.MechanismName = C_Mechanism_LLS;
    // The LLS mechanism makes the authentication value a secret, and the whole password becomes
    // one range.
    aarq.AuthentificationValue = Ascii("Secr3t!!");
    EXPECT_EQ(SecretBytes(aarq), std::vector<TByteVector>{Ascii("Secr3t!!")});
    ASSERT_EQ(aarq.GetSecretRanges().size(), 1u);
    // The range starts 30 bytes into the encoding of this AARQ, counted from the tag byte.
    EXPECT_EQ(aarq.GetSecretRanges()[0].Offset, 30u);

    const std::wstring text = aarq.GetFrStr();
    EXPECT_EQ(text.find(L"Secr3t"), std::wstring::npos) << text;
    // Neither the text of the password nor the hex of its first characters may appear in the log
    // text.
    EXPECT_EQ(text.find(L"53 65 63"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Mech:LLS"), std::wstring::npos) << text;
}

TEST(DlmsSecrets, HlsChallengeAndDedicatedKeyAreMarked)
{
    T_DLMS_AARQ aarq(nullptr);
    aarq.MechanismName = C_Mechanism_GMAC;
    // The calling title is set so the AARQ has more than the secrets in it, yet only two ranges
    // come back: the challenge first, then the dedicated key.
    aarq.CallingAPTitle = Bytes(8, 0x41);
    aarq.AuthentificationValue = Bytes(16, 0xA0);
    aarq.InitiateRequest->DedicatedKey = Bytes(16, 0x70);
    EXPECT_EQ(SecretBytes(aarq), (std::vector<TByteVector>{Bytes(16, 0xA0), Bytes(16, 0x70)}));
    // The key's bytes are missing from the text, which shows stars after the key label instead.
    EXPECT_EQ(aarq.GetFrStr().find(L"70 71"), std::wstring::npos);
    EXPECT_NE(aarq.GetFrStr().find(L"Key: ***"), std::wstring::npos);

    // A release request also carries an initiate request, and its dedicated key is marked the same
    // way.
    T_DLMS_RLRQ release(nullptr);
    release.InitiateRequest->DedicatedKey = Bytes(16, 0x70);
    EXPECT_EQ(SecretBytes(release), std::vector<TByteVector>{Bytes(16, 0x70)});
}

TEST(DlmsSecrets, NewPasswordOfAnAssociationIsMarkedAndShownAsStars)
{
    T_DLMS_SetRequest request(nullptr);
    // Attribute 7 of an association object is treated as its secret, so the written value is
    // marked.
    request.SetObject(C_ConfiguratorAssociation, C_ICID_AssociationLN, 7);
    request.Data.SetTag_OctetString()->Value.SetFromAsciiStr("NewPass1");
    // For the normal Set form the range covers the whole encoded value, not only the eight
    // password bytes.
    EXPECT_EQ(SecretBytes(request), std::vector<TByteVector>{Encoded(request.Data)});
    EXPECT_EQ(request.GetSecretRanges()[0].Offset, 13u);

    const std::wstring text = request.GetFrStr();
    EXPECT_EQ(text.find(L"NewPass1"), std::wstring::npos) << text;
    // The value is replaced by stars in the text rather than dropped.
    EXPECT_NE(text.find(L", ***"), std::wstring::npos) << text;
}

// Which written values are secrets: the association's secret, the GPRS PIN, the APN password of a module,
// in every Set form; the clock is not.
TEST(DlmsSecrets, SetRequestsMarkOnlySecretValues)
{
    TError err;
    const TByteVector pin = Ascii("1234");
    struct S_Case {
        const char* Name;
        T_DLMS_AttrMetDescriptor Object;
        bool Secret;
    };
    // Each case fixes the object alone. The same four-byte value is secret for the PIN and the
    // module APN password, but not for the APN or the clock.
    const S_Case cases[] = {
        {"gprs pin", T_DLMS_AttrMetDescriptor(C_GprsSetup, C_ICID_GPRS_ModemSetup, 3), true},
        {"gprs apn", T_DLMS_AttrMetDescriptor(C_GprsSetup, C_ICID_GPRS_ModemSetup, 2), false},
        {"module apn password", T_DLMS_AttrMetDescriptor(TObis(L"0.1.25.4.128.255"), C_ICID_ExtendedGSMSettings, 3),
         true},
        {"clock", T_DLMS_AttrMetDescriptor(C_Clock, C_ICID_Clock, 2), false},
    };
    for (const S_Case& c : cases) {
        T_DLMS_SetRequest normal(nullptr);
        normal.Object = c.Object;
        normal.Data.SetTag_OctetString()->Value = TSmartBuffer(pin);
        EXPECT_EQ(SecretBytes(normal).size(), c.Secret ? 1u : 0u) << c.Name;
        // The text hides 1234 exactly when the value is secret, so a non-secret value still shows
        // in the log.
        EXPECT_EQ(normal.GetFrStr().find(L"1234") == std::wstring::npos, c.Secret) << c.Name;

        T_DLMS_SetRequest firstBlock(nullptr);
        firstBlock.SetChoice_WithFirstDataBlock();
        firstBlock.Object = c.Object;
        firstBlock.BlockRawData = TSmartBuffer(pin);
        // In the first-block form the range covers the raw block bytes, whereas the normal form
        // above covers the encoded value.
        EXPECT_EQ(SecretBytes(firstBlock), c.Secret ? std::vector<TByteVector>{pin} : std::vector<TByteVector>{})
            << c.Name;
    }

    // A later block names no object: the caller marks it.
    T_DLMS_SetRequest laterBlock(nullptr);
    // A later block carries no descriptor, so nothing is marked until SecretValue is set by the
    // caller.
    laterBlock.SetChoice_WithDataBlock();
    laterBlock.BlockRawData = TSmartBuffer(pin);
    EXPECT_TRUE(SecretBytes(laterBlock).empty());
    laterBlock.SecretValue = true;
    EXPECT_EQ(SecretBytes(laterBlock), std::vector<TByteVector>{pin});

    // In a list only the secret item's value.
    T_DLMS_SetRequest list(nullptr);
    list.SetChoice_WithList();
    // The clock item comes first, so the one range found must belong to the second item's value
    // and not to the list as a whole.
    list.ListItems = {T_DLMS_AttrMetDescriptorWS(C_Clock, C_ICID_Clock, 2),
                      T_DLMS_AttrMetDescriptorWS(C_GprsSetup, C_ICID_GPRS_ModemSetup, 3)};
    list.ListData.resize(2);
    list.ListData[0].SetTag(err, ZRC_XDRT_UInt8);
    list.ListData[1].SetTag_OctetString()->Value = TSmartBuffer(pin);
    // The first item's value is only typed as UInt8, yet it must not be marked.
    EXPECT_EQ(SecretBytes(list), std::vector<TByteVector>{Encoded(list.ListData[1])});
}

TEST(DlmsSecrets, ActionParametersOfSecretMethodsAreMarked)
{
    struct S_Case {
        const char* Name;
        T_DLMS_AttrMetDescriptor Object;
        bool Secret;
    };
    // Methods 1 and 2 of the current association and method 2 of security setup are secret. Method
    // 1 of security setup and image transfer are not.
    const S_Case cases[] = {
        {"hls reply", T_DLMS_AttrMetDescriptor(C_CurrentAssociation, C_ICID_AssociationLN, 1), true},
        {"change hls secret", T_DLMS_AttrMetDescriptor(C_CurrentAssociation, C_ICID_AssociationLN, 2), true},
        {"key transfer", T_DLMS_AttrMetDescriptor(C_SecuritySetup, C_ICID_SecurySetup, 2), true},
        {"security activate", T_DLMS_AttrMetDescriptor(C_SecuritySetup, C_ICID_SecurySetup, 1), false},
        {"image transfer", T_DLMS_AttrMetDescriptor(TObis(L"0.0.44.0.0.255"), C_ICID_ImageTransfer, 1), false},
    };
    for (const S_Case& c : cases) {
        T_DLMS_ActionRequest request(nullptr);
        request.Object = c.Object;
        // A 17-byte octet string is the parameter. A secret method marks its whole encoded value.
        request.Data.SetTag_OctetString()->Value = Hex(HexRun(17));
        const std::vector<TByteVector> secrets = SecretBytes(request);
        EXPECT_EQ(secrets, c.Secret ? std::vector<TByteVector>{Encoded(request.Data)} : std::vector<TByteVector>{})
            << c.Name;
    }
}

// ---------------------------------------------------------------- encode failures

TEST(DlmsEncodeFailures, EachNamesTheCauseAndAppendsNothing)
{
    // Every failure must leave the three bytes already in the buffer untouched and record no
    // secret range, so no partial output survives.
    const auto expectFailure = [](T_DLMS_PDUBase& pPdu, E_ErrorCode pCode, const std::wstring& pMessage,
                                  const std::wstring& pDetails) {
        TError err;
        TSmartBuffer buf = Hex(L"E6 E6 00");
        EXPECT_FALSE(pPdu.Encode(err, buf, true));
        EXPECT_EQ(err.GetLastCode(), pCode);
        EXPECT_EQ(err.GetLastItem()->MesMain, pMessage);
        EXPECT_EQ(err.GetLastItem()->MesDetails, pDetails);
        EXPECT_EQ(HexOf(buf), L"E6 E6 00");
        EXPECT_TRUE(pPdu.GetSecretRanges().empty());
    };

    T_DLMS_SetRequest list(nullptr);
    list.SetChoice_WithList();
    // Two descriptors against one data value is a count mismatch, caught before anything is
    // written.
    list.ListItems.resize(2);
    list.ListData.resize(1);
    expectFailure(list, C_ERC_CoderFool, L"Количество записываемых параметров не совпадает с количеством блоков данных",
                  L"T_DLMS_SetRequest::Encode_WithList");

    T_DLMS_SetRequest badChoice(nullptr);
    // A Choice value the encoder has no branch for fails with the method's name as the main text.
    badChoice.Choice = static_cast<T_DLMS_SetRequest::E_CHOICE>(9);
    expectFailure(badChoice, C_ERC_CoderFool, L"T_DLMS_SetRequest::VM_Encode", L"");

    // A list-form Action request and a normal Action response both fail with C_ERC_NoRelease and
    // an empty main text.
    T_DLMS_ActionRequest withList(nullptr);
    withList.Choice = T_DLMS_ActionRequest::C_WithList;
    expectFailure(withList, C_ERC_NoRelease, L"", L"T_DLMS_ActionRequest::Encode_WithList");

    T_DLMS_ActionResponse response(nullptr);
    expectFailure(response, C_ERC_NoRelease, L"", L"T_DLMS_ActionResponse::Encode_Normal");

    T_DLMS_GetResponse noData(nullptr);
    TError err;
    TSmartBuffer buf;
    // A GetResponse with neither data nor an access result set cannot be encoded, and the empty
    // buffer stays empty.
    EXPECT_FALSE(noData.Encode(err, buf, true)) << "a normal response without data or result";
    EXPECT_TRUE(buf.empty());
}

// ---------------------------------------------------------------- texts

struct S_Text {
    // Name becomes the test's name, Hex is the input, and Text is the expected log text of the
    // parsed PDU.
    const char* Name;
    std::wstring Hex;
    std::wstring Text;
};

class DlmsText : public ::testing::TestWithParam<S_Text> {};

TEST_P(DlmsText, ShowsTheParsedPdu)
{
    TSmartBuffer buf = Hex(GetParam().Hex);
    // The reader picks the PDU class from the bytes, so each case also checks that its tag is
    // recognised.
    T_TestReader reader;
    TError err;
    ASSERT_TRUE(reader.Parse(err, buf)) << err.GetFrStr();
    EXPECT_EQ(reader.Pdu()->GetFrStr(), GetParam().Text);
}

// The initiate text shared by the InitiateRequest case and both AARQ cases, which embed it after
// their own prefix.
const std::wstring C_DefaultInitiateText =
    L"DLMS v 6CONF: { A0_Get BlockR BlockW BlockA MultiR Get Set Act SelAcc EventNot} MaxPDUSize:65535";

// The last argument names each case from S_Text::Name, so the names must stay unique and valid
// test identifiers.
INSTANTIATE_TEST_SUITE_P(
    All, DlmsText,
    ::testing::Values(
        S_Text{"InitiateRequest", L"01 00 00 00 06 5F 1F 04 00 00 3E 1F FF FF", C_DefaultInitiateText},
        S_Text{"InitiateResponse", L"08 00 06 5F 1F 04 00 00 10 1D 04 C8 00 07",
               L"DLMS ver: 6 CONF: {  BlockR Get Set Act SelAcc} MaxPDUSize: 1224"},
        S_Text{"AarqPublic",
               L"60 1D A1 09 06 07 60 85 74 05 08 01 01 BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 3E 1F FF FF",
               L"AARQ LN (без шифрования) Mech:NONE InitiateRQ:" + C_DefaultInitiateText},
        S_Text{"AarqTitlesAndIds",
               L"60 2D A1 09 06 07 60 85 74 05 08 01 03 A2 04 04 02 AB CD A4 03 02 01 05 A9 03 02 01 FF"
               L" BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 3E 1F FF FF",
               L"AARQ LN (с шифрованием) ToAP:AB CD ToAPID:5 FromAEID:-1 Mech:NONE InitiateRQ:" +
                   C_DefaultInitiateText},
        S_Text{"Aare",
               L"61 29 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 03 02 01 00 BE 10 04 0E 08 00 06"
               L" 5F 1F 04 00 00 1E 1D 04 C8 00 07",
               L"AARE. AppCtx: LN (без шифрования) Result: OK Diagnostic:  Mech: NONE InitiateRS: DLMS ver: 6 CONF: { "
               L" BlockR BlockW BlockA MultiR Get Set Act SelAcc} MaxPDUSize: 1224"},
        S_Text{"Rlrq", L"62 03 80 01 1E", L"RLRQ, Reason=30"}, S_Text{"Rlre", L"63 00", L"RLRE"},
        S_Text{"GetRequestNormal", L"C0 01 C1 00 08 00 00 01 00 00 FF 02 00",
               L"GetRequest 0.0.1.0.0.255 8 (" + GetName_E_COSEM_ICID(C_ICID_Clock) + L").2"},
        S_Text{"GetRequestNext", L"C0 02 C1 00 00 00 03", L"GetRequestNext [3]"},
        S_Text{"GetResponseBlock", L"C4 02 C1 01 00 00 00 02 01 0E", L"GetResponse[WithDataBlock]. DataBlock: 2"},
        S_Text{"GetResponseList", L"C4 03 C1 02 00 11 05 01 04", L"GetResponse[WithList]. ResultCount: 2"},
        S_Text{"SetRequestBlock", L"C1 03 C1 01 00 00 00 03 02 AA BB",
               L"SetRequest[WithDataBlock] DB № 3 (Last), Size=2"},
        S_Text{"SetResponseLastBlock", L"C5 03 C1 00 00 00 00 05",
               L"SetResponse[LastDataBlock] " + GetName_E_DLMS_DataAccessResult(C_DLMS_DARes_Success) + L", Block № 5"},
        S_Text{"SetResponseList", L"C5 05 C1 02 00 03",
               L"SetResponse[WithList] {" + GetName_E_DLMS_DataAccessResult(C_DLMS_DARes_Success) + L"}, {" +
                   GetName_E_DLMS_DataAccessResult(C_DLMS_DARes_RWDenied) + L"}, "},
        S_Text{"ActionResponseData", L"C7 01 C1 00 01 00 11 05",
               L"ActionResponse_Normal, ActRes: 0, DataRes: 0, Data: " +
                   [] {
                       // The expected data text is built from a UInt8 of 5 through the variant's
                       // own formatting, so the case follows any change to that format.
                       TXDR_Variant value;
                       TError err;
                       value.SetTag(err, ZRC_XDRT_UInt8);
                       value.UInt8()->SetValue(5);
                       return value.GetFrStr_TypeAndValue();
                   }()},
        S_Text{"ActionResponseNoData", L"C7 01 C1 03 00",
               L"ActionResponse_Normal, ActRes: 3, DataRes: 65535, NoData: "},
        S_Text{"ActionResponseBlock", L"C7 02 C1 01 00 00 00 01 00", L"ActionResponse_WithBlock"}),
    [](const ::testing::TestParamInfo<S_Text>& pInfo) { return std::string(pInfo.param.Name); });

TEST(DlmsTexts, RequestsTheClientSends)
{
    T_DLMS_SetRequest set(nullptr);
    set.SetObject(C_Clock, C_ICID_Clock, 2);
    TError err;
    set.Data.SetTag(err, ZRC_XDRT_UInt8);
    set.Data.UInt8()->SetValue(7);
    // The Set text joins the object text, a zero selector and the value text.
    EXPECT_EQ(set.GetFrStr(),
              L"SetRequest[Normal] " + set.Object.GetFrStr() + L", Selector 0, " + set.Data.GetFrStr_Value());

    T_DLMS_ActionRequest action(nullptr);
    action.SetObject(C_CurrentAssociation, C_ICID_AssociationLN, 1);
    EXPECT_EQ(action.GetFrStr(), L"ActionRequest_Normal " + action.Object.GetFrStr());
    // The next-block form names no object, so its text drops the descriptor.
    action.Choice = T_DLMS_ActionRequest::C_NextBlock;
    EXPECT_EQ(action.GetFrStr(), L"ActionRequest_NextBlock");

    // A mechanism value without a name is shown as a hash sign followed by the number.
    EXPECT_EQ(GetFrStr_E_MechanismName(static_cast<E_MechanismName>(4)), L"#4");
    EXPECT_EQ(GetFrStr_E_MechanismName(C_Mechanism_AES128), L"HLS (AES-128)");
}

// ---------------------------------------------------------------- association diagnostics

TEST(DlmsAareDiagnostic, EveryValueHasItsText)
{
    // Values 0 to 14 and 0xA200 to 0xA202 have texts, and 0 and 0xA200 give an empty text. Any
    // other value is shown in decimal, for example 0xA203 gives "# 41475" and 0xFFFF gives "#
    // 65535".
    const std::pair<int32_t, const wchar_t*> table[] = {
        {0, L""},
        {1, L"Нет детальной информации об ошибке"},
        {2, L"Контекст приложения не поддерживается"},
        {3, L"Заголовок процесса клиента не распознан"},
        {4, L"Идентификатор приложения клиента не распознан"},
        {5, L"Квалификатор приложения клиента не распознан"},
        {6, L"Идентификатор системы клиента не распознан"},
        {7, L"Неправильный заголовок приложения сервера"},
        {8, L"Неправильный идентификатор процесса сервера"},
        {9, L"Неправильный квалификатор приложения сервера"},
        {10, L"Неправильный идентификатор приложения сервера"},
        {11, L"Тип механизма защиты не поддерживается"},
        {12, L"Требуется указать механизм защиты"},
        {13, L"Ошибка авторизации. Неправильный пароль."},
        {14, L"Требуется авторизация"},
        {0xA200, L""},
        {0xA201, L"Нет детальной информации об ошибке"},
        {0xA202, L"Непраивльная версия"},
        {15, L"# 15"},
        {0xA203, L"# 41475"},
        {0xFFFF, L"# 65535"},
    };
    // One AARE serves the whole table, and only SourceDiagnostic changes between rows.
    T_DLMS_AARE aare(nullptr);
    for (const auto& [value, text] : table) {
        aare.SourceDiagnostic = value;
        EXPECT_EQ(aare.GetFrStr_Diagnostic(), text) << value;
    }
    // A result of 2 has its own text, while 7 falls back to the hash-and-number form.
    aare.Result = 2;
    EXPECT_EQ(aare.GetFrStr_Result(), L"Ошибка");
    aare.Result = 7;
    EXPECT_EQ(aare.GetFrStr_Result(), L"# 7");
}

// ---------------------------------------------------------------- what meters send

TEST(DlmsLeniency, AareFieldsWithUnknownTagsAreSkipped)
{
    // A protocol version [0] before the context and an implementation information [29] before the user
    // information.
    TSmartBuffer buf = Hex(L"61 33 80 02 07 80 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 03 02 01 00"
                           L" BD 02 AB CD AB 00 BE 10 04 0E 08 00 06 5F 1F 04 00 00 1E 1D 04 C8 00 07");
    T_DLMS_PDUVariant variant(nullptr);
    TError err;
    ASSERT_TRUE(variant.Parse(err, buf)) << err.GetFrStr();
    ASSERT_NE(variant.AARE(), nullptr);
    // The user information after the skipped fields is still read, so skipping keeps the parse
    // aligned.
    EXPECT_EQ(variant.AARE()->InitiateResponse->MaxPDUSize, 1224);
    // Nothing is left over, so each unknown field was skipped by its own length.
    EXPECT_EQ(buf.GetSizeLeft(), 0u);
}

TEST(DlmsLeniency, ReleaseResponseContentIsNotRead)
{
    TSmartBuffer buf = Hex(L"63 03 80 01 00");
    T_DLMS_PDUVariant variant(nullptr);
    TError err;
    ASSERT_TRUE(variant.Parse(err, buf));
    EXPECT_NE(variant.RLRE(), nullptr);
    // Only the tag is consumed: the release response's three content bytes stay unread and the
    // parse still succeeds.
    EXPECT_EQ(buf.GetIndex(), 1u);
}

TEST(DlmsLeniency, AnAareParsedTwiceKeepsNothingOfTheFirst)
{
    T_DLMS_PDUVariant variant(nullptr);
    TError err;
    // The HLS answer sets the mechanism, the responder requirements and a 16-byte authentication
    // value that a later parse must clear.
    TSmartBuffer hls = Hex(L"61 4A A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 03 02 01 00"
                           L" 88 02 07 80 89 07 60 85 74 05 08 02 05 AA 12 80 10" +
                           HexRun(16) + L" BE 10 04 0E 08 00 06 5F 1F 04 00 00 1E 1D 04 C8 00 07");
    ASSERT_TRUE(variant.Parse(err, hls)) << err.GetFrStr();
    TSmartBuffer plain = Hex(L"61 1F A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 03 02 01 00"
                             L" BE 06 04 04 0E 01 06 02");
    // This short answer fails to parse. The error is then cleared so the next parse starts with a
    // fresh error state.
    ASSERT_FALSE(variant.Parse(err, plain));
    err.Clear();
    TSmartBuffer accepted = Hex(L"61 29 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 03 02 01 00"
                                L" BE 10 04 0E 08 00 06 5F 1F 04 00 00 1E 1D 04 C8 00 07");
    ASSERT_TRUE(variant.Parse(err, accepted));
    // After the plain AARE, all three HLS fields are back at their defaults, including after the
    // failed parse in between.
    EXPECT_EQ(variant.AARE()->RespACSEReq, 0);
    EXPECT_EQ(variant.AARE()->MechanismName, C_Mechanism_NONE);
    EXPECT_TRUE(variant.AARE()->AuthentificationValue.empty());
}

} // namespace

} // namespace dlms_test
