#pragma once

// An owning holder of one meter value whose kind is decided only by the data read: a register with its
// scaler, or any A-XDR answer stored as the matching value class. Copying the holder copies the held
// value; a copy never shares it with the original.

#include <cstdint>
#include <memory>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterstructs.h"
#include "values/zr_metervalue.h"
#include "values/zr_metervalue_simple.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

class T_MeterValue_Variant {
public:
    // The attribute the value belongs to; set before reading. A fresh held value takes it as its source.
    T_DLMS_AttrMetDescriptor Object;

    // Holds a fresh NULL value.
    T_MeterValue_Variant();
    explicit T_MeterValue_Variant(E_MeterValueTypeTag pTag);
    // The held value is copied (Object is not: the copy's stays empty).
    T_MeterValue_Variant(const T_MeterValue_Variant& pSrc);
    // Object stays as it was.
    T_MeterValue_Variant& operator=(const T_MeterValue_Variant& pSrc);
    // Takes the held value over; the source then holds nothing. Object is not moved.
    T_MeterValue_Variant(T_MeterValue_Variant&& pSrc) noexcept;
    ~T_MeterValue_Variant();

    // The held value's tag; C_MVT_NULL when nothing is held.
    E_MeterValueTypeTag Get_Tag() const;
    // Always a fresh empty value, also for the tag already held; nothing for a tag without a class.
    void Set_Tag(E_MeterValueTypeTag pTag);
    void Clear() { Set_Tag(C_MVT_NULL); }

    T_MeterValueBase* Get() { return Cur.get(); }
    const T_MeterValueBase* Get() const { return Cur.get(); }

    // The held value as that class; null for another kind.
    T_MeterValue_DateTime* Get_DateTime() { return HeldAs<T_MeterValue_DateTime>(C_MVT_DateTime); }
    T_MeterValue_SInt* Get_SInt() { return HeldAs<T_MeterValue_SInt>(C_MVT_SInt); }
    T_MeterValue_UInt* Get_UInt() { return HeldAs<T_MeterValue_UInt>(C_MVT_UInt); }
    T_MeterValue_Bool* Get_Bool() { return HeldAs<T_MeterValue_Bool>(C_MVT_Bool); }
    T_MeterValue_String* Get_String() { return HeldAs<T_MeterValue_String>(C_MVT_String); }
    T_MeterValue_Scaled* Get_Scaled() { return HeldAs<T_MeterValue_Scaled>(C_MVT_Scaled); }
    T_MeterValue_BitString* Get_BitString() { return HeldAs<T_MeterValue_BitString>(C_MVT_BitString); }
    T_MeterValue_XDR* Get_XDR() { return HeldAs<T_MeterValue_XDR>(C_MVT_XDR); }
    const T_MeterValue_DateTime* Get_DateTime() const { return HeldAs<T_MeterValue_DateTime>(C_MVT_DateTime); }
    const T_MeterValue_SInt* Get_SInt() const { return HeldAs<T_MeterValue_SInt>(C_MVT_SInt); }
    const T_MeterValue_UInt* Get_UInt() const { return HeldAs<T_MeterValue_UInt>(C_MVT_UInt); }
    const T_MeterValue_Bool* Get_Bool() const { return HeldAs<T_MeterValue_Bool>(C_MVT_Bool); }
    const T_MeterValue_String* Get_String() const { return HeldAs<T_MeterValue_String>(C_MVT_String); }
    const T_MeterValue_Scaled* Get_Scaled() const { return HeldAs<T_MeterValue_Scaled>(C_MVT_Scaled); }
    const T_MeterValue_BitString* Get_BitString() const { return HeldAs<T_MeterValue_BitString>(C_MVT_BitString); }
    const T_MeterValue_XDR* Get_XDR() const { return HeldAs<T_MeterValue_XDR>(C_MVT_XDR); }

    // A register read: pRet tells whether the value and its scaler were both read. Holds a scaled value,
    // good with pRawVal × 10^scaler, or bad with the last error of pErr. True when it ended good.
    bool Set_Scaled(bool pRet, Korvel::System::TError& pErr, double pRawVal, const T_DLMS_Scaler& pScaler);
    // Any A-XDR value as the matching kind (integers, texts, date-times, numbers as scaled values, the
    // rest as a raw A-XDR value). A failed conversion leaves the held value bad and returns false.
    bool Set_FromXDR(Korvel::System::TError& pErr, const Korvel::System::TXDR_Variant& pXDR);

    // Only from a good held value: a held date-time, or a held A-XDR value that converts to one.
    bool GetAsAny_DateTime(Korvel::System::TDateTime& pResult) const;
    // Only from a good held value: a signed, unsigned (up to INT64_MAX) or scaled value (its raw
    // integer), or an A-XDR value that converts to one.
    bool GetAsAny_Int(int64_t& pRes) const;

protected:
    std::unique_ptr<T_MeterValueBase> Cur;

private:
    // The tag decides, but two classes may share one: the cast keeps a foreign class out.
    template <class T>
    T* HeldAs(E_MeterValueTypeTag pTag) const
    {
        return Get_Tag() == pTag ? dynamic_cast<T*>(Cur.get()) : nullptr;
    }
    // A fresh value of the kind, carrying Object as its source; null for a tag without a class.
    std::unique_ptr<T_MeterValueBase> NewHeld(E_MeterValueTypeTag pTag) const;
    // A fresh value of pSrc's kind with pSrc's held value assigned to it.
    std::unique_ptr<T_MeterValueBase> CopyHeld(const T_MeterValue_Variant& pSrc) const;
    void InstallBad(const Korvel::System::TError& pErr, std::unique_ptr<T_MeterValueBase> pFresh);
    static bool StoreXDR(Korvel::System::TError& pErr, const Korvel::System::TXDR_Variant& pXDR,
                         T_MeterValueBase& pDst);
};

} // namespace Korvel::Elmeter
