#pragma once

// The test peers' own codec of ZRS, the tagged binary format of the relay and update servers, written
// apart from the library's on purpose, so that the tests compare the two. It knows the element kinds the
// relay and update messages use: integers and flags, octet and text strings (UTF-8 and UTF-16), date-times,
// tagged structures (messages included), structures with a context number, plain structures and arrays.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zr_strings.h"

namespace Korvel::Test {

using Korvel::System::TByteVector;

namespace TestZrsTag {
constexpr uint8_t Array8 = 1;
constexpr uint8_t PlainStruct = 2;
constexpr uint8_t Bool = 3;
constexpr uint8_t SInt32 = 5;
constexpr uint8_t UInt32 = 6;
constexpr uint8_t OctetString16 = 7;
constexpr uint8_t OctetString32 = 8;
constexpr uint8_t OctetString8 = 9;
constexpr uint8_t VisibleString8 = 10;
constexpr uint8_t Array16 = 11;
constexpr uint8_t Utf8Short = 12;
constexpr uint8_t Utf8Long = 13;
constexpr uint8_t Unicode16 = 14;
constexpr uint8_t SInt8 = 15;
constexpr uint8_t SInt16 = 16;
constexpr uint8_t UInt8 = 17;
constexpr uint8_t UInt16 = 18;
constexpr uint8_t SInt64 = 20;
constexpr uint8_t UInt64 = 21;
constexpr uint8_t Enum8 = 22;
constexpr uint8_t DateTime = 25;
constexpr uint8_t ContextStruct = 30;
constexpr uint8_t Array32 = 31;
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

// One element: its tag and, by kind, a number (integers and flags), bytes (strings: UTF-16 as big-endian
// units; a date-time: its nine body bytes), numbered fields (tagged structures and those with a context
// number) or items (arrays, whose items all carry ItemsTag, and plain structures).
struct S_TestZrs {
    uint8_t Tag = 0;
    uint64_t Number = 0;
    TByteVector Bytes;
    uint16_t Context = 0;
    uint8_t ItemsTag = 0;
    std::map<uint8_t, S_TestZrs> Fields;
    std::vector<S_TestZrs> Items;

    bool Has(uint8_t pField) const { return Fields.count(pField) != 0; }
    // The field, or null.
    const S_TestZrs* Field(uint8_t pField) const;
    uint64_t NumberOf(uint8_t pField, uint64_t pDefault) const;
    TByteVector BytesOf(uint8_t pField) const;
};

S_TestZrs TestZrs_Int(uint8_t pTag, uint64_t pValue);
S_TestZrs TestZrs_Bytes(uint8_t pTag, TByteVector pBytes);
// A UTF-16 string of characters of the basic plane.
S_TestZrs TestZrs_Utf16(const std::wstring& pText);
// The UTF-16 text of a Unicode16 element.
std::wstring TestZrs_Utf16Text(const S_TestZrs& pElement);
// A UTF-8 string (Utf8Short or Utf8Long) of the given UTF-8 bytes.
S_TestZrs TestZrs_Utf8(uint8_t pTag, const std::string& pUtf8);
// A date-time: the year signed in two bytes, then month, day, hours, minutes, seconds, hundredths and the
// UTC byte.
S_TestZrs TestZrs_DateTime(int pYear, unsigned pMonth, unsigned pDay, unsigned pHour, unsigned pMinute,
                           unsigned pSecond, unsigned pHundredths, unsigned pUtc = 3);
S_TestZrs TestZrs_Struct(uint8_t pTag, std::map<uint8_t, S_TestZrs> pFields = {});
S_TestZrs TestZrs_Context(uint16_t pContext, std::map<uint8_t, S_TestZrs> pFields = {});
S_TestZrs TestZrs_PlainStruct(std::vector<S_TestZrs> pItems);
// An array (Array8, Array16 or Array32) of items that each carry pItemsTag.
S_TestZrs TestZrs_Array(uint8_t pTag, uint8_t pItemsTag, std::vector<S_TestZrs> pItems = {});

// The element with its tag; fields in ascending number.
TByteVector TestZrs_Encode(const S_TestZrs& pElement);
// The same bytes around the body of pField, a field of pElement or of a structure in it (the very object): what
// comes before that body, its field number and tag last, and what follows it. A large body is then sent by
// its sender's own means, never held.
void TestZrs_EncodeAround(const S_TestZrs& pElement, const S_TestZrs& pField, TByteVector& pBefore,
                          TByteVector& pAfter);

enum class E_TestZrsRead {
    Element,  // pElement holds the element at the front, pUsed its bytes
    NeedMore, // the bytes end inside an element
    Broken,   // no element of a kind this codec knows
};
E_TestZrsRead TestZrs_Read(const TByteVector& pBytes, S_TestZrs& pElement, std::size_t& pUsed);

} // namespace Korvel::Test
