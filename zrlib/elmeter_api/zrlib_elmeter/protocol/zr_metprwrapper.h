#pragma once

// The engine's one door to a meter: it installs the protocol handler that the connection record names
// (SPODES or SPODUS), opens the connection with the start information and the model check of the reference
// data, runs one script command at a time with the progress call-back, and closes the connection.
//
// Calling order (the engine's worker thread): Init, SetConnectParams, OpenConnect, any number of
// ExecScriptCmd, CloseConnect; SetConnectParams and OpenConnect again for the next script. GetStartInfo,
// GetFrStr_ConnectString and GetCurProtocolIdent may be called from other threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "values/zr_connectparams.h"
#include "zr_error.h"
#include "zr_log.h"
#include "values/zr_meterstartinfo.h"
#include "protocol/zr_metpr_base.h"

namespace Korvel::Elmeter {

class T_MeterExchangeStatistic;
class T_ScriptCmdBase;
class TSupportSys;

class T_MetPrWrapper {
public:
    // None is owned. The reference folder of Informer (its PathToLocalDB) also keeps the HLS GMAC
    // invocation counters.
    struct S_InitParams {
        Korvel::System::TLog* ParentLog = nullptr;
        T_MeterExchangeStatistic* StatObject = nullptr;
        TSupportSys* Informer = nullptr;
    };

    T_MetPrWrapper();
    T_MetPrWrapper(const T_MetPrWrapper&) = delete;
    T_MetPrWrapper& operator=(const T_MetPrWrapper&) = delete;
    ~T_MetPrWrapper();

    bool GetEnabled();
    void SetEnabled(bool pEnabled);

    bool Init(Korvel::System::TError& pErr, const S_InitParams& pParams);
    // Every handler installed from now on builds its transport chain with pFactory (see T_TrPrWrapper);
    // without one the chain holds the real transports.
    void SetTransportFactory(TTransportFactory pFactory) { TransportFactory = std::move(pFactory); }
    // Installs the handler of pParams->MeterProtocol (an unchanged protocol keeps the installed one) and
    // rebuilds its transport chain. The record must outlive the connection.
    bool SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams);
    // The transports and the association; with pLoadStartInfo the start information and the model check;
    // with pErrorIfModelChanged a device other than the last one fails the open. A failure after the
    // connection opened closes it again.
    bool OpenConnect(Korvel::System::TError& pErr, bool pLoadStartInfo, bool pErrorIfModelChanged);
    // Runs the command and reports progress; false with C_ERC_UserCancel when the call-back says stop.
    bool ExecScriptCmd(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    bool CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical);

    // False while no start information was read.
    bool GetStartInfo(T_MeterStartInfo& pResult);
    Korvel::System::UnicodeString GetFrStr_ConnectString();
    E_MeterProtocolIdent GetCurProtocolIdent();
    // The installed handler, or null; for the engine's own steps and for tests.
    T_MetPr_Base* GetCur() const { return Cur.get(); }

private:
    S_InitParams InitParams;
    TTransportFactory TransportFactory;
    std::unique_ptr<Korvel::System::TLog> Log;
    // Declared after the log: the handler's log is its child.
    std::unique_ptr<T_MetPr_Base> Cur;
    T_ConnectParams* CurrentConnectParams = nullptr;
    T_MeterStartInfo StartInfo{C_MetPr_Unknown};
    T_CMStartInfo CM_StartInfo;
    // The device handle of the reference data's device-changed check.
    unsigned CurModelHandle = 0;
    std::recursive_mutex MainMutex;
    bool pvEnabled = false;

    bool ChangeCur(Korvel::System::TError& pErr, E_MeterProtocolIdent pIdent);
    bool CheckCur(Korvel::System::TError& pErr, const wchar_t* pMethod);
    void DropCur();
    // Steps of OpenConnect, under MainMutex.
    bool LoadMeterStartInfo(Korvel::System::TError& pErr, bool pErrorIfModelChanged);
    bool LoadModuleStartInfo(Korvel::System::TError& pErr);
    void LogMes(const Korvel::System::UnicodeString& pStr) const;
    void LogRes(const Korvel::System::UnicodeString& pStr, bool pResult, const Korvel::System::TError& pErr) const;
};

} // namespace Korvel::Elmeter
