#pragma once

// Base of every DLMS application PDU (IEC 62056-5-3): the tag, the display name, the invoke-id-and-priority
// byte, one attribute or method descriptor and an optional A-XDR payload, with the parse, encode and text
// wrappers around the four virtual operations of the derived classes.
//
// Parsing is incremental: a PDU that ends too early fails with C_ERC_NoData and the number of bytes still
// missing as CtxCode; the caller appends that many bytes and parses again from the same position (a failed
// Parse leaves the read position where it was). A length or count that the bytes declare is checked against
// C_DLMS_MaxApduSize before anything is allocated or asked for, so a hostile length never turns into a wait
// for gigabytes.

#include <cstdint>
#include <vector>

#include "zr_error.h"
#include "zr_log.h"
#include "values/zr_meterenums.h"
#include "values/zr_meterstructs.h"
#include "zr_smartbuffer.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

// Bytes of an encoded PDU that hold a secret (password, key, PIN, authentication challenge), in the form the
// transport's wire log masks. Offset counts from the first byte the PDU's Encode appended (its tag when
// written with the tag).
using T_DLMS_SecretRanges = Korvel::System::TSecretRanges;

// Attributes whose written value is a secret: the association's LLS secret (class 15 attribute 7), the PIN
// of a GPRS modem setup (class 45 attribute 3) and the APN password of a module's GSM settings (class 5240
// attribute 3).
bool DLMS_IsSecretAttribute(const T_DLMS_AttrMetDescriptor& pObject);
// Methods whose parameters are a secret: the HLS reply and the change of the HLS secret of an association
// (class 15 methods 1 and 2) and the key transfer of a security setup (class 64 method 2).
bool DLMS_IsSecretMethod(const T_DLMS_AttrMetDescriptor& pObject);

class T_DLMS_PDUBase {
public:
    const E_DLMS_PDU_TAG Tag;
    const Korvel::System::UnicodeString Name;
    Korvel::System::TLog* Log; // not owned; may be null
    // Priority high, service class confirmed, invoke id 1.
    uint8_t IAP = 0xC1;
    T_DLMS_AttrMetDescriptor Object;
    Korvel::System::TXDR_Variant Data;

    virtual ~T_DLMS_PDUBase() = default;
    T_DLMS_PDUBase(const T_DLMS_PDUBase&) = delete;
    T_DLMS_PDUBase& operator=(const T_DLMS_PDUBase&) = delete;

    // Clear, then (pWithTag) read and check the tag byte, then the body. On failure the read position
    // returns to where it was. pWhole: the buffer holds the whole APDU (the transport saw it end), so a PDU
    // whose last field a server may leave out parses without it instead of asking for more.
    bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, bool pWithTag, bool pWhole = false);
    // (pWithTag) the tag byte, then the body. On failure nothing stays appended.
    bool Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, bool pWithTag);
    // One line for the log; secrets are shown as "***".
    Korvel::System::UnicodeString GetFrStr() const;
    void Clear();

    // The ranges of the last successful Encode that hold secrets, in encoding order; empty when none.
    const T_DLMS_SecretRanges& GetSecretRanges() const { return pvSecrets; }

    void SetObject(TObis pObis, E_COSEM_ICID pClassID, unsigned pNumber);
    void EncodeObject(Korvel::System::TSmartBuffer& pBuf) const;
    static void EncodeObject(Korvel::System::TSmartBuffer& pBuf, const T_DLMS_AttrMetDescriptor& pObject);
    bool ParseObject(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);
    static bool ParseObject(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod,
                            T_DLMS_AttrMetDescriptor& pObject);
    void EncodeIAP(Korvel::System::TSmartBuffer& pBuf) const { pBuf.Put_Byte(IAP); }
    bool ParseIAP(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    void EncodeIAP_And_Object(Korvel::System::TSmartBuffer& pBuf) const;

    // "PDU_" + Name + "." + pMethod: the class-and-method text of this PDU's errors.
    Korvel::System::UnicodeString GetErrName(const wchar_t* pMethod) const;

    void LogMes(const Korvel::System::UnicodeString& pText) const;
    void LogWrn(const Korvel::System::UnicodeString& pText) const;
    void LogErr(const Korvel::System::UnicodeString& pText) const;
    void LogErr(const Korvel::System::UnicodeString& pText, const Korvel::System::TError& pErr) const;
    void LogRes(const Korvel::System::UnicodeString& pText, bool pOk, const Korvel::System::TError& pErr) const;

protected:
    T_DLMS_PDUBase(E_DLMS_PDU_TAG pTag, const wchar_t* pName, Korvel::System::TLog* pLog);

    virtual bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) = 0;
    virtual bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) = 0;
    virtual Korvel::System::UnicodeString VM_GetFrStr() const = 0;
    virtual void VM_Clear() = 0;

    // The buffer being parsed holds the whole APDU: its last byte is the APDU's last.
    bool IsWhole() const { return pvWhole; }
    // At least pCount bytes left; else C_ERC_NoData named GetErrName(pMethod), composed only then.
    bool NeedBytes(Korvel::System::TError& pErr, const Korvel::System::TSmartBuffer& pBuf, unsigned pCount,
                   const wchar_t* pMethod) const;
    // An A-XDR length or count of the field pField; a failure names the field.
    bool ParseLength(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, unsigned& pResult,
                     const wchar_t* pField) const;
    // A declared length or count in the buffer being parsed: refused when the APDU would grow beyond
    // C_DLMS_MaxApduSize, else the bytes must be there (C_ERC_NoData with the missing count).
    bool NeedDeclared(Korvel::System::TError& pErr, const Korvel::System::TSmartBuffer& pBuf, uint64_t pCount,
                      const wchar_t* pField) const;
    // pCount bytes from the read position into pTarget; the length was checked by NeedDeclared.
    static void TakeBytes(Korvel::System::TSmartBuffer& pBuf, unsigned pCount, Korvel::System::TSmartBuffer& pTarget);

    // pLength bytes at pPosition of the buffer being encoded hold a secret.
    void AddSecretRange(unsigned pPosition, unsigned pLength);
    // The secrets of a PDU encoded into this one, whose encoding starts at pPosition.
    void AddSecretRanges(const T_DLMS_PDUBase& pInner, unsigned pPosition);

private:
    bool ParseTag(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    // A parse that waits for more bytes than an APDU may hold is a malformed PDU, not a short one.
    void RefuseOverlongWait(Korvel::System::TError& pErr, const Korvel::System::TSmartBuffer& pBuf) const;

    unsigned pvParseStart = 0;  // position of the tag byte while parsing
    bool pvWhole = false;       // the buffer being parsed holds the whole APDU
    unsigned pvEncodeStart = 0; // position of the first encoded byte while encoding
    T_DLMS_SecretRanges pvSecrets;
};

} // namespace Korvel::Elmeter
