#pragma once

// The test peers' own codec of ZRS, the tagged binary format of the relay server, written apart from the
// library's on purpose, so that the tests compare the two. It knows the element kinds the relay messages
// use: integers, octet and text strings, UTF-16 strings and tagged structures (messages included).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "zr_strings.h"

namespace Korvel::Test {

using Korvel::System::TByteVector;

namespace TestZrsTag {
constexpr uint8_t SInt32 = 5;
constexpr uint8_t UInt32 = 6;
constexpr uint8_t OctetString16 = 7;
constexpr uint8_t OctetString32 = 8;
constexpr uint8_t OctetString8 = 9;
constexpr uint8_t VisibleString8 = 10;
constexpr uint8_t Unicode16 = 14;
constexpr uint8_t UInt8 = 17;
constexpr uint8_t UInt16 = 18;
constexpr uint8_t UInt64 = 21;
constexpr uint8_t Enum8 = 22;
constexpr uint8_t TagStruct = 33;
constexpr uint8_t Hello = 48;
constexpr uint8_t Ready = 49;
constexpr uint8_t OK = 50;
constexpr uint8_t GoodBye = 51;
constexpr uint8_t LoginRequest = 52;
constexpr uint8_t LoginResponse = 53;
constexpr uint8_t Result = 54;
constexpr uint8_t ZRMeterCmd = 64;
} // namespace TestZrsTag

// One element: its tag and, by kind, a number, bytes (UTF-16 strings as big-endian units) or fields.
struct S_TestZrs {
    uint8_t Tag = 0;
    uint64_t Number = 0;
    TByteVector Bytes;
    std::map<uint8_t, S_TestZrs> Fields;

    bool Has(uint8_t pField) const { return Fields.count(pField) != 0; }
    uint64_t NumberOf(uint8_t pField, uint64_t pDefault) const;
    TByteVector BytesOf(uint8_t pField) const;
};

S_TestZrs TestZrs_Int(uint8_t pTag, uint64_t pValue);
S_TestZrs TestZrs_Bytes(uint8_t pTag, TByteVector pBytes);
// A UTF-16 string of characters of the basic plane.
S_TestZrs TestZrs_Utf16(const std::wstring& pText);
S_TestZrs TestZrs_Struct(uint8_t pTag, std::map<uint8_t, S_TestZrs> pFields = {});

// The element with its tag; fields in ascending number.
TByteVector TestZrs_Encode(const S_TestZrs& pElement);

enum class E_TestZrsRead {
    Element,  // pElement holds the element at the front, pUsed its bytes
    NeedMore, // the bytes end inside an element
    Broken,   // no element of a kind this codec knows
};
E_TestZrsRead TestZrs_Read(const TByteVector& pBytes, S_TestZrs& pElement, std::size_t& pUsed);

} // namespace Korvel::Test
