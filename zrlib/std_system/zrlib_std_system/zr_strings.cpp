/*
 * Converts text between wide strings, UTF-16, UTF-8, Windows-1251 and single-byte strings, and
 * between text and numbers, hex, binary, BCD, byte dumps and IP addresses. Helpers in the
 * anonymous namespace do the shared work: number parsing through NumberCandidate and
 * std::from_chars, hex pairs, UTF-8 sizing and encoding, and IPv4 parsing. The public Str_ and
 * StrConvert_ functions are thin overloads over those helpers, usually one per string type. No
 * state is shared beyond constant tables, so the functions can be called in any order. Several
 * conversions report lost or refused input through a bool result while still filling their output.
 */
#include "zr_strings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

namespace Korvel::System {

namespace {

// Uppercase digits indexed by nibble value, used by AppendHexPair, so every hex output here is
// uppercase.
constexpr char C_HexDigits[] = "0123456789ABCDEF";

// Windows-1251 positions 0x80..0xBF; 0x98 is unassigned and keeps its own value.
constexpr std::array<wchar_t, 64> C_Win1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Largest Unicode code point. Larger values, possible where wchar_t is 32 bits, are treated as
// invalid by the encoders below.
constexpr uint32_t C_MaxCodePoint = 0x10FFFF;

// UTF-16 surrogate ranges: a high unit D800..DBFF followed by a low unit DC00..DFFF encodes one
// code point above FFFF.
bool IsHighSurrogate(uint32_t pUnit) { return pUnit >= 0xD800 && pUnit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t pUnit) { return pUnit >= 0xDC00 && pUnit <= 0xDFFF; }

template <typename TChar> int HexValue(TChar pSymb)
{
    // Converting through the unsigned type of TChar first means a char above 0x7F cannot
    // sign-extend. The result is the digit value 0..15, or -1 for anything else; for example 'b'
    // gives 11.
    const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<TChar>>(pSymb));
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

// Fixed mappings so that case does not depend on the process locale: Latin, Latin-1 and Cyrillic.
wchar_t UpperOf(wchar_t pSymb)
{
    // Latin a..z and the Latin-1 letters E0..FE move down by 0x20, skipping F7 (the division
    // sign), and FF maps to U+0178. Cyrillic 0430..044F move down by 0x20, 0450..045F move down by
    // 0x50, and 0491 maps to 0490. Anything else, including Latin-1 DF, comes back unchanged.
    const auto c = static_cast<uint32_t>(pSymb);
    if (c >= 'a' && c <= 'z') return static_cast<wchar_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);
    if (c == 0xFF) return 0x0178;
    if (c >= 0x0430 && c <= 0x044F) return static_cast<wchar_t>(c - 0x20);
    if (c >= 0x0450 && c <= 0x045F) return static_cast<wchar_t>(c - 0x50);
    if (c == 0x0491) return 0x0490;
    return pSymb;
}

wchar_t LowerOf(wchar_t pSymb)
{
    // Mirror of UpperOf. Latin-1 C0..DE, except D7 (the multiplication sign), move up by 0x20. For
    // example 0x0410 becomes 0x0430 and 0x0401 becomes 0x0451.
    const auto c = static_cast<uint32_t>(pSymb);
    if (c >= 'A' && c <= 'Z') return static_cast<wchar_t>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 0x20);
    if (c == 0x0178) return 0xFF;
    if (c >= 0x0410 && c <= 0x042F) return static_cast<wchar_t>(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F) return static_cast<wchar_t>(c + 0x50);
    if (c == 0x0490) return 0x0491;
    return pSymb;
}

// Only space and tab count as blank for the trimming functions; line breaks are kept.
bool IsBlank(wchar_t pSymb) { return pSymb == L' ' || pSymb == L'\t'; }

template <typename TChar> bool IsNumberSpace(TChar pSymb)
{
    // The six characters std::isspace accepts in the C locale, tested directly so the result does
    // not depend on the process locale.
    return pSymb == ' ' || pSymb == '\t' || pSymb == '\n' || pSymb == '\v' || pSymb == '\f' || pSymb == '\r';
}

// The ASCII text behind leading white space, up to the first character outside ASCII; the parsers
// read only a prefix of it, so cutting there changes nothing but keeps wide input safe.
template <typename TString> std::string NumberCandidate(const TString& pStr)
{
    // Leading white space is skipped because std::from_chars accepts none. A NUL or a non-ASCII
    // unit ends the copy, so L"  12é" becomes "12".
    std::size_t i = 0;
    while (i < pStr.size() && IsNumberSpace(pStr[i])) ++i;
    std::string result;
    for (; i < pStr.size(); ++i) {
        const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<typename TString::value_type>>(pStr[i]));
        if (c == 0 || c > 0x7F) break;
        result.push_back(static_cast<char>(c));
    }
    return result;
}

// One optional plus sign is taken here; a minus is left to from_chars, which refuses it for unsigned types.
bool SkipPlus(const std::string& pText, std::size_t& pPos)
{
    // pPos tells the caller where from_chars should start. "+-5" and "++5" are refused here,
    // because skipping the plus would leave "-5" for from_chars to accept. A lone "+" passes here
    // and fails later on the empty remainder.
    pPos = 0;
    if (!pText.empty() && pText[0] == '+') {
        pPos = 1;
        if (pText.size() > 1 && (pText[1] == '+' || pText[1] == '-')) return false;
    }
    return true;
}

template <typename TValue, typename TString> bool ParseInteger(const TString& pStr, TValue& pResult)
{
    try {
        // Text after the number is not checked: from_chars stops at the first character it cannot
        // use, so " +42kg" yields 42. Copying into std::string can throw, and the catch turns any
        // exception into failure.
        const std::string text = NumberCandidate(pStr);
        std::size_t start = 0;
        if (!SkipPlus(text, start)) return false;
        TValue value{};
        // Base 10 only. Out-of-range input, such as "4294967296" for unsigned int, gives
        // errc::result_out_of_range. A minus for an unsigned type, or empty text, gives
        // invalid_argument. Both cases leave pResult untouched.
        const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value, 10);
        (void)ptr;
        if (ec != std::errc()) return false;
        // pResult is written only on success; the *Def functions below rely on this to keep their
        // default.
        pResult = value;
        return true;
    } catch (...) {
        return false;
    }
}

template <typename TString> bool ParseDouble(const TString& pStr, double& pResult)
{
    try {
        const std::string text = NumberCandidate(pStr);
        std::size_t start = 0;
        if (!SkipPlus(text, start)) return false;
        double value = 0.0;
        const auto [ptr, ec] =
            std::from_chars(text.data() + start, text.data() + text.size(), value, std::chars_format::general);
        (void)ptr;
        // from_chars accepts "inf" and "nan" in general format, so the isfinite test refuses them.
        // Overflow such as "1e999" has already failed with result_out_of_range.
        if (ec != std::errc() || !std::isfinite(value)) return false;
        pResult = value;
        return true;
    } catch (...) {
        return false;
    }
}

template <typename TValue> UnicodeString IntegerText(TValue pValue)
{
    // 24 characters fit any 64-bit integer (at most 20 digits plus a minus sign), so to_chars
    // cannot run out of room for the types passed here.
    char buffer[24];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), pValue);
    (void)ec;
    return UnicodeString(buffer, ptr);
}

template <typename TString> int SplitText(const TString& pSrc, const TString& pDelimiter, std::vector<TString>& pResult)
{
    // pResult is replaced, not appended to. An empty delimiter yields the whole source as the
    // single piece.
    pResult.clear();
    if (pDelimiter.empty()) {
        pResult.push_back(pSrc);
        return 1;
    }
    std::size_t pos = 0;
    // Adjacent delimiters give empty pieces, and the text after the last delimiter is always
    // pushed. So the count is one more than the number of delimiters: "a,,b" split on "," gives
    // "a", "", "b", and an empty source gives one empty piece.
    for (std::size_t found = pSrc.find(pDelimiter, pos); found != TString::npos; found = pSrc.find(pDelimiter, pos)) {
        pResult.push_back(pSrc.substr(pos, found - pos));
        pos = found + pDelimiter.size();
    }
    pResult.push_back(pSrc.substr(pos));
    return static_cast<int>(pResult.size());
}

// The bytes of a code point in UTF-8 (the replacement for one past the last).
unsigned Utf8Size(uint32_t pCodePoint)
{
    // Sizes must match PutUtf8 byte for byte, since StrConvert_AppendUtf8 sizes its buffer with
    // this and then writes with PutUtf8 unchecked. For example U+00E9 takes 2 bytes, U+20AC 3 and
    // U+1F600 4.
    if (pCodePoint < 0x80) return 1;
    if (pCodePoint < 0x800) return 2;
    if (pCodePoint < 0x10000) return 3;
    return pCodePoint <= C_MaxCodePoint ? 4 : 1;
}

// Writes the code point's UTF-8 bytes at pOut; returns past them.
unsigned char* PutUtf8(uint32_t pCodePoint, unsigned char* pOut)
{
    // Standard UTF-8 bit packing: U+20AC gives E2 (0xE0 | 0x2), 82 (0x80 | 0x02) and AC (0x80 |
    // 0x2C). A lone surrogate unit is below 0x10000, so it is written as three bytes like any
    // other unit.
    if (pCodePoint < 0x80) {
        *pOut++ = static_cast<unsigned char>(pCodePoint);
    } else if (pCodePoint < 0x800) {
        *pOut++ = static_cast<unsigned char>(0xC0 | (pCodePoint >> 6));
        *pOut++ = static_cast<unsigned char>(0x80 | (pCodePoint & 0x3F));
    } else if (pCodePoint < 0x10000) {
        *pOut++ = static_cast<unsigned char>(0xE0 | (pCodePoint >> 12));
        *pOut++ = static_cast<unsigned char>(0x80 | ((pCodePoint >> 6) & 0x3F));
        *pOut++ = static_cast<unsigned char>(0x80 | (pCodePoint & 0x3F));
    } else if (pCodePoint <= C_MaxCodePoint) {
        *pOut++ = static_cast<unsigned char>(0xF0 | (pCodePoint >> 18));
        *pOut++ = static_cast<unsigned char>(0x80 | ((pCodePoint >> 12) & 0x3F));
        *pOut++ = static_cast<unsigned char>(0x80 | ((pCodePoint >> 6) & 0x3F));
        *pOut++ = static_cast<unsigned char>(0x80 | (pCodePoint & 0x3F));
    } else {
        *pOut++ = C_Utf8EncodeReplacement;
    }
    return pOut;
}

wchar_t DumpChar(unsigned char pByte)
{
    // Control bytes, DEL, the C1 range up to the no-break space 0xA0, and the soft hyphen 0xAD
    // become C_DumpSubstitute, so a dump line keeps its layout. Other bytes show as the Latin-1
    // character of the same value.
    if (pByte < 0x20 || (pByte >= 0x7F && pByte <= 0xA0) || pByte == 0xAD) return C_DumpSubstitute;
    return static_cast<wchar_t>(pByte);
}

unsigned int ShownCount(std::size_t pSize, unsigned int pMaxOutBytes)
{
    // A limit of 0 means no limit; otherwise the smaller of limit and size is used, so size 100
    // with limit 16 gives 16.
    if (pMaxOutBytes != 0 && pMaxOutBytes < pSize) return pMaxOutBytes;
    return static_cast<unsigned int>(pSize);
}

void AppendHexPair(UnicodeString& pText, unsigned char pByte)
{
    // High nibble first, so 0x3C appends "3C".
    pText.push_back(static_cast<wchar_t>(C_HexDigits[pByte >> 4]));
    pText.push_back(static_cast<wchar_t>(C_HexDigits[pByte & 0x0F]));
}

UnicodeString HexText(const unsigned char* pBytes, std::size_t pCount, wchar_t pDelimiter)
{
    UnicodeString result;
    // Two digits plus one delimiter per byte is the most room needed. With delimiter 0 none is
    // written, so {0x0A, 0xFF} gives "0AFF", and with ' ' it gives "0A FF".
    result.reserve(pCount * 3);
    for (std::size_t i = 0; i < pCount; ++i) {
        if (i != 0 && pDelimiter != 0) result.push_back(pDelimiter);
        AppendHexPair(result, pBytes[i]);
    }
    return result;
}

// Strict IPv4 text: four groups of one to three decimal digits, each 0..255, nothing else.
template <typename TString> bool ParseIP4(const TString& pText, std::array<unsigned char, 4>& pBytes)
{
    std::size_t pos = 0;
    for (std::size_t group = 0; group < pBytes.size(); ++group) {
        if (group != 0) {
            if (pos >= pText.size() || pText[pos] != '.') return false;
            ++pos;
        }
        unsigned int value = 0;
        std::size_t digits = 0;
        while (pos < pText.size() && pText[pos] >= '0' && pText[pos] <= '9') {
            // The digit count is checked before the value grows, so value never exceeds 999 and
            // cannot overflow.
            if (++digits > 3) return false;
            value = value * 10 + static_cast<unsigned int>(pText[pos] - '0');
            ++pos;
        }
        if (digits == 0 || value > 255) return false;
        pBytes[group] = static_cast<unsigned char>(value);
    }
    return pos == pText.size();
}

template <typename TString> bool IP4ToUInt32(const TString& pText, uint32_t& pResult)
{
    std::array<unsigned char, 4> bytes{};
    if (!ParseIP4(pText, bytes)) return false;
    pResult = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    return true;
}

template <typename TString> bool IP4ToBytes(const TString& pText, void* pDest)
{
    std::array<unsigned char, 4> bytes{};
    // pDest must have room for four bytes; it is written only after the text has parsed.
    if (pDest == nullptr || !ParseIP4(pText, bytes)) return false;
    std::memcpy(pDest, bytes.data(), bytes.size());
    return true;
}

// All 32 hex digits in order; anything else between them is skipped. Nothing is written unless all are there.
template <typename TString> bool IP6ToBytes(const TString& pText, void* pDest)
{
    // Fewer than 32 units cannot hold 32 digits, so such text is refused at once; compressed forms
    // such as "::1" therefore fail.
    if (pDest == nullptr || pText.size() < 32) return false;
    std::array<unsigned char, 16> bytes{};
    std::size_t digits = 0;
    // Colons and any other non-hex units are skipped, so fully written addresses in either case
    // work. Hex digits after the 32nd are not read.
    for (std::size_t i = 0; i < pText.size() && digits < 32; ++i) {
        const int value = HexValue(pText[i]);
        if (value < 0) continue;
        unsigned char& target = bytes[digits / 2];
        // An even digit starts a byte with its high nibble, overwriting the zero that byte held.
        // The following odd digit ORs in the low nibble, so 'd' then 'b' makes 0xDB.
        target = static_cast<unsigned char>((digits % 2 == 0) ? (value << 4) : (target | value));
        ++digits;
    }
    if (digits < 32) return false;
    std::memcpy(pDest, bytes.data(), bytes.size());
    return true;
}

UnicodeString IP4Text(const unsigned char* pBytes)
{
    UnicodeString result;
    for (int i = 0; i < 4; ++i) {
        if (i != 0) result.push_back(L'.');
        result += IntegerText(static_cast<unsigned int>(pBytes[i]));
    }
    return result;
}

} // namespace

// ---- character-code conversions ----

UnicodeString StrConvert_AnsiToWChar(const char* pStr)
{
    // Each byte becomes the code unit of the same value, reading the text as Latin-1. Reading
    // stops at the first NUL, and a null pointer gives an empty string.
    UnicodeString result;
    if (pStr == nullptr) return result;
    for (const char* p = pStr; *p != 0; ++p) result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return result;
}

UnicodeString Str_ConvertToString(const char* pStr) { return StrConvert_AnsiToWChar(pStr); }

UnicodeString Str_ConvertToString(const AnsiString& pStr) { return StrConvert_AnsiToWChar(pStr.c_str()); }

UnicodeString Str_ConvertToString(const AnsiString* pStr)
{
    return pStr == nullptr ? UnicodeString() : Str_ConvertToString(*pStr);
}

// Same byte-for-unit mapping as StrConvert_AnsiToWChar, but the vector's size sets the length, so
// NUL bytes are kept.
UnicodeString Str_ConvertToString(const TByteVector& tSrc) { return UnicodeString(tSrc.begin(), tSrc.end()); }

UnicodeString Str_ConvertToStringWin1251(const AnsiString& pStr)
{
    UnicodeString result;
    // Two ranges are computed and one is looked up. Bytes C0..FF map by offset to U+0410..U+044F
    // (0xC0 + 0x350 = 0x0410). Bytes 80..BF come from C_Win1251High by position. ASCII stays, and
    // NUL bytes are dropped.
    result.reserve(pStr.size());
    for (const char ch : pStr) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0) continue;
        if (b >= 0xC0) {
            result.push_back(static_cast<wchar_t>(b + 0x350));
        } else if (b >= 0x80) {
            result.push_back(C_Win1251High[b - 0x80]);
        } else {
            result.push_back(static_cast<wchar_t>(b));
        }
    }
    return result;
}

AnsiString Str_ConvertToWin1251(const UnicodeString& pStr)
{
    // Reverse of Str_ConvertToStringWin1251: ASCII stays, and U+0410..U+044F subtract 0x350. Other
    // units are searched linearly in C_Win1251High, and the index plus 0x80 is the byte. Units
    // found nowhere become '?'.
    AnsiString result;
    result.reserve(pStr.size());
    for (const wchar_t symb : pStr) {
        const auto c = static_cast<uint32_t>(symb);
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c >= 0x0410 && c <= 0x044F) {
            result.push_back(static_cast<char>(c - 0x350));
        } else {
            const auto found = std::find(C_Win1251High.begin(), C_Win1251High.end(), symb);
            result.push_back(found == C_Win1251High.end() ? '?'
                                                          : static_cast<char>(0x80 + (found - C_Win1251High.begin())));
        }
    }
    return result;
}

AnsiString Str_ConvertToASCIIStr(const UnicodeString& pSrc)
{
    AnsiString result;
    result.reserve(pSrc.size());
    // Keeps only the low eight bits of each unit. U+00E9 gives byte 0xE9, but U+0410 gives 0x10,
    // so text outside Latin-1 is not preserved.
    for (const wchar_t symb : pSrc) result.push_back(static_cast<char>(static_cast<uint32_t>(symb) & 0xFF));
    return result;
}

void StrConvert_AsciiToBytes(const AnsiString& pSrc, TByteVector& pResult) { pResult.assign(pSrc.begin(), pSrc.end()); }

bool StrConvert_WStrToU16(const UnicodeString& pStr, U16String& pResult)
{
    // Units below 0x10000, lone surrogates included, pass through unchanged. Larger values occur
    // only where wchar_t is wider than 16 bits.
    pResult.clear();
    pResult.reserve(pStr.size());
    bool ok = true;
    for (const wchar_t symb : pStr) {
        const auto c = static_cast<uint32_t>(symb);
        if (c < 0x10000) {
            pResult.push_back(static_cast<char16_t>(c));
        } else if (c <= C_MaxCodePoint) {
            // For U+1F600, 0x1F600 - 0x10000 = 0xF600; shifted right by 10 that is 0x3D, so the
            // high unit is 0xD83D. The low unit takes the bottom ten bits, 0x200, giving 0xDE00.
            // Masking c directly equals masking c - 0x10000, since 0x10000 is a multiple of 0x400.
            pResult.push_back(static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10)));
            pResult.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        } else {
            // Values above U+10FFFF cannot be encoded: a replacement is written and false
            // returned, but the rest of the text still converts.
            pResult.push_back(static_cast<char16_t>(C_Utf8DecodeReplacement));
            ok = false;
        }
    }
    return ok;
}

namespace {

// A pair of surrogates makes one code point; a lone one becomes the replacement character, or with pKeepLone stays.
bool U16ToWide(const U16String& pStr, UnicodeString& pResult, bool pKeepLone)
{
    // ok turns false on any lone surrogate, but conversion still runs to the end of the input.
    pResult.clear();
    pResult.reserve(pStr.size());
    bool ok = true;
    for (std::size_t i = 0; i < pStr.size(); ++i) {
        const uint32_t unit = pStr[i];
        if (IsHighSurrogate(unit) && i + 1 < pStr.size() && IsLowSurrogate(pStr[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the low unit is consumed
            // with the high one.
            pResult.push_back(static_cast<wchar_t>(0x10000 + ((unit & 0x3FF) << 10) + (pStr[i + 1] & 0x3FF)));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // Reached for a low unit without a high unit before it, or a high unit not followed by
            // a low one.
            pResult.push_back(pKeepLone ? static_cast<wchar_t>(unit) : C_Utf8DecodeReplacement);
            ok = false;
        } else {
            pResult.push_back(static_cast<wchar_t>(unit));
        }
    }
    return ok;
}

} // namespace

// Lossy form: lone surrogates become C_Utf8DecodeReplacement.
bool StrConvert_U16ToWStr(const U16String& pStr, UnicodeString& pResult) { return U16ToWide(pStr, pResult, false); }

// Exact form: lone surrogates keep their own unit value, so the text can be turned back into the
// same UTF-16.
bool StrConvert_U16ToWStrExact(const U16String& pStr, UnicodeString& pResult)
{
    return U16ToWide(pStr, pResult, true);
}

bool StrConvert_U16ToWStr(const AnsiString& pStr, UnicodeString& pResult)
{
    U16String units;
    units.reserve(pStr.size() / 2);
    // Bytes are read as big-endian pairs, so 0x04 0x10 gives U+0410; an odd trailing byte is
    // dropped.
    for (std::size_t i = 0; i + 1 < pStr.size(); i += 2) {
        units.push_back(static_cast<char16_t>((static_cast<unsigned char>(pStr[i]) << 8) |
                                              static_cast<unsigned char>(pStr[i + 1])));
    }
    return StrConvert_U16ToWStr(units, pResult);
}

bool Str_IsUnicode16BE(const AnsiString& pStr)
{
    // Only non-empty text of even length qualifies. Then each even offset (the high byte of a
    // big-endian unit) is tested, and the first that holds either listed value gives true.
    if (pStr.empty() || pStr.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < pStr.size(); i += 2) {
        if (pStr[i] == 0x00 || pStr[i] == 0x04) return true;
    }
    return false;
}

bool StrConvert_WStrToUtf8(const UnicodeString& pSrc, TByteVector& pTrg, bool pInsertBOM)
{
    static const unsigned char C_Bom[] = {0xEF, 0xBB, 0xBF};
    // assign replaces any previous content of pTrg with either the three BOM bytes or nothing, so
    // the UTF-8 is appended to a fresh target.
    pTrg.assign(C_Bom, C_Bom + (pInsertBOM ? sizeof C_Bom : 0));
    return StrConvert_AppendUtf8(pSrc.data(), pSrc.size(), pTrg);
}

// The size first, then the bytes in place: one growth of the target and no test of room per byte, which a
// writer of large texts (the log's) would otherwise pay for every character.
bool StrConvert_AppendUtf8(const wchar_t* pSrc, std::size_t pCount, TByteVector& pTrg)
{
    // Existing content of pTrg stays in front; new bytes are placed from start onward.
    const std::size_t start = pTrg.size();
    // A text all in ASCII, as most of a log is, goes unit for byte.
    uint32_t bits = 0;
    // The OR of all units is below 0x80 exactly when every unit is, which decides the fast path in
    // one pass without a branch per unit.
    for (std::size_t i = 0; i < pCount; ++i)
        bits |= static_cast<uint32_t>(pSrc[i]);
    if (bits < 0x80) {
        pTrg.resize(start + pCount);
        unsigned char* ascii = pTrg.data() + start;
        for (std::size_t i = 0; i < pCount; ++i)
            ascii[i] = static_cast<unsigned char>(pSrc[i]);
        return true;
    }
    const wchar_t* end = pSrc + pCount;
    bool whole = true;
    // The first pass sizes the output with the same surrogate rules the second pass follows; both
    // passes must step through units identically, or the writes would not fill exactly the resized
    // space. L"aé€" needs 1 + 2 + 3 = 6 bytes.
    std::size_t bytes = 0;
    for (const wchar_t* p = pSrc; p < end; ++p) {
        const auto unit = static_cast<uint32_t>(*p);
        if (unit < 0x80) {
            ++bytes;
        } else if (!IsHighSurrogate(unit)) {
            bytes += Utf8Size(unit);
        } else if (p + 1 == end) {
            // A high surrogate that ends the text: the text before it is converted.
            end = p;
            whole = false;
        } else {
            // A surrogate pair left in the text (e.g. decoded from CESU-style bytes) still makes one code point.
            ++p;
            // A high unit consumes the next unit either way: with a low unit the pair is one
            // 4-byte code point, otherwise both become a single replacement byte.
            bytes += IsLowSurrogate(static_cast<uint32_t>(*p)) ? 4 : 1;
        }
    }
    pTrg.resize(start + bytes);
    unsigned char* out = pTrg.data() + start;
    for (const wchar_t* p = pSrc; p < end; ++p) {
        const auto unit = static_cast<uint32_t>(*p);
        if (unit < 0x80) {
            *out++ = static_cast<unsigned char>(unit);
        } else if (!IsHighSurrogate(unit)) {
            out = PutUtf8(unit, out);
        } else {
            // end was moved before a trailing high surrogate, so a high unit reached here always
            // has a next unit inside the text.
            const auto next = static_cast<uint32_t>(*++p);
            if (IsLowSurrogate(next))
                out = PutUtf8(0x10000 + ((unit & 0x3FF) << 10) + (next & 0x3FF), out);
            else
                *out++ = C_Utf8EncodeReplacement;
        }
    }
    // False only when a high surrogate ended the text; every other unit, encoded or replaced, was
    // written.
    return whole;
}

bool StrConvert_WStrToUtf8(const UnicodeString& pSrc, AnsiString& pTrg, bool pInsertBOM)
{
    // On failure pTrg stays empty, even though the byte version did produce the text before the
    // final surrogate.
    pTrg.clear();
    TByteVector bytes;
    if (!StrConvert_WStrToUtf8(pSrc, bytes, pInsertBOM)) return false;
    pTrg.assign(bytes.begin(), bytes.end());
    return true;
}

AnsiString StrConvert_WStrToUtf8(const UnicodeString& pSrc)
{
    AnsiString result;
    // The result is ignored, so a text ending in a high surrogate gives an empty string.
    StrConvert_WStrToUtf8(pSrc, result, false);
    return result;
}

bool StrConvert_Utf8ToWStr(const TByteVector& pSrc, UnicodeString& pTrg)
{
    // Each byte yields at most one unit, so reserving the byte count is enough.
    pTrg.clear();
    pTrg.reserve(pSrc.size());
    bool ok = true;
    const std::size_t size = pSrc.size();
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = pSrc[i];
        std::size_t more = 0;
        uint32_t cp = 0;
        if (c <= 0x7E) {
            pTrg.push_back(static_cast<wchar_t>(c));
            continue;
        }
        // The lead byte gives the number of continuation bytes and its own payload bits: 110xxxxx
        // takes one, 1110xxxx two, 11110xxx three. A stray continuation byte or F8..FF reaches the
        // else branch, becomes one replacement, and decoding goes on.
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            pTrg.push_back(C_Utf8DecodeReplacement);
            ok = false;
            continue;
        }
        // A sequence cut off by the end of input adds one replacement and stops with false.
        if (size - i - 1 < more) {
            pTrg.push_back(C_Utf8DecodeReplacement);
            return false;
        }
        // Each following byte adds its low six bits: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        for (std::size_t k = 1; k <= more; ++k) cp = (cp << 6) | (pSrc[i + k] & 0x3F);
        i += more;
        // Four-byte leads up to F7 can build values up to 0x1FFFFF; those above U+10FFFF become a
        // replacement.
        if (cp > C_MaxCodePoint) {
            pTrg.push_back(C_Utf8DecodeReplacement);
            ok = false;
        } else {
            pTrg.push_back(static_cast<wchar_t>(cp));
        }
    }
    return ok;
}

bool StrConvert_Utf8ToWStr(const AnsiString& pStr, UnicodeString& pTrg)
{
    // Copies the bytes into a vector to share the vector decoder.
    return StrConvert_Utf8ToWStr(TByteVector(pStr.begin(), pStr.end()), pTrg);
}

UnicodeString StrConvert_Utf8ToWStr(const AnsiString& pStr)
{
    UnicodeString result;
    // When the text is not valid UTF-8, the bytes are read as Latin-1 instead, so some string
    // always comes back, but the partial decode is discarded.
    if (!StrConvert_Utf8ToWStr(pStr, result)) result = Str_ConvertToString(pStr);
    return result;
}

bool Str_CreateBytesArray(const UnicodeString& pSource, bool pIsHex, TByteVector& pDest)
{
    // Hex text follows Str_HexToBytes's pairing rules; other text is encoded as UTF-8 without a
    // BOM.
    if (pIsHex) return Str_HexToBytes(pSource, pDest);
    return StrConvert_WStrToUtf8(pSource, pDest, false);
}

// ---- numbers to text ----

UnicodeString Str_ConvertToString(int64_t pValue) { return IntegerText(pValue); }
// Every integer overload formats through IntegerText in plain decimal, with a minus sign only for
// negatives.
UnicodeString Str_ConvertToString(uint64_t pValue) { return IntegerText(pValue); }
UnicodeString Str_ConvertToString(long long pValue) { return IntegerText(pValue); }
UnicodeString Str_ConvertToString(unsigned long long pValue) { return IntegerText(pValue); }
UnicodeString Str_ConvertToString(int pValue) { return IntegerText(pValue); }
UnicodeString Str_ConvertToString(unsigned int pValue) { return IntegerText(pValue); }
UnicodeString Str_ToString_SInt(int64_t pValue) { return IntegerText(pValue); }
UnicodeString Str_ToString_UInt(uint64_t pValue) { return IntegerText(pValue); }

UnicodeString Str_ConvertToString(double pValue, int pPrecision)
{
    // A double's exact decimal expansion ends within 1074 fraction digits; deeper places are zeros.
    constexpr int C_MaxExactDigits = 1074;
    // A negative precision falls back to six places. to_chars is given at most 1074 places, and
    // any deeper zeros are appended as text. The extra 330 characters leave room for sign, point
    // and the up to 309 integer digits of the largest double. For example 1.5 with precision 2
    // gives "1.50".
    const int precision = pPrecision < 0 ? 6 : pPrecision;
    const int exact = std::min(precision, C_MaxExactDigits);
    std::string buffer(static_cast<std::size_t>(exact) + 330, '\0');
    const auto [ptr, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), pValue, std::chars_format::fixed, exact);
    (void)ec;
    UnicodeString result(buffer.data(), ptr);
    // inf and nan get no appended zeros, since they have no fraction.
    if (precision > exact && std::isfinite(pValue)) result.append(static_cast<std::size_t>(precision - exact), L'0');
    return result;
}

// ---- text to numbers ----

bool Str_ConvertToInt(const UnicodeString& pStr, int& pResult) { return ParseInteger(pStr, pResult); }
// Both string types go through ParseInteger, which reads only ASCII, so AnsiString and
// UnicodeString accept the same text.
bool Str_ConvertToInt(const AnsiString& pStr, int& pResult) { return ParseInteger(pStr, pResult); }
bool Str_ConvertToInt64(const UnicodeString& pStr, int64_t& pResult) { return ParseInteger(pStr, pResult); }
bool Str_ConvertToInt64(const AnsiString& pStr, int64_t& pResult) { return ParseInteger(pStr, pResult); }
bool Str_ConvertToUInt(const UnicodeString& pStr, unsigned int& pResult) { return ParseInteger(pStr, pResult); }
bool Str_ConvertToUInt(const AnsiString& pStr, unsigned int& pResult) { return ParseInteger(pStr, pResult); }
bool Str_ConvertToUInt64(const UnicodeString& pStr, uint64_t& pResult) { return ParseInteger(pStr, pResult); }
bool Str_ConvertToUInt64(const AnsiString& pStr, uint64_t& pResult) { return ParseInteger(pStr, pResult); }
bool Str_ConvertToDouble(const UnicodeString& pStr, double& pResult) { return ParseDouble(pStr, pResult); }
bool Str_ConvertToDouble(const AnsiString& pStr, double& pResult) { return ParseDouble(pStr, pResult); }

int Str_ConvertToIntDef(const UnicodeString& pStr, int pDefaultValue)
{
    // The default is passed as the output, and ParseInteger writes it only on success, so any
    // failure returns the default unchanged. " 7" gives 7; "x" gives the default.
    ParseInteger(pStr, pDefaultValue);
    return pDefaultValue;
}

int Str_ConvertToIntDef(const AnsiString& pStr, int pDefaultValue)
{
    ParseInteger(pStr, pDefaultValue);
    return pDefaultValue;
}

int64_t Str_ConvertToInt64Def(const UnicodeString& pStr, int64_t pDefaultValue)
{
    ParseInteger(pStr, pDefaultValue);
    return pDefaultValue;
}

int64_t Str_ConvertToInt64Def(const AnsiString& pStr, int64_t pDefaultValue)
{
    ParseInteger(pStr, pDefaultValue);
    return pDefaultValue;
}

unsigned int Str_ConvertToUIntDef(const UnicodeString& pStr, unsigned int pDefaultValue)
{
    ParseInteger(pStr, pDefaultValue);
    return pDefaultValue;
}

unsigned int Str_ConvertToUIntDef(const AnsiString& pStr, unsigned int pDefaultValue)
{
    ParseInteger(pStr, pDefaultValue);
    return pDefaultValue;
}

uint64_t Str_ConvertToUInt64Def(const UnicodeString& pStr, uint64_t pDefaultValue)
{
    ParseInteger(pStr, pDefaultValue);
    return pDefaultValue;
}

uint64_t Str_ConvertToUInt64Def(const AnsiString& pStr, uint64_t pDefaultValue)
{
    ParseInteger(pStr, pDefaultValue);
    return pDefaultValue;
}

double Str_ConvertToDoubleDef(const UnicodeString& pStr, double pDefaultValue)
{
    // Same pattern for doubles: "1e999", "nan" or empty text return pDefaultValue.
    ParseDouble(pStr, pDefaultValue);
    return pDefaultValue;
}

double Str_ConvertToDoubleDef(const AnsiString& pStr, double pDefaultValue)
{
    ParseDouble(pStr, pDefaultValue);
    return pDefaultValue;
}

bool Str_ParseNumber(const UnicodeString& pStr, unsigned int& pPos, int64_t& pResult)
{
    const auto isDigit = [](wchar_t pSymb) { return pSymb >= L'0' && pSymb <= L'9'; };
    // Starting at pPos, anything that is not an ASCII digit is skipped, signs included, so "-12"
    // reads as 12. The run of digits is parsed, and pPos is left just past it. "a12b34" from 0
    // gives 12 with pPos 3, then 34 with pPos 6.
    std::size_t pos = pPos;
    while (pos < pStr.size() && !isDigit(pStr[pos])) ++pos;
    if (pos >= pStr.size()) {
        pPos = static_cast<unsigned int>(pStr.size());
        return false;
    }
    const std::size_t start = pos;
    while (pos < pStr.size() && isDigit(pStr[pos])) ++pos;
    pPos = static_cast<unsigned int>(pos);
    // A run too long for int64_t fails the parse, but pPos has already moved past it, so a loop
    // calling this still advances.
    return Str_ConvertToInt64(pStr.substr(start, pos - start), pResult);
}

// ---- editing and scanning ----

int Str_Split(const UnicodeString& pSrc, const UnicodeString& pDelimiter, std::vector<UnicodeString>& pResult)
{
    return SplitText(pSrc, pDelimiter, pResult);
}

int Str_Split(const AnsiString& pSrc, const AnsiString& pDelimiter, std::vector<AnsiString>& pResult)
{
    return SplitText(pSrc, pDelimiter, pResult);
}

UnicodeString Str_ToUpperCopy(const UnicodeString& pSource)
{
    // Copies, then reuses the in-place version.
    UnicodeString result = pSource;
    Str_ToUpper(result);
    return result;
}

UnicodeString Str_ToLowerCopy(const UnicodeString& pSource)
{
    UnicodeString result = pSource;
    Str_ToLower(result);
    return result;
}

// Each unit goes through UpperOf, so characters outside its fixed ranges, and both halves of a
// surrogate pair, are left alone.
void Str_ToUpper(UnicodeString& pSource) { std::transform(pSource.begin(), pSource.end(), pSource.begin(), UpperOf); }

void Str_ToLower(UnicodeString& pSource) { std::transform(pSource.begin(), pSource.end(), pSource.begin(), LowerOf); }

void Str_TrimLeft(UnicodeString& pStr)
{
    const auto first = std::find_if_not(pStr.begin(), pStr.end(), IsBlank);
    // Only spaces and tabs are removed; an all-blank string becomes empty.
    pStr.erase(pStr.begin(), first);
}

void Str_TrimRight(UnicodeString& pStr)
{
    const auto last = std::find_if_not(pStr.rbegin(), pStr.rend(), IsBlank);
    // The base of the reverse iterator points just past the last non-blank unit, so everything
    // after it is erased. With no non-blank unit, base is begin and the string empties.
    pStr.erase(last.base(), pStr.end());
}

void Str_TrimExtraSpaces(UnicodeString& pStr)
{
    UnicodeString result;
    result.reserve(pStr.size());
    // Each run of spaces and tabs becomes one space, then both ends are trimmed: "  a\t\t b "
    // becomes " a b " and then "a b".
    bool inBlanks = false;
    for (const wchar_t symb : pStr) {
        if (IsBlank(symb)) {
            if (!inBlanks) result.push_back(L' ');
            inBlanks = true;
        } else {
            result.push_back(symb);
            inBlanks = false;
        }
    }
    Str_TrimLeft(result);
    Str_TrimRight(result);
    pStr = std::move(result);
}

void Str_TrimAfterFirst(UnicodeString& pStr, wchar_t pSymb)
{
    // The symbol is removed together with everything after it; without it the string is unchanged.
    const std::size_t pos = pStr.find(pSymb);
    if (pos != UnicodeString::npos) pStr.erase(pos);
}

UnicodeString Str_INI_GetSectionName(const UnicodeString& pStr)
{
    // Uses the first '[' and the first ']' after it, ignoring the text around them. "[Main] ;
    // note" gives "Main", and a missing bracket gives an empty name.
    const std::size_t open = pStr.find(L'[');
    if (open == UnicodeString::npos) return UnicodeString();
    const std::size_t close = pStr.find(L']', open + 1);
    if (close == UnicodeString::npos) return UnicodeString();
    return pStr.substr(open + 1, close - open - 1);
}

bool Str_ParseStringInQuotes(const UnicodeString& pStr, unsigned int& pPos, UnicodeString& pResult)
{
    pResult.clear();
    // Searches from pPos for the next two quotes, with no escape handling. For a "bc" d from 0,
    // the result is "bc" and pPos becomes 6, just past the closing quote. Without a pair, or with
    // pPos at or past the end, pPos is set to the length so a calling loop ends.
    const std::size_t open = pPos < pStr.size() ? pStr.find(L'"', pPos) : UnicodeString::npos;
    const std::size_t close = open == UnicodeString::npos ? UnicodeString::npos : pStr.find(L'"', open + 1);
    if (close == UnicodeString::npos) {
        pPos = static_cast<unsigned int>(pStr.size());
        return false;
    }
    pResult = pStr.substr(open + 1, close - open - 1);
    pPos = static_cast<unsigned int>(close + 1);
    return true;
}

void Str_SmartAddComma(UnicodeString& pResult, const UnicodeString& pAddStr)
{
    // The separator goes only between items: adding "x" then "y" to an empty string gives "x, y".
    // An empty pAddStr still adds the separator if pResult had text.
    if (!pResult.empty()) pResult += L", ";
    pResult += pAddStr;
}

UnicodeString Str_ReplaceSymbols(const UnicodeString& pStr, wchar_t pSrc, wchar_t pTrg)
{
    // A zero pSrc returns a copy. A zero pTrg removes each occurrence of pSrc instead of replacing
    // it.
    if (pSrc == 0) return pStr;
    UnicodeString result;
    result.reserve(pStr.size());
    for (const wchar_t symb : pStr) {
        if (symb != pSrc) {
            result.push_back(symb);
        } else if (pTrg != 0) {
            result.push_back(pTrg);
        }
    }
    return result;
}

// ---- hexadecimal ----

bool Str_SymbolIsHexDigit(wchar_t pSymb) { return HexValue(pSymb) >= 0; }
// All three character types accept only 0-9, A-F and a-f; Str_HexSymbolToNum gives -1 for anything
// else.
bool Str_SymbolIsHexDigit(char pSymb) { return HexValue(pSymb) >= 0; }
bool Str_SymbolIsHexDigit(char16_t pSymb) { return HexValue(pSymb) >= 0; }
int Str_HexSymbolToNum(wchar_t pSymb) { return HexValue(pSymb); }
int Str_HexSymbolToNum(char pSymb) { return HexValue(pSymb); }
int Str_HexSymbolToNum(char16_t pSymb) { return HexValue(pSymb); }

bool Str_HexToBytes(const UnicodeString& pSrc, TByteVector& pDest)
{
    pDest.clear();
    // high holds the pending first digit, or -1. A non-hex unit while no digit is pending is
    // skipped, so "0A 1B" gives {0x0A, 0x1B}. A non-hex unit right after a first digit fails,
    // leaving the bytes decoded so far in pDest. A lone trailing digit is dropped with success.
    int high = -1;
    for (const wchar_t symb : pSrc) {
        const int value = HexValue(symb);
        if (high < 0) {
            high = value;
        } else if (value < 0) {
            return false;
        } else {
            pDest.push_back(static_cast<unsigned char>(high * 16 + value));
            high = -1;
        }
    }
    return true;
}

bool Str_HexToByte(const AnsiString& pSrc, unsigned int pPos, unsigned char* pResult)
{
    // A single valid digit is accepted when the next char is missing or not hex: "A" gives 0x0A,
    // "AB" gives 0xAB and "AZ" gives 0x0A. A pPos past the end or a non-hex first char fails
    // without writing.
    if (pResult == nullptr || pPos >= pSrc.size()) return false;
    const int first = HexValue(pSrc[pPos]);
    if (first < 0) return false;
    const int second = pPos + 1 < pSrc.size() ? HexValue(pSrc[pPos + 1]) : -1;
    *pResult = static_cast<unsigned char>(second < 0 ? first : first * 16 + second);
    return true;
}

UnicodeString Str_ByteToHex(unsigned char pByte)
{
    UnicodeString result;
    AppendHexPair(result, pByte);
    return result;
}

bool Str_BytesToHex(const TByteVector& pSrc, UnicodeString& pResult, unsigned int pMaxOutBytes, wchar_t pDelimiter)
{
    // False tells the caller the output was cut to pMaxOutBytes; pResult holds the shown part
    // either way.
    const unsigned int shown = ShownCount(pSrc.size(), pMaxOutBytes);
    pResult = HexText(pSrc.data(), shown, pDelimiter);
    return shown == pSrc.size();
}

bool Str_IsControlChar(wchar_t pChar)
{
    const auto code = static_cast<uint32_t>(pChar);
    // C0 controls, DEL and the C1 range 0x80..0x9F.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

bool Str_IsLayoutControl(wchar_t pChar)
{
    const auto code = static_cast<uint32_t>(pChar);
    // Bidirectional marks, embeddings, overrides and isolates, plus the line and paragraph
    // separators: characters that can change how surrounding text is ordered or broken on screen.
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

bool Str_IsHiddenChar(wchar_t pChar)
{
    const auto code = static_cast<uint32_t>(pChar);
    // Zero-width and invisible formatting characters, U+FEFF, and any surrogate unit. 200E and
    // 200F also match Str_IsLayoutControl, which leads to the same escape in Str_ShownName.
    return (code >= 0x200B && code <= 0x200F) || (code >= 0x2060 && code <= 0x2064) ||
           (code >= 0x206A && code <= 0x206F) || code == 0xFEFF || IsHighSurrogate(code) || IsLowSurrogate(code);
}

UnicodeString Str_ShownName(const UnicodeString& pName, std::size_t pMaxChars)
{
    static const wchar_t* const hex = L"0123456789ABCDEF";
    // Each character as shown: a cut falls between them, never inside an escape.
    std::vector<UnicodeString> shownChars;
    shownChars.reserve(pName.size());
    std::size_t length = 0;
    for (const wchar_t c : pName) {
        const auto code = static_cast<uint32_t>(c);
        if (Str_IsControlChar(c)) {
            shownChars.push_back({L'\\', L'x', hex[(code >> 4) & 0xF], hex[code & 0xF]});
        } else if (Str_IsLayoutControl(c) || Str_IsHiddenChar(c)) {
            shownChars.push_back({L'\\', L'u', hex[(code >> 12) & 0xF], hex[(code >> 8) & 0xF], hex[(code >> 4) & 0xF],
                                  hex[code & 0xF]});
        } else {
            shownChars.emplace_back(1, c);
        }
        length += shownChars.back().size();
    }
    const UnicodeString cut = L"...";
    // The name is returned whole when it fits, or when pMaxChars cannot hold more than the "..."
    // marker; in that second case the result may be longer than pMaxChars.
    const bool whole = length <= pMaxChars || pMaxChars <= cut.size();
    const std::size_t kept = whole ? length : pMaxChars - cut.size();
    UnicodeString head;
    std::size_t at = 0;
    // Otherwise the head gets half of the kept room, rounded up, and the tail gets the rest.
    // "abcdefghij" with pMaxChars 7 keeps 4, giving head "ab", tail "ij" and result "ab...ij". An
    // escape that does not fit whole is left out, which can make the result shorter than
    // pMaxChars.
    for (; at < shownChars.size() && head.size() + shownChars[at].size() <= (whole ? kept : (kept + 1) / 2); ++at)
        head += shownChars[at];
    if (whole)
        return head;
    const std::size_t tailMax = kept - (kept + 1) / 2;
    std::size_t from = shownChars.size();
    std::size_t tail = 0;
    // The tail stops at the head's end, so no character is shown twice.
    while (from > at && tail + shownChars[from - 1].size() <= tailMax)
        tail += shownChars[--from].size();
    head += cut;
    for (; from < shownChars.size(); ++from)
        head += shownChars[from];
    return head;
}

UnicodeString Str_BytesToHex(const TByteVector& pSrc, wchar_t pDelimiter)
{
    return HexText(pSrc.data(), pSrc.size(), pDelimiter);
}

UnicodeString Str_BytesToHex(const void* Bytes, unsigned int pSize, wchar_t pDelimiter)
{
    // Null gives empty text; otherwise pSize bytes are read.
    if (Bytes == nullptr) return UnicodeString();
    return HexText(static_cast<const unsigned char*>(Bytes), pSize, pDelimiter);
}

UnicodeString Str_UIntToHex(uint64_t pValue, unsigned int pWidth)
{
    // Zero with no width still shows one byte. Otherwise only significant bytes are written,
    // padded with zero bytes up to pWidth when pWidth is 1..8. 0x1234 gives "00001234" with width
    // 4 and "1234" with width 1, since the width never cuts digits.
    if (pValue == 0 && pWidth == 0) return L"00";
    const unsigned int significant = GetSignificantBytes_UInt(pValue);
    UnicodeString result;
    if (pWidth >= 1 && pWidth <= 8 && significant < pWidth) result.append((pWidth - significant) * 2, L'0');
    for (unsigned int i = significant; i > 0; --i)
        AppendHexPair(result, static_cast<unsigned char>(pValue >> ((i - 1) * 8)));
    return result;
}

unsigned int GetSignificantBytes_UInt(uint64_t pValue)
{
    unsigned int count = 0;
    // Counts bytes up to the highest nonzero one: 0 gives 0, 0x1234 gives 2 and 0x0100000000 gives
    // 5.
    for (; pValue != 0; pValue >>= 8) ++count;
    return count;
}

// ---- characters, binary, BCD ----

UnicodeString Str_BytesToAscii(const TByteVector& pSrc, wchar_t pNoPrintable)
{
    UnicodeString result;
    result.reserve(pSrc.size());
    for (const unsigned char b : pSrc) {
        // Bytes above 0x1F, including DEL and everything above 0x7F, show as the Latin-1 unit of
        // the same value. Only C0 controls other than tab, LF and CR become pNoPrintable.
        const bool shown = b > 0x1F || b == 0x09 || b == 0x0A || b == 0x0D;
        result.push_back(shown ? static_cast<wchar_t>(b) : pNoPrintable);
    }
    return result;
}

bool Str_BytesIsAsciiString(const TByteVector& pSrc)
{
    // Same test as Str_BytesToAscii; an empty vector passes.
    return std::all_of(pSrc.begin(), pSrc.end(),
                       [](unsigned char b) { return b > 0x1F || b == 0x09 || b == 0x0A || b == 0x0D; });
}

UnicodeString Str_ByteToBIN(unsigned char pValue)
{
    UnicodeString result;
    // Most significant bit first: 5 gives "00000101".
    for (int bit = 7; bit >= 0; --bit) result.push_back(((pValue >> bit) & 1) != 0 ? L'1' : L'0');
    return result;
}

UnicodeString Str_BoolsToBIN(const std::vector<bool>& pValue, bool pWithByteDelimiter)
{
    UnicodeString result;
    for (std::size_t i = 0; i < pValue.size(); ++i) {
        result.push_back(pValue[i] ? L'1' : L'0');
        // A space follows each full group of eight, but never ends the text: ten values give eight
        // digits, a space and two more.
        if (pWithByteDelimiter && (i + 1) % 8 == 0 && i + 1 < pValue.size()) result.push_back(L' ');
    }
    return result;
}

UnicodeString Str_BCDToString(const void* pBuf, int pBufSize)
{
    UnicodeString result;
    if (pBuf == nullptr || pBufSize <= 0) return result;
    const auto* bytes = static_cast<const unsigned char*>(pBuf);
    for (int i = 0; i < pBufSize; ++i) {
        // High nibble first; nibbles above 9 are skipped, so {0x12, 0x3F} gives "123".
        for (const unsigned int nibble : {static_cast<unsigned int>(bytes[i] >> 4), bytes[i] & 0x0Fu}) {
            if (nibble <= 9) result.push_back(static_cast<wchar_t>(L'0' + nibble));
        }
    }
    return result;
}

// ---- byte dumps ----

bool Str_BytesToHexWithASCII_Down(const TByteVector& pSrc, UnicodeString& pResult, unsigned int pMaxOutBytes,
                                  wchar_t pDelimiter)
{
    try {
        // Cleared first, so an empty source gives empty text with true, and a failed allocation
        // leaves no partial dump.
        pResult.clear();
        if (pSrc.empty()) return true;
        const unsigned int shown = ShownCount(pSrc.size(), pMaxOutBytes);
        // Two lines: the hex of the shown bytes, CR LF, then one DumpChar per byte.
        pResult = HexText(pSrc.data(), shown, pDelimiter);
        pResult += L"\r\n";
        for (unsigned int i = 0; i < shown; ++i) pResult.push_back(DumpChar(pSrc[i]));
        // False when pMaxOutBytes cut the dump.
        return shown == pSrc.size();
    } catch (const std::bad_alloc&) {
        pResult.clear();
        return false;
    }
}

bool Str_BytesToHexWithASCII_Right(const TByteVector& pSrc, UnicodeString& pResult, unsigned int pMaxOutBytes,
                                   unsigned int pHexWidth)
{
    constexpr unsigned int C_DefaultDumpWidth = 16;
    try {
        pResult.clear();
        if (pSrc.empty()) return true;
        // A width of 0 takes 16 bytes per line.
        const std::size_t width = pHexWidth == 0 ? C_DefaultDumpWidth : pHexWidth;
        const unsigned int shown = ShownCount(pSrc.size(), pMaxOutBytes);
        // Each line is width times "XX " (3 chars), then " | " (3), width dump characters and CR
        // LF (2): 3w + 3 + w + 2 = 4w + 5, which is 69 for width 16.
        const std::size_t lineLength = 4 * width + 5;
        pResult.reserve(((shown + width - 1) / width) * lineLength);
        for (std::size_t start = 0; start < shown; start += width) {
            const std::size_t count = std::min<std::size_t>(width, shown - start);
            const std::size_t lineStart = pResult.size();
            for (std::size_t i = 0; i < count; ++i) {
                AppendHexPair(pResult, pSrc[start + i]);
                pResult.push_back(L' ');
            }
            // A short last line pads the hex column with three spaces per missing byte, so its " |
            // " lines up with the full lines.
            pResult.append((width - count) * 3, L' ');
            pResult += L" | ";
            for (std::size_t i = 0; i < count; ++i) pResult.push_back(DumpChar(pSrc[start + i]));
            if (count == width) {
                pResult += L"\r\n";
            } else {
                // Instead of CR LF, a short last line is padded with spaces to lineLength. With
                // width 16 and 5 bytes the line holds 15 + 33 + 3 + 5 = 56 chars, so 13 spaces are
                // appended.
                pResult.append(lineStart + lineLength - pResult.size(), L' ');
            }
        }
        return shown == pSrc.size();
    } catch (const std::bad_alloc&) {
        pResult.clear();
        return false;
    }
}

// ---- IP addresses ----

bool Str_BytesToIP4(const void* pSrc, UnicodeString& pDest)
{
    // pSrc must point at four bytes, shown first to last.
    if (pSrc == nullptr) return false;
    pDest = IP4Text(static_cast<const unsigned char*>(pSrc));
    return true;
}

bool Str_BytesToIP4(const void* pSrc, AnsiString& pDest)
{
    if (pSrc == nullptr) return false;
    // Dotted decimal is plain ASCII, so narrowing each unit loses nothing.
    pDest = Str_ConvertToASCIIStr(IP4Text(static_cast<const unsigned char*>(pSrc)));
    return true;
}

bool Str_BytesToIP6(const void* pSrc, UnicodeString& pDest)
{
    if (pSrc == nullptr) return false;
    // Sixteen bytes become eight groups of four uppercase hex digits with no zero compression,
    // such as "2001:0DB8:0000:...". Str_IP6ToBytes reads this form back, since it skips the
    // colons.
    const auto* bytes = static_cast<const unsigned char*>(pSrc);
    UnicodeString result;
    for (int group = 0; group < 8; ++group) {
        if (group != 0) result.push_back(L':');
        AppendHexPair(result, bytes[2 * group]);
        AppendHexPair(result, bytes[2 * group + 1]);
    }
    pDest = std::move(result);
    return true;
}

bool Str_BytesToIP6(const void* pSrc, AnsiString& pDest)
{
    UnicodeString text;
    if (!Str_BytesToIP6(pSrc, text)) return false;
    pDest = Str_ConvertToASCIIStr(text);
    return true;
}

bool Str_IP4ToUInt32(const UnicodeString& pIP4Str, uint32_t& pResult) { return IP4ToUInt32(pIP4Str, pResult); }
bool Str_IP4ToUInt32(const AnsiString& pIP4Str, uint32_t& pResult) { return IP4ToUInt32(pIP4Str, pResult); }

uint32_t Str_IP4ToUInt32(const UnicodeString& pIP4Str)
{
    uint32_t result = 0;
    return IP4ToUInt32(pIP4Str, result) ? result : 0;
}

uint32_t Str_IP4ToUInt32(const AnsiString& pIP4Str)
{
    uint32_t result = 0;
    return IP4ToUInt32(pIP4Str, result) ? result : 0;
}

UnicodeString Str_Uint32ToIP4AddrStr(uint32_t pIP4Value)
{
    const std::array<unsigned char, 4> bytes = {
        static_cast<unsigned char>(pIP4Value >> 24), static_cast<unsigned char>(pIP4Value >> 16),
        static_cast<unsigned char>(pIP4Value >> 8), static_cast<unsigned char>(pIP4Value)};
    return IP4Text(bytes.data());
}

AnsiString Str_Uint32ToIP4AddrAnsiStr(uint32_t pIP4Value)
{
    return Str_ConvertToASCIIStr(Str_Uint32ToIP4AddrStr(pIP4Value));
}

// pDest must hold 4 bytes for IPv4; the IPv6 overloads below need 16.
bool Str_IP4ToBytes(const UnicodeString& pSrc, void* pDest) { return IP4ToBytes(pSrc, pDest); }
bool Str_IP4ToBytes(const AnsiString& pSrc, void* pDest) { return IP4ToBytes(pSrc, pDest); }
bool Str_IP6ToBytes(const UnicodeString& pStr, void* pDest) { return IP6ToBytes(pStr, pDest); }
bool Str_IP6ToBytes(const AnsiString& pStr, void* pDest) { return IP6ToBytes(pStr, pDest); }

} // namespace Korvel::System
