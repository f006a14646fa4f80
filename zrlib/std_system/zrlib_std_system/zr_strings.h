#pragma once

// Text conversions, number texts, editing helpers, hex/binary/BCD/IP forms and byte dumps.
// UnicodeString holds one code point per unit (32-bit wchar_t); UTF-16 appears only at
// byte boundaries through StrConvert_WStrToU16 / StrConvert_U16ToWStr.

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::System {

using UnicodeString = std::wstring;
using AnsiString = std::string;
using TByteVector = std::vector<unsigned char>;
using U16String = std::u16string;

// Replacement character of the UTF-8 decoder and replacement byte of the UTF-8 encoder.
constexpr wchar_t C_Utf8DecodeReplacement = 0x2426;
constexpr unsigned char C_Utf8EncodeReplacement = 0x3F;

// ---- character-code conversions ----
UnicodeString StrConvert_AnsiToWChar(const char* pStr);
UnicodeString Str_ConvertToString(const char* pStr);
UnicodeString Str_ConvertToString(const AnsiString& pStr);
UnicodeString Str_ConvertToString(const AnsiString* pStr);
UnicodeString Str_ConvertToString(const TByteVector& tSrc);
UnicodeString Str_ConvertToStringWin1251(const AnsiString& pStr);
// Full Windows-1251 table; a character without a code there becomes '?'.
AnsiString Str_ConvertToWin1251(const UnicodeString& pStr);
AnsiString Str_ConvertToASCIIStr(const UnicodeString& pSrc);
void StrConvert_AsciiToBytes(const AnsiString& pSrc, TByteVector& pResult);
// Code points above U+FFFF travel as surrogate pairs in UTF-16. A unit above U+10FFFF (to UTF-16) or a
// lone surrogate (from UTF-16) becomes C_Utf8DecodeReplacement and the result is false; the text is complete.
bool StrConvert_WStrToU16(const UnicodeString& pStr, U16String& pResult);
bool StrConvert_U16ToWStr(const U16String& pStr, UnicodeString& pResult);
// As StrConvert_U16ToWStr, but a lone surrogate stays in the text as the unit it came as, so that a check of the
// text can find it and show it, and the text encodes back to the same units; false when there was one.
bool StrConvert_U16ToWStrExact(const U16String& pStr, UnicodeString& pResult);
// Bytes as UTF-16 big-endian; a last odd byte is ignored.
bool StrConvert_U16ToWStr(const AnsiString& pStr, UnicodeString& pResult);
bool Str_IsUnicode16BE(const AnsiString& pStr);
bool StrConvert_WStrToUtf8(const UnicodeString& pSrc, TByteVector& pTrg, bool pInsertBOM);
// Appends the UTF-8 form of pCount wide characters to pTrg, without a byte-order mark; false when they end in
// half a surrogate pair, which is left out.
bool StrConvert_AppendUtf8(const wchar_t* pSrc, std::size_t pCount, TByteVector& pTrg);
bool StrConvert_WStrToUtf8(const UnicodeString& pSrc, AnsiString& pTrg, bool pInsertBOM);
AnsiString StrConvert_WStrToUtf8(const UnicodeString& pSrc);
// Malformed input (and a code point above U+10FFFF) gives C_Utf8DecodeReplacement and false.
bool StrConvert_Utf8ToWStr(const TByteVector& pSrc, UnicodeString& pTrg);
bool StrConvert_Utf8ToWStr(const AnsiString& pStr, UnicodeString& pTrg);
UnicodeString StrConvert_Utf8ToWStr(const AnsiString& pStr);
bool Str_CreateBytesArray(const UnicodeString& pSource, bool pIsHex, TByteVector& pDest);

// ---- numbers to text (locale-free) ----
UnicodeString Str_ConvertToString(int64_t pValue);
UnicodeString Str_ConvertToString(uint64_t pValue);
UnicodeString Str_ConvertToString(long long pValue);
UnicodeString Str_ConvertToString(unsigned long long pValue);
UnicodeString Str_ConvertToString(int pValue);
UnicodeString Str_ConvertToString(unsigned int pValue);
UnicodeString Str_ToString_SInt(int64_t pValue);
UnicodeString Str_ToString_UInt(uint64_t pValue);
// Whether pChar is a control character (C0, DEL or C1), which no name of a file or folder holds.
bool Str_IsControlChar(wchar_t pChar);
// Whether pChar reorders or breaks the text around it as shown (a bidirectional mark, the Arabic letter mark
// among them, an embedding, override or isolate, a line or paragraph separator), so a name holding it may show
// as another; no name holds one.
bool Str_IsLayoutControl(wchar_t pChar);
// Whether pChar shows as nothing though it is there (a zero-width space, non-joiner or joiner, a word joiner, an
// invisible operator, a deprecated format control, the byte-order mark) or is half a surrogate pair, no character
// on its own: a name holding one reads as another; no name holds one.
bool Str_IsHiddenChar(wchar_t pChar);
// A name or path as an error text shows it: each control character as \xNN, each layout control and hidden
// character as \uXXXX, and a text longer than pMaxChars cut in the middle, its start and end kept around "...".
UnicodeString Str_ShownName(const UnicodeString& pName, std::size_t pMaxChars = 200);
UnicodeString Str_ConvertToString(double pValue, int pPrecision);

// ---- text to numbers (locale-free); unsigned forms refuse a minus sign ----
bool Str_ConvertToInt(const UnicodeString& pStr, int& pResult);
bool Str_ConvertToInt(const AnsiString& pStr, int& pResult);
bool Str_ConvertToInt64(const UnicodeString& pStr, int64_t& pResult);
bool Str_ConvertToInt64(const AnsiString& pStr, int64_t& pResult);
bool Str_ConvertToUInt(const UnicodeString& pStr, unsigned int& pResult);
bool Str_ConvertToUInt(const AnsiString& pStr, unsigned int& pResult);
bool Str_ConvertToUInt64(const UnicodeString& pStr, uint64_t& pResult);
bool Str_ConvertToUInt64(const AnsiString& pStr, uint64_t& pResult);
bool Str_ConvertToDouble(const UnicodeString& pStr, double& pResult);
bool Str_ConvertToDouble(const AnsiString& pStr, double& pResult);
int Str_ConvertToIntDef(const UnicodeString& pStr, int pDefaultValue);
int Str_ConvertToIntDef(const AnsiString& pStr, int pDefaultValue);
int64_t Str_ConvertToInt64Def(const UnicodeString& pStr, int64_t pDefaultValue);
int64_t Str_ConvertToInt64Def(const AnsiString& pStr, int64_t pDefaultValue);
unsigned int Str_ConvertToUIntDef(const UnicodeString& pStr, unsigned int pDefaultValue);
unsigned int Str_ConvertToUIntDef(const AnsiString& pStr, unsigned int pDefaultValue);
uint64_t Str_ConvertToUInt64Def(const UnicodeString& pStr, uint64_t pDefaultValue);
uint64_t Str_ConvertToUInt64Def(const AnsiString& pStr, uint64_t pDefaultValue);
double Str_ConvertToDoubleDef(const UnicodeString& pStr, double pDefaultValue);
double Str_ConvertToDoubleDef(const AnsiString& pStr, double pDefaultValue);
bool Str_ParseNumber(const UnicodeString& pStr, unsigned int& pPos, int64_t& pResult);

// ---- editing and scanning ----
int Str_Split(const UnicodeString& pSrc, const UnicodeString& pDelimiter, std::vector<UnicodeString>& pResult);
int Str_Split(const AnsiString& pSrc, const AnsiString& pDelimiter, std::vector<AnsiString>& pResult);
UnicodeString Str_ToUpperCopy(const UnicodeString& pSource);
UnicodeString Str_ToLowerCopy(const UnicodeString& pSource);
void Str_ToUpper(UnicodeString& pSource);
void Str_ToLower(UnicodeString& pSource);
void Str_TrimLeft(UnicodeString& pStr);
void Str_TrimRight(UnicodeString& pStr);
void Str_TrimExtraSpaces(UnicodeString& pStr);
void Str_TrimAfterFirst(UnicodeString& pStr, wchar_t pSymb);
UnicodeString Str_INI_GetSectionName(const UnicodeString& pStr);
bool Str_ParseStringInQuotes(const UnicodeString& pStr, unsigned int& pPos, UnicodeString& pResult);
void Str_SmartAddComma(UnicodeString& pResult, const UnicodeString& pAddStr);
UnicodeString Str_ReplaceSymbols(const UnicodeString& pStr, wchar_t pSrc, wchar_t pTrg);

// ---- hexadecimal ----
bool Str_SymbolIsHexDigit(wchar_t pSymb);
bool Str_SymbolIsHexDigit(char pSymb);
bool Str_SymbolIsHexDigit(char16_t pSymb);
int Str_HexSymbolToNum(wchar_t pSymb);
int Str_HexSymbolToNum(char pSymb);
int Str_HexSymbolToNum(char16_t pSymb);
bool Str_HexToBytes(const UnicodeString& pSrc, TByteVector& pDest);
bool Str_HexToByte(const AnsiString& pSrc, unsigned int pPos, unsigned char* pResult);
UnicodeString Str_ByteToHex(unsigned char pByte);
bool Str_BytesToHex(const TByteVector& pSrc, UnicodeString& pResult, unsigned int pMaxOutBytes, wchar_t pDelimiter);
UnicodeString Str_BytesToHex(const TByteVector& pSrc, wchar_t pDelimiter);
UnicodeString Str_BytesToHex(const void* Bytes, unsigned int pSize, wchar_t pDelimiter);
UnicodeString Str_UIntToHex(uint64_t pValue, unsigned int pWidth);
unsigned int GetSignificantBytes_UInt(uint64_t pValue);

// ---- characters, binary, BCD ----
UnicodeString Str_BytesToAscii(const TByteVector& pSrc, wchar_t pNoPrintable);
bool Str_BytesIsAsciiString(const TByteVector& pSrc);
UnicodeString Str_ByteToBIN(unsigned char pValue);
UnicodeString Str_BoolsToBIN(const std::vector<bool>& pValue, bool pWithByteDelimiter);
UnicodeString Str_BCDToString(const void* pBuf, int pBufSize);

// ---- byte dumps ----
constexpr wchar_t C_DumpSubstitute = 0x00B7;
bool Str_BytesToHexWithASCII_Down(const TByteVector& pSrc, UnicodeString& pResult, unsigned int pMaxOutBytes,
                                  wchar_t pDelimiter);
// A width of 0 is taken as 16.
bool Str_BytesToHexWithASCII_Right(const TByteVector& pSrc, UnicodeString& pResult, unsigned int pMaxOutBytes,
                                   unsigned int pHexWidth);

// ---- IP addresses; an IPv4 text must be four decimal groups 0..255 ----
bool Str_BytesToIP4(const void* pSrc, UnicodeString& pDest);
bool Str_BytesToIP4(const void* pSrc, AnsiString& pDest);
bool Str_BytesToIP6(const void* pSrc, UnicodeString& pDest);
bool Str_BytesToIP6(const void* pSrc, AnsiString& pDest);
bool Str_IP4ToUInt32(const UnicodeString& pIP4Str, uint32_t& pResult);
bool Str_IP4ToUInt32(const AnsiString& pIP4Str, uint32_t& pResult);
uint32_t Str_IP4ToUInt32(const UnicodeString& pIP4Str);
uint32_t Str_IP4ToUInt32(const AnsiString& pIP4Str);
UnicodeString Str_Uint32ToIP4AddrStr(uint32_t pIP4Value);
AnsiString Str_Uint32ToIP4AddrAnsiStr(uint32_t pIP4Value);
bool Str_IP4ToBytes(const UnicodeString& pSrc, void* pDest);
bool Str_IP4ToBytes(const AnsiString& pSrc, void* pDest);
bool Str_IP6ToBytes(const UnicodeString& pStr, void* pDest);
bool Str_IP6ToBytes(const AnsiString& pStr, void* pDest);

} // namespace Korvel::System
