/*
 * Builds A-XDR unsigned numbers and 7-bit ASCII byte strings, refusing any value that does not fit
 * instead of cutting it. LargestOf gives each unsigned tag's upper limit. The unsigned
 * XDR_MakeUnsigned checks the value against that limit before setting the tag and storing the
 * value. The signed overload refuses negatives and then passes the value on as unsigned.
 */
#include "protocol/zr_metpr_spodes_xdrmake.h"

namespace Korvel::Elmeter {

using Korvel::System::E_XDRTag;
using Korvel::System::TError;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;

namespace {

// Enum shares the one-byte limit of UInt8. Zero marks every other tag, so zero is never a real
// limit.
uint64_t LargestOf(E_XDRTag pTag)
{
    switch (pTag) {
    case Korvel::System::ZRC_XDRT_UInt8:
    case Korvel::System::ZRC_XDRT_Enum:
        return UINT8_MAX;
    case Korvel::System::ZRC_XDRT_UInt16:
        return UINT16_MAX;
    case Korvel::System::ZRC_XDRT_UInt32:
        return UINT32_MAX;
    default:
        return 0;
    }
}

// Returns false so callers can return it directly; e.g. 300 for UInt8 is reported as "300
// (0..255)".
bool OutOfRange(TError& pErr, const UnicodeString& pValue, uint64_t pLargest)
{
    pErr.Set_InvalidData(L"Значение вне допустимого диапазона", pValue + L" (0.." + std::to_wstring(pLargest) + L")");
    return false;
}

} // namespace

bool XDR_MakeUnsigned(TError& pErr, uint64_t pValue, E_XDRTag pTag, TXDR_Variant& pResult)
{
    const uint64_t largest = LargestOf(pTag);
    if (largest == 0) {
        pErr.Set_CoderFool(L"Тип XDR не является беззнаковым числом", Korvel::System::GetName_E_XDRTag(pTag));
        return false;
    }
    // E.g. 70000 with UInt16: 70000 > 65535, so it is refused and pResult is left unchanged.
    if (pValue > largest)
        return OutOfRange(pErr, std::to_wstring(pValue), largest);
    if (pResult.SetTag(pErr, pTag) == nullptr)
        return false;
    // The value is at most UINT32_MAX here, so the cast to long long keeps it exact.
    return pResult.SetFrom_SInt(pErr, static_cast<long long>(pValue));
}

bool XDR_MakeUnsigned(TError& pErr, int64_t pValue, E_XDRTag pTag, TXDR_Variant& pResult)
{
    // With a tag that is not unsigned, a negative value is reported as out of range 0..0, not as
    // the tag error.
    if (pValue < 0)
        return OutOfRange(pErr, std::to_wstring(pValue), LargestOf(pTag));
    return XDR_MakeUnsigned(pErr, static_cast<uint64_t>(pValue), pTag, pResult);
}

bool XDR_AsciiBytes(TError& pErr, const UnicodeString& pText, std::string& pResult)
{
    std::string bytes;
    for (std::size_t i = 0; i < pText.size(); ++i) {
        // The reported position i is zero-based.
        if (static_cast<uint32_t>(pText[i]) > 0x7F) {
            pErr.Set_Convert(L"Символ строки не передаётся 8-битной строкой", L"Позиция " + std::to_wstring(i));
            return false;
        }
        bytes.push_back(static_cast<char>(pText[i]));
    }
    // pResult changes only on success.
    pResult = std::move(bytes);
    return true;
}

} // namespace Korvel::Elmeter
