#pragma once

// The worker of one meter engine. It owns the meter protocol's wrapper and, from their first use on, one
// MOST and one AT-command handler for modems reached directly (scripts numbered 100 and 101). It sleeps until
// a start or the end of the thread wakes it, and runs one script at a time: it reports the
// run through the application call-back, opens the session the script's communication-module number
// chooses, carries out the commands in order, stops on the errors that make further commands pointless,
// closes the session and summarises the result.
//
// Threads: the facade (TElmeter) calls StartScript, GetScriptResult, SetConnectParams, GetStartInfo and
// GetFrStr_ConnectString on its own (GUI) thread; everything else runs on the worker. MainMutex
// (recursive) guards the pending order, the copies of the script into and out of WorkScript and the
// change of the connection parameters; CurState is atomic, so a call-back may read the state while a run
// holds other locks. While the state is C_MetState_Busy the run reads WorkScript and the connection
// record without the lock: every entry point that would touch them is refused in that state.
//
// Call-backs go through the statistics object, never under MainMutex; each but C_BFReason_CheckCancel
// runs under a watchdog that writes "!!! WD ..." into the log when it has not returned in time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "values/zr_connectparams.h"
#include "zr_error.h"
#include "zr_log.h"
#include "values/zr_meterenums.h"
#include "values/zr_meterstartinfo.h"
#include "protocol/zr_metprwrapper.h"
#include "script/zr_scmd_base.h"
#include "zr_thread.h"

namespace Korvel::Elmeter {

class T_GSM_AT_Protocol;
class T_MeterExchangeStatistic;
class TSupportSys;
class ZR4_MOST_Protocol;

class T_ElmeterThread : public Korvel::System::TThread {
public:
    // None is owned; all must outlive the worker.
    struct S_InitParams {
        Korvel::System::TLog* ParentLog = nullptr;
        T_MeterExchangeStatistic* StatObject = nullptr;
        TSupportSys* Informer = nullptr;
    };

    // The pending order.
    enum E_CurCmd : int32_t { C_Cmd_None = 0, C_Cmd_ExecScript = 1 };

    // Throws std::runtime_error without reference data, and when the meter protocol's wrapper does not
    // initialise. The state is then C_MetState_Idle; the owner starts the thread.
    explicit T_ElmeterThread(const S_InitParams& pInitParams);
    T_ElmeterThread(const T_ElmeterThread&) = delete;
    T_ElmeterThread& operator=(const T_ElmeterThread&) = delete;
    ~T_ElmeterThread() override;

    // Accepted only when idle: the worker copies the script, becomes busy and is woken.
    bool StartScript(Korvel::System::TError& pErr, const T_MeterScript& pScript);
    // Accepted only when the result waits: pResult becomes the executed script (moved there, with no copy of its
    // commands) and the worker is idle again.
    bool GetScriptResult(Korvel::System::TError& pErr, T_MeterScript& pResult);
    // Accepted only when idle: *pRecord (the engine's own record, which the runs read) becomes pParams and is
    // handed to the meter protocol unless it is for a modem alone. A refusal changes nothing.
    bool SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pRecord, const T_ConnectParams& pParams);

    E_MeterObjectState GetState() const { return CurState; }
    bool IsBusy() const { return GetState() == C_MetState_Busy; }
    // False while a run is busy and while no start information was read.
    bool GetStartInfo(T_MeterStartInfo& pResult);
    // While a run is busy: the text of the last idle moment, so that the caller never waits for an open.
    Korvel::System::UnicodeString GetFrStr_ConnectString();

    E_CurCmd Get_CurCmd();

    // The application call-back through the statistics object, under the watchdog (not for CheckCancel).
    bool BackFun(E_BackFunReason pReason, Korvel::System::TError& pErr);

    // Errors after which no further command of a script runs.
    static bool IsScriptEndingError(Korvel::System::E_ErrorCode pCode);

protected:
    void Execute() override;
    void VM_WakeUp() override;
    // One command of a script for the meter or a module behind it, through the meter protocol. The one step
    // a test may replace, to make a command fail in a chosen way.
    virtual bool VM_ExecMeterCmd(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    // Called on the worker at every pass of its loop, so a test can tell that an idle worker sleeps.
    virtual void VM_OnLoopPass() {}

private:
    using TLock = std::lock_guard<std::recursive_mutex>;

    T_MetPrWrapper MeterProtocol;
    std::unique_ptr<Korvel::System::TLog> Log;
    S_InitParams InitParams;
    std::atomic<E_MeterObjectState> CurState{C_MetState_NoInit};
    E_CurCmd CurCmdMtx = C_Cmd_None;
    Korvel::System::TError FinishedError;
    std::recursive_mutex MainMutex;
    T_MeterScript WorkScript;
    T_ConnectParams* ConnectParams = nullptr;
    // The connection text of the last idle moment.
    Korvel::System::UnicodeString pvConnectString;
    // Created by the first script of their number, kept for the later ones; after the log, whose children
    // their logs are.
    std::unique_ptr<ZR4_MOST_Protocol> MostProtocol;
    std::unique_ptr<T_GSM_AT_Protocol> GSM_AT_Protocol;

    // The wake-up of the idle loop, which has no time-out: a start or a stop request.
    std::mutex pvWakeMutex;
    std::condition_variable pvWake;
    bool pvWakeUp = false;

    void Wake();
    void WaitForWork();

    // One run and its steps; all on the worker.
    void DoExecScript();
    bool DoExecScript_NT(Korvel::System::TError& pErr);
    bool OpenStep(Korvel::System::TError& pErr, int32_t pNumber);
    bool RunCommands(Korvel::System::TError& pErr);
    bool DoExecScript_ExecCmd(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    void CloseStep(int32_t pNumber);
    // The step name reported to the application, under the same watchdog as a call-back.
    void ClearStepName();

    static bool IsModemSession(int32_t pNumber);
    // The session with a modem reached directly (numbers 100 and 101), to the record's MOST_IPAddr and
    // MOST_IPPort; its handler is created and initialised on first use.
    bool OpenModemSession(Korvel::System::TError& pErr, int32_t pNumber);
    bool CreateMostProtocol(Korvel::System::TError& pErr);
    bool CreateGSM_AT_Protocol(Korvel::System::TError& pErr);
    void CloseModemSession(int32_t pNumber);

    uint64_t ArmWatchdog(E_BackFunReason pReason);
    void DropWatchdog(uint64_t pId);
    void LogMes(const Korvel::System::UnicodeString& pStr) const;
    void LogErr(const Korvel::System::UnicodeString& pStr) const;
    void LogRes(const Korvel::System::UnicodeString& pStr, bool pResult, const Korvel::System::TError& pErr) const;
};

} // namespace Korvel::Elmeter
