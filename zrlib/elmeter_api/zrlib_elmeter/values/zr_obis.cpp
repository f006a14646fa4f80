#include "zr_obis.h"

#include <array>
#include <vector>

namespace Korvel::Elmeter {

using namespace Korvel::System;

namespace {

constexpr uint64_t C_ObisGroupsMask = 0x0000FFFFFFFFFFFFull;
constexpr int C_ObisNoGroup = -1;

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
    std::vector<UnicodeString> tPieces;
    Str_Split(pText, L".", tPieces);
    IntVal = 0;
    if (tPieces.size() != 6 && tPieces.size() != 4) {
        return false;
    }
    // Four groups are C.D.E.F of an abstract object (A and B 0).
    std::array<int, 6> tGroups{0, 0, 0, 0, 0, 0};
    const size_t tFirst = tGroups.size() - tPieces.size();
    for (size_t i = 0; i < tPieces.size(); ++i) {
        tGroups[tFirst + i] = Str_ConvertToIntDef(tPieces[i], C_ObisNoGroup);
    }
    for (const int tGroup : tGroups) {
        if (tGroup < 0 || tGroup > 255) {
            return false;
        }
    }
    Set_A(static_cast<uint8_t>(tGroups[0]));
    Set_B(static_cast<uint8_t>(tGroups[1]));
    Set_C(static_cast<uint8_t>(tGroups[2]));
    Set_D(static_cast<uint8_t>(tGroups[3]));
    Set_E(static_cast<uint8_t>(tGroups[4]));
    Set_F(static_cast<uint8_t>(tGroups[5]));
    return true;
}

} // namespace Korvel::Elmeter
