#pragma once

// The test meter's own A-XDR encoder (IEC 62056-5-3 data, tag byte first, lengths and counts in the
// variable-length form). Written apart from the library's codec on purpose: the tests compare the two.

#include <cstdint>
#include <string>

#include "zr_strings.h"

namespace Korvel::Test {

// The A-XDR type tags the test meter writes and reads.
enum E_TestAxdrTag : uint8_t {
    C_Tag_Null = 0,
    C_Tag_Array = 1,
    C_Tag_Structure = 2,
    C_Tag_Boolean = 3,
    C_Tag_BitString = 4,
    C_Tag_DoubleLong = 5,
    C_Tag_DoubleLongUnsigned = 6,
    C_Tag_OctetString = 9,
    C_Tag_VisibleString = 10,
    C_Tag_Utf8String = 12,
    C_Tag_Bcd = 13,
    C_Tag_Integer = 15,
    C_Tag_Long = 16,
    C_Tag_Unsigned = 17,
    C_Tag_LongUnsigned = 18,
    C_Tag_Long64 = 20,
    C_Tag_Long64Unsigned = 21,
    C_Tag_Enum = 22,
    C_Tag_Float32 = 23,
    C_Tag_Float64 = 24,
    C_Tag_DateTime = 25,
    C_Tag_Date = 26,
    C_Tag_Time = 27,
};

class T_AxdrWriter {
public:
    T_AxdrWriter& Null();
    T_AxdrWriter& Array(std::size_t pCount);
    T_AxdrWriter& Structure(std::size_t pCount);
    T_AxdrWriter& Boolean(bool pValue);
    // pBits: "1" and "0" in transmission order (the first is the most significant bit of the first byte).
    T_AxdrWriter& BitString(const std::string& pBits);
    T_AxdrWriter& DoubleLong(int32_t pValue);
    T_AxdrWriter& DoubleLongUnsigned(uint32_t pValue);
    T_AxdrWriter& OctetString(const Korvel::System::TByteVector& pValue);
    T_AxdrWriter& VisibleString(const std::string& pValue);
    T_AxdrWriter& Integer(int8_t pValue);
    T_AxdrWriter& Long(int16_t pValue);
    T_AxdrWriter& Unsigned(uint8_t pValue);
    T_AxdrWriter& LongUnsigned(uint16_t pValue);
    T_AxdrWriter& Long64Unsigned(uint64_t pValue);
    T_AxdrWriter& Enum(uint8_t pValue);
    T_AxdrWriter& Float32(float pValue);

    const Korvel::System::TByteVector& Bytes() const { return pvBytes; }

private:
    Korvel::System::TByteVector pvBytes;

    void Length(std::size_t pLength);
    void BigEndian(uint64_t pValue, unsigned pSize);
};

} // namespace Korvel::Test
