/*
 * Implements the shared parse and encode frame of every DLMS PDU. Parse and Encode record where
 * the PDU starts, call the derived VM_ hooks inside a try block, turn thrown exceptions into
 * TError entries and roll the buffer back on any failure. While parsing, pvParseStart and pvWhole
 * hold the state that NeedDeclared and IsWhole read. While encoding, pvEncodeStart anchors the
 * secret ranges that AddSecretRange collects for the wire log. The file also decides which
 * descriptors count as secret attributes or methods, and sends log output to an optional TLog.
 */
#include "dlms/zr_dlms_pdubase.h"

#include <exception>

#include "zr_elmeter_limits.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// Bytes of the buffer shown after a tag mismatch.
constexpr unsigned C_TagDumpBytes = 10;

// True only when both the interface class and the attribute or method number match; the OBIS code
// is not compared, so every instance of the class counts.
bool IsObject(const T_DLMS_AttrMetDescriptor& pObject, uint16_t pClassID, uint8_t pNumber)
{
    return pObject.ClassID == pClassID && pObject.AttrMetNo == pNumber;
}

} // namespace

bool DLMS_IsSecretAttribute(const T_DLMS_AttrMetDescriptor& pObject)
{
    return IsObject(pObject, C_ICID_AssociationLN, 7) || IsObject(pObject, C_ICID_GPRS_ModemSetup, 3) ||
           IsObject(pObject, C_ICID_ExtendedGSMSettings, 3);
}

bool DLMS_IsSecretMethod(const T_DLMS_AttrMetDescriptor& pObject)
{
    return IsObject(pObject, C_ICID_AssociationLN, 1) || IsObject(pObject, C_ICID_AssociationLN, 2) ||
           IsObject(pObject, C_ICID_SecurySetup, 2);
}

T_DLMS_PDUBase::T_DLMS_PDUBase(E_DLMS_PDU_TAG pTag, const wchar_t* pName, TLog* pLog)
    : Tag(pTag), Name(pName), Log(pLog)
{
}

bool T_DLMS_PDUBase::Parse(TError& pErr, TSmartBuffer& pBuf, bool pWithTag, bool pWhole)
{
    const unsigned start = pBuf.GetIndex();
    bool ok = false;
    try {
        // Clear runs before anything is read, so a retry after C_ERC_NoData starts from empty
        // fields rather than from a half-filled PDU.
        Clear();
        // Without the tag the caller has just read it: the PDU starts one byte earlier.
        pvParseStart = (pWithTag || start == 0) ? start : start - 1;
        pvWhole = pWhole;
        ok = (!pWithTag || ParseTag(pErr, pBuf)) && VM_Parse(pErr, pBuf);
        // Only a "need more bytes" failure is checked for an impossible total; every other error
        // is left as it is.
        if (!ok && pErr.IsNoData())
            RefuseOverlongWait(pErr, pBuf);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, GetErrName(L"Parse"));
    }
    // The read position is restored on every failure, a caught exception included, so the caller
    // can append bytes and call again from the same place.
    if (!ok)
        pBuf.SetIndex(start);
    return ok;
}

bool T_DLMS_PDUBase::ParseTag(TError& pErr, TSmartBuffer& pBuf)
{
    if (!pBuf.CheckLeft(pErr, 1, Name.c_str()))
        return false;
    // A mismatch does not step back here, because Parse restores the position; the error shows
    // both tags and up to C_TagDumpBytes bytes from the position after the tag.
    const unsigned char tag = pBuf.Get_Byte();
    if (tag == static_cast<unsigned char>(Tag))
        return true;
    const UnicodeString tags = Str_ByteToHex(tag) + L" != " + Str_ByteToHex(static_cast<unsigned char>(Tag));
    const UnicodeString buffer = L" Buf (Index = " + Str_ConvertToString(pBuf.GetIndex()) + L"): " +
                                 pBuf.GetAsHexString(C_TagDumpBytes) + L"...";
    pErr.Set_CoderFool(Name + L": Тэг не совпадает: ", tags + buffer);
    return false;
}

void T_DLMS_PDUBase::RefuseOverlongWait(TError& pErr, const TSmartBuffer& pBuf) const
{
    // Example: the PDU starts at 0, the buffer holds 30 bytes and the body still needs 70, so
    // total is 100; only when this exceeds C_DLMS_MaxApduSize does the NoData error give way to
    // C_ERC_DLMS_APDUSize.
    const uint64_t missing = static_cast<uint64_t>(pErr.GetLastCtxCode());
    const uint64_t total = (pBuf.GetSize() - pvParseStart) + missing;
    if (total <= C_DLMS_MaxApduSize)
        return;
    const TError::Item* cause = pErr.GetLastItem();
    // The new error names the field that the NoData entry named, taken from its main text or, when
    // that is empty, from its details.
    const UnicodeString field = cause->MesMain.empty() ? cause->MesDetails : cause->MesMain;
    pErr.Set(C_ERC_DLMS_APDUSize,
             Name + L": для разбора нужно " + Str_ConvertToString(total) + L" байт, больше наибольшего размера APDU " +
                 Str_ConvertToString(C_DLMS_MaxApduSize),
             field);
}

bool T_DLMS_PDUBase::Encode(TError& pErr, TSmartBuffer& pBuf, bool pWithTag)
{
    // The size is used, not the index, because encoding appends at the end; resize(start) on
    // failure then drops everything appended, the tag included.
    const unsigned start = pBuf.GetSize();
    pvEncodeStart = start;
    // Ranges from an earlier Encode are dropped, so GetSecretRanges reflects only this call.
    pvSecrets.clear();
    bool ok = false;
    try {
        if (pWithTag)
            pBuf.Put_Byte(static_cast<unsigned char>(Tag));
        ok = VM_Encode(pErr, pBuf);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, GetErrName(L"Encode"));
    }
    if (!ok) {
        pBuf.resize(start);
        pvSecrets.clear();
    }
    return ok;
}

UnicodeString T_DLMS_PDUBase::GetFrStr() const
{
    try {
        return VM_GetFrStr();
    } catch (const std::exception& e) {
        // An exception while composing the text yields the error's own text, so it does not
        // propagate out of a log call.
        TError err;
        err.Set_Exception(e, GetErrName(L"GetFrStr"));
        return err.GetFrStr();
    }
}

void T_DLMS_PDUBase::Clear()
{
    // Data is reset here for every PDU; VM_Clear then resets the derived class's own state.
    Data.Reset();
    VM_Clear();
}

void T_DLMS_PDUBase::SetObject(TObis pObis, E_COSEM_ICID pClassID, unsigned pNumber)
{
    Object.Obis = pObis;
    Object.ClassID = static_cast<uint16_t>(pClassID);
    Object.AttrMetNo = static_cast<uint8_t>(pNumber);
}

void T_DLMS_PDUBase::EncodeObject(TSmartBuffer& pBuf) const
{
    EncodeObject(pBuf, Object);
}

void T_DLMS_PDUBase::EncodeObject(TSmartBuffer& pBuf, const T_DLMS_AttrMetDescriptor& pObject)
{
    TError ignored; // nine fixed bytes: nothing can fail but memory, which throws through
    pObject.Encode(ignored, pBuf, L"T_DLMS_PDUBase::EncodeObject");
}

bool T_DLMS_PDUBase::ParseObject(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    return ParseObject(pErr, pBuf, pMethod, Object);
}

bool T_DLMS_PDUBase::ParseObject(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod,
                                 T_DLMS_AttrMetDescriptor& pObject)
{
    return pObject.Parse(pErr, pBuf, pMethod);
}

bool T_DLMS_PDUBase::ParseIAP(TError& pErr, TSmartBuffer& pBuf)
{
    if (!pBuf.CheckLeft(pErr, 1, Name.c_str()))
        return false;
    IAP = pBuf.Get_Byte();
    return true;
}

void T_DLMS_PDUBase::EncodeIAP_And_Object(TSmartBuffer& pBuf) const
{
    EncodeIAP(pBuf);
    EncodeObject(pBuf);
}

UnicodeString T_DLMS_PDUBase::GetErrName(const wchar_t* pMethod) const
{
    return L"PDU_" + Name + L"." + pMethod;
}

bool T_DLMS_PDUBase::NeedBytes(TError& pErr, const TSmartBuffer& pBuf, unsigned pCount, const wchar_t* pMethod) const
{
    // Fast path: the error name is built only when bytes are short.
    if (pBuf.GetSizeLeft() >= pCount)
        return true;
    return pBuf.CheckLeft(pErr, pCount, GetErrName(pMethod).c_str());
}

bool T_DLMS_PDUBase::ParseLength(TError& pErr, TSmartBuffer& pBuf, unsigned& pResult, const wchar_t* pField) const
{
    if (pBuf.XDR_GetSize(pErr, pResult))
        return true;
    TError::Item* item = pErr.GetLastItem();
    (item->MesMain.empty() ? item->MesMain : item->MesDetails) = GetErrName(pField);
    return false;
}

bool T_DLMS_PDUBase::NeedDeclared(TError& pErr, const TSmartBuffer& pBuf, uint64_t pCount, const wchar_t* pField) const
{
    const unsigned index = pBuf.GetIndex();
    // Bytes already read since the tag, or 0 if the position lies before it. Example: tag at 90,
    // index 100 and pCount 50 give 10 + 50 = 60, which is compared with C_DLMS_MaxApduSize before
    // any allocation or wait.
    const uint64_t before = index >= pvParseStart ? index - pvParseStart : 0;
    if (before + pCount > C_DLMS_MaxApduSize) {
        pErr.Set(C_ERC_DLMS_APDUSize,
                 Name + L"." + pField + L": заявлено " + Str_ConvertToString(pCount) +
                     L" байт, больше наибольшего размера APDU " + Str_ConvertToString(C_DLMS_MaxApduSize),
                 GetErrName(pField));
        return false;
    }
    // Within the limit, the bytes must be present now; otherwise the error reports how many are
    // missing.
    return NeedBytes(pErr, pBuf, static_cast<unsigned>(pCount), pField);
}

void T_DLMS_PDUBase::TakeBytes(TSmartBuffer& pBuf, unsigned pCount, TSmartBuffer& pTarget)
{
    pTarget.AddBuf(&pBuf, pBuf.GetIndex(), pCount);
    pBuf.IncIndex(pCount);
}

void T_DLMS_PDUBase::AddSecretRange(unsigned pPosition, unsigned pLength)
{
    // The offset counts from pvEncodeStart: with encoding started at 20 and a secret at 35, the
    // range is recorded at offset 15. An empty secret adds nothing.
    if (pLength != 0)
        pvSecrets.push_back({pPosition - pvEncodeStart, pLength});
}

void T_DLMS_PDUBase::AddSecretRanges(const T_DLMS_PDUBase& pInner, unsigned pPosition)
{
    // The inner PDU's offsets count from its own start, so adding pPosition gives an absolute
    // position that AddSecretRange then rebases. Example: inner PDU at 40 with a range at offset 3
    // gives 43, which becomes 23 when this PDU started at 20.
    for (const Korvel::System::S_SecretRange& range : pInner.GetSecretRanges())
        AddSecretRange(pPosition + static_cast<unsigned>(range.Offset), static_cast<unsigned>(range.Length));
}

void T_DLMS_PDUBase::LogMes(const UnicodeString& pText) const
{
    // Each Log* call does nothing when no log was given.
    if (Log != nullptr)
        Log->Mes(pText);
}

void T_DLMS_PDUBase::LogWrn(const UnicodeString& pText) const
{
    if (Log != nullptr)
        Log->Wrn(pText);
}

void T_DLMS_PDUBase::LogErr(const UnicodeString& pText) const
{
    if (Log != nullptr)
        Log->Err(pText);
}

void T_DLMS_PDUBase::LogErr(const UnicodeString& pText, const TError& pErr) const
{
    if (Log != nullptr)
        Log->Err(pText + pErr.GetFrStr());
}

void T_DLMS_PDUBase::LogRes(const UnicodeString& pText, bool pOk, const TError& pErr) const
{
    if (pOk)
        LogMes(pText + L": OK");
    else
        LogErr(pText + L": Ошибка. ", pErr);
}

} // namespace Korvel::Elmeter
