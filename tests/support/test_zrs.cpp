/*
 * Builds ZRS elements, encodes them to bytes and reads them back. Each element is a one-byte tag
 * and then a body whose layout the tag chooses, with numbers big-endian. EncodeBody and
 * T_ZrsReader::Body branch on the same tag sets, so a kind added to one must be added to the
 * other. Encoding can stop at one field and leave out its body, so a caller can send that body by
 * other means. Reading moves a cursor through a byte vector and tells a complete element apart
 * from bytes that end too soon and from an unknown tag or nesting that is too deep.
 */
#include "test_zrs.h"

namespace Korvel::Test {

namespace {

// Nesting the relay and update messages never reach; deeper input is broken.
constexpr unsigned C_ZrsMaxDepth = 12;
// A date-time body has no length prefix: two year bytes and seven one-byte parts, as
// TestZrs_DateTime builds it.
constexpr std::size_t C_ZrsDateTimeBytes = 9;

// Bytes of an integer body; 0 for a tag that is no integer.
unsigned IntWidth(uint8_t pTag)
{
    switch (pTag) {
    // Bool and Enum8 use the one-byte integer layout, so both keep their value in Number.
    case TestZrsTag::Bool: case TestZrsTag::SInt8: case TestZrsTag::UInt8: case TestZrsTag::Enum8: return 1;
    case TestZrsTag::SInt16: case TestZrsTag::UInt16: return 2;
    case TestZrsTag::SInt32: case TestZrsTag::UInt32: return 4;
    case TestZrsTag::SInt64: case TestZrsTag::UInt64: return 8;
    default: return 0;
    }
}

// Bytes of the length prefix of a string; 0 for a tag that is no byte string.
unsigned LengthWidth(uint8_t pTag)
{
    switch (pTag) {
    case TestZrsTag::OctetString8: case TestZrsTag::VisibleString8: return 1;
    case TestZrsTag::OctetString16: case TestZrsTag::Utf8Short: return 2;
    case TestZrsTag::OctetString32: case TestZrsTag::Utf8Long: return 4;
    default: return 0;
    }
}

// Bytes of the item count of an array; 0 for a tag that is no array.
unsigned ArrayCountWidth(uint8_t pTag)
{
    switch (pTag) {
    case TestZrsTag::Array8: return 1;
    case TestZrsTag::Array16: return 2;
    case TestZrsTag::Array32: return 4;
    default: return 0;
    }
}

bool IsTaggedStruct(uint8_t pTag)
{
    // Besides TagStruct, every tag from 48 through 95 is read as a structure of numbered fields,
    // which covers the message tags Hello to ZRMeterCmd declared in the header.
    return pTag == TestZrsTag::TagStruct || (pTag >= 48 && pTag <= 95);
}

// Writes the low pWidth bytes of pValue, most significant first: for 0x0102 and width 2 the loop
// runs i=1 and then i=0 and pushes 01, 02. Higher bytes are dropped.
void PutNumber(TByteVector& pOut, uint64_t pValue, unsigned pWidth)
{
    for (unsigned i = pWidth; i-- > 0;)
        pOut.push_back(static_cast<uint8_t>(pValue >> (8 * i)));
}

void PutBytes(TByteVector& pOut, const TByteVector& pBytes)
{
    pOut.insert(pOut.end(), pBytes.begin(), pBytes.end());
}

// A field whose body an encoding leaves out, and where it would have begun.
struct S_ZrsLeftOut {
    // Compared by address, so only that very object inside the tree matches, not an equal copy;
    // null matches no field.
    const S_TestZrs* Field = nullptr;
    // Offset in the output just after the field's number and tag bytes; it stays 0 when no field
    // matched.
    std::size_t At = 0;
};

void EncodeBody(const S_TestZrs& pElement, TByteVector& pOut, S_ZrsLeftOut& pLeftOut);

void EncodeFields(const S_TestZrs& pElement, TByteVector& pOut, S_ZrsLeftOut& pLeftOut)
{
    // Layout: a count byte, then for each field its number byte, its tag byte and its body;
    // std::map iteration puts the fields in ascending number.
    pOut.push_back(static_cast<uint8_t>(pElement.Fields.size()));
    for (const auto& [number, field] : pElement.Fields) {
        pOut.push_back(number);
        pOut.push_back(field.Tag);
        // Only fields are checked here, so the left-out body is found at any depth under a field,
        // but an array or plain-structure item itself is never left out; encoding goes on after
        // it, so what follows lands in pAfter.
        if (&field == pLeftOut.Field)
            pLeftOut.At = pOut.size();
        else
            EncodeBody(field, pOut, pLeftOut);
    }
}

void EncodeBody(const S_TestZrs& pElement, TByteVector& pOut, S_ZrsLeftOut& pLeftOut)
{
    const uint8_t tag = pElement.Tag;
    if (const unsigned width = IntWidth(tag)) {
        PutNumber(pOut, pElement.Number, width);
    } else if (const unsigned width = LengthWidth(tag)) {
        PutNumber(pOut, pElement.Bytes.size(), width);
        PutBytes(pOut, pElement.Bytes);
    } else if (tag == TestZrsTag::Unicode16) {
        // The Unicode16 prefix counts 16-bit units, not bytes: a 6-byte body gets the four-byte
        // count 3.
        PutNumber(pOut, pElement.Bytes.size() / 2, 4);
        PutBytes(pOut, pElement.Bytes);
    } else if (tag == TestZrsTag::DateTime) {
        // No prefix: Bytes are written as they are, and the reader takes exactly nine.
        PutBytes(pOut, pElement.Bytes);
    } else if (const unsigned width = ArrayCountWidth(tag)) {
        // An array writes its count, then ItemsTag once, then each item's bare body, so the reader
        // can only parse the items back if each one is of ItemsTag's kind.
        PutNumber(pOut, pElement.Items.size(), width);
        pOut.push_back(pElement.ItemsTag);
        for (const S_TestZrs& item : pElement.Items)
            EncodeBody(item, pOut, pLeftOut);
    } else if (tag == TestZrsTag::PlainStruct) {
        // A plain structure has a one-byte count, and each item carries its own tag.
        pOut.push_back(static_cast<uint8_t>(pElement.Items.size()));
        for (const S_TestZrs& item : pElement.Items) {
            pOut.push_back(item.Tag);
            EncodeBody(item, pOut, pLeftOut);
        }
    } else if (tag == TestZrsTag::ContextStruct) {
        PutNumber(pOut, pElement.Context, 2);
        EncodeFields(pElement, pOut, pLeftOut);
    } else {
        // Every other tag, including TagStruct, the message tags and any tag the reader does not
        // know, is written as numbered fields.
        EncodeFields(pElement, pOut, pLeftOut);
    }
}

// Reads one element from the front of a byte vector. It holds a reference to the vector, so the
// vector must outlive the reader. pvAt only moves forward and never passes the end, which keeps
// the size subtraction in Number and Take from wrapping.
class T_ZrsReader {
public:
    explicit T_ZrsReader(const TByteVector& pBytes) : pvBytes(pBytes) {}

    E_TestZrsRead Element(S_TestZrs& pElement, unsigned pDepth)
    {
        uint64_t tag = 0;
        if (!Number(tag, 1))
            return E_TestZrsRead::NeedMore;
        return Body(static_cast<uint8_t>(tag), pElement, pDepth);
    }

    // After a complete element, the bytes it took, tag included; any trailing bytes are left
    // unread.
    std::size_t Used() const { return pvAt; }

private:
    const TByteVector& pvBytes;
    std::size_t pvAt = 0;

    // A short read counts as NeedMore, never as Broken.
    static E_TestZrsRead Got(bool pComplete) { return pComplete ? E_TestZrsRead::Element : E_TestZrsRead::NeedMore; }

    E_TestZrsRead Body(uint8_t pTag, S_TestZrs& pElement, unsigned pDepth)
    {
        // TestZrs_Read starts at depth 1 and each nested field or item adds one, so levels 1 to 12
        // are accepted and the thirteenth is Broken.
        if (pDepth > C_ZrsMaxDepth)
            return E_TestZrsRead::Broken;
        // Clearing first keeps members of another kind from what the object held before.
        pElement = S_TestZrs{};
        pElement.Tag = pTag;
        if (const unsigned width = IntWidth(pTag))
            return Got(Number(pElement.Number, width));
        if (const unsigned width = LengthWidth(pTag)) {
            uint64_t length = 0;
            // The length is read before the bytes; a length beyond the remaining bytes gives
            // NeedMore without allocating, because Take checks first.
            return Got(Number(length, width) && Take(pElement.Bytes, length));
        }
        if (pTag == TestZrsTag::Unicode16) {
            uint64_t units = 0;
            // Twice the unit count gives the byte count: 3 units take 6 bytes.
            return Got(Number(units, 4) && Take(pElement.Bytes, 2 * units));
        }
        if (pTag == TestZrsTag::DateTime)
            return Got(Take(pElement.Bytes, C_ZrsDateTimeBytes));
        if (const unsigned width = ArrayCountWidth(pTag))
            return ArrayBody(pElement, width, pDepth);
        if (pTag == TestZrsTag::PlainStruct)
            return PlainBody(pElement, pDepth);
        if (pTag == TestZrsTag::ContextStruct) {
            uint64_t context = 0;
            if (!Number(context, 2))
                return E_TestZrsRead::NeedMore;
            pElement.Context = static_cast<uint16_t>(context);
            return FieldsBody(pElement, pDepth);
        }
        if (IsTaggedStruct(pTag))
            return FieldsBody(pElement, pDepth);
        // Any tag not handled above is unknown to this reader.
        return E_TestZrsRead::Broken;
    }

    E_TestZrsRead FieldsBody(S_TestZrs& pElement, unsigned pDepth)
    {
        uint64_t count = 0;
        if (!Number(count, 1))
            return E_TestZrsRead::NeedMore;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t field = 0;
            if (!Number(field, 1))
                return E_TestZrsRead::NeedMore;
            S_TestZrs item;
            const E_TestZrsRead read = Element(item, pDepth + 1);
            // NeedMore or Broken from one field ends the whole read at once, and TestZrs_Read then
            // keeps nothing.
            if (read != E_TestZrsRead::Element)
                return read;
            // The field number byte comes before the field's own tag, which Element reads. A
            // repeated number replaces the earlier field.
            pElement.Fields[static_cast<uint8_t>(field)] = std::move(item);
        }
        return E_TestZrsRead::Element;
    }

    E_TestZrsRead ArrayBody(S_TestZrs& pElement, unsigned pCountWidth, unsigned pDepth)
    {
        uint64_t count = 0;
        uint64_t itemsTag = 0;
        // The count comes before the single item tag, matching EncodeBody.
        if (!Number(count, pCountWidth) || !Number(itemsTag, 1))
            return E_TestZrsRead::NeedMore;
        pElement.ItemsTag = static_cast<uint8_t>(itemsTag);
        return ItemsBody(pElement, count, false, pDepth);
    }

    E_TestZrsRead PlainBody(S_TestZrs& pElement, unsigned pDepth)
    {
        uint64_t count = 0;
        if (!Number(count, 1))
            return E_TestZrsRead::NeedMore;
        return ItemsBody(pElement, count, true, pDepth);
    }

    // The items of an array (bare bodies of its item tag) or of a plain structure (each with its tag). Every
    // item takes at least one byte, so a count past the bytes ends in NeedMore before it costs.
    E_TestZrsRead ItemsBody(S_TestZrs& pElement, uint64_t pCount, bool pWithTags, unsigned pDepth)
    {
        for (uint64_t i = 0; i < pCount; ++i) {
            S_TestZrs item;
            const E_TestZrsRead read =
                pWithTags ? Element(item, pDepth + 1) : Body(pElement.ItemsTag, item, pDepth + 1);
            if (read != E_TestZrsRead::Element)
                return read;
            pElement.Items.push_back(std::move(item));
        }
        return E_TestZrsRead::Element;
    }

    // Big-endian: bytes 01 02 with width 2 give (0x01 << 8) | 0x02 = 0x0102. With too few bytes it
    // returns false and leaves pValue and the cursor unchanged.
    bool Number(uint64_t& pValue, unsigned pWidth)
    {
        if (pvBytes.size() - pvAt < pWidth)
            return false;
        pValue = 0;
        for (unsigned i = 0; i < pWidth; ++i)
            pValue = pValue << 8 | pvBytes[pvAt++];
        return true;
    }

    bool Take(TByteVector& pTarget, uint64_t pCount)
    {
        // Checks the remaining bytes before touching the target, so a huge count read from the
        // input fails without allocating and without moving the cursor.
        if (pvBytes.size() - pvAt < pCount)
            return false;
        pTarget.assign(pvBytes.begin() + static_cast<std::ptrdiff_t>(pvAt),
                       pvBytes.begin() + static_cast<std::ptrdiff_t>(pvAt + pCount));
        pvAt += pCount;
        return true;
    }
};

} // namespace

const S_TestZrs* S_TestZrs::Field(uint8_t pField) const
{
    const auto it = Fields.find(pField);
    return it == Fields.end() ? nullptr : &it->second;
}

uint64_t S_TestZrs::NumberOf(uint8_t pField, uint64_t pDefault) const
{
    const S_TestZrs* field = Field(pField);
    // Returns Number whatever the field's kind; an absent field gives pDefault.
    return field == nullptr ? pDefault : field->Number;
}

TByteVector S_TestZrs::BytesOf(uint8_t pField) const
{
    const S_TestZrs* field = Field(pField);
    // An absent field and a present one with no bytes both give an empty vector; Has tells them
    // apart.
    return field == nullptr ? TByteVector() : field->Bytes;
}

S_TestZrs TestZrs_Int(uint8_t pTag, uint64_t pValue)
{
    S_TestZrs element;
    element.Tag = pTag;
    element.Number = pValue;
    return element;
}

S_TestZrs TestZrs_Bytes(uint8_t pTag, TByteVector pBytes)
{
    S_TestZrs element;
    element.Tag = pTag;
    element.Bytes = std::move(pBytes);
    return element;
}

S_TestZrs TestZrs_Utf16(const std::wstring& pText)
{
    TByteVector units;
    // Each wchar_t is cut to 16 bits and written big-endian, so L"A" becomes 00 41 and characters
    // above the basic plane lose their high bits.
    for (const wchar_t c : pText)
        PutNumber(units, static_cast<uint16_t>(c), 2);
    return TestZrs_Bytes(TestZrsTag::Unicode16, std::move(units));
}

std::wstring TestZrs_Utf16Text(const S_TestZrs& pElement)
{
    std::wstring text;
    // Bytes are paired big-endian; an odd final byte is ignored.
    for (std::size_t i = 0; i + 1 < pElement.Bytes.size(); i += 2)
        text.push_back(static_cast<wchar_t>(pElement.Bytes[i] << 8 | pElement.Bytes[i + 1]));
    return text;
}

S_TestZrs TestZrs_Utf8(uint8_t pTag, const std::string& pUtf8)
{
    return TestZrs_Bytes(pTag, TByteVector(pUtf8.begin(), pUtf8.end()));
}

S_TestZrs TestZrs_DateTime(int pYear, unsigned pMonth, unsigned pDay, unsigned pHour, unsigned pMinute,
                           unsigned pSecond, unsigned pHundredths, unsigned pUtc)
{
    TByteVector body;
    // The year goes through int16_t, so a negative year keeps its two's-complement form in two
    // bytes; 2024 is written 07 E8.
    PutNumber(body, static_cast<uint16_t>(static_cast<int16_t>(pYear)), 2);
    // Each of the seven parts keeps only its low byte, which gives nine body bytes in all.
    for (const unsigned part : {pMonth, pDay, pHour, pMinute, pSecond, pHundredths, pUtc})
        body.push_back(static_cast<uint8_t>(part));
    return TestZrs_Bytes(TestZrsTag::DateTime, std::move(body));
}

S_TestZrs TestZrs_Struct(uint8_t pTag, std::map<uint8_t, S_TestZrs> pFields)
{
    S_TestZrs element;
    element.Tag = pTag;
    element.Fields = std::move(pFields);
    return element;
}

S_TestZrs TestZrs_Context(uint16_t pContext, std::map<uint8_t, S_TestZrs> pFields)
{
    S_TestZrs element = TestZrs_Struct(TestZrsTag::ContextStruct, std::move(pFields));
    element.Context = pContext;
    return element;
}

S_TestZrs TestZrs_PlainStruct(std::vector<S_TestZrs> pItems)
{
    S_TestZrs element;
    element.Tag = TestZrsTag::PlainStruct;
    element.Items = std::move(pItems);
    return element;
}

S_TestZrs TestZrs_Array(uint8_t pTag, uint8_t pItemsTag, std::vector<S_TestZrs> pItems)
{
    S_TestZrs element;
    element.Tag = pTag;
    element.ItemsTag = pItemsTag;
    element.Items = std::move(pItems);
    return element;
}

TByteVector TestZrs_Encode(const S_TestZrs& pElement)
{
    // The tag goes first because EncodeBody writes only the body.
    TByteVector out{pElement.Tag};
    // A null Field matches no field, so every body is written.
    S_ZrsLeftOut none;
    EncodeBody(pElement, out, none);
    return out;
}

void TestZrs_EncodeAround(const S_TestZrs& pElement, const S_TestZrs& pField, TByteVector& pBefore,
                          TByteVector& pAfter)
{
    TByteVector out{pElement.Tag};
    S_ZrsLeftOut leftOut{&pField, 0};
    EncodeBody(pElement, out, leftOut);
    // If pField was not found, At stays 0, so pBefore is empty and pAfter holds the whole
    // encoding.
    pBefore.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(leftOut.At));
    pAfter.assign(out.begin() + static_cast<std::ptrdiff_t>(leftOut.At), out.end());
}

E_TestZrsRead TestZrs_Read(const TByteVector& pBytes, S_TestZrs& pElement, std::size_t& pUsed)
{
    T_ZrsReader reader(pBytes);
    S_TestZrs element;
    // Depth 1 for the top element; this is the count Body checks against C_ZrsMaxDepth.
    const E_TestZrsRead read = reader.Element(element, 1);
    // On NeedMore or Broken, pElement and pUsed keep their old values.
    if (read == E_TestZrsRead::Element) {
        pElement = std::move(element);
        pUsed = reader.Used();
    }
    return read;
}

} // namespace Korvel::Test
