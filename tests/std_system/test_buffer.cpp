/*
 * Checks with GoogleTest how TSmartBuffer encodes and decodes integers, floats and strings, moves
 * its read index, refuses reads past the end, prints hex and ASCII views, loads and saves files,
 * and handles A-XDR lengths, DLMS dates and OBIS codes, CRCs and IP text. Inputs are built with
 * HexBuffer and results compared as SpacedHex dumps. Most tests are tables of cases run in a loop,
 * each failure message carrying the case's name or bytes; the file tests work inside a per-test
 * folder from S_BufferTempDir.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zr_crypto.h"
#include "zr_xdr.h"
#include "zr_smartbuffer.h"

using namespace Korvel::System;

namespace {

// "01 AB" -> bytes; independent of the buffer's own hex reader.
TSmartBuffer HexBuffer(const std::string& pHex)
{
    TSmartBuffer buffer;
    std::istringstream in(pHex);
    unsigned value = 0;
    // std::hex makes tokens such as AB or c parse as hex; reading stops at the first token that is
    // not hex, and an empty string gives an empty buffer. Values above FF keep only their low byte
    // through the cast.
    while (in >> std::hex >> value)
        buffer.push_back(static_cast<unsigned char>(value));
    return buffer;
}

std::string SpacedHex(const TByteVector& pBytes)
{
    std::string s;
    char pair[4];
    for (const unsigned char b : pBytes) {
        // Upper-case, two digits, joined by single spaces with none at the ends, so an empty
        // vector gives the empty string the tables write as "".
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!s.empty())
            s += ' ';
        s += pair;
    }
    return s;
}

// Copies each wide character's value into a char; used only to label failures of the IP cases,
// whose text is ASCII.
std::string Narrow(const std::wstring& pText) { return std::string(pText.begin(), pText.end()); }

struct S_BufferTempDir {
    std::filesystem::path Path;
    S_BufferTempDir()
    {
        // The random seed and the test name make the folder differ between tests and between runs
        // with different seeds; leftovers of an earlier run with the same name are removed before
        // the folder is made.
        Path = std::filesystem::temp_directory_path() /
               ("zr_buffer_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    ~S_BufferTempDir() { std::filesystem::remove_all(Path); }
    // The wide path form the buffer's file functions take.
    std::wstring File(const char* pName) const { return (Path / pName).wstring(); }
};

void WriteFile(const std::wstring& pName, const TByteVector& pBytes)
{
    // Binary so the bytes are written unchanged; ofstream truncates an existing file by default.
    std::ofstream out(std::filesystem::path(pName), std::ios::binary);
    out.write(reinterpret_cast<const char*>(pBytes.data()), static_cast<std::streamsize>(pBytes.size()));
}

TByteVector Sequence(size_t pCount)
{
    TByteVector bytes(pCount);
    // Byte i holds i modulo 256, so in a 50-byte file the byte at offset 45 reads 2D, which lets
    // the partial-load cases state their expectations from the offset.
    for (size_t i = 0; i < pCount; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

} // namespace

// ---------------------------------------------------------------- byte buffer

TEST(SmartBuffer, PutsAppendInBothByteOrders)
{
    // Each case writes into a fresh empty buffer and compares the hex dump. The bool argument of
    // the Put functions selects the byte order, true giving the most significant byte first, as
    // the BE rows show. The rows also pin edge widths: PutUInt64Size with width 0 writes nothing,
    // and width 12 writes only 8 bytes with the value right-aligned.
    struct S_Case {
        const char* Name;
        std::function<void(TSmartBuffer&)> Put;
        const char* Expected;
    };
    // In the text rows Put_BytesFromHEXString takes either case and a single digit as one byte (c
    // gives 0C), and Put_StrU16 writes U+1F600 as the surrogate pair D8 3D DE 00.
    const std::vector<S_Case> cases = {
        {"UInt16 BE", [](TSmartBuffer& b) { b.Put_UInt16(0x0102, true); }, "01 02"},
        {"UInt32 BE", [](TSmartBuffer& b) { b.Put_UInt32(0x01020304, true); }, "01 02 03 04"},
        {"UInt32 LE", [](TSmartBuffer& b) { b.Put_UInt32(0x01020304, false); }, "04 03 02 01"},
        {"SInt16", [](TSmartBuffer& b) { b.Put_SInt16(-2, true); }, "FF FE"},
        {"SInt32 LE", [](TSmartBuffer& b) { b.Put_SInt32(-2, false); }, "FE FF FF FF"},
        {"SInt64", [](TSmartBuffer& b) { b.Put_SInt64(-1, false); }, "FF FF FF FF FF FF FF FF"},
        {"UInt64 BE", [](TSmartBuffer& b) { b.Put_UInt64(0x0102030405060708ull, true); }, "01 02 03 04 05 06 07 08"},
        {"Float32", [](TSmartBuffer& b) { b.Put_Float32(1.0f, true); }, "3F 80 00 00"},
        {"Float64 LE", [](TSmartBuffer& b) { b.Put_Float64(1.0, false); }, "00 00 00 00 00 00 F0 3F"},
        {"SInt64Size", [](TSmartBuffer& b) { b.PutSInt64Size(-2, 2, true); }, "FF FE"},
        {"UInt64Size LE", [](TSmartBuffer& b) { b.PutUInt64Size(0x030201, 3, false); }, "01 02 03"},
        {"UInt64Size 0", [](TSmartBuffer& b) { b.PutUInt64Size(5, 0, true); }, ""},
        {"UInt64Size >8", [](TSmartBuffer& b) { b.PutUInt64Size(1, 12, true); }, "00 00 00 00 00 00 00 01"},
        {"reverse", [](TSmartBuffer& b) { b.Put_Buffer(HexBuffer("01 02 03"), true); }, "03 02 01"},
        {"AddBuf insert",
         [](TSmartBuffer& b) {
             b = HexBuffer("01 02 03");
             const unsigned char ins[] = {0x0A, 0x0B};
             // Inserts at position 1 in the given order; the next case shows that a position past
             // the end appends instead, and true there reverses the two bytes to 0B 0A.
             b.AddBuf(ins, 2, 1, false);
         },
         "01 0A 0B 02 03"},
        {"AddBuf past end",
         [](TSmartBuffer& b) {
             b = HexBuffer("01 02 03");
             const unsigned char ins[] = {0x0A, 0x0B};
             b.AddBuf(ins, 2, 99, true);
         },
         "01 02 03 0B 0A"},
        {"AddBuf from buffer",
         [](TSmartBuffer& b) {
             const TSmartBuffer src = HexBuffer("01 02 03 04");
             // The expected 03 04 shows the copy starts at byte 2 of the source and stops at its
             // end although 10 bytes were asked for.
             b.AddBuf(&src, 2, 10);
         },
         "03 04"},
        {"self append",
         [](TSmartBuffer& b) {
             b = HexBuffer("01 02");
             // Appending the buffer to itself gives 01 02 01 02; the next line then inserts the
             // byte at index 3 (02) at position 1 from a pointer into the same storage, giving 01
             // 02 02 01 02.
             b.Put_Buffer(b);
             b.Insert_Buffer(1, b.data() + 3, 1);
         },
         "01 02 02 01 02"},
        {"hex text", [](TSmartBuffer& b) { b.Put_BytesFromHEXString(L"0a 1B c"); }, "0A 1B 0C"},
        {"hex singles", [](TSmartBuffer& b) { b.Put_BytesFromHEXString(L"A B"); }, "0A 0B"},
        {"UTF-16 BE", [](TSmartBuffer& b) { b.Put_StrU16(L"A\x0410\x1F600", true); }, "00 41 04 10 D8 3D DE 00"},
        {"7E parity",
         [](TSmartBuffer& b) {
             b = HexBuffer("01 03 81");
             // Sets the top bit when the low seven bits hold an odd number of ones: 01 has one and
             // becomes 81, 03 has two and stays, 81 keeps its bit. Convert7Eto8N in the next case
             // clears the top bit again.
             b.Convert8Nto7E();
         },
         "81 03 81"},
        {"8N", [](TSmartBuffer& b) { b = HexBuffer("81 7F"); b.Convert7Eto8N(); }, "01 7F"},
    };
    for (const S_Case& c : cases) {
        TSmartBuffer buffer;
        c.Put(buffer);
        EXPECT_EQ(SpacedHex(buffer), c.Expected) << c.Name;
    }
}

// Each row checks both the value read and where the index ends up. GetSInt64Size sign-extends from
// the top bit of the given width: 80 00 gives -32768, FF 7F gives 0xFF7F - 0x10000 = -129, while
// 7F stays 127. Inspect_Word reads without moving the index, and Float32's 1.0 is multiplied by 4
// so it compares as the integer 4.
TEST(SmartBuffer, GetsReadAndAdvance)
{
    struct S_Case {
        const char* Name;
        const char* Bytes;
        std::function<int64_t(TSmartBuffer&)> Get;
        int64_t Expected;
        unsigned IndexAfter;
    };
    // ShiftToByte searches from the current index: from 2 it finds 7E at 3 and leaves the index
    // there; with none found it returns -1 and keeps the index. IncIndex(1000) stops at the size,
    // 2, and still returns true. SkipLLC passes only E6 E7 00; E6 E6 01 stays unread, so the next
    // byte is the first E6.
    const std::vector<S_Case> cases = {
        {"UInt16 BE", "12 34 56", [](TSmartBuffer& b) { return b.Get_UInt16(true); }, 0x1234, 2},
        {"UInt16 LE", "12 34", [](TSmartBuffer& b) { return b.Get_UInt16(false); }, 0x3412, 2},
        {"SInt16", "FF FE", [](TSmartBuffer& b) { return b.Get_SInt16(true); }, -2, 2},
        {"SInt32 LE", "FE FF FF FF", [](TSmartBuffer& b) { return b.Get_SInt32(false); }, -2, 4},
        {"UInt64", "01 02 03 04 05 06 07 08", [](TSmartBuffer& b) { return b.Get_UInt64(true); },
         0x0102030405060708ll, 8},
        {"Float32", "3F 80 00 00", [](TSmartBuffer& b) { return static_cast<int64_t>(b.Get_Float32(true) * 4); }, 4, 4},
        {"Inspect_Word", "34 12", [](TSmartBuffer& b) { return b.Inspect_Word(false); }, 0x1234, 0},
        {"SInt64Size FF", "FF", [](TSmartBuffer& b) { return b.GetSInt64Size(1, true); }, -1, 1},
        {"SInt64Size 8000", "80 00", [](TSmartBuffer& b) { return b.GetSInt64Size(2, true); }, -32768, 2},
        {"SInt64Size FF7F", "FF 7F", [](TSmartBuffer& b) { return b.GetSInt64Size(2, true); }, -129, 2},
        {"SInt64Size 7F", "7F", [](TSmartBuffer& b) { return b.GetSInt64Size(1, true); }, 127, 1},
        {"UInt64Size LE", "01 02 03", [](TSmartBuffer& b) { return b.GetUInt64Size(3, false); }, 0x030201, 3},
        {"UInt64Size 0", "01", [](TSmartBuffer& b) { return b.GetUInt64Size(0, true); }, 0, 0},
        {"ShiftToByte", "01 7E 02 7E",
         [](TSmartBuffer& b) {
             b.SetIndex(2);
             return b.ShiftToByte(0x7E);
         },
         3, 3},
        {"ShiftToByte none", "01 02",
         [](TSmartBuffer& b) {
             b.SetIndex(1);
             return b.ShiftToByte(0x7E);
         },
         -1, 1},
        {"IncIndex clamps", "01 02", [](TSmartBuffer& b) { return b.IncIndex(1000) ? 1 : 0; }, 1, 2},
        {"SkipLLC receive", "E6 E7 00 C4", [](TSmartBuffer& b) { b.SkipLLC(); return b.Get_Byte(); }, 0xC4, 4},
        {"SkipLLC other", "E6 E6 01", [](TSmartBuffer& b) { b.SkipLLC(); return b.Get_Byte(); }, 0xE6, 1},
    };
    // Each case starts from its own bytes with the index at 0.
    for (const S_Case& c : cases) {
        TSmartBuffer buffer = HexBuffer(c.Bytes);
        EXPECT_EQ(c.Get(buffer), c.Expected) << c.Name;
        EXPECT_EQ(buffer.GetIndex(), c.IndexAfter) << c.Name;
    }
}

// Every width of get at the end of the buffer: CheckLeft names the missing count, the guarded
// get refuses, the plain get gives 0 without reading past the end or moving the index.
TEST(SmartBuffer, GetsAtTheEndReportMissingCount)
{
    // For each width every shortfall from the whole width down to one missing byte is tried. A
    // Guarded lambda returns true if the get succeeded or changed its output, so EXPECT_FALSE
    // checks both that it refused and that it left the output alone; rows without a guarded form
    // simply return false. The StrU16 rows count 4 bytes for 2 units.
    struct S_Case {
        const char* Name;
        unsigned Width;
        std::function<bool(TSmartBuffer&)> Guarded;
        std::function<int64_t(TSmartBuffer&)> Plain;
    };
    const std::vector<S_Case> cases = {
        {"Byte", 1, [](TSmartBuffer& b) { unsigned char v = 7; return b.Get_Byte(v) || v != 7; },
         [](TSmartBuffer& b) { return b.Get_Byte(); }},
        {"UInt16", 2, [](TSmartBuffer& b) { uint16_t v = 7; return b.Get_UInt16(true, v) || v != 7; },
         [](TSmartBuffer& b) { return b.Get_UInt16(true); }},
        {"SInt16", 2, [](TSmartBuffer& b) { int16_t v = 7; return b.Get_SInt16(false, v) || v != 7; },
         [](TSmartBuffer& b) { return b.Get_SInt16(false); }},
        {"UInt32", 4, [](TSmartBuffer& b) { uint32_t v = 7; return b.Get_UInt32(true, v) || v != 7; },
         [](TSmartBuffer& b) { return b.Get_UInt32(true); }},
        {"SInt32", 4, [](TSmartBuffer& b) { int32_t v = 7; return b.Get_SInt32(true, v) || v != 7; },
         [](TSmartBuffer& b) { return b.Get_SInt32(true); }},
        {"Float32", 4, [](TSmartBuffer& b) { float v = 7; return b.Get_Float32(true, v) || v != 7; },
         [](TSmartBuffer& b) { return static_cast<int64_t>(b.Get_Float32(true)); }},
        {"UInt64", 8, [](TSmartBuffer& b) { uint64_t v = 7; return b.Get_UInt64(true, v) || v != 7; },
         [](TSmartBuffer& b) { return static_cast<int64_t>(b.Get_UInt64(true)); }},
        {"SInt64", 8, [](TSmartBuffer& b) { int64_t v = 7; return b.Get_SInt64(true, v) || v != 7; },
         [](TSmartBuffer& b) { return b.Get_SInt64(true); }},
        {"Float64", 8, [](TSmartBuffer& b) { double v = 7; return b.Get_Float64(true, v) || v != 7; },
         [](TSmartBuffer& b) { return static_cast<int64_t>(b.Get_Float64(true)); }},
        {"UInt64Size 5", 5, [](TSmartBuffer&) { return false; },
         [](TSmartBuffer& b) { return static_cast<int64_t>(b.GetUInt64Size(5, true)); }},
        {"SInt64Size 3", 3, [](TSmartBuffer&) { return false; }, [](TSmartBuffer& b) { return b.GetSInt64Size(3, true); }},
        {"Obis", 6, [](TSmartBuffer&) { return false; },
         [](TSmartBuffer& b) { return static_cast<int64_t>(b.DLMS_Get_Obis()); }},
        {"Inspect_Word", 2, [](TSmartBuffer&) { return false; }, [](TSmartBuffer& b) { return b.Inspect_Word(true); }},
        {"AStr", 3, [](TSmartBuffer& b) { AnsiString s = "x"; return b.Get_AStr(3, s) || s != "x"; },
         [](TSmartBuffer& b) { return static_cast<int64_t>(b.Get_AStr(3).size()); }},
        {"StrU16", 4, [](TSmartBuffer& b) { U16String s = u"x"; return b.Get_StrU16(2, true, s) || s != u"x"; },
         [](TSmartBuffer& b) { return static_cast<int64_t>(b.Get_StrU16(2, true).size()); }},
        {"StrU16AsWStr", 4,
         [](TSmartBuffer& b) { UnicodeString s = L"x"; return b.Get_StrU16AsWStr(2, true, s) || s != L"x"; },
         [](TSmartBuffer& b) { return static_cast<int64_t>(b.Get_StrU16AsWStr(2, true).size()); }},
        {"Bytes vector", 3, [](TSmartBuffer& b) { TByteVector v{9}; return b.Get_Bytes(v, 3) || v != TByteVector{9}; },
         [](TSmartBuffer&) { return 0; }},
        {"Bytes buffer", 3,
         [](TSmartBuffer& b) { TSmartBuffer v = HexBuffer("09"); return b.Get_Bytes(v, 3) || SpacedHex(v) != "09"; },
         [](TSmartBuffer&) { return 0; }},
    };
    for (const S_Case& c : cases) {
        for (unsigned have = 0; have < c.Width; ++have) {
            // Data before the index shows that reading starts there; the vector ends right after.
            TSmartBuffer buffer = HexBuffer("AA BB");
            for (unsigned i = 0; i < have; ++i)
                buffer.Put_Byte(0x11);
            buffer.SetIndex(2);
            const std::string context = std::string(c.Name) + " with " + std::to_string(have);

            TError err;
            EXPECT_FALSE(buffer.CheckLeft(err, c.Width, L"T::M")) << context;
            ASSERT_TRUE(err.IsNoData()) << context;
            // have runs from 0 to Width - 1, so Width - have bytes are missing each time: UInt32
            // with one byte present must report 3.
            EXPECT_EQ(err.GetLastCtxCode(), static_cast<int32_t>(c.Width - have)) << context;
            EXPECT_EQ(err.GetLastItem()->MesMain, L"T::M");

            // Neither kind of get may move the index off 2 when it refuses.
            EXPECT_FALSE(c.Guarded(buffer)) << context;
            EXPECT_EQ(buffer.GetIndex(), 2u) << context;
            EXPECT_EQ(c.Plain(buffer), 0) << context;
            EXPECT_EQ(buffer.GetIndex(), 2u) << context;
        }
    }
    // With the index at 3 on a vector shrunk to one byte, the size left must read 0 rather than
    // wrap below zero, CheckLeft must report both requested bytes missing, and the plain get and
    // the current pointer must give 0 and null.
    TSmartBuffer shrunk = HexBuffer("01 02 03");
    shrunk.SetIndex(3);
    shrunk.resize(1); // the vector's own operations may leave the index past the end
    TError err;
    EXPECT_EQ(shrunk.GetSizeLeft(), 0u);
    EXPECT_FALSE(shrunk.CheckLeft(err, 2, std::wstring()));
    EXPECT_EQ(err.GetLastCtxCode(), 2);
    EXPECT_EQ(shrunk.Get_Byte(), 0);
    EXPECT_EQ(shrunk.GetCurPtr(), nullptr);
}

// SetIndex accepts the size itself (3) but throws std::out_of_range for 4; GetUInt64Size throws
// for width 9, unlike PutUInt64Size, which writes wider widths as 8 bytes.
TEST(SmartBuffer, CursorAndRawCopies)
{
    TSmartBuffer buffer = HexBuffer("01 02 03");
    buffer.SetIndex(3);
    try {
        buffer.SetIndex(4);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Index > size");
    }
    try {
        buffer.GetUInt64Size(9, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Size too big");
    }

    buffer.SetIndex(2);
    // RemoveToIndex drops the bytes before the index and puts the index back at 0: 01 02 03 at
    // index 2 leaves 03, then index 1 on that leaves nothing.
    buffer.RemoveToIndex();
    EXPECT_EQ(SpacedHex(buffer), "03");
    EXPECT_EQ(buffer.GetIndex(), 0u);
    buffer.SetIndex(1);
    buffer.RemoveToIndex();
    EXPECT_TRUE(buffer.empty());

    TSmartBuffer source = HexBuffer("01 02 03 04");
    unsigned char small[2] = {0xEE, 0xEE};
    // A count of 0 with four bytes left and a count of 5 both throw for the two-byte array,
    // leaving the array and the index untouched; a count of 2 then copies 01 02, and a count of 0
    // with two bytes left copies 03 04 into the larger array and returns 2.
    EXPECT_THROW(source.Get_Bytes(small, sizeof small, 0), std::out_of_range);
    EXPECT_THROW(source.Get_Bytes(small, sizeof small, 5), std::out_of_range);
    EXPECT_EQ(small[0], 0xEE);
    EXPECT_EQ(source.GetIndex(), 0u);
    EXPECT_EQ(source.Get_Bytes(small, sizeof small, 2), 2u);
    EXPECT_EQ(small[1], 0x02);
    unsigned char rest[8] = {};
    EXPECT_EQ(source.Get_Bytes(rest, sizeof rest, 0), 2u);
    EXPECT_EQ(rest[1], 0x04);

    TSmartBuffer receive = HexBuffer("01 02 03 04");
    receive.SetIndex(1);
    TSmartBuffer collected;
    // With the source's index at 1, the three calls together must yield its four bytes exactly
    // once, and afterwards nothing is left after the source's index.
    collected.Put_BufferToIndex(&receive, 0);
    collected.Put_BufferToIndex(&receive, -5);
    collected.Put_BufferFromIndex(&receive, 1);
    EXPECT_EQ(SpacedHex(collected), "01 02 03 04");
    EXPECT_EQ(receive.GetSizeLeft(), 0u);

    TByteVector vec{9};
    receive.SetIndex(0);
    // A count of 0 succeeds and replaces the vector's contents with nothing.
    EXPECT_TRUE(receive.Get_Bytes(vec, 0));
    EXPECT_TRUE(vec.empty());
    EXPECT_TRUE(receive.Get_Bytes(receive, 2)); // appends its own bytes
    EXPECT_EQ(SpacedHex(receive), "01 02 03 04 01 02");
}

// Four UTF-16 units decode to three wide characters, the surrogate pair D8 3D DE 00 joining into
// U+1F600, while Get_StrU16 with 2 units keeps raw units. After SetFromAsciiStr replaces the
// contents, Get_AStr(0) gives an empty string and Get_AStr(3) keeps the control byte 01 as it is.
TEST(SmartBuffer, Strings)
{
    TSmartBuffer buffer = HexBuffer("00 41 04 10 D8 3D DE 00");
    EXPECT_EQ(buffer.Get_StrU16AsWStr(4, true), std::wstring(L"A\x0410\x1F600"));
    buffer.SetIndex(0);
    U16String units;
    EXPECT_TRUE(buffer.Get_StrU16(2, true, units));
    EXPECT_EQ(units, u"A\u0410");
    buffer.SetFromAsciiStr("AB\x01");
    EXPECT_EQ(buffer.Get_AStr(0), "");
    EXPECT_EQ(buffer.Get_AStr(3), "AB\x01");
}

// Compare with a pointer and length needs the length to match the whole buffer (3 fails), and a
// null buffer pointer compares unequal. The offset form fails when offset plus count passes the
// end (3 + 2 > 4), and InspectLast fails when asked for more bytes than there are.
// Inspect_AsciiDigits fails when the range holds 0D or lies outside the buffer.
TEST(SmartBuffer, ComparisonAndInspection)
{
    const TSmartBuffer buffer = HexBuffer("31 32 0D 41");
    const unsigned char same[] = {0x31, 0x32, 0x0D, 0x41};
    const TSmartBuffer copy = HexBuffer("31 32 0D 41");
    EXPECT_TRUE(buffer.Compare(same, 4));
    EXPECT_FALSE(buffer.Compare(same, 3));
    EXPECT_TRUE(buffer.Compare(&copy));
    EXPECT_FALSE(buffer.Compare(static_cast<const TSmartBuffer*>(nullptr)));
    EXPECT_TRUE(buffer.Compare(1u, 2u, same + 1));
    EXPECT_FALSE(buffer.Compare(3u, 2u, same));
    EXPECT_TRUE(buffer.CompareFromIndex(same, 2));
    EXPECT_TRUE(buffer.InspectLast(same + 2, 2));
    EXPECT_FALSE(buffer.InspectLast(same, 5));
    EXPECT_TRUE(buffer.Inspect_AsciiDigits(0, 2));
    EXPECT_TRUE(buffer.Inspect_AsciiDigits(1, 1));
    EXPECT_FALSE(buffer.Inspect_AsciiDigits(0, 3));
    EXPECT_FALSE(buffer.Inspect_AsciiDigits(9, 1));
    // IsContains_ASCIIStr accepts 0D and bytes from 80 up (C0 FF) but refuses 07.
    EXPECT_TRUE(buffer.IsContains_ASCIIStr());
    EXPECT_FALSE(HexBuffer("41 07").IsContains_ASCIIStr());
    EXPECT_TRUE(HexBuffer("C0 FF").IsContains_ASCIIStr());
}

// GetHexStrAroundIndex shows the given count of bytes on each side of the index with a caret
// before the byte at the index, and true adds the Pos prefix. GetAsAsciiStrW keeps a newline but
// shows 07 as U+FFFA, and with a limit of 1 and true it cuts after A and appends three dots.
TEST(SmartBuffer, TextViews)
{
    TSmartBuffer around = HexBuffer("01 02 03 04 05");
    around.SetIndex(2);
    const TSmartBuffer ascii = HexBuffer("41 01 42");
    struct S_Case {
        std::wstring Actual;
        std::wstring Expected;
    };
    const std::vector<S_Case> cases = {
        {HexBuffer("01 AB 02 7F").GetAsHexString(3u), L"01 AB 02"},
        {HexBuffer("01 AB").GetAsHexString(1u, 5), L"AB"},
        {HexBuffer("01 AB").GetAsHexString(2u, 5), L""},
        {TSmartBuffer().GetAsHexString(10u), L""},
        {around.GetHexStrAroundIndex(2, true), L"Pos = 2 01 02 ^ 03 04 05"},
        {around.GetHexStrAroundIndex(1, false), L"02 ^ 03 04"},
        {HexBuffer("41 0A 07").GetAsAsciiStrW(0, true), std::wstring(L"A\n\xFFFA")},
        {HexBuffer("41 0A 07").GetAsAsciiStrW(1, true), L"A..."},
        {HexBuffer("41 0A 07").GetAsAsciiStrW(1, false), L"A"},
    };
    for (const S_Case& c : cases)
        EXPECT_EQ(c.Actual, c.Expected);
    // In the narrow form the control byte 01 becomes FA; a limit of 2 cuts before B and adds dots,
    // while 0 shows all three bytes.
    EXPECT_EQ(ascii.GetAsAsciiStr(2), "A\xFA...");
    EXPECT_EQ(ascii.GetAsAsciiStr(0), "A\xFA" "B");
    EXPECT_EQ(SpacedHex(ascii), "41 01 42");
    // From offset 1 of 41 0A 42, true turns the newline into FA and stops at the end although 5
    // were asked; false keeps the newline, and offset 1 of a one-byte buffer gives an empty
    // string.
    EXPECT_EQ(HexBuffer("41 0A 42").GetAsAsciiStr(1, 5, true), "\xFA" "B");
    EXPECT_EQ(HexBuffer("41 0A 42").GetAsAsciiStr(1, 1, false), "\n");
    EXPECT_EQ(HexBuffer("41").GetAsAsciiStr(1, 1, false), "");
}

TEST(SmartBuffer, FilesWholeAndPartial)
{
    const S_BufferTempDir dir;
    const std::wstring name = dir.File("data.bin");
    WriteFile(name, Sequence(50));

    TSmartBuffer buffer = HexBuffer("FF");
    TError err;
    // Loading replaces the earlier FF and puts the index at 0.
    ASSERT_TRUE(buffer.LoadFromFile(err, name));
    EXPECT_EQ(static_cast<const TByteVector&>(buffer), Sequence(50));
    EXPECT_EQ(buffer.GetIndex(), 0u);

    struct S_Case {
        std::streamoff Offset;
        uint32_t Size;
        bool Ok;
        std::string Expected;
    };
    // Offset 45 with size 10 stops at the file's end and returns the five bytes 2D to 31; size 0
    // succeeds with nothing; an offset at or past the 50-byte size, or below zero, fails and
    // leaves the buffer empty rather than holding FF.
    const std::vector<S_Case> cases = {
        {45, 10, true, "2D 2E 2F 30 31"}, {0, 3, true, "00 01 02"}, {10, 0, true, ""},
        {100, 10, false, ""},             {50, 1, false, ""},        {-1, 1, false, ""},
    };
    for (const S_Case& c : cases) {
        TError partErr;
        buffer = HexBuffer("FF");
        EXPECT_EQ(buffer.LoadFromFile(partErr, name, c.Offset, c.Size), c.Ok) << c.Offset;
        EXPECT_EQ(SpacedHex(buffer), c.Expected) << c.Offset;
        EXPECT_EQ(partErr.IsError(), !c.Ok);
    }
    // The error for offset 100 carries C_ERC_InvalidData and details naming both the file size and
    // the offset.
    TError offsetErr;
    buffer.LoadFromFile(offsetErr, name, 100, 10);
    EXPECT_EQ(offsetErr.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(offsetErr.GetLastItem()->MesMain, L"Смещение превышает размер файла");
    EXPECT_EQ(offsetErr.GetLastItem()->MesDetails, L"FileSize=50, Offset = 100");

    const std::wstring part = dir.File("part.bin");
    WriteFile(part, Sequence(20));
    const TSmartBuffer data = HexBuffer("0A 0B 0C");
    // The read-back 00 00 0A 0B shows SaveToFilePart does not keep the old 20 bytes: the file
    // holds zeros up to offset 2, then the first two bytes of data, and ends there. With offset 0
    // and a size of 99 all three bytes are written.
    ASSERT_TRUE(data.SaveToFilePart(err, part, 2, 2));
    ASSERT_TRUE(buffer.LoadFromFile(err, part));
    EXPECT_EQ(SpacedHex(buffer), "00 00 0A 0B");
    // Appending adds all three bytes after the part written above.
    ASSERT_TRUE(data.AppendToFile(err, part));
    ASSERT_TRUE(data.SaveToFilePart(err, dir.File("whole.bin"), 0, 99));
    ASSERT_TRUE(data.AppendToFile(err, dir.File("whole.bin")));
    ASSERT_TRUE(buffer.LoadFromFile(err, part));
    EXPECT_EQ(SpacedHex(buffer), "00 00 0A 0B 0A 0B 0C");
    ASSERT_TRUE(buffer.LoadFromFile(err, dir.File("whole.bin")));
    EXPECT_EQ(SpacedHex(buffer), "0A 0B 0C 0A 0B 0C");
    // One TError served every call above, so no step may have set an error.
    EXPECT_FALSE(err.IsError());
}

// A Cyrillic name is written and read as UTF-8 bytes, whatever the global locale (the classic one here).
TEST(SmartBuffer, FilesUnderACyrillicName)
{
    const S_BufferTempDir dir;
    const std::wstring name = dir.Path.wstring() + L"/прошивка.bin";
    TError err;
    ASSERT_TRUE(HexBuffer("01 02 03").SaveToFile(err, name));
    // The escaped narrow path is the name's UTF-8 form; finding it shows the wide name reached the
    // file system as UTF-8 bytes.
    EXPECT_TRUE(std::filesystem::exists(dir.Path / "\xD0\xBF\xD1\x80\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB2\xD0\xBA\xD0\xB0.bin"));
    TSmartBuffer read;
    ASSERT_TRUE(read.LoadFromFile(err, name));
    EXPECT_EQ(SpacedHex(read), "01 02 03");
}

// Each failure to open, including loading a folder and writing where the folder does not exist,
// returns false with C_ERC_CommonOpen; the last check shows the error's details hold the wide file
// name.
TEST(SmartBuffer, FileErrors)
{
    const S_BufferTempDir dir;
    struct S_Case {
        const char* Name;
        std::function<bool(TError&)> Op;
        E_ErrorCode Code;
    };
    const std::wstring missing = dir.File("missing.bin");
    const std::wstring inMissingDir = dir.File("no/such/dir.bin");
    const std::wstring folder = dir.Path.wstring();
    const std::vector<S_Case> cases = {
        {"load missing", [&](TError& e) { TSmartBuffer b; return b.LoadFromFile(e, missing); }, C_ERC_CommonOpen},
        {"part missing", [&](TError& e) { TSmartBuffer b; return b.LoadFromFile(e, missing, 0, 4); }, C_ERC_CommonOpen},
        {"save no dir", [&](TError& e) { return HexBuffer("01").SaveToFile(e, inMissingDir); }, C_ERC_CommonOpen},
        {"append no dir", [&](TError& e) { return HexBuffer("01").AppendToFile(e, inMissingDir); }, C_ERC_CommonOpen},
        {"load a folder", [&](TError& e) { TSmartBuffer b; return b.LoadFromFile(e, folder); }, C_ERC_CommonOpen},
    };
    for (const S_Case& c : cases) {
        TError err;
        EXPECT_FALSE(c.Op(err)) << c.Name;
        EXPECT_EQ(err.GetLastCode(), c.Code) << c.Name;
    }
    TError err;
    TSmartBuffer b;
    b.LoadFromFile(err, missing);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка открытия файла");
    EXPECT_EQ(err.GetLastItem()->MesDetails, missing);
}

// ---------------------------------------------------------------- DLMS, A-XDR, checksums

// One codec for every A-XDR length: the buffer's, the size element's and the size-of-length function agree.
TEST(SmartBufferDlms, XdrLengthWriterShortestForm)
{
    // Lengths below 128 take one byte; longer ones take 80 plus the count of following bytes, then
    // the value big-endian in as few bytes as it fits: 200 is 81 C8, 65536 is 83 01 00 00. The
    // buffer's writer, TXDR_Size::Encode and XDR_GetLengthSize must agree, and XDR_GetSize must
    // read each back.
    struct S_Case {
        uint64_t Length;
        const char* Expected;
    };
    const std::vector<S_Case> cases = {
        {0, "00"},
        {127, "7F"},
        {128, "81 80"},
        {200, "81 C8"},
        {255, "81 FF"},
        {256, "82 01 00"},
        {65535, "82 FF FF"},
        {65536, "83 01 00 00"},
        {0xFFFFFFull, "83 FF FF FF"},
        {0x1000000ull, "84 01 00 00 00"},
        {0xFFFFFFFFull, "84 FF FF FF FF"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Length);
        TSmartBuffer buffer;
        TError err;
        EXPECT_TRUE(buffer.XDR_PutSize(err, c.Length));
        EXPECT_EQ(SpacedHex(buffer), c.Expected);
        EXPECT_EQ(buffer.GetSize(), XDR_GetLengthSize(c.Length));
        TSmartBuffer viaElement;
        TXDR_Size size;
        size.Value = c.Length;
        EXPECT_TRUE(size.Encode(err, viaElement));
        EXPECT_EQ(SpacedHex(viaElement), c.Expected);
        EXPECT_EQ(size.GetSizeData(), XDR_GetLengthSize(c.Length));
        unsigned int back = 0;
        EXPECT_TRUE(buffer.XDR_GetSize(err, back));
        EXPECT_EQ(back, c.Length);
    }
    TSmartBuffer buffer = HexBuffer("01");
    TError err;
    // A length above 32 bits is refused with C_ERC_Encode and the buffer keeps its byte 01
    // unchanged.
    EXPECT_FALSE(buffer.XDR_PutSize(err, 0x100000000ull));
    EXPECT_EQ(err.GetLastCode(), C_ERC_Encode);
    EXPECT_EQ(SpacedHex(buffer), "01");
}

TEST(SmartBufferDlms, XdrLengthReaderRefusesBadForms)
{
    // The reader accepts non-shortest forms such as 82 00 C8 for 200 and 84 00 01 11 70 for 70000
    // (0x011170), and takes a lone 80 as 128. Short input fails with C_ERC_NoData and the missing
    // byte count: 82 01 lacks 1, 84 lacks 4. A count byte above 84 fails with C_ERC_InvalidData
    // even when the value would fit.
    struct S_Case {
        const char* Bytes;
        bool Ok;
        unsigned Value;
        E_ErrorCode Code;
        int32_t Missing;
    };
    const std::vector<S_Case> cases = {
        {"80", true, 128, C_ERC_NoError, 0},
        {"81 C8", true, 200, C_ERC_NoError, 0},
        {"82 01 2C", true, 300, C_ERC_NoError, 0},
        {"82 00 C8", true, 200, C_ERC_NoError, 0},
        {"83 01 11 70", true, 70000, C_ERC_NoError, 0},
        {"84 00 01 11 70", true, 70000, C_ERC_NoError, 0},
        {"", false, 0, C_ERC_NoData, 1},
        {"82 01", false, 0, C_ERC_NoData, 1},
        {"84", false, 0, C_ERC_NoData, 4},
        {"85 00 00 00 00 01", false, 0, C_ERC_InvalidData, 0},
        {"FF", false, 0, C_ERC_InvalidData, 0},
        {"88 00 00 00 00 FF FF FF FF", false, 0, C_ERC_InvalidData, 0},
    };
    for (const S_Case& c : cases) {
        TSmartBuffer buffer = HexBuffer(c.Bytes);
        TError err;
        // A marker that only a failed read must leave as it is.
        unsigned int value = 12345;
        EXPECT_EQ(buffer.XDR_GetSize(err, value), c.Ok) << c.Bytes;
        EXPECT_EQ(value, c.Ok ? c.Value : 12345u) << c.Bytes;
        // A fresh copy, since the first read moved the index of buffer.
        TSmartBuffer again = HexBuffer(c.Bytes);
        TXDR_Size size;
        EXPECT_EQ(size.Parse(err, again), c.Ok) << c.Bytes;
        EXPECT_EQ(err.GetLastCode(), c.Code) << c.Bytes;
        if (c.Code == C_ERC_NoData) {
            EXPECT_EQ(err.GetLastCtxCode(), c.Missing) << c.Bytes;
        }
        if (c.Code == C_ERC_InvalidData) {
            EXPECT_EQ(err.GetLastItem()->MesMain, L"Данные больше 4Гбайт не поддерживаются");
        }
    }
}

TEST(SmartBufferDlms, XdrOctetString)
{
    // The length is read first, then that many bytes; a trailing AA stays unread, and on failure
    // the vector keeps its EE. The missing count is the length minus the bytes present: 65535 - 2
    // = 65533, while FFFFFFFF - 1 does not fit the 32-bit context field. 82 00 fails already
    // inside the length, one byte short.
    struct S_Case {
        const char* Bytes;
        bool Ok;
        const char* Value;
        int32_t Missing;
    };
    const std::vector<S_Case> cases = {
        {"03 01 02 03 AA", true, "01 02 03", 0},
        {"00", true, "", 0},
        {"03 01 02", false, "EE", 1},
        {"84 FF FF FF FF 01", false, "EE", 0x7FFFFFFF}, // missing count capped to the context field
        {"82 FF FF 01 02", false, "EE", 65533},
        {"82 00", false, "EE", 1},
    };
    for (const S_Case& c : cases) {
        TSmartBuffer buffer = HexBuffer(c.Bytes);
        TError err;
        TByteVector value{0xEE};
        EXPECT_EQ(buffer.XDR_GetOctetString(err, value), c.Ok) << c.Bytes;
        EXPECT_EQ(SpacedHex(value), c.Value) << c.Bytes;
        if (!c.Ok) {
            EXPECT_EQ(err.GetLastCtxCode(), c.Missing) << c.Bytes;
        }
    }

    TSmartBuffer out;
    TError err;
    // Each XDR_Put writes one tag byte for its type followed by the value big-endian, as the dump
    // shows: -2 as a 16-bit value is 10 FF FE, and 0x80 as an unsigned 8-bit value is 11 80.
    ASSERT_TRUE(out.XDR_PutOctetString(err, TByteVector{1, 2, 3}));
    out.XDR_PutSInt16(-2);
    out.XDR_PutUInt32(1);
    out.XDR_PutSInt8(-1);
    out.XDR_PutUInt8(0x80);
    out.XDR_PutUInt16(0x0102);
    out.XDR_PutSInt32(-1);
    out.XDR_PutSInt64(-2);
    out.XDR_PutUInt64(1);
    EXPECT_EQ(SpacedHex(out), "09 03 01 02 03 10 FF FE 06 00 00 00 01 0F FF 11 80 12 01 02 05 FF FF FF FF "
                        "14 FF FF FF FF FF FF FF FE 15 00 00 00 00 00 00 00 01");
    TSmartBuffer long128;
    // 128 bytes need the two-byte length 81 80 after the tag.
    ASSERT_TRUE(long128.XDR_PutOctetString(err, TByteVector(128, 0x55)));
    EXPECT_EQ(SpacedHex(TByteVector(long128.begin(), long128.begin() + 3)), "09 81 80");
}

TEST(SmartBufferDlms, Obis)
{
    // DLMS_Put_Obis writes the six fields from the most significant byte down; DLMS_Get_Obis reads
    // the same value back and moves the index by 6.
    const int64_t obis = (1ll << 40) | (1ll << 24) | (8ll << 16) | 0xFF; // 1.0.1.8.0.255
    TSmartBuffer buffer;
    buffer.DLMS_Put_Obis(obis);
    EXPECT_EQ(SpacedHex(buffer), "01 00 01 08 00 FF");
    EXPECT_EQ(buffer.DLMS_Get_Obis(), static_cast<uint64_t>(obis));
    EXPECT_EQ(buffer.GetIndex(), 6u);
}

TEST(SmartBufferDlms, DateTimeOctetsBothWays)
{
    // Builds a TDateTime field by field so the cases can use special values such as FF, FE and FD.
    const auto make = [](int pYear, int pMonth, int pDay, int pWeekDay, int pH, int pMi, int pS, int pMs, int pDev,
                         int pStatus) {
        TDateTime v;
        v.Year = static_cast<uint16_t>(pYear);
        v.Month = static_cast<uint8_t>(pMonth);
        v.Day = static_cast<uint8_t>(pDay);
        v.DayOfWeek = static_cast<uint8_t>(pWeekDay);
        v.Hours = static_cast<uint8_t>(pH);
        v.Minutes = static_cast<uint8_t>(pMi);
        v.Seconds = static_cast<uint8_t>(pS);
        v.mSeconds = static_cast<uint16_t>(pMs);
        v.Deviation = static_cast<int16_t>(pDev);
        v.Status = static_cast<uint8_t>(pStatus);
        return v;
    };
    struct S_Case {
        TDateTime Value;
        const char* Octets;
    };
    // Round trips: the written octets read back into the same fields.
    const std::vector<S_Case> cases = {
        {make(2024, 3, 5, 2, 14, 7, 9, 250, -180, 0), "07 E8 03 05 02 0E 07 09 19 FF 4C 00"},
        {make(2024, 3, 5, 2, 14, 7, 9, 0xFFFF, -180, 0), "07 E8 03 05 02 0E 07 09 FF FF 4C 00"},
        {make(2024, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF, -32768, 0xFF), "07 E8 FF FF FF FF FF FF FF 80 00 FF"},
        {make(0xFFFF, 0xFE, 0xFD, 7, 23, 59, 59, 990, 840, 0x80), "FF FF FE FD 07 17 3B 3B 63 03 48 80"},
        {make(2000, 0xFD, 0xFE, 1, 0, 0, 0, 0, -720, 0x09), "07 D0 FD FE 01 00 00 00 00 FD 30 09"},
    };
    // The 12 octets are year (2 bytes, big-endian), month, day, weekday, hours, minutes, seconds,
    // hundredths, deviation (2 bytes, signed) and status: 250 ms becomes 19 (25 hundredths),
    // 0xFFFF ms becomes FF, -180 becomes FF 4C and 840 becomes 03 48.
    for (const S_Case& c : cases) {
        TSmartBuffer buffer;
        buffer.DLMS_Put_DateTime(c.Value);
        EXPECT_EQ(SpacedHex(buffer), c.Octets);
        TDateTime back;
        ASSERT_TRUE(buffer.DLMS_GetDateTime(back, 12)) << c.Octets;
        TSmartBuffer again;
        again.DLMS_Put_DateTime(back);
        EXPECT_EQ(SpacedHex(again), c.Octets);
        EXPECT_EQ(back.Deviation, c.Value.Deviation);
        EXPECT_EQ(back.Status, c.Value.Status);
        EXPECT_EQ(back.mSeconds, c.Value.mSeconds);
        // DLMS_IsDateTimeTraits leaves the index at 12 after the read.
        EXPECT_TRUE(buffer.DLMS_IsDateTimeTraits());
        EXPECT_EQ(buffer.GetIndex(), 12u);
    }
    TSmartBuffer dateTime;
    const TDateTime source = make(2024, 3, 5, 2, 14, 7, 9, 257, -180, 0);
    // 257 ms is written as 19 just like 250, and the date (5 octets) and time (4 octets) written
    // in turn give 9 octets.
    dateTime.DLMS_Put_Date(source);
    dateTime.DLMS_Put_Time(source);
    EXPECT_EQ(SpacedHex(dateTime), "07 E8 03 05 02 0E 07 09 19");
}

TEST(SmartBufferDlms, DateTimeOctetsRead)
{
    struct S_Case {
        const char* Octets;
        unsigned Count;
        bool Ok;
        int Year, Month, Day, WeekDay, Hours, Minutes, Seconds, MSec;
        unsigned IndexAfter;
    };
    // Count 5 reads a date, 4 a time, 12 both, and 0 takes the form from the buffer's size.
    // Rejected: weekday 0, month 0D, day 20, hour 18, hundredths 64, deviations 841 (03 49) and
    // -721 (FD 2F); FF hundredths read as 0xFFFF and 63 as 990. Any other count, or fewer bytes
    // than the count, reads nothing and leaves the index at 0.
    const std::vector<S_Case> cases = {
        // Date: a month or day byte of 0 means not specified.
        {"07 E8 00 00 FF", 5, true, 2024, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 5},
        {"07 E8 03 05 02", 0, true, 2024, 3, 5, 2, 0, 0, 0, 0, 5},
        {"07 E8 03 05 00", 5, false, 0, 0, 0, 0, 0, 0, 0, 0, 5},
        {"07 E8 0D 05 02", 5, false, 0, 0, 0, 0, 0, 0, 0, 0, 5},
        {"07 E8 03 20 02", 5, false, 0, 0, 0, 0, 0, 0, 0, 0, 5},
        // Time
        {"0C 1E 00 FF", 4, true, 0, 0, 0, 0, 12, 30, 0, 0xFFFF, 4},
        {"0C 1E 00 63", 0, true, 0, 0, 0, 0, 12, 30, 0, 990, 4},
        {"18 00 00 00", 4, false, 0, 0, 0, 0, 0, 0, 0, 0, 4},
        {"0C 1E 00 64", 4, false, 0, 0, 0, 0, 0, 0, 0, 0, 4},
        // Date-time
        {"07 E8 03 05 00 0E 07 09 00 FF 4C 00", 12, false, 0, 0, 0, 0, 0, 0, 0, 0, 12},
        {"07 E8 03 05 02 0E 07 09 00 03 49 00", 12, false, 0, 0, 0, 0, 0, 0, 0, 0, 12},
        {"07 E8 03 05 02 0E 07 09 00 FD 2F 00", 12, false, 0, 0, 0, 0, 0, 0, 0, 0, 12},
        // Wrong or short counts read nothing.
        {"07 E8 03 05 02 0E", 6, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"07 E8 03 05 02 0E", 0, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"07 E8 03 05", 5, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"07 E8 03 05 02 0E 07 09 00 FF 4C", 12, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const S_Case& c : cases) {
        TSmartBuffer buffer = HexBuffer(c.Octets);
        // The start value's nonzero fields show the read resets what it does not set: failed reads
        // leave every field 0, a date leaves the time fields 0, and deviation reads -32768 in
        // every case.
        TDateTime value(2001, 1, 1, 1, 1, 1, 1);
        EXPECT_EQ(buffer.DLMS_GetDateTime(value, c.Count), c.Ok) << c.Octets;
        EXPECT_EQ(buffer.GetIndex(), c.IndexAfter) << c.Octets;
        EXPECT_EQ(value.Year, c.Year) << c.Octets;
        EXPECT_EQ(value.Month, c.Month) << c.Octets;
        EXPECT_EQ(value.Day, c.Day) << c.Octets;
        EXPECT_EQ(value.DayOfWeek, c.WeekDay) << c.Octets;
        EXPECT_EQ(value.Hours, c.Hours) << c.Octets;
        EXPECT_EQ(value.Minutes, c.Minutes) << c.Octets;
        EXPECT_EQ(value.Seconds, c.Seconds) << c.Octets;
        EXPECT_EQ(value.mSeconds, c.MSec) << c.Octets;
        EXPECT_EQ(value.Deviation, -32768) << c.Octets;
        buffer.SetIndex(0);
        // DLMS_IsDateTimeTraits must be true only for a form that reads correctly and fills the
        // whole buffer, and must not move the index.
        const bool whole = c.Ok && (c.Count == 0 || c.Count == buffer.size());
        EXPECT_EQ(buffer.DLMS_IsDateTimeTraits(), whole) << c.Octets;
        EXPECT_EQ(buffer.GetIndex(), 0u);
    }
}

TEST(SmartBufferDlms, LlcAndChecksums)
{
    TSmartBuffer llc;
    // AddLLC(false) appends E6 E6 00 and AddLLC(true) E6 E7 00.
    llc.AddLLC(false);
    llc.AddLLC(true);
    EXPECT_EQ(SpacedHex(llc), "E6 E6 00 E6 E7 00");

    // The published check values over "123456789" pin the type numbers.
    struct S_Case {
        int Type;
        uint16_t Check;
    };
    // CalcCRC16 takes a type, a start and a count; start 2 skips the xx prefix, and count 0 runs
    // to the end, giving the same as count 9. Types 4 and -1 give 0.
    const std::vector<S_Case> cases = {{0, 0x4B37}, {1, 0x906E}, {2, 0xBB3D}, {3, 0xB4C8}, {4, 0}, {-1, 0}};
    TSmartBuffer digits;
    digits.Put_StrAnsi("xx123456789");
    for (const S_Case& c : cases) {
        EXPECT_EQ(digits.CalcCRC16(c.Type, 2, 0), c.Check) << c.Type;
        EXPECT_EQ(digits.CalcCRC16(c.Type, 2, 9), c.Check) << c.Type;
    }
    EXPECT_EQ(digits.CalcCRC16_HDLC(2, 0), 0x906E);
    EXPECT_EQ(digits.CalcCRC16_MODBUS(2, 9), 0x4B37);
    EXPECT_EQ(digits.CalcCRC16_USB(2, 9), 0xB4C8);
    // A range running past the 11-byte buffer (8 + 5), a start at its size, or a negative start
    // gives 0.
    EXPECT_EQ(digits.CalcCRC16(1, 8, 5), 0);
    EXPECT_EQ(digits.CalcCRC16(1, 11, 0), 0);
    EXPECT_EQ(digits.CalcCRC16_HDLC(-1, 2), 0);

    TSmartBuffer frame = digits;
    // false appends the low byte first, so 0x906E is written 6E 90; the next call adds two more
    // bytes, 11 + 2 + 2 = 15.
    ASSERT_TRUE(frame.AddCRC16_HDLC(2, false));
    EXPECT_EQ(SpacedHex(TByteVector(frame.end() - 2, frame.end())), "6E 90");
    ASSERT_TRUE(frame.AddCRC16(1, 2, true));
    EXPECT_EQ(frame.size(), 15u);

    // Data followed by its own MODBUS CRC has the CRC 0, which is still a CRC to append.
    TSmartBuffer zero;
    zero.Put_StrAnsi("123456789");
    zero.Put_UInt16(0x4B37, false);
    EXPECT_TRUE(zero.AddCRC16_MODBUS(0, false));
    EXPECT_EQ(SpacedHex(TByteVector(zero.end() - 2, zero.end())), "00 00");
    // An unknown type or a start past the end appends nothing and returns false, so the size stays
    // 9 + 2 + 2 = 13.
    EXPECT_FALSE(zero.AddCRC16(4, 0, false));
    EXPECT_FALSE(zero.AddCRC16(0, 100, false));
    EXPECT_EQ(zero.size(), 13u);

    TSmartBuffer sum = HexBuffer("FF FF 03");
    // FF + FF + 03 = 0x201, and only the low byte 01 is appended.
    sum.AddCRC8_Cumulative(0);
    EXPECT_EQ(SpacedHex(sum), "FF FF 03 01");
}

// IPv4 text may have leading space and a port after a colon; each of the four parts must be a
// number up to 255 with nothing else after it. IPv6 must give all eight groups without ::, each up
// to FFFF. Every failure leaves the buffer empty.
TEST(SmartBufferDlms, IpTextToBytes)
{
    struct S_Case {
        std::wstring Text;
        bool Ok;
        const char* Bytes;
    };
    const std::vector<S_Case> cases = {
        {L"1.2.3.4", true, "01 02 03 04"},
        {L" 192.168.0.255:81", true, "C0 A8 00 FF"},
        {L"1.2.3", false, ""},
        {L"256.1.1.1", false, ""},
        {L"1.2.3.-4", false, ""},
        {L"1..2.3.4", false, ""},
        // A mistyped address must not shrink to a different one.
        {L"192.168.0.2.5", false, ""},
        {L"192.168.0.25x", false, ""},
        {L"2001:db8:0:0:0:0:0:1", true, "20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01"},
        {L"0:0:0:0:0:0:0:0", true, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {L"0:0:0:0:0:0:0", false, ""},
        {L"2001:db8::1:0:0:0:0:1", false, ""},
        {L"10000:0:0:0:0:0:0:1", false, ""},
        {L"1:2:3:4:5:6:7:8:9", false, ""},
        {L"1:2:3:4:5:6:7:8g", false, ""},
    };
    for (const S_Case& c : cases) {
        TSmartBuffer buffer;
        const bool isV6 = c.Text.find(L':') != std::wstring::npos && c.Text.find(L'.') == std::wstring::npos;
        EXPECT_EQ(isV6 ? buffer.Put_IP6StringAsBytes(c.Text) : buffer.Put_IP4StringAsBytes(c.Text), c.Ok)
            << Narrow(c.Text);
        EXPECT_EQ(SpacedHex(buffer), c.Bytes) << Narrow(c.Text);
    }
}
