#pragma once

// The DLMS/COSEM client of the system (logical-name referencing, SPODES profile). One class in several
// sources, one per family of members:
//   zr_metpr_spodes.cpp            construction, client-type guards, the command dispatcher;
//   zr_metpr_spodes_assoc.cpp      association open (none, LLS, HLS AES-128 and GMAC) and release;
//   zr_metpr_spodes_services.cpp   one APDU exchange, Get, Set and Action with block transfer;
//   zr_metpr_spodes_startinfo.cpp  the start information read right after the open.
//
// ---- How to add a command handler ----
// 1. Declare `bool ExecCMD_<Name>(Korvel::System::TError& pErr, T_ScriptCmd_<Class>* pCmd);` in the
//    private part below and define it in a source of its family (zr_metpr_spodes_<family>.cpp).
// 2. Add one row `{C_SCTag_<Tag>, &Route<T_ScriptCmd_<Class>, &T_MetPr_Spodes::ExecCMD_<Name>>}` to the
//    table in T_MetPr_Spodes::FindRoute (zr_metpr_spodes.cpp). The dispatcher checks the command's class,
//    and settles Result, ResultError and ResultSummary after the handler unless the handler set a summary.
// A handler checks the client type first (Check_CfgOrReader ...), reads and writes through the request
// services, stores what it read in the command's value fields, and after a failed object calls
// ClearErrIfPossible to decide whether the next object may still be tried.

#include <cstdint>
#include <vector>

#include "zr_dlms_pduvariant.h"
#include "zr_elmeter_limits.h"
#include "zr_meterstructs.h"
#include "zr_metpr_base.h"
#include "zr_metervalue_simple.h"
#include "zr_scmd_result.h"
#include "zr_smartbuffer.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

struct S_AssocSecrets;
class T_ScriptCmd_Test;

// Raw data of an answer in blocks: each block must carry the next number, and the total is capped.
class T_DLMS_BlockCollector {
public:
    explicit T_DLMS_BlockCollector(uint32_t pMaxSize = C_DLMS_MaxCollectedBlocksSize) : pvMaxSize(pMaxSize) {}

    // Appends block pNumber; the first block must be 1, each later one the number after the last.
    // pWhat names the answer in the errors ("GetResponseWithDataBlock").
    bool Append(Korvel::System::TError& pErr, uint32_t pNumber, const Korvel::System::TByteVector& pRaw,
                const wchar_t* pWhat);
    uint32_t GetLastNumber() const { return pvLast; }

    Korvel::System::TSmartBuffer Data;

private:
    uint32_t pvMaxSize;
    uint32_t pvLast = 0;
};

class T_MetPr_Spodes : public T_MetPr_Base {
public:
    // The server's max receive PDU size from the AARE: Set requests longer than this go in blocks. 0 until an
    // association was accepted.
    uint32_t DLMS_MaxPDUSize = 0;
    // The client's own max receive PDU size as proposed in the AARQ; 0 until an association was accepted.
    uint32_t MaxPDUSize_Client = 0;

    T_MetPr_Spodes();
    ~T_MetPr_Spodes() override;

    // ---- request services (zr_metpr_spodes_services.cpp) ----
    // Errors of the transports (time-out, cancel ...) pass through unchanged. A Get that reaches the meter
    // and receives a data-access result succeeds: pResult carries it (IsData() false). Set and Action fail
    // on a refusal with C_ERC_ExtDevice, the mapped code as sub code and the meter's result as context.

    // One APDU out (behind the LLC header when pSendLLC) and its answer parsed into pRcvPDU. The secrets of
    // the APDU are masked in the wire log.
    bool SendReceivePDU(Korvel::System::TError& pErr, T_DLMS_PDUBase& pSndPDU, bool pSendLLC,
                        T_DLMS_PDUVariant& pRcvPDU);
    // pSelectorRaw: the selector byte and its A-XDR parameters; empty for none.
    bool GetRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                    const Korvel::System::TSmartBuffer& pSelectorRaw, T_DLMS_DataResult& pResult);
    bool GetRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                    T_DLMS_DataResult& pResult);
    bool GetRequest(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptorWS& pObject,
                    T_DLMS_DataResult& pResult);
    bool GetRequest(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptor& pObject, T_DLMS_DataResult& pResult);
    // The blocks after pFirstResponse, appended to pResultData.
    bool ReceiveGetResponseBlocks(Korvel::System::TError& pErr, T_DLMS_GetResponse& pFirstResponse,
                                  Korvel::System::TSmartBuffer& pResultData);
    // One result per descriptor, in order; the caller compares the counts (SetError_ParseWithListQnt).
    bool GetRequestWithList(Korvel::System::TError& pErr, const std::vector<T_DLMS_AttrMetDescriptorWS>& pObjects,
                            std::vector<T_DLMS_DataResult>& pResults);
    // The results of a with-list answer collected from blocks: an A-XDR count, then that many results.
    static bool GetWithList_ParseResponses(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pData,
                                           std::vector<T_DLMS_DataResult>& pResults);
    static bool SetError_ParseWithListQnt(Korvel::System::TError& pErr);
    // pSecret: the value is a password, key or PIN that the descriptor alone does not reveal; it is masked in
    // the wire log and shown as "***".
    bool SetRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                    const Korvel::System::TXDR_Base& pValue, bool pSecret = false);
    bool SetRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                    const Korvel::System::TXDR_Variant& pValue, bool pSecret = false);
    // Also records the outcome in pResult when one is given.
    bool SetRequest(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptorWS& pObject,
                    const Korvel::System::TXDR_Base& pValue, T_ScriptCmdResult* pResult, bool pSecret = false);
    // pParams empty: no parameters. pResult: the data the meter returned (empty when none); an answer in
    // blocks is collected and read as the A-XDR data a one-PDU answer would carry.
    bool ActionRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pMethod,
                       const Korvel::System::TXDR_Variant& pParams, Korvel::System::TXDR_Variant& pResult);
    bool ActionRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pMethod);

    // ---- client-type guards (zr_metpr_spodes.cpp) ----
    bool Check_CfgOrReader(Korvel::System::TError& pErr, bool pNeededCfg) const;
    bool Check_SPODUS(Korvel::System::TError& pErr) const;
    bool Check_CM(Korvel::System::TError& pErr) const;
    // After a failed object: true (the whole stack cleared) when the next object may be tried; false, the
    // error kept, after a time-out, a cancel or a refused open.
    static bool ClearErrIfPossible(Korvel::System::TError& pErr);

    // ---- start information (zr_metpr_spodes_startinfo.cpp) ----
    // The meter clock (0.0.1.0.0.255, class 8, attribute 2): good, or bad with the meter's refusal or
    // C_ERC_Parse; fails only when the Get fails.
    bool Load_DateTime(Korvel::System::TError& pErr, T_MeterValue_DateTime& pValue);

protected:
    explicit T_MetPr_Spodes(E_MeterProtocolIdent pIdent);

    bool VM_Init(Korvel::System::TError& pErr, S_InitParams& pParams) override;
    bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) override;
    bool VM_OpenConnect(Korvel::System::TError& pErr) override;
    bool VM_LoadStartInfo(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo) override;
    bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) override;
    bool VM_ExecScriptCmd(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd) override;

private:
    struct S_Route {
        E_ScriptCmdTag Tag;
        bool (*Run)(T_MetPr_Spodes& pSelf, Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    };

    // ---- the dispatcher (zr_metpr_spodes.cpp) ----
    static const S_Route* FindRoute(E_ScriptCmdTag pTag);
    template <class TCmd, bool (T_MetPr_Spodes::*Handler)(Korvel::System::TError&, TCmd*)>
    static bool Route(T_MetPr_Spodes& pSelf, Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    bool RunCommand(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    static void RefuseCommand(T_ScriptCmdBase& pCmd, const wchar_t* pText);
    void SettleSummary(Korvel::System::TError& pErr, T_ScriptCmdBase& pCmd, bool pResult) const;

    // ---- command handlers, one per script command ----
    bool ExecCMD_Test(Korvel::System::TError& pErr, T_ScriptCmd_Test* pCmd);

    // ---- association (zr_metpr_spodes_assoc.cpp) ----
    bool OpenAssociation(Korvel::System::TError& pErr);
    bool BuildAARQ(Korvel::System::TError& pErr, T_DLMS_AARQ& pAARQ, S_AssocSecrets& pSecrets) const;
    bool BuildAARQ_HLS(Korvel::System::TError& pErr, T_DLMS_AARQ& pAARQ, S_AssocSecrets& pSecrets) const;
    bool CheckAARE(Korvel::System::TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE) const;
    bool RunHLS(Korvel::System::TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE,
                const S_AssocSecrets& pSecrets);
    // The meter's answer to the client challenge, checked against what the shared secret gives.
    bool VerifyServerProof(Korvel::System::TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE,
                           const S_AssocSecrets& pSecrets, const Korvel::System::TXDR_Variant& pProof) const;

    // ---- request services: their steps (zr_metpr_spodes_services.cpp) ----
    bool ReceivePDU(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pAnswer, T_DLMS_PDUVariant& pRcvPDU);
    bool CollectGetBlocks(Korvel::System::TError& pErr, T_DLMS_GetResponse& pFirstResponse,
                          T_DLMS_DataResult& pResult);
    bool SetRequestInBlocks(Korvel::System::TError& pErr, T_DLMS_SetRequest& pRequest, T_DLMS_PDUVariant& pAnswer);
    bool CollectActionBlocks(Korvel::System::TError& pErr, T_DLMS_ActionResponse& pFirstResponse,
                             Korvel::System::TXDR_Variant& pResult);

    // ---- start information (zr_metpr_spodes_startinfo.cpp) ----
    // Attribute 2 of a Data object; false only when the Get fails.
    bool LSI_Read(Korvel::System::TError& pErr, const wchar_t* pObis, T_DLMS_DataResult& pResult);
    bool LSI_Serial(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_TypeMeter(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_FirmVareVersion(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_SpodesVer(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_LDN(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_LocalDateTime(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_ManufactureName(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
};

// The SPODUS profile of data collectors: the same client; where the two differ, the code asks the
// connection record.
class T_MetPr_Spodus : public T_MetPr_Spodes {
public:
    T_MetPr_Spodus();
    ~T_MetPr_Spodus() override;
};

} // namespace Korvel::Elmeter
