#pragma once

// The GUI's one door to a meter engine. It owns what the engine needs: its log, the exchange statistics
// (the relay of the application call-back), the reference data, its own copy of the connection parameters
// and the worker. Every operation runs on the caller's (GUI) thread and returns at once; a script runs
// on the worker, and the result is fetched once the call-back has reported C_BFReason_EndScript.
//
//     TElmeter engine;
//     engine.Init(err, params);               // once
//     engine.SetConnectParams(err, record);   // while idle
//     engine.StartScript(err, script);        // idle → busy; the engine runs its own copy
//     ... C_BFReason_EndScript ...
//     engine.GetScriptResult(err, script);    // result waiting → idle; the caller's script is replaced
//
// There is no cancel operation: the call-back's false answer to C_BFReason_CheckCancel cancels a run.
// The call-back comes from the worker (only StartScript's first progress report comes from the caller),
// never under an engine lock; it must return quickly and may only read the engine's state.
//
// Destruction never waits out a script: from its first line every application call-back stops and every
// call-back question is answered "stop", so a run ends at its next cancel poll; the worker is then joined
// and no call-back comes after the destructor has returned.

#include <atomic>
#include <memory>

#include "values/zr_connectparams.h"
#include "zr_error.h"
#include "transport/zr_exchstatistic.h"
#include "zr_log.h"
#include "values/zr_meterenums.h"
#include "values/zr_meterstartinfo.h"
#include "script/zr_scmd_base.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

class T_ElmeterThread;

class TElmeter {
public:
    struct S_InitParams {
        enum E_LogMode : int32_t {
            C_LM_Parent = 0,      // a child of ParentLog, message prefix LogPrefix; a parent is required
            C_LM_LocalFile = 1,   // files of its own in LogPath, file and message prefix LogPrefix
            C_LM_LocalMemo = 2,   // kept in memory
            C_LM_LogDisabled = 3, // no log
        };

        E_LogMode LogMode = C_LM_Parent;
        Korvel::System::UnicodeString LogPath;
        // The reference folder, with a trailing separator; it also keeps the HLS-GMAC counters.
        Korvel::System::UnicodeString InformerPath;
        // "Meter" when empty.
        Korvel::System::UnicodeString LogPrefix;
        Korvel::System::TLog* ParentLog = nullptr;
        // Null for none: then nothing can cancel a run.
        T_MeterExchangeStatistic::T_BackFun BackFun = nullptr;
        void* BackFunMainParam = nullptr;
        void* BackFunExtParam = nullptr;
        Korvel::System::UnicodeString LocalSupportSetFileName;
        bool SupportSetSP_OutDebugLog = false;
    };

    // Read by the GUI while a script runs (GetCurStatCommon). Its call-back is the engine's relay, which
    // calls S_InitParams::BackFun with its two parameters.
    T_MeterExchangeStatistic CurStat;

    TElmeter();
    TElmeter(const TElmeter&) = delete;
    TElmeter& operator=(const TElmeter&) = delete;
    ~TElmeter();

    // Once: the log, the reference data, the worker. A second call fails with an empty wrong-state error.
    bool Init(Korvel::System::TError& pErr, const S_InitParams& pInitParams);
    // Refused while a script runs or its result waits; a refusal changes nothing.
    bool SetConnectParams(Korvel::System::TError& pErr, const T_ConnectParams& pParams);
    bool StartScript(Korvel::System::TError& pErr, const T_MeterScript& pScript);
    bool GetScriptResult(Korvel::System::TError& pErr, T_MeterScript& pResult);

    // C_MetState_NoInit before Init and from the first line of the destructor. Safe from the call-back.
    E_MeterObjectState GetState() const;
    Korvel::System::UnicodeString GetFrStr_StateName() const { return GetName_E_MeterObjectState(GetState()); }
    // The start information of the last connection; false while a script runs or none was read.
    bool GetStartInfo(T_MeterStartInfo& pResult);
    Korvel::System::UnicodeString GetFrStr_ConnectString();
    // Null before Init and while being destroyed.
    TSupportSys* Informer();
    bool GetInfo_CurMeterMain(Korvel::System::TError& pErr, TSPS_MeterMainInfo& pResult);

    bool CheckInit(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pMethodName) const;
    // False only while a script runs; true also while its result waits.
    bool CheckBusy(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pMethodName) const;

private:
    std::atomic<bool> FlagInit{false};
    std::atomic<bool> IsNoDeleting{true};
    S_InitParams InitParams;
    std::unique_ptr<Korvel::System::TLog> Log;
    std::unique_ptr<T_ElmeterThread> MeterThread;
    // The record the runs read; replaced only through the worker, while it is idle.
    T_ConnectParams ConnectParams;
    std::unique_ptr<TSupportSys> pvInformer;

    // The statistics' call-back: the application's, until the destructor starts; then "stop" to everything.
    static bool RelayBackFun(E_BackFunReason pReason, void* pSelf, void* pExtParam);
    bool IsWorking() const { return FlagInit && IsNoDeleting && MeterThread; }

    bool InitLog(Korvel::System::TError& pErr);
    bool InitThread(Korvel::System::TError& pErr);
    bool ReportStart(Korvel::System::TError& pErr);
    bool ExecScript_NT(Korvel::System::TError& pErr, const T_MeterScript& pScript);
    void LogMes(const Korvel::System::UnicodeString& pStr) const;
    void LogRes(const Korvel::System::UnicodeString& pStr, bool pResult, const Korvel::System::TError& pErr) const;
};

} // namespace Korvel::Elmeter
