/*
 * Implements the shared status machine, copying, parsing and display text of device values, while
 * derived classes supply only the payload through the VM_ operations. Each status setter except
 * SetGood first calls Clear, which resets the base fields and then the payload through VM_Clear,
 * and then sets the status, the reason and the read time. ParseFromResult and SetFromVariant wrap
 * the payload operations: they start from a known status and turn the outcome into Good or Bad, so
 * failures land in the value rather than in the caller's error. GetFrStr_Value picks its text by
 * status, except for whole-object tags above C_MVT_LastPlainTag, which show their payload whenever
 * present.
 */
#include "values/zr_metervalue.h"

#include <exception>

namespace Korvel::Elmeter {

using Korvel::System::C_ERC_Convert;
using Korvel::System::C_ERC_Exception;
using Korvel::System::C_ERC_NoError;
using Korvel::System::C_ERC_NoVirtual;
using Korvel::System::E_ErrorCode;
using Korvel::System::TError;
using Korvel::System::TVariant;
using Korvel::System::UnicodeString;

// ---------------------------------------------------------------- status setters

void T_MeterValueBase::StampNow()
{
    // Records when the status was set; SetGood, SetBad, SetNull, SetNotSup and SetAccDen call it,
    // while Clear erases the time instead.
    DateTimeRead.SetNow();
}

// The base fields are reset before VM_Clear runs, so a derived VM_Clear already sees Status Empty,
// no reason and no read time.
void T_MeterValueBase::Clear()
{
    Status = C_MVS_Empty;
    BadReason = C_ERC_NoError;
    DateTimeRead.Clear();
    CustomFrStrValue_Good.clear();
    VM_Clear();
}

void T_MeterValueBase::SetEmpty()
{
    Clear();
    Status = C_MVS_Empty;
    BadReason = C_ERC_NoError;
}

void T_MeterValueBase::SetGood()
{
    Status = C_MVS_Good;
    BadReason = C_ERC_NoError;
    StampNow();
}

// Clear resets BadReason to no error, so the reason must be stored after it, as here.
void T_MeterValueBase::SetBad(E_ErrorCode pReason)
{
    Clear();
    Status = C_MVS_Bad;
    BadReason = pReason;
    StampNow();
}

void T_MeterValueBase::SetBad(const TError& pErr)
{
    // The status becomes Bad even when the code passed on is C_ERC_NoError.
    SetBad(pErr.GetLastCode());
}

void T_MeterValueBase::SetNull()
{
    Clear();
    Status = C_MVS_NULL;
    BadReason = C_ERC_NoError;
    StampNow();
}

void T_MeterValueBase::SetNotSup()
{
    // BadReason stays as Clear left it, that is no error; SetAccDen behaves the same way.
    Clear();
    Status = C_MVS_NotSupported;
    StampNow();
}

void T_MeterValueBase::SetAccDen()
{
    Clear();
    Status = C_MVS_AccessDenied;
    StampNow();
}

void T_MeterValueBase::SetWriteNeeded()
{
    // Example: after SetObis_RO the Write flag is false, so the call returns and WriteMode and
    // Status stay as they were.
    if (!AccessMode_Present || !AccessMode_Write)
        return;
    WriteMode = 1;
    SetGood();
}

void T_MeterValueBase::SetForWrite(uint16_t pWriteMode)
{
    // Mode 0 only marks the value as not to be written; the status is kept, and IsWriteNeeded then
    // reports false.
    WriteMode = pWriteMode;
    if (pWriteMode != 0)
        SetGood();
}

// ---------------------------------------------------------------- source object and access modes

void T_MeterValueBase::SetObis_RO(TObis pObis, int pClassID, int pAttrMet)
{
    // The casts narrow pClassID to 16 bits and pAttrMet to 8 bits, so larger numbers wrap around.
    SourceCosemObject.SetReadOnly(pObis, static_cast<uint16_t>(pClassID), static_cast<uint8_t>(pAttrMet));
    SetAccessMode_RO();
}

void T_MeterValueBase::SetObis_RW(TObis pObis, int pClassID, int pAttrMet)
{
    SourceCosemObject.SetRW(pObis, static_cast<uint16_t>(pClassID), static_cast<uint8_t>(pAttrMet));
    SetAccessMode_RW();
}

void T_MeterValueBase::SetAccessMode_NP()
{
    AccessMode_Read = false;
    AccessMode_Write = false;
    AccessMode_Present = false;
}

void T_MeterValueBase::SetAccessMode_RO()
{
    AccessMode_Read = true;
    AccessMode_Write = false;
    AccessMode_Present = true;
}

void T_MeterValueBase::SetAccessMode_RW()
{
    AccessMode_Read = true;
    AccessMode_Write = true;
    AccessMode_Present = true;
}

void T_MeterValueBase::SetAccessMode_WO()
{
    AccessMode_Read = false;
    AccessMode_Write = true;
    AccessMode_Present = true;
}

void T_MeterValueBase::SetObjectWithAccessMode(const T_DLMS_AttrMetDescriptorWS& pSrc)
{
    SourceCosemObject = pSrc;
    AccessMode_Read = pSrc.IsReadble();
    AccessMode_Write = pSrc.IsWriteble();
    AccessMode_Present = pSrc.IsAvailable();
    AccessMode_Execute = pSrc.IsReadble();
}

// ---------------------------------------------------------------- copying

void T_MeterValueBase::AssignBase(const T_MeterValueBase* pSrc)
{
    if (pSrc == nullptr || pSrc == this || pSrc->TypeTag != TypeTag)
        return;
    // The base holds no pointer, so its assignment copies values only; the tag is equal already.
    *this = *pSrc;
}

void T_MeterValueBase::Assign(const T_MeterValueBase* pSrc)
{
    if (pSrc == nullptr || pSrc == this || pSrc->TypeTag != TypeTag)
        return;
    AssignBase(pSrc);
    // Runs after AssignBase, so the payload copy happens with the source's status already copied
    // into this value.
    VM_Assign(*pSrc);
}

// ---------------------------------------------------------------- reading and converting

bool T_MeterValueBase::ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult, int pAttrNo)
{
    try {
        // A result without data makes the value bad with the result's code, and the call still
        // reports success.
        if (!pResult.IsData()) {
            SetBad(pResult.GetErrorCode());
            return true;
        }
        // The payload's reasons stay in the value; the caller's error stack is for our own faults.
        TError local;
        // The number is stored before parsing because VM_ParseFromResult reads AttrMetNo to tell
        // which attribute arrived.
        if (pAttrNo != 0)
            pResult.AttrMetNo = pAttrNo;
        XDRTag = pResult.Data.GetTag();
        // A parser that set Null or Bad itself leaves Status off Empty, so it is not overwritten
        // with Good; on failure SetBad also clears any partial payload.
        if (!VM_ParseFromResult(local, pResult))
            SetBad(local);
        else if (Status == C_MVS_Empty)
            SetGood();
        return true;
    } catch (const std::exception& e) {
        // Only exceptions reach pErr; the value keeps whatever state it had when the exception
        // left.
        pErr.Set_Exception(e, L"T_MeterValueBase::ParseFromResult");
        return false;
    }
}

bool T_MeterValueBase::SetFromVariant(const TVariant& pValue)
{
    try {
        // Starting from Empty lets the check below tell whether the override chose a status
        // itself.
        SetEmpty();
        const bool converted = VM_SetFromVariant(pValue);
        if (Status == C_MVS_Empty) {
            if (converted)
                SetGood();
            else
                SetBad(C_ERC_Convert);
        }
        return converted;
    } catch (const std::exception&) {
        // Unlike ParseFromResult, an exception here marks the value bad instead of being reported
        // to a caller's error stack.
        SetBad(C_ERC_Exception);
        return false;
    }
}

bool T_MeterValueBase::VM_SetFromVariant(const TVariant&)
{
    // Because the status is no longer Empty, SetFromVariant returns false without replacing
    // C_ERC_NoVirtual with C_ERC_Convert.
    SetBad(C_ERC_NoVirtual);
    return false;
}

// ---------------------------------------------------------------- texts

UnicodeString T_MeterValueBase::GetFrStr_StatusName(E_MeterValueStatus pStatus)
{
    switch (pStatus) {
    case C_MVS_Unknown: return L"Unknown";
    case C_MVS_Empty: return L"Empty";
    case C_MVS_NULL: return L"NULL";
    case C_MVS_Good: return L"Good";
    case C_MVS_Bad: return L"Bad";
    case C_MVS_NotSupported: return L"Не поддерживается";
    case C_MVS_AccessDenied: return L"Доступ запрещён";
    }
    // Reached only for numbers outside the enumeration, which its int32_t base allows.
    return UnicodeString();
}

UnicodeString T_MeterValueBase::GetFrStr_Status() const
{
    return GetFrStr_StatusName(Status);
}

UnicodeString T_MeterValueBase::GetFrStr_Value(bool pWithTextError) const
{
    // Whole-object values show their sub-values, each with its own status.
    if (TypeTag > C_MVT_LastPlainTag)
        return AccessMode_Present ? VM_GetFrStr_Value() : UnicodeString(L"Не поддерживается");

    // For tags up to 200 the status decides the text; for example, Bad with pWithTextError true
    // gives the prefix followed by TError::GetErrText of BadReason.
    switch (Status) {
    case C_MVS_Unknown: return L"?";
    case C_MVS_Empty: return L"-";
    case C_MVS_NULL: return L"<NULL>";
    case C_MVS_NotSupported: return L"Не поддерживается";
    case C_MVS_AccessDenied: return L"Доступ запрещён";
    case C_MVS_Bad:
        return pWithTextError ? L"Ошибка: " + TError::GetErrText(BadReason) : UnicodeString(L"ОШИБКА");
    case C_MVS_Good: {
        // A custom text replaces both the payload text and the description.
        if (!CustomFrStrValue_Good.empty())
            return CustomFrStrValue_Good;
        UnicodeString text = VM_GetFrStr_Value();
        if (!ValueDescription.empty())
            text += L" (" + ValueDescription + L")";
        return text;
    }
    }
    // The fallback for status numbers outside the enumeration; for example, 9 gives "Status 9".
    return L"Status " + Korvel::System::Str_ConvertToString(static_cast<int>(Status));
}

UnicodeString T_MeterValueBase::GetFrStr_NameAndValue(bool pWithDelimiter, bool pWithTextError) const
{
    // The full name, not the short one, comes first; without the delimiter the name and the value
    // are joined directly.
    UnicodeString text = ObjectName_Full;
    if (pWithDelimiter)
        text += L": ";
    return text + GetFrStr_Value(pWithTextError);
}

UnicodeString T_MeterValueBase::GetFrStr_AccesMode(bool pFromSourceObject) const
{
    // The source form shows two access bits, while the flag form shows all four flags, Execute
    // included.
    if (pFromSourceObject) {
        if (!SourceCosemObject.IsAvailable())
            return L"n/a";
        UnicodeString text = SourceCosemObject.IsReadble() ? L"RE+ " : L"RE- ";
        return text + (SourceCosemObject.IsWriteble() ? L"W+" : L"W-");
    }
    UnicodeString text = AccessMode_Present ? L"P+ " : L"n/a ";
    text += AccessMode_Execute ? L"E+ " : L"E- ";
    text += AccessMode_Read ? L"R+ " : L"R- ";
    text += AccessMode_Write ? L"W+" : L"W-";
    return text;
}

} // namespace Korvel::Elmeter
