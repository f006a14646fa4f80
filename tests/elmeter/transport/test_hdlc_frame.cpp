/*
 * Checks the library's HDLC packet codec of IEC 62056-46 against golden frames from the standard
 * and against frames built by the test meter's separate codec. Encoding goes through Command,
 * which fills a packet with the client source, the server destination and the poll bit, and
 * through Encoded, which sets the length from the fields before encoding. Parsing is tested on
 * whole frames, on every prefix, fed piece by piece the way the link reads, and on malformed
 * frames. Failed calls are checked to leave the buffer index at 0 and the packet or encode target
 * unchanged. Address, format and control fields are also checked on their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "test_hdlc.h"
#include "trpr_test_util.h"
#include "transport/zr_hdlc.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

// Puts the bytes in a buffer whose read index starts at 0, where the parse tests expect it to stay
// after a failure.
TSmartBuffer Buffer(const TByteVector& pBytes)
{
    TSmartBuffer buffer;
    buffer.Put_Buffer(pBytes, false);
    return buffer;
}

// Frames as IEC 62056-46 puts them on the wire; the check sequences come from an independent CRC.
const wchar_t* const C_SnrmTo1_17 = L"7EA021022321934855818014050207EE060207EE070400000001080400000001B5D47E";
const wchar_t* const C_SnrmTo1 = L"7EA0070321930F017E";
const wchar_t* const C_DiscTo1_17 = L"7EA00802232153B1A27E";

// Size 0 lets the address choose its width; PF is set, so SNRM encodes as 93 and DISC as 53.
T_HDLC::T_Packet Command(ZRE_HDLC_Command pCmd, uint32_t pClient, uint16_t pUpper, uint16_t pLower)
{
    T_HDLC::T_Packet packet;
    packet.SA = static_cast<int>(pClient);
    packet.DA.SetAsDLMS(pUpper, pLower, 0);
    packet.Control.Cmd = pCmd;
    packet.Control.PF = true;
    return packet;
}

TByteVector Encoded(T_HDLC::T_Packet& pPacket)
{
    // The length in the format field is computed from the fields, so it must be set before
    // encoding and again after Info changes.
    pPacket.SetSizeFromFields();
    TSmartBuffer out;
    TError err;
    EXPECT_TRUE(pPacket.Encode(err, out)) << err.GetFrStr();
    return out;
}

// A frame built by the test meter's own codec.
TByteVector MeterFrame(uint8_t pControl, const TByteVector& pInfo, bool pSegmented = false)
{
    S_HdlcFrame frame;
    frame.Dest = TestHdlc_ClientAddress(16);
    // Server 1.17 at width 2 and client 16, which is why every summary below reads 1.17->16.
    frame.Source = TestHdlc_ServerAddress(1, 17, 2);
    frame.Control = pControl;
    frame.Info = pInfo;
    frame.Segmented = pSegmented;
    return TestHdlc_Build(frame);
}

} // namespace

TEST(HdlcFrame, TheGoldenCommandsEncodeByteForByte)
{
    T_HDLC::T_Packet snrm = Command(ZRC_hdlccmd_SNRM, 16, 1, 17);
    snrm.Info.Put_Buffer(Hex(L"818014050207EE060207EE070400000001080400000001"), false);
    EXPECT_EQ(Encoded(snrm), Hex(C_SnrmTo1_17));
    // Info[23] counts the 23 info bytes put in above.
    EXPECT_EQ(snrm.GetFrStr_SendSummary(), L"16->1.17 SNRM Info[23]");

    // Lower address 1 with upper 0 packed as two bytes still goes out as one.
    T_HDLC::T_Packet shortSnrm = Command(ZRC_hdlccmd_SNRM, 16, 0, 1);
    shortSnrm.DA.SetAsDLMS(0, 1, 2);
    EXPECT_EQ(Encoded(shortSnrm), Hex(C_SnrmTo1));

    T_HDLC::T_Packet disc = Command(ZRC_hdlccmd_DISC_OR_RD, 16, 1, 17);
    EXPECT_EQ(Encoded(disc), Hex(C_DiscTo1_17));
    EXPECT_EQ(disc.GetFrStr_SendSummary(), L"16->1.17 DISC");
}

TEST(HdlcFrame, FramesOfTheTestMeterParseWithTheirFieldsAndSummaries)
{
    struct S_Case {
        const char* Name;
        TByteVector Bytes;
        ZRE_HDLC_Command Cmd;
        bool Segmented;
        std::size_t Info;
        const wchar_t* Summary;
    };
    // Each control byte carries the final bit 0x10: UA 0x73 is 0x63 with it, and RR 0x51 is the
    // S-frame 01 with NR 2 in the top three bits (0x40).
    const S_Case cases[] = {
        {"UA with final bit", MeterFrame(0x73, {}), ZRC_hdlccmd_UA, false, 0, L"1.17->16 UA"},
        {"DM", MeterFrame(0x1F, {}), ZRC_hdlccmd_SARM_OR_DM, false, 0, L"1.17->16 DM"},
        {"FRMR", MeterFrame(0x97, {}), ZRC_hdlccmd_FRMR, false, 0, L"1.17->16 FRMR"},
        {"RR asking for frame 2", MeterFrame(0x51, {}), ZRC_hdlccmd_RR, false, 0, L"1.17->16 RR NR: 2"},
        {"segmented I-frame", MeterFrame(TestHdlcCtl::I(0, 1), {0xE6, 0xE7, 0x00}, true), ZRC_hdlccmd_IFrame, true, 3,
         L"1.17->16 I Info[3] NR: 1 NS: 0"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSmartBuffer bytes = Buffer(c.Bytes);
        T_HDLC::T_Packet packet;
        TError err;
        ASSERT_TRUE(packet.Parse(err, bytes)) << err.GetFrStr();
        // A good parse consumes the frame exactly, from the opening flag to the closing one.
        EXPECT_EQ(bytes.GetIndex(), c.Bytes.size());
        EXPECT_EQ(packet.GetCmd(), c.Cmd);
        EXPECT_EQ(packet.IsSegmented(), c.Segmented);
        EXPECT_EQ(packet.Info.size(), c.Info);
        EXPECT_EQ(packet.GetFrStr_ReceiveSummary(), c.Summary);
        // Encoded again by the library it is the same frame.
        EXPECT_EQ(Encoded(packet), c.Bytes);
    }
}

TEST(HdlcFrame, ControlBytesOfTheLink)
{
    struct S_Case {
        ZRE_HDLC_Command Cmd;
        ZRE_HDLC_TypeFrame Type;
        uint32_t NS, NR;
        uint8_t Byte;
    };
    // An I-frame byte is NR<<5 | PF<<4 | NS<<1: NS 2 and NR 5 give A0 + 10 + 04 = B4, and NS 7
    // with NR 7 gives FE. RR carries no send counter, hence C_NoCounter.
    const S_Case cases[] = {
        {ZRC_hdlccmd_SNRM, ZRC_hdlctf_Unknown, 0, 0, 0x93},
        {ZRC_hdlccmd_DISC_OR_RD, ZRC_hdlctf_Unknown, 0, 0, 0x53},
        {ZRC_hdlccmd_RR, ZRC_hdlctf_Unknown, T_HDLC::C_NoCounter, 3, 0x71},
        {ZRC_hdlccmd_IFrame, ZRC_hdlctf_I, 2, 5, 0xB4},
        {ZRC_hdlccmd_IFrame, ZRC_hdlctf_I, 7, 7, 0xFE},
    };
    for (const S_Case& c : cases) {
        T_HDLC::T_Control control;
        control.Cmd = c.Cmd;
        control.TypeFrame = c.Type;
        control.NS = c.NS;
        control.NR = c.NR;
        control.PF = true;
        TSmartBuffer out;
        TError err;
        ASSERT_TRUE(control.Encode(err, out)) << err.GetFrStr();
        EXPECT_EQ(static_cast<TByteVector&>(out), TByteVector{c.Byte}) << c.Cmd;
    }

    struct S_Bad {
        ZRE_HDLC_Command Cmd;
        ZRE_HDLC_TypeFrame Type;
        const wchar_t* Text;
    };
    // A command paired with a frame type it cannot take is refused as a coder error, and an
    // I-frame needs its type set.
    const S_Bad bad[] = {
        {ZRC_hdlccmd_UA, ZRC_hdlctf_S, L"Команда HDLC несовместима с типом кадра 'S'"},
        {ZRC_hdlccmd_RR, ZRC_hdlctf_U, L"Команда HDLC несовместима с типом кадра 'U'"},
        {ZRC_hdlccmd_IFrame, ZRC_hdlctf_Unknown, L"Не установлен тип кадра HDLC"},
    };
    for (const S_Bad& c : bad) {
        T_HDLC::T_Packet packet;
        packet.Control.Cmd = c.Cmd;
        packet.Control.TypeFrame = c.Type;
        packet.SetSizeFromFields();
        TSmartBuffer out;
        // A byte already in the target shows that a failed encode appends nothing.
        out.Put_Byte(0x55);
        TError err;
        EXPECT_FALSE(packet.Encode(err, out));
        EXPECT_EQ(err.GetLastCode(), C_ERC_CoderFool);
        EXPECT_EQ(err.GetLastItem()->MesMain, c.Text);
        EXPECT_EQ(static_cast<TByteVector&>(out), TByteVector{0x55}) << "a failed encode leaves the target as it was";
    }
}

TEST(HdlcFrame, ServerAddressesByWidth)
{
    struct S_Case {
        uint16_t Upper, Lower;
        uint8_t Size;
        const wchar_t* Wire;
        const wchar_t* Text;
    };
    // Each address byte carries seven bits shifted left, with the low bit marking the last byte:
    // 1.17 is 02 23, since 17<<1|1 = 0x23. Lower 200 needs more than seven bits, so width 0
    // chooses four bytes. Upper 0 with width 1 or 2 goes out as one byte (5<<1|1 = 0B). 3FFF
    // splits into two seven-bit groups, FE FE per half, with the final byte FF.
    const S_Case cases[] = {
        {1, 17, 0, L"0223", L"1.17"},
        {1, 127, 0, L"02FF", L"1.127"},
        {1, 200, 0, L"00020291", L"1.200"},
        {0, 5, 2, L"0B", L"0.5"},
        {0, 17, 1, L"23", L"0.17"},
        {0x3FFF, 0x3FFF, 4, L"FEFEFEFF", L"16383.16383"},
        {1, 17, 3, L"01", L"0.0"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Text);
        T_HDLC::T_Addr addr;
        addr.SetAsDLMS(c.Upper, c.Lower, c.Size);
        TSmartBuffer wire;
        TError err;
        ASSERT_TRUE(addr.Encode(err, wire));
        EXPECT_EQ(static_cast<TByteVector&>(wire), Hex(c.Wire));
        EXPECT_EQ(addr.GetFrStr_DLMS(), c.Text);
        T_HDLC::T_Addr parsed;
        ASSERT_TRUE(parsed.Parse(err, wire)) << err.GetFrStr();
        // Parsing the written bytes gives back an equal address.
        EXPECT_EQ(parsed, addr);
    }

    // Address fields of three and five bytes are refused, and the buffer index is left at 0.
    for (const wchar_t* wire : {L"020203", L"0202020203"}) {
        TSmartBuffer bytes = Buffer(Hex(wire));
        T_HDLC::T_Addr addr;
        TError err;
        EXPECT_FALSE(addr.Parse(err, bytes)) << wire;
        EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(err.GetLastItem()->MesMain, L"HDLC поддерживает поле адреса только 1, 2 или 4 байта");
        EXPECT_EQ(bytes.GetIndex(), 0u);
    }
}

TEST(HdlcFrame, FormatFieldsOfEveryTypeAreRead)
{
    struct S_Case {
        const wchar_t* Bytes;
        int Type;
        bool Segment;
        int Size;
        const wchar_t* Encoded;
    };
    const S_Case cases[] = {
        {L"A821", 3, true, 0x21, L"A821"},
        // Bit 7 takes no part when reading.
        {L"2021", 3, false, 0x21, L"A021"},
        {L"0C", 0, false, 12, L"0C"},
        {L"F01ABC", 8, true, 0xABC, L"F01ABC"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        TSmartBuffer bytes = Buffer(Hex(c.Bytes));
        T_HDLC::T_Format format;
        TError err;
        ASSERT_TRUE(format.Parse(err, bytes));
        EXPECT_EQ(format.TypeFrame, c.Type);
        EXPECT_EQ(format.IsSegment, c.Segment);
        EXPECT_EQ(format.Size, c.Size);
        TSmartBuffer out;
        ASSERT_TRUE(format.Encode(err, out));
        EXPECT_EQ(static_cast<TByteVector&>(out), Hex(c.Encoded));
    }

    // With only Size set, 0x800 does not fit the format field, and Encode fails with a message.
    T_HDLC::T_Format tooLong;
    tooLong.Size = 0x800;
    TSmartBuffer out;
    TError err;
    EXPECT_FALSE(tooLong.Encode(err, out));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Длина кадра HDLC не помещается в поле формата");
}

// The frame reader asks for what the frame still lacks and never for more: a larger count would wait for
// bytes that belong to no frame. Asked for the count alone, as the link asks while a frame comes in piece by
// piece, it gives the same count and leaves no error behind (no text is made for it).
TEST(HdlcFrame, EveryProperPrefixAsksForTheMissingBytesOnly)
{
    S_HdlcFrame wide;
    wide.Dest = TestHdlc_ClientAddress(16);
    wide.Source = TestHdlc_ServerAddress(1, 200, 4);
    wide.Control = TestHdlcCtl::I(3, 4);
    // Forty info bytes, all equal to the flag 0x7E, in a frame with a four-byte server address.
    wide.Info = TByteVector(40, 0x7E);
    const TByteVector frames[] = {
        Hex(C_SnrmTo1_17),
        Hex(C_DiscTo1_17),
        MeterFrame(TestHdlcCtl::UA, Hex(L"818012050180060180070400000001080400000001")),
        MeterFrame(TestHdlcCtl::I(0, 1), TByteVector(128, 0xA5), true),
        TestHdlc_Build(wide),
    };
    for (const TByteVector& frame : frames) {
        for (std::size_t prefix = 1; prefix < frame.size(); ++prefix) {
            SCOPED_TRACE(prefix);
            TSmartBuffer bytes = Buffer(TByteVector(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(prefix)));
            T_HDLC::T_Packet packet;
            // A byte seeded in Info shows whether a failed parse touched the packet.
            packet.Info.Put_Byte(0x99);
            TError err;
            ASSERT_FALSE(packet.Parse(err, bytes));
            ASSERT_TRUE(err.IsNoData()) << err.GetFrStr();
            // The missing byte count comes back as the context code of the no-data error.
            const int missing = err.GetLastCtxCode();
            EXPECT_GE(missing, 1);
            // The count never reaches past the end of the frame, so the next read cannot take
            // bytes of a following frame.
            EXPECT_LE(prefix + static_cast<std::size_t>(missing), frame.size());
            EXPECT_EQ(bytes.GetIndex(), 0u);
            EXPECT_EQ(static_cast<TByteVector&>(packet.Info), TByteVector{0x99}) << "a failed parse keeps the packet";

            TError quiet;
            unsigned counted = 0;
            // The three-argument form reports the count through its last argument and puts nothing
            // in the error.
            ASSERT_FALSE(packet.Parse(quiet, bytes, counted));
            EXPECT_FALSE(quiet.IsError()) << quiet.GetFrStr();
            EXPECT_EQ(counted, static_cast<unsigned>(missing));
            EXPECT_EQ(bytes.GetIndex(), 0u);
            EXPECT_EQ(static_cast<TByteVector&>(packet.Info), TByteVector{0x99});
        }
        // Read the way the link reads: one byte, then exactly what is asked for.
        TSmartBuffer bytes;
        // The first round offers one byte; each later round appends the next need bytes of the
        // frame and parses again from index 0.
        unsigned need = 1;
        T_HDLC::T_Packet packet;
        TError err;
        const TSmartBuffer source(frame);
        for (;;) {
            bytes.AddBuf(&source, bytes.GetSize(), need);
            bytes.SetIndex(0);
            if (packet.Parse(err, bytes, need))
                break;
            ASSERT_FALSE(err.IsError()) << err.GetFrStr();
            ASSERT_GE(need, 1u);
        }
        // The loop stops with exactly the frame in hand, so no round asked for too much.
        EXPECT_EQ(bytes.GetSize(), frame.size());
        EXPECT_EQ(bytes.GetIndex(), frame.size());
        TSmartBuffer whole(frame);
        T_HDLC::T_Packet reference;
        ASSERT_TRUE(reference.Parse(err, whole));
        EXPECT_EQ(static_cast<TByteVector&>(packet.Info), static_cast<TByteVector&>(reference.Info));
        EXPECT_EQ(packet.GetFrStr_ReceiveSummary(), reference.GetFrStr_ReceiveSummary());
    }
}

TEST(HdlcFrame, MalformedFramesAreRefusedWithTheirOwnError)
{
    auto withHcs = [](TByteVector pHeader) {
        // The HCS runs over the bytes after the opening flag and is appended low byte first.
        const uint16_t hcs = TestHdlc_Fcs(pHeader, 1, pHeader.size() - 1);
        pHeader.push_back(static_cast<uint8_t>(hcs & 0xFF));
        pHeader.push_back(static_cast<uint8_t>(hcs >> 8));
        return pHeader;
    };
    // A length of 8 = format 2 + addresses 2 + control 1 + HCS 2 leaves one byte for the two-byte
    // FCS; a 00 and a closing flag follow the header.
    TByteVector noRoomForFcs = withHcs({0x7E, 0xA0, 0x08, 0x03, 0x21, 0x93});
    noRoomForFcs.insert(noRoomForFcs.end(), {0x00, 0x7E});
    TByteVector badClosing = Hex(C_SnrmTo1);
    badClosing.back() = 0x7F;

    struct S_Case {
        const char* Name;
        TByteVector Bytes;
        E_ErrorCode Code;
        const wchar_t* Text;
        const wchar_t* Details;
    };
    // The two rows with addresses past the length show the header refused as soon as the address
    // bytes overrun length 7, whether or not more bytes could still come.
    const S_Case cases[] = {
        {"opening byte", Hex(L"7FA007"), C_ERC_InvalidData, L"Ожидался стартовый байт HDLC 0x7E. Принят 127", L""},
        {"length below the header, known from three bytes", Hex(L"7EA006"), C_ERC_InvalidData,
         L"Неверная длина пакета HDLC", L"Длина 6 меньше заголовка"},
        {"addresses past the length", Hex(L"7EA00702020203"), C_ERC_InvalidData, L"Неверная длина пакета HDLC",
         L"Поля заголовка не помещаются в длину 7"},
        {"addresses past the length, bytes still coming", Hex(L"7EA007020202"), C_ERC_InvalidData,
         L"Неверная длина пакета HDLC", L"Поля заголовка не помещаются в длину 7"},
        {"three-byte address", Hex(L"7EA00A020203"), C_ERC_InvalidData,
         L"HDLC поддерживает поле адреса только 1, 2 или 4 байта", L"T_HDLC::T_Addr::Parse"},
        {"one byte left for the FCS", noRoomForFcs, C_ERC_InvalidData, L"Неверная длина пакета HDLC",
         L"Нет места для контрольной суммы FCS"},
        {"header check sequence", Hex(L"7EA0070321930F027E"), C_ERC_CRC, L"Ошибка контрольной суммы заголовка пакета HDLC",
         L"Ожидалась 010F в пакете 020F"},
        {"frame check sequence", Hex(L"7EA021022321934855818014050207EE060207EE070400000001080400000001B6D47E"),
         C_ERC_CRC, L"Ошибка контрольной суммы пакета HDLC. Размер Info поля 25", L"Ожидалась D4B5 в пакете D4B6"},
        {"closing byte", badClosing, C_ERC_InvalidData, L"Ожидался завершающий байт HDLC 0x7E", L""},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSmartBuffer bytes = Buffer(c.Bytes);
        T_HDLC::T_Packet packet;
        TError err;
        EXPECT_FALSE(packet.Parse(err, bytes));
        EXPECT_EQ(err.GetLastCode(), c.Code);
        EXPECT_EQ(err.GetLastItem()->MesMain, c.Text);
        EXPECT_EQ(err.GetLastItem()->MesDetails, c.Details);
        EXPECT_EQ(bytes.GetIndex(), 0u);
        // Asked for the missing count alone, a malformed frame is refused all the same, never awaited.
        TError counted;
        unsigned missing = 0;
        EXPECT_FALSE(packet.Parse(counted, bytes, missing));
        // The count stays 0, and the error text matches the one from the one-argument parse.
        EXPECT_EQ(missing, 0u);
        EXPECT_EQ(counted.GetFrStr(), err.GetFrStr());
    }
}
