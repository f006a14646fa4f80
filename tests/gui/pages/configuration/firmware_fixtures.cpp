/*
 * Builds a script holding one firmware-upgrade read command, the form in which the engine hands
 * back a read. Every value is filled and marked good. The caller's set function may then change
 * any of them, and the script is marked as succeeded.
 */
#include "pages/configuration/firmware_fixtures.h"

namespace gui_test {

using Korvel::Elmeter::T_ScriptCmd_GetFWUpgrade;

Korvel::Elmeter::T_MeterScript firmware_read(const std::function<void(T_ScriptCmd_GetFWUpgrade&)>& set)
{
    Korvel::Elmeter::T_MeterScript script;
    // AddNewItem makes the command for the given tag. The cast assumes the item is a
    // T_ScriptCmd_GetFWUpgrade.
    auto* cmd = static_cast<T_ScriptCmd_GetFWUpgrade*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_FWUprgadeGet));
    cmd->FWUpgradeDisabled.SetGood(false);
    cmd->CurWareVer.SetGood(std::wstring(L"02.04-15.11.2024"));
    // The numeric parts match the version text, so both views of the version agree.
    cmd->CurWareVer.VerHH = 2;
    cmd->CurWareVer.VerLL = 4;
    cmd->CurWareVer.VerHHLL = 204;
    cmd->CurWareVer.VerDate.Year = 2024;
    cmd->CurWareVer.VerDate.Month = 11;
    cmd->CurWareVer.VerDate.Day = 15;
    cmd->ImageBlockSize.SetGood(uint64_t{256});
    cmd->FirstNoTransferedBlock.SetGood(uint64_t{3});
    cmd->TransferStatus.SetGood(int64_t{1});
    Korvel::Elmeter::T_MeterValue_ImageTrInfo::S_Item image;
    // The signature holds the nine ASCII digits, with no terminator.
    for (const char c : std::string("123456789"))
        image.Sign.Put_Byte(static_cast<unsigned char>(c));
    cmd->ImageInfo.Items.push_back(image);
    cmd->ImageInfo.SetGood();
    // Applied after the defaults so it can override any of them. An empty function is skipped.
    if (set)
        set(*cmd);
    script.Result = true;
    return script;
}

} // namespace gui_test
