// The load relay commands of the SPODES handler: the disconnect control object (class 70,
// 0.0.96.3.10.255) read, its control mode written, and the relay switched by its methods with a re-read of
// the state after a pause.

#include <cstdint>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_limiter.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;

bool T_MetPr_Spodes::ReadRelay(TError& pErr, T_MeterValue_Relay& pRelay)
{
    const bool ok = LoadMeterValue(pErr, pRelay.OutputState, false) &&
                    LoadMeterValue(pErr, pRelay.ControlState, false) &&
                    LoadMeterValue(pErr, pRelay.ControlMode, false);
    // The relay itself only groups its parts; each part tells its own outcome.
    pRelay.SetGood();
    return ok;
}

bool T_MetPr_Spodes::ExecCMD_GetRelay(TError& pErr, T_ScriptCmd_GetRelay* pCmd)
{
    return Check_CfgOrReader(pErr, false) && ReadRelay(pErr, pCmd->RelayData);
}

bool T_MetPr_Spodes::ExecCMD_SetRelay(TError& pErr, T_ScriptCmd_SetRelay* pCmd)
{
    pCmd->ResultWrite_ControlMode.Clear();
    pCmd->ResultWrite_ExecuteMethod.Clear();
    if (!Check_CfgOrReader(pErr, false))
        return false;
    T_MeterValue_Relay& relay = pCmd->RelayData;

    if (pCmd->IsWriteNeeded_ControlMode()) {
        T_ScriptCmdResult& result = pCmd->ResultWrite_ControlMode;
        result.Set_NotStarted();
        LogMes_WriteValueNeeded(L"Режим управления реле", relay.ControlMode);
        if (relay.ControlMode.Value > UINT8_MAX) {
            pErr.Set_InvalidData(L"Режим управления реле вне допустимого диапазона",
                                 std::to_wstring(relay.ControlMode.Value));
            result.Set(false, pErr);
            return false;
        }
        Korvel::System::TXDR_Enum mode;
        mode.SetValue(static_cast<uint8_t>(relay.ControlMode.Value));
        if (!SetRequest(pErr, relay.ControlMode.SourceCosemObject, mode, &result))
            return false;
    }

    if (!pCmd->IsExecuteNeeded())
        return true;
    T_ScriptCmdResult& result = pCmd->ResultWrite_ExecuteMethod;
    result.Set_NotStarted();
    LogMes(relay.ExecMethod == T_MeterValue_Relay::C_Method_1_Disconnect ? L"Реле: отключение нагрузки"
                                                                         : L"Реле: подключение нагрузки");
    const bool switched = ActionRequest(pErr, relay.SourceCosemObject.Obis, C_ICID_DisconnectControl,
                                        static_cast<unsigned>(relay.ExecMethod));
    result.Set(switched, pErr);
    if (!switched)
        return false;
    if (!relay.ReloadAfterExecute)
        return true;
    // The relay needs a moment to move before its new state can be read.
    return Pause(pErr, relay.DelayReload) && ReadRelay(pErr, relay);
}

} // namespace Korvel::Elmeter
