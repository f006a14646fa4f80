#pragma once

// OBIS code: the logical name of a COSEM object, six one-byte groups A..F packed into one integer
// (A in bits 40..47 down to F in bits 0..7), so the integer order is the order by A, then B ... F.

#include <cstdint>

#include "zr_strings.h"

namespace Korvel::Elmeter {

class TObis {
public:
    uint64_t IntVal = 0;

    TObis() = default;
    TObis(uint64_t pValue) : IntVal(pValue) {}
    TObis(const wchar_t* pText);
    TObis(const Korvel::System::UnicodeString& pText);

    TObis& operator=(uint64_t pValue);
    // A text that does not parse leaves the empty code.
    TObis& operator=(const wchar_t* pText);

    bool operator==(const TObis& pOther) const { return IntVal == pOther.IntVal; }
    bool operator!=(const TObis& pOther) const { return IntVal != pOther.IntVal; }
    operator uint64_t() const { return IntVal; }

    void Clear() { IntVal = 0; }

    uint8_t Get_A() const { return GetGroup(40); }
    uint8_t Get_B() const { return GetGroup(32); }
    uint8_t Get_C() const { return GetGroup(24); }
    uint8_t Get_D() const { return GetGroup(16); }
    uint8_t Get_E() const { return GetGroup(8); }
    uint8_t Get_F() const { return GetGroup(0); }

    void Set_A(uint8_t pValue) { SetGroup(40, pValue); }
    void Set_B(uint8_t pValue) { SetGroup(32, pValue); }
    void Set_C(uint8_t pValue) { SetGroup(24, pValue); }
    void Set_D(uint8_t pValue) { SetGroup(16, pValue); }
    void Set_E(uint8_t pValue) { SetGroup(8, pValue); }
    void Set_F(uint8_t pValue) { SetGroup(0, pValue); }

    // "A.B.C.D.E.F" in decimal.
    Korvel::System::UnicodeString GetAsDecString() const;
    // "A.B.C.D.E.F", "C.D.E.F" (A and B 0), or the standard "A-B:C.D.E.F" and "A-B:C.D.E*F"; each group
    // one to three decimal digits up to 255, nothing before or after. On failure the code is 0.
    bool SetFromDecString(const Korvel::System::UnicodeString& pText);

private:
    uint8_t GetGroup(unsigned pShift) const { return static_cast<uint8_t>(IntVal >> pShift); }
    void SetGroup(unsigned pShift, uint8_t pValue);
};

} // namespace Korvel::Elmeter
