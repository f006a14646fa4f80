#pragma once

// The byte sequence every encoder and parser works on: a growable byte vector with one read index.
// Puts append at the end; gets read at the index and advance it. Multi-byte puts and gets take
// pBigEndian: true = most significant byte first (the order of DLMS, A-XDR and ZRS).
//
// Parsers call CheckLeft before the plain gets, which do not report shortage themselves. A plain
// get that finds too few bytes still never reads outside the buffer: it returns 0 (an empty
// string) and leaves the index where it was. Guarded gets answer false and leave their output and
// the index unchanged.

#include <cstdint>
#include <ios>
#include <string>

#include "zr_datetime.h"
#include "zr_error.h"
#include "zr_strings.h"

namespace Korvel::System {

class TSmartBuffer : public TByteVector {
private:
    uint32_t pvPushedIndexColvo = 0;
    uint32_t pvIndex = 0;

    size_t Left() const { return size() > pvIndex ? size() - pvIndex : 0; }
    // Appends or inserts bytes that may lie inside this very buffer.
    void InsertBytes(size_t pPos, const unsigned char* pSrc, size_t pCount, bool pReverse);
    void ReserveForBlock(size_t pCount);
    uint64_t ReadUInt(unsigned pCount, bool pBigEndian); // caller has checked the bytes left
    void WriteUInt(uint64_t pValue, unsigned pCount, bool pBigEndian);
    template <typename T>
    T GetPlain(bool pBigEndian);
    template <typename T>
    bool GetGuarded(bool pBigEndian, T& pResult);
    // Pushes C_ERC_NoData for a failed CheckLeft; always false.
    bool SetShortage(TError& pErr, unsigned int pNeededLen, const UnicodeString& pMet) const;

public:
    TSmartBuffer() = default;
    explicit TSmartBuffer(unsigned int pInitialCapacity);
    TSmartBuffer(const TByteVector& pSrc);
    TSmartBuffer(const TSmartBuffer&) = default;
    TSmartBuffer& operator=(const TSmartBuffer&) = default;
    TSmartBuffer& operator=(const TSmartBuffer* pSrc);

    // ---- state and cursor ----
    void Clear();
    void Reset() { Clear(); }
    void clear() { Clear(); }
    unsigned int GetSize() const { return static_cast<unsigned int>(size()); }
    unsigned int GetIndex() const { return pvIndex; }
    unsigned int GetSizeLeft() const { return static_cast<unsigned int>(Left()); }
    void SetIndex(unsigned int pValue); // throws std::out_of_range "Index > size"
    bool IncIndex(unsigned int pShift);
    int ShiftToByte(unsigned char pByte);
    bool RemoveToIndex();
    unsigned char* Get_StartBuff() { return data(); }
    unsigned char* GetCurPtr();

    // ---- appending and inserting (the index does not move) ----
    void Put_Byte(unsigned char pByte) { push_back(pByte); }
    void Put_Buffer(const unsigned char* pBuffer, unsigned int pSize, bool pReverse);
    void Put_Buffer(const void* pBuff, unsigned int pSize, bool pReverse);
    void Put_Buffer(const TByteVector& pSrc, bool pReverse);
    void Put_Buffer(const TSmartBuffer* pSrcBuffer);
    void Put_Buffer(const TSmartBuffer& pSrcBuffer);
    void AddBuf(const TSmartBuffer* pSrc, unsigned int pStartIndex, unsigned int pColvo);
    void AddBuf(const void* pBuff, unsigned int pSize, unsigned int pTrgPos, bool pReverse);
    void Insert_Buffer(unsigned int pPos, const unsigned char* pBuff, unsigned int pSize);
    void SetFromBuffer(const TSmartBuffer& pSource, unsigned int pSourceStartPos, unsigned int pCount);
    void Put_BufferToIndex(TSmartBuffer* pSrcBuffer, int pSrcStartPos);
    // Always takes the source's whole rest; pSize is accepted for the callers and does not limit it.
    void Put_BufferFromIndex(TSmartBuffer* pSrcBuffer, unsigned int pSize);
    bool ReplaceLastByte(unsigned char pNewValue);

    // ---- binary puts ----
    void Put_UInt16(uint16_t pValue, bool pBigEndian);
    void Put_SInt16(int16_t pValue, bool pBigEndian);
    void Put_UInt32(uint32_t pValue, bool pBigEndian);
    void Put_SInt32(int32_t pValue, bool pBigEndian);
    void Put_UInt64(uint64_t pValue, bool pBigEndian);
    void Put_SInt64(int64_t pValue, bool pBigEndian);
    bool Put_Float32(float pValue, bool pBigEndian);
    bool Put_Float64(double pValue, bool pBigEndian);
    void PutUInt64Size(uint64_t pValue, unsigned int pColvo, bool pBigEndian);
    void PutSInt64Size(int64_t pValue, unsigned int pColvo, bool pBigEndian);

    // ---- binary gets ----
    unsigned char Get_Byte();
    bool Get_Byte(unsigned char& pResult);
    uint16_t Get_UInt16(bool pBigEndian);
    bool Get_UInt16(bool pBigEndian, uint16_t& pResult);
    int16_t Get_SInt16(bool pBigEndian);
    bool Get_SInt16(bool pBigEndian, int16_t& pResult);
    uint32_t Get_UInt32(bool pBigEndian);
    bool Get_UInt32(bool pBigEndian, uint32_t& pResult);
    int32_t Get_SInt32(bool pBigEndian);
    bool Get_SInt32(bool pBigEndian, int32_t& pResult);
    uint64_t Get_UInt64(bool pBigEndian);
    bool Get_UInt64(bool pBigEndian, uint64_t& pResult);
    int64_t Get_SInt64(bool pBigEndian);
    bool Get_SInt64(bool pBigEndian, int64_t& pResult);
    float Get_Float32(bool pBigEndian);
    bool Get_Float32(bool pBigEndian, float& pResult);
    double Get_Float64(bool pBigEndian);
    bool Get_Float64(bool pBigEndian, double& pResult);
    // pColvo above 8 throws std::out_of_range "Size too big".
    uint64_t GetUInt64Size(unsigned int pColvo, bool pBigEndian);
    int64_t GetSInt64Size(unsigned int pColvo, bool pBigEndian);
    uint16_t Inspect_Word(bool pBigEndian) const;

    // ---- strings ----
    void Put_StrAnsi(const AnsiString& pStr);
    // Characters above U+FFFF are written as UTF-16 surrogate pairs.
    void Put_StrU16(const UnicodeString& pStr, bool pBigEndian);
    AnsiString Get_AStr(unsigned int pSize);
    bool Get_AStr(unsigned int pSize, AnsiString& pResult);
    U16String Get_StrU16(unsigned int pSize, bool pBigEndian);
    bool Get_StrU16(unsigned int pSize, bool pBigEndian, U16String& pResult);
    // Reads pSize 16-bit units; a valid surrogate pair becomes one character.
    UnicodeString Get_StrU16AsWStr(unsigned int pSize, bool pBigEndian);
    bool Get_StrU16AsWStr(unsigned int pSize, bool pBigEndian, UnicodeString& pResult);
    // Copies into a raw destination of pCapacity bytes: pSize <= 0 means all bytes left. Throws
    // std::out_of_range "pSize > size()" past the bytes left and "pSize > capacity" when the
    // destination is too small; nothing is copied then.
    unsigned int Get_Bytes(void* pResult, unsigned int pCapacity, int pSize);
    bool Get_Bytes(TByteVector& pResult, unsigned int pSize);
    bool Get_Bytes(TSmartBuffer& pResult, unsigned int pSize);

    // ---- comparison and inspection (the index does not move) ----
    bool Compare(const void* pBuf, int pSize) const;
    bool Compare(const TSmartBuffer* pSrc) const;
    bool Compare(unsigned int Pos, unsigned int pCount, const void* pSample) const;
    bool CompareFromIndex(const void* pBuf, int pSize) const;
    bool InspectLast(const void* pSign, unsigned int pSize) const;
    bool Inspect_AsciiDigits(unsigned int pPos, unsigned int pCount) const;
    bool IsContains_ASCIIStr() const;

    // ---- text forms ----
    UnicodeString GetAsHexString(unsigned int pMaxLen) const;
    UnicodeString GetAsHexString(unsigned int pStartPos, int pCount) const;
    UnicodeString GetHexStrAroundIndex(unsigned int pAroundShift, bool pIncludeIndexValue) const;
    AnsiString GetAsAsciiStr(unsigned int pMaxLen) const;
    UnicodeString GetAsAsciiStrW(unsigned int pMaxLen, bool pWithElipsis) const;
    AnsiString GetAsAsciiStr(unsigned int pStartPos, unsigned int pMaxLen, bool pOnlyVisible) const;
    bool SetFromHexString(const UnicodeString& pStr);
    bool SetFromAsciiStr(const AnsiString& pSrc);
    bool Put_BytesFromHEXString(const UnicodeString& pStr);
    void Convert8Nto7E();
    void Convert7Eto8N();

    // ---- read-bound check: pushes C_ERC_NoData with the missing byte count as CtxCode ----
    // Decoders call it before every read, so the success path builds no text.
    bool CheckLeft(TError& pErr, unsigned int pNeededLen, const std::wstring& sMet) const
    {
        return Left() >= pNeededLen || SetShortage(pErr, pNeededLen, sMet);
    }
    bool CheckLeft(TError& pErr, unsigned int pNeededLen, const wchar_t* sMet) const
    {
        return Left() >= pNeededLen || SetShortage(pErr, pNeededLen, sMet != nullptr ? sMet : L"");
    }

    // ---- files (binary) ----
    bool LoadFromFile(TError& pErr, const std::wstring& pFileName);
    bool LoadFromFile(TError& pErr, const std::wstring& pFileName, std::streamoff pOffset, uint32_t pSize);
    bool SaveToFile(TError& pErr, const std::wstring& pFileName) const;
    bool SaveToFilePart(TError& pErr, const std::wstring& pFileName, std::streamoff pOffset, uint32_t pSize) const;
    bool AppendToFile(TError& pErr, const std::wstring& pFileName) const;

    // ---- A-XDR ----
    // The one A-XDR length codec. Shortest valid form: 0..127 one byte, else 81..84 and that many
    // big-endian bytes (XDR_GetLengthSize gives the size). A length above 2^32-1 cannot be encoded:
    // C_ERC_Encode, nothing appended. Reading takes at most four length bytes; a lone 0x80 reads as 128.
    bool XDR_PutSize(TError& pErr, uint64_t pSize);
    bool XDR_GetSize(TError& pErr, unsigned int& pResult);
    bool XDR_PutOctetString(TError& pErr, const TByteVector& pSrc);
    // The tag has been read by the caller; the length is checked against the bytes left first.
    bool XDR_GetOctetString(TError& pErr, TByteVector& pResult);
    void XDR_PutSInt8(int8_t pValue);
    void XDR_PutSInt16(int16_t pValue);
    void XDR_PutSInt32(int32_t pValue);
    void XDR_PutSInt64(int64_t pValue);
    void XDR_PutUInt8(uint8_t pValue);
    void XDR_PutUInt16(uint16_t pValue);
    void XDR_PutUInt32(uint32_t pValue);
    void XDR_PutUInt64(uint64_t pValue);

    // ---- OBIS: six bytes A..F, the 48-bit number A*2^40 + ... + F ----
    void DLMS_Put_Obis(int64_t pObisAsInt);
    uint64_t DLMS_Get_Obis();

    // ---- DLMS date (5 octets), time (4) and date-time (12) ----
    void DLMS_Put_Date(const TDateTime& pVal);
    void DLMS_Put_Time(const TDateTime& pVal);
    void DLMS_Put_DateTime(const TDateTime& pVal);
    // pCount 0 means the bytes left; it must be 4, 5 or 12 and that many bytes must be left,
    // else false without reading. The bytes are consumed even when a field is out of range.
    bool DLMS_GetDateTime(TDateTime& pResult, unsigned int pCount);
    bool DLMS_IsDateTimeTraits();

    // ---- LLC header of DLMS over HDLC ----
    void AddLLC(bool pIsReceive);
    void SkipLLC();

    // ---- checksums; pCRCType 0 MODBUS, 1 HDLC, 2 ARC, 3 USB ----
    uint16_t CalcCRC16(int pCRCType, unsigned int pStart, unsigned int pCount) const;
    uint16_t CalcCRC16_HDLC(int pStartPos, int pCount) const;
    uint16_t CalcCRC16_MODBUS(int pStartPos, int pCount) const;
    uint16_t CalcCRC16_USB(int pStartPos, int pCount) const;
    // CRC from pStart to the end, appended low byte first (high first with pSwapBytes); false and
    // nothing appended for an unknown type or a start at or past the end.
    bool AddCRC16(unsigned int pCRCType, unsigned int pStart, bool pSwapBytes);
    bool AddCRC16_HDLC(unsigned int pStart, bool pSwapBytes);
    bool AddCRC16_MODBUS(unsigned int pStart, bool pSwapBytes);
    void AddCRC8_Cumulative(unsigned int pStartPos);

    // ---- IP text to bytes ----
    bool Put_IP4StringAsBytes(const std::wstring& pIPv4Str);
    bool Put_IP6StringAsBytes(const std::wstring& pIPv6Str);
};

} // namespace Korvel::System
