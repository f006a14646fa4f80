#pragma once

// Helpers shared by the ZRS sources only.

#include <cstdint>

#include "zr_zrs.h"

namespace Korvel::System::ZRS_Internal {

// CheckLeft for a count computed in 64 bits: a need the buffer can never hold (or more than
// C_ZRS_MaxMissingBytes beyond what is there) is refused with C_ERC_Parse instead of C_ERC_NoData.
bool NeedBytes(TError& pErr, const TSmartBuffer& pBuffer, uint64_t pNeeded, TErrText pMethod);

// The fewest body bytes an element of the tag can take; 0 for a tag without an element class.
unsigned MinBodySize(E_ZRSTags pTag);

// Largest count a length or count field of pWidth bytes (1, 2 or 4) can carry; 0 for another width.
uint64_t MaxCountOfWidth(unsigned pWidth);

// pValue in decimal, zero-padded to pWidth digits (the sign counts as a digit, as in printf).
UnicodeString Dec(long long pValue, int pWidth);

// An unsigned number in decimal, for the error and display texts.
UnicodeString UnsignedText(unsigned long long pValue);

} // namespace Korvel::System::ZRS_Internal
