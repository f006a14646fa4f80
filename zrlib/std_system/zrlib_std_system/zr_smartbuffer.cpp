/*
 * A growable byte vector with a read cursor, used to build and take apart binary data and to move
 * it to and from files. TSmartBuffer derives from TByteVector: the Put_ and AddBuf methods append
 * or insert through InsertBytes or WriteUInt without touching the cursor pvIndex, while the Get_
 * methods read at pvIndex and advance it. Each read comes in two forms: one returns a zero value
 * when too few bytes remain, the other returns false, and both leave the cursor in place on
 * shortage. Clear, SetIndex, IncIndex and RemoveToIndex reset or move the cursor directly, while
 * the hex, ASCII and file helpers work on the whole contents.
 */
#include "zr_smartbuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "zr_files.h"
#include "zr_limits.h"

namespace Korvel::System {

namespace {

// Byte shown in place of a control character in the narrow ASCII forms; C_SubstituteW plays the
// same part in the wide form.
constexpr unsigned char C_Substitute = 0xFA;
constexpr wchar_t C_SubstituteW = 0xFFFA;

// Control bytes other than CR, LF and tab; these are the bytes the ASCII forms replace and
// IsContains_ASCIIStr rejects.
bool IsControlNotSpace(unsigned char pByte) { return pByte < 0x20 && pByte != '\r' && pByte != '\n' && pByte != '\t'; }

wchar_t HexDigit(unsigned pNibble) { return static_cast<wchar_t>(pNibble < 10 ? L'0' + pNibble : L'A' + pNibble - 10); }

// Uppercase hex pairs separated by single spaces, e.g. the bytes 0x0A, 0xFF give "0A FF".
UnicodeString HexOf(const unsigned char* pBytes, size_t pCount)
{
    UnicodeString s;
    s.reserve(pCount * 3);
    for (size_t i = 0; i < pCount; ++i) {
        if (i != 0)
            s += L' ';
        s += HexDigit(pBytes[i] >> 4);
        s += HexDigit(pBytes[i] & 0x0F);
    }
    return s;
}

// UTF-8 bytes on POSIX whatever the global locale, which would refuse a Cyrillic name.
std::filesystem::path PathOf(const std::wstring& pFileName) { return File_ToPath(pFileName); }

void SetOpenFailed(TError& pErr, const std::wstring& pFileName)
{
    pErr.Set_OpenError(L"Ошибка открытия файла", Str_ShownName(pFileName));
}

void SetReadFailed(TError& pErr, const std::wstring& pFileName)
{
    pErr.Set(C_ERC_CommonRead, L"Ошибка чтения файла", Str_ShownName(pFileName));
}

void SetWriteFailed(TError& pErr, const std::wstring& pFileName)
{
    pErr.Set(C_ERC_CommonWrite, L"Ошибка записи файла", Str_ShownName(pFileName));
}

} // namespace

// ---- state and cursor ----

TSmartBuffer::TSmartBuffer(unsigned int pInitialCapacity) { reserve(pInitialCapacity); }

TSmartBuffer::TSmartBuffer(const TByteVector& pSrc) : TByteVector(pSrc) {}

// A null source empties the buffer and resets the cursor; assigning the buffer to itself changes
// nothing.
TSmartBuffer& TSmartBuffer::operator=(const TSmartBuffer* pSrc)
{
    if (pSrc == nullptr)
        Clear();
    else if (pSrc != this)
        *this = *pSrc;
    return *this;
}

void TSmartBuffer::Clear()
{
    TByteVector::clear();
    pvIndex = 0;
}

void TSmartBuffer::SetIndex(unsigned int pValue)
{
    // The cursor may equal size(), meaning nothing is left to read; any value beyond that throws.
    if (pValue > size())
        throw std::out_of_range("Index > size");
    pvIndex = pValue;
}

bool TSmartBuffer::IncIndex(unsigned int pShift)
{
    // Clamped to size(); summing in size_t keeps pvIndex + pShift from wrapping in 32 bits. Always
    // returns true.
    pvIndex = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(pvIndex) + pShift, size()));
    return true;
}

// Searches from the cursor onward; on a hit the cursor moves onto the found byte (not past it) and
// its index is returned, otherwise the cursor stays and -1 is returned.
int TSmartBuffer::ShiftToByte(unsigned char pByte)
{
    for (size_t i = pvIndex; i < size(); ++i) {
        if ((*this)[i] == pByte) {
            pvIndex = static_cast<uint32_t>(i);
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TSmartBuffer::RemoveToIndex()
{
    // Drops the bytes already read so the byte at the cursor becomes the first; with the cursor at
    // or past the end, everything goes.
    if (pvIndex >= size())
        Clear();
    else {
        erase(begin(), begin() + pvIndex);
        pvIndex = 0;
    }
    return true;
}

// Null when nothing is left after the cursor.
unsigned char* TSmartBuffer::GetCurPtr() { return pvIndex < size() ? data() + pvIndex : nullptr; }

// ---- appending and inserting ----

void TSmartBuffer::ReserveForBlock(size_t pCount)
{
    // Small blocks rely on the vector's own growth; only blocks over C_SmartBuffer_LargeBlock
    // reserve room for the block plus C_SmartBuffer_ReserveExtra.
    if (pCount > C_SmartBuffer_LargeBlock)
        reserve(size() + pCount + C_SmartBuffer_ReserveExtra);
}

void TSmartBuffer::InsertBytes(size_t pPos, const unsigned char* pSrc, size_t pCount, bool pReverse)
{
    if (pSrc == nullptr || pCount == 0)
        return;
    // std::less gives a total order on pointers, so testing whether pSrc points into this buffer's
    // storage is well defined even for unrelated arrays.
    const std::less<const unsigned char*> before;
    const bool inside = !empty() && !before(pSrc, data()) && before(pSrc, data() + size());
    // A source inside our own storage would move under the insertion: copy it out first.
    TByteVector own;
    if (inside) {
        own.assign(pSrc, pSrc + pCount);
        pSrc = own.data();
    }
    // Reserving may reallocate, which is why a source inside this buffer was copied out first.
    ReserveForBlock(pCount);
    // Positions past the end append.
    const auto at = begin() + static_cast<std::ptrdiff_t>(std::min(pPos, size()));
    // With pReverse the block goes in last byte first, e.g. 1, 2, 3 is inserted as 3, 2, 1.
    if (pReverse)
        insert(at, std::make_reverse_iterator(pSrc + pCount), std::make_reverse_iterator(pSrc));
    else
        insert(at, pSrc, pSrc + pCount);
}

void TSmartBuffer::Put_Buffer(const unsigned char* pBuffer, unsigned int pSize, bool pReverse)
{
    InsertBytes(size(), pBuffer, pSize, pReverse);
}

void TSmartBuffer::Put_Buffer(const void* pBuff, unsigned int pSize, bool pReverse)
{
    InsertBytes(size(), static_cast<const unsigned char*>(pBuff), pSize, pReverse);
}

void TSmartBuffer::Put_Buffer(const TByteVector& pSrc, bool pReverse)
{
    InsertBytes(size(), pSrc.data(), pSrc.size(), pReverse);
}

void TSmartBuffer::Put_Buffer(const TSmartBuffer* pSrcBuffer)
{
    if (pSrcBuffer != nullptr)
        InsertBytes(size(), pSrcBuffer->data(), pSrcBuffer->size(), false);
}

void TSmartBuffer::Put_Buffer(const TSmartBuffer& pSrcBuffer) { Put_Buffer(&pSrcBuffer); }

void TSmartBuffer::AddBuf(const TSmartBuffer* pSrc, unsigned int pStartIndex, unsigned int pColvo)
{
    // A start equal to the source size copies nothing; pColvo is cut to what the source holds
    // after pStartIndex.
    if (pSrc == nullptr || pStartIndex > pSrc->size())
        return;
    const size_t count = std::min<size_t>(pColvo, pSrc->size() - pStartIndex);
    InsertBytes(size(), pSrc->data() + pStartIndex, count, false);
}

void TSmartBuffer::AddBuf(const void* pBuff, unsigned int pSize, unsigned int pTrgPos, bool pReverse)
{
    InsertBytes(pTrgPos, static_cast<const unsigned char*>(pBuff), pSize, pReverse);
}

void TSmartBuffer::Insert_Buffer(unsigned int pPos, const unsigned char* pBuff, unsigned int pSize)
{
    InsertBytes(pPos, pBuff, pSize, false);
}

void TSmartBuffer::SetFromBuffer(const TSmartBuffer& pSource, unsigned int pSourceStartPos, unsigned int pCount)
{
    // Clear would also empty the source when it is this buffer, so a copy is taken first.
    if (&pSource == this) {
        const TSmartBuffer copy(pSource);
        SetFromBuffer(copy, pSourceStartPos, pCount);
        return;
    }
    Clear();
    AddBuf(&pSource, pSourceStartPos, pCount);
}

void TSmartBuffer::Put_BufferToIndex(TSmartBuffer* pSrcBuffer, int pSrcStartPos)
{
    if (pSrcBuffer == nullptr || pSrcStartPos < 0)
        return;
    // Copies the part of the source before its cursor, starting at pSrcStartPos; the source cursor
    // does not move.
    const size_t end = std::min<size_t>(pSrcBuffer->pvIndex, pSrcBuffer->size());
    const auto start = static_cast<size_t>(pSrcStartPos);
    if (start < end)
        InsertBytes(size(), pSrcBuffer->data() + start, end - start, false);
}

void TSmartBuffer::Put_BufferFromIndex(TSmartBuffer* pSrcBuffer, unsigned int /*pSize*/)
{
    if (pSrcBuffer == nullptr)
        return;
    // Takes everything from the source cursor to its end, then marks it all read by moving the
    // source cursor to the end.
    const size_t count = pSrcBuffer->Left();
    if (count != 0)
        InsertBytes(size(), pSrcBuffer->data() + pSrcBuffer->pvIndex, count, false);
    pSrcBuffer->pvIndex = static_cast<uint32_t>(pSrcBuffer->size());
}

bool TSmartBuffer::ReplaceLastByte(unsigned char pNewValue)
{
    if (empty())
        return false;
    back() = pNewValue;
    return true;
}

// ---- binary puts ----

void TSmartBuffer::WriteUInt(uint64_t pValue, unsigned pCount, bool pBigEndian)
{
    for (unsigned i = 0; i < pCount; ++i) {
        // Big-endian writes the high byte first: 0x1234 with pCount 2 gives 0x12, 0x34, while
        // little-endian gives 0x34, 0x12; bytes above pCount are dropped.
        const unsigned shift = 8 * (pBigEndian ? pCount - 1 - i : i);
        push_back(static_cast<unsigned char>(pValue >> shift));
    }
}

void TSmartBuffer::Put_UInt16(uint16_t pValue, bool pBigEndian) { WriteUInt(pValue, 2, pBigEndian); }
void TSmartBuffer::Put_SInt16(int16_t pValue, bool pBigEndian) { WriteUInt(static_cast<uint16_t>(pValue), 2, pBigEndian); }
void TSmartBuffer::Put_UInt32(uint32_t pValue, bool pBigEndian) { WriteUInt(pValue, 4, pBigEndian); }
void TSmartBuffer::Put_SInt32(int32_t pValue, bool pBigEndian) { WriteUInt(static_cast<uint32_t>(pValue), 4, pBigEndian); }
void TSmartBuffer::Put_UInt64(uint64_t pValue, bool pBigEndian) { WriteUInt(pValue, 8, pBigEndian); }
void TSmartBuffer::Put_SInt64(int64_t pValue, bool pBigEndian) { WriteUInt(static_cast<uint64_t>(pValue), 8, pBigEndian); }

bool TSmartBuffer::Put_Float32(float pValue, bool pBigEndian)
{
    uint32_t bits = 0;
    // The float's bit pattern, not its numeric value, is written as an integer of the same size.
    std::memcpy(&bits, &pValue, sizeof bits);
    WriteUInt(bits, 4, pBigEndian);
    return true;
}

bool TSmartBuffer::Put_Float64(double pValue, bool pBigEndian)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &pValue, sizeof bits);
    WriteUInt(bits, 8, pBigEndian);
    return true;
}

void TSmartBuffer::PutUInt64Size(uint64_t pValue, unsigned int pColvo, bool pBigEndian)
{
    // Counts over 8 are cut to 8, since a uint64_t has no more bytes.
    WriteUInt(pValue, std::min(pColvo, 8u), pBigEndian);
}

void TSmartBuffer::PutSInt64Size(int64_t pValue, unsigned int pColvo, bool pBigEndian)
{
    WriteUInt(static_cast<uint64_t>(pValue), std::min(pColvo, 8u), pBigEndian);
}

// ---- binary gets ----

uint64_t TSmartBuffer::ReadUInt(unsigned pCount, bool pBigEndian)
{
    // No bounds check here: every caller first checks Left() against pCount.
    uint64_t value = 0;
    for (unsigned i = 0; i < pCount; ++i) {
        const uint64_t byte = (*this)[pvIndex + i];
        value |= byte << (8 * (pBigEndian ? pCount - 1 - i : i));
    }
    pvIndex += pCount;
    return value;
}

template <typename T>
T TSmartBuffer::GetPlain(bool pBigEndian)
{
    // On shortage GetGuarded leaves result at its zero value and the cursor where it was, so a
    // plain get returns 0, which looks the same as a stored zero.
    T result{};
    GetGuarded(pBigEndian, result);
    return result;
}

template <typename T>
bool TSmartBuffer::GetGuarded(bool pBigEndian, T& pResult)
{
    if (Left() < sizeof(T))
        return false;
    // The value is narrowed to sizeof(T) and its bytes are copied into T; this turns the bits back
    // into a float or double and keeps the two's-complement pattern for signed types.
    const uint64_t bits = ReadUInt(sizeof(T), pBigEndian);
    if constexpr (sizeof(T) == 4) {
        const auto narrow = static_cast<uint32_t>(bits);
        std::memcpy(&pResult, &narrow, sizeof(T));
    } else if constexpr (sizeof(T) == 2) {
        const auto narrow = static_cast<uint16_t>(bits);
        std::memcpy(&pResult, &narrow, sizeof(T));
    } else if constexpr (sizeof(T) == 1) {
        pResult = static_cast<T>(bits);
    } else {
        std::memcpy(&pResult, &bits, sizeof(T));
    }
    return true;
}

// The byte order argument makes no difference for a single byte.
unsigned char TSmartBuffer::Get_Byte() { return GetPlain<unsigned char>(true); }
bool TSmartBuffer::Get_Byte(unsigned char& pResult) { return GetGuarded(true, pResult); }
uint16_t TSmartBuffer::Get_UInt16(bool pBigEndian) { return GetPlain<uint16_t>(pBigEndian); }
bool TSmartBuffer::Get_UInt16(bool pBigEndian, uint16_t& pResult) { return GetGuarded(pBigEndian, pResult); }
int16_t TSmartBuffer::Get_SInt16(bool pBigEndian) { return GetPlain<int16_t>(pBigEndian); }
bool TSmartBuffer::Get_SInt16(bool pBigEndian, int16_t& pResult) { return GetGuarded(pBigEndian, pResult); }
uint32_t TSmartBuffer::Get_UInt32(bool pBigEndian) { return GetPlain<uint32_t>(pBigEndian); }
bool TSmartBuffer::Get_UInt32(bool pBigEndian, uint32_t& pResult) { return GetGuarded(pBigEndian, pResult); }
int32_t TSmartBuffer::Get_SInt32(bool pBigEndian) { return GetPlain<int32_t>(pBigEndian); }
bool TSmartBuffer::Get_SInt32(bool pBigEndian, int32_t& pResult) { return GetGuarded(pBigEndian, pResult); }
uint64_t TSmartBuffer::Get_UInt64(bool pBigEndian) { return GetPlain<uint64_t>(pBigEndian); }
bool TSmartBuffer::Get_UInt64(bool pBigEndian, uint64_t& pResult) { return GetGuarded(pBigEndian, pResult); }
int64_t TSmartBuffer::Get_SInt64(bool pBigEndian) { return GetPlain<int64_t>(pBigEndian); }
bool TSmartBuffer::Get_SInt64(bool pBigEndian, int64_t& pResult) { return GetGuarded(pBigEndian, pResult); }
float TSmartBuffer::Get_Float32(bool pBigEndian) { return GetPlain<float>(pBigEndian); }
bool TSmartBuffer::Get_Float32(bool pBigEndian, float& pResult) { return GetGuarded(pBigEndian, pResult); }
double TSmartBuffer::Get_Float64(bool pBigEndian) { return GetPlain<double>(pBigEndian); }
bool TSmartBuffer::Get_Float64(bool pBigEndian, double& pResult) { return GetGuarded(pBigEndian, pResult); }

uint64_t TSmartBuffer::GetUInt64Size(unsigned int pColvo, bool pBigEndian)
{
    // More than 8 bytes cannot fit the result and throws; a shortage returns 0 and leaves the
    // cursor.
    if (pColvo > 8)
        throw std::out_of_range("Size too big");
    if (Left() < pColvo)
        return 0;
    return ReadUInt(pColvo, pBigEndian);
}

int64_t TSmartBuffer::GetSInt64Size(unsigned int pColvo, bool pBigEndian)
{
    if (pColvo > 8)
        throw std::out_of_range("Size too big");
    // Zero bytes would make bits - 1 wrap below, hence the early 0.
    if (pColvo == 0 || Left() < pColvo)
        return 0;
    uint64_t value = ReadUInt(pColvo, pBigEndian);
    const unsigned bits = 8 * pColvo;
    // Sign extension from the top bit read: the two bytes 0xFF 0xFE read big-endian give 0xFFFE,
    // bit 15 is set, so the upper 48 bits are filled and -2 is returned.
    if (bits < 64 && (value >> (bits - 1)) != 0)
        value |= ~uint64_t{0} << bits;
    return static_cast<int64_t>(value);
}

uint16_t TSmartBuffer::Inspect_Word(bool pBigEndian) const
{
    // Peeks at the next two bytes without moving the cursor; 0 when fewer than two remain.
    if (Left() < 2)
        return 0;
    const unsigned a = (*this)[pvIndex];
    const unsigned b = (*this)[pvIndex + 1];
    return static_cast<uint16_t>(pBigEndian ? (a << 8 | b) : (b << 8 | a));
}

// ---- strings ----

void TSmartBuffer::Put_StrAnsi(const AnsiString& pStr) { InsertBytes(size(), reinterpret_cast<const unsigned char*>(pStr.data()), pStr.size(), false); }

void TSmartBuffer::Put_StrU16(const UnicodeString& pStr, bool pBigEndian)
{
    for (const wchar_t c : pStr) {
        const auto cp = static_cast<uint32_t>(c);
        // Code points above 0xFFFF are split into a surrogate pair: 0x1F600 gives 0xD83D and then
        // 0xDE00. Values over 0x10FFFF keep only their low 16 bits.
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            WriteUInt(0xD800 + ((cp - 0x10000) >> 10), 2, pBigEndian);
            WriteUInt(0xDC00 + ((cp - 0x10000) & 0x3FF), 2, pBigEndian);
        } else {
            WriteUInt(cp & 0xFFFF, 2, pBigEndian);
        }
    }
}

AnsiString TSmartBuffer::Get_AStr(unsigned int pSize)
{
    AnsiString result;
    Get_AStr(pSize, result);
    return result;
}

bool TSmartBuffer::Get_AStr(unsigned int pSize, AnsiString& pResult)
{
    // pSize counts bytes; on shortage pResult is left untouched and false is returned.
    if (Left() < pSize)
        return false;
    pResult.assign(reinterpret_cast<const char*>(data()) + pvIndex, pSize);
    pvIndex += pSize;
    return true;
}

U16String TSmartBuffer::Get_StrU16(unsigned int pSize, bool pBigEndian)
{
    U16String result;
    Get_StrU16(pSize, pBigEndian, result);
    return result;
}

bool TSmartBuffer::Get_StrU16(unsigned int pSize, bool pBigEndian, U16String& pResult)
{
    // pSize counts 16-bit units, so 2 * pSize bytes must remain.
    if (Left() / 2 < pSize)
        return false;
    U16String units(pSize, u'\0');
    for (auto& unit : units)
        unit = static_cast<char16_t>(ReadUInt(2, pBigEndian));
    pResult = std::move(units);
    return true;
}

UnicodeString TSmartBuffer::Get_StrU16AsWStr(unsigned int pSize, bool pBigEndian)
{
    UnicodeString result;
    Get_StrU16AsWStr(pSize, pBigEndian, result);
    return result;
}

bool TSmartBuffer::Get_StrU16AsWStr(unsigned int pSize, bool pBigEndian, UnicodeString& pResult)
{
    U16String units;
    if (!Get_StrU16(pSize, pBigEndian, units))
        return false;
    UnicodeString text;
    text.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // A high surrogate followed by a low one becomes one character; any other unit, including
        // an unpaired surrogate, is copied as it is.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            text += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            text += static_cast<wchar_t>(u);
        }
    }
    pResult = std::move(text);
    return true;
}

unsigned int TSmartBuffer::Get_Bytes(void* pResult, unsigned int pCapacity, int pSize)
{
    // A pSize of 0 or less takes everything left; both checks throw before anything is copied or
    // the cursor moves.
    const size_t count = pSize <= 0 ? Left() : static_cast<size_t>(pSize);
    if (count > Left())
        throw std::out_of_range("pSize > size()");
    if (count > pCapacity)
        throw std::out_of_range("pSize > capacity");
    if (count != 0)
        std::memcpy(pResult, data() + pvIndex, count);
    pvIndex += static_cast<uint32_t>(count);
    return static_cast<unsigned int>(count);
}

bool TSmartBuffer::Get_Bytes(TByteVector& pResult, unsigned int pSize)
{
    if (Left() < pSize)
        return false;
    try {
        // Reserves extra room beyond pSize; a failed allocation returns false with the cursor
        // unmoved.
        if (pResult.capacity() < pSize)
            pResult.reserve(static_cast<size_t>(pSize) + C_SmartBuffer_ReserveExtra);
        pResult.assign(begin() + pvIndex, begin() + pvIndex + pSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    pvIndex += pSize;
    return true;
}

bool TSmartBuffer::Get_Bytes(TSmartBuffer& pResult, unsigned int pSize)
{
    if (Left() < pSize)
        return false;
    // Appends to pResult rather than replacing its contents.
    pResult.InsertBytes(pResult.size(), data() + pvIndex, pSize, false);
    pvIndex += pSize;
    return true;
}

// ---- comparison and inspection ----

bool TSmartBuffer::Compare(const void* pBuf, int pSize) const
{
    // Whole-buffer comparison: pSize must equal size() exactly; a null pBuf matches only an empty
    // buffer with pSize 0.
    if (pSize < 0 || static_cast<size_t>(pSize) != size())
        return false;
    return pSize == 0 || (pBuf != nullptr && std::memcmp(data(), pBuf, size()) == 0);
}

bool TSmartBuffer::Compare(const TSmartBuffer* pSrc) const
{
    return pSrc != nullptr && static_cast<const TByteVector&>(*pSrc) == static_cast<const TByteVector&>(*this);
}

bool TSmartBuffer::Compare(unsigned int Pos, unsigned int pCount, const void* pSample) const
{
    // Summing in size_t keeps Pos + pCount from wrapping; a range reaching past the end gives
    // false.
    if (static_cast<size_t>(Pos) + pCount > size())
        return false;
    return pCount == 0 || (pSample != nullptr && std::memcmp(data() + Pos, pSample, pCount) == 0);
}

bool TSmartBuffer::CompareFromIndex(const void* pBuf, int pSize) const
{
    // Compares the next pSize bytes at the cursor without moving it.
    if (pSize < 0 || Left() < static_cast<size_t>(pSize))
        return false;
    return pSize == 0 || (pBuf != nullptr && std::memcmp(data() + pvIndex, pBuf, static_cast<size_t>(pSize)) == 0);
}

bool TSmartBuffer::InspectLast(const void* pSign, unsigned int pSize) const
{
    // Checks whether the buffer ends with the bytes of pSign; a null pSign gives false even for
    // pSize 0.
    if (pSign == nullptr || size() < pSize)
        return false;
    return pSize == 0 || std::memcmp(data() + size() - pSize, pSign, pSize) == 0;
}

bool TSmartBuffer::Inspect_AsciiDigits(unsigned int pPos, unsigned int pCount) const
{
    // The range is clipped at the end, so digits all the way to the end give true even when pCount
    // reaches past it; a range that starts past the end gives false.
    if (pCount == 0 || pPos >= size())
        return false;
    const size_t end = std::min<size_t>(static_cast<size_t>(pPos) + pCount, size());
    return std::all_of(begin() + pPos, begin() + static_cast<std::ptrdiff_t>(end),
                       [](unsigned char b) { return b >= '0' && b <= '9'; });
}

bool TSmartBuffer::IsContains_ASCIIStr() const
{
    return std::none_of(begin(), end(), IsControlNotSpace);
}

// ---- text forms ----

UnicodeString TSmartBuffer::GetAsHexString(unsigned int pMaxLen) const
{
    return HexOf(data(), std::min<size_t>(size(), pMaxLen));
}

UnicodeString TSmartBuffer::GetAsHexString(unsigned int pStartPos, int pCount) const
{
    if (pStartPos >= size() || pCount <= 0)
        return UnicodeString();
    return HexOf(data() + pStartPos, std::min<size_t>(size() - pStartPos, static_cast<size_t>(pCount)));
}

UnicodeString TSmartBuffer::GetHexStrAroundIndex(unsigned int pAroundShift, bool pIncludeIndexValue) const
{
    UnicodeString s;
    if (pIncludeIndexValue)
        s = L"Pos = " + std::to_wstring(pvIndex) + L" ";
    const size_t index = std::min<size_t>(pvIndex, size());
    // Shows up to pAroundShift bytes before the cursor, then " ^ ", then up to pAroundShift + 1
    // bytes from the cursor: cursor 5 and shift 2 give bytes 3 and 4, the marker, then bytes 5 to
    // 7.
    const size_t start = index > pAroundShift ? index - pAroundShift : 0;
    if (start < index)
        s += HexOf(data() + start, index - start);
    s += L" ^ ";
    if (index < size())
        s += HexOf(data() + index, std::min<size_t>(size() - index, static_cast<size_t>(pAroundShift) + 1));
    return s;
}

AnsiString TSmartBuffer::GetAsAsciiStr(unsigned int pMaxLen) const
{
    // A pMaxLen of 0 means no limit; "..." is added when the output was cut short.
    const size_t count = pMaxLen == 0 ? size() : std::min<size_t>(size(), pMaxLen);
    AnsiString s;
    s.reserve(count + 3);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = (*this)[i];
        s += static_cast<char>(IsControlNotSpace(b) ? C_Substitute : b);
    }
    if (count < size())
        s += "...";
    return s;
}

UnicodeString TSmartBuffer::GetAsAsciiStrW(unsigned int pMaxLen, bool pWithElipsis) const
{
    const size_t count = pMaxLen == 0 ? size() : std::min<size_t>(size(), pMaxLen);
    UnicodeString s;
    s.reserve(count + 3);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = (*this)[i];
        s += IsControlNotSpace(b) ? C_SubstituteW : static_cast<wchar_t>(b);
    }
    if (count < size() && pWithElipsis)
        s += L"...";
    return s;
}

AnsiString TSmartBuffer::GetAsAsciiStr(unsigned int pStartPos, unsigned int pMaxLen, bool pOnlyVisible) const
{
    if (pMaxLen == 0 || pStartPos >= size())
        return AnsiString();
    const size_t count = std::min<size_t>(pMaxLen, size() - pStartPos);
    AnsiString s;
    s.reserve(count);
    for (size_t i = pStartPos; i < pStartPos + count; ++i) {
        const unsigned char b = (*this)[i];
        // Only bytes below 0x20 are replaced here, CR, LF and tab included, and only when
        // pOnlyVisible is set; no ellipsis is added.
        s += static_cast<char>(pOnlyVisible && b < 0x20 ? C_Substitute : b);
    }
    return s;
}

bool TSmartBuffer::SetFromHexString(const UnicodeString& pStr)
{
    Clear();
    return Put_BytesFromHEXString(pStr);
}

bool TSmartBuffer::SetFromAsciiStr(const AnsiString& pSrc)
{
    Clear();
    Put_StrAnsi(pSrc);
    return true;
}

bool TSmartBuffer::Put_BytesFromHEXString(const UnicodeString& pStr)
{
    // Characters that are not hex digits are skipped, so "0A ff" gives 0x0A, 0xFF, while "1 2"
    // gives 0x01, 0x02 because the space after "1" is consumed as its pair. Always returns true.
    for (size_t i = 0; i < pStr.size(); ++i) {
        const int high = Str_HexSymbolToNum(pStr[i]);
        if (high < 0)
            continue;
        // The character after a digit is taken whatever it is: a lone digit stands for one byte.
        const int low = i + 1 < pStr.size() ? Str_HexSymbolToNum(pStr[++i]) : -1;
        push_back(static_cast<unsigned char>(low < 0 ? high : high * 16 + low));
    }
    return true;
}

void TSmartBuffer::Convert8Nto7E()
{
    // Sets bit 7 so that the byte holds an even number of ones: 0x01 has one low bit set and
    // becomes 0x81, while 0x03 has two and stays 0x03.
    for (unsigned char& b : *this) {
        unsigned ones = 0;
        for (unsigned bit = 0; bit < 7; ++bit)
            ones += (b >> bit) & 1u;
        b = static_cast<unsigned char>((b & 0x7F) | ((ones & 1u) << 7));
    }
}

void TSmartBuffer::Convert7Eto8N()
{
    // Clears bit 7 of every byte, removing the bit Convert8Nto7E sets.
    for (unsigned char& b : *this)
        b &= 0x7F;
}

// ---- read-bound check ----

bool TSmartBuffer::SetShortage(TError& pErr, unsigned int pNeededLen, const UnicodeString& pMet) const
{
    // Records a no-data error whose CtxCode is how many bytes the read lacks, capped at INT32_MAX;
    // it always returns false, so a caller can return its result directly.
    TError::Item* item = pErr.Set_NoData(pMet, UnicodeString());
    item->CtxCode = static_cast<int32_t>(std::min<size_t>(pNeededLen - Left(), INT32_MAX));
    return false;
}

// ---- files ----

namespace {

// Reads pCount bytes (all of them when pWhole) from pOffset into pResult; the errors of both loads.
bool ReadFileBytes(TError& pErr, const std::wstring& pFileName, std::streamoff pOffset, uint32_t pCount, bool pWhole,
                   TByteVector& pResult)
{
    std::error_code folderCheck;
    // A folder is reported as an open failure even when the stream opened on it.
    const bool isFolder = std::filesystem::is_directory(PathOf(pFileName), folderCheck);
    std::ifstream file(PathOf(pFileName), std::ios::binary);
    if (isFolder || !file.is_open()) {
        SetOpenFailed(pErr, pFileName);
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    if (fileSize < 0) {
        SetReadFailed(pErr, pFileName);
        return false;
    }
    // A negative offset always fails; an offset at or past the end fails only when bytes are
    // wanted, so offset 0 on an empty file, or a pCount of 0, succeeds with nothing read.
    if (pOffset < 0 || (pOffset > 0 && pOffset >= fileSize && (pWhole || pCount != 0))) {
        pErr.Set_InvalidData(L"Смещение превышает размер файла",
                             L"FileSize=" + std::to_wstring(fileSize) + L", Offset = " + std::to_wstring(pOffset));
        return false;
    }
    const auto rest = static_cast<uint64_t>(fileSize - pOffset);
    // The size limit applies only to whole-file loads; a partial load is bounded by pCount.
    if (pWhole && rest > C_SmartBuffer_MaxFileSize) {
        pErr.Set(C_ERC_LimitExceeded, L"Файл слишком велик", pFileName);
        return false;
    }
    const uint64_t count = pWhole ? rest : std::min<uint64_t>(pCount, rest);
    // Read into a separate vector so that pResult changes only on success.
    TByteVector bytes(count);
    if (count != 0) {
        file.seekg(pOffset, std::ios::beg);
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        // The file may have shrunk since its size was taken.
        if (!file || static_cast<uint64_t>(file.gcount()) != count) {
            SetReadFailed(pErr, pFileName);
            return false;
        }
    }
    pResult = std::move(bytes);
    return true;
}

} // namespace

bool TSmartBuffer::LoadFromFile(TError& pErr, const std::wstring& pFileName)
{
    try {
        // Cleared before reading, so any failure leaves the buffer empty with its cursor at 0.
        Clear();
        return ReadFileBytes(pErr, pFileName, 0, 0, true, *this);
    } catch (const std::exception& e) {
        Clear();
        pErr.Set_Exception(e, L"TSmartBuffer::LoadFromFile");
        return false;
    }
}

bool TSmartBuffer::LoadFromFile(TError& pErr, const std::wstring& pFileName, std::streamoff pOffset, uint32_t pSize)
{
    try {
        Clear();
        return ReadFileBytes(pErr, pFileName, pOffset, pSize, false, *this);
    } catch (const std::exception& e) {
        Clear();
        pErr.Set_Exception(e, L"TSmartBuffer::LoadFromFile");
        return false;
    }
}

bool TSmartBuffer::SaveToFile(TError& pErr, const std::wstring& pFileName) const
{
    return SaveToFilePart(pErr, pFileName, 0, 0);
}

bool TSmartBuffer::SaveToFilePart(TError& pErr, const std::wstring& pFileName, std::streamoff pOffset,
                                  uint32_t pSize) const
{
    try {
        if (pOffset < 0) {
            pErr.Set_InvalidData(L"Недопустимое смещение в файле", L"Offset = " + std::to_wstring(pOffset));
            return false;
        }
        // A pSize of 0, or one larger than the buffer, writes the whole buffer.
        const size_t count = pSize > 0 && pSize <= size() ? pSize : size();
        // Opened with truncation, so the file's earlier contents are discarded before the write at
        // pOffset.
        std::ofstream file(PathOf(pFileName), std::ios::binary | std::ios::trunc);
        if (!file.is_open()) {
            SetOpenFailed(pErr, pFileName);
            return false;
        }
        file.seekp(pOffset, std::ios::beg);
        file.write(reinterpret_cast<const char*>(data()), static_cast<std::streamsize>(count));
        // Closing before the stream is tested makes an error while flushing the last data count as
        // a write failure.
        file.close();
        if (!file) {
            SetWriteFailed(pErr, pFileName);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSmartBuffer::SaveToFile");
        return false;
    }
}

bool TSmartBuffer::AppendToFile(TError& pErr, const std::wstring& pFileName) const
{
    try {
        // Append mode puts the bytes after the existing contents and creates the file when it does
        // not exist.
        std::ofstream file(PathOf(pFileName), std::ios::binary | std::ios::app);
        if (!file.is_open()) {
            SetOpenFailed(pErr, pFileName);
            return false;
        }
        file.write(reinterpret_cast<const char*>(data()), static_cast<std::streamsize>(size()));
        file.close();
        if (!file) {
            SetWriteFailed(pErr, pFileName);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSmartBuffer::SaveToFile");
        return false;
    }
}

} // namespace Korvel::System
