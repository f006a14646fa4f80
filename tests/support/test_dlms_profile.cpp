/*
 * Decodes and encodes the A-XDR data of the test meter's profile generic objects, and answers
 * buffer reads by the client's access selection. TestAxdr_Read reads one element into an
 * S_TestAxdr tree through ReadElement and ReadLength. T_TestProfile::Buffer parses the selection's
 * parameters with it and passes them to ByRange or ByEntry, which pick row and column indexes that
 * Encode writes back as an array of structures. Range bounds are compared by Compare, either as
 * date-times or as unsigned numbers. Columns are matched by class, logical name and attribute, and
 * logical names are kept as dotted text that ObisArray turns into bytes.
 */
#include "test_dlms_profile.h"

#include "test_axdr.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace Korvel::Test {

namespace {

// The selector byte that leads a non-empty access selection: 1 for range_descriptor, 2 for
// entry_descriptor; Buffer refuses any other.
constexpr uint8_t C_Selector_Range = 1;
constexpr uint8_t C_Selector_Entry = 2;
// A date-time octet-string is exactly this long; DateKey orders only strings of this size.
constexpr std::size_t C_DateTimeBytes = 12;
// Elements nest no deeper than this in anything the meter is sent.
constexpr unsigned C_MaxDepth = 8;

// Bytes of the fixed-size kinds; 0 for the others.
std::size_t FixedSize(uint8_t pTag)
{
    // Sizes count the value bytes after the tag, so long-unsigned is the tag then 2 bytes. Null
    // gives 0 like every variable-size or unknown tag, which is why IsFixed tests for it apart.
    switch (pTag) {
    case C_Tag_Null: return 0;
    case C_Tag_Boolean:
    case C_Tag_Bcd:
    case C_Tag_Integer:
    case C_Tag_Unsigned:
    case C_Tag_Enum: return 1;
    case C_Tag_Long:
    case C_Tag_LongUnsigned: return 2;
    case C_Tag_DoubleLong:
    case C_Tag_DoubleLongUnsigned:
    case C_Tag_Float32:
    case C_Tag_Time: return 4;
    case C_Tag_Date: return 5;
    case C_Tag_Long64:
    case C_Tag_Long64Unsigned:
    case C_Tag_Float64: return 8;
    case C_Tag_DateTime: return 12;
    default: return 0;
    }
}

bool IsFixed(uint8_t pTag)
{
    return pTag == C_Tag_Null || FixedSize(pTag) != 0;
}

// Reads a length or count at pPos and moves pPos past it. Below 0x80 it is the byte itself;
// otherwise 0x81..0x84 is followed by that many big-endian bytes, so 82 01 2C gives 300. A long
// form of zero or more than four bytes, or one cut short, is false.
bool ReadLength(const TByteVector& pBytes, std::size_t& pPos, std::size_t& pLength)
{
    if (pPos >= pBytes.size())
        return false;
    const uint8_t first = pBytes[pPos++];
    if (first < 0x80) {
        pLength = first;
        return true;
    }
    const unsigned count = first & 0x7F;
    if (count == 0 || count > 4 || pBytes.size() - pPos < count)
        return false;
    pLength = 0;
    for (unsigned i = 0; i < count; ++i)
        pLength = pLength << 8 | pBytes[pPos++];
    return true;
}

// Reads one element at pPos into pResult and recurses for array and structure items one level
// deeper. The top call passes 0, so items may nest eight levels below it. pResult is set only on
// success, but pPos may have moved on failure, which is why TestAxdr_Read hands it a copy.
bool ReadElement(const TByteVector& pBytes, std::size_t& pPos, S_TestAxdr& pResult, unsigned pDepth)
{
    if (pDepth > C_MaxDepth || pPos >= pBytes.size())
        return false;
    S_TestAxdr element;
    element.Tag = pBytes[pPos++];
    std::size_t size = FixedSize(element.Tag);
    if (element.Tag == C_Tag_Array || element.Tag == C_Tag_Structure) {
        std::size_t count = 0;
        // Every element takes at least one byte: a count beyond the bytes left is false at once.
        if (!ReadLength(pBytes, pPos, count) || count > pBytes.size() - pPos)
            return false;
        // Items are read in place into the pre-sized vector; an array or structure keeps Bytes
        // empty.
        element.Items.resize(count);
        for (S_TestAxdr& item : element.Items)
            if (!ReadElement(pBytes, pPos, item, pDepth + 1))
                return false;
        pResult = std::move(element);
        return true;
    }
    if (element.Tag == C_Tag_BitString) {
        std::size_t bits = 0;
        if (!ReadLength(pBytes, pPos, bits))
            return false;
        // A bit-string's length counts bits, rounded up to whole bytes: 12 bits take 2.
        size = (bits + 7) / 8;
    } else if (element.Tag == C_Tag_OctetString || element.Tag == C_Tag_VisibleString ||
               element.Tag == C_Tag_Utf8String) {
        if (!ReadLength(pBytes, pPos, size))
            return false;
    } else if (!IsFixed(element.Tag)) {
        // A tag that is neither a container, a sized string nor a fixed-size kind makes the bytes
        // unreadable.
        return false;
    }
    // The value must lie whole within the bytes left; for Null, size is 0 and nothing is taken.
    if (pBytes.size() - pPos < size)
        return false;
    element.Bytes.assign(pBytes.begin() + static_cast<std::ptrdiff_t>(pPos),
                         pBytes.begin() + static_cast<std::ptrdiff_t>(pPos + size));
    pPos += size;
    pResult = std::move(element);
    return true;
}

bool IsNumber(const S_TestAxdr& pValue)
{
    // Only the unsigned integer kinds compare as numbers; any other kind, signed ones included,
    // makes the numeric test fail.
    return pValue.Tag == C_Tag_DoubleLongUnsigned || pValue.Tag == C_Tag_LongUnsigned ||
           pValue.Tag == C_Tag_Unsigned || pValue.Tag == C_Tag_Long64Unsigned;
}

// A date-time octet-string as year, month, day, hour, minute, second; day of week, hundredths, deviation and
// status do not order it.
bool DateKey(const S_TestAxdr& pValue, std::array<unsigned, 6>& pKey)
{
    if (pValue.Tag != C_Tag_OctetString || pValue.Bytes.size() != C_DateTimeBytes)
        return false;
    const TByteVector& b = pValue.Bytes;
    // The year is the big-endian pair of bytes 0 and 1, and byte 4 is skipped. std::array compares
    // element by element, so keys order by year first, then month, day, hour, minute and second.
    pKey = {static_cast<unsigned>(b[0] << 8 | b[1]), b[2], b[3], b[5], b[6], b[7]};
    return true;
}

// -1, 0, 1 as pValue stands before, at or after pBound; false when they do not compare.
bool Compare(const S_TestAxdr& pValue, const S_TestAxdr& pBound, int& pOrder)
{
    std::array<unsigned, 6> value{};
    std::array<unsigned, 6> bound{};
    // Date-times are tried first, and both sides must be 12-byte octet-strings. A date against a
    // number fails both tests and gives false.
    if (DateKey(pValue, value) && DateKey(pBound, bound)) {
        pOrder = value < bound ? -1 : (value == bound ? 0 : 1);
        return true;
    }
    if (IsNumber(pValue) && IsNumber(pBound)) {
        // Number reads the bytes big-endian, so unsigned kinds of different widths compare by
        // value: unsigned 5 against double-long-unsigned 7 gives -1.
        pOrder = pValue.Number() < pBound.Number() ? -1 : (pValue.Number() == pBound.Number() ? 0 : 1);
        return true;
    }
    return false;
}

std::array<uint8_t, 6> ObisArray(const std::string& pObis)
{
    unsigned g[6] = {};
    char tail = 0;
    // The trailing %c catches any character after the sixth group and makes sscanf return 7. Text
    // with extra characters or fewer than six groups therefore throws invalid_argument.
    if (std::sscanf(pObis.c_str(), "%u.%u.%u.%u.%u.%u%c", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &tail) != 6)
        throw std::invalid_argument("test profile: bad logical name " + pObis);
    std::array<uint8_t, 6> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(g[i]);
    return bytes;
}

} // namespace

// Adds length bytes while bits remain above them, up to four, most significant first: 200 gives 81
// C8 and 300 gives 82 01 2C.
void TestAxdr_PutLength(TByteVector& pOut, std::size_t pLength)
{
    if (pLength < 0x80) {
        pOut.push_back(static_cast<uint8_t>(pLength));
        return;
    }
    unsigned size = 1;
    while (size < 4 && (pLength >> (8 * size)) != 0)
        ++size;
    pOut.push_back(static_cast<uint8_t>(0x80 | size));
    for (unsigned i = size; i-- > 0;)
        pOut.push_back(static_cast<uint8_t>(pLength >> (8 * i)));
}

uint64_t S_TestAxdr::Number() const
{
    uint64_t value = 0;
    for (const uint8_t byte : Bytes)
        value = value << 8 | byte;
    return value;
}

// pPos and pResult change only on success, since ReadElement works on a local position and
// element.
bool TestAxdr_Read(const TByteVector& pBytes, std::size_t& pPos, S_TestAxdr& pResult)
{
    std::size_t pos = pPos;
    S_TestAxdr element;
    if (!ReadElement(pBytes, pos, element, 0))
        return false;
    pResult = std::move(element);
    pPos = pos;
    return true;
}

TByteVector T_TestProfile::CaptureObjects() const
{
    TByteVector bytes{C_Tag_Array};
    TestAxdr_PutLength(bytes, Columns.size());
    for (const S_TestCaptureObject& column : Columns) {
        const std::array<uint8_t, 6> obis = ObisArray(column.Obis);
        // Each column becomes a structure of four: class as long-unsigned, logical name as a
        // 6-byte octet-string, attribute as integer and data index as long-unsigned. This is the
        // layout SetCaptureObjects and ColumnOf read back.
        bytes.insert(bytes.end(), {C_Tag_Structure, 4, C_Tag_LongUnsigned, static_cast<uint8_t>(column.ClassId >> 8),
                                   static_cast<uint8_t>(column.ClassId), C_Tag_OctetString, 6});
        bytes.insert(bytes.end(), obis.begin(), obis.end());
        bytes.insert(bytes.end(), {C_Tag_Integer, static_cast<uint8_t>(column.Attribute), C_Tag_LongUnsigned,
                                   static_cast<uint8_t>(column.DataIndex >> 8),
                                   static_cast<uint8_t>(column.DataIndex)});
    }
    return bytes;
}

bool T_TestProfile::SetCaptureObjects(const TByteVector& pValue)
{
    std::size_t pos = 0;
    S_TestAxdr list;
    // The whole value must be one array with nothing after it. Columns are built aside, so Columns
    // and Rows change only when every definition is valid.
    if (!TestAxdr_Read(pValue, pos, list) || pos != pValue.size() || list.Tag != C_Tag_Array)
        return false;
    std::vector<S_TestCaptureObject> columns;
    for (const S_TestAxdr& d : list.Items) {
        if (d.Tag != C_Tag_Structure || d.Items.size() != 4 || d.Items[0].Tag != C_Tag_LongUnsigned ||
            d.Items[1].Tag != C_Tag_OctetString || d.Items[1].Bytes.size() != 6 || d.Items[2].Tag != C_Tag_Integer ||
            d.Items[3].Tag != C_Tag_LongUnsigned)
            return false;
        std::string obis;
        for (std::size_t i = 0; i < 6; ++i)
            obis += (i == 0 ? "" : ".") + std::to_string(d.Items[1].Bytes[i]);
        columns.push_back({static_cast<uint16_t>(d.Items[0].Number()), obis, static_cast<int8_t>(d.Items[2].Number()),
                           static_cast<uint16_t>(d.Items[3].Number())});
    }
    Columns = std::move(columns);
    Rows.clear();
    return true;
}

bool T_TestProfile::Buffer(const TByteVector& pSelection, TByteVector& pResult) const
{
    // With no selection, every row index is listed in order and each row is encoded whole.
    if (pSelection.empty()) {
        std::vector<std::size_t> rows(Rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            rows[r] = r;
        pResult = Encode(rows, {}, true);
        return true;
    }
    // Position 1 skips the selector byte. Both selectors take a structure of exactly four
    // parameters that fills the rest of the selection.
    std::size_t pos = 1;
    S_TestAxdr params;
    if (!TestAxdr_Read(pSelection, pos, params) || pos != pSelection.size() || params.Tag != C_Tag_Structure ||
        params.Items.size() != 4)
        return false;
    if (pSelection[0] == C_Selector_Range)
        return ByRange(params, pResult);
    if (pSelection[0] == C_Selector_Entry)
        return ByEntry(params, pResult);
    return false;
}

int T_TestProfile::ColumnOf(const S_TestAxdr& pDefinition) const
{
    const std::vector<S_TestAxdr>& d = pDefinition.Items;
    if (pDefinition.Tag != C_Tag_Structure || d.size() != 4 || d[0].Tag != C_Tag_LongUnsigned ||
        d[1].Tag != C_Tag_OctetString || d[1].Bytes.size() != 6 || d[2].Tag != C_Tag_Integer ||
        d[3].Tag != C_Tag_LongUnsigned)
        return -1;
    // A column matches on class, all six logical name bytes and attribute. The data index is not
    // compared, and the first matching column wins.
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        const std::array<uint8_t, 6> obis = ObisArray(Columns[c].Obis);
        if (d[0].Number() == Columns[c].ClassId && std::equal(obis.begin(), obis.end(), d[1].Bytes.begin()) &&
            static_cast<int8_t>(d[2].Number()) == Columns[c].Attribute)
            return static_cast<int>(c);
    }
    return -1;
}

// range_descriptor: restricting object, from value, to value, selected values (empty: every column).
bool T_TestProfile::ByRange(const S_TestAxdr& pParams, TByteVector& pResult) const
{
    const int restricting = ColumnOf(pParams.Items[0]);
    const S_TestAxdr& selected = pParams.Items[3];
    // The restricting object must be a column of this profile, and so must every selected
    // definition; otherwise the whole read is false.
    if (restricting < 0 || selected.Tag != C_Tag_Array)
        return false;
    std::vector<std::size_t> columns;
    for (const S_TestAxdr& definition : selected.Items) {
        const int column = ColumnOf(definition);
        if (column < 0)
            return false;
        columns.push_back(static_cast<std::size_t>(column));
    }
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const auto index = static_cast<std::size_t>(restricting);
        if (index >= Rows[r].size())
            continue;
        std::size_t pos = 0;
        S_TestAxdr value;
        int fromOrder = 0;
        int toOrder = 0;
        // A row is kept when its restricting element decodes and lies between the bounds, from <=
        // value <= to. A row too short for that column, or whose value compares as neither kind,
        // is left out.
        if (TestAxdr_Read(Rows[r][index], pos, value) && Compare(value, pParams.Items[1], fromOrder) &&
            Compare(value, pParams.Items[2], toOrder) && fromOrder >= 0 && toOrder <= 0)
            rows.push_back(r);
    }
    // An empty selected-values array leaves columns empty, so each row goes out whole.
    pResult = Encode(rows, columns, columns.empty());
    return true;
}

// entry_descriptor: from entry, to entry (0: the last), from selected value, to selected value (0: the last).
bool T_TestProfile::ByEntry(const S_TestAxdr& pParams, TByteVector& pResult) const
{
    const std::vector<S_TestAxdr>& p = pParams.Items;
    // From entry and from selected value count from 1, so 0 in either is refused; the to values
    // are clamped to what the profile holds.
    if (p[0].Tag != C_Tag_DoubleLongUnsigned || p[1].Tag != C_Tag_DoubleLongUnsigned ||
        p[2].Tag != C_Tag_LongUnsigned || p[3].Tag != C_Tag_LongUnsigned || p[0].Number() == 0 || p[2].Number() == 0)
        return false;
    // With 5 rows, from 2 to 0 gives lastRow 5 and row indexes 1..4, while from 4 to 9 gives
    // indexes 3..4. A from beyond lastRow yields no rows.
    const std::size_t lastRow = p[1].Number() == 0 ? Rows.size() : std::min<std::size_t>(p[1].Number(), Rows.size());
    const std::size_t lastColumn =
        p[3].Number() == 0 ? Columns.size() : std::min<std::size_t>(p[3].Number(), Columns.size());
    std::vector<std::size_t> rows;
    for (std::size_t r = p[0].Number(); r <= lastRow; ++r)
        rows.push_back(r - 1);
    std::vector<std::size_t> columns;
    for (std::size_t c = p[2].Number(); c <= lastColumn; ++c)
        columns.push_back(c - 1);
    // Columns from the first to the last mean the whole row, kept as it is even when it has more
    // elements than there are columns.
    const bool all = p[2].Number() == 1 && lastColumn == Columns.size();
    pResult = Encode(rows, columns, all);
    return true;
}

TByteVector T_TestProfile::Encode(const std::vector<std::size_t>& pRows, const std::vector<std::size_t>& pColumns,
                                  bool pAllColumns) const
{
    TByteVector bytes{C_Tag_Array};
    TestAxdr_PutLength(bytes, pRows.size());
    for (const std::size_t r : pRows) {
        const std::vector<TByteVector>& row = Rows[r];
        bytes.push_back(C_Tag_Structure);
        if (pAllColumns) {
            // A row as the meter keeps it, however many elements it has.
            TestAxdr_PutLength(bytes, row.size());
            for (const TByteVector& element : row)
                bytes.insert(bytes.end(), element.begin(), element.end());
            continue;
        }
        // Each structure gets as many items as pColumns; a column index beyond a short row's
        // elements is filled with Null.
        TestAxdr_PutLength(bytes, pColumns.size());
        for (const std::size_t c : pColumns) {
            if (c < row.size())
                bytes.insert(bytes.end(), row[c].begin(), row[c].end());
            else
                bytes.push_back(C_Tag_Null);
        }
    }
    return bytes;
}

} // namespace Korvel::Test
