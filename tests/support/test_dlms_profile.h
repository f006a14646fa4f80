#pragma once

// A profile generic object (class 7) as the test meter keeps it: its capture objects and its rows, each row
// one A-XDR element per column (a test may give a row fewer or more). The meter answers a read of the buffer
// with the rows the client's access selection names, which it decodes and applies itself: by range (the
// rows whose restricting column lies between the two values, DLMS selector 1) or by entry (rows and columns
// by their numbers, selector 2). Its A-XDR reader is its own, written apart from the library's codec.

#include <cstdint>
#include <string>
#include <vector>

#include "zr_strings.h"

namespace Korvel::Test {

using TByteVector = Korvel::System::TByteVector;

struct S_TestCaptureObject {
    uint16_t ClassId = 0;
    std::string Obis;
    int8_t Attribute = 2;
    uint16_t DataIndex = 0;
};

// One A-XDR data element as the meter's reader sees it: the tag, the bytes of a simple value (for an
// octet-string its content, for a number its big-endian bytes) and the elements of an array or structure.
struct S_TestAxdr {
    uint8_t Tag = 0;
    TByteVector Bytes;
    std::vector<S_TestAxdr> Items;

    // The big-endian unsigned value of Bytes.
    uint64_t Number() const;
};

// False for bytes that are not exactly one well-formed element; pPos moves past the element on success.
bool TestAxdr_Read(const TByteVector& pBytes, std::size_t& pPos, S_TestAxdr& pResult);
// Appends pLength as A-XDR and BER write a length or count: one byte below 0x80, else 0x80 + the count of the
// big-endian bytes that follow.
void TestAxdr_PutLength(TByteVector& pOut, std::size_t pLength);

class T_TestProfile {
public:
    std::vector<S_TestCaptureObject> Columns;
    std::vector<std::vector<TByteVector>> Rows;
    // Attribute 4, seconds.
    uint32_t CapturePeriod = 1800;
    // Attribute 8, the rows the profile can hold (never fewer than it holds).
    uint32_t Entries = 10000;

    // Attribute 3: the array of capture object definitions.
    TByteVector CaptureObjects() const;
    // A new capture list as a client writes it; the rows kept so far go, as in a meter. False, nothing
    // changed, for bytes that are no such list.
    bool SetCaptureObjects(const TByteVector& pValue);
    // Attribute 2 as the access selection pSelection (the selector byte and its parameters; empty: every
    // row) asks. False when the selection does not decode or names no column of the profile.
    bool Buffer(const TByteVector& pSelection, TByteVector& pResult) const;

private:
    // The rows pRows (indexes) with the columns pColumns, or each row whole, as it is kept, with pAllColumns.
    TByteVector Encode(const std::vector<std::size_t>& pRows, const std::vector<std::size_t>& pColumns,
                       bool pAllColumns) const;
    bool ByRange(const S_TestAxdr& pParams, TByteVector& pResult) const;
    bool ByEntry(const S_TestAxdr& pParams, TByteVector& pResult) const;
    // The column a capture object definition (a structure of four) names; -1 when none.
    int ColumnOf(const S_TestAxdr& pDefinition) const;
};

} // namespace Korvel::Test
