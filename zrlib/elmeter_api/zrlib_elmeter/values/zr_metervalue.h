#pragma once

// The base of every typed value read from or written to a device. The base owns the status machine, the
// display rules, the source attribute and the access modes; a derived class supplies only its payload.
//
// ---- How to derive a value class ----
//
// 1. Constructors. Pass the class's type tag to the base: `T_MeterValue_UInt() : T_MeterValueBase(C_MVT_UInt)`.
//    The payload starts in its cleared state (the state VM_Clear gives).
//
// 2. Virtual operations (override these, add no other virtual operation):
//      VM_Clear()                 pure  reset the payload; the base fields are already reset by Clear().
//      VM_Assign(const Base&)     pure  copy the payload from a value of the same class. The tag matched,
//                                       but two classes may share a tag: take the source through
//                                       SourceAs<T_MyClass>(pSrc) and copy nothing when it is null.
//      VM_GetFrStr_Value()        pure  the text of the payload alone; no status handling.
//      VM_ParseFromResult(pErr, pResult)  pure  fill the payload from pResult.Data (a Get result that
//                                       carries data; pResult.AttrMetNo tells which attribute). On failure
//                                       push one error item into pErr and return false: the base turns the
//                                       value bad with that item's code. On success either leave the status
//                                       Empty (the base makes it Good) or set it yourself (SetNull, SetBad...).
//      VM_SetFromVariant(pValue)  base: bad with C_ERC_NoVirtual, false. Override to accept TVariant input;
//                                       the wrapper has already called SetEmpty(); return true on success
//                                       (an Empty status then becomes Good, a false one becomes C_ERC_Convert).
//      VM_GetGoodValStatus()      base: C_ValStatus_Normal. Override to judge a good payload.
//    Callers use the wrappers (Clear, Assign, GetFrStr_Value, ParseFromResult, SetFromVariant, IsNormal...),
//    never the VM_ operations; a composite value calls its sub-values' wrappers too.
//
// 3. Typed setters: `void SetGood(uint64_t pValue) { Value = pValue; T_MeterValueBase::SetGood(); }`
//    and bring the base one into scope with `using T_MeterValueBase::SetGood;`. Every other status setter
//    of the base (SetBad, SetNull, SetNotSup, SetAccDen, SetEmpty, Clear) clears the payload through VM_Clear.
//
// 4. Copying. Values cross between the engine thread and the GUI thread by copy, so a copy never shares a
//    pointer with its original. The base holds no pointer and copies all of its fields. A derived class:
//    - whose members are plain values (numbers, strings, vectors, sub-values held by value, unique_ptr lists
//      with a deep copy) needs nothing: the implicit copy constructor and assignment are right;
//    - that keeps non-owning pointers to its own members (bit fields, print lists, field lists) holds them
//      in a T_MemberRefs<T> and registers them in EVERY constructor, the copy constructor included, usually
//      through one private `void RegisterMembers()` that each constructor calls at its end. T_MemberRefs
//      cannot be copy-constructed, so a class that forgets to write its copy constructor does not compile;
//      its assignment keeps the target's own references, so the implicit copy assignment stays right:
//
//        class T_MeterValue_Status : public T_MeterValue_BitString {
//        public:
//            T_MeterValue_Bool Flag0;
//            T_MemberRefs<T_MeterValue_Bool> PrintFields;
//            T_MeterValue_Status() : T_MeterValue_BitString(C_MVT_Status) { RegisterMembers(); }
//            T_MeterValue_Status(const T_MeterValue_Status& pSrc)
//                : T_MeterValue_BitString(pSrc), Flag0(pSrc.Flag0) { RegisterMembers(); }
//            T_MeterValue_Status& operator=(const T_MeterValue_Status&) = default;
//        private:
//            void RegisterMembers() { AddBitField(&Flag0, 0, L"..."); PrintFields.Add(&Flag0); }
//        };
//
//    - Assign/VM_Assign copy values, never the references: VM_Assign copies each member value
//      (`Flag0 = pSrc.Flag0;` or `Flag0.Assign(&pSrc.Flag0);`), and the registered pointers keep pointing
//      at this object's own members.
//    The base copy constructor and copy assignment are protected: copy through the derived class, or
//    polymorphically through Assign.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterstructs.h"
#include "values/zr_obis.h"
#include "zr_strings.h"
#include "zr_variant.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

// The outcome of the last read, or the state of a value prepared for writing.
enum E_MeterValueStatus : int32_t {
    C_MVS_Unknown = 0,
    C_MVS_Empty = 1,
    C_MVS_NULL = 2,
    C_MVS_Good = 3,
    C_MVS_Bad = 4,
    C_MVS_NotSupported = 5,
    C_MVS_AccessDenied = 6,
};

// The quality of a good payload, as the derived class judges it.
enum E_MeterValueGoodStatus : int32_t {
    C_ValStatus_Normal = 0,
    C_ValStatus_Warning = 1,
    C_ValStatus_Failure = 2,
};

// The kind of a value. From 101: structured values; from 201: values of whole interface-class objects,
// whose text ignores the status.
enum E_MeterValueTypeTag : int32_t {
    C_MVT_Unknown = 0,
    C_MVT_DateTime = 1,
    C_MVT_SInt = 2,
    C_MVT_UInt = 3,
    C_MVT_Bool = 4,
    C_MVT_String = 5,
    C_MVT_Scaled = 6,
    C_MVT_NULL = 7,
    C_MVT_BitString = 8,
    C_MVT_Obis = 9,
    C_MVT_WareVer = 10,
    C_MVT_OctetString = 11,
    C_MVT_Status = 12,
    C_MVT_PushFlags = 13,
    C_MVT_Calendar = 101,
    C_MVT_SpecialDays = 102,
    C_MVT_ProfileColumns = 103,
    C_MVT_ProfileRows = 104,
    C_MVT_CaptObject = 105,
    C_MVT_XDR = 106,
    C_MVT_PushSettings = 107,
    C_MVT_HDLCSetup = 108,
    C_MVT_Limiter = 109,
    C_MVT_Relay = 110,
    C_MVT_CommWinList = 111,
    C_MVT_AddrList = 112,
    C_MVT_CellInfo = 113,
    C_MVT_AdjacentCells = 114,
    C_MVT_MulticastIP4 = 115,
    C_MVT_ExecScript = 117,
    C_MVT_ExecTime = 118,
    C_MVT_NDPSettings = 119,
    C_MVT_IP6_AddrList = 120,
    C_MVT_EthServ = 121,
    C_MVT_AUSPD_MeterList = 122,
    C_MVT_TCPUDPSetup = 201,
    C_MVT_GPRSSettings = 202,
    C_MVT_ExtGSMSettings = 203,
    C_MVT_GSMDiagnostic = 204,
    C_MVT_ExtGSMDiagnostic = 205,
    C_MVT_IP4Settings = 206,
    C_MVT_ImageTrInfo = 207,
    C_MVT_SingleActSch = 208,
    C_MVT_QualitySet = 209,
    C_MVT_IP6Settings = 210,
};

// Above this tag a value stands for a whole interface-class object.
constexpr E_MeterValueTypeTag C_MVT_LastPlainTag = static_cast<E_MeterValueTypeTag>(200);

// Non-owning references from a value to its OWN members (bit fields, print lists). A copy of the
// holder must point at the copy's members, never at the original's: so these references are never
// copied. Copy construction is deleted (the holder's copy constructor must build the list anew by
// registering its members) and assignment leaves the target's list as it is.
template <class T>
class T_MemberRefs {
public:
    T_MemberRefs() = default;
    T_MemberRefs(const T_MemberRefs&) = delete;
    T_MemberRefs& operator=(const T_MemberRefs&) noexcept { return *this; }

    void Add(T* pMember)
    {
        if (pMember != nullptr)
            pvItems.push_back(pMember);
    }
    std::size_t size() const { return pvItems.size(); }
    bool empty() const { return pvItems.empty(); }
    T* operator[](std::size_t pIdx) const { return pvItems[pIdx]; }
    T* at(std::size_t pIdx) const { return pvItems.at(pIdx); }
    typename std::vector<T*>::const_iterator begin() const { return pvItems.begin(); }
    typename std::vector<T*>::const_iterator end() const { return pvItems.end(); }

private:
    std::vector<T*> pvItems;
};

class T_MeterValueBase {
public:
    E_MeterValueStatus Status = C_MVS_Empty;
    // Fixed by the class's constructor; Assign never changes it.
    E_MeterValueTypeTag TypeTag;
    T_DLMS_AttrMetDescriptorWS SourceCosemObject;
    Korvel::System::E_ErrorCode BadReason = Korvel::System::C_ERC_NoError;
    Korvel::System::TDateTime DateTimeRead;
    uint16_t ReadMode = 1;
    // Zero: not to be written; the meaning of other numbers belongs to the command that writes.
    uint16_t WriteMode = 1;
    bool AccessMode_Read = true;
    bool AccessMode_Write = true;
    bool AccessMode_Execute = true;
    bool AccessMode_Present = true;
    Korvel::System::UnicodeString ObjectName_Full;
    Korvel::System::UnicodeString ObjectName_Short;
    // Appended in parentheses to the text of a good value.
    Korvel::System::UnicodeString ValueDescription;
    // When not empty, the whole text of a good value.
    Korvel::System::UnicodeString CustomFrStrValue_Good;
    int32_t Tarif = -1;
    int32_t Phase = -1;
    // A-XDR tag of the data the value was last parsed from.
    Korvel::System::E_XDRTag XDRTag = Korvel::System::ZRC_XDRT_None;

    virtual ~T_MeterValueBase() = default;

    E_MeterValueTypeTag GetTypeTag() const { return TypeTag; }

    // ---- status setters; all but SetGood clear the payload first, so a value that is not good never
    //      shows an old payload. "Now" is the local time. ----
    // Names, description, source, access flags, modes, tariff, phase and XDRTag stay.
    void Clear();
    void SetEmpty();
    // The payload is not touched: a typed SetGood stores it first.
    void SetGood();
    void SetBad(Korvel::System::E_ErrorCode pReason);
    // With the last code of pErr (C_ERC_NoError when empty).
    void SetBad(const Korvel::System::TError& pErr);
    void SetNull();
    void SetNotSup();
    void SetAccDen();
    void SetStatus(E_MeterValueStatus pStatus) { Status = pStatus; }
    E_MeterValueStatus GetStatus() const { return Status; }
    // Asks a write of a present, writable value (write mode 1, good); otherwise nothing.
    void SetWriteNeeded();
    // Sets the write mode unconditionally; a non-zero mode also makes the value good.
    void SetForWrite(uint16_t pWriteMode);

    // ---- queries ----
    bool IsGood() const { return Status == C_MVS_Good; }
    bool IsBad() const { return Status == C_MVS_Bad; }
    bool IsEmpty() const { return Status == C_MVS_Empty; }
    bool IsNotSup() const { return Status == C_MVS_NotSupported; }
    bool IsNormal() const { return IsGood() && VM_GetGoodValStatus() == C_ValStatus_Normal; }
    bool IsWarning() const { return IsGood() && VM_GetGoodValStatus() == C_ValStatus_Warning; }
    bool IsFailure() const { return IsGood() && VM_GetGoodValStatus() == C_ValStatus_Failure; }
    bool IsWrnFail() const { return IsWarning() || IsFailure(); }
    bool IsWriteNeeded() const { return IsGood() && WriteMode != 0 && AccessMode_Write && AccessMode_Present; }
    // The status does not matter.
    bool IsReadNeeded() const { return ReadMode != 0 && AccessMode_Read && AccessMode_Present; }

    // ---- source object and access modes (the SetAccessMode_ forms leave Execute alone) ----
    void SetObis_RO(TObis pObis, int pClassID, int pAttrMet);
    void SetObis_RW(TObis pObis, int pClassID, int pAttrMet);
    void SetAccessMode_NP();
    void SetAccessMode_RO();
    void SetAccessMode_RW();
    void SetAccessMode_WO();
    // Takes the descriptor (selector included) and derives the four flags from its access bits.
    void SetObjectWithAccessMode(const T_DLMS_AttrMetDescriptorWS& pSrc);

    // ---- copying between values ----
    // Every base field but TypeTag, and only from a value of the same tag; otherwise nothing.
    void AssignBase(const T_MeterValueBase* pSrc);
    // AssignBase and VM_Assign; nothing for null or a different tag.
    void Assign(const T_MeterValueBase* pSrc);

    // ---- reading and converting ----
    // The one road from a Get result into a value. A refusal or a failed parse ends in the value
    // (bad, with the reason), not in pErr, and the result is true; only an exception gives false and
    // an item in pErr. A non-zero pAttrNo overwrites pResult.AttrMetNo before the payload parser runs.
    bool ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult, int pAttrNo = 0);
    // From an editor or a script: starts empty; ends good, or bad (the class's reason, C_ERC_Convert,
    // C_ERC_NoVirtual or C_ERC_Exception).
    bool SetFromVariant(const Korvel::System::TVariant& pValue);

    // ---- texts ----
    // "-", "?", "<NULL>", "ОШИБКА" / "Ошибка: <text>", "Не поддерживается", "Доступ запрещён", or the
    // payload's text when good; whole-object values (tags above 200) show their payload whenever present.
    Korvel::System::UnicodeString GetFrStr_Value(bool pWithTextError) const;
    Korvel::System::UnicodeString GetFrStr_NameAndValue(bool pWithDelimiter, bool pWithTextError) const;
    Korvel::System::UnicodeString GetFrStr_Status() const;
    // true: from the source descriptor's access bits; false: from the four flags.
    Korvel::System::UnicodeString GetFrStr_AccesMode(bool pFromSourceObject) const;

    static Korvel::System::UnicodeString GetFrStr_StatusName(E_MeterValueStatus pStatus);

    // ---- the payload, supplied by the derived class (see the top of this file) ----
    virtual void VM_Clear() = 0;
    virtual void VM_Assign(const T_MeterValueBase& pSrc) = 0;
    virtual Korvel::System::UnicodeString VM_GetFrStr_Value() const = 0;
    virtual bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) = 0;
    virtual bool VM_SetFromVariant(const Korvel::System::TVariant& pValue);
    virtual E_MeterValueGoodStatus VM_GetGoodValStatus() const { return C_ValStatus_Normal; }

protected:
    explicit T_MeterValueBase(E_MeterValueTypeTag pTypeTag) : TypeTag(pTypeTag) {}
    // Copies every base field, TypeTag included; there is no pointer among them.
    T_MeterValueBase(const T_MeterValueBase&) = default;
    T_MeterValueBase& operator=(const T_MeterValueBase&) = default;

    // The source of VM_Assign as the deriving class, or null when it is of another class.
    template <class T>
    static const T* SourceAs(const T_MeterValueBase& pSrc)
    {
        return dynamic_cast<const T*>(&pSrc);
    }

private:
    void StampNow();
};

} // namespace Korvel::Elmeter
