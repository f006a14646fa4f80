#pragma once

#include "script/zr_scmd_base.h"

#include <type_traits>

namespace Korvel::GUI {

// Every command of the script of the kind T_Cmd, in script order; a command of the kind T_Skip is passed over
// (a write command derives from its read).
template <class T_Cmd, class T_Skip = void, class T_Fn>
void for_each_command(const Korvel::Elmeter::T_MeterScript& script, T_Fn fn)
{
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const Korvel::Elmeter::T_ScriptCmdBase* item = script.GetItemOnIndex(i);
        if constexpr (!std::is_void_v<T_Skip>)
            if (dynamic_cast<const T_Skip*>(item))
                continue;
        if (const auto* cmd = dynamic_cast<const T_Cmd*>(item))
            fn(*cmd);
    }
}

} // namespace Korvel::GUI
