// Every PDU example of the protocol description, in the directions this layer implements: the encoder
// writes exactly these bytes, the parser reads them back into the same fields, and every proper prefix of a
// parsed PDU asks for more bytes without overshooting, so the receive loop ends exactly at the PDU's end.

#include <gtest/gtest.h>

#include <functional>

#include "dlms_test_util.h"

namespace dlms_test {

namespace {

// Gathers the protocol's example PDUs into a table of hex strings. Each entry may have a builder
// that fills a fresh PDU and a checker that inspects a parsed one, and the table feeds two
// parameterised suites. The encode suite runs each entry that has a builder through Encode and
// compares the bytes. The parse suite runs each entry that has a checker through a test reader:
// first whole, then as each proper prefix, then by growing a buffer by exactly the count each
// NoData error reports. Two plain tests cover the long length form and an action response that
// stops right after its result.
const TObis C_ActiveEnergy(L"1.0.1.8.0.255");
const TObis C_Calendar(L"0.0.13.0.0.255");
const TObis C_ImageTransfer(L"0.0.44.0.0.255");

// The descriptor strings are spliced between a PDU's head and tail below. The checks that read
// them back expect C_Clock class 8 attribute 2, C_ActiveEnergy class 3 attribute 2 and C_Calendar
// class 20 attribute 7.
const std::wstring C_ClockDescriptor = L" 00 08 00 00 01 00 00 FF 02 ";
const std::wstring C_EnergyDescriptor = L" 00 03 01 00 01 08 00 FF 02 ";
const std::wstring C_CalendarDescriptor = L" 00 14 00 00 0D 00 00 FF 07 ";
// Content of the octet string in the Set example. OctetsOf reads it back whole, so its length must
// match the length byte written before it there.
const std::wstring C_ClockValue = L" 07 E8 05 14 01 0C 1E 00 00 FF 4C 00 ";
// Entries 1 to 10 of a profile: selector 2 with its structure of four.
const std::wstring C_ByEntry = L" 02 02 04 06 00 00 00 01 06 00 00 00 0A 12 00 01 12 00 00 ";

// These two strings are shared tails and fragments of the association examples. Several AARQ and
// AARE entries reuse them, so changing one changes the expected bytes of all of those entries.
const std::wstring C_UserInfoRequest = L" BE 10 04 0E 01 00 00 00 06 5F 1F 04 00 00 3E 1F FF FF ";
const std::wstring C_HlsAareAuth = L" 88 02 07 80 89 07 60 85 74 05 08 02 05 AA 12 80 10 ";

using TBuild = std::function<std::unique_ptr<T_DLMS_PDUBase>()>;
using TCheck = std::function<void(T_DLMS_PDUBase&)>;

// One example PDU with the hex it must encode to or parse from. An entry missing Build or Check is
// dropped from that direction by Encoded or Parsed.
struct S_Golden {
    // Passed to gtest as the test name suffix through GoldenName, so it must stay unique and use
    // only letters, digits and underscores.
    const char* Name;
    // The expected wire bytes as spaced hex text. The encode test compares against it, and the
    // parse tests read it.
    std::wstring Hex;
    TBuild Build;               // empty: this layer does not encode it
    TCheck Check;               // empty: this layer does not parse it
    bool ContentUnread = false; // the release response: its content is not read
};

template <class T>
std::unique_ptr<T_DLMS_PDUBase> Make(const std::function<void(T&)>& pFill)
{
    // Each call makes a new PDU, so the same table entry can be built as often as a test needs.
    auto pdu = std::make_unique<T>(nullptr);
    pFill(*pdu);
    return pdu;
}

template <class T>
TBuild Builder(std::function<void(T&)> pFill)
{
    // pFill is captured by value, so the returned builder stays valid after this call returns and
    // when the table is copied or moved.
    return [pFill] { return Make<T>(pFill); };
}

template <class T>
TCheck Checker(std::function<void(T&)> pCheck)
{
    // The reader hands back the base PDU. The checker passes As<T> of it to pCheck, so each check
    // can use the fields of its own PDU type.
    return [pCheck](T_DLMS_PDUBase& pPdu) { pCheck(As<T>(pPdu)); };
}

// Uses EXPECT rather than ASSERT, so a wrong OBIS, class and number all show in one run.
void ExpectObject(const T_DLMS_AttrMetDescriptor& pObject, TObis pObis, unsigned pClass, unsigned pNumber)
{
    EXPECT_EQ(pObject.Obis, pObis);
    EXPECT_EQ(pObject.ClassID, pClass);
    EXPECT_EQ(pObject.AttrMetNo, pNumber);
}

void SetOctets(TXDR_Variant& pTarget, const std::wstring& pHex)
{
    // Tags the variant as an octet string and stores the bytes of pHex as its value.
    pTarget.SetTag_OctetString()->Value = Hex(pHex);
}

std::wstring OctetsOf(const TXDR_Variant& pValue)
{
    // Returns a marker text when the value holds no octet string, so a wrong tag shows up as a
    // failed comparison and never as a null dereference.
    return pValue.OctetString() != nullptr ? HexOf(pValue.OctetString()->Value) : L"<no octet string>";
}

T_DLMS_DataResult DataUInt8(uint8_t pValue)
{
    // A result that carries data instead of an access result. The NormalData check expects its
    // DataAccessResult to read back as C_DLMS_DARes_NotPresent.
    T_DLMS_DataResult result;
    TError err;
    result.Data.SetTag(err, ZRC_XDRT_UInt8);
    result.Data.UInt8()->SetValue(pValue);
    return result;
}

// A result that carries only an access result. Data is left untagged, so IsData is false, as the
// refusal checks expect.
T_DLMS_DataResult Refusal(E_DLMS_DataAccessResult pResult)
{
    T_DLMS_DataResult result;
    result.DataAccessResult = pResult;
    return result;
}

// ---- the AARQ and AARE of the association ----

void FillAarq(T_DLMS_AARQ& pAarq, E_MechanismName pMechanism, const TByteVector& pAuth)
{
    // Sets only the mechanism and its value. Every other field keeps the default that ExpectAarq
    // checks: protocol version 1, 65535 as max PDU size and the default conformance.
    pAarq.MechanismName = pMechanism;
    pAarq.AuthentificationValue = pAuth;
}

void ExpectAarq(T_DLMS_AARQ& pAarq, E_ApplicationContext pContext, E_MechanismName pMechanism, const TByteVector& pAuth)
{
    // Every AARQ entry that calls this must keep the default initiate request, because the shared
    // C_UserInfoRequest tail fixes those bytes.
    EXPECT_EQ(pAarq.ProtocolVersion, 1u);
    EXPECT_EQ(pAarq.AppContext, pContext);
    EXPECT_EQ(pAarq.MechanismName, pMechanism);
    EXPECT_EQ(pAarq.AuthentificationValue, pAuth);
    EXPECT_EQ(pAarq.InitiateRequest->MaxPDUSize, 65535);
    EXPECT_EQ(pAarq.InitiateRequest->Conformance, T_DLMS_InitiateRequest::DefaultConformance());
}

void ExpectAcceptedAare(T_DLMS_AARE& pAare)
{
    // The 1224 here must match the max PDU size that FillAare sets.
    EXPECT_EQ(pAare.AppContext, C_AppContext_LN_NoChipher);
    EXPECT_EQ(pAare.Result, 0);
    EXPECT_EQ(pAare.SourceDiagnostic, 0);
    EXPECT_EQ(pAare.InitiateResponse->VersionDLMS, 6);
    EXPECT_EQ(pAare.InitiateResponse->MaxPDUSize, 1224);
}

// Bits of a conformance block as its three bytes read left to right.
unsigned long ConformanceBytes(const T_DLMS_Conformance& pBits)
{
    // Bit 0 lands in bit 23 of the result and bit 23 in bit 0. For example, the set {11, 19, 20,
    // 21, 23} gives 1<<12 plus 1<<4, 1<<3, 1<<2 and 1<<0, which is 0x00101D.
    unsigned long value = 0;
    for (unsigned i = 0; i < 24; ++i)
        if (pBits.test(i))
            value |= 1ul << (23 - i);
    return value;
}

void FillAare(T_DLMS_AARE& pAare)
{
    // Holds three more bits than the InitiateResponse entry's five. Those three raise the expected
    // block from 0x00101D there to 0x001E1D in AARE_Accepted.
    pAare.InitiateResponse->MaxPDUSize = 1224;
    for (E_ConformanceBits bit :
         {C_Conf_BlockTransfer_GetRead, C_Conf_BlockTransfer_SetWrite, C_Conf_BlockTransfer_Action,
          C_Conf_MultipleReferences, C_Conf_Get, C_Conf_Set, C_Conf_SelectiveAccess, C_Conf_Action})
        pAare.InitiateResponse->Conformance.set(bit);
}

std::vector<S_Golden> Goldens()
{
    // These byte vectors are captured by value into the lambdas below. They must therefore outlive
    // nothing but the table, which may outlive this call.
    const TByteVector password = Ascii("12345678");
    const TByteVector challenge = Bytes(16, 0xA0);
    const TByteVector clientTitle = Bytes(8, 0x41);
    const TByteVector serverChallenge = Bytes(16, 0x10);

    // Entries with a null Build are parse-only, and those with a null Check are encode-only. The
    // release request entries without a builder therefore only test parsing.
    return {
        // ---- Get ----
        {"GetRequest_Normal", L"C0 01 C1" + C_ClockDescriptor + L"00",
         Builder<T_DLMS_GetRequest>([](auto& p) { p.SetObject(C_Clock, C_ICID_Clock, 2); }),
         Checker<T_DLMS_GetRequest>([](auto& p) {
             // A round trip proves nothing on its own; this pins the parsed choice and invoke-id
             // byte to the bytes of the table.
             EXPECT_EQ(p.Choice, T_DLMS_GetRequest::C_Normal);
             EXPECT_EQ(p.IAP, 0xC1);
             ExpectObject(p.Object, C_Clock, 8, 2);
             // The trailing 00 after the descriptor is the no-selector case, so no raw selector
             // bytes may be kept.
             EXPECT_EQ(p.SelectorRaw.GetSize(), 0u);
         })},
        {"GetRequest_NormalByEntry", L"C0 01 C1" + C_ClockDescriptor + L"01" + C_ByEntry,
         Builder<T_DLMS_GetRequest>([](auto& p) {
             p.SetObject(C_Clock, C_ICID_Clock, 2);
             // Setting the raw selector alone makes the encoder write a 01 before C_ByEntry, in
             // place of the 00 of the entry above.
             p.SelectorRaw = Hex(C_ByEntry);
         }),
         Checker<T_DLMS_GetRequest>([](auto& p) {
             // The selector is checked in both forms: as raw bytes and as the decoded structure of
             // four.
             EXPECT_EQ(HexOf(p.SelectorRaw), Canon(C_ByEntry));
             ASSERT_NE(p.SelectorXDR.Structure(), nullptr);
             EXPECT_EQ(p.SelectorXDR.Structure()->Items.size(), 4u);
         })},
        {"GetRequest_Next", L"C0 02 C1 00 00 00 03", Builder<T_DLMS_GetRequest>([](auto& p) {
             p.SetChoice_Next();
             // The block number is written as four bytes, 00 00 00 03 for 3.
             p.BlockNumber = 3;
         }),
         Checker<T_DLMS_GetRequest>([](auto& p) {
             EXPECT_EQ(p.Choice, T_DLMS_GetRequest::C_Next);
             EXPECT_EQ(p.BlockNumber, 3u);
         })},
        {"GetRequest_WithList", L"C0 03 C1 02" + C_ClockDescriptor + L"00" + C_EnergyDescriptor + L"00",
         Builder<T_DLMS_GetRequest>([](auto& p) {
             p.SetChoice_WithList();
             // The count byte 02 comes first. Each descriptor is then followed by its own 00
             // selector flag.
             p.ListItems = {T_DLMS_AttrMetDescriptorWS(C_Clock, 8, 2),
                            T_DLMS_AttrMetDescriptorWS(C_ActiveEnergy, 3, 2)};
         }),
         Checker<T_DLMS_GetRequest>([](auto& p) {
             ASSERT_EQ(p.ListItems.size(), 2u);
             ExpectObject(p.ListItems[0], C_Clock, 8, 2);
             ExpectObject(p.ListItems[1], C_ActiveEnergy, 3, 2);
             // The second item must not pick up a selector from the first.
             EXPECT_EQ(p.ListItems[1].SelectorType, 0u);
         })},
        {"GetResponse_NormalData", L"C4 01 C1 00 11 05",
         Builder<T_DLMS_GetResponse>([](auto& p) { p.Result = DataUInt8(5); }),
         Checker<T_DLMS_GetResponse>([](auto& p) {
             EXPECT_TRUE(p.Is_Normal());
             ASSERT_NE(p.Result.Data.UInt8(), nullptr);
             EXPECT_EQ(p.Result.Data.UInt8()->GetValue(), 5);
             // After a data result, DataAccessResult must stay at NotPresent, since no
             // access-result byte was read.
             EXPECT_EQ(p.Result.DataAccessResult, C_DLMS_DARes_NotPresent);
         })},
        {"GetResponse_NormalRefusal", L"C4 01 C1 01 04",
         Builder<T_DLMS_GetResponse>([](auto& p) { p.Result = Refusal(C_DLMS_DARes_ObjectUndefined); }),
         Checker<T_DLMS_GetResponse>([](auto& p) {
             // Data and a refusal are exclusive: a refusal leaves the data empty.
             EXPECT_FALSE(p.Result.IsData());
             EXPECT_EQ(p.Result.DataAccessResult, C_DLMS_DARes_ObjectUndefined);
         })},
        {"GetResponse_DataBlock256", L"C4 02 C1 00 00 00 00 01 00 82 01 00" + HexRun(256),
         Builder<T_DLMS_GetResponse>([](auto& p) {
             p.Choice = T_DLMS_GetResponse::C_WithDataBlock;
             p.LastBlock = false;
             p.DataBlock = 1;
             // 256 bytes do not fit a one-byte length, so the raw block takes the long form 82 01
             // 00 (0x0100 is 256).
             p.RawBlockData = Hex(HexRun(256));
         }),
         Checker<T_DLMS_GetResponse>([](auto& p) {
             EXPECT_TRUE(p.Is_WithDataBlock());
             EXPECT_FALSE(p.LastBlock);
             EXPECT_EQ(p.DataBlock, 1u);
             EXPECT_EQ(p.DataBlockChoice, T_DLMS_GetResponse::C_BlockResult_Data);
             EXPECT_EQ(HexOf(p.RawBlockData), Canon(HexRun(256)));
         })},
        {"GetResponse_DataBlockRefusal", L"C4 02 C1 01 00 00 00 02 01 0E", Builder<T_DLMS_GetResponse>([](auto& p) {
             // The builder never sets LastBlock, yet the checker requires it to read back true
             // from these bytes.
             p.Choice = T_DLMS_GetResponse::C_WithDataBlock;
             p.DataBlock = 2;
             p.DataBlockChoice = T_DLMS_GetResponse::C_BlockResult_Result;
             p.Result = Refusal(C_DLMS_DARes_DataBlockUnavailable);
         }),
         Checker<T_DLMS_GetResponse>([](auto& p) {
             EXPECT_TRUE(p.LastBlock);
             EXPECT_EQ(p.DataBlock, 2u);
             EXPECT_EQ(p.DataBlockChoice, T_DLMS_GetResponse::C_BlockResult_Result);
             EXPECT_EQ(p.Result.DataAccessResult, C_DLMS_DARes_DataBlockUnavailable);
         })},
        {"GetResponse_WithList", L"C4 03 C1 02 00 11 05 01 04", Builder<T_DLMS_GetResponse>([](auto& p) {
             p.Choice = T_DLMS_GetResponse::C_WithList;
             // The list mixes a data result and a refusal, so each item must carry its own choice
             // byte.
             p.ListItems = {DataUInt8(5), Refusal(C_DLMS_DARes_ObjectUndefined)};
         }),
         Checker<T_DLMS_GetResponse>([](auto& p) {
             ASSERT_EQ(p.ListItems.size(), 2u);
             EXPECT_EQ(p.ListItems[0].Data.UInt8()->GetValue(), 5);
             EXPECT_EQ(p.ListItems[1].DataAccessResult, C_DLMS_DARes_ObjectUndefined);
         })},

        // ---- Set ----
        {"SetRequest_Normal", L"C1 01 C1" + C_ClockDescriptor + L"00 09 0C" + C_ClockValue,
         Builder<T_DLMS_SetRequest>([](auto& p) {
             p.SetObject(C_Clock, C_ICID_Clock, 2);
             // The value is written as an octet string after the 00 selector flag, ahead of
             // C_ClockValue.
             SetOctets(p.Data, C_ClockValue);
         }),
         Checker<T_DLMS_SetRequest>([](auto& p) {
             EXPECT_EQ(p.Choice, T_DLMS_SetRequest::C_Normal);
             ExpectObject(p.Object, C_Clock, 8, 2);
             EXPECT_EQ(p.SelectorType, 0u);
             EXPECT_EQ(OctetsOf(p.Data), Canon(C_ClockValue));
         })},
        // The 200-byte length in its shortest form, 81 C8.
        {"SetRequest_FirstDataBlock", L"C1 02 C1" + C_CalendarDescriptor + L"00  00 00 00 00 01 81 C8" + HexRun(200),
         Builder<T_DLMS_SetRequest>([](auto& p) {
             // Following the descriptor and its 00 selector flag come a 00 last-block byte, a
             // four-byte block number of 1, and the length of the 200 raw bytes.
             p.SetChoice_WithFirstDataBlock();
             p.SetObject(C_Calendar, C_ICID_ActivityCalendar, 7);
             p.BlockNum = 1;
             p.BlockRawData = Hex(HexRun(200));
         }),
         Checker<T_DLMS_SetRequest>([](auto& p) {
             EXPECT_EQ(p.Choice, T_DLMS_SetRequest::C_WithFirstDB);
             ExpectObject(p.Object, C_Calendar, 20, 7);
             EXPECT_FALSE(p.LastBlock);
             EXPECT_EQ(p.BlockNum, 1u);
             EXPECT_EQ(HexOf(p.BlockRawData), Canon(HexRun(200)));
         })},
        {"SetRequest_DataBlock", L"C1 03 C1 01 00 00 00 03 32" + HexRun(50), Builder<T_DLMS_SetRequest>([](auto& p) {
             p.SetChoice_WithDataBlock();
             // This is the only Set block example with LastBlock true. It sits after the choice
             // and invoke-id bytes, before the block number.
             p.LastBlock = true;
             p.BlockNum = 3;
             p.BlockRawData = Hex(HexRun(50));
         }),
         Checker<T_DLMS_SetRequest>([](auto& p) {
             EXPECT_TRUE(p.LastBlock);
             EXPECT_EQ(p.BlockNum, 3u);
             EXPECT_EQ(p.BlockRawData.GetSize(), 50u);
         })},
        {"SetRequest_WithList", L"C1 04 C1 02" + C_ClockDescriptor + L"00" + C_EnergyDescriptor + L"00 11 05 12 00 0A",
         Builder<T_DLMS_SetRequest>([](auto& p) {
             p.SetChoice_WithList();
             p.ListItems = {T_DLMS_AttrMetDescriptorWS(C_Clock, 8, 2),
                            T_DLMS_AttrMetDescriptorWS(C_ActiveEnergy, 3, 2)};
             TError err;
             // ListItems and ListData run in parallel, one data value per descriptor. All the data
             // follows all the descriptors, as the hex shows.
             p.ListData.resize(2);
             p.ListData[0].SetTag(err, ZRC_XDRT_UInt8);
             p.ListData[0].UInt8()->SetValue(5);
             p.ListData[1].SetTag(err, ZRC_XDRT_UInt16);
             p.ListData[1].UInt16()->SetValue(10);
         }),
         Checker<T_DLMS_SetRequest>([](auto& p) {
             ASSERT_EQ(p.ListItems.size(), 2u);
             ASSERT_EQ(p.ListData.size(), 2u);
             ExpectObject(p.ListItems[1], C_ActiveEnergy, 3, 2);
             EXPECT_EQ(p.ListData[1].UInt16()->GetValue(), 10);
         })},
        {"SetRequest_WithListFirstDataBlock", L"C1 05 C1 01" + C_CalendarDescriptor + L"00  00 00 00 00 01 03 01 02 03",
         Builder<T_DLMS_SetRequest>([](auto& p) {
             // A one-item list followed by a three-byte first block. The single 01 count byte
             // comes before the calendar descriptor.
             p.SetChoice_WithListAndFirstDataBlock();
             p.ListItems = {T_DLMS_AttrMetDescriptorWS(C_Calendar, 20, 7)};
             p.BlockNum = 1;
             p.BlockRawData = Hex(L"01 02 03");
         }),
         Checker<T_DLMS_SetRequest>([](auto& p) {
             ASSERT_EQ(p.ListItems.size(), 1u);
             EXPECT_EQ(HexOf(p.BlockRawData), L"01 02 03");
         })},
        {"SetResponse_Normal", L"C5 01 C1 00",
         Builder<T_DLMS_SetResponse>([](auto& p) { p.DataAccessResult = C_DLMS_DARes_Success; }),
         Checker<T_DLMS_SetResponse>([](auto& p) {
             // Normal carries only the access result byte, with no block number.
             EXPECT_TRUE(p.IsNormal());
             EXPECT_EQ(p.DataAccessResult, C_DLMS_DARes_Success);
         })},
        {"SetResponse_DataBlock", L"C5 02 C1 00 00 00 01", Builder<T_DLMS_SetResponse>([](auto& p) {
             // DataBlock carries only the block number, with no access result.
             p.Set_DataBlock();
             p.BlockNumber = 1;
         }),
         Checker<T_DLMS_SetResponse>([](auto& p) {
             EXPECT_TRUE(p.IsDataBlock());
             EXPECT_EQ(p.BlockNumber, 1u);
         })},
        {"SetResponse_LastDataBlock", L"C5 03 C1 00 00 00 00 05", Builder<T_DLMS_SetResponse>([](auto& p) {
             // LastDataBlock carries the result before the block number.
             p.Set_LastDataBlock();
             p.DataAccessResult = C_DLMS_DARes_Success;
             p.BlockNumber = 5;
         }),
         Checker<T_DLMS_SetResponse>([](auto& p) {
             EXPECT_TRUE(p.IsLastDataBlock());
             EXPECT_EQ(p.DataAccessResult, C_DLMS_DARes_Success);
             EXPECT_EQ(p.BlockNumber, 5u);
         })},
        {"SetResponse_LastDataBlockWithList", L"C5 04 C1 02 00 03 00 00 00 07",
         Builder<T_DLMS_SetResponse>([](auto& p) {
             // The list of results comes before the block number.
             p.Set_LastDataBlockWithList();
             p.DAR_List = {C_DLMS_DARes_Success, C_DLMS_DARes_RWDenied};
             p.BlockNumber = 7;
         }),
         Checker<T_DLMS_SetResponse>([](auto& p) {
             ASSERT_EQ(p.DAR_List.size(), 2u);
             EXPECT_EQ(p.BlockNumber, 7u);
         })},
        {"SetResponse_WithList", L"C5 05 C1 02 00 03", Builder<T_DLMS_SetResponse>([](auto& p) {
             // Each Set_ call chooses the response form, and that form decides which fields are
             // written.
             p.Set_WithList();
             p.DAR_List = {C_DLMS_DARes_Success, C_DLMS_DARes_RWDenied};
         }),
         Checker<T_DLMS_SetResponse>([](auto& p) {
             EXPECT_TRUE(p.IsWithList());
             EXPECT_EQ(p.DAR_List, (std::vector<E_DLMS_DataAccessResult>{C_DLMS_DARes_Success, C_DLMS_DARes_RWDenied}));
         })},

        // ---- Action: the client encodes requests and parses responses ----
        {"ActionRequest_HlsReply", L"C3 01 C1 00 0F 00 00 28 00 00 FF 01 01 09 11" + HexRun(17),
         Builder<T_DLMS_ActionRequest>([](auto& p) {
             // Method 1 of the current association, with the 17 reply bytes as an octet string.
             // The client only sends this, so there is no checker.
             p.SetObject(C_CurrentAssociation, C_ICID_AssociationLN, 1);
             SetOctets(p.Data, HexRun(17));
         }),
         nullptr},
        {"ActionRequest_NextBlock", L"C3 02 C1 00 00 00 02", Builder<T_DLMS_ActionRequest>([](auto& p) {
             // Only a four-byte block number follows the invoke-id byte.
             p.Choice = T_DLMS_ActionRequest::C_NextBlock;
             p.BlockNumber = 2;
         }),
         nullptr},
        {"ActionRequest_NoParameters", L"C3 01 C1 00 12 00 00 2C 00 00 FF 01 00",
         Builder<T_DLMS_ActionRequest>([](auto& p) { p.SetObject(C_ImageTransfer, C_ICID_ImageTransfer, 1); }),
         nullptr},
        {"ActionResponse_Success", L"C7 01 C1 00 00", nullptr, Checker<T_DLMS_ActionResponse>([](auto& p) {
             // A result with no data flag set leaves the data result empty.
             EXPECT_EQ(p.Choice, T_DLMS_ActionResponse::C_Normal);
             EXPECT_EQ(p.ResponseSingle.ActionResult, C_DLMS_ActRes_Success);
             EXPECT_FALSE(p.ResponseSingle.DataResult.IsData());
         })},
        {"ActionResponse_Denied", L"C7 01 C1 03 00", nullptr, Checker<T_DLMS_ActionResponse>([](auto& p) {
             EXPECT_EQ(p.ResponseSingle.ActionResult, C_DLMS_ActRes_RWDenied);
         })},
        {"ActionResponse_WithData", L"C7 01 C1 00 01 00 09 02 AB CD", nullptr,
         Checker<T_DLMS_ActionResponse>([](auto& p) {
             // With the data flag set, the return value is parsed as a variant and its access
             // result reads as success.
             EXPECT_EQ(OctetsOf(p.ResponseSingle.DataResult.Data), L"AB CD");
             EXPECT_EQ(p.ResponseSingle.DataResult.DataAccessResult, C_DLMS_DARes_Success);
         })},
        {"ActionResponse_WithRefusal", L"C7 01 C1 00 01 01 03", nullptr, Checker<T_DLMS_ActionResponse>([](auto& p) {
             // The same data flag followed by a refusal fills only the access result.
             EXPECT_FALSE(p.ResponseSingle.DataResult.IsData());
             EXPECT_EQ(p.ResponseSingle.DataResult.DataAccessResult, C_DLMS_DARes_RWDenied);
         })},
        {"ActionResponse_Block", L"C7 02 C1 00 00 00 00 01 03 11 22 33", nullptr,
         Checker<T_DLMS_ActionResponse>([](auto& p) {
             // The 00 right after the invoke-id byte reads as not last. The next entry differs
             // only in that byte and reads as last.
             EXPECT_FALSE(p.LastBlock);
             EXPECT_EQ(p.BlockNumber, 1u);
             EXPECT_EQ(p.RawData, (TByteVector{0x11, 0x22, 0x33}));
         })},
        {"ActionResponse_LastBlock", L"C7 02 C1 01 00 00 00 01 03 11 22 33", nullptr,
         Checker<T_DLMS_ActionResponse>([](auto& p) { EXPECT_TRUE(p.LastBlock); })},
        {"ActionResponse_WithList", L"C7 03 C1 02 00 00 03 00", nullptr, Checker<T_DLMS_ActionResponse>([](auto& p) {
             // The 02 count byte leads the list, and each item carries its own result byte.
             ASSERT_EQ(p.ResponseList.size(), 2u);
             EXPECT_EQ(p.ResponseList[0].ActionResult, C_DLMS_ActRes_Success);
             EXPECT_EQ(p.ResponseList[1].ActionResult, C_DLMS_ActRes_RWDenied);
         })},
        {"ActionResponse_NextBlock", L"C7 04 C1 00 00 00 05", nullptr,
         Checker<T_DLMS_ActionResponse>([](auto& p) { EXPECT_EQ(p.BlockNumber, 5u); })},

        // ---- xDLMS Initiate ----
        {"InitiateRequest_Default", L"01 00 00 00 06 5F 1F 04 00 00 3E 1F FF FF",
         Builder<T_DLMS_InitiateRequest>([](auto&) {}), Checker<T_DLMS_InitiateRequest>([](auto& p) {
             // The empty builder must produce exactly these bytes, so every default of the
             // initiate request is pinned here.
             EXPECT_TRUE(p.DedicatedKey.empty());
             EXPECT_TRUE(p.ResponseAllowed);
             EXPECT_EQ(p.VersionDLMS, 6);
             // Through ConformanceBytes, 0x003E1F is the default conformance in its three wire
             // bytes.
             EXPECT_EQ(ConformanceBytes(p.Conformance), 0x003E1Ful);
             EXPECT_EQ(p.MaxPDUSize, 65535);
         })},
        {"InitiateRequest_DedicatedKey", L"01 01 10" + HexRun(16, 0x30) + L"00 00 06 5F 1F 04 00 00 3E 1F FF FF",
         Builder<T_DLMS_InitiateRequest>([](auto& p) { p.DedicatedKey = Bytes(16, 0x30); }),
         Checker<T_DLMS_InitiateRequest>([](auto& p) { EXPECT_EQ(p.DedicatedKey, Bytes(16, 0x30)); })},
        {"InitiateResponse", L"08 00 06 5F 1F 04 00 00 10 1D 04 C8 00 07",
         Builder<T_DLMS_InitiateResponse>([](auto& p) {
             // The five named bits must match the raw indexes 11, 19, 20, 21 and 23 in the
             // checker, which checks the enum values as well as the encoding.
             for (E_ConformanceBits bit :
                  {C_Conf_BlockTransfer_GetRead, C_Conf_Get, C_Conf_Set, C_Conf_SelectiveAccess, C_Conf_Action})
                 p.Conformance.set(bit);
             p.MaxPDUSize = 1224;
         }),
         Checker<T_DLMS_InitiateResponse>([](auto& p) {
             T_DLMS_Conformance expected;
             for (unsigned bit : {11, 19, 20, 21, 23})
                 expected.set(bit);
             EXPECT_EQ(p.Conformance, expected);
             EXPECT_EQ(p.MaxPDUSize, 1224);
             // The builder never sets VaaName, so 7 is the value the encoder writes by default.
             EXPECT_EQ(p.VaaName, 7);
         })},

        // ---- AARQ ----
        {"AARQ_Public", L"60 1D" + C_AppContext + C_UserInfoRequest, Builder<T_DLMS_AARQ>([](auto&) {}),
         Checker<T_DLMS_AARQ>([](auto& p) {
             // An empty builder gives no mechanism, no authentication value and an absent called
             // invocation id.
             ExpectAarq(p, C_AppContext_LN_NoChipher, C_Mechanism_NONE, {});
             EXPECT_TRUE(p.CallingAPTitle.empty());
             EXPECT_EQ(p.CalledAPInvID, C_DLMS_InvIDAbsent);
         })},
        {"AARQ_Ciphered", L"60 1D A1 09 06 07 60 85 74 05 08 01 03" + C_UserInfoRequest,
         Builder<T_DLMS_AARQ>([](auto& p) { p.AppContext = C_AppContext_LN_Chipher; }),
         Checker<T_DLMS_AARQ>([](auto& p) { EXPECT_EQ(p.AppContext, C_AppContext_LN_Chipher); })},
        {"AARQ_Lls",
         L"60 36" + C_AppContext + C_AuthHead + L"01 AC 0A 80 08 31 32 33 34 35 36 37 38" + C_UserInfoRequest,
         Builder<T_DLMS_AARQ>([password](auto& p) { FillAarq(p, C_Mechanism_LLS, password); }),
         Checker<T_DLMS_AARQ>(
             [password](auto& p) { ExpectAarq(p, C_AppContext_LN_NoChipher, C_Mechanism_LLS, password); })},
        // The sender requirements follow the mechanism alone.
        {"AARQ_LlsEmptyPassword", L"60 2E" + C_AppContext + C_AuthHead + L"01 AC 02 80 00" + C_UserInfoRequest,
         Builder<T_DLMS_AARQ>([](auto& p) {
             FillAarq(p, C_Mechanism_LLS, {});
             // Clearing the requirements field does not drop them from the bytes, which still
             // carry C_AuthHead.
             p.SenderACSEReq = 0;
         }),
         Checker<T_DLMS_AARQ>([](auto& p) { ExpectAarq(p, C_AppContext_LN_NoChipher, C_Mechanism_LLS, {}); })},
        {"AARQ_Hls2", L"60 3E" + C_AppContext + C_AuthHead + L"02 AC 12 80 10" + HexRun(16, 0xA0) + C_UserInfoRequest,
         Builder<T_DLMS_AARQ>([challenge](auto& p) { FillAarq(p, C_Mechanism_AES128, challenge); }),
         Checker<T_DLMS_AARQ>(
             [challenge](auto& p) { ExpectAarq(p, C_AppContext_LN_NoChipher, C_Mechanism_AES128, challenge); })},
        {"AARQ_Hls5",
         L"60 4A" + C_AppContext + L"A6 0A 04 08" + HexRun(8, 0x41) + C_AuthHead + L"05 AC 12 80 10" +
             HexRun(16, 0xA0) + C_UserInfoRequest,
         Builder<T_DLMS_AARQ>([challenge, clientTitle](auto& p) {
             // GMAC adds the calling AP title, which is written before the authentication head.
             FillAarq(p, C_Mechanism_GMAC, challenge);
             p.CallingAPTitle = clientTitle;
         }),
         Checker<T_DLMS_AARQ>([challenge, clientTitle](auto& p) {
             ExpectAarq(p, C_AppContext_LN_NoChipher, C_Mechanism_GMAC, challenge);
             EXPECT_EQ(p.CallingAPTitle, clientTitle);
         })},
        {"AARQ_InvocationIds", L"60 28" + C_AppContext + L"A4 03 02 01 05 A8 04 02 02 01 2C" + C_UserInfoRequest,
         Builder<T_DLMS_AARQ>([](auto& p) {
             // 5 fits one byte. 300 is 0x012C and takes two, 01 2C.
             p.CalledAPInvID = 5;
             p.CallingAPInvID = 300;
         }),
         Checker<T_DLMS_AARQ>([](auto& p) {
             EXPECT_EQ(p.CalledAPInvID, 5);
             EXPECT_EQ(p.CallingAPInvID, 300);
             EXPECT_EQ(p.CalledAEInvID, C_DLMS_InvIDAbsent);
         })},
        // An identifier with the top bit of its first byte set takes a leading zero, so it reads back positive.
        {"AARQ_InvocationIdTopBit", L"60 23" + C_AppContext + L"A5 04 02 02 00 C8" + C_UserInfoRequest,
         Builder<T_DLMS_AARQ>([](auto& p) { p.CalledAEInvID = 200; }),
         Checker<T_DLMS_AARQ>([](auto& p) { EXPECT_EQ(p.CalledAEInvID, 200); })},

        // ---- AARE ----
        {"AARE_Accepted", L"61 29" + C_AareHead + C_UserInfoResponse, Builder<T_DLMS_AARE>(FillAare),
         Checker<T_DLMS_AARE>([](auto& p) {
             // Expects 0x001E1D in the conformance block and nothing authentication-related in an
             // accepted plain association.
             ExpectAcceptedAare(p);
             EXPECT_EQ(ConformanceBytes(p.InitiateResponse->Conformance), 0x001E1Dul);
             EXPECT_EQ(p.RespACSEReq, 0);
             EXPECT_EQ(p.MechanismName, C_Mechanism_NONE);
         })},
        {"AARE_Hls", L"61 4A" + C_AareHead + C_HlsAareAuth + HexRun(16, 0x10) + C_UserInfoResponse,
         Builder<T_DLMS_AARE>([serverChallenge](auto& p) {
             FillAare(p);
             p.MechanismName = C_Mechanism_GMAC;
             p.AuthentificationValue = serverChallenge;
         }),
         Checker<T_DLMS_AARE>([serverChallenge](auto& p) {
             ExpectAcceptedAare(p);
             // The builder sets only the mechanism and value, yet the responder requirements must
             // read back as 0x8000.
             EXPECT_EQ(p.RespACSEReq, 0x8000);
             EXPECT_EQ(p.MechanismName, C_Mechanism_GMAC);
             EXPECT_EQ(p.AuthentificationValue, serverChallenge);
         })},
        {"AARE_RejectedPassword",
         L"61 29 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 01 A3 05 A1 03 02 01 0D" + C_UserInfoResponse,
         Builder<T_DLMS_AARE>([](auto& p) {
             FillAare(p);
             p.Result = 1;
             p.SourceDiagnostic = T_DLMS_AARE::C_SrcDiag_AuthFail;
         }),
         Checker<T_DLMS_AARE>([](auto& p) {
             EXPECT_EQ(p.Result, 1);
             // The result and diagnostic texts are compared verbatim, so changing the lookup text
             // breaks this test.
             EXPECT_EQ(p.GetFrStr_Result(), L"Критическая ошибка");
             EXPECT_EQ(p.SourceDiagnostic, 13);
             EXPECT_EQ(p.GetFrStr_Diagnostic(), L"Ошибка авторизации. Неправильный пароль.");
         })},
        {"AARE_ProviderDiagnostic",
         L"61 29 A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 02 A3 05 A2 03 02 01 02" + C_UserInfoResponse,
         Builder<T_DLMS_AARE>([](auto& p) {
             FillAare(p);
             p.Result = 2;
             p.SourceDiagnostic = T_DLMS_AARE::C_SrcDiag_ACSE_Version;
         }),
         Checker<T_DLMS_AARE>([](auto& p) {
             // A provider diagnostic reads back with its A2 choice tag in the high byte, as
             // 0xA202. The user-side AuthFail above reads back as plain 13.
             EXPECT_EQ(p.SourceDiagnostic, 0xA202);
             EXPECT_EQ(p.GetFrStr_Diagnostic(), L"Непраивльная версия");
         })},

        // ---- release ----
        {"RLRQ_Normal", L"62 15 80 01 00" + C_UserInfoRequest, Builder<T_DLMS_RLRQ>([](auto&) {}),
         Checker<T_DLMS_RLRQ>([](auto& p) { EXPECT_EQ(p.Reason, T_DLMS_RLRQ::C_Normal); })},
        {"RLRQ_Urgent", L"62 15 80 01 01" + C_UserInfoRequest,
         Builder<T_DLMS_RLRQ>([](auto& p) { p.Reason = T_DLMS_RLRQ::C_Urgent; }),
         Checker<T_DLMS_RLRQ>([](auto& p) { EXPECT_EQ(p.Reason, T_DLMS_RLRQ::C_Urgent); })},
        {"RLRQ_UserDefined", L"62 03 80 01 1E", nullptr,
         Checker<T_DLMS_RLRQ>([](auto& p) { EXPECT_EQ(p.Reason, T_DLMS_RLRQ::C_UserDefined); })},
        {"RLRQ_Empty", L"62 00", nullptr,
         Checker<T_DLMS_RLRQ>([](auto& p) { EXPECT_EQ(p.Reason, T_DLMS_RLRQ::C_Normal); })},
        {"RLRE", L"63 00", Builder<T_DLMS_RLRE>([](auto&) {}), Checker<T_DLMS_RLRE>([](auto&) {}), true},
    };
}

// The examples this layer encodes, or parses.
std::vector<S_Golden> Encoded()
{
    // Goldens returns a temporary that lives through the loop, so moving entries out of it is
    // allowed.
    std::vector<S_Golden> goldens;
    for (S_Golden& golden : Goldens())
        if (golden.Build)
            goldens.push_back(std::move(golden));
    return goldens;
}

std::vector<S_Golden> Parsed()
{
    // Builds its own fresh table, independent of the one Encoded moved from.
    std::vector<S_Golden> goldens;
    for (S_Golden& golden : Goldens())
        if (golden.Check)
            goldens.push_back(std::move(golden));
    return goldens;
}

std::string GoldenName(const ::testing::TestParamInfo<S_Golden>& pInfo)
{
    // gtest appends this to the suite name, so duplicate or non-identifier names fail at
    // registration.
    return pInfo.param.Name;
}

// Two fixtures are used so that encode-only and parse-only entries each run just the tests that
// fit them.
class DlmsGoldenEncode : public ::testing::TestWithParam<S_Golden> {};
class DlmsGoldenParse : public ::testing::TestWithParam<S_Golden> {};

TEST_P(DlmsGoldenEncode, WritesTheBytes)
{
    const S_Golden& golden = GetParam();
    std::unique_ptr<T_DLMS_PDUBase> pdu = golden.Build();
    TError err;
    TSmartBuffer buf;
    // The error text is printed on failure, so a rejected field shows why.
    ASSERT_TRUE(pdu->Encode(err, buf, true)) << err.GetFrStr();
    // The expected hex goes through Canon before the comparison, so the table's spacing does not
    // enter it.
    EXPECT_EQ(HexOf(buf), Canon(golden.Hex));
}

TEST_P(DlmsGoldenParse, ReadsTheFields)
{
    const S_Golden& golden = GetParam();
    TSmartBuffer buf = Hex(golden.Hex);
    T_TestReader reader;
    TError err;
    // A true return must also leave no error set, which the next line checks.
    ASSERT_TRUE(reader.Parse(err, buf)) << err.GetFrStr();
    EXPECT_FALSE(err.IsError());
    // Every PDU must be read to its last byte. The release response alone leaves one byte, because
    // its content is not read.
    EXPECT_EQ(buf.GetSizeLeft(), golden.ContentUnread ? 1u : 0u) << "the whole PDU is read";
    golden.Check(*reader.Pdu());
}

// Every proper prefix asks for more, never for more than the rest of the PDU; reading exactly what is asked
// for, one parse after another on the same reader, ends at the PDU's last byte.
TEST_P(DlmsGoldenParse, PrefixesAskForTheMissingBytes)
{
    const S_Golden& golden = GetParam();
    const TSmartBuffer whole = Hex(golden.Hex);
    // For example, a 4-byte PDU is tried with prefixes of 1, 2 and 3 bytes, and each must ask for
    // 1 up to 4 minus its length.
    const unsigned size = whole.GetSize();
    for (unsigned length = 1; length < size; ++length) {
        TSmartBuffer prefix;
        prefix.AddBuf(&whole, 0, length);
        // A fresh reader for each prefix, so no earlier attempt can help.
        T_TestReader reader;
        TError err;
        ASSERT_FALSE(reader.Parse(err, prefix)) << "prefix of " << length;
        ASSERT_TRUE(err.IsNoData()) << "prefix of " << length << ": " << err.GetFrStr();
        EXPECT_GE(err.GetLastCtxCode(), 1) << "prefix of " << length;
        // Asking for more than what remains would make a receive loop wait past the end of the
        // PDU.
        EXPECT_LE(static_cast<unsigned>(err.GetLastCtxCode()), size - length) << "prefix of " << length;
        // A short parse must leave the read index at 0, so a retry on the longer buffer starts
        // from the first byte.
        EXPECT_EQ(prefix.GetIndex(), 0u);
    }

    // The same reader is reused across the growing parses, as the receive loop uses it.
    T_TestReader reader;
    TSmartBuffer growing;
    growing.AddBuf(&whole, 0, 1);
    TError err;
    while (!reader.Parse(err, growing)) {
        ASSERT_TRUE(err.IsNoData()) << err.GetFrStr();
        const auto missing = static_cast<unsigned>(err.GetLastCtxCode());
        // Stops at once if a request would read past the PDU, before AddBuf copies beyond it.
        ASSERT_LE(growing.GetSize() + missing, size);
        growing.AddBuf(&whole, growing.GetSize(), missing);
        // Cleared so the next round checks only the error of that parse.
        err.Clear();
    }
    // Reaching exactly the full size shows that the requested counts add up to the PDU with
    // nothing left over.
    EXPECT_EQ(growing.GetSize(), size);
    golden.Check(*reader.Pdu());
}

// Encoded and Parsed each build their table once, at registration.
INSTANTIATE_TEST_SUITE_P(All, DlmsGoldenEncode, ::testing::ValuesIn(Encoded()), GoldenName);
INSTANTIATE_TEST_SUITE_P(All, DlmsGoldenParse, ::testing::ValuesIn(Parsed()), GoldenName);

// The same first data block with its length in the long form 82 00 C8 reads the same.
TEST(DlmsGoldenLengths, LongLengthFormParsesLikeTheShortest)
{
    for (const wchar_t* length : {L" 81 C8 ", L" 82 00 C8 "}) {
        // The same bytes are built around either length form, so only the length encoding differs
        // between the two runs.
        TSmartBuffer buf = Hex(L"C1 02 C1" + C_CalendarDescriptor + L"00 00 00 00 00 01" + length + HexRun(200));
        // The variant picks the PDU type from the tag and must find a Set request in both forms.
        T_DLMS_PDUVariant variant(nullptr);
        TError err;
        ASSERT_TRUE(variant.Parse(err, buf)) << err.GetFrStr();
        ASSERT_NE(variant.SetRequest(), nullptr);
        EXPECT_EQ(HexOf(variant.SetRequest()->BlockRawData), Canon(HexRun(200)));
        // Both forms must use up the buffer, so the long form's extra byte is counted in the
        // length.
        EXPECT_EQ(buf.GetSizeLeft(), 0u);
    }
}

// An Action-Response-Normal that ends right after its result, as some servers send it: a whole APDU is that
// result with no return data; while more bytes may come it asks for the byte that says whether data follows.
// Anything shorter, or a data flag without its data, stays short.
TEST(DlmsActionResultOnly, AWholeAnswerEndingAfterItsResultIsThatResult)
{
    // Each case says whether the buffer is a whole APDU and what parsing it must give.
    struct S_Case {
        const char* Name;
        std::wstring Hex;
        bool Whole;
        bool Parsed;
        // Ignored when Parsed is false.
        E_DLMS_ActionResult Result; // when parsed
        // Ignored when Parsed is true. It is the byte count the NoData error must report.
        int Missing;                // when not
    };
    // The two success cases use the same four bytes: only the Whole flag decides between a
    // finished result and a request for one more byte. The second case carries three leading bytes
    // before the tag and still parses.
    const S_Case cases[] = {
        {"success, whole", L"C7 01 C1 00", true, true, C_DLMS_ActRes_Success, 0},
        {"object undefined, whole", L"E6 E7 00 C7 01 C1 04", true, true, C_DLMS_ActRes_ObjectUndefined, 0},
        {"success, more may come", L"C7 01 C1 00", false, false, C_DLMS_ActRes_Success, 1},
        {"no result, whole", L"C7 01 C1", true, false, C_DLMS_ActRes_Success, 1},
        {"data flag without data, whole", L"C7 01 C1 00 01", true, false, C_DLMS_ActRes_Success, 1},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSmartBuffer buf = Hex(c.Hex);
        T_DLMS_PDUVariant variant(nullptr);
        TError err;
        // The third argument tells the parser whether the buffer is a whole APDU.
        ASSERT_EQ(variant.Parse(err, buf, c.Whole), c.Parsed) << err.GetFrStr();
        if (!c.Parsed) {
            EXPECT_TRUE(err.IsNoData());
            EXPECT_EQ(err.GetLastCtxCode(), c.Missing);
            // A short parse consumes nothing, as in the prefix test.
            EXPECT_EQ(buf.GetIndex(), 0u);
            continue;
        }
        const T_DLMS_ActionResponse* response = variant.ActionResponse();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->Choice, T_DLMS_ActionResponse::C_Normal);
        EXPECT_EQ(response->ResponseSingle.ActionResult, c.Result);
        EXPECT_FALSE(response->ResponseSingle.DataResult.IsData());
        // A parsed short answer uses up its whole buffer.
        EXPECT_EQ(buf.GetSizeLeft(), 0u);
    }
}

} // namespace

} // namespace dlms_test
