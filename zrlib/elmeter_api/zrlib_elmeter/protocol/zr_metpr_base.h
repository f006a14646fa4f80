#pragma once

// The base of the meter protocol handlers. A handler builds the transport chain from the connection record,
// owns the top transport holder, and wraps its seven virtual operations with what they all share: result
// lines in the log and exception capture. The handler of a connection is chosen and owned by
// T_MetPrWrapper; everything here runs on the engine's worker thread.

#include <memory>

#include "values/zr_connectparams.h"
#include "zr_error.h"
#include "zr_log.h"
#include "values/zr_meterenums.h"
#include "values/zr_meterstartinfo.h"
#include "transport/zr_trprwrapper.h"

namespace Korvel::Elmeter {

class T_MeterExchangeStatistic;
class T_MeterValueBase;
class T_ScriptCmdBase;
class TSupportSys;

class T_MetPr_Base {
public:
    struct S_InitParams {
        Korvel::System::TLog* ParentLog = nullptr;
        // "SPODES" or "SPODUS".
        Korvel::System::UnicodeString Name;
        T_MeterExchangeStatistic* StatObject = nullptr;
        TSupportSys* Informer = nullptr;
    };

    T_MetPr_Base(const T_MetPr_Base&) = delete;
    T_MetPr_Base& operator=(const T_MetPr_Base&) = delete;
    virtual ~T_MetPr_Base();

    // Creates the log and the transport holder; does not call VM_Init.
    bool Init(Korvel::System::TError& pErr, const S_InitParams& pParams);
    // The transport chain is built by pFactory from the next SetConnectParams on (see T_TrPrWrapper); after
    // Init.
    void SetTransportFactory(const TTransportFactory& pFactory);
    // Rewrites pParams->TransportChain (255 resolved by the connection type) and hands it to the transport
    // holder; does not call VM_SetConnectParams. The record must outlive the connection.
    bool SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams);
    // The transports, then the protocol's association; a failed association closes the transports
    // physically.
    bool OpenConnect(Korvel::System::TError& pErr);
    bool LoadStartInfo(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LoadStartInfo_CM(Korvel::System::TError& pErr, T_CMStartInfo& pInfo);
    // The protocol's release (its failure is logged, never returned), then the transports.
    bool CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical);
    bool ExecScriptCmd(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);

    E_MeterProtocolIdent GetIdent() const { return Ident; }
    // "Spodes" or "Spodus".
    const Korvel::System::UnicodeString& GetFrStr_ShortName() const { return LogPrefix; }
    // "Spodes.HDLC.TCPClient.<NULL>".
    Korvel::System::UnicodeString GetFrStr_ConnectString() const;
    // The reference data; throws std::runtime_error when none was given.
    TSupportSys& Informer() const;
    // Reports the step name as script progress; true without statistics.
    bool SetStat_StepInfo(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pStep);
    bool IsConnected() const { return Connected; }
    T_ConnectParams* GetCurConnectParams() const { return CurConnectParams; }

protected:
    explicit T_MetPr_Base(E_MeterProtocolIdent pIdent);

    virtual bool VM_Init(Korvel::System::TError& pErr, S_InitParams& pParams) = 0;
    virtual bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) = 0;
    virtual bool VM_OpenConnect(Korvel::System::TError& pErr) = 0;
    virtual bool VM_LoadStartInfo(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo) = 0;
    virtual bool VM_LoadStartInfo_CM(Korvel::System::TError& pErr, T_CMStartInfo& pInfo);
    virtual bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) = 0;
    virtual bool VM_ExecScriptCmd(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd) = 0;

    // Each does nothing without a log; a line composed only for the log is built only while IsLogging.
    bool IsLogging() const { return Log != nullptr; }
    void LogMes(const Korvel::System::UnicodeString& pStr) const;
    void LogWrn(const Korvel::System::UnicodeString& pStr) const;
    void LogErr(const Korvel::System::UnicodeString& pStr) const;
    // "<text> - OK" as a notice, or "<text> - Ошибка <error>" as an error line.
    void LogRes(const Korvel::System::UnicodeString& pStr, bool pResult, const Korvel::System::TError& pErr) const;
    void LogMes_WriteValueNeeded(const Korvel::System::UnicodeString& pCaption, const T_MeterValueBase& pValue) const;
    Korvel::System::TLog* GetLog() const { return Log.get(); }
    // The top of the transport chain; Init created it.
    T_TrPrWrapper& Transport() const { return *MeterTransport; }

    const E_MeterProtocolIdent Ident;
    const Korvel::System::UnicodeString LogPrefix;
    S_InitParams InitParams;
    // The engine's record; not owned.
    T_ConnectParams* CurConnectParams = nullptr;
    // The association is open.
    bool Connected = false;

private:
    // Declared before the transports: their log is a child of this one.
    std::unique_ptr<Korvel::System::TLog> Log;
    std::unique_ptr<T_TrPrWrapper> MeterTransport;

    bool CheckInit(Korvel::System::TError& pErr, const wchar_t* pMethod) const;
    bool CreateTransportChain(Korvel::System::TError& pErr, T_ConnectParams& pParams) const;
    bool SetTransport(Korvel::System::TError& pErr);
};

} // namespace Korvel::Elmeter
