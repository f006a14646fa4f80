#pragma once

// Scripts and the script-command base. A GUI page builds a script, the engine runs a copy of it and the
// executed copy is copied back: every command crosses two copies per run, so a command keeps all it holds
// in its own members and copies through the factory and Assign.
//
// ---- How to add a command class ----
//
// 1. Derive a read command from T_ScriptCmdBase (a write command from its read command). Hold the values as
//    members and register them in the constructor with AddField, in the order the pages walk them; register
//    the write results that SetResultSummary_BySetResults should count with AddSetResult. A read command
//    has a public constructor without arguments that passes its own tag and a protected one that takes the
//    tag, for its write command.
// 2. The registry points at the command's own members, so a command is never copied: the copy
//    constructor and copy assignment of the base are deleted. Copies go through CreateScriptCmd + Assign.
// 3. Override VM_Assign where the class holds data outside its registered fields (copy that data and, where
//    there are registered fields, return the base's VM_Assign too), and VM_ClearResult where clearing
//    differs from the base's. Add no other virtual operation.
// 4. Add one row for the class to the factory table in zr_scmd_base.cpp and one to the table of
//    tests/elmeter/script/test_scmd_factory.cpp.

#include <cstdint>
#include <memory>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "values/zr_metervalue.h"
#include "values/zr_metervalue_misc.h"
#include "values/zr_metervalue_push.h"
#include "values/zr_obis.h"
#include "values/zr_scmd_result.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

// One registered value field of a command. The value is a member of the command; the record only names it.
struct S_FieldInfo {
    Korvel::System::UnicodeString Name;
    T_MeterValueBase* Ptr = nullptr;
};

class T_ScriptCmdBase {
public:
    bool Result = true;
    Korvel::System::TError ResultError;
    E_ResultSummary ResultSummary = C_ResSum_NotStarted;
    Korvel::System::TDateTime StartExecuteTime;
    Korvel::System::TDateTime ExecuteTime;
    uint32_t DurationTimeMs = 0;
    // The caller's own; carried through every copy unchanged.
    int32_t ContextID = 0;
    // The caller's own; carried through every copy and never dereferenced here.
    void* ContextParams = nullptr;

    T_ScriptCmdBase(const T_ScriptCmdBase&) = delete;
    T_ScriptCmdBase& operator=(const T_ScriptCmdBase&) = delete;
    virtual ~T_ScriptCmdBase() = default;

    E_ScriptCmdTag GetTag() const { return pvTag; }
    Korvel::System::UnicodeString GetFrStr_TagName() const { return GetName_E_ScriptCmdTag(pvTag); }
    // Write commands carry the tag of their read command plus 200.
    bool IsWriteCmd() const { return pvTag >= C_SCTag_SetArea; }

    // ---- the registered fields, in registration order ----
    unsigned GetCount_Fields() const { return static_cast<unsigned>(pvFields.size()); }
    // A record with an empty name and a null pointer out of range.
    S_FieldInfo GetFieldOnIndex(unsigned pIdx) const;
    // The first field whose value's source object has that logical name; null when none has, and for 0.
    const S_FieldInfo* Fields_GetOnObis(TObis pObis) const;
    void Fields_SetAllWriteMode(int pWriteMode);

    // ---- the registered write results, in registration order ----
    unsigned GetCount_SetResults() const { return static_cast<unsigned>(pvSetResults.size()); }
    // Null out of range.
    const T_ScriptCmdResult* GetSetResultOnIndex(unsigned pIdx) const
    {
        return pIdx < pvSetResults.size() ? pvSetResults[pIdx] : nullptr;
    }

    // ---- copying ----
    // False, with nothing copied, from a command of another tag; false also when the copy throws. Copies the
    // result, error, summary, times and context, then the class's own data (VM_Assign).
    bool Assign(const T_ScriptCmdBase& pSrc);

    // ---- execution bookkeeping ----
    // Result true, no error, not started, no end time, then the class's own clearing (VM_ClearResult).
    // The start time, duration and context stay.
    void ClearResult();
    void StartExecute();
    void FinishExecute();

    // ---- summaries ----
    // By counts: nothing attempted → not started; no success → error; any error → partial; else success.
    void SetResultSummary(unsigned pAscCount, unsigned pSuccessCount, unsigned pErrCount);
    // After a read: on failure the error is kept and the summary is an error; on success it follows the
    // registered values (good and bad both → partial, only good → success, only bad → error, neither → not
    // started). The third argument is kept for callers and changes nothing.
    void SetResultSummary(bool pRet, const Korvel::System::TError& pSrcErr, bool pCalculateFields);
    // After a write: by the registered results. A not-started record counts as attempted only, so a write
    // whose planned steps never ran is an error; not-needed and partial records are not counted.
    void SetResultSummary_BySetResults();
    // Moves an error of the source into the destination. A device error (the meter refused) is then cleared
    // from the source and the result is true, so that the script goes on; any other error stays (false).
    static bool ClearDevErr(Korvel::System::TError& pSrcErr, Korvel::System::TError& pDestErr);

    // ---- texts ----
    // The summary's name, then ": " and the error's text when there is an error.
    Korvel::System::UnicodeString GetFrStr_ResultSummary() const;
    // "{name: value}" for every field that is not empty, joined by ", "; empty when all are empty.
    virtual Korvel::System::UnicodeString GetFrStr_FullInfo() const;

    // ---- the class's own part (see the top of this file) ----
    // The base: the registered fields and write results, index by index.
    virtual bool VM_Assign(const T_ScriptCmdBase& pSrc);
    // The base: a read command empties its fields; a write command clears its registered results to not
    // needed and keeps its fields, which are the data to write.
    virtual void VM_ClearResult();

protected:
    explicit T_ScriptCmdBase(E_ScriptCmdTag pTag) : pvTag(pTag) {}

    // Only the command's own members: the registry is never copied.
    void AddField(const wchar_t* pName, T_MeterValueBase* pPtr);
    void AddSetResult(T_ScriptCmdResult* pResult);

    // Fields by index; false, nothing copied, when the lists differ in length.
    bool AssignFields(const T_ScriptCmdBase& pSrc);
    // Results by index, only when both have as many.
    void AssignResults(const T_ScriptCmdBase& pSrc);

    // The source of VM_Assign as the deriving class, or null when it is of another class.
    template <class T>
    static const T* SourceAs(const T_ScriptCmdBase& pSrc)
    {
        return dynamic_cast<const T*>(&pSrc);
    }

private:
    E_ScriptCmdTag pvTag;
    std::vector<S_FieldInfo> pvFields;
    std::vector<T_ScriptCmdResult*> pvSetResults;
};

// A new command of the class the tag names, or null for a tag without a class (0, 200 and any unknown).
std::unique_ptr<T_ScriptCmdBase> CreateScriptCmd(E_ScriptCmdTag pTag);

// An ordered list of commands with the outcome of the whole run.
class T_MeterScript {
public:
    // The number that selects the session.
    static constexpr int32_t C_CM_Meter = -1;
    static constexpr int32_t C_CM_MOST = 100;
    static constexpr int32_t C_CM_AT = 101;

    bool Result = true;
    E_ResultSummary ResultSummary = C_ResSum_NotStarted;
    Korvel::System::TError ResultError;
    Korvel::System::TDateTime StartTime;
    Korvel::System::TDateTime EndTime;
    uint32_t DurationTimeSec = 0;
    // Asks the open step to check that the same device is still connected.
    bool CheckDeviceChanged = true;
    // -1 the meter itself, 0..15 a communication module of the meter, 100 a MOST modem, 101 an AT modem.
    int32_t CM_Number = C_CM_Meter;

    T_MeterScript() = default;
    explicit T_MeterScript(int32_t pCM_Number) : CM_Number(pCM_Number) {}
    // Deep: every command is created anew from its tag and assigned.
    T_MeterScript(const T_MeterScript& pSrc);
    // Replaces everything, commands included, with copies of the source's; no command is shared. Throws
    // std::runtime_error when a command cannot be copied; the target is unchanged then.
    T_MeterScript& operator=(const T_MeterScript& pSrc);
    T_MeterScript(T_MeterScript&&) noexcept = default;
    T_MeterScript& operator=(T_MeterScript&&) noexcept = default;
    ~T_MeterScript() = default;

    // The new command, owned by the script; null, nothing added, for a tag without a class.
    T_ScriptCmdBase* AddNewItem(E_ScriptCmdTag pTag);
    unsigned GetCount() const { return static_cast<unsigned>(pvItems.size()); }
    // Null out of range.
    T_ScriptCmdBase* GetItemOnIndex(unsigned pIdx) const;

    // Drops every command and resets the outcome; times, CheckDeviceChanged and CM_Number stay.
    void Clear();
    // Resets the outcome, clears every command's result and starts the clock.
    void PrepareBeforeStart();
    // The summary over the commands' summaries (not-needed commands are not counted), with the end time and
    // duration. Result and ResultError are not touched.
    void CalculateSummary();
    Korvel::System::UnicodeString GetFrStr_ResultSummary() const { return GetName_E_ResultSummary(ResultSummary); }

private:
    std::vector<std::unique_ptr<T_ScriptCmdBase>> pvItems;
};

// ---- the small commands ----

// The connection test: proves that the open step connected and read the start information.
class T_ScriptCmd_Test : public T_ScriptCmdBase {
public:
    T_ScriptCmd_Test() : T_ScriptCmdBase(C_SCTag_Test) {}
};

// The device status objects the reference data names.
class T_ScriptCmd_GetStatus : public T_ScriptCmdBase {
public:
    T_MeterValue_Status Status;

    T_ScriptCmd_GetStatus();
};

// The meters a data collector serves.
class T_ScriptCmd_AUSPD_GetMeters : public T_ScriptCmdBase {
public:
    T_MeterValue_AUSPD_MeterList Value;

    T_ScriptCmd_AUSPD_GetMeters();
};

} // namespace Korvel::Elmeter
