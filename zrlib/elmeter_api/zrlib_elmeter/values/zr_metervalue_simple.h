#pragma once

// The simple meter values: one COSEM data item each (date-time, integers, bool, text, null, OBIS code,
// octet string, bit string with its bit fields), the register value with its scaler and the raw A-XDR
// value. They are the fields of the script commands and the building blocks of the structured values.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterstructs.h"
#include "values/zr_metervalue.h"
#include "values/zr_obis.h"
#include "zr_strings.h"
#include "zr_variant.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

class T_MeterValue_DateTime : public T_MeterValueBase {
public:
    Korvel::System::TDateTime Value;

    T_MeterValue_DateTime() : T_MeterValueBase(C_MVT_DateTime) {}

    using T_MeterValueBase::SetGood;
    void SetGood(const Korvel::System::TDateTime& pValue);
    // Null makes the value null.
    void SetGood(const Korvel::System::TDateTime* pValue);
    bool operator==(const T_MeterValue_DateTime& pOther) const { return Value == pOther.Value; }

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
    bool VM_SetFromVariant(const Korvel::System::TVariant& pValue) override;
};

class T_MeterValue_SInt : public T_MeterValueBase {
public:
    int64_t Value = 0;
    // Carried for the editing pages; the value does not enforce them.
    int64_t MinValue = -1;
    int64_t MaxValue = INT64_MAX;
    int64_t DefValue = 0;

    T_MeterValue_SInt() : T_MeterValueBase(C_MVT_SInt) {}

    using T_MeterValueBase::SetGood;
    void SetGood(int64_t pValue);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
    bool VM_SetFromVariant(const Korvel::System::TVariant& pValue) override;
};

// A signed value shown through a dictionary of texts.
class T_MeterValue_SIntWithDict : public T_MeterValue_SInt {
public:
    std::map<int64_t, Korvel::System::UnicodeString> Dict;
    // With the number after the text: "text (n)".
    bool PrintValue = true;

    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
};

class T_MeterValue_UInt : public T_MeterValueBase {
public:
    uint64_t Value = 0;
    // Carried for the editing pages; the value does not enforce them.
    uint64_t MinValue = 0;
    uint64_t MaxValue = UINT64_MAX;
    uint64_t DefValue = 0;

    T_MeterValue_UInt() : T_MeterValueBase(C_MVT_UInt) {}
    // A good value holding pValue.
    explicit T_MeterValue_UInt(uint64_t pValue);

    using T_MeterValueBase::SetGood;
    void SetGood(uint64_t pValue);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
    bool VM_SetFromVariant(const Korvel::System::TVariant& pValue) override;
};

class T_MeterValue_Bool : public T_MeterValueBase {
public:
    // Which of the two values is the normal one; the other is a warning.
    enum E_WrnErrMode : int32_t {
        C_BothNormal = 0,
        C_TrueNormal = 1,
        C_FalseNormal = 2,
    };

    static constexpr uint16_t C_NoBitNo = 0xFFFF;

    // The bit of a bit string this value mirrors; C_NoBitNo when it is no bit field.
    uint16_t BitNo = C_NoBitNo;
    bool Value = false;
    Korvel::System::UnicodeString YesStr = L"Да";
    Korvel::System::UnicodeString NoStr = L"Нет";
    E_WrnErrMode WrnErrMode = C_BothNormal;

    T_MeterValue_Bool() : T_MeterValueBase(C_MVT_Bool) {}

    using T_MeterValueBase::SetGood;
    void SetGood(bool pValue);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
    bool VM_SetFromVariant(const Korvel::System::TVariant& pValue) override;
    E_MeterValueGoodStatus VM_GetGoodValStatus() const override;
};

class T_MeterValue_String : public T_MeterValueBase {
public:
    Korvel::System::UnicodeString Value;
    // The text stands for bytes written in hexadecimal.
    bool IsHex = false;
    // Carried for the editing pages; the value does not enforce them.
    uint32_t MinLength = 0;
    uint32_t MaxLength = 0;

    T_MeterValue_String() : T_MeterValueBase(C_MVT_String) {}

    using T_MeterValueBase::SetGood;
    void SetGood(const Korvel::System::UnicodeString& pValue);
    // Printable bytes as text, anything else as upper-case hex pairs; the value ends good (or bad on an
    // exception). A null element leaves it empty.
    void SetAsAnsi_FromXDR(const Korvel::System::TXDR_OctetString* pSrc);
    // The value as the bytes of an octet string: the hex bytes with IsHex, else one byte per character.
    // Refuses a hex text that does not parse and a character above 0x7F; pDst is unchanged then.
    bool SetXDROctetStringA(Korvel::System::TError& pErr, Korvel::System::TXDR_OctetString& pDst) const;
    // The lengths are not compared.
    bool operator==(const T_MeterValue_String& pOther) const
    {
        return Value == pOther.Value && IsHex == pOther.IsHex;
    }

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
    bool VM_SetFromVariant(const Korvel::System::TVariant& pValue) override;

protected:
    // For derived text values with their own tag.
    explicit T_MeterValue_String(E_MeterValueTypeTag pTypeTag) : T_MeterValueBase(pTypeTag) {}
};

// Accepts any data: a successful read only says the object answered.
class T_MeterValue_NULL : public T_MeterValueBase {
public:
    T_MeterValue_NULL() : T_MeterValueBase(C_MVT_NULL) {}

    void VM_Clear() override {}
    void VM_Assign(const T_MeterValueBase&) override {}
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override { return L"NULL"; }
    bool VM_ParseFromResult(Korvel::System::TError&, T_DLMS_DataResult&) override { return true; }
    bool VM_SetFromVariant(const Korvel::System::TVariant&) override { return true; }
};

class T_MeterValue_Obis : public T_MeterValueBase {
public:
    TObis Value;

    T_MeterValue_Obis() : T_MeterValueBase(C_MVT_Obis) {}

    using T_MeterValueBase::SetGood;
    void SetGood(TObis pValue);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

class T_MeterValue_OctetString : public T_MeterValueBase {
public:
    Korvel::System::TByteVector Value;

    T_MeterValue_OctetString() : T_MeterValueBase(C_MVT_OctetString) {}

    using T_MeterValueBase::SetGood;
    void SetGood(const Korvel::System::TByteVector& pValue);
    // Copies the element's bytes; the status is not touched. False for a null element.
    bool ParseFromXDR(const Korvel::System::TXDR_OctetString* pSrc);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

protected:
    // For derived byte values with their own tag.
    explicit T_MeterValue_OctetString(E_MeterValueTypeTag pTypeTag) : T_MeterValueBase(pTypeTag) {}
};

// A COSEM bit string, or an integer read as a set of flags, that can mirror chosen bits into named
// boolean members of a derived value (the bit fields).
//
// A derived value registers its bit fields with AddBitField in EVERY constructor, the copy constructor
// included (see T_MemberRefs in zr_metervalue.h): a copy refers to its own members, never to the
// original's. The copy constructor of this class therefore starts with no bit fields.
class T_MeterValue_BitString : public T_MeterValueBase {
public:
    // Bit numbers count from the end of Value (true) or from its start (false).
    bool DirectRightToLeft = false;
    // In conversions to and from integers, bit number 0 is the most significant bit (true) or the least.
    bool ConvertFromInt_BE = false;
    // In the order of the A-XDR bit string.
    std::vector<bool> Value;
    T_MemberRefs<T_MeterValue_Bool> BitFields;

    T_MeterValue_BitString() : T_MeterValueBase(C_MVT_BitString) {}
    T_MeterValue_BitString(const T_MeterValue_BitString& pSrc);
    // Copies every field; the target keeps its own bit fields (a derived class copies their values).
    T_MeterValue_BitString& operator=(const T_MeterValue_BitString& pSrc) = default;

    using T_MeterValueBase::SetGood;
    void SetGood(const std::vector<bool>& pValue);

    // Bit pBitNo by the numbering above; std::out_of_range outside Value.
    bool GetBit(unsigned pBitNo) const;
    void SetBit(unsigned pBitNo, bool pValue);
    // False, and nothing done, outside Value.
    bool GetBit_NoThrow(unsigned pBitNo, bool& pResult) const;
    bool SetBit_NoThrow(unsigned pBitNo, bool pValue);

    // pSize bits (1..64) from pValue; false, nothing changed, for another size.
    bool SetValueFromInt(unsigned pSize, uint64_t pValue);
    // The first pBitCount bits (8, 16, 32 or 64) as an integer; 0 for another count or a shorter Value.
    uint64_t GetIntValue(unsigned pBitCount) const;

    // Present bit fields take their bit (good), or become empty when Value is too short.
    void FillBitFields();
    // Nothing for a null field. The field lives in the derived value and is not owned here.
    void AddBitField(T_MeterValue_Bool* pField, uint16_t pBitNo, const Korvel::System::UnicodeString& pName);
    void AddBitField(T_MeterValue_Bool* pField, uint16_t pBitNo, const Korvel::System::UnicodeString& pName,
                     const Korvel::System::UnicodeString& pYesStr, const Korvel::System::UnicodeString& pNoStr);
    // Without bit fields the value's own IsWriteNeeded(); otherwise whether any bit field needs a write.
    bool BitFields_IsWriteNeeded() const;
    // Value = pCurVal's bits (as last read), then every good bit field's bit; the status stays.
    bool SetFromBitFields(Korvel::System::TError& pErr, const T_MeterValue_BitString& pCurVal);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

protected:
    // For derived flag sets with their own tag.
    explicit T_MeterValue_BitString(E_MeterValueTypeTag pTypeTag) : T_MeterValueBase(pTypeTag) {}

private:
    std::size_t IndexOf(unsigned pBitNo) const;
};

// A register value: the physical number (raw × 10^scaler) with its scaler and unit.
class T_MeterValue_Scaled : public T_MeterValueBase {
public:
    double Value = 0;
    T_DLMS_Scaler Scaler;
    // Carried for the editing pages; the value neither checks nor assigns them (copies do carry them).
    double MinValue = 0;
    double MaxValue = 0;
    double DefValue = 0;

    T_MeterValue_Scaled() : T_MeterValueBase(C_MVT_Scaled) {}

    // Value = pValue × 10^scaler; the status stays.
    void SetRawValue(double pValue);
    using T_MeterValueBase::SetGood;
    // pValue is already physical.
    void SetGood(double pValue);
    void SetGoodRaw(double pValue);
    // The raw integer to write: Value / 10^scaler, halves away from zero; saturates at the int64 limits
    // (0 for NaN): use the checked form before writing.
    int64_t GetRAWInt() const;
    // The same, but refuses with C_ERC_Convert a value whose raw number does not fit int64.
    bool GetRAWInt(Korvel::System::TError& pErr, int64_t& pResult) const;
    Korvel::System::UnicodeString GetFrStr_Edizm() const { return Scaler.GetFrStr_Edizm(); }

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
    bool VM_SetFromVariant(const Korvel::System::TVariant& pValue) override;

private:
    // Value / 10^scaler rounded, halves away from zero.
    double GetRaw() const;
};

// Any A-XDR value as it came, shown as text with a few object-specific layouts.
class T_MeterValue_XDR : public T_MeterValueBase {
public:
    Korvel::System::TXDR_Variant Value;

    T_MeterValue_XDR() : T_MeterValueBase(C_MVT_XDR) {}

    using T_MeterValueBase::SetGood;
    void SetGood(const Korvel::System::TXDR_Variant& pSrc);
    void SetGood(const T_MeterValue_XDR& pSrc);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

} // namespace Korvel::Elmeter
