#include "values/zr_obis.h"

#include <array>

namespace Korvel::Elmeter {

using namespace Korvel::System;

namespace {

constexpr uint64_t C_ObisGroupsMask = 0x0000FFFFFFFFFFFFull;
constexpr size_t C_ObisMaxGroupDigits = 3;

// Reads one group at pPos: one to three decimal digits, at most 255.
bool ReadGroup(const UnicodeString& pText, size_t& pPos, uint8_t& pResult) {
    unsigned tValue = 0;
    size_t tDigits = 0;
    while (pPos < pText.size() && pText[pPos] >= L'0' && pText[pPos] <= L'9') {
        if (++tDigits > C_ObisMaxGroupDigits) {
            return false;
        }
        tValue = tValue * 10 + static_cast<unsigned>(pText[pPos] - L'0');
        ++pPos;
    }
    if (tDigits == 0 || tValue > 255) {
        return false;
    }
    pResult = static_cast<uint8_t>(tValue);
    return true;
}

// Groups pGroups[pFirst..] separated by pSeparators (one per gap), up to the end of the text.
bool ReadGroups(const UnicodeString& pText, const wchar_t* pSeparators, size_t pFirst,
                std::array<uint8_t, 6>& pGroups) {
    size_t tPos = 0;
    for (size_t i = pFirst; i < pGroups.size(); ++i) {
        if (i != pFirst) {
            const wchar_t tSeparator = pSeparators[i - pFirst - 1];
            if (tPos >= pText.size() || pText[tPos] != tSeparator) {
                return false;
            }
            ++tPos;
        }
        if (!ReadGroup(pText, tPos, pGroups[i])) {
            return false;
        }
    }
    return tPos == pText.size();
}

// Typed or pasted text must never become another address, so nothing outside these forms is read:
// A.B.C.D.E.F; C.D.E.F (A and B 0, as the reference files write it); the standard notations
// A-B:C.D.E.F and A-B:C.D.E*F.
bool ParseObisText(const UnicodeString& pText, std::array<uint8_t, 6>& pGroups) {
    if (pText.find(L':') != UnicodeString::npos) {
        return ReadGroups(pText, L"-:..*", 0, pGroups) || ReadGroups(pText, L"-:...", 0, pGroups);
    }
    if (ReadGroups(pText, L".....", 0, pGroups)) {
        return true;
    }
    pGroups = {};
    return ReadGroups(pText, L"...", 2, pGroups);
}

} // namespace

TObis::TObis(const wchar_t* pText) {
    SetFromDecString(pText == nullptr ? UnicodeString() : UnicodeString(pText));
}

TObis::TObis(const UnicodeString& pText) {
    SetFromDecString(pText);
}

TObis& TObis::operator=(uint64_t pValue) {
    IntVal = pValue;
    return *this;
}

TObis& TObis::operator=(const wchar_t* pText) {
    SetFromDecString(pText == nullptr ? UnicodeString() : UnicodeString(pText));
    return *this;
}

void TObis::SetGroup(unsigned pShift, uint8_t pValue) {
    IntVal = ((IntVal & ~(uint64_t{0xFF} << pShift)) | (uint64_t{pValue} << pShift)) & C_ObisGroupsMask;
}

UnicodeString TObis::GetAsDecString() const {
    const std::array<uint8_t, 6> tGroups{Get_A(), Get_B(), Get_C(), Get_D(), Get_E(), Get_F()};
    UnicodeString tResult;
    for (size_t i = 0; i < tGroups.size(); ++i) {
        if (i != 0) {
            tResult += L'.';
        }
        tResult += Str_ConvertToString(static_cast<unsigned int>(tGroups[i]));
    }
    return tResult;
}

bool TObis::SetFromDecString(const UnicodeString& pText) {
    IntVal = 0;
    std::array<uint8_t, 6> tGroups{};
    if (!ParseObisText(pText, tGroups)) {
        return false;
    }
    Set_A(tGroups[0]);
    Set_B(tGroups[1]);
    Set_C(tGroups[2]);
    Set_D(tGroups[3]);
    Set_E(tGroups[4]);
    Set_F(tGroups[5]);
    return true;
}

} // namespace Korvel::Elmeter
