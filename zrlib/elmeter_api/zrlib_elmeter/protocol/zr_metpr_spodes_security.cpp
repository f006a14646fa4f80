// The security commands of the SPODES handler: the model's security objects read, and the secrets of the
// reader's and the configurator's associations changed. A new password travels as the very bytes the login
// sends for it (one conversion, DLMS_SecretFromStr), inside secret ranges, so neither the wire log nor a PDU
// text ever shows it.

#include <cstdint>

#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metpr_spodes_assoc.h"
#include "protocol/zr_metpr_spodes_xdrmake.h"
#include "script/zr_scmd_push.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TByteVector;
using Korvel::System::TError;
using Korvel::System::TXDR_OctetString;
using Korvel::System::TXDR_Variant;

namespace {

const wchar_t* const C_Obis_ReaderAssociation = L"0.0.40.0.2.255";
const wchar_t* const C_Obis_ConfiguratorAssociation = L"0.0.40.0.3.255";
constexpr unsigned C_Attr_Secret = 7;
constexpr unsigned C_Method_ChangeHLSSecret = 2;
const wchar_t* const C_GMACRefusal =
    L"Режим смены ключа с шифрованием GMAC не поддерживается. Попробуйте в режиме AES-128.";

// How the reader's secret is changed: by the version of the model and the connection's mechanism.
enum class E_ReaderPath { SetAttribute, ChangeMethod, RefuseGMAC, RefuseVersion };

E_ReaderPath ReaderPath(uint32_t pVersion, bool pOvraB, bool pGMAC)
{
    if (pVersion == 4 && !pOvraB && !pGMAC)
        return E_ReaderPath::SetAttribute;
    if ((pVersion == 2 || pVersion == 3 || pOvraB) && (!pGMAC || pOvraB))
        return E_ReaderPath::ChangeMethod;
    if (pGMAC)
        return E_ReaderPath::RefuseGMAC;
    return E_ReaderPath::RefuseVersion;
}

// The path on the connected meter. The read tells the page what a write will do by it, so the two agree.
E_ReaderPath ReaderPathOf(TSupportSys& pInformer, const T_ConnectParams* pParams)
{
    const bool gmac = pParams != nullptr && pParams->SecMech == C_SecMech_GMAC;
    return ReaderPath(pInformer.Get_SpodesVersion(), pInformer.Get_ModelIs_OvraB(), gmac);
}

// Why a write of the reader's secret goes nowhere on that path; null when it goes to the meter.
const wchar_t* ReaderRefusal(E_ReaderPath pPath)
{
    switch (pPath) {
    case E_ReaderPath::RefuseGMAC:
        return C_GMACRefusal;
    case E_ReaderPath::RefuseVersion:
        // Nothing is known of how such a meter takes the secret: say so rather than report nothing done.
        return L"Смена пароля для чтения не поддерживается для этой версии СПОДЭС";
    case E_ReaderPath::SetAttribute:
    case E_ReaderPath::ChangeMethod:
        break;
    }
    return nullptr;
}

// The value's descriptor with its access rights, and its names from the OBIS reference.
void BindObject(TSupportSys& pInformer, T_MeterValueBase& pValue, const T_DLMS_AttrMetDescriptorWS& pObject)
{
    pValue.SetObjectWithAccessMode(pObject);
    pValue.ObjectName_Full = pInformer.GetObisName_Full(pObject.Obis);
    pValue.ObjectName_Short = pInformer.GetObisName_Short(pObject.Obis);
}

// A refusal decided here, recorded like the meter's and forgotten, so the next password is still tried.
void RecordRefusal(T_ScriptCmdResult& pResult, const wchar_t* pText)
{
    TError refusal;
    refusal.Set_NotSupported(pText, L"");
    pResult.Set(false, refusal);
}

} // namespace

// ================= read =================

bool T_MetPr_Spodes::ExecCMD_GetSecurity(TError& pErr, T_ScriptCmd_GetSecurity* pCmd)
{
    if (!Check_CfgOrReader(pErr, true) || !Informer().Get_Info_Security(pErr, pCmd->Info))
        return false;
    const T_SecurityInfo& info = pCmd->Info;
    TSupportSys& informer = Informer();

    // The passwords are bound for writing but never fetched: the meter's answer would carry the secret into
    // the wire log, and a secret is never shown anyway.
    BindObject(informer, pCmd->PasswordRDR, info.PasswordRDR);
    if (!pCmd->PasswordRDR.AccessMode_Read)
        pCmd->PasswordRDR.SetNotSup();
    if (const wchar_t* refusal = ReaderRefusal(ReaderPathOf(informer, CurConnectParams))) {
        pCmd->PasswordRDR.AccessMode_Write = false;
        pCmd->PasswordRDR_Refusal = refusal;
    }
    BindObject(informer, pCmd->CipherKey, info.CipherKey);
    pCmd->CipherKey.AccessMode_Write = info.CipherKey.IsWriteble() && CurConnectParams != nullptr &&
                                       CurConnectParams->IsSecurityMechanism_GMAC();
    BindObject(informer, pCmd->PasswordCFG, info.PasswordCFG);

    const std::pair<T_MeterValueBase*, const T_DLMS_AttrMetDescriptorWS*> setup[] = {
        {&pCmd->SecurityPolice, &info.SecurityPolice},
        {&pCmd->SecuritySite, &info.SecuritySite},
        {&pCmd->ClientSystemT, &info.ClientSystemT},
        {&pCmd->ServerSystemT, &info.ServerSystemT},
        {&pCmd->InvocationCounter, &info.InvocationCounter}};
    bool ok = true;
    for (const auto& [value, object] : setup) {
        BindObject(informer, *value, *object);
        ok = ok && LoadMeterValue(pErr, *value, false);
    }
    return ok;
}

// ================= write =================

bool T_MetPr_Spodes::SetAssociationSecret(TError& pErr, const T_MeterValue_String& pPassword,
                                          const wchar_t* pAssociation, bool pByMethod, T_ScriptCmdResult& pResult)
{
    TByteVector bytes;
    TXDR_Variant secret;
    bool ok = DLMS_SecretFromStr(pErr, pPassword.Value, pPassword.IsHex, bytes);
    if (ok) {
        TXDR_OctetString* octets = XDR_Hold<TXDR_OctetString>(secret);
        octets->Value.Put_Buffer(bytes, false);
        DLMS_WipeBytes(bytes);
        TXDR_Variant answer;
        ok = pByMethod ? ActionRequest(pErr, TObis(pAssociation), C_ICID_AssociationLN, C_Method_ChangeHLSSecret,
                                       secret, answer)
                       : SetRequest(pErr, TObis(pAssociation), C_ICID_AssociationLN, C_Attr_Secret, secret, true);
        DLMS_WipeBytes(octets->Value);
    }
    pResult.Set(ok, pErr);
    LogRes(pByMethod ? L"Смена секрета ассоциации методом change_HLS_secret" : L"Запись секрета ассоциации", ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ExecCMD_SetSecurity(TError& pErr, T_ScriptCmd_SetSecurity* pCmd)
{
    const bool gmac = CurConnectParams != nullptr && CurConnectParams->SecMech == C_SecMech_GMAC;
    if (!Check_CfgOrReader(pErr, true))
        return false;

    bool running = true;
    if (pCmd->PasswordRDR.IsWriteNeeded()) {
        LogMes_WriteValueNeeded(L"Пароль для чтения", pCmd->PasswordRDR);
        if (pCmd->PasswordRDR.Value.empty()) {
            pErr.Set_NoData(L"Новый пароль для чтения не задан", L"");
            return false;
        }
        const E_ReaderPath path = ReaderPathOf(Informer(), CurConnectParams);
        if (const wchar_t* refusal = ReaderRefusal(path)) {
            RecordRefusal(pCmd->Result_PswRDR, refusal);
        } else {
            SetAssociationSecret(pErr, pCmd->PasswordRDR, C_Obis_ReaderAssociation, path == E_ReaderPath::ChangeMethod,
                                 pCmd->Result_PswRDR);
            running = ClearErrIfPossible(pErr);
        }
    }

    if (running && pCmd->PasswordCFG.IsWriteNeeded()) {
        LogMes_WriteValueNeeded(L"Пароль для записи", pCmd->PasswordCFG);
        if (pCmd->PasswordCFG.Value.empty()) {
            pErr.Set_NoData(L"Новый пароль для записи не задан", L"");
            return false;
        }
        if (gmac) {
            RecordRefusal(pCmd->Result_PswCfg, C_GMACRefusal);
        } else {
            SetAssociationSecret(pErr, pCmd->PasswordCFG, C_Obis_ConfiguratorAssociation, true, pCmd->Result_PswCfg);
            running = ClearErrIfPossible(pErr);
        }
    }
    return running;
}

} // namespace Korvel::Elmeter
