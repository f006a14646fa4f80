#pragma once

// The outcome record of one write or method-call step. Write commands and the value classes keep one per
// step so that a page can show each step's outcome on its own. Its own header, so that the value layer
// can hold these records without pulling in the command classes, which hold values.

#include <utility>

#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_ScriptCmdResult {
public:
    // A step never attempted reads as not needed, not as not started.
    E_ResultSummary Result = C_ResSum_NotNeeded;
    Korvel::System::TError Error;

    T_ScriptCmdResult() = default;
    T_ScriptCmdResult(const T_ScriptCmdResult&) = default;
    T_ScriptCmdResult(T_ScriptCmdResult&&) noexcept = default;
    T_ScriptCmdResult& operator=(const T_ScriptCmdResult&) = default;
    T_ScriptCmdResult& operator=(T_ScriptCmdResult&&) noexcept = default;

    void Clear()
    {
        Result = C_ResSum_NotNeeded;
        Error.Clear();
    }

    void Set(bool pRet, const Korvel::System::TError& pErr)
    {
        Result = pRet ? C_ResSum_CompleteSuccess : C_ResSum_CompleteError;
        Error = pErr;
    }

    void Set_NotSupported()
    {
        Result = C_ResSum_CompleteError;
        Error.Clear();
        Error.Set_NotSupported(L"Режим/команда не поддерживается", L"");
    }

    // Both leave the error as it is.
    void Set_NotNeeded() { Result = C_ResSum_NotNeeded; }
    void Set_NotStarted() { Result = C_ResSum_NotStarted; }

    bool IsError() const { return Result == C_ResSum_CompleteError || Result == C_ResSum_PartialSuccess; }

    Korvel::System::UnicodeString GetFrStr() const
    {
        Korvel::System::UnicodeString text = GetName_E_ResultSummary(Result);
        if (Error.IsError())
            text += L", Err: " + Error.GetFrStr();
        return text;
    }
};

} // namespace Korvel::Elmeter
