/*
 * Checks ZR4_MOST_PDUVariant against byte-level expectations: parsing golden and hand-made PDUs,
 * framing through InspectFrame, encoding the tags the code sends, and the time-code and text
 * helpers. Parse tests reuse one variant across calls, so they also check that a failed parse
 * leaves the tag Unknown, Size 0 and the buffer index where it was. Encode tests start from a
 * variant built by Set_Tag plus field writes and compare the appended bytes in hex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "most_test_util.h"
#include "modem/zr_most_pdu.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace most_test {

namespace {

// Wraps the bytes in a fresh buffer whose read index starts at 0; every parse below is measured
// from there.
TSmartBuffer Buf(const TByteVector& pBytes)
{
    TSmartBuffer buf;
    buf.Put_Buffer(pBytes, false);
    return buf;
}

// Gives each instantiated test the golden case's own name instead of a numeric suffix.
std::string GoldenName(const ::testing::TestParamInfo<GoldenPdu>& pInfo)
{
    return pInfo.param.Name;
}

class MostGoldenPdu : public ::testing::TestWithParam<GoldenPdu> {};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Parsing

TEST_P(MostGoldenPdu, ParsesWholeAndEveryProperPrefixAsksForMore)
{
    // A whole PDU must consume exactly its own bytes, even with a trailing byte present; every
    // proper prefix, including the empty one at n = 0, must ask for more.
    const TByteVector bytes = Hex(GetParam().Bytes);
    TSmartBuffer whole = Buf(bytes);
    // The next PDU's first byte stays unread ("BUSY" is a whole answer only when it stands alone).
    if (GetParam().Tag != ZRC_MOST_PduTag_BUSY_TEXT)
        whole.Put_Byte(0x02);
    // One variant serves the whole parse and every prefix, so each failing prefix must also clear
    // the tag the successful parse left.
    ZR4_MOST_PDUVariant pdu;
    TError err;
    ASSERT_TRUE(pdu.ParseFromBuff(err, whole)) << err.GetFrStr();
    EXPECT_EQ(pdu.GetTag(), GetParam().Tag);
    EXPECT_EQ(whole.GetIndex(), bytes.size());

    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TSmartBuffer prefix = Buf(TByteVector(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        TError prefixErr;
        EXPECT_FALSE(pdu.ParseFromBuff(prefixErr, prefix)) << n;
        EXPECT_EQ(prefixErr.GetLastCode(), C_ERC_NoData) << n;
        // A positive context code separates "more bytes could finish this" from a NoData that no
        // further receive can mend.
        EXPECT_GT(prefixErr.GetLastCtxCode(), 0) << "a prefix can still be completed: " << n;
        EXPECT_EQ(prefix.GetIndex(), 0u) << n;
        EXPECT_EQ(pdu.GetTag(), ZRC_MOST_PduTag_Unknown) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Most, MostGoldenPdu, ::testing::ValuesIn(C_Golden), GoldenName);

namespace {

// Ok is the expected parse result; Code is checked only on failure and Size only on success (0 for
// a bare "BUSY", which has no size byte).
struct ParseCase {
    const char* Name;
    TByteVector Bytes;
    bool Ok;
    E_ErrorCode Code;
    uint32_t Size;
};

// The ctest name shows the case's name, not its bytes.
void PrintTo(const ParseCase& pCase, std::ostream* pOut)
{
    *pOut << pCase.Name;
}

std::string ParseName(const ::testing::TestParamInfo<ParseCase>& pInfo)
{
    return pInfo.param.Name;
}

// 'B' is 0x42, so read as a size byte it announces 66 bytes; padding to exactly 66 completes that
// frame, and the second byte 'U' becomes its tag.
TByteVector BusyAndMore()
{
    // "BUSY" with more bytes is an ordinary PDU of size 0x42 and the unknown tag 'U'.
    TByteVector bytes = {'B', 'U', 'S', 'Y'};
    bytes.resize(0x42, 0);
    return bytes;
}

// The size byte counts itself ("06 04 03 05 02 02" is six bytes), so 28 frames one byte fewer than
// the InitSession body needs, and the parse must fail with NoData.
TByteVector InitSessionOtherReading()
{
    // The same 29 bytes with a size byte that leaves itself out.
    TByteVector bytes = Hex(C_Init29);
    bytes[0] = 28;
    return bytes;
}

// Sizes 0 and 1 cannot hold a size byte and a tag, so they are InvalidData; "ModelInfoPastSize"
// has size 8, ending the frame at the length byte 05, so the five AA bytes after it do not count
// and the parse wants more; a ReadObjModel with result 04 parses bare, while result 00 needs the
// model header.
const ParseCase C_ParseCases[] = {
    {"BusyUpperAlone", {'B', 'U', 'S', 'Y'}, true, C_ERC_NoError, 0},
    {"BusyAndMore", BusyAndMore(), true, C_ERC_NoError, 0x42},
    {"BusyAndTooFew", {'B', 'U', 'S', 'Y', '!'}, false, C_ERC_NoData, 0},
    {"OneByte", {0x05}, false, C_ERC_NoData, 0},
    {"SizeBeyondData", Hex(L"09 04 00 00 01 00"), false, C_ERC_NoData, 0},
    {"SizeByteZero", Hex(L"00 04 00 00"), false, C_ERC_InvalidData, 0},
    {"SizeByteOne", Hex(L"01"), false, C_ERC_InvalidData, 0},
    {"ServerCmdOfSize5", Hex(L"05 04 00 00 01"), false, C_ERC_NoData, 0},
    {"ModelLengthByte80", Hex(L"0A 04 04 00 03 00 01 80 00 AA"), false, C_ERC_NoData, 0},
    {"ModelInfoPastSize", Hex(L"08 04 04 00 03 00 01 05 AA AA AA AA AA"), false, C_ERC_NoData, 0},
    {"ModelRequestRefusedBare", Hex(L"06 04 04 00 03 04"), true, C_ERC_NoError, 6},
    {"ModelHeaderMissing", Hex(L"06 04 04 00 03 00"), false, C_ERC_NoData, 0},
    {"InitSessionOtherReading", InitSessionOtherReading(), false, C_ERC_NoData, 0},
    {"UnknownTagNoBody", Hex(L"04 09 AA BB"), true, C_ERC_NoError, 4},
};

class MostParse : public ::testing::TestWithParam<ParseCase> {};

} // namespace

// On failure the buffer index stays at 0, so the caller can append more bytes and parse the same
// data again.
TEST_P(MostParse, ParsesOrFailsCleanly)
{
    const ParseCase& c = GetParam();
    TSmartBuffer buf = Buf(c.Bytes);
    ZR4_MOST_PDUVariant pdu;
    TError err;
    ASSERT_EQ(pdu.ParseFromBuff(err, buf), c.Ok) << err.GetFrStr();
    if (c.Ok) {
        EXPECT_EQ(pdu.Size, c.Size);
        EXPECT_EQ(buf.GetIndex(), buf.GetSize());
        return;
    }
    EXPECT_EQ(err.GetLastCode(), c.Code);
    if (c.Code == C_ERC_NoData) {
        // NoData failures carry this exact main message.
        EXPECT_EQ(err.GetLastItem()->MesMain, L"Недостаточно данных для разбора PDU");
    }
    EXPECT_EQ(pdu.GetTag(), ZRC_MOST_PduTag_Unknown);
    EXPECT_EQ(pdu.Size, 0u);
    EXPECT_EQ(buf.GetIndex(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Most, MostParse, ::testing::ValuesIn(C_ParseCases), ParseName);

// The text match ignores case and consumes just the four letters.
TEST(MostParse, BusyTextInAnyCaseOnlyWhenAlone)
{
    for (const char* text : {"busy", "BUSY", "BuSy"}) {
        TSmartBuffer buf = Buf(TByteVector(text, text + 4));
        ZR4_MOST_PDUVariant pdu;
        TError err;
        ASSERT_TRUE(pdu.ParseFromBuff(err, buf)) << text;
        EXPECT_TRUE(pdu.Is_BusyText()) << text;
        EXPECT_EQ(buf.GetIndex(), 4u);
    }
    // With more than four bytes, "BUSY" is framed as an ordinary sized PDU and is no longer the
    // busy text.
    TSmartBuffer buf = Buf(BusyAndMore());
    ZR4_MOST_PDUVariant pdu;
    TError err;
    ASSERT_TRUE(pdu.ParseFromBuff(err, buf));
    EXPECT_FALSE(pdu.Is_BusyText());
    EXPECT_EQ(pdu.GetTag(), static_cast<ZRE_MOST_PduTags>('U'));
}

TEST(MostParse, ServerCmdAnswerFields)
{
    struct Case {
        const wchar_t* Bytes;
        uint8_t ModelHeader;
        const char* ModelInfo;
        const char* Data;
    };
    // Byte order in each: size, tag 04, object number, object index, command type, result code,
    // then the body.
    const Case cases[] = {
        // ReadData: everything after the result code is data.
        {L"09 04 00 00 01 00 00 05 0D", 0, "", "00 05 0D"},
        // ReadObjModel with a description: header, length, model, then data.
        {L"0C 04 04 00 03 00 07 03 AA BB CC 11", 7, "AA BB CC", "11"},
        // ReadObjModel without one: every byte after the header is data.
        {L"09 04 02 00 03 00 06 1F 90", 6, "", "1F 90"},
    };
    for (const Case& c : cases) {
        TSmartBuffer buf = Buf(Hex(c.Bytes));
        ZR4_MOST_PDUVariant pdu;
        TError err;
        ASSERT_TRUE(pdu.ParseFromBuff(err, buf)) << err.GetFrStr();
        const ZR4_MOST_PDUVariant::TS_ServerCmd& cmd = pdu.ServerCmd;
        EXPECT_EQ(cmd.ModelHeader, c.ModelHeader);
        EXPECT_EQ(HexOf(cmd.ModelInfo), c.ModelInfo);
        EXPECT_EQ(HexOf(cmd.Data), c.Data);
    }
    // Six bytes: size 6, tag 4, object 3, index 5, type 2 (WriteData), result 2 (ObjIndexErr),
    // with no body, so both sizes in the caption are 0.
    TSmartBuffer buf = Buf(Hex(L"06 04 03 05 02 02"));
    ZR4_MOST_PDUVariant pdu;
    TError err;
    ASSERT_TRUE(pdu.ParseFromBuff(err, buf));
    EXPECT_EQ(pdu.ServerCmd.ObjNum, 3);
    EXPECT_EQ(pdu.ServerCmd.ObjIndex, 5);
    EXPECT_EQ(pdu.ServerCmd.CmdType, ZRC_MOST_CmdType_is_WriteData);
    EXPECT_EQ(pdu.ServerCmd.ResultCode, ZRC_MOST_CmdResultCode_is_ObjIndexErr);
    EXPECT_EQ(pdu.GetFrStr_Caption(),
              L"ServerCmd, Obj: Настройки пользователя[5] WriteData, DataSize=0, ModelInfoSize=0");
}

// The 29-byte form reports Informer 0x8000; the 30-byte form carries the informer, here 0x0A.
TEST(MostParse, InitSessionWithAndWithoutInformer)
{
    TSmartBuffer buf = Buf(Hex(C_Init29));
    ZR4_MOST_PDUVariant pdu;
    TError err;
    ASSERT_TRUE(pdu.ParseFromBuff(err, buf)) << err.GetFrStr();
    ASSERT_TRUE(pdu.Is_InitSession());
    const ZR4_MOST_PDUVariant::TS_InitSession& init = pdu.InitSession;
    EXPECT_EQ(pdu.Size, ZR4_MOST_PDUVariant::TS_InitSession::Size_Initial);
    EXPECT_EQ(init.Version, 1);
    EXPECT_EQ(init.GetFrStr_FWName(), L"MS2.1");
    EXPECT_EQ(init.TargetID, 7);
    EXPECT_EQ(init.Index, 2);
    EXPECT_EQ(init.Protocol_ID, 2);
    EXPECT_EQ(init.GetIMEIText(), "861234567890123");
    EXPECT_EQ(init.VerIdx, 0x5A);
    EXPECT_EQ(init.WhyConnect, 0);
    EXPECT_EQ(init.Informer, 0x8000u);
    EXPECT_EQ(pdu.GetFrStr_Caption(), L"InitSessionFW: MS2.1, Reason: Unknown");

    // The same variant and error are reused, so the second parse must overwrite the first one's
    // Size and Informer.
    buf = Buf(Hex(C_Init30));
    ASSERT_TRUE(pdu.ParseFromBuff(err, buf)) << err.GetFrStr();
    EXPECT_EQ(pdu.Size, ZR4_MOST_PDUVariant::TS_InitSession::Size_Informer);
    EXPECT_EQ(pdu.InitSession.Informer, 0x0Au);
}

// The IMEI digits are packed two per byte, high nibble first; the F in 0xF0 ends the number after
// "3581", and the rest of the 18-char array stays zero.
TEST(MostParse, ImeiEndsAtTheFirstNibbleF)
{
    TByteVector bytes = Hex(C_Init29);
    const TByteVector imei = Hex(L"35 81 F0 12 34 56 78 90 12");
    // Overwrites the nine IMEI bytes that start at offset 19 of the 29-byte PDU.
    std::copy(imei.begin(), imei.end(), bytes.begin() + 19);
    TSmartBuffer buf = Buf(bytes);
    ZR4_MOST_PDUVariant pdu;
    TError err;
    ASSERT_TRUE(pdu.ParseFromBuff(err, buf));
    std::array<char, 18> expected{};
    expected[0] = '3';
    expected[1] = '5';
    expected[2] = '8';
    expected[3] = '1';
    EXPECT_EQ(pdu.InitSession.IMEI, expected);
    EXPECT_EQ(pdu.InitSession.GetIMEIText(), "3581");
}

// Each parse takes exactly one frame: the HoldSession ends at index 2 and the ServerCmd at index
// 8.
TEST(MostParse, TwoPdusInOneBufferOneAtATime)
{
    TSmartBuffer buf = Buf(Hex(L"02 02 06 04 03 05 02 02"));
    ZR4_MOST_PDUVariant pdu;
    TError err;
    ASSERT_TRUE(pdu.ParseFromBuff(err, buf));
    EXPECT_EQ(pdu.GetTag(), ZRC_MOST_PduTag_HoldSession);
    EXPECT_EQ(buf.GetIndex(), 2u);
    ASSERT_TRUE(pdu.ParseFromBuff(err, buf));
    EXPECT_EQ(pdu.GetTag(), ZRC_MOST_PduTag_ServerCmd);
    EXPECT_EQ(buf.GetIndex(), 8u);
}

TEST(MostFrame, InspectAgreesWithTheParser)
{
    using P = ZR4_MOST_PDUVariant;
    // Starts at 99 so the test can see that InspectFrame writes the length.
    std::size_t length = 99;
    const TByteVector hold = Hex(L"02 02 05");
    // The size byte alone sets the length, so the trailing 05 is ignored; with the partial
    // ServerCmd, length reports the 9 bytes the frame will need.
    EXPECT_EQ(P::InspectFrame(hold.data(), hold.size(), length), P::C_Frame_Complete);
    EXPECT_EQ(length, 2u);
    const TByteVector part = Hex(L"09 04 00");
    EXPECT_EQ(P::InspectFrame(part.data(), part.size(), length), P::C_Frame_NeedMore);
    EXPECT_EQ(length, 9u);
    const TByteVector zero = Hex(L"00");
    EXPECT_EQ(P::InspectFrame(zero.data(), zero.size(), length), P::C_Frame_Invalid);
    EXPECT_EQ(P::InspectFrame(nullptr, 0, length), P::C_Frame_NeedMore);
}

// ---------------------------------------------------------------------------------------------------------
// Encoding

namespace {

struct EncodeCase {
    const char* Name;
    ZR4_MOST_PDUVariant Pdu;
    const char* Bytes;
};

// Short mode encodes just "02 02" and ignores VerifIndex; long mode adds the index and its two
// verification bytes.
ZR4_MOST_PDUVariant Hold(bool pShort, uint8_t pIdx)
{
    ZR4_MOST_PDUVariant pdu;
    pdu.Set_Tag(ZRC_MOST_PduTag_HoldSession);
    pdu.HoldSession.IsShortMode = pShort;
    pdu.VerifIndex = pIdx;
    return pdu;
}

// Mode decides how many of the trailing fields follow the verification bytes: 0 adds none and 3
// adds all three; any other mode encodes as mode 0.
ZR4_MOST_PDUVariant Break(uint32_t pMode)
{
    ZR4_MOST_PDUVariant pdu;
    pdu.Set_Tag(ZRC_MOST_PduTag_BreakSession);
    pdu.VerifIndex = 0x5A;
    // The fields are, in order, the mode, then values that encode as 9D, 02 and 01.
    pdu.BreakSession = {pMode, 0x9D, ZRC_MOST_MBSAP_ReqNewRegistrationGSM, ZRC_MOST_MBSTO_NextUserHostInerval_mode};
    return pdu;
}

// Object 3, index 1, WriteData; each encoding starts "04 03 01 02" after the size byte.
ZR4_MOST_PDUVariant Cmd(const TByteVector& pData)
{
    ZR4_MOST_PDUVariant pdu;
    pdu.Set_Tag(ZRC_MOST_PduTag_ServerCmd);
    pdu.ServerCmd.ObjNum = 3;
    pdu.ServerCmd.ObjIndex = 1;
    pdu.ServerCmd.CmdType = ZRC_MOST_CmdType_is_WriteData;
    pdu.ServerCmd.PageNum = 1;
    pdu.ServerCmd.Data = pData;
    return pdu;
}

// The ctest name shows the case's name, not its bytes.
void PrintTo(const EncodeCase& pCase, std::ostream* pOut)
{
    *pOut << pCase.Name;
}

std::string EncodeName(const ::testing::TestParamInfo<EncodeCase>& pInfo)
{
    return pInfo.param.Name;
}

// Verification bytes of index 00: 87 0F; of 5A: 58 F2; of FF: FF 00.
const EncodeCase C_EncodeCases[] = {
    {"HoldShort", Hold(true, 0x5A), "02 02"},
    {"HoldLongIndex00", Hold(false, 0x00), "05 02 00 87 0F"},
    {"HoldLongIndex5A", Hold(false, 0x5A), "05 02 5A 58 F2"},
    {"HoldLongIndexFF", Hold(false, 0xFF), "05 02 FF FF 00"},
    {"BreakMode0", Break(0), "05 01 5A 58 F2"},
    {"BreakMode1", Break(1), "06 01 5A 58 F2 9D"},
    {"BreakMode2", Break(2), "07 01 5A 58 F2 9D 02"},
    {"BreakMode3", Break(3), "08 01 5A 58 F2 9D 02 01"},
    {"BreakMode7AsMode0", Break(7), "05 01 5A 58 F2"},
    {"ServerCmdWithoutData", Cmd({}), "05 04 03 01 02"},
    {"ServerCmdOneByte", Cmd({0xAB}), "07 04 03 01 02 01 AB"},
};

class MostEncode : public ::testing::TestWithParam<EncodeCase> {};

} // namespace

// The variant is a copy; the 0xEE in front checks that encoding appends rather than overwrites,
// and the final check requires encoding to bring an out-of-range mode (7) back to at most 3.
TEST_P(MostEncode, Bytes)
{
    ZR4_MOST_PDUVariant pdu = GetParam().Pdu;
    TSmartBuffer buf;
    buf.Put_Byte(0xEE); // what the buffer held stays in front
    TError err;
    ASSERT_TRUE(pdu.EncodeToBuf(err, buf)) << err.GetFrStr();
    EXPECT_EQ(HexOf(TByteVector(buf.begin() + 1, buf.end())), GetParam().Bytes);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_LE(pdu.BreakSession.Mode, 3u);
}

INSTANTIATE_TEST_SUITE_P(Most, MostEncode, ::testing::ValuesIn(C_EncodeCases), EncodeName);

// One data byte gives 7 bytes in all, so 249 gives 255, the most a size byte holds; a 250th byte
// is refused with C_ERC_Encode and nothing written.
TEST(MostEncode, ServerCmdDataUpTo249Bytes)
{
    ZR4_MOST_PDUVariant pdu = Cmd(TByteVector(249, 0x11));
    TSmartBuffer buf;
    TError err;
    ASSERT_TRUE(pdu.EncodeToBuf(err, buf)) << err.GetFrStr();
    ASSERT_EQ(buf.size(), 255u);
    EXPECT_EQ(buf[0], 255);

    pdu.ServerCmd.Data.push_back(0x11);
    TSmartBuffer refused;
    EXPECT_FALSE(pdu.EncodeToBuf(err, refused));
    EXPECT_EQ(err.GetLastCode(), C_ERC_Encode);
    EXPECT_TRUE(refused.empty());
}

// Tags with no encoder fail with NoRelease, name the tag number in the details and leave the
// buffer empty.
TEST(MostEncode, TagsWeDoNotSendAreRefused)
{
    for (ZRE_MOST_PduTags tag :
         {ZRC_MOST_PduTag_InitSession, ZRC_MOST_PduTag_TransparentData, ZRC_MOST_PduTag_Unknown}) {
        ZR4_MOST_PDUVariant pdu;
        pdu.Set_Tag(tag);
        TSmartBuffer buf;
        TError err;
        EXPECT_FALSE(pdu.EncodeToBuf(err, buf));
        EXPECT_EQ(err.GetLastCode(), C_ERC_NoRelease);
        EXPECT_EQ(err.GetLastItem()->MesDetails,
                  L"Кодирование командного тэга не реализовано " + Str_ToString_UInt(tag));
        EXPECT_TRUE(buf.empty());
    }
}

// Setting the current tag again keeps Size (6); a different tag zeroes it, while the per-tag
// records keep their fields.
TEST(MostEncode, SetTagClearsOnlyOnChange)
{
    ZR4_MOST_PDUVariant pdu;
    TSmartBuffer buf = Buf(Hex(L"06 04 03 05 02 02"));
    TError err;
    ASSERT_TRUE(pdu.ParseFromBuff(err, buf));
    pdu.Set_Tag(ZRC_MOST_PduTag_ServerCmd);
    EXPECT_EQ(pdu.Size, 6u);
    pdu.Set_Tag(ZRC_MOST_PduTag_HoldSession);
    EXPECT_EQ(pdu.Size, 0u);
    EXPECT_EQ(pdu.ServerCmd.ObjIndex, 5) << "the records keep their contents";
}

// ---------------------------------------------------------------------------------------------------------
// Time codes and texts

TEST(MostTimeCode, EveryCodeDecodesIncreasingAndEncodesBack)
{
    uint32_t previous = 0;
    // Covers all 256 codes: decoding must strictly increase and each decoded value must encode
    // back to its own code.
    for (unsigned code = 0; code <= 255; ++code) {
        const uint32_t seconds = ZRF_MOST_CodeTimeToSeconds(static_cast<uint8_t>(code));
        if (code > 0) {
            EXPECT_GT(seconds, previous) << code;
        }
        EXPECT_EQ(ZRF_MOST_SecondsToCodeTime(seconds), code) << code;
        previous = seconds;
    }
}

TEST(MostTimeCode, CodePointsAndDurationsBetweenThem)
{
    // Values between code points fit the nearest code, with a tie going to the higher one: 17 s is
    // 1 s from 16 s (code 15) and from 18 s (code 16) and gives 16; 14700 s is 300 s from 14400
    // (157) and from 15000 (158) and gives 158; anything past 73200 gives 255.
    const std::pair<uint8_t, uint32_t> decoded[] = {{0, 1},     {15, 16},     {16, 18},     {63, 240},
                                                     {64, 255},  {79, 480},    {127, 3840},  {157, 14400},
                                                     {158, 15000}, {255, 73200}};
    for (const auto& [code, seconds] : decoded)
        EXPECT_EQ(ZRF_MOST_CodeTimeToSeconds(code), seconds) << int(code);
    const std::pair<uint32_t, uint8_t> encoded[] = {
        {0, 0},      {17, 16},     {49, 31},     {50, 32},     {60, 34},     {300, 67},    {480, 79},
        {481, 79},   {495, 80},    {1000, 96},   {3600, 125},  {14400, 157}, {14639, 157}, {14640, 157},
        {14700, 158}, {80000, 255}, {86400, 255}, {0xFFFFFFFF, 255}};
    for (const auto& [seconds, code] : encoded)
        EXPECT_EQ(ZRF_MOST_SecondsToCodeTime(seconds), code) << seconds;
}

TEST(MostTexts, ReasonsTagsObjectsAndCommandTypes)
{
    // Reasons form a bitmask: 0x05 names two reasons, 0 gives "Unknown", and 0x20 alone names
    // nothing.
    EXPECT_EQ(ZRF_MOST_GetFrStr_ReasonConnectShort(0x05), L"PowerUP, Event");
    EXPECT_EQ(ZRF_MOST_GetFrStr_ReasonConnectShort(0), L"Unknown");
    EXPECT_EQ(ZRF_MOST_GetFrStr_ReasonConnectShort(0x20), L"");
    EXPECT_EQ(ZRF_MOST_GetFrStr_ReasonConnectShort(0xFF), L"PowerUP, Manual, Event, HardDefect, IntRestart, Reconnect");

    EXPECT_EQ(ZRF_MOST_GetFrStr_ObjectNameShort(ZRC_MOST_ModemObj_ServerSet), L"Настройки TCP-сервера");
    EXPECT_EQ(ZRF_MOST_GetFrStr_ObjectNameShort(ZRC_MOST_ModemObj_NotFound), L"Неизвестный объект # 32768");
    EXPECT_EQ(ZRF_MOST_GetFrStr_ObjectNameShort(static_cast<ZRE_MOST_ObjectNames>(17)), L"Неизвестный объект # 17");

    EXPECT_EQ(ZRF_MOST_GetFrStr_PDUTagShort(ZRC_MOST_PduTag_BUSY_TEXT), L"BUSY_TEXT");
    EXPECT_EQ(ZRF_MOST_GetFrStr_PDUTagShort(static_cast<ZRE_MOST_PduTags>(9)), L"PDUTag # 9");
    ZR4_MOST_PDUVariant pdu;
    // The current-tag texts differ from GetFrStr_PDUTagShort's, e.g. "BusyText" against
    // "BUSY_TEXT", and "Tag # 9" against "PDUTag # 9".
    const std::pair<uint32_t, const wchar_t*> current[] = {
        {ZRC_MOST_PduTag_HoldSession, L"tag_HoldSession"}, {ZRC_MOST_PduTag_BUSY_TEXT, L"BusyText"},
        {ZRC_MOST_PduTag_ServerCmd, L"ServerCmd"},         {9, L"Tag # 9"}};
    for (const auto& [tag, text] : current) {
        pdu.Set_Tag(static_cast<ZRE_MOST_PduTags>(tag));
        EXPECT_EQ(pdu.GetFrStr_CurrentTag(), text) << tag;
    }

    EXPECT_EQ(ZRF_MOST_GetFrStr_ServerCmdType(ZRC_MOST_CmdType_is_ReadObjModel), L"ReadModel");
    // Command type 4 has no name and falls back to its number.
    EXPECT_EQ(ZRF_MOST_GetFrStr_ServerCmdType(static_cast<ZRE_MOST_CmdTypes>(4)), L"Cmd type # 4");
}

} // namespace most_test
