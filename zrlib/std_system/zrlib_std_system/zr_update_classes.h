#pragma once

// The enumerations of the update system that its users share.

#include <cstdint>

namespace Korvel::System {

// The reason the update client gives to its progress call-back.
enum E_UPD_BackFunReason : uint32_t {
    C_UPD_BFReason_Start = 0,       // a command starts
    C_UPD_BFReason_Complete = 1,    // the command has finished
    C_UPD_BFReason_Progress = 2,    // progress of the command
    C_UPD_BFReason_CheckCancel = 3, // is the command to be cancelled? false cancels it
    C_UPD_BFReason_StartError = 4,  // the command could not start
};

} // namespace Korvel::System
