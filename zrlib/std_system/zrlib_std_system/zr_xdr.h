#pragma once

// DLMS data values in their A-XDR form: one class per data type, arrays and structures as owning trees,
// the owning holder TXDR_Variant and the typed readers of array and structure items.
// Bytes read by these classes come from a meter and are treated as hostile: every length and count is
// checked against the bytes left before anything is allocated, and nesting is capped.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "zr_smartbuffer.h"

namespace Korvel::System {

enum E_XDRTag : int32_t {
    ZRC_XDRT_NULL = 0,
    ZRC_XDRT_Array = 1,
    ZRC_XDRT_Structure = 2,
    ZRC_XDRT_Bool = 3,
    ZRC_XDRT_BitString = 4,
    ZRC_XDRT_Int32 = 5,
    ZRC_XDRT_UInt32 = 6,
    ZRC_XDRT_Float = 7,
    ZRC_XDRT_OctetString = 9,
    ZRC_XDRT_VisibleString = 10,
    ZRC_XDRT_TimeOld = 11,
    ZRC_XDRT_UTF8 = 12,
    ZRC_XDRT_BCD = 13,
    ZRC_XDRT_Int8 = 15,
    ZRC_XDRT_Int16 = 16,
    ZRC_XDRT_UInt8 = 17,
    ZRC_XDRT_UInt16 = 18,
    ZRC_XDRT_CompactArray = 19,
    ZRC_XDRT_Int64 = 20,
    ZRC_XDRT_UInt64 = 21,
    ZRC_XDRT_Enum = 22,
    ZRC_XDRT_Float32 = 23,
    ZRC_XDRT_Float64 = 24,
    ZRC_XDRT_DateTime = 25,
    ZRC_XDRT_Date = 26,
    ZRC_XDRT_Time = 27,
    ZRC_XDRT_None = 65535,
};

UnicodeString GetName_E_XDRTag(E_XDRTag pTag);

// ---- length field ----

// The A-XDR length or element count, through the buffer's length codec (XDR_PutSize / XDR_GetSize).
class TXDR_Size {
public:
    uint64_t Value = 0;

    bool Parse(TError& pErr, TSmartBuffer& pBuf);
    bool Encode(TError& pErr, TSmartBuffer& pBuf) const;
    unsigned int GetSizeData() const;
};

unsigned int XDR_GetLengthSize(uint64_t Value);
unsigned int XDR_GetMeanBytesCountUInt(uint64_t Value);
unsigned int XDR_GetMeanBytesCountSInt(uint64_t pValue);

// ---- element base ----

class TXDR_ArBase;
// Where the elements read in one parse live (zr_xdr.cpp).
class TXDR_NodePool;

class TXDR_Base {
public:
    virtual ~TXDR_Base() = default;
    // The elements below an array or structure read from bytes come from one pool, given back at once when
    // the last of them goes (as a rule with the root); every other element comes from the heap. Freeing a
    // tree read from a meter then costs one walk, one release of the pool's count and a few chunks instead of
    // a free per element.
    static void* operator new(std::size_t pSize);
    static void* operator new(std::size_t pSize, TXDR_NodePool& pPool);
    static void operator delete(void* pPtr, std::size_t pSize) noexcept;
    // For a constructor that throws after the pool gave its bytes.
    static void operator delete(void* pPtr, TXDR_NodePool& pPool) noexcept;
    TXDR_Base(const TXDR_Base&) = delete;
    TXDR_Base& operator=(const TXDR_Base&) = delete;

    E_XDRTag GetTag() const { return pvTag; }

    bool Encode(TError& pErr, TSmartBuffer& pBuf, bool pWithTag);
    // A failed read leaves the element cleared: callers never see half a value.
    bool Parse(TError& pErr, TSmartBuffer& pBuf, bool pWithTag);
    void Clear() noexcept;
    // A deep copy of the same class with every field (an array's or structure's elements included).
    std::unique_ptr<TXDR_Base> Clone() const;

    UnicodeString GetFrStr_Value() const;
    AnsiString GetFrStr_ValueA() const;
    UnicodeString GetFrStr_TagName() const { return GetTagName(pvTag); }
    static UnicodeString GetTagName(E_XDRTag pTag) { return GetName_E_XDRTag(pTag); }

protected:
    explicit TXDR_Base(E_XDRTag pTag) : pvTag(pTag) {}

    virtual bool VM_Encode(TError& pErr, TSmartBuffer& pBuf) = 0;
    virtual bool VM_Parse(TError& pErr, TSmartBuffer& pBuf) = 0;
    virtual void VM_Clear() = 0;
    virtual UnicodeString VM_GetFrStr_Value() const = 0;
    // A new element of this class holding this element's value; Clone adds the base's fields. Every class
    // here has its own; a class from elsewhere is copied through its wire form (tag, encode, read back),
    // which throws std::runtime_error when that fails.
    virtual std::unique_ptr<TXDR_Base> VM_Clone() const;

    // "Class::Method (TagName)", the context text of this element's errors.
    UnicodeString OperationName(const wchar_t* pMethod) const;
    // TSmartBuffer::CheckLeft with OperationName(pMethod) as context, the text built only when bytes are short.
    bool CheckLeft(TError& pErr, const TSmartBuffer& pBuf, unsigned int pNeeded, const wchar_t* pMethod) const
    {
        return pBuf.GetSizeLeft() >= pNeeded || SetShortage(pErr, pBuf, pNeeded, pMethod);
    }
    bool SetShortage(TError& pErr, const TSmartBuffer& pBuf, unsigned int pNeeded, const wchar_t* pMethod) const;

    E_XDRTag pvTag;
    bool TagEncoded = false;

    friend class TXDR_ArBase;
};

class TXDR_NULL final : public TXDR_Base {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_NULL;
    TXDR_NULL() : TXDR_Base(Tag) {}

protected:
    bool VM_Encode(TError&, TSmartBuffer&) override { return true; }
    bool VM_Parse(TError&, TSmartBuffer&) override { return true; }
    void VM_Clear() override {}
    UnicodeString VM_GetFrStr_Value() const override { return L"<NULL>"; }
    std::unique_ptr<TXDR_Base> VM_Clone() const override { return std::make_unique<TXDR_NULL>(); }
};

// ---- integers ----

class TXDR_IntBase : public TXDR_Base {
public:
    int64_t GetSVal() const { return static_cast<int64_t>(Val.Unsigned); }
    uint64_t GetUVal() const { return Val.Unsigned; }
    void SetSVal(int64_t pValue) { Val.Unsigned = static_cast<uint64_t>(pValue); }
    void SetUVal(uint64_t pValue) { Val.Unsigned = pValue; }

protected:
    explicit TXDR_IntBase(E_XDRTag pTag) : TXDR_Base(pTag) {}

    bool VM_Encode(TError& pErr, TSmartBuffer& pBuf) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuf) override;
    void VM_Clear() override { Val.Unsigned = 0; }
    UnicodeString VM_GetFrStr_Value() const override;
    std::unique_ptr<TXDR_Base> VM_Clone() const override;

    // Only the Unsigned member is ever written or read; the signed view is a cast of it.
    union U_Val {
        int64_t Signed;
        uint64_t Unsigned;
    } Val{0};
};

template <E_XDRTag TTag, typename TValue>
class TXDR_IntKind : public TXDR_IntBase {
public:
    static constexpr E_XDRTag Tag = TTag;
    TXDR_IntKind() : TXDR_IntBase(TTag) {}

    TValue GetValue() const { return static_cast<TValue>(Val.Unsigned); }
    void SetValue(TValue pValue)
    {
        if constexpr (std::is_signed_v<TValue>)
            SetSVal(pValue);
        else
            SetUVal(pValue);
    }
};

class TXDR_SInt8 final : public TXDR_IntKind<ZRC_XDRT_Int8, int8_t> {};
class TXDR_SInt16 final : public TXDR_IntKind<ZRC_XDRT_Int16, int16_t> {};
class TXDR_SInt32 final : public TXDR_IntKind<ZRC_XDRT_Int32, int32_t> {};
class TXDR_SInt64 final : public TXDR_IntKind<ZRC_XDRT_Int64, int64_t> {};
class TXDR_UInt8 final : public TXDR_IntKind<ZRC_XDRT_UInt8, uint8_t> {};
class TXDR_UInt16 final : public TXDR_IntKind<ZRC_XDRT_UInt16, uint16_t> {};
class TXDR_UInt32 final : public TXDR_IntKind<ZRC_XDRT_UInt32, uint32_t> {};
class TXDR_UInt64 final : public TXDR_IntKind<ZRC_XDRT_UInt64, uint64_t> {};
class TXDR_Enum final : public TXDR_IntKind<ZRC_XDRT_Enum, uint8_t> {};

class TXDR_Bool final : public TXDR_IntBase {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_Bool;
    TXDR_Bool() : TXDR_IntBase(Tag) {}

    bool GetValue() const { return Val.Unsigned != 0; }
    void SetValue(bool pValue) { Val.Unsigned = pValue ? 1 : 0; }

protected:
    UnicodeString VM_GetFrStr_Value() const override;
};

// ---- floating point ----

class TXDR_FloatBase : public TXDR_Base {
public:
    double Value = 0;

protected:
    explicit TXDR_FloatBase(E_XDRTag pTag) : TXDR_Base(pTag) {}

    bool VM_Encode(TError& pErr, TSmartBuffer& pBuf) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuf) override;
    void VM_Clear() override { Value = 0; }
    UnicodeString VM_GetFrStr_Value() const override;
    std::unique_ptr<TXDR_Base> VM_Clone() const override;
};

// Narrows to float without undefined behaviour: values beyond the float range become infinities.
float XDR_NarrowToFloat(double pValue);

class TXDR_Float32 final : public TXDR_FloatBase {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_Float32;
    TXDR_Float32() : TXDR_FloatBase(Tag) {}

    double GetValue() const { return Value; }
    void SetValue(float pValue) { Value = pValue; }
};

class TXDR_Float64 final : public TXDR_FloatBase {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_Float64;
    TXDR_Float64() : TXDR_FloatBase(Tag) {}

    double GetValue() const { return Value; }
    void SetValue(double pValue) { Value = pValue; }
};

// ---- bit-string ----

class TXDR_BitString final : public TXDR_Base {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_BitString;
    TXDR_BitString() : TXDR_Base(Tag) {}

    std::vector<bool> Value;

protected:
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuf) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuf) override;
    void VM_Clear() override { Value.clear(); }
    UnicodeString VM_GetFrStr_Value() const override;
    std::unique_ptr<TXDR_Base> VM_Clone() const override;
};

// ---- date-time, date, time ----

class TXDR_DateTime : public TXDR_Base {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_DateTime;
    TXDR_DateTime() : TXDR_DateTime(Tag) {}

    TDateTime Value;
    int16_t Deviation = 0;
    uint8_t Status = 0;
    // Created elements travel as octet-strings (what meters accept); elements read as 25/26/27 do not.
    bool EncodeAsOctetString = true;

protected:
    explicit TXDR_DateTime(E_XDRTag pTag) : TXDR_Base(pTag) {}

    bool VM_Encode(TError& pErr, TSmartBuffer& pBuf) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuf) override;
    void VM_Clear() override;
    UnicodeString VM_GetFrStr_Value() const override;
    std::unique_ptr<TXDR_Base> VM_Clone() const override;

private:
    void ReadBody(TSmartBuffer& pBuf);
    void WriteBody(TSmartBuffer& pBuf) const;
};

class TXDR_Date final : public TXDR_DateTime {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_Date;
    TXDR_Date() : TXDR_DateTime(Tag) {}
};

class TXDR_Time final : public TXDR_DateTime {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_Time;
    TXDR_Time() : TXDR_DateTime(Tag) {}
};

// ---- byte strings ----

class TXDR_OSBase : public TXDR_Base {
public:
    TSmartBuffer* GetRAW() { return &pvVal; }
    const TSmartBuffer* GetRAW() const { return &pvVal; }

    void Assign(const std::string& pStr);
    void DLMS_SetDateTime(TDateTime& pValue);
    void DLMS_SetTime(TDateTime& pValue);
    void DLMS_SetDate(TDateTime& pValue);
    bool DLMS_GetDateTime(TDateTime& pResult, unsigned int pCount) const;
    bool DLMS_SetOBISUint64(uint64_t pValue);
    bool DLMS_GetOBISUint64(uint64_t& pResult, bool pNullLengthPossible) const;

    UnicodeString GetFrStr_HexStr() const;
    AnsiString GetFrStr_HexStrA() const;
    AnsiString GetFrStr_AsAsciiStrA() const;
    UnicodeString GetFrStr_AsAsciiStr() const;

protected:
    explicit TXDR_OSBase(E_XDRTag pTag) : TXDR_Base(pTag) {}

    bool VM_Encode(TError& pErr, TSmartBuffer& pBuf) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuf) override;
    void VM_Clear() override { pvVal.Clear(); }
    UnicodeString VM_GetFrStr_Value() const override;
    std::unique_ptr<TXDR_Base> VM_Clone() const override;

    TSmartBuffer pvVal;
};

class TXDR_OctetString final : public TXDR_OSBase {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_OctetString;
    TXDR_OctetString() : TXDR_OSBase(Tag) {}

    TSmartBuffer& Value = pvVal;
};

class TXDR_VisibleString final : public TXDR_OSBase {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_VisibleString;
    TXDR_VisibleString() : TXDR_OSBase(Tag) {}

    std::string GetValue() const;
    void SetValue(const std::string& pValue);

protected:
    UnicodeString VM_GetFrStr_Value() const override;
};

class TXDR_UTF8String final : public TXDR_OSBase {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_UTF8;
    TXDR_UTF8String() : TXDR_OSBase(Tag) {}

    TSmartBuffer& RawVal = pvVal;

    UnicodeString GetValue() const;
    void SetValue(const UnicodeString& pValue);

protected:
    UnicodeString VM_GetFrStr_Value() const override;
};

// ---- arrays and structures ----

class TXDR_ArBase : public TXDR_Base {
public:
    std::vector<std::unique_ptr<TXDR_Base>> Items;

    ~TXDR_ArBase() override;

    // The returned pointers are owned by this element.
    TXDR_Base* AddItem(E_XDRTag pTag);
    TXDR_SInt8* AddItemValue_Int8(int8_t pValue);
    TXDR_SInt16* AddItemValue_Int16(int16_t pValue);
    TXDR_SInt32* AddItemValue_Int32(int32_t pValue);
    TXDR_SInt64* AddItemValue_Int64(int64_t pValue);
    TXDR_UInt8* AddItemValue_UInt8(uint8_t pValue);
    TXDR_UInt16* AddItemValue_UInt16(uint16_t pValue);
    TXDR_UInt32* AddItemValue_UInt32(uint32_t pValue);
    TXDR_UInt64* AddItemValue_UInt64(uint64_t pValue);
    TXDR_Enum* AddItemValue_Enum(int8_t pValue);
    TXDR_Bool* AddItemValue_Bool(bool pValue);
    TXDR_Float32* AddItemValue_Float32(double pValue);
    TXDR_Float64* AddItemValue_Float64(double pValue);
    TXDR_NULL* AddItemValue_NULL();
    TXDR_OctetString* AddItemValue_OSAsDate(TDateTime& pValue);
    TXDR_OctetString* AddItemValue_OSAsTime(TDateTime& pValue);
    TXDR_OctetString* AddItemValue_OSAsDateTime(TDateTime& pValue);
    TXDR_OctetString* AddItemValue_OSAsObis(uint64_t pValue);
    TXDR_OctetString* AddItemValue_OSFromHexString(const UnicodeString& pHex);
    TXDR_OctetString* AddItemValue_OSFromAnsiStr(const UnicodeString& pStr);
    TXDR_OctetString* AddItemValue_OSFromAnsiStr(const std::string& pStr);
    TXDR_OctetString* AddItemValue_OSFromBuffer(const void* pBuffer, uint32_t pPosition, uint32_t pSize);

    TXDR_Base* GetItemOnIndex(unsigned int pIdx) const;
    TXDR_Base* GetItemOnIndex(unsigned int pIdx, E_XDRTag pTagNeeded) const;
    TXDR_Base* GetItemOnIndex(unsigned int pIdx, E_XDRTag pTagNeeded, bool pNULLValuePossible) const;

protected:
    explicit TXDR_ArBase(E_XDRTag pTag) : TXDR_Base(pTag) {}

    bool VM_Encode(TError& pErr, TSmartBuffer& pBuf) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuf) override;
    void VM_Clear() override { FreeItems(); }
    UnicodeString VM_GetFrStr_Value() const override;
    std::unique_ptr<TXDR_Base> VM_Clone() const override;

private:
    // The whole subtree goes, the pool of the elements read from bytes released once, not once per element.
    void FreeItems() noexcept;
    template <class T>
    T* Append();
    // pDepth counts this element: 1 for the outermost array or structure; the items come from pPool.
    bool ParseItems(TError& pErr, TSmartBuffer& pBuf, unsigned int pDepth, TXDR_NodePool& pPool);
};

class TXDR_Array final : public TXDR_ArBase {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_Array;
    TXDR_Array() : TXDR_ArBase(Tag) {}
};

class TXDR_Structure final : public TXDR_ArBase {
public:
    static constexpr E_XDRTag Tag = ZRC_XDRT_Structure;
    TXDR_Structure() : TXDR_ArBase(Tag) {}
};

// A new element of the tag's class; null for a tag without one. Tag 7 gives a float32 (tag 23).
std::unique_ptr<TXDR_Base> XDR_CreateInstance(E_XDRTag pTag);

// ---- the owning holder ----

class TXDR_Variant {
public:
    std::unique_ptr<TXDR_Base> Cur;

    TXDR_Variant() = default;
    // Copies clone the source element (TXDR_Base::Clone): same class, same fields. The source may be
    // the target or a part of it; the target's previous element is released.
    TXDR_Variant(const TXDR_Variant& pSrc);
    TXDR_Variant(TXDR_Variant&& pSrc) noexcept = default;
    TXDR_Variant& operator=(const TXDR_Variant& pSrc);
    TXDR_Variant& operator=(TXDR_Variant&& pSrc) noexcept;
    TXDR_Variant& operator=(TXDR_Base& pSrc);
    TXDR_Variant& operator=(TXDR_Base* pSrc);
    ~TXDR_Variant() = default;

    void Reset() { Cur.reset(); }

    TXDR_Base* SetTag(TError& pErr, E_XDRTag pTag);
    E_XDRTag GetTag() const { return Cur ? Cur->GetTag() : ZRC_XDRT_None; }
    bool CheckCur(TError& pErr) const;

    TXDR_Structure* SetTag_Struct();
    TXDR_OctetString* SetTag_OctetString();
    TXDR_Array* SetTag_Array();
    TXDR_SInt8* SetTag_SInt8();

    TXDR_Bool* Bool() const { return As<TXDR_Bool>(); }
    TXDR_BitString* BitString() const { return As<TXDR_BitString>(); }
    TXDR_SInt32* SInt32() const { return As<TXDR_SInt32>(); }
    TXDR_UInt32* UInt32() const { return As<TXDR_UInt32>(); }
    TXDR_OctetString* OctetString() const { return As<TXDR_OctetString>(); }
    TXDR_UTF8String* UTF8String() const { return As<TXDR_UTF8String>(); }
    TXDR_SInt8* SInt8() const { return As<TXDR_SInt8>(); }
    TXDR_SInt16* SInt16() const { return As<TXDR_SInt16>(); }
    TXDR_UInt8* UInt8() const { return As<TXDR_UInt8>(); }
    TXDR_UInt16* UInt16() const { return As<TXDR_UInt16>(); }
    TXDR_SInt64* SInt64() const { return As<TXDR_SInt64>(); }
    TXDR_UInt64* UInt64() const { return As<TXDR_UInt64>(); }
    TXDR_Enum* Enum() const { return As<TXDR_Enum>(); }
    TXDR_DateTime* DateTime() const { return As<TXDR_DateTime>(); }
    TXDR_Date* Date() const { return As<TXDR_Date>(); }
    TXDR_Time* Time() const { return As<TXDR_Time>(); }
    TXDR_Array* Array() const { return As<TXDR_Array>(); }
    TXDR_Structure* Structure() const { return As<TXDR_Structure>(); }

    // A failed read leaves the variant empty.
    bool Parse(TError& pErr, TSmartBuffer& pBuf);
    bool Encode(TError& pErr, TSmartBuffer& pBuf) const;

    UnicodeString GetFrStr_Value() const;
    UnicodeString GetFrStr_Type() const;
    UnicodeString GetFrStr_TypeAndValue() const;
    UnicodeString GetFrStr_ValueAsAscii() const;
    AnsiString GetFrStr_AsAsciiStrA() const;

    bool GetAsAnySInt(TError& pErr, int64_t& pResult) const;
    bool GetAsAnyUInt(TError& pErr, uint64_t& pResult) const;
    bool GetAsBool(TError& pErr, bool& pResult) const;
    bool GetAsAnyFloat(TError& pErr, double& pResult) const;
    bool GetAsAnyString(TError& pErr, UnicodeString& pResult) const;
    bool GetAsAnyDateTime(TError& pErr, TDateTime& pResult, bool pNULLPossible) const;
    bool SetFrom_SInt(TError& pErr, int64_t pValue);

    bool IsData_IntVal() const;
    bool IsData_FloatVal() const;
    bool IsData_DateTime() const;

private:
    template <class T>
    T* As() const
    {
        return GetTag() == T::Tag ? static_cast<T*>(Cur.get()) : nullptr;
    }
    template <class T>
    T* SetTagEmpty();
};

// ---- items of arrays and structures ----

bool XDR_GetItem_SInt8(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int8_t& pResult);
bool XDR_GetItem_SInt16(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int16_t& pResult);
bool XDR_GetItem_SInt32(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int32_t& pResult);
bool XDR_GetItem_SInt64(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int64_t& pResult);
bool XDR_GetItem_UInt8(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint8_t& pResult);
bool XDR_GetItem_UInt16(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint16_t& pResult);
bool XDR_GetItem_UInt32(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint32_t& pResult);
bool XDR_GetItem_UInt64(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint64_t& pResult);
bool XDR_GetItem_Enum(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint8_t& pResult);
bool XDR_GetItem_Bool(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, bool& pResult);
bool XDR_GetItem_Float32(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, double& pResult);
bool XDR_GetItem_Float64(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, double& pResult);
bool XDR_GetItem_BitString(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, std::vector<bool>& pResult);
bool XDR_GetItem_OctetString(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, std::vector<uint8_t>& pResult);
bool XDR_GetItem_VisibleString(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, std::string& pResult);
bool XDR_GetItem_VisibleString(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, UnicodeString& pResult);
bool XDR_GetItem_UTF8(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, UnicodeString& pResult);
// These never touch error items pushed before the call. An octet-string whose bytes are short or out of
// range gives the not-specified (all wildcards) value and true.
bool XDR_GetItem_DateTime(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult,
                          bool pOctetStringPossible);
bool XDR_GetItem_Date(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult,
                      bool pOctetStringPossible);
bool XDR_GetItem_Time(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult,
                      bool pOctetStringPossible);
bool XDR_GetItem_AnyDate(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult);
bool XDR_GetItem_AnyTime(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, TDateTime& pResult);
// Needs at least six bytes; a shorter octet-string fails like an element of the wrong kind.
bool XDR_GetItem_Obis(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, uint64_t& pResult);
bool XDR_GetItem_AnyInt(TError& pErr, TXDR_ArBase& pArr, unsigned int pIdx, int64_t& pResult);
TXDR_Structure* XDR_GetItem_Structure(TXDR_ArBase& pArr, unsigned int pIdx);
TXDR_Array* XDR_GetItem_Array(TXDR_ArBase& pArr, unsigned int pIdx);

// ---- type checks ----

bool XDR_CheckTypeFor_Type(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, E_XDRTag pType,
                           bool pNullPossible);
bool XDR_CheckTypeFor_Array(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_Struct(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_OctetString(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes,
                                  bool pNullPossible);
bool XDR_CheckTypeFor_Int8(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_Int16(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_Int32(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_Int64(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_UInt8(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_UInt16(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_UInt32(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_UInt64(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);
bool XDR_CheckTypeFor_Enum(TError& pErr, const TXDR_Base* pXDR, TErrText pErrMes, bool pNullPossible);

bool XDR_SetError_TypeNeeded(TError& pErr, E_XDRTag pTag);

} // namespace Korvel::System
