/*
 * Copying and clearing for the limiter and relay commands. The limiters and the quality set are
 * vectors outside the registered fields, so the limiter commands copy and clear them by hand. The
 * relay command instead binds its single field, and three of its parts, to attributes of the
 * disconnect-control object.
 */
#include "script/zr_scmd_limiter.h"

#include "values/zr_meterstructs.h"
#include "values/zr_obis.h"

namespace Korvel::Elmeter {

// ---------------------------------------------------------------------------------------------------------
// Limiters

bool T_ScriptCmd_GetLimiters::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_GetLimiters>(pSrc);
    if (src == nullptr)
        return false;
    WorkMode = src->WorkMode;
    Limiters = src->Limiters;
    QualitySet = src->QualitySet;
    return true;
}

void T_ScriptCmd_GetLimiters::VM_ClearResult()
{
    for (T_MeterValue_Limiter& limiter : Limiters)
        limiter.Clear();
}

int T_ScriptCmd_SetLimiters::GetIndexQuality_ByType(E_ThresoldObjectType pType) const
{
    // Scans in order and returns the first match: with types A, B, A, a search for A gives 0.
    for (std::size_t i = 0; i < QualitySet.size(); ++i) {
        if (QualitySet[i].Type == pType)
            return static_cast<int>(i);
    }
    return -1;
}

bool T_ScriptCmd_SetLimiters::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_SetLimiters>(pSrc);
    if (src == nullptr || !T_ScriptCmd_GetLimiters::VM_Assign(pSrc))
        return false;
    WriteResult_Limiters = src->WriteResult_Limiters;
    WriteResult_QualitySet = src->WriteResult_QualitySet;
    return true;
}

void T_ScriptCmd_SetLimiters::VM_ClearResult()
{
    // Each limiter and each threshold holds its own write results, so those are cleared one by
    // one, next to the two group results.
    WriteResult_Limiters.Clear();
    WriteResult_QualitySet.Clear();
    for (T_MeterValue_Limiter& limiter : Limiters)
        limiter.WriteResult.Clear();
    for (T_MeterValue_QualitySet& item : QualitySet) {
        item.WriteResult_MaxValue.Clear();
        item.WriteResult_MinValue.Clear();
        item.WriteResult_TimeValue.Clear();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Relay

T_ScriptCmd_GetRelay::T_ScriptCmd_GetRelay(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    // One object serves all four bindings: attribute 0 for the relay value as a whole, and 2, 3
    // and 4 for output state, control state and control mode.
    const TObis disconnectControl(L"0.0.96.3.10.255");
    RelayData.SetObis_RW(disconnectControl, C_ICID_DisconnectControl, 0);
    RelayData.OutputState.SetObis_RW(disconnectControl, C_ICID_DisconnectControl, 2);
    RelayData.ControlState.SetObis_RW(disconnectControl, C_ICID_DisconnectControl, 3);
    RelayData.ControlMode.SetObis_RW(disconnectControl, C_ICID_DisconnectControl, 4);
    AddField(L"Данные реле", &RelayData);
}

bool T_ScriptCmd_SetRelay::IsExecuteNeeded() const
{
    // Any other method number means no execution.
    return RelayData.ExecMethod == T_MeterValue_Relay::C_Method_1_Disconnect ||
           RelayData.ExecMethod == T_MeterValue_Relay::C_Method_2_Reconnect;
}

bool T_ScriptCmd_SetRelay::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_SetRelay>(pSrc);
    // The base part is copied first; if that fails, the two results keep their old values.
    if (src == nullptr || !T_ScriptCmd_GetRelay::VM_Assign(pSrc))
        return false;
    ResultWrite_ControlMode = src->ResultWrite_ControlMode;
    ResultWrite_ExecuteMethod = src->ResultWrite_ExecuteMethod;
    return true;
}

void T_ScriptCmd_SetRelay::VM_ClearResult()
{
    ResultWrite_ControlMode.Clear();
    ResultWrite_ExecuteMethod.Clear();
}

} // namespace Korvel::Elmeter
