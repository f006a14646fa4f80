#pragma once

// A tagged value: a number, a bool, a real with its display precision, a date-time, a text, a byte string,
// an A-XDR value or a reference to an A-XDR element owned elsewhere, plus a free text.

#include <cstdint>
#include <string>

#include "zr_datetime.h"
#include "zr_strings.h"
#include "zr_xdr.h"

namespace Korvel::System {

class TVariant {
public:
    enum E_Tag : int32_t {
        Tag_NULL = -2,
        Tag_Unknown = -1,
        Tag_SInt = 0,
        Tag_UInt = 1,
        Tag_Bool = 2,
        Tag_Double = 3,
        Tag_DT = 4,
        Tag_AStr = 5,
        Tag_WStr = 6,
        Tag_XDRVariant = 7,
        Tag_XDRBase = 8,
        Tag_Bytes = 9,
    };

    // For Tag_DT, Tag_AStr, Tag_WStr, Tag_XDRVariant and Tag_Bytes the pointer is owned by this variant and
    // always points to a live object; XDRBase is a reference only. Read it, do not assign it.
    union U_Value {
        uint64_t UInt;
        int64_t SInt;
        bool Bool;
        double Double;
        TXDR_Base* XDRBase;
        AnsiString* AStr;
        UnicodeString* WStr;
        TByteVector* Bytes;
        TDateTime* DT;
        TXDR_Variant* XDRVariant;
    };

    int32_t DoublePrecision = -1;
    U_Value Value{0};
    UnicodeString Details;

    TVariant() = default;
    TVariant(const TVariant& pSrc);
    TVariant(TVariant&& pSrc) noexcept;
    TVariant& operator=(const TVariant& pSrc);
    TVariant& operator=(TVariant&& pSrc) noexcept;
    ~TVariant() { Reset(); }

    // The same tag keeps the object and its content; plain tags keep the eight value bytes.
    void SetTag(E_Tag pTag);
    E_Tag GetTag() const { return pvTag; }

    void Set_SInt(int64_t pValue);
    void Set_UInt(uint64_t pValue);
    void Set_Bool(bool pValue);
    void Set_Double(double pValue, int pDoublePrecision);
    void Set_DT(const TDateTime& pValue);
    void Set_AStr(const AnsiString& pValue);
    void Set_WStr(const UnicodeString& pValue);
    void Set_XDRVariant(const TXDR_Variant& pValue);
    void Set_Bytes(const TByteVector& pValue);
    // The element must outlive this variant or be cleared from it first.
    void Set_XDRBase(TXDR_Base* pValue);
    void Set_NULL() { SetTag(Tag_NULL); }

    UnicodeString GetFrStr() const;
    UnicodeString GetFrStr_TagName() const;

private:
    // Frees the owned object of the current tag and leaves the tag as it was: only for SetTag and destruction,
    // so it is not public (a public Reset would leave an owned tag without its object).
    void Reset() noexcept;

    E_Tag pvTag = Tag_NULL;
};

} // namespace Korvel::System
