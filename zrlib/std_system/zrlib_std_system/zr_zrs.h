/*
 * Declares an in-memory tree of ZRS elements: an abstract base that encodes, parses, displays and
 * clears one element, then scalar classes and three container families (arrays, plain structures,
 * and tagged structures keyed by field number) that own their children through unique_ptr. A parse
 * of peer bytes can take S_ZRS_ParseLimits; containers hand the nesting depth and one shared
 * S_ZRS_ParseBudget down to each child through ParseChild, so a single element count covers the
 * whole tree. ZRS_Variant holds one root element of whatever tag arrived, with typed accessors for
 * it and file load and save. Free functions read and write fields of a tagged structure by field
 * number, with defaults.
 */
#pragma once

// ZRS: the system's own self-describing binary format. Every element is one tag byte and a body;
// numbers in bodies are big-endian. It is spoken with the relay and update servers and stored in
// files, so every parser here treats its bytes as hostile.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "zr_smartbuffer.h"

namespace Korvel::System {

// Each value is the tag byte written on the wire and kept in files, so renumbering an entry
// changes the format itself. The array classes start with C_ZRSTAG_Unknown (255) as their item
// tag.
enum E_ZRSTags : unsigned char {
    C_ZRSTAG_NULL = 0,
    C_ZRSTAG_Array8 = 1,
    C_ZRSTAG_Structure8 = 2,
    C_ZRSTAG_Bool = 3,
    C_ZRSTAG_BitString = 4,
    C_ZRSTAG_SInt32 = 5,
    C_ZRSTAG_UInt32 = 6,
    C_ZRSTAG_OctetString16 = 7,
    C_ZRSTAG_OctetString32 = 8,
    C_ZRSTAG_OctetString8 = 9,
    C_ZRSTAG_VisibleString8 = 10,
    C_ZRSTAG_Array16 = 11,
    C_ZRSTAG_UTF8Short = 12,
    C_ZRSTAG_UTF8Long = 13,
    C_ZRSTAG_Unicode16 = 14,
    C_ZRSTAG_SInt8 = 15,
    C_ZRSTAG_SInt16 = 16,
    C_ZRSTAG_UInt8 = 17,
    C_ZRSTAG_UInt16 = 18,
    C_ZRSTAG_Sequence = 19,
    C_ZRSTAG_SInt64 = 20,
    C_ZRSTAG_UInt64 = 21,
    C_ZRSTAG_Enum8 = 22,
    C_ZRSTAG_Float32 = 23,
    C_ZRSTAG_Float64 = 24,
    C_ZRSTAG_DateTime = 25,
    C_ZRSTAG_Date = 26,
    C_ZRSTAG_Time = 27,
    C_ZRSTAG_GUID = 28,
    C_ZRSTAG_Header = 29,
    C_ZRSTAG_StructureContext = 30,
    C_ZRSTAG_Array32 = 31,
    C_ZRSTAG_Reserv = 32,
    C_ZRSTAG_TaggedStructure8 = 33,
    C_ZRSTAG_Numeric18 = 34,
    C_ZRSTAG_Hello = 48,
    C_ZRSTAG_Ready = 49,
    C_ZRSTAG_OK = 50,
    C_ZRSTAG_GoodBye = 51,
    C_ZRSTAG_LoginRequest = 52,
    C_ZRSTAG_LoginResponse = 53,
    C_ZRSTAG_Result = 54,
    C_ZRSTAG_ZRMeterCmd = 64,
    C_ZRSTAG_Ovra4Request = 66,
    C_ZRSTAG_Ovra4Response = 67,
    C_ZRSTAG_MeterData = 68,
    C_ZRSTAG_ActConnInfo = 69,
    C_ZRSTAG_PollerCmd = 72,
    C_ZRSTAG_Unknown = 255,
};

// Message tags: a tagged structure that carries one of these instead of 33.
constexpr unsigned C_ZRSTAG_FirstMessage = 48;
// The range is inclusive, 48 values in all; every message tag listed above (48 to 72) falls inside
// it.
constexpr unsigned C_ZRSTAG_LastMessage = 95;

// Gives the display name of a tag; GetFrStr_Type and ZRS_Variant::GetFrStr_TypeName both go
// through it.
UnicodeString ZRS_GetFrStr_TagName(E_ZRSTags pTag);

// What one parse may build from a peer's bytes: the elements of one array, and the elements of the whole tree
// (the root not counted). A count past a limit is refused before anything is allocated for it, so the memory a
// parse takes is bounded by its limits, not only by its bytes.
struct S_ZRS_ParseLimits {
    // The UINT64_MAX defaults can never be exceeded by a 64-bit count, so a default-constructed
    // limits object bounds a parse by its bytes alone.
    uint64_t MaxArrayCount = UINT64_MAX;
    // Worked case: with MaxArrayCount 1000 and MaxElements 5000, an array announcing 2000 items is
    // refused on its own, while ten arrays of 600 items pass one by one but together exceed the
    // tree budget.
    uint64_t MaxElements = UINT64_MAX;
};

// The elements one parse has made so far, against its limits.
struct S_ZRS_ParseBudget {
    // Held by reference, so a budget must not outlive the limits object it was made from.
    const S_ZRS_ParseLimits& Limits;
    // Grows across every ParseChild call of one parse, which is why the budget is passed by
    // reference down the tree.
    uint64_t Elements = 0;
};

// ================= element base =================

class ZRS_Base {
public:
    // No public member changes Tag after construction, so an element's class and its tag stay
    // paired.
    explicit ZRS_Base(E_ZRSTags pTag) : Tag(pTag) {}
    // Copying is deleted; Assign is the way to duplicate content and it reports failure through
    // TError.
    ZRS_Base(const ZRS_Base&) = delete;
    ZRS_Base& operator=(const ZRS_Base&) = delete;

    // Body only, no tag. A failed parse leaves the element as it was.
    virtual bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) = 0;
    virtual bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) = 0;
    // Containers override this with their child count; scalars keep 0.
    virtual unsigned VM_GetSubItemsCount() { return 0; }
    // Fills pResult with non-owning pointers to the direct children; the container still owns
    // them.
    virtual bool VM_GetSubItems(std::vector<ZRS_Base*>& pResult);
    virtual UnicodeString VM_GetFrStr_Value() = 0;
    virtual ~ZRS_Base() = default;
    // Resets the value while keeping the tag.
    virtual void Clear() = 0;

    // A failed encode leaves pDest as it was.
    bool Encode(TError& pErr, TSmartBuffer& pDest, bool pWithTag);
    bool Parse(TError& pErr, TSmartBuffer& pSource, bool pWithTag);
    // The overload with pLimits is the one that bounds what a parse of hostile bytes may allocate.
    bool Parse(TError& pErr, TSmartBuffer& pSource, bool pWithTag, const S_ZRS_ParseLimits& pLimits);
    // Makes this element a copy of pSrc (same tag); the old content is replaced, not merged.
    bool Assign(TError& pErr, ZRS_Base& pSrc);
    bool VM_Assign(TError& pErr, ZRS_Base& pSrc);

    UnicodeString GetFrStr_Type() const { return ZRS_GetFrStr_TagName(Tag); }
    UnicodeString GetFrStr_Value() { return VM_GetFrStr_Value(); }
    E_ZRSTags GetTag() const { return Tag; }

protected:
    // Containers carry the nesting depth through their children; a scalar has no depth.
    virtual bool VM_EncodeAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth);
    // A parse carries pDepth for nesting and pBudget for the element count of the whole tree.
    virtual bool VM_ParseAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth, S_ZRS_ParseBudget& pBudget);
    // These static helpers exist because a container may not call a protected member through a
    // ZRS_Base& that is not itself; the base class can, so children are encoded and parsed through
    // here.
    static bool EncodeChild(TError& pErr, ZRS_Base& pChild, TSmartBuffer& pBuffer, bool pWithTag, unsigned pDepth);
    static bool ParseChild(TError& pErr, ZRS_Base& pChild, TSmartBuffer& pBuffer, unsigned pDepth,
                           S_ZRS_ParseBudget& pBudget);

    E_ZRSTags Tag;
};

using ZRS_BasePtr = std::unique_ptr<ZRS_Base>;

// ================= scalars =================

class ZRS_IntBase : public ZRS_Base {
public:
    // One 64-bit store serves every integer kind: signed classes write Signed through SetSigned,
    // unsigned classes write Unsigned through SetUnsigned.
    union U_Val {
        int64_t Signed;
        uint64_t Unsigned;
    };
    // Public, so a caller can store a value wider than the tag's SetValue accepts.
    U_Val Val;

    // Zeroing Unsigned makes both union members read 0.
    explicit ZRS_IntBase(E_ZRSTags pTag) : ZRS_Base(pTag) { Val.Unsigned = 0; }
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Val.Unsigned = 0; }

protected:
    // The argument widens by C++ rules: ZRS_SInt8::SetValue(-1) stores -1 sign-extended to 64
    // bits, while ZRS_UInt8::SetValue(255) stores 255.
    void SetSigned(int64_t pValue) { Val.Signed = pValue; }
    void SetUnsigned(uint64_t pValue) { Val.Unsigned = pValue; }
};

// Each subclass fixes its tag and takes a SetValue parameter of the matching width; ZRS_UInt16 is
// the one that also has a getter.
class ZRS_SInt8 : public ZRS_IntBase {
public:
    ZRS_SInt8() : ZRS_IntBase(C_ZRSTAG_SInt8) {}
    void SetValue(signed char pValue) { SetSigned(pValue); }
};
class ZRS_SInt16 : public ZRS_IntBase {
public:
    ZRS_SInt16() : ZRS_IntBase(C_ZRSTAG_SInt16) {}
    void SetValue(short pValue) { SetSigned(pValue); }
};
class ZRS_SInt32 : public ZRS_IntBase {
public:
    ZRS_SInt32() : ZRS_IntBase(C_ZRSTAG_SInt32) {}
    void SetValue(int pValue) { SetSigned(pValue); }
};
class ZRS_SInt64 : public ZRS_IntBase {
public:
    ZRS_SInt64() : ZRS_IntBase(C_ZRSTAG_SInt64) {}
    void SetValue(long long pValue) { SetSigned(pValue); }
};
class ZRS_UInt8 : public ZRS_IntBase {
public:
    ZRS_UInt8() : ZRS_IntBase(C_ZRSTAG_UInt8) {}
    void SetValue(unsigned char pValue) { SetUnsigned(pValue); }
};
class ZRS_UInt16 : public ZRS_IntBase {
public:
    ZRS_UInt16() : ZRS_IntBase(C_ZRSTAG_UInt16) {}
    void SetValue(unsigned short pValue) { SetUnsigned(pValue); }
    uint64_t GetValue() const { return Val.Unsigned; }
};
class ZRS_UInt32 : public ZRS_IntBase {
public:
    ZRS_UInt32() : ZRS_IntBase(C_ZRSTAG_UInt32) {}
    void SetValue(unsigned int pValue) { SetUnsigned(pValue); }
};
class ZRS_UInt64 : public ZRS_IntBase {
public:
    ZRS_UInt64() : ZRS_IntBase(C_ZRSTAG_UInt64) {}
    void SetValue(unsigned long long pValue) { SetUnsigned(pValue); }
};

class ZRS_Enum8 : public ZRS_IntBase {
public:
    // Maps a numeric value to its name.
    std::map<uint32_t, UnicodeString> Dictionary; // display only, never encoded

    ZRS_Enum8() : ZRS_IntBase(C_ZRSTAG_Enum8) {}
    void SetValue(unsigned char pValue) { SetUnsigned(pValue); }
    UnicodeString GetFrStr_Dict() const;
    UnicodeString VM_GetFrStr_Value() override;
};

// Fixed-point decimal: Val.Signed / 10^Precision.
class ZRS_Num18 : public ZRS_IntBase {
public:
    // Worked case: Val.Signed 12345 with Precision 2 means 123.45.
    unsigned char Precision = 0;

    ZRS_Num18() : ZRS_IntBase(C_ZRSTAG_Numeric18) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;

    unsigned char GetPrecision();
    void SetPrecision(unsigned char pValue);
    // Worked case: Precision 3 and Val.Signed 1500 return 1.5; a double has 53 bits of mantissa,
    // so values past 2^53 lose their low digits.
    double GetValue();
    // Rounds to the nearest step; values beyond the 64-bit range saturate, NaN stores 0.
    void SetValue(double pValue);
};

class ZRS_Bool : public ZRS_Base {
public:
    bool Value = false;
    // A separate flag beside Value, so three states can be held.
    bool IsDefault = false;
    // The texts are per-element members, so one field's wording can change without touching any
    // other field.
    UnicodeString sTrue = L"TRUE";
    UnicodeString sFalse = L"FALSE";
    UnicodeString sDefault = L"DEFAULT";

    ZRS_Bool() : ZRS_Base(C_ZRSTAG_Bool) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override;
};

class ZRS_BitString8 : public ZRS_Base {
public:
    struct S_DictItem {
        UnicodeString TrueString;
        UnicodeString FalseString;
    };
    // The type does not fix the count of bits.
    std::vector<bool> Value; // first bit first
    // Keyed by bit index; each entry holds the text for a set bit and the text for a clear bit.
    std::map<uint32_t, S_DictItem> Dictionary;

    ZRS_BitString8() : ZRS_Base(C_ZRSTAG_BitString) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Value.clear(); }

    void SetAll(bool pValue);
    // Dictionary entries are independent of Value, so an entry may name a bit index the current
    // Value does not have.
    void AddDictionary(unsigned pIndex, const UnicodeString& pTrueStr, const UnicodeString& pFalseStr);
    UnicodeString GetFrStr_Dictionary(unsigned pIndex) const;
};

class ZRS_Float32 : public ZRS_Base {
public:
    float Value = 0.0F;

    ZRS_Float32() : ZRS_Base(C_ZRSTAG_Float32) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Value = 0.0F; }
};

class ZRS_Float64 : public ZRS_Base {
public:
    double Value = 0.0;

    ZRS_Float64() : ZRS_Base(C_ZRSTAG_Float64) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Value = 0.0; }
};

// Date-time, date and time share the fields; each tag encodes its own subset.
class ZRS_DateTime : public ZRS_Base {
public:
    static constexpr unsigned char C_NoUTC = 255;

    // Signed 16-bit, unlike the other fields.
    int16_t Year = 0;
    unsigned char Month = 1;
    unsigned char Day = 1;
    unsigned char Hour = 0;
    unsigned char Min = 0;
    unsigned char Sec = 0;
    // Hundredths, so the meaningful range is 0 to 99.
    unsigned char dmSec = 0; // hundredths of a second
    unsigned char UTC = 3;   // offset from UTC in hours; C_NoUTC when not given

    // The tag constructor is protected, so outside code gets a date-time element only through this
    // class, ZRS_Date or ZRS_Time.
    ZRS_DateTime() : ZRS_DateTime(C_ZRSTAG_DateTime) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override;

protected:
    explicit ZRS_DateTime(E_ZRSTags pTag) : ZRS_Base(pTag) {}
};

class ZRS_Date : public ZRS_DateTime {
public:
    ZRS_Date() : ZRS_DateTime(C_ZRSTAG_Date) {}
};

class ZRS_Time : public ZRS_DateTime {
public:
    ZRS_Time() : ZRS_DateTime(C_ZRSTAG_Time) {}
};

class ZRS_UUID : public ZRS_Base {
public:
    // Value-initialised, so a new element holds 16 zero bytes, the same state Clear restores.
    std::array<unsigned char, 16> Value{};

    ZRS_UUID() : ZRS_Base(C_ZRSTAG_GUID) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Value.fill(0); }
};

class ZRS_Header : public ZRS_Base {
public:
    unsigned char Flags = 1;
    uint32_t Size = 0;
    uint32_t BlockNo = 0;
    uint32_t TotalBlocks = 0;

    ZRS_Header() : ZRS_Base(C_ZRSTAG_Header) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override;
};

// Held as code points; written as UTF-16 big-endian units, counted in units.
class ZRS_UTF16String : public ZRS_Base {
public:
    // Worked case: "a" followed by U+1F600 is two characters here but three UTF-16 units on the
    // wire, because a code point above U+FFFF takes a surrogate pair.
    UnicodeString Value;

    ZRS_UTF16String() : ZRS_Base(C_ZRSTAG_Unicode16) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override { return Value; }
    void Clear() override { Value.clear(); }
};

class ZRS_OctetStringBase : public ZRS_Base {
public:
    // The vector's size is bounded by memory, not by the prefix, whose width caps what the prefix
    // can count: 255 bytes for width 1, 65535 for 2.
    TByteVector Value;
    // Fixed by each subclass's constructor.
    unsigned char Dimension; // width of the length prefix: 1, 2 or 4

    ZRS_OctetStringBase(E_ZRSTags pTag, unsigned char pDimension) : ZRS_Base(pTag), Dimension(pDimension) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Value.clear(); }

    void SetValue(const std::string& pSrc);
};

class ZRS_OctetString8 : public ZRS_OctetStringBase {
public:
    ZRS_OctetString8() : ZRS_OctetStringBase(C_ZRSTAG_OctetString8, 1) {}
};
class ZRS_OctetString16 : public ZRS_OctetStringBase {
public:
    ZRS_OctetString16() : ZRS_OctetStringBase(C_ZRSTAG_OctetString16, 2) {}
};
class ZRS_OctetString32 : public ZRS_OctetStringBase {
public:
    ZRS_OctetString32() : ZRS_OctetStringBase(C_ZRSTAG_OctetString32, 4) {}
};

// A one-byte prefix, so at most 255 characters can be counted.
class ZRS_VisibleString8 : public ZRS_OctetStringBase {
public:
    ZRS_VisibleString8() : ZRS_OctetStringBase(C_ZRSTAG_VisibleString8, 1) {}
    UnicodeString VM_GetFrStr_Value() override;

    void GetString(std::string& pResult) const;
    void GetString(UnicodeString& pResult) const;   // ISO 8859-1
    void SetString(const std::string& pValue);
    void SetString(const UnicodeString& pValue);     // characters above 255 become 0xFF
};

// Value holds the UTF-8 bytes; GetString and SetString convert between them and UnicodeString.
class ZRS_UTF8Base : public ZRS_OctetStringBase {
public:
    ZRS_UTF8Base(E_ZRSTags pTag, unsigned char pDimension) : ZRS_OctetStringBase(pTag, pDimension) {}
    UnicodeString VM_GetFrStr_Value() override;

    void GetString(UnicodeString& pResult) const;
    void SetString(const UnicodeString& pValue);
};

class ZRS_UTF8Short : public ZRS_UTF8Base {
public:
    // The prefix width is counted in bytes, not characters: a two-byte prefix counts at most 65535
    // bytes, so text made entirely of two-byte UTF-8 characters fits at most 32767 of them.
    ZRS_UTF8Short() : ZRS_UTF8Base(C_ZRSTAG_UTF8Short, 2) {}
};
class ZRS_UTF8Long : public ZRS_UTF8Base {
public:
    ZRS_UTF8Long() : ZRS_UTF8Base(C_ZRSTAG_UTF8Long, 4) {}
};

// Conversions of a scalar element; pField may be null.
bool ZRS_ConvertToWStr(ZRS_Base* pField, UnicodeString& pResult);
bool ZRS_ConvertToUInt(ZRS_Base* pField, unsigned long long& pResult);
bool ZRS_ConvertToSInt(ZRS_Base* pField, long long& pResult);

// ================= containers =================

class ZRS_TagStruct8;

// Items owns each child; removing one from the vector destroys it.
class ZRS_ArrayBase : public ZRS_Base {
public:
    std::vector<ZRS_BasePtr> Items;
    E_ZRSTags ItemsTag;
    // The count width caps the number of items: 255, 65535 or 4294967295.
    unsigned short Dimension; // width of the count: 1, 2 or 4

    ZRS_ArrayBase(E_ZRSTags pTag, E_ZRSTags pItemsTag, unsigned short pDimension)
        : ZRS_Base(pTag), ItemsTag(pItemsTag), Dimension(pDimension)
    {
    }
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    // Forwards to GetCount, which narrows the vector size to unsigned.
    unsigned VM_GetSubItemsCount() override { return GetCount(); }
    bool VM_GetSubItems(std::vector<ZRS_Base*>& pResult) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Items.clear(); }

    unsigned GetCount() const { return static_cast<unsigned>(Items.size()); }
    // A const method that still returns a non-const pointer, so callers may modify a child through
    // a const array.
    ZRS_Base* GetItemOnIndex(unsigned pIdx) const;
    ZRS_TagStruct8* GetItemAs_TagStruct8(unsigned pIdx) const;
    // Takes no tag, unlike the structure's AddNewItem, so the array itself decides the kind of
    // each new item.
    ZRS_Base* AddNewItem();
    // Takes the unique_ptr by value, so the caller must std::move it in and the array owns it
    // afterwards.
    void AddExistItem(ZRS_BasePtr pItem);

protected:
    bool VM_EncodeAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth) override;
    // Overrides the depth-aware parse so each item goes through ParseChild with the depth and the
    // shared budget.
    bool VM_ParseAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth, S_ZRS_ParseBudget& pBudget) override;
};

class ZRS_Array8 : public ZRS_ArrayBase {
public:
    ZRS_Array8() : ZRS_ArrayBase(C_ZRSTAG_Array8, C_ZRSTAG_Unknown, 1) {}
};
class ZRS_Array16 : public ZRS_ArrayBase {
public:
    ZRS_Array16() : ZRS_ArrayBase(C_ZRSTAG_Array16, C_ZRSTAG_Unknown, 2) {}
};
class ZRS_Array32 : public ZRS_ArrayBase {
public:
    ZRS_Array32() : ZRS_ArrayBase(C_ZRSTAG_Array32, C_ZRSTAG_Unknown, 4) {}
};

// An ordered list of children whose tags may all differ; Structure8 and Sequence share all of its
// behaviour and differ in tag alone.
class ZRS_StructureBase : public ZRS_Base {
public:
    std::vector<ZRS_BasePtr> Items;

    explicit ZRS_StructureBase(E_ZRSTags pTag) : ZRS_Base(pTag) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    unsigned VM_GetSubItemsCount() override { return GetCount(); }
    bool VM_GetSubItems(std::vector<ZRS_Base*>& pResult) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Items.clear(); }

    unsigned GetCount() const { return static_cast<unsigned>(Items.size()); }
    ZRS_Base* GetItemOnIndex(unsigned pIdx) const;
    // The caller names the tag of each new child, since a structure does not fix the kinds it
    // holds.
    ZRS_Base* AddNewItem(E_ZRSTags pTag);
    // Ownership passes in as with the array: the unique_ptr must be moved.
    void AddExistItem(ZRS_BasePtr pItem);

protected:
    bool VM_EncodeAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth) override;
    bool VM_ParseAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth, S_ZRS_ParseBudget& pBudget) override;
};

class ZRS_Structure8 : public ZRS_StructureBase {
public:
    ZRS_Structure8() : ZRS_StructureBase(C_ZRSTAG_Structure8) {}
};
class ZRS_Sequence : public ZRS_StructureBase {
public:
    ZRS_Sequence() : ZRS_StructureBase(C_ZRSTAG_Sequence) {}
};

// Fields keyed by a one-byte field number; encoded in ascending number.
class ZRS_TagStructBase : public ZRS_Base {
public:
    // Pairs the field number with the element that owns its value.
    struct S_Item {
        uint16_t FieldTag = 0;
        ZRS_BasePtr Field; // never null in the map
    };
    // std::map keeps keys in ascending order, which gives the ascending encoding order without a
    // separate sort.
    std::map<int32_t, S_Item> Items;
    uint16_t Context = 0; // written only by the structure with context

    explicit ZRS_TagStructBase(E_ZRSTags pTag) : ZRS_Base(pTag) {}
    bool VM_Encode(TError& pErr, TSmartBuffer& pBuffer) override;
    // Merges: fields not on the wire stay, a field on the wire replaces the held one.
    bool VM_Parse(TError& pErr, TSmartBuffer& pBuffer) override;
    unsigned VM_GetSubItemsCount() override { return GetCount(); }
    bool VM_GetSubItems(std::vector<ZRS_Base*>& pResult) override;
    UnicodeString VM_GetFrStr_Value() override;
    void Clear() override { Items.clear(); }

    unsigned GetCount() const { return static_cast<unsigned>(Items.size()); }
    // Looks a field up by its number; GetItemOnIndex takes a position instead.
    ZRS_Base* GetItemOnFieldTag(unsigned pFieldTag) const;
    ZRS_Base* GetItemOnIndex(unsigned pIdx) const;
    ZRS_Base* AddNewItem(unsigned pFieldTag, E_ZRSTags pItemTag);
    void AddExistItem(unsigned pFieldTag, ZRS_BasePtr pItem);
    bool CheckFieldType(unsigned pFieldNum, E_ZRSTags pTag) const;

    // Each width has its own adder, and each takes the tag of its items; all three route through
    // pvAddArray.
    ZRS_ArrayBase* AddFieldAs_Array8(unsigned pFieldTag, E_ZRSTags pItemTag);
    ZRS_ArrayBase* AddFieldAs_Array16(unsigned pFieldTag, E_ZRSTags pItemTag);
    ZRS_ArrayBase* AddFieldAs_Array32(unsigned pFieldTag, E_ZRSTags pItemTag);
    ZRS_ArrayBase* GetFieldAs_Array8(unsigned pFieldTag) const;
    ZRS_ArrayBase* GetFieldAs_Array16(unsigned pFieldTag) const;
    ZRS_ArrayBase* GetFieldAs_Array32(unsigned pFieldTag) const;
    ZRS_TagStruct8* GetFieldAs_TagStruct(unsigned pFieldNum) const;
    UnicodeString GetFieldValueDef_WStr(unsigned pFieldTag, const UnicodeString& pDefVal) const;

    // Typed accessors: exact kind only; a setter refuses a field of another kind.
    bool SetFieldAs_Bool(unsigned pFieldTag, bool pValue);
    bool GetFieldValue_Bool(unsigned pFieldTag, bool& pResult) const;
    bool GetFieldValue_Bool_Def(unsigned pFieldTag, bool pDefValue) const;

    // Worked case: when field 5 holds a UInt16, SetFieldAs_UInt8(5, 1) returns false and leaves
    // the field alone, and GetFieldValue_UInt32 on field 5 fails even though the value would fit.
    bool SetFieldAs_UInt8(unsigned pFieldTag, unsigned char pValue);
    bool GetFieldValue_UInt8(unsigned pFieldTag, unsigned char& pResult) const;
    unsigned char GetFieldValue_UInt8_Def(unsigned pFieldTag, unsigned char pDefValue) const;
    bool SetFieldAs_UInt16(unsigned pFieldTag, unsigned short pValue);
    bool GetFieldValue_UInt16(unsigned pFieldTag, unsigned short& pResult) const;
    unsigned short GetFieldValue_UInt16_Def(unsigned pFieldTag, unsigned short pDefValue) const;
    bool SetFieldAs_UInt32(unsigned pFieldTag, unsigned pValue);
    bool GetFieldValue_UInt32(unsigned pFieldTag, unsigned& pResult) const;
    unsigned GetFieldValue_UInt32_Def(unsigned pFieldTag, unsigned pDefValue) const;
    bool SetFieldAs_UInt64(unsigned pFieldTag, unsigned long long pValue);
    bool GetFieldValue_UInt64(unsigned pFieldTag, unsigned long long& pResult) const;
    unsigned long long GetFieldValue_UInt64_Def(unsigned pFieldTag, unsigned long long pDefValue) const;

    bool SetFieldAs_SInt8(unsigned pFieldTag, signed char pValue);
    bool GetFieldValue_SInt8(unsigned pFieldTag, signed char& pResult) const;
    signed char GetFieldValue_SInt8_Def(unsigned pFieldTag, signed char pDefValue) const;
    bool SetFieldAs_SInt16(unsigned pFieldTag, short pValue);
    bool GetFieldValue_SInt16(unsigned pFieldTag, short& pResult) const;
    short GetFieldValue_SInt16_Def(unsigned pFieldTag, short pDefValue) const;
    bool SetFieldAs_SInt32(unsigned pFieldTag, int pValue);
    bool GetFieldValue_SInt32(unsigned pFieldTag, int& pResult) const;
    int GetFieldValue_SInt32_Def(unsigned pFieldTag, int pDefValue) const;
    bool SetFieldAs_SInt64(unsigned pFieldTag, long long pValue);
    bool GetFieldValue_SInt64(unsigned pFieldTag, long long& pResult) const;
    long long GetFieldValue_SInt64_Def(unsigned pFieldTag, long long pDefValue) const;

    bool SetFieldAs_Utf16(unsigned pFieldTag, const UnicodeString& pValue);
    bool GetFieldValue_Utf16(unsigned pFieldTag, UnicodeString& pResult) const;
    UnicodeString GetFieldValue_Utf16_Def(unsigned pFieldTag, const UnicodeString& pDefValue) const;

    bool SetFieldAs_VisibleString8(unsigned pFieldTag, const std::string& pValue);
    bool GetFieldValue_VisibleString8(unsigned pFieldTag, std::string& pResult) const;

    // Converts between TDateTime and the element's broken-down fields.
    bool SetFieldAs_DateTime(unsigned pFieldTag, const TDateTime& pValue);
    bool GetFieldValue_DateTime(unsigned pFieldTag, TDateTime& pResult) const;
    TDateTime GetFieldValue_DateTime_Def(unsigned pFieldTag, const TDateTime& pDefValue) const;

    // The size parameter's type caps each length at its prefix: 255 bytes for OctetString8, 65535
    // for OctetString16; all three go through pvSetOctets with an unsigned size.
    bool SetFieldAs_OctetString8(unsigned pFieldTag, const void* pPtr, unsigned char pSize);
    bool GetFieldValue_OctetString8(unsigned pFieldTag, TByteVector& pResult) const;
    bool SetFieldAs_OctetString16(unsigned pFieldTag, const void* pPtr, unsigned short pSize);
    bool GetFieldValue_OctetString16(unsigned pFieldTag, TByteVector& pResult) const;
    bool SetFieldAs_OctetString32(unsigned pFieldTag, const void* pPtr, unsigned pSize);
    bool GetFieldValue_OctetString32(unsigned pFieldTag, TByteVector& pResult) const;
    // Swaps the field's bytes with the vector's content.
    bool MoveFieldValue_OctetString32(unsigned pFieldTag, TByteVector& pValue);

protected:
    bool VM_EncodeAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth) override;
    bool VM_ParseAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth, S_ZRS_ParseBudget& pBudget) override;

private:
    // The field when it holds pTag, a new one when absent, null when another kind holds the number.
    ZRS_Base* pvFieldForSet(unsigned pFieldTag, E_ZRSTags pTag);
    // The const counterpart of pvFieldForSet, used by the getters; it creates nothing.
    ZRS_Base* pvFieldOfTag(unsigned pFieldTag, E_ZRSTags pTag) const;
    ZRS_ArrayBase* pvAddArray(unsigned pFieldTag, E_ZRSTags pArrayTag, E_ZRSTags pItemTag);
    bool pvSetOctets(unsigned pFieldTag, E_ZRSTags pTag, const void* pPtr, unsigned pSize);
    bool pvGetOctets(unsigned pFieldTag, E_ZRSTags pTag, TByteVector& pResult) const;
};

// Tag 33, or a message tag 48..95.
class ZRS_TagStruct8 : public ZRS_TagStructBase {
public:
    ZRS_TagStruct8() : ZRS_TagStructBase(C_ZRSTAG_TaggedStructure8) {}
    // Lets the same class carry a message tag in place of 33.
    explicit ZRS_TagStruct8(E_ZRSTags pTag) : ZRS_TagStructBase(pTag) {}
};

class ZRS_StructureContext : public ZRS_TagStructBase {
public:
    ZRS_StructureContext() : ZRS_TagStructBase(C_ZRSTAG_StructureContext) {}
};

// A new empty element of the tag's class; null for a tag without one. Never throws.
ZRS_BasePtr ZRS_CreateInstance(E_ZRSTags pTag) noexcept;

// ================= variant, messages, files =================

class ZRS_Variant {
public:
    // Owns the root element; null when the variant is empty.
    ZRS_BasePtr Cur;

    ZRS_Variant() = default;

    E_ZRSTags GetCurTag() const;
    ZRS_Base* SetCurTag(E_ZRSTags pTag);
    // Destroys the held element together with its whole tree.
    void DropCur() { Cur.reset(); }

    ZRS_Base* GetByTag(E_ZRSTags pTag) const;
    ZRS_ArrayBase* ArrayBase() const;
    ZRS_StructureContext* StructureContext() const;
    ZRS_TagStruct8* TagStruct8(bool pWithKorvel) const;
    ZRS_TagStruct8* SetTag_TagStruct8();
    ZRS_TagStruct8* Hello() const { return pvMessage(C_ZRSTAG_Hello); }
    ZRS_TagStruct8* GoodBye() const { return pvMessage(C_ZRSTAG_GoodBye); }
    ZRS_TagStruct8* LoginRequest() const { return pvMessage(C_ZRSTAG_LoginRequest); }
    ZRS_TagStruct8* LoginResponse() const { return pvMessage(C_ZRSTAG_LoginResponse); }
    ZRS_TagStruct8* ZRMeterCmd() const { return pvMessage(C_ZRSTAG_ZRMeterCmd); }

    // Encodes the held element into pBuffer.
    bool Encode(TError& pErr, TSmartBuffer& pBuffer);
    // Reads one element at the read index. A failure leaves the variant empty; when it ran out of
    // bytes the last error is C_ERC_NoData with at least one and at most the missing byte count.
    bool Parse(TError& pErr, TSmartBuffer& pBuffer);
    bool Assign(TError& pErr, ZRS_Base& pSrc);
    bool LoadFromFile(TError& pErr, const std::wstring& pFileName);
    // The file name is a wide string.
    bool SaveToFile(TError& pErr, const std::wstring& pFileName);

    UnicodeString GetFrStr_Value() const;
    UnicodeString GetFrStr_TypeName() const { return ZRS_GetFrStr_TagName(GetCurTag()); }
    // A count over the held tree, as opposed to VM_GetSubItemsCount, which counts one level.
    unsigned GetTotalCount() const;

private:
    // Every message accessor above routes through here with its own tag.
    ZRS_TagStruct8* pvMessage(E_ZRSTags pTag) const;
    // The private worker behind the public parse.
    bool pvParse(TError& pErr, TSmartBuffer& pBuffer);
};

unsigned ZRS_GetItemsCount(ZRS_Base* pObj);
// The field number is an int here, unlike the unsigned numbers of the member accessors.
ZRS_Base* ZRS_GetFieldOnTag_AsBase(ZRS_TagStructBase* pS, int pFieldTag, E_ZRSTags pTagNeeded);
UnicodeString ZRS_GetFieldOnTag_AsStr(ZRS_TagStructBase* pS, int pFieldTag, const UnicodeString& pDefaultValue);
unsigned long long ZRS_GetFieldOnTag_AsUInt(ZRS_TagStructBase* pS, int pFieldTag, unsigned long long pDefaultValue);
long long ZRS_GetFieldOnTag_AsSInt(ZRS_TagStructBase* pS, int pFieldTag, long long pDefaultValue);
// Writes the octets into a TSmartBuffer, not a TByteVector.
bool ZRS_GetFieldOnTag_AsOS(ZRS_TagStructBase* pS, int pFieldTag, TSmartBuffer& pResult);

// Takes a plain pointer to the structure, unlike the members, which act on their own object.
ZRS_Base* ZRS_GetOrCreateField(ZRS_TagStructBase* pStruct, unsigned pFieldTag, E_ZRSTags pTag);
bool ZRS_SetFieldValue_Enum8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned Value);
// Two overloads set an OctetString8 field, from a std::string or from a byte vector.
bool ZRS_SetFieldValue_OS8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, const std::string& pValue);
bool ZRS_SetFieldValue_OS8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, const TByteVector& pValue);
bool ZRS_SetFieldValue_OS16(ZRS_TagStructBase* pStruct, unsigned pFieldTag, const TByteVector& pValue);
// The wider octet setters take a byte vector alone.
bool ZRS_SetFieldValue_OS32(ZRS_TagStructBase* pStruct, unsigned pFieldTag, const TByteVector& pValue);
bool ZRS_SetFieldValue_UInt8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned char pValue);
bool ZRS_SetFieldValue_UInt16(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned short pValue);
bool ZRS_SetFieldValue_UInt32(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned pValue);
bool ZRS_SetFieldValue_UInt64(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned long long pValue);
bool ZRS_SetFieldValue_SInt8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, signed char pValue);
bool ZRS_SetFieldValue_SInt16(ZRS_TagStructBase* pStruct, unsigned pFieldTag, short pValue);
bool ZRS_SetFieldValue_SInt32(ZRS_TagStructBase* pStruct, unsigned pFieldTag, int pValue);
bool ZRS_SetFieldValue_SInt64(ZRS_TagStructBase* pStruct, unsigned pFieldTag, long long pValue);

} // namespace Korvel::System
