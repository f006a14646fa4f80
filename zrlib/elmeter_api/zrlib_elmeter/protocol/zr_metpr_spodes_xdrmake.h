#pragma once

// The A-XDR values that the write handlers of the SPODES client build from typed values. A number that its
// type cannot hold and a text that is not 7-bit ASCII are refused, never cut: a setting written as something
// else than the user gave is worse than one not written.

#include <cstdint>
#include <memory>
#include <string>

#include "zr_error.h"
#include "zr_strings.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

// pValue as an unsigned (17), long-unsigned (18), double-long-unsigned (6) or enum (22) into pResult.
bool XDR_MakeUnsigned(Korvel::System::TError& pErr, uint64_t pValue, Korvel::System::E_XDRTag pTag,
                      Korvel::System::TXDR_Variant& pResult);
// The same for a signed number, which must not be negative.
bool XDR_MakeUnsigned(Korvel::System::TError& pErr, int64_t pValue, Korvel::System::E_XDRTag pTag,
                      Korvel::System::TXDR_Variant& pResult);
// One byte per character of a 7-bit ASCII text.
bool XDR_AsciiBytes(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pText, std::string& pResult);

// pResult holds a new element of type T; returns it.
template <class T> T* XDR_Hold(Korvel::System::TXDR_Variant& pResult)
{
    auto element = std::make_unique<T>();
    T* held = element.get();
    pResult.Cur = std::move(element);
    return held;
}

} // namespace Korvel::Elmeter
