/*
 * Builds A-XDR data in one byte vector: each public method appends a tag byte and its value and
 * returns the writer, so calls chain. Array and Structure write only the tag and the count, and
 * the caller must then write that many elements. Counts and lengths go through Length, and
 * fixed-size numbers through BigEndian.
 */
#include "test_axdr.h"

#include <cstring>

namespace Korvel::Test {

void T_AxdrWriter::BigEndian(uint64_t pValue, unsigned pSize)
{
    // Most significant byte first, with i running from pSize-1 down to 0: 0x1234 with size 2 gives
    // 12 34.
    for (unsigned i = pSize; i-- > 0;)
        pvBytes.push_back(static_cast<uint8_t>(pValue >> (8 * i)));
}

void T_AxdrWriter::Length(std::size_t pLength)
{
    // Below 0x80 the length is its own byte. Otherwise 0x80 plus the count of length bytes comes
    // first, then those bytes: 200 gives 81 C8, and 300 gives 82 01 2C.
    if (pLength < 0x80) {
        pvBytes.push_back(static_cast<uint8_t>(pLength));
        return;
    }
    unsigned size = 1;
    while (size < sizeof(pLength) && (pLength >> (8 * size)) != 0)
        ++size;
    pvBytes.push_back(static_cast<uint8_t>(0x80 | size));
    BigEndian(pLength, size);
}

T_AxdrWriter& T_AxdrWriter::Null()
{
    pvBytes.push_back(C_Tag_Null);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Array(std::size_t pCount)
{
    pvBytes.push_back(C_Tag_Array);
    Length(pCount);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Structure(std::size_t pCount)
{
    pvBytes.push_back(C_Tag_Structure);
    Length(pCount);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Boolean(bool pValue)
{
    pvBytes.push_back(C_Tag_Boolean);
    pvBytes.push_back(pValue ? 0xFF : 0x00);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::DoubleLong(int32_t pValue)
{
    pvBytes.push_back(C_Tag_DoubleLong);
    // Negative values go out as two's complement: -1 gives FF FF FF FF.
    BigEndian(static_cast<uint32_t>(pValue), 4);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::DoubleLongUnsigned(uint32_t pValue)
{
    pvBytes.push_back(C_Tag_DoubleLongUnsigned);
    BigEndian(pValue, 4);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::OctetString(const Korvel::System::TByteVector& pValue)
{
    pvBytes.push_back(C_Tag_OctetString);
    Length(pValue.size());
    pvBytes.insert(pvBytes.end(), pValue.begin(), pValue.end());
    return *this;
}

T_AxdrWriter& T_AxdrWriter::VisibleString(const std::string& pValue)
{
    pvBytes.push_back(C_Tag_VisibleString);
    Length(pValue.size());
    pvBytes.insert(pvBytes.end(), pValue.begin(), pValue.end());
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Integer(int8_t pValue)
{
    pvBytes.push_back(C_Tag_Integer);
    pvBytes.push_back(static_cast<uint8_t>(pValue));
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Long(int16_t pValue)
{
    pvBytes.push_back(C_Tag_Long);
    BigEndian(static_cast<uint16_t>(pValue), 2);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Unsigned(uint8_t pValue)
{
    pvBytes.push_back(C_Tag_Unsigned);
    pvBytes.push_back(pValue);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::LongUnsigned(uint16_t pValue)
{
    pvBytes.push_back(C_Tag_LongUnsigned);
    BigEndian(pValue, 2);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Long64Unsigned(uint64_t pValue)
{
    pvBytes.push_back(C_Tag_Long64Unsigned);
    BigEndian(pValue, 8);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Enum(uint8_t pValue)
{
    pvBytes.push_back(C_Tag_Enum);
    pvBytes.push_back(pValue);
    return *this;
}

T_AxdrWriter& T_AxdrWriter::BitString(const std::string& pBits)
{
    pvBytes.push_back(C_Tag_BitString);
    // The length counts bits, not bytes. The last byte is padded with zero bits, and any character
    // other than '1' counts as 0: "101" gives length 3 and the byte A0.
    Length(pBits.size());
    for (std::size_t start = 0; start < pBits.size(); start += 8) {
        uint8_t byte = 0;
        for (std::size_t i = 0; i < 8; ++i)
            if (start + i < pBits.size() && pBits[start + i] == '1')
                byte = static_cast<uint8_t>(byte | (0x80 >> i));
        pvBytes.push_back(byte);
    }
    return *this;
}

T_AxdrWriter& T_AxdrWriter::Float32(float pValue)
{
    uint32_t bits = 0;
    // memcpy takes the float's bit pattern unchanged, which is then written big-endian like any
    // 32-bit number.
    std::memcpy(&bits, &pValue, sizeof(bits));
    pvBytes.push_back(C_Tag_Float32);
    BigEndian(bits, 4);
    return *this;
}

} // namespace Korvel::Test
