#pragma once

// The association PDUs: the xDLMS InitiateRequest and InitiateResponse (A-XDR) that travel in the user
// information, and the ACSE AARQ, AARE, RLRQ and RLRE (BER), logical-name referencing only.
//
// An ACSE PDU is parsed inside its declared content length: once the content is complete, a field that runs
// past it (or past its own BER length) is a malformed PDU, never a wait for more bytes. Fields with an
// unknown tag are skipped by their BER length.

#include <bitset>
#include <cstddef>
#include <memory>

#include "dlms/zr_dlms_pdubase.h"
#include "zr_elmeter_limits.h"

namespace Korvel::Elmeter {

// Conformance block bits; bit 0 is the top bit of the first of the three bytes.
enum E_ConformanceBits : int32_t {
    C_Conf_ReservedZero = 0,
    C_Conf_ReservedOne = 1,
    C_Conf_ReservedTwo = 2,
    C_Conf_SN_Read = 3,
    C_Conf_SN_Write = 4,
    C_Conf_SN_UncorfirmedWrite = 5,
    C_Conf_ReservedSix = 6,
    C_Conf_ReservedSeven = 7,
    C_Conf_Attr0Support_Set = 8,
    C_Conf_PrioritySupported = 9,
    C_Conf_Attr0Support_Get = 10,
    C_Conf_BlockTransfer_GetRead = 11,
    C_Conf_BlockTransfer_SetWrite = 12,
    C_Conf_BlockTransfer_Action = 13,
    C_Conf_MultipleReferences = 14,
    C_Conf_InformationReport = 15,
    C_Conf_ReservedSixteen = 16,
    C_Conf_ReservedSeventeen = 17,
    C_Conf_SN_ParametrizedAccess = 18,
    C_Conf_Get = 19,
    C_Conf_Set = 20,
    C_Conf_SelectiveAccess = 21,
    C_Conf_EventNotification = 22,
    C_Conf_Action = 23,
};
using T_DLMS_Conformance = std::bitset<24>;

// Authentication mechanism of an association.
enum E_MechanismName : int32_t {
    C_Mechanism_NONE = 0,
    C_Mechanism_LLS = 1,
    C_Mechanism_AES128 = 2, // HLS, AES-128
    C_Mechanism_GMAC = 5,   // HLS, GMAC
};
Korvel::System::UnicodeString GetFrStr_E_MechanismName(E_MechanismName pValue);

// "Not present" of an invocation identifier: the largest signed 32-bit value.
constexpr int32_t C_DLMS_InvIDAbsent = 2147483647;

// ---------------------------------------------------------------- xDLMS Initiate

class T_DLMS_InitiateRequest : public T_DLMS_PDUBase {
public:
    // Empty: no dedicated key. A key is a secret: reported as a secret range and shown as "***".
    Korvel::System::TByteVector DedicatedKey;
    bool ResponseAllowed = true;
    // Never carried: encoded absent, refused when present.
    int32_t ProposedQuality = 0;
    uint8_t VersionDLMS = 6;
    T_DLMS_Conformance Conformance = DefaultConformance();
    // The client's max receive PDU size.
    uint16_t MaxPDUSize = C_DLMS_MaxApduSize;

    explicit T_DLMS_InitiateRequest(Korvel::System::TLog* pLog);

    // The proposed block 00 3E 07: attribute-0 get, block transfer for get, set and action, multiple
    // references, selective access, event notification and action.
    static T_DLMS_Conformance DefaultConformance();

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;
};

class T_DLMS_InitiateResponse : public T_DLMS_PDUBase {
public:
    static constexpr uint16_t C_VaaName_LN = 7;

    uint8_t VersionDLMS = 6;
    T_DLMS_Conformance Conformance;
    uint16_t MaxPDUSize = 65535;
    uint16_t VaaName = C_VaaName_LN;

    explicit T_DLMS_InitiateResponse(Korvel::System::TLog* pLog);

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;
};

// ---------------------------------------------------------------- ACSE field machinery

class T_DLMS_ACSEBase : public T_DLMS_PDUBase {
protected:
    template <class TPdu>
    struct S_Field {
        unsigned Number; // the low five bits of the tag
        const wchar_t* Name;
        bool (TPdu::*Parse)(Korvel::System::TError&, Korvel::System::TSmartBuffer&);
    };

    // pDumpDetails: the details of a field error are the first bytes of the field, else the parser's name.
    T_DLMS_ACSEBase(E_DLMS_PDU_TAG pTag, const wchar_t* pName, Korvel::System::TLog* pLog, bool pDumpDetails)
        : T_DLMS_PDUBase(pTag, pName, pLog), pvDumpDetails(pDumpDetails)
    {
    }

    // The content length, then every field of the content through the table.
    template <class TPdu, std::size_t N>
    bool ParseContent(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf,
                      const S_Field<TPdu> (&pFields)[N]);

    Korvel::System::UnicodeString FieldDetails(const Korvel::System::TSmartBuffer& pContent,
                                               const wchar_t* pParser) const;

    // Field readers, called after the field's tag byte.
    bool ReadAppContext(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pContent,
                        E_ApplicationContext& pResult, const wchar_t* pFormatMes, const wchar_t* pParser);
    bool ReadTitle(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pContent,
                   Korvel::System::TByteVector& pResult, const wchar_t* pMes, const wchar_t* pParser);
    // pField: the identifier's name in the messages ("<Name>.<pField> ...").
    bool ReadInvID(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pContent, int32_t& pResult,
                   const wchar_t* pField);
    bool ReadAuthRequirement(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pContent,
                             const wchar_t* pField);
    bool ReadMechanism(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pContent, E_MechanismName& pResult,
                       const wchar_t* pParser);
    bool ReadAuthValue(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pContent,
                       Korvel::System::TByteVector& pResult, const wchar_t* pParser);
    bool SkipField(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pContent, const wchar_t* pParser);
    // The octet string inside the user-information field, into pInner.
    bool ReadUserInformation(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pContent,
                             Korvel::System::TSmartBuffer& pInner);

private:
    bool pvDumpDetails;
    unsigned pvFieldStart = 0; // first byte after the tag of the field being parsed
};

// ---------------------------------------------------------------- AARQ

class T_DLMS_AARQ : public T_DLMS_ACSEBase {
public:
    // Set to 1 by every parse; never encoded.
    uint32_t ProtocolVersion = 1;
    E_ApplicationContext AppContext = C_AppContext_LN_NoChipher;
    Korvel::System::TByteVector CalledAPTitle;
    Korvel::System::TByteVector CalledAEQualifer;
    int32_t CalledAPInvID = C_DLMS_InvIDAbsent;
    int32_t CalledAEInvID = C_DLMS_InvIDAbsent;
    Korvel::System::TByteVector CallingAPTitle;
    Korvel::System::TByteVector CallingAEQualifer;
    int32_t CallingAPInvID = C_DLMS_InvIDAbsent;
    int32_t CallingAEInvID = C_DLMS_InvIDAbsent;
    // Bit 0 of the BIT STRING (authentication) in the top bit; the encoder follows MechanismName alone.
    uint16_t SenderACSEReq = 0x8000;
    E_MechanismName MechanismName = C_Mechanism_NONE;
    // The LLS password or the HLS client challenge: a secret range on encode, never shown.
    Korvel::System::TByteVector AuthentificationValue;
    const std::unique_ptr<T_DLMS_InitiateRequest> InitiateRequest;

    explicit T_DLMS_AARQ(Korvel::System::TLog* pLog);

    Korvel::System::UnicodeString GetFrStr_MechanismName() const { return GetFrStr_E_MechanismName(MechanismName); }

    bool Parse_AppContext(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_CalledAPTitle(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_CalledAEQualifer(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_CalledAPInvID(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_CalledAEInvID(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_CallingAPTitle(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_CallingAEQualifer(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_CallingAPInvID(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_CallingAEInvID(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_SenderACSEReq(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_MechanismName(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_AuthentificationValue(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_SkipField(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_UserInformation(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;
};

// ---------------------------------------------------------------- AARE

class T_DLMS_AARE : public T_DLMS_ACSEBase {
public:
    enum E_SourceDiagnostic : int32_t {
        C_SrcDiag_NULL = 0,
        C_SrcDiag_NoReason = 1,
        C_SrcDiag_NotSupp_APContextName = 2,
        C_SrcDiag_NotRecognezed_ClnAPTitle = 3,
        C_SrcDiag_NotRecognezed_ClnAPInvID = 4,
        C_SrcDiag_NotRecognezed_ClnAEQlf = 5,
        C_SrcDiag_NotRecognezed_ClnAEInvID = 6,
        C_SrcDiag_NotRecognezed_SrvAPTitle = 7,
        C_SrcDiag_NotRecognezed_SrvAPInvID = 8,
        C_SrcDiag_NotRecognezed_SrvAEQlf = 9,
        C_SrcDiag_NotRecognezed_SrvAEInvID = 10,
        C_SrcDiag_NotRecognezed_Mechanism = 11,
        C_SrcDiag_MechanismRequired = 12,
        C_SrcDiag_AuthFail = 13,
        C_SrcDiag_AuthRequired = 14,
        C_SrcDiag_ACSE_NULL = 0xA200,
        C_SrcDiag_ACSE_NoReason = 0xA201,
        C_SrcDiag_ACSE_Version = 0xA202,
        C_SrcDiag_ACSE_Unknown = 0xFFFE,
        C_SrcDiag_Unknown = 0xFFFF,
    };

    E_ApplicationContext AppContext = C_AppContext_LN_NoChipher;
    // 0 accepted, 1 rejected permanently, 2 rejected transiently.
    int32_t Result = 0;
    // An acse-service-user diagnostic, or 0xA200 plus an acse-service-provider diagnostic.
    int32_t SourceDiagnostic = C_SrcDiag_NULL;
    Korvel::System::TByteVector RespAPTitle;
    Korvel::System::TByteVector RespAEQualifer;
    int32_t RespAPInvID = C_DLMS_InvIDAbsent;
    int32_t RespAEInvID = C_DLMS_InvIDAbsent;
    // 0x8000 when the responder asks for authentication: the HLS reply must follow.
    uint16_t RespACSEReq = 0;
    E_MechanismName MechanismName = C_Mechanism_NONE;
    // The server challenge of HLS.
    Korvel::System::TByteVector AuthentificationValue;
    const std::unique_ptr<T_DLMS_InitiateResponse> InitiateResponse;

    explicit T_DLMS_AARE(Korvel::System::TLog* pLog);

    Korvel::System::UnicodeString GetFrStr_Result() const;
    Korvel::System::UnicodeString GetFrStr_ApPContext() const;
    Korvel::System::UnicodeString GetFrStr_Diagnostic() const;
    Korvel::System::UnicodeString GetFrStr_MechanismName() const { return GetFrStr_E_MechanismName(MechanismName); }

    bool Parse_AppContext(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_AssociationResult(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_SourceDiagnostic(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_RespAPTitle(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_AEQualifer(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_RespAPInvID(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_RespAEInvID(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_RespACSEReq(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_MechanismName(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_AuthentificationValue(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_SkipField(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_UserInformation(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;
};

// ---------------------------------------------------------------- release

class T_DLMS_RLRQ : public T_DLMS_PDUBase {
public:
    enum E_ReleaseReason : int32_t {
        C_Normal = 0,
        C_Urgent = 1,
        C_UserDefined = 30,
    };

    E_ReleaseReason Reason = C_Normal;
    const std::unique_ptr<T_DLMS_InitiateRequest> InitiateRequest;

    explicit T_DLMS_RLRQ(Korvel::System::TLog* pLog);

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;
};

// The release response: nothing of its content is read.
class T_DLMS_RLRE : public T_DLMS_PDUBase {
public:
    explicit T_DLMS_RLRE(Korvel::System::TLog* pLog);

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override {}
};

} // namespace Korvel::Elmeter
