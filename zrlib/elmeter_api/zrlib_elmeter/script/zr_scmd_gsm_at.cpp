/*
 * Sets up the AT-modem parameter commands. The read command registers its seven values as named
 * fields, in the order the pages show them, and gives the three enumerated values their
 * dictionaries. The write command adds results, flags and a file name that are not fields, so its
 * VM_Assign copies those itself.
 */
#include "script/zr_scmd_gsm_at.h"

#include <cstdint>

namespace Korvel::Elmeter {

T_ScriptCmd_GetGSM_AT_Params::T_ScriptCmd_GetGSM_AT_Params(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    AddField(L"IMEI", &IMEI);
    AddField(L"Текущее время работы (сек)", &UpTime);
    AddField(L"Период перезапуска", &RestartTime);
    AddField(L"Режим перезапуска", &RestartMode);
    AddField(L"Предпочитаемый тип сети", &PrefNet);
    AddField(L"Тип предпочтения", &PrefNetStrong);
    AddField(L"Версия прошивки", &FWVersion);
    // Lets the restart period hold any 32-bit number of seconds.
    RestartTime.MaxValue = UINT32_MAX;
    RestartMode.Dict = {{C_Unknown, L"Неизвестно"}, {C_WaitIdle, L"Когда нет обмена"}, {C_Imediate, L"Сразу по сигналу"}};
    PrefNet.Dict = {{C_PN_Unknown, L"Неизвестно"},
                    {C_NBIOT, L"NBIOT"},
                    {C_GSM, L"GSM"},
                    {C_Equal, L"Равноприоритетны"},
                    {C_None, L"Безразличный"}};
    PrefNetStrong.Dict = {{C_PNS_Unknown, L"Неизвестно"},
                          {C_PNS_Strong, L"Строгое предпочтение"},
                          {C_PNS_Soft, L"Предпочтение по возможности"}};
}

T_ScriptCmd_SetGSM_AT_Params::T_ScriptCmd_SetGSM_AT_Params() : T_ScriptCmd_GetGSM_AT_Params(C_SCTag_GSM_AT_Set) {}

bool T_ScriptCmd_SetGSM_AT_Params::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    // A source of another type gives null, and then nothing is copied; when the base copy fails,
    // the members below keep their old values.
    const auto* src = SourceAs<T_ScriptCmd_SetGSM_AT_Params>(pSrc);
    if (src == nullptr || !T_ScriptCmd_GetGSM_AT_Params::VM_Assign(pSrc))
        return false;
    ResWrite_RestartDelay = src->ResWrite_RestartDelay;
    ResWrite_RestartCmd = src->ResWrite_RestartCmd;
    ResWrite_PrefNet = src->ResWrite_PrefNet;
    ResWrite_UpLoadFW = src->ResWrite_UpLoadFW;
    RestartNeeded = src->RestartNeeded;
    UpgradeNeeded = src->UpgradeNeeded;
    FWFileName = src->FWFileName;
    return true;
}

} // namespace Korvel::Elmeter
