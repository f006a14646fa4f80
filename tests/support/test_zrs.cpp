#include "test_zrs.h"

namespace Korvel::Test {

namespace {

// Nesting the relay messages never reach; deeper input is broken.
constexpr unsigned C_ZrsMaxDepth = 8;

// Bytes of an integer body; 0 for a tag that is no integer.
unsigned IntWidth(uint8_t pTag)
{
    switch (pTag) {
    case 15: case 17: case TestZrsTag::Enum8: return 1;
    case 16: case TestZrsTag::UInt16: return 2;
    case TestZrsTag::SInt32: case TestZrsTag::UInt32: return 4;
    case 20: case TestZrsTag::UInt64: return 8;
    default: return 0;
    }
}

// Bytes of the length prefix of a string; 0 for a tag that is no byte string.
unsigned LengthWidth(uint8_t pTag)
{
    switch (pTag) {
    case TestZrsTag::OctetString8: case TestZrsTag::VisibleString8: return 1;
    case TestZrsTag::OctetString16: case 12: return 2;
    case TestZrsTag::OctetString32: case 13: return 4;
    default: return 0;
    }
}

bool IsStruct(uint8_t pTag)
{
    return pTag == TestZrsTag::TagStruct || (pTag >= 48 && pTag <= 95);
}

void PutNumber(TByteVector& pOut, uint64_t pValue, unsigned pWidth)
{
    for (unsigned i = pWidth; i-- > 0;)
        pOut.push_back(static_cast<uint8_t>(pValue >> (8 * i)));
}

class T_ZrsReader {
public:
    explicit T_ZrsReader(const TByteVector& pBytes) : pvBytes(pBytes) {}

    E_TestZrsRead Element(S_TestZrs& pElement, unsigned pDepth)
    {
        if (pDepth > C_ZrsMaxDepth)
            return E_TestZrsRead::Broken;
        uint64_t tag = 0;
        if (!Number(tag, 1))
            return E_TestZrsRead::NeedMore;
        pElement = S_TestZrs{};
        pElement.Tag = static_cast<uint8_t>(tag);
        if (const unsigned width = IntWidth(pElement.Tag))
            return Number(pElement.Number, width) ? E_TestZrsRead::Element : E_TestZrsRead::NeedMore;
        if (const unsigned width = LengthWidth(pElement.Tag)) {
            uint64_t length = 0;
            return Number(length, width) && Take(pElement.Bytes, length) ? E_TestZrsRead::Element
                                                                         : E_TestZrsRead::NeedMore;
        }
        if (pElement.Tag == TestZrsTag::Unicode16) {
            uint64_t units = 0;
            return Number(units, 4) && Take(pElement.Bytes, 2 * units) ? E_TestZrsRead::Element
                                                                       : E_TestZrsRead::NeedMore;
        }
        if (!IsStruct(pElement.Tag))
            return E_TestZrsRead::Broken;
        uint64_t count = 0;
        if (!Number(count, 1))
            return E_TestZrsRead::NeedMore;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t field = 0;
            if (!Number(field, 1))
                return E_TestZrsRead::NeedMore;
            S_TestZrs item;
            const E_TestZrsRead read = Element(item, pDepth + 1);
            if (read != E_TestZrsRead::Element)
                return read;
            pElement.Fields[static_cast<uint8_t>(field)] = std::move(item);
        }
        return E_TestZrsRead::Element;
    }

    std::size_t Used() const { return pvAt; }

private:
    const TByteVector& pvBytes;
    std::size_t pvAt = 0;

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
        if (pvBytes.size() - pvAt < pCount)
            return false;
        pTarget.assign(pvBytes.begin() + static_cast<std::ptrdiff_t>(pvAt),
                       pvBytes.begin() + static_cast<std::ptrdiff_t>(pvAt + pCount));
        pvAt += pCount;
        return true;
    }
};

} // namespace

uint64_t S_TestZrs::NumberOf(uint8_t pField, uint64_t pDefault) const
{
    const auto it = Fields.find(pField);
    return it == Fields.end() ? pDefault : it->second.Number;
}

TByteVector S_TestZrs::BytesOf(uint8_t pField) const
{
    const auto it = Fields.find(pField);
    return it == Fields.end() ? TByteVector() : it->second.Bytes;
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
    for (const wchar_t c : pText)
        PutNumber(units, static_cast<uint16_t>(c), 2);
    return TestZrs_Bytes(TestZrsTag::Unicode16, std::move(units));
}

S_TestZrs TestZrs_Struct(uint8_t pTag, std::map<uint8_t, S_TestZrs> pFields)
{
    S_TestZrs element;
    element.Tag = pTag;
    element.Fields = std::move(pFields);
    return element;
}

TByteVector TestZrs_Encode(const S_TestZrs& pElement)
{
    TByteVector out{pElement.Tag};
    if (const unsigned width = IntWidth(pElement.Tag)) {
        PutNumber(out, pElement.Number, width);
    } else if (const unsigned width = LengthWidth(pElement.Tag)) {
        PutNumber(out, pElement.Bytes.size(), width);
        out.insert(out.end(), pElement.Bytes.begin(), pElement.Bytes.end());
    } else if (pElement.Tag == TestZrsTag::Unicode16) {
        PutNumber(out, pElement.Bytes.size() / 2, 4);
        out.insert(out.end(), pElement.Bytes.begin(), pElement.Bytes.end());
    } else {
        out.push_back(static_cast<uint8_t>(pElement.Fields.size()));
        for (const auto& [number, field] : pElement.Fields) {
            out.push_back(number);
            const TByteVector bytes = TestZrs_Encode(field);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }
    return out;
}

E_TestZrsRead TestZrs_Read(const TByteVector& pBytes, S_TestZrs& pElement, std::size_t& pUsed)
{
    T_ZrsReader reader(pBytes);
    S_TestZrs element;
    const E_TestZrsRead read = reader.Element(element, 1);
    if (read == E_TestZrsRead::Element) {
        pElement = std::move(element);
        pUsed = reader.Used();
    }
    return read;
}

} // namespace Korvel::Test
