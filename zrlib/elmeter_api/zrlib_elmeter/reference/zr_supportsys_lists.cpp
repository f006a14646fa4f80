// The load profiles, archives and event journals a device offers, with the captions the profile and
// journal pages show: a meter's by its phases and the client of the association, a data collector's
// whatever the client.

#include <vector>

#include "reference/zr_supportsys.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// One row of a meter table. MeterCaptions reads OnePhase when asked for one phase and ThreePhase
// for any other count. The daily and monthly archives therefore appear twice with the same OBIS,
// once under each flag, so each kind of meter gets its own captions for the same object.
struct S_MeterRow {
    const wchar_t* Obis;
    const wchar_t* FullName;
    const wchar_t* ShortName;
    bool OnePhase;
    bool ThreePhase;
};

// One row of a data-collector table. Unlike a meter row, it carries a profile tag and three
// support flags. CollectorCaptions copies the flags onto the caption after constructing it, while
// meter captions keep whatever the caption constructor sets for them.
struct S_CollectorRow {
    const wchar_t* Obis;
    const wchar_t* FullName;
    const wchar_t* ShortName;
    E_ProfileTag Tag;
    bool Support_Get;
    bool Support_8201;
    bool IsLDNCaptured;
};

// Row order is the order of the list handed out. Both profiles carry both phase flags, so one- and
// three-phase meters list the same two.
const std::vector<S_MeterRow> C_MeterProfiles = {
    {L"1.0.99.1.0.255", L"Стандартный профиль нагрузки № 1 (Основной)", L"Основной", true, true},
    {L"1.0.99.2.0.255", L"Стандартный профиль нагрузки № 2 (Дополнительный)", L"Дополнительный", true, true},
};

// In the monthly phase B and C captions the last letter is Latin, in the daily ones Cyrillic.
const std::vector<S_MeterRow> C_MeterArchives = {
    {L"1.0.98.2.0.255", L"Суточный архив показаний", L"Суточный", true, false},
    {L"1.0.98.1.0.255", L"Месячный архив показаний", L"Месячный", true, false},
    {L"1.0.98.2.0.255", L"Суточный архив показаний по всем фазам", L"Суточный (все фазы)", false, true},
    {L"1.0.98.1.0.255", L"Месячный архив показаний по всем фазам", L"Месячный (все фазы)", false, true},
    {L"1.0.98.2.1.255", L"Суточный архив показаний по фазе А", L"Суточный (L1)", false, true},
    {L"1.0.98.2.2.255", L"Суточный архив показаний по фазе В", L"Суточный (L2)", false, true},
    {L"1.0.98.2.3.255", L"Суточный архив показаний по фазе С", L"Суточный (L3)", false, true},
    {L"1.0.98.1.1.255", L"Месячный архив показаний по фазе А", L"Месячный (L1)", false, true},
    {L"1.0.98.1.2.255", L"Месячный архив показаний по фазе B", L"Месячный (L2)", false, true},
    {L"1.0.98.1.3.255", L"Месячный архив показаний по фазе C", L"Месячный (L3)", false, true},
    {L"0.0.99.98.14.255", L"Архив на начало года", L"Начало года", true, true},
};

// The letter before "сеансами" is the Latin c.
const std::vector<S_MeterRow> C_MeterJournals = {
    {L"0.0.99.98.0.255", L"Журнал событий, связанных с напряжением сети", L"Напряжение", true, true},
    {L"0.0.99.98.1.255", L"Журнал событий, связанных с током", L"Ток", true, true},
    {L"0.0.99.98.2.255", L"Журнал событий, связанных с питанием счётчика и размыкателем", L"Питание/размыкатель", true,
     true},
    {L"0.0.99.98.3.255", L"Журнал событий, связанных с программированием параметров счётчика", L"Параметризация",
     true, true},
    {L"0.0.99.98.13.255", L"Журнал событий коррекции времени", L"Коррекция времени", true, true},
    {L"0.0.99.98.4.255", L"Журнал событий, связанных с внешними воздействиями на счётчик", L"Внешние воздействия",
     true, true},
    {L"0.0.99.98.5.255", L"Журнал событий, связанных c сеансами связи", L"Сеансы связи", true, true},
    {L"0.0.99.98.6.255", L"Журнал событий, связанных с контролем доступа", L"Контроль доступа", true, true},
    {L"0.0.99.98.7.255", L"Журнал самодиагностики", L"Самодиагностика", true, true},
    {L"0.0.99.98.8.255", L"Журнал превышения реактивной мощности (тангенса нагрузки)", L"Превышение тангенса", true,
     true},
    {L"0.0.99.98.9.255", L"Журнал событий качества сети", L"Качество сети", true, true},
    {L"0.0.99.98.15.255", L"Журнал событий качества сети за месяц", L"Качество сети (месяц)", true, true},
    {L"0.0.99.98.12.255", L"Журнал ограничителя тангенса на часовом интервале", L"Ограничитель. Тангенс на час", true,
     true},
    {L"0.0.99.98.128.255", L"Журнал ограничителя превышения мощности", L"Ограничитель. Мощность.", true, true},
    {L"0.0.99.98.129.255", L"Журнал ограничителя превышения потреблённой энергии", L"Ограничитель. Энергия.", true,
     true},
    {L"0.0.99.98.14.255", L"Журнал событий начала года", L"Начало года", true, false},
    {L"0.0.99.98.16.255", L"Журнал очистки событий контроля питания", L"Очистка событий питания", false, true},
    {L"0.0.99.98.18.255", L"Журнал перемещения переключателя реле", L"Переключатель реле", false, true},
    {L"0.0.99.98.19.255", L"Журнал изменения температуры", L"Температура", false, true},
};

// These rows have no phase or client filter. CollectorCaptions hands out every row, in this order,
// whenever the collector path is chosen.
const std::vector<S_CollectorRow> C_CollectorProfiles = {
    {L"0.0.94.7.138.255", L"Список поддерживаемых протоколов", L"Протоколы АУСПД", C_PrfTag_AUSPD_Events, true, true,
     false},
    {L"1.0.99.1.0.255", L"Почасовой профиль", L"Часовой", C_PrfTag_AUSPD_HourProfile, false, true, true},
    {L"1.0.94.7.0.255", L"Профиль стоп-кадра", L"Стоп-кадр", C_PrfTag_AUSPD_StopFrame, false, true, true},
    {L"0.0.94.7.131.255", L"Список обнаруженных ПУ", L"Обнаруженные ПУ", C_PrfTag_AUSPD_FoundMeters, true, false,
     true},
    {L"0.0.94.7.0.255", L"Паспортные данные приборов учёт", L"Единицы месячного профиля", C_PrfTag_AUSPD_PassportData,
     true, true, false},
    {L"0.0.94.7.130.255", L"Список каналов АУСПД", L"Каналы", C_PrfTag_AUSPD_Channels, true, false, false},
    {L"0.0.94.7.134.255", L"Список статусов ПУ", L"Статусы ПУ", C_PrfTag_AUSPD_StatusMeters, false, true, true},
    {L"0.0.94.7.135.255", L"Статусы обмена данными с ПУ", L"Статусы обмена", C_PrfTag_AUSPD_StatusExch, false, true,
     true},
};

// Same OBIS codes as the meter archives, but here they carry collector tags and support flags
// instead of phase flags.
const std::vector<S_CollectorRow> C_CollectorArchives = {
    {L"1.0.98.2.0.255", L"Суточный профиль", L"Суточный профиль", C_PrfTag_AUSPD_DailyProfile, false, true, true},
    {L"1.0.98.1.0.255", L"Месячный профиль", L"Месячный профиль", C_PrfTag_AUSPD_MonthProfile, false, true, true},
};

// The collector journals; CollectorCaptions hands them out in this order.
const std::vector<S_CollectorRow> C_CollectorJournals = {
    {L"0.0.99.98.65.255", L"Журнал событий АУСПД", L"События АУСПД", C_PrfTag_AUSPD_Events, true, true, true},
    {L"0.0.99.98.66.255", L"Журнал парметризации АУСПД", L"События АУСПД", C_PrfTag_AUSPD_ParamEvents, true, true,
     false},
    {L"0.0.99.98.0.255", L"События, связанные с напряжением", L"Напряжение", C_PrfTag_AUSPD_EventsVoltage, false, true,
     true},
    {L"0.0.99.98.1.255", L"События, связанные с током", L"Ток", C_PrfTag_AUSPD_EventsCurrent, false, true, true},
    {L"0.0.99.98.2.255", L"События, связанные с реле", L"Реле", C_PrfTag_AUSPD_EventsRelay, false, true, true},
    {L"0.0.99.98.3.255", L"События, связанные с программированием ПУ", L"Программирование ПУ",
     C_PrfTag_AUSPD_EventsProg, false, true, true},
    {L"0.0.99.98.4.255", L"События внешних воздействий на ПУ", L"Внешние воздействия", C_PrfTag_AUSPD_EventsExtInfl,
     false, true, true},
    {L"0.0.99.98.5.255", L"События коммуникации с ПУ", L"Коммуникация с ПУ", C_PrfTag_AUSPD_EventsExchange, false, true,
     true},
    {L"0.0.99.98.6.255", L"События контроля доступа", L"Контроль доступа", C_PrfTag_AUSPD_EventsAccess, false, true,
     true},
    {L"0.0.99.98.7.255", L"Журнал самодиагностики", L"Самодиагностика", C_PrfTag_AUSPD_EventsSelfDiagn, false, true,
     true},
    {L"0.0.99.98.8.255", L"Журнал превышения реактивной мощности", L"Превышение реакт. мощности",
     C_PrfTag_AUSPD_EventsReaPower, false, true, true},
    {L"0.0.99.98.9.255", L"Журнал параметров качества сети", L"Качество сети", C_PrfTag_AUSPD_EventsPowerQuality,
     false, true, true},
    {L"0.0.99.98.10.255", L"Журнал состояния входов/выходов", L"Состояние входов/выхдов",
     C_PrfTag_AUSPD_EventsPowerQuality, false, true, true},
};

// Lets DispatchCaptions serve profiles, archives and journals with one body. Meter and Collector
// refer to the namespace-scope vectors defined earlier in this file, so those vectors are
// initialised before the three instances below bind to them.
struct S_CaptionTables {
    const std::vector<S_MeterRow>& Meter;
    const std::vector<S_CollectorRow>& Collector;
    const wchar_t* Method; // names the dispatcher in the unknown-phases error
};

// Each instance passes the name of the public method that uses it, so the unknown-phases error
// names the entry point the caller actually invoked.
const S_CaptionTables C_Profiles = {C_MeterProfiles, C_CollectorProfiles, L"TSupportSys::Get_ProfilesList"};
const S_CaptionTables C_Archives = {C_MeterArchives, C_CollectorArchives, L"TSupportSys::Get_ArchiveList"};
const S_CaptionTables C_Journals = {C_MeterJournals, C_CollectorJournals, L"TSupportSys::Get_JournalList"};

// Readers and configurators get the meter's list, the public client an empty one, any other client an
// error; the caller's list is emptied first in every case.
bool MeterCaptions(TSupportSys& pSys, TError& pErr, uint32_t pClientAddr, const std::vector<S_MeterRow>& pRows,
                   uint32_t pPhases, std::vector<T_ProfileCaption>& pResult)
{
    // Clearing before any check makes every path return with no stale captions, whether it
    // succeeds or fails.
    pResult.clear();
    // The public client is tested before the supported-client test, so it gets success with an
    // empty list rather than an error.
    if (pClientAddr == C_DLMSClientAddr_Public)
        return true;
    // The error setter's return value becomes this function's result, so the caller sees whatever
    // SetErr_ClientTypeNotSup reports.
    if (pClientAddr != C_DLMSClientAddr_Reader && pClientAddr != C_DLMSClientAddr_Configurator)
        return pSys.SetErr_ClientTypeNotSup(pErr, pClientAddr);
    // Worked counts: for journals, pPhases 1 keeps the 15 rows marked for both kinds plus the
    // start-of-year journal, giving 16 captions. pPhases 3 keeps the 15 plus the three
    // three-phase-only rows, giving 18. For archives it is 3 and 9.
    for (const S_MeterRow& row : pRows)
        if (pPhases == 1 ? row.OnePhase : row.ThreePhase)
            pResult.emplace_back(TObis(row.Obis), true, row.FullName, row.ShortName, C_PrfTag_Unknown);
    return true;
}

// Adds one caption per row, in table order, to the end of pResult. It does not look at the client
// address or the phase count.
void CollectorCaptions(const std::vector<S_CollectorRow>& pRows, std::vector<T_ProfileCaption>& pResult)
{
    for (const S_CollectorRow& row : pRows) {
        T_ProfileCaption caption(TObis(row.Obis), true, row.FullName, row.ShortName, row.Tag);
        caption.Support_Get = row.Support_Get;
        caption.Support_8201 = row.Support_8201;
        caption.IsLDNCaptured = row.IsLDNCaptured;
        pResult.push_back(std::move(caption));
    }
}

// Takes the client address from the current model but the phase count from the caller.
// Get_PrfList_1Ph on a three-phase model therefore still filters by OnePhase. Unlike
// DispatchCaptions, it does not test the model status.
bool MeterCaptionsOfCurrentModel(TSupportSys& pSys, TError& pErr, const std::vector<S_MeterRow>& pRows,
                                 uint32_t pPhases, std::vector<T_ProfileCaption>& pResult)
{
    TSupportSys::S_CurModel model;
    // When Get_CurModel fails, MeterCaptions never runs, so pResult is returned as it was.
    return pSys.Get_CurModel(model) && MeterCaptions(pSys, pErr, model.ClientAddr, pRows, pPhases, pResult);
}

bool DispatchCaptions(TSupportSys& pSys, TError& pErr, const S_CaptionTables& pTables,
                      std::vector<T_ProfileCaption>& pResult)
{
    TSupportSys::S_CurModel model;
    if (!pSys.Get_CurModel(model))
        return false;
    // Any status ordered below C_SPS_Detected counts as no model. This is stricter than
    // pvCheckModelSet, which rejects only C_SPS_NotSet.
    if (model.Status < C_SPS_Detected)
        return pSys.SetErr_NoCurModelSet(pErr);
    // The phase count picks the table. 3 and 1 pick the meter table with that filter, 13 picks the
    // collector table, and any other count is an error.
    switch (model.Get_PhasesNum()) {
    case 3:
        return MeterCaptions(pSys, pErr, model.ClientAddr, pTables.Meter, 3, pResult);
    case 13:
        // The collector path ignores the client address, so a public or unsupported client still
        // gets the full collector list here.
        CollectorCaptions(pTables.Collector, pResult);
        return true;
    case 1:
        return MeterCaptions(pSys, pErr, model.ClientAddr, pTables.Meter, 1, pResult);
    default:
        return pSys.SetErr_UnknownPhasesNum(pErr, pTables.Method);
    }
}

} // namespace

// Example: a detected three-phase model with a reader client gets the two profile captions from
// C_MeterProfiles. The same model with the public client gets an empty list and true.
bool TSupportSys::Get_ProfilesList(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return DispatchCaptions(*this, pErr, C_Profiles, pResult);
}

bool TSupportSys::Get_ArchiveList(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return DispatchCaptions(*this, pErr, C_Archives, pResult);
}

bool TSupportSys::Get_JournalList(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return DispatchCaptions(*this, pErr, C_Journals, pResult);
}

// The fixed-phase variants skip the phase dispatch and the status test, and filter by the phase
// count in their name.
bool TSupportSys::Get_PrfList_1Ph(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return MeterCaptionsOfCurrentModel(*this, pErr, C_MeterProfiles, 1, pResult);
}

bool TSupportSys::Get_PrfList_3Ph(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return MeterCaptionsOfCurrentModel(*this, pErr, C_MeterProfiles, 3, pResult);
}

// The collector variants never touch the model or pErr and always succeed. They append the whole
// collector table.
bool TSupportSys::Get_PrfList_AUSPD(TError&, std::vector<T_ProfileCaption>& pResult)
{
    CollectorCaptions(C_CollectorProfiles, pResult);
    return true;
}

bool TSupportSys::Get_ArchiveList_1Ph(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return MeterCaptionsOfCurrentModel(*this, pErr, C_MeterArchives, 1, pResult);
}

bool TSupportSys::Get_ArchiveList_3Ph(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return MeterCaptionsOfCurrentModel(*this, pErr, C_MeterArchives, 3, pResult);
}

bool TSupportSys::Get_ArchiveList_AUSPD(TError&, std::vector<T_ProfileCaption>& pResult)
{
    CollectorCaptions(C_CollectorArchives, pResult);
    return true;
}

bool TSupportSys::Get_JournalList_1Ph(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return MeterCaptionsOfCurrentModel(*this, pErr, C_MeterJournals, 1, pResult);
}

bool TSupportSys::Get_JournalList_3Ph(TError& pErr, std::vector<T_ProfileCaption>& pResult)
{
    return MeterCaptionsOfCurrentModel(*this, pErr, C_MeterJournals, 3, pResult);
}

bool TSupportSys::Get_JournalList_AUSPD(TError&, std::vector<T_ProfileCaption>& pResult)
{
    CollectorCaptions(C_CollectorJournals, pResult);
    return true;
}

} // namespace Korvel::Elmeter
