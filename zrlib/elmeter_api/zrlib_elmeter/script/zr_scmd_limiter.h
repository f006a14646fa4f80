#pragma once

// Load control: the limiters with the power-quality thresholds, and the load relay (disconnect control).

#include <cstdint>
#include <vector>

#include "values/zr_meterenums.h"
#include "values/zr_metervalue_misc.h"
#include "values/zr_metervalue_push.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"

namespace Korvel::Elmeter {

class T_ScriptCmd_GetLimiters : public T_ScriptCmdBase {
public:
    // Which of the two collections is read or written.
    enum E_WorkMode : int32_t {
        C_OnlyLimiters = 0,
        C_OnlyQualitySet = 1,
        C_Both = 2,
    };

    E_WorkMode WorkMode = C_OnlyLimiters;
    std::vector<T_MeterValue_Limiter> Limiters;
    std::vector<T_MeterValue_QualitySet> QualitySet;

    T_ScriptCmd_GetLimiters() : T_ScriptCmd_GetLimiters(C_SCTag_GetLimiters) {}

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Every limiter becomes empty; the quality set, which carries its bounds from the reference data, stays.
    void VM_ClearResult() override;

protected:
    explicit T_ScriptCmd_GetLimiters(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag) {}
};

// The outcome of each step lives in the limiter or threshold it wrote.
class T_ScriptCmd_SetLimiters : public T_ScriptCmd_GetLimiters {
public:
    T_ScriptCmdResult WriteResult_Limiters;
    T_ScriptCmdResult WriteResult_QualitySet;

    T_ScriptCmd_SetLimiters() : T_ScriptCmd_GetLimiters(C_SCTag_SetLimiters) {}

    // The first quality-set item of that type; -1 when there is none.
    int GetIndexQuality_ByType(E_ThresoldObjectType pType) const;

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Every result, the limiters' and thresholds' own included, becomes not needed; the values stay.
    void VM_ClearResult() override;
};

// The disconnect-control object 0.0.96.3.10.255.
class T_ScriptCmd_GetRelay : public T_ScriptCmdBase {
public:
    T_MeterValue_Relay RelayData;

    T_ScriptCmd_GetRelay() : T_ScriptCmd_GetRelay(C_SCTag_GetRelay) {}

protected:
    explicit T_ScriptCmd_GetRelay(E_ScriptCmdTag pTag);
};

class T_ScriptCmd_SetRelay : public T_ScriptCmd_GetRelay {
public:
    T_ScriptCmdResult ResultWrite_ControlMode;
    T_ScriptCmdResult ResultWrite_ExecuteMethod;

    T_ScriptCmd_SetRelay() : T_ScriptCmd_GetRelay(C_SCTag_SetRelay) {}

    // The control mode is written only when the page gave it a value and marked it (good, write mode not 0,
    // writable): an empty mode never reaches the meter as 0.
    bool IsWriteNeeded_ControlMode() const { return RelayData.ControlMode.IsWriteNeeded(); }
    // Disconnect (method 1) or reconnect (method 2).
    bool IsExecuteNeeded() const;

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Both results become not needed; the relay values, which are the data to write, stay.
    void VM_ClearResult() override;
};

} // namespace Korvel::Elmeter
