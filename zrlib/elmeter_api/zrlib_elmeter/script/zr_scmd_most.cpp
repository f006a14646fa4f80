/*
 * Sets up the MOST modem commands from two tables. Each information value gets its full name,
 * becomes read-only and is registered, and all but the IMEI are also gathered into
 * CommonInfoFields. Each setting becomes read-write and is registered. The server list is not a
 * field, so VM_Assign and VM_ClearResult handle it by hand, and the write command registers its
 * four results with the base.
 */
#include "script/zr_scmd_most.h"

namespace Korvel::Elmeter {

T_ScriptCmd_CM_GetMOSTParams::T_ScriptCmd_CM_GetMOSTParams(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    // The transparent-mode flag is shown with these two words for true and false.
    TransparentMode.YesStr = L"Включен";
    TransparentMode.NoStr = L"Отключен";
    PreferedNetwork.Dict = {{None, L"Нет"}, {Equal, L"Равнозначный"}, {GSM, L"GSM"}, {NBIoT, L"NBIoT"}};
    PreferedNetwork.PrintValue = false;

    struct S_Info {
        const wchar_t* Name;
        const wchar_t* FullName;
        T_MeterValueBase* Value;
        bool Common;
    };
    // Name is the field's label and FullName its full object name; they differ only for the
    // firmware, the preferred network and the network type.
    const S_Info info[] = {
        {L"Версия протокола", L"Версия протокола", &ProtocolVersion, true},
        {L"Редакция протокола", L"Редакция протокола", &ProtocolEdition, true},
        {L"Прошивка", L"Версия прошивки", &FWSign, true},
        {L"IMEI", L"IMEI", &IMEI, false},
        {L"ICCID", L"ICCID", &ICCID, true},
        {L"IMSI", L"IMSI", &IMSI, true},
        {L"Протокол интерфейса", L"Протокол интерфейса", &InterfaceProtocol, true},
        {L"Прозрачный режим", L"Прозрачный режим", &TransparentMode, true},
        {L"Уровень сигнала", L"Уровень сигнала", &SignalLevel, true},
        {L"Предпочтительная сеть", L"Предпочитаемая сеть", &NetworkPriorityName, true},
        {L"Тип сети", L"Текущая сеть", &NetworkType, true},
    };
    for (const S_Info& item : info) {
        item.Value->ObjectName_Full = item.FullName;
        item.Value->SetAccessMode_RO();
        AddField(item.Name, item.Value);
        // The pointers lead to this object's own members; with the IMEI left out, the list holds
        // ten of the eleven values.
        if (item.Common)
            CommonInfoFields.push_back(item.Value);
    }

    struct S_Setting {
        const wchar_t* Name;
        T_MeterValueBase* Value;
    };
    const S_Setting settings[] = {
        {L"Период выхода на связь с АСКУЭ", &MainPeriod},
        {L"Таймаут ожидания сервера", &TimeOutServer},
        {L"Количество попыток", &Attempts},
        {L"Время удержания сессии", &SessionTime},
        {L"Время ожидания ответа счётчика", &TimeOutMeter},
        {L"Период установки соединений с сервером КорВел", &TechnoPeriod},
        {L"Максимальная продолжительность сеанса связи", &MaxTimeSession},
        {L"Шаг продления сессии", &StepContinue},
        {L"Время ожидания данных в интерфейсе", &MeterDataWait},
        {L"Время удержания входящего соединения", &MaxTimeSessionND},
        {L"Порт входящих соединений", &IncomingPort},
        {L"Предпочитаемый тип сети", &PreferedNetwork},
    };
    // IncomingPort and PreferedNetwork are set read-write here too, though each has its own write
    // result.
    for (const S_Setting& item : settings) {
        item.Value->SetAccessMode_RW();
        AddField(item.Name, item.Value);
    }
}

bool T_ScriptCmd_CM_GetMOSTParams::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_CM_GetMOSTParams>(pSrc);
    if (src == nullptr)
        return false;
    // Servers is replaced before the base copy runs, so it has already changed even when that copy
    // returns false.
    Servers = src->Servers;
    // IncomingPort and PreferedNetwork are registered fields: the base copies them with the others.
    return T_ScriptCmdBase::VM_Assign(pSrc);
}

void T_ScriptCmd_CM_GetMOSTParams::VM_ClearResult()
{
    // The base empties the registered values first; the server list follows.
    T_ScriptCmdBase::VM_ClearResult();
    Servers.clear();
}

T_ScriptCmd_CM_SetMOSTParams::T_ScriptCmd_CM_SetMOSTParams() : T_ScriptCmd_CM_GetMOSTParams(C_SCTag_MOST_Set)
{
    AddSetResult(&ResultWrite_CommonParams);
    AddSetResult(&ResultWrite_Servers);
    AddSetResult(&ResultWrite_IncommingPort);
    AddSetResult(&ResultWrite_PreferedNetwork);
}

bool T_ScriptCmd_CM_SetMOSTParams::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_CM_SetMOSTParams>(pSrc);
    if (src == nullptr || !T_ScriptCmd_CM_GetMOSTParams::VM_Assign(pSrc))
        return false;
    WriteNeeded_CommonParams = src->WriteNeeded_CommonParams;
    WriteNeeded_Servers = src->WriteNeeded_Servers;
    ResultWrite_CommonParams = src->ResultWrite_CommonParams;
    ResultWrite_Servers = src->ResultWrite_Servers;
    ResultWrite_IncommingPort = src->ResultWrite_IncommingPort;
    ResultWrite_PreferedNetwork = src->ResultWrite_PreferedNetwork;
    return true;
}

void T_ScriptCmd_CM_SetMOSTParams::VM_ClearResult()
{
    // The base clear is not called, so the registered values, which hold the data to write, keep
    // it.
    ResultWrite_CommonParams.Clear();
    ResultWrite_Servers.Clear();
    ResultWrite_IncommingPort.Clear();
    ResultWrite_PreferedNetwork.Clear();
}

} // namespace Korvel::Elmeter
