#pragma once

// Helpers shared by the command tests: the two copies of a run, the check of a write command's
// registered results and the error of a write that got no answer.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "script/zr_scmd_base.h"

namespace ScmdTest {

// The command copied as a run copies it: into the engine's script and back into a fresh one. The source
// script is destroyed on the way, so nothing of the result may point into it.
template <class T>
T* RoundTrip(std::unique_ptr<Korvel::Elmeter::T_MeterScript> pSrc, Korvel::Elmeter::T_MeterScript& pBack)
{
    Korvel::Elmeter::T_MeterScript engine;
    engine = *pSrc;
    pSrc.reset();
    pBack = engine;
    return dynamic_cast<T*>(pBack.GetItemOnIndex(0));
}

// A new script holding one command of the class; the command is returned.
template <class T>
T* AddTo(Korvel::Elmeter::T_MeterScript& pScript, Korvel::Elmeter::E_ScriptCmdTag pTag)
{
    return dynamic_cast<T*>(pScript.AddNewItem(pTag));
}

inline void ExpectSetResults(const Korvel::Elmeter::T_ScriptCmdBase& pCmd,
                             const std::vector<const Korvel::Elmeter::T_ScriptCmdResult*>& pExpected)
{
    ASSERT_EQ(pCmd.GetCount_SetResults(), pExpected.size());
    for (unsigned i = 0; i < pExpected.size(); ++i) {
        EXPECT_EQ(pCmd.GetSetResultOnIndex(i), pExpected[i]) << "result " << i;
        EXPECT_EQ(pExpected[i]->Result, Korvel::Elmeter::C_ResSum_NotNeeded) << "result " << i;
    }
}

// The error of a write that got no answer.
inline Korvel::System::TError TimeOut()
{
    Korvel::System::TError err;
    err.Set_TimeOut(L"Нет ответа", L"");
    return err;
}

} // namespace ScmdTest
