#pragma once

// The test meter's own A-XDR encoder (IEC 62056-5-3 data, tag byte first, lengths and counts in the
// variable-length form). Written apart from the library's codec on purpose: the tests compare the two.

#include <cstdint>
#include <string>

#include "zr_strings.h"

namespace Korvel::Test {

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
