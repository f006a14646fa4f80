#pragma once

#include <cstdint>

namespace Korvel::GUI {

// The driver of update checks on the update server: a stand-in with the kinds of check only, until its
// subsystem replaces it.
class T_Checker {
public:
    enum E_CheckType : int32_t {
        C_CheckType_Timer = 0,
        C_CheckType_Explicit = 1,
        C_CheckType_Hidden = 2, // the check right after the program has started
        C_CheckType_None = 3,
    };
};

} // namespace Korvel::GUI
