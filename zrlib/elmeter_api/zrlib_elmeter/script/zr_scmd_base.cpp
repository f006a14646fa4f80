/*
 * Creates script commands from their tags and keeps, for each command, a registry of pointers to
 * its own value members and write-result members. Copying, clearing, summaries and texts all walk
 * this registry index by index. T_MeterScript owns its commands through unique_ptr and copies them
 * deeply by recreating each one from its tag and calling Assign. A run calls PrepareBeforeStart,
 * then StartExecute, work and FinishExecute plus a SetResultSummary overload on each command, and
 * finally CalculateSummary on the script.
 */
#include "script/zr_scmd_base.h"

#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_ethernet.h"
#include "script/zr_scmd_fwupgrade.h"
#include "script/zr_scmd_gsm_at.h"
#include "script/zr_scmd_limiter.h"
#include "script/zr_scmd_most.h"
#include "script/zr_scmd_passport.h"
#include "script/zr_scmd_profile.h"
#include "script/zr_scmd_push.h"

namespace Korvel::Elmeter {

using Korvel::System::TDateTime;
using Korvel::System::TError;
using Korvel::System::UnicodeString;

namespace {

// Fits a signed difference into the unsigned duration fields: zero or less gives 0, and
// 5,000,000,000 gives 4,294,967,295.
uint32_t ClampToU32(int64_t pValue)
{
    if (pValue <= 0)
        return 0;
    if (pValue > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(pValue);
}

// Gives every table row one plain function-pointer signature, so the factory needs no switch over
// the classes.
template <class T>
std::unique_ptr<T_ScriptCmdBase> Make()
{
    return std::make_unique<T>();
}

struct S_CmdClass {
    E_ScriptCmdTag Tag;
    std::unique_ptr<T_ScriptCmdBase> (*Create)();
};

// Every command class the factory knows, by tag. A new class adds its row here (and its header above).
const S_CmdClass C_CmdClasses[] = {
    {C_SCTag_GetClock, &Make<T_ScriptCmd_GetClock>},
    {C_SCTag_GetCalendar, &Make<T_ScriptCmd_GetCalendar>},
    {C_SCTag_GetPasport, &Make<T_ScriptCmd_GetPassport>},
    {C_SCTag_Test, &Make<T_ScriptCmd_Test>},
    {C_SCTag_GetCurReadings, &Make<T_ScriptCmd_GetCurReading>},
    {C_SCTag_GetLimiters, &Make<T_ScriptCmd_GetLimiters>},
    {C_SCTag_GetRelay, &Make<T_ScriptCmd_GetRelay>},
    {C_SCTag_GetStatus, &Make<T_ScriptCmd_GetStatus>},
    {C_SCTag_AUSPD_GetMeters, &Make<T_ScriptCmd_AUSPD_GetMeters>},
    {C_SCTag_SetClock, &Make<T_ScriptCmd_SetClock>},
    {C_SCTag_SetCalendar, &Make<T_ScriptCmd_SetCalendar>},
    {C_SCTag_SetLimiters, &Make<T_ScriptCmd_SetLimiters>},
    {C_SCTag_SetRelay, &Make<T_ScriptCmd_SetRelay>},
    {C_SCTag_GetProfile, &Make<T_ScriptCmd_GetProfile>},
    {C_SCTag_SetProfile, &Make<T_ScriptCmd_SetProfile>},
    {C_SCTag_GetPushSettings, &Make<T_ScriptCmd_GetPushSettings>},
    {C_SCTag_SetPushSettings, &Make<T_ScriptCmd_SetPushSettings>},
    {C_SCTag_GetInterfaces, &Make<T_ScriptCmd_GetInterfaces>},
    {C_SCTag_SetInterfaces, &Make<T_ScriptCmd_SetInterfaces>},
    {C_SCTag_GetSecurity, &Make<T_ScriptCmd_GetSecurity>},
    {C_SCTag_SetSecurity, &Make<T_ScriptCmd_SetSecurity>},
    {C_SCTag_CM_Get, &Make<T_ScriptCmd_CM_GetSettings>},
    {C_SCTag_CM_Set, &Make<T_ScriptCmd_CM_SetSettings>},
    {C_SCTag_FWUprgadeGet, &Make<T_ScriptCmd_GetFWUpgrade>},
    {C_SCTag_FWUprgadeSet, &Make<T_ScriptCmd_SetFWUpgrade>},
    {C_SCTag_Ethernet_Get, &Make<T_ScriptCmd_Ethernet_Get>},
    {C_SCTag_Ethernet_Set, &Make<T_ScriptCmd_Ethernet_Set>},
    {C_SCTag_MOST_Get, &Make<T_ScriptCmd_CM_GetMOSTParams>},
    {C_SCTag_MOST_Set, &Make<T_ScriptCmd_CM_SetMOSTParams>},
    {C_SCTag_GSM_AT_Get, &Make<T_ScriptCmd_GetGSM_AT_Params>},
    {C_SCTag_GSM_AT_Set, &Make<T_ScriptCmd_SetGSM_AT_Params>},
};

} // namespace

// A linear search in which the first row with the tag wins. An unknown tag gives null, which
// AddNewItem and operator= treat as failure.
std::unique_ptr<T_ScriptCmdBase> CreateScriptCmd(E_ScriptCmdTag pTag)
{
    for (const S_CmdClass& cmdClass : C_CmdClasses) {
        if (cmdClass.Tag == pTag)
            return cmdClass.Create();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// T_ScriptCmdBase

S_FieldInfo T_ScriptCmdBase::GetFieldOnIndex(unsigned pIdx) const
{
    // Returns a copy. Out of range it is a default record whose Ptr is null, so callers check Ptr
    // before use.
    return pIdx < pvFields.size() ? pvFields[pIdx] : S_FieldInfo{};
}

const S_FieldInfo* T_ScriptCmdBase::Fields_GetOnObis(TObis pObis) const
{
    // An empty code names no object, not the fields that have none.
    if (pObis == TObis())
        return nullptr;
    // Ptr is dereferenced without a check because AddField never registers a null pointer.
    for (const S_FieldInfo& field : pvFields) {
        if (field.Ptr->SourceCosemObject.Obis == pObis)
            return &field;
    }
    return nullptr;
}

void T_ScriptCmdBase::Fields_SetAllWriteMode(int pWriteMode)
{
    // The int is narrowed to uint16_t, so values outside 0..65535 wrap; -1 becomes 65535.
    for (const S_FieldInfo& field : pvFields)
        field.Ptr->WriteMode = static_cast<uint16_t>(pWriteMode);
}

void T_ScriptCmdBase::AddField(const wchar_t* pName, T_MeterValueBase* pPtr)
{
    // Dropping null here keeps the rule that every registered pointer is non-null, which all the
    // walks below rely on.
    if (pPtr != nullptr)
        pvFields.push_back(S_FieldInfo{pName, pPtr});
}

void T_ScriptCmdBase::AddSetResult(T_ScriptCmdResult* pResult)
{
    if (pResult != nullptr)
        pvSetResults.push_back(pResult);
}

bool T_ScriptCmdBase::Assign(const T_ScriptCmdBase& pSrc)
{
    // Fields copy by index, so only the same class can line up. The factory builds the same class
    // for the same tag, which makes the tag check enough for factory-made commands.
    if (pSrc.pvTag != pvTag)
        return false;
    if (&pSrc == this)
        return true;
    // The base members are written before VM_Assign. A false return or an exception can therefore
    // leave them already copied; operator= of T_MeterScript discards such a command.
    try {
        Result = pSrc.Result;
        ResultError = pSrc.ResultError;
        ResultSummary = pSrc.ResultSummary;
        ExecuteTime = pSrc.ExecuteTime;
        DurationTimeMs = pSrc.DurationTimeMs;
        StartExecuteTime = pSrc.StartExecuteTime;
        ContextID = pSrc.ContextID;
        ContextParams = pSrc.ContextParams;
        return VM_Assign(pSrc);
    } catch (const std::exception&) {
        return false;
    }
}

bool T_ScriptCmdBase::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    // Results are copied only after the fields matched. A size mismatch in the results is skipped,
    // not reported.
    if (!AssignFields(pSrc))
        return false;
    AssignResults(pSrc);
    return true;
}

bool T_ScriptCmdBase::AssignFields(const T_ScriptCmdBase& pSrc)
{
    if (pSrc.pvFields.size() != pvFields.size())
        return false;
    // Each field copies from the source member at the same index, so both commands must register
    // their fields in the same order.
    for (std::size_t i = 0; i < pvFields.size(); ++i)
        pvFields[i].Ptr->Assign(pSrc.pvFields[i].Ptr);
    return true;
}

void T_ScriptCmdBase::AssignResults(const T_ScriptCmdBase& pSrc)
{
    if (pSrc.pvSetResults.size() != pvSetResults.size())
        return;
    for (std::size_t i = 0; i < pvSetResults.size(); ++i)
        *pvSetResults[i] = *pSrc.pvSetResults[i];
}

void T_ScriptCmdBase::ClearResult()
{
    Result = true;
    ResultError.Clear();
    ResultSummary = C_ResSum_NotStarted;
    ExecuteTime.Clear();
    // Only the class part is guarded; the base fields above are already reset when it throws.
    try {
        VM_ClearResult();
    } catch (const std::exception&) {
        // A failed clear must not stop the preparation of the run.
    }
}

void T_ScriptCmdBase::VM_ClearResult()
{
    // A write command keeps its fields, because they hold the data to write. A read command
    // empties them so a previous run's values neither show in texts nor count in summaries.
    if (IsWriteCmd()) {
        for (T_ScriptCmdResult* result : pvSetResults)
            result->Clear();
        return;
    }
    for (const S_FieldInfo& field : pvFields)
        field.Ptr->SetEmpty();
}

void T_ScriptCmdBase::StartExecute()
{
    // Start, end and a zero duration agree until FinishExecute; StartExecute must come first or
    // the duration is measured from an old start.
    StartExecuteTime.SetNow();
    ExecuteTime = StartExecuteTime;
    DurationTimeMs = 0;
}

void T_ScriptCmdBase::FinishExecute()
{
    ExecuteTime.SetNow();
    // A start at 10:00:00.000 and an end at 10:00:01.250 give 1250; a non-positive difference
    // gives 0.
    DurationTimeMs = ClampToU32(ExecuteTime.MillisecondsBeetween(StartExecuteTime, false));
}

void T_ScriptCmdBase::SetResultSummary(unsigned pAscCount, unsigned pSuccessCount, unsigned pErrCount)
{
    // Success is checked before errors. (0,x,y) gives not started, (3,0,0) and (3,0,3) give error,
    // (3,2,1) gives partial and (3,3,0) gives success.
    if (pAscCount == 0)
        ResultSummary = C_ResSum_NotStarted;
    else if (pSuccessCount == 0)
        ResultSummary = C_ResSum_CompleteError;
    else if (pErrCount != 0)
        ResultSummary = C_ResSum_PartialSuccess;
    else
        ResultSummary = C_ResSum_CompleteSuccess;
}

void T_ScriptCmdBase::SetResultSummary(bool pRet, const TError& pSrcErr, bool)
{
    if (!pRet) {
        Result = false;
        ResultError = pSrcErr;
        ResultSummary = C_ResSum_CompleteError;
        return;
    }
    Result = true;
    ResultError.Clear();
    bool anyGood = false;
    bool anyBad = false;
    // One good and one bad field give partial. All fields empty, or no fields at all, give not
    // started even though the read succeeded.
    for (const S_FieldInfo& field : pvFields) {
        anyGood = anyGood || field.Ptr->IsGood();
        anyBad = anyBad || field.Ptr->IsBad();
    }
    if (anyGood)
        ResultSummary = anyBad ? C_ResSum_PartialSuccess : C_ResSum_CompleteSuccess;
    else
        ResultSummary = anyBad ? C_ResSum_CompleteError : C_ResSum_NotStarted;
}

void T_ScriptCmdBase::SetResultSummary_BySetResults()
{
    unsigned asked = 0;
    unsigned success = 0;
    unsigned errors = 0;
    for (const T_ScriptCmdResult* result : pvSetResults) {
        // For example, {success, error, not started} gives asked 3, success 1, errors 1 and so
        // partial. {not started, not started} gives asked 2 and no success, so error. When only
        // not-needed records exist, asked is 0 and the summary is not started.
        switch (result->Result) {
        case C_ResSum_CompleteError:
            ++asked;
            ++errors;
            break;
        case C_ResSum_CompleteSuccess:
            ++asked;
            ++success;
            break;
        case C_ResSum_NotStarted:
            ++asked;
            break;
        default:
            break;
        }
    }
    SetResultSummary(asked, success, errors);
}

bool T_ScriptCmdBase::ClearDevErr(TError& pSrcErr, TError& pDestErr)
{
    // Without an error the destination is left untouched.
    if (!pSrcErr.IsError())
        return true;
    // Copied before the type test, so the destination receives device errors too.
    pDestErr = pSrcErr;
    if (!pSrcErr.IsDevError())
        return false;
    pSrcErr.Clear();
    return true;
}

UnicodeString T_ScriptCmdBase::GetFrStr_ResultSummary() const
{
    UnicodeString text = GetName_E_ResultSummary(ResultSummary);
    if (ResultError.IsError())
        text += L": " + ResultError.GetFrStr();
    return text;
}

UnicodeString T_ScriptCmdBase::GetFrStr_FullInfo() const
{
    UnicodeString text;
    for (const S_FieldInfo& field : pvFields) {
        // Empty fields are skipped, so the text holds only what a run filled or what was set to
        // write.
        if (field.Ptr->IsEmpty())
            continue;
        if (!text.empty())
            text += L", ";
        // Two filled fields A and B give "{A: …}, {B: …}", with each value formatted by the field
        // itself.
        text += L"{" + field.Name + L": " + field.Ptr->GetFrStr_Value(false) + L"}";
    }
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// T_MeterScript

T_MeterScript::T_MeterScript(const T_MeterScript& pSrc)
{
    *this = pSrc;
}

T_MeterScript& T_MeterScript::operator=(const T_MeterScript& pSrc)
{
    if (&pSrc == this)
        return *this;
    // The commands are copied first, so that a failed copy leaves this script as it was.
    std::vector<std::unique_ptr<T_ScriptCmdBase>> items;
    items.reserve(pSrc.pvItems.size());
    for (const auto& srcItem : pSrc.pvItems) {
        // Recreating from the tag makes the new command's registry point at its own members;
        // Assign then fills them.
        std::unique_ptr<T_ScriptCmdBase> item = CreateScriptCmd(srcItem->GetTag());
        // Throwing here, before any member is written, is what leaves the target unchanged.
        if (!item || !item->Assign(*srcItem))
            throw std::runtime_error("T_MeterScript: a command could not be copied");
        items.push_back(std::move(item));
    }
    Result = pSrc.Result;
    ResultSummary = pSrc.ResultSummary;
    ResultError = pSrc.ResultError;
    StartTime = pSrc.StartTime;
    EndTime = pSrc.EndTime;
    DurationTimeSec = pSrc.DurationTimeSec;
    CheckDeviceChanged = pSrc.CheckDeviceChanged;
    CM_Number = pSrc.CM_Number;
    // The old commands are destroyed here, as the last step.
    pvItems = std::move(items);
    return *this;
}

T_ScriptCmdBase* T_MeterScript::AddNewItem(E_ScriptCmdTag pTag)
{
    std::unique_ptr<T_ScriptCmdBase> item = CreateScriptCmd(pTag);
    if (!item)
        return nullptr;
    pvItems.push_back(std::move(item));
    // The pointer survives later additions that grow the vector, since only the unique_ptr moves.
    // It dies on Clear, on copy assignment and on destruction.
    return pvItems.back().get();
}

T_ScriptCmdBase* T_MeterScript::GetItemOnIndex(unsigned pIdx) const
{
    return pIdx < pvItems.size() ? pvItems[pIdx].get() : nullptr;
}

void T_MeterScript::Clear()
{
    pvItems.clear();
    Result = true;
    ResultSummary = C_ResSum_NotStarted;
    ResultError.Clear();
}

void T_MeterScript::PrepareBeforeStart()
{
    Result = true;
    ResultSummary = C_ResSum_NotStarted;
    ResultError.Clear();
    // Each command's result is reset here, so a copied script can run again without stale
    // outcomes.
    for (const auto& item : pvItems)
        item->ClearResult();
    StartTime.SetNow();
    EndTime = StartTime;
    DurationTimeSec = 0;
}

void T_MeterScript::CalculateSummary()
{
    EndTime.SetNow();
    // Whole seconds, clamped like the command durations.
    DurationTimeSec = ClampToU32(EndTime.SecondsBeetween(StartTime, false));

    unsigned notStarted = 0;
    unsigned errors = 0;
    unsigned partial = 0;
    unsigned success = 0;
    for (const auto& item : pvItems) {
        switch (item->ResultSummary) {
        case C_ResSum_NotStarted: ++notStarted; break;
        case C_ResSum_CompleteError: ++errors; break;
        case C_ResSum_PartialSuccess: ++partial; break;
        case C_ResSum_CompleteSuccess: ++success; break;
        default: break; // not needed: not part of the run
        }
    }
    // Two successes and one not started give partial, because notStarted is not zero. Two errors
    // and one not started give error. Commands that are all not needed or not started give not
    // started.
    if (errors == 0 && partial == 0 && success == 0)
        ResultSummary = C_ResSum_NotStarted;
    else if (notStarted == 0 && errors == 0 && partial == 0)
        ResultSummary = C_ResSum_CompleteSuccess;
    else if (partial == 0 && success == 0)
        ResultSummary = C_ResSum_CompleteError;
    else
        ResultSummary = C_ResSum_PartialSuccess;
}

// ---------------------------------------------------------------------------------------------------------
// The small commands

T_ScriptCmd_GetStatus::T_ScriptCmd_GetStatus() : T_ScriptCmdBase(C_SCTag_GetStatus)
{
    // The single registered field, so clearing, the field-based summary and the text act on Status
    // alone.
    AddField(L"Статус устройства", &Status);
}

T_ScriptCmd_AUSPD_GetMeters::T_ScriptCmd_AUSPD_GetMeters() : T_ScriptCmdBase(C_SCTag_AUSPD_GetMeters)
{
    AddField(L"Список счётчиков", &Value);
}

} // namespace Korvel::Elmeter
