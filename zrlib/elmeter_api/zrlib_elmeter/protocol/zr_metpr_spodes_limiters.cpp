// The load-limitation commands of the SPODES handler: the limiters (class 71) with their monitored value,
// threshold, minimum duration and actions, and the power-quality threshold sets (lower limit, upper limit and
// time registers of one quantity). The model's lists come from the reference data unless the caller brings
// its own.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_limiter.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::E_XDRTag;
using Korvel::System::TError;
using Korvel::System::TXDR_Structure;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;

namespace {

constexpr uint8_t C_Attr_MonitoredValue = 2;
constexpr uint8_t C_Attr_Actions = 11;

bool HasLimiters(T_ScriptCmd_GetLimiters::E_WorkMode pMode)
{
    return pMode == T_ScriptCmd_GetLimiters::C_OnlyLimiters || pMode == T_ScriptCmd_GetLimiters::C_Both;
}

bool HasQualitySets(T_ScriptCmd_GetLimiters::E_WorkMode pMode)
{
    return pMode == T_ScriptCmd_GetLimiters::C_OnlyQualitySet || pMode == T_ScriptCmd_GetLimiters::C_Both;
}

// The threshold lives in the limiter object itself (attribute 3), not in a register of its own.
bool IsOwnThreshold(const T_MeterValue_Limiter& pLimiter)
{
    const T_DLMS_AttrMetDescriptor& object = pLimiter.Thresold.SourceCosemObject;
    return object.ClassID == C_ICID_Limiter && object.Obis == pLimiter.SourceCosemObject.Obis;
}

// Whether a signed number fits the integer A-XDR type; other types are left to the variant.
bool FitsTag(E_XDRTag pTag, int64_t pValue)
{
    using namespace Korvel::System;
    switch (pTag) {
    case ZRC_XDRT_Int8: return pValue >= INT8_MIN && pValue <= INT8_MAX;
    case ZRC_XDRT_Int16: return pValue >= INT16_MIN && pValue <= INT16_MAX;
    case ZRC_XDRT_Int32: return pValue >= INT32_MIN && pValue <= INT32_MAX;
    case ZRC_XDRT_UInt8:
    case ZRC_XDRT_Enum: return pValue >= 0 && pValue <= UINT8_MAX;
    case ZRC_XDRT_UInt16: return pValue >= 0 && pValue <= UINT16_MAX;
    case ZRC_XDRT_UInt32: return pValue >= 0 && pValue <= UINT32_MAX;
    case ZRC_XDRT_UInt64: return pValue >= 0;
    default: return true;
    }
}

// The outcome of one part of the write: how many of its items succeeded and failed.
struct S_PartCount {
    unsigned Succeeded = 0;
    unsigned Failed = 0;
    TError FirstError;

    void Add(bool pOk, const TError& pErr)
    {
        ++(pOk ? Succeeded : Failed);
        if (!pOk && !FirstError.IsError())
            FirstError = pErr;
    }
    // 0 nothing done, 1 success, 2 partial, 3 error.
    int State() const
    {
        if (Failed == 0)
            return Succeeded == 0 ? 0 : 1;
        return Succeeded == 0 ? 3 : 2;
    }
    E_ResultSummary Summary() const
    {
        static const E_ResultSummary C_Summaries[] = {C_ResSum_NotNeeded, C_ResSum_CompleteSuccess,
                                                      C_ResSum_PartialSuccess, C_ResSum_CompleteError};
        return C_Summaries[State()];
    }
};

// Both parts done well, or one done well and the other with nothing to do: success; only failures:
// error; anything else (a partial part, or one part well and the other failed): partial.
E_ResultSummary CombineParts(const S_PartCount& pLimiters, const S_PartCount& pQuality)
{
    const int a = pLimiters.State();
    const int b = pQuality.State();
    if (a == 0 && b == 0)
        return C_ResSum_NotNeeded;
    if ((a == 0 || a == 1) && (b == 0 || b == 1))
        return C_ResSum_CompleteSuccess;
    if ((a == 0 || a == 3) && (b == 0 || b == 3))
        return C_ResSum_CompleteError;
    return C_ResSum_PartialSuccess;
}

// The outcome of a whole part in its command field.
void SetPartResult(T_ScriptCmdResult& pResult, const S_PartCount& pCount)
{
    if (pCount.State() == 0)
        return;
    pResult.Result = pCount.Summary();
    pResult.Error = pCount.FirstError;
}

void SetNoData(T_ScriptCmdResult& pResult, S_PartCount& pCount, const wchar_t* pText)
{
    TError err;
    err.Set_NoData(pText, L"");
    pResult.Set(false, err);
    pCount.Add(false, err);
}

} // namespace

// ================= read =================

bool T_MetPr_Spodes::ECMD_Limiters_FillQualitySet(TError& pErr, T_ScriptCmd_GetLimiters* pCmd)
{
    if (!pCmd->QualitySet.empty())
        return true;
    std::vector<TSPS_QualityObjectDef> definitions;
    if (!Informer().Get_Info_QualityObjectList(definitions)) {
        pErr.Set_CoderFool(L"Ошибка получения списка порогов качества из информера", L"");
        pErr.Set_BadState(L"Нет информации о списке объектов качества сети", L"");
        return false;
    }
    for (const TSPS_QualityObjectDef& def : definitions) {
        T_MeterValue_QualitySet set;
        set.SourceCosemObject = def.MainObject;
        set.ObjectName_Full = Informer().GetObisName_Full(def.MainObject.Obis);
        set.ObjectName_Short = Informer().GetObisName_RU_Short(def.MainObject.Obis);
        set.Type = def.Type;
        set.MinVal = def.MinValue;
        set.MaxVal = def.MaxValue;
        set.DefMin = def.DefMin;
        set.DefMax = def.DefMax;
        set.MinTime = def.MinTime;
        set.MaxTime = def.MaxTime;
        set.DefTime = def.DefTime;
        const T_DLMS_AttrMetDescriptorWS* objects[] = {&def.MinObject, &def.MaxObject, &def.TimeObject};
        for (unsigned i = 0; i < 3; ++i) {
            T_MeterValue_Scaled& value = set.Val(i);
            if (!objects[i]->IsAvailable()) {
                value.SetAccessMode_NP();
                continue;
            }
            value.SourceCosemObject = *objects[i];
            value.ObjectName_Full = Informer().GetObisName_Full(objects[i]->Obis);
            value.ObjectName_Short = Informer().GetObisName_RU_Short(objects[i]->Obis);
        }
        set.SetAccessMode_RW();
        set.SetReadMode_All(1);
        pCmd->QualitySet.push_back(set);
    }
    return true;
}

bool T_MetPr_Spodes::ExecCMD_GetLimiters(TError& pErr, T_ScriptCmd_GetLimiters* pCmd)
{
    if (!Check_CfgOrReader(pErr, false) || !ECMD_Limiters_FillQualitySet(pErr, pCmd))
        return false;
    if (HasLimiters(pCmd->WorkMode)) {
        if (pCmd->Limiters.empty() && !Informer().Get_Info_Limiters(pErr, pCmd->Limiters))
            return false;
        for (T_MeterValue_Limiter& limiter : pCmd->Limiters)
            if (limiter.IsReadNeeded() && !ECMD_LimiterRead(pErr, pCmd, limiter))
                return false;
    }
    if (HasQualitySets(pCmd->WorkMode)) {
        for (T_MeterValue_QualitySet& set : pCmd->QualitySet) {
            for (unsigned i = 0; i < 3; ++i)
                if (!LoadMeterValueScaled(pErr, set.Val(i)))
                    return false;
            // The set only groups its registers; each tells its own outcome.
            set.SetGood();
        }
    }
    return true;
}

bool T_MetPr_Spodes::ECMD_LimiterRead(TError& pErr, T_ScriptCmd_GetLimiters*, T_MeterValue_Limiter& pLimiter)
{
    const TObis obis = pLimiter.SourceCosemObject.Obis;
    T_MeterValue_Scaled& monitored = pLimiter.CurMonObjectValue;
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, obis, C_ICID_Limiter, C_Attr_MonitoredValue, result)) {
        monitored.SetBad(pErr);
        return false;
    }
    bool monitorKnown = false;
    if (!result.IsData()) {
        monitored.SetBad(result.GetErrorCode());
    } else {
        // A monitored value that does not parse is the monitored value's failure; the rest is still read.
        TError parseErr;
        monitorKnown = pLimiter.Parse_MonitoringObject(parseErr, result);
        if (!monitorKnown)
            monitored.SetBad(parseErr);
    }
    if (monitorKnown && pLimiter.Type != T_MeterValue_Limiter::C_LimType_Event) {
        if (monitored.SourceCosemObject.IsEmpty())
            static_cast<T_DLMS_AttrMetDescriptor&>(monitored.SourceCosemObject) = pLimiter.MonitoringObject;
        if (!LoadMeterValueScaled(pErr, monitored)) {
            monitored.SetBad(pErr);
            return false;
        }
    }
    if (!ReadLimiterThreshold(pErr, pLimiter) || !ReadLimiterDuration(pErr, pLimiter))
        return false;
    // The limiter only groups its parts; each tells its own outcome.
    if (pLimiter.IsEmpty())
        pLimiter.SetGood();
    return true;
}

bool T_MetPr_Spodes::ReadLimiterThreshold(TError& pErr, T_MeterValue_Limiter& pLimiter)
{
    T_MeterValue_Scaled& threshold = pLimiter.Thresold;
    if (!threshold.IsReadNeeded())
        return true;
    if (!IsOwnThreshold(pLimiter))
        return LoadMeterValueScaled(pErr, threshold);
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, threshold.SourceCosemObject, result))
        return false;
    if (!result.IsData()) {
        threshold.SetBad(result.GetErrorCode());
        return true;
    }
    return pLimiter.ParseFromResult(pErr, result, threshold.SourceCosemObject.AttrMetNo);
}

// The duration, and the actions with it: a limiter without a duration has no actions either.
bool T_MetPr_Spodes::ReadLimiterDuration(TError& pErr, T_MeterValue_Limiter& pLimiter)
{
    T_MeterValue_UInt& duration = pLimiter.Duration;
    if (!duration.IsReadNeeded())
        return true;
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, duration.SourceCosemObject, result))
        return false;
    if (!result.IsData())
        duration.SetBad(result.GetErrorCode());
    else if (!pLimiter.ParseFromResult(pErr, result, duration.SourceCosemObject.AttrMetNo))
        return false;

    if (!GetRequest(pErr, pLimiter.SourceCosemObject.Obis, C_ICID_Limiter, C_Attr_Actions, result))
        return false;
    if (result.IsData())
        return pLimiter.ParseFromResult(pErr, result, C_Attr_Actions);
    LogErr(L"Действия ограничителя " + pLimiter.SourceCosemObject.Obis.GetAsDecString() + L": " +
           TError::GetErrText(result.GetErrorCode()));
    return true;
}

// ================= write =================

bool T_MetPr_Spodes::ExecCMD_SetLimiters(TError& pErr, T_ScriptCmd_SetLimiters* pCmd)
{
    pCmd->WriteResult_Limiters.Clear();
    pCmd->WriteResult_QualitySet.Clear();
    if (!Check_CfgOrReader(pErr, true))
        return false;

    S_PartCount limiters;
    bool linkLost = false;
    if (HasLimiters(pCmd->WorkMode)) {
        if (pCmd->Limiters.empty())
            SetNoData(pCmd->WriteResult_Limiters, limiters, L"Список ограничителей пуст. Нет данных для записи");
        for (T_MeterValue_Limiter& limiter : pCmd->Limiters) {
            if (limiter.WriteMode == 0)
                continue;
            // The first failing limiter ends the part: the others stay not started.
            if (limiters.Failed != 0) {
                limiter.WriteResult.Set_NotStarted();
                continue;
            }
            const bool ok = ECMD_LimiterWrite(pErr, pCmd, limiter);
            limiter.WriteResult.Set(ok, pErr);
            limiters.Add(ok, pErr);
            linkLost = !ok && !ClearErrIfPossible(pErr);
        }
        if (!pCmd->Limiters.empty())
            SetPartResult(pCmd->WriteResult_Limiters, limiters);
    }

    S_PartCount quality;
    if (HasQualitySets(pCmd->WorkMode)) {
        if (pCmd->QualitySet.empty())
            SetNoData(pCmd->WriteResult_QualitySet, quality, L"Список порогов качества пуст. Нет данных для записи");
        // Only after the limiters all went well; a set that ends false ends the part.
        bool stopped = limiters.Failed != 0;
        for (T_MeterValue_QualitySet& set : pCmd->QualitySet) {
            if (!set.IsWriteNeeded())
                continue;
            if (stopped) {
                for (T_ScriptCmdResult* result :
                     {&set.WriteResult_MinValue, &set.WriteResult_MaxValue, &set.WriteResult_TimeValue})
                    result->Set_NotStarted();
                continue;
            }
            stopped = !ECMD_QualitySetWrite(pErr, pCmd, set);
            // A set counts as done when any register took its value, as failed when any refused it: a set
            // can count as both.
            const T_ScriptCmdResult* failure = nullptr;
            bool anyWritten = false;
            for (const T_ScriptCmdResult* result :
                 {&set.WriteResult_MinValue, &set.WriteResult_MaxValue, &set.WriteResult_TimeValue}) {
                anyWritten = anyWritten || result->Result == C_ResSum_CompleteSuccess;
                if (failure == nullptr && result->IsError())
                    failure = result;
            }
            if (anyWritten)
                quality.Add(true, pErr);
            if (stopped || failure != nullptr)
                quality.Add(false, failure != nullptr ? failure->Error : pErr);
        }
        linkLost = linkLost || (stopped && pErr.IsError());
        if (!pCmd->QualitySet.empty())
            SetPartResult(pCmd->WriteResult_QualitySet, quality);
    }

    const bool ok = limiters.Failed == 0 && quality.Failed == 0;
    pCmd->ResultSummary = CombineParts(limiters, quality);
    pCmd->Result = ok;
    if (!ok && !pCmd->ResultError.IsError())
        pCmd->ResultError = pErr.IsError() ? pErr : (limiters.Failed != 0 ? limiters.FirstError : quality.FirstError);
    return ok || !linkLost;
}

bool T_MetPr_Spodes::ECMD_LimiterWrite(TError& pErr, T_ScriptCmd_GetLimiters*, T_MeterValue_Limiter& pLimiter)
{
    if (pLimiter.Thresold.IsWriteNeeded() && !WriteLimiterThreshold(pErr, pLimiter))
        return false;
    if (pLimiter.Duration.IsWriteNeeded() && !WriteLimiterDuration(pErr, pLimiter))
        return false;
    const bool actionKnown = pLimiter.CurrentAction >= 0 &&
                             static_cast<std::size_t>(pLimiter.CurrentAction) < pLimiter.PossibleActions.size();
    if (pLimiter.ActionWriteNeeded && actionKnown)
        return WriteLimiterActions(pErr, pLimiter);
    return true;
}

// The threshold as a raw integer in the type the meter holds it in; a type never read is asked of the meter
// once, and when the meter will not tell, a negative threshold goes as double-long, any other as
// double-long-unsigned.
bool T_MetPr_Spodes::WriteLimiterThreshold(TError& pErr, T_MeterValue_Limiter& pLimiter)
{
    using namespace Korvel::System;
    T_MeterValue_Scaled& threshold = pLimiter.Thresold;
    const T_DLMS_AttrMetDescriptorWS& object = threshold.SourceCosemObject;
    int64_t raw = 0;
    if (!threshold.GetRAWInt(pErr, raw))
        return false;
    if (threshold.XDRTag == ZRC_XDRT_None) {
        T_DLMS_DataResult probe;
        if (!GetRequest(pErr, object, probe))
            return false;
        if (probe.IsData())
            threshold.XDRTag = probe.Data.GetTag();
    }
    const E_XDRTag tag = threshold.XDRTag != ZRC_XDRT_None ? threshold.XDRTag
                         : pLimiter.IsNegativeValue        ? ZRC_XDRT_Int32
                                                           : ZRC_XDRT_UInt32;
    if (pLimiter.IsNegativeValue && raw > 0)
        raw = -raw;
    TXDR_Variant value;
    if (value.SetTag(pErr, tag) == nullptr)
        return false;
    if (!FitsTag(tag, raw)) {
        pErr.Set_InvalidData(L"Значение порога не помещается в тип XDR " + GetName_E_XDRTag(tag),
                             L"Значение без масштаба: " + std::to_wstring(raw));
        return false;
    }
    if (!value.SetFrom_SInt(pErr, raw))
        return false;
    const bool ok = SetRequest(pErr, object.Obis, static_cast<E_COSEM_ICID>(object.ClassID), object.AttrMetNo, value);
    LogRes(L"Запись в " + object.GetFrStr() + L" значения " + std::to_wstring(raw), ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::WriteLimiterDuration(TError& pErr, T_MeterValue_Limiter& pLimiter)
{
    const T_MeterValue_UInt& duration = pLimiter.Duration;
    const T_DLMS_AttrMetDescriptorWS& object = duration.SourceCosemObject;
    if (duration.Value > UINT32_MAX) {
        pErr.Set_InvalidData(L"Значение длительности вне допустимого диапазона", std::to_wstring(duration.Value));
        return false;
    }
    Korvel::System::TXDR_UInt32 value;
    value.SetValue(static_cast<uint32_t>(duration.Value));
    const bool ok = SetRequest(pErr, object.Obis, static_cast<E_COSEM_ICID>(object.ClassID), object.AttrMetNo, value);
    LogRes(L"Запись в " + object.GetFrStr() + L" значения " + duration.GetFrStr_Value(false), ok, pErr);
    return ok;
}

// The chosen action over and under the threshold; an under-limiter acts on the other side, so its two
// selectors change places.
bool T_MetPr_Spodes::WriteLimiterActions(TError& pErr, T_MeterValue_Limiter& pLimiter)
{
    const T_LimiterAction& action = pLimiter.PossibleActions[static_cast<std::size_t>(pLimiter.CurrentAction)];
    const bool disable = action.Type == T_LimiterAction::C_LimAct_Disable;
    const uint64_t script = disable ? 0 : action.Obis.IntVal;
    const uint16_t start = disable ? 0 : action.ID_ConditionStart;
    const uint16_t end = disable ? 0 : action.ID_ConditionEnd;
    const bool under = pLimiter.Type == T_MeterValue_Limiter::C_LimType_Under;
    TXDR_Structure value;
    for (const uint16_t selector : {under ? end : start, under ? start : end}) {
        auto* side = static_cast<TXDR_Structure*>(value.AddItem(Korvel::System::ZRC_XDRT_Structure));
        side->AddItemValue_OSAsObis(script);
        side->AddItemValue_UInt16(selector);
    }
    const T_DLMS_AttrMetDescriptor object(pLimiter.SourceCosemObject.Obis, C_ICID_Limiter, C_Attr_Actions);
    const bool ok = SetRequest(pErr, object.Obis, C_ICID_Limiter, C_Attr_Actions, value);
    LogRes(L"Запись в " + object.GetFrStr() + L" значения " + value.GetFrStr_Value(), ok, pErr);
    return ok;
}

// The three registers in order, each when it needs writing; a refusal stays in its result and the next
// register follows, a lost link ends the set.
bool T_MetPr_Spodes::ECMD_QualitySetWrite(TError& pErr, T_ScriptCmd_SetLimiters*, T_MeterValue_QualitySet& pSet)
{
    if (!pSet.IsWriteNeeded())
        return true;
    T_ScriptCmdResult* const results[] = {&pSet.WriteResult_MinValue, &pSet.WriteResult_MaxValue,
                                          &pSet.WriteResult_TimeValue};
    for (unsigned i = 0; i < 3; ++i) {
        const T_MeterValue_Scaled& value = pSet.Val(i);
        if (!value.IsWriteNeeded())
            continue;
        const bool ok = WriteMeterValue(pErr, value);
        results[i]->Set(ok, pErr);
        LogRes(L"Запись порога " + value.SourceCosemObject.Obis.GetAsDecString(), ok, pErr);
        if (!ok && !ClearErrIfPossible(pErr)) {
            for (unsigned rest = i + 1; rest < 3; ++rest)
                if (pSet.Val(rest).IsWriteNeeded())
                    results[rest]->Set_NotStarted();
            return false;
        }
    }
    return true;
}

} // namespace Korvel::Elmeter
