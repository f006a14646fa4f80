// Which profiles of the current model may be reconfigured, and how.

#include "reference/zr_supportsys_editprofile.h"

#include <vector>

#include "reference/zr_supportsys.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

using TItem = TSPS_EditableProfileItem;


// Capture periods offered, in seconds.
const std::vector<uint16_t> C_Periods_Old = {60, 180, 300, 600, 900, 1800, 3600};
// Used by LoadProfile for versions above C_Spodes2; up to C_Spodes2 the shorter old list applies.
const std::vector<uint16_t> C_Periods_New = {60, 120, 180, 300, 600, 900, 1200, 1800, 3600};
// Display lists store these values 1 to 10 in the same PossCaptPeriods_Seconds field as the
// profiles' seconds.
const std::vector<uint16_t> C_Periods_LCD = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Objects a capture list must keep: the clock and the operating time, or for a display list the clock and
// the two date objects.
const std::vector<TObis> C_Mandatory_Profile = {TObis(L"0.0.1.0.0.255"), TObis(L"0.0.96.8.0.255")};
const std::vector<TObis> C_Mandatory_LCD = {TObis(L"0.0.1.0.0.255"), TObis(L"0.0.0.9.1.255"),
                                            TObis(L"0.0.0.9.2.255")};

// The event journals every model has; those of the second list may be cleared only up to version 2.
const wchar_t* const C_EditableJournals[] = {
    L"0.0.99.98.0.255",  L"0.0.99.98.1.255",  L"0.0.99.98.2.255",  L"0.0.99.98.3.255",   L"0.0.99.98.4.255",
    L"0.0.99.98.5.255",  L"0.0.99.98.6.255",  L"0.0.99.98.7.255",  L"0.0.99.98.8.255",   L"0.0.99.98.9.255",
    L"1.0.94.7.6.255",   L"0.0.99.98.12.255", L"0.0.99.98.13.255", L"0.0.99.98.14.255",  L"0.0.99.98.15.255",
    L"0.0.99.98.128.255", L"0.0.99.98.129.255",
};
// Each of these is also in C_EditableJournals; being listed here only changes its clear flag.
const std::vector<TObis> C_Journals_ClearedUpToSpodes2 = {TObis(L"0.0.99.98.3.255"), TObis(L"0.0.99.98.4.255"),
                                                           TObis(L"0.0.99.98.7.255"), TObis(L"0.0.99.98.13.255")};
// Added only when the version is above C_Spodes2, and always clearable.
const wchar_t* const C_Journals_Spodes3[] = {L"0.0.99.98.16.255", L"0.0.99.98.18.255", L"0.0.99.98.19.255"};

// A load profile: its period is written through pPeriodObject, at most 10 captured objects, picked
// from the objects of 1.0.94.7.4.255.
TItem LoadProfile(const wchar_t* pObis, const wchar_t* pPeriodObject, uint32_t pVersion)
{
    TItem item;
    item.Obis = TObis(pObis);
    item.Type = TItem::C_Profile;
    item.EditAllowed_CaptureList = true;
    item.EditAllowed_Period = true;
    item.PeriodWriteAlgorithm = TItem::C_ExtObject;
    item.ExtObject_Period = TObis(pPeriodObject);
    item.PossCaptPeriods_Seconds = pVersion <= C_Spodes2 ? C_Periods_Old : C_Periods_New;
    item.EditAllowed_Clear = true;
    item.MaxCaptureListSize = 10;
    item.MeasureProfileObis = TObis(L"1.0.94.7.4.255");
    item.MandatoryObjects = C_Mandatory_Profile;
    return item;
}

// A display list: the period is written directly, the cover-removal symbol is present only on
// OvraA, the back-light button actions are set only for OvraD and OvraE (empty otherwise), the
// button delay exists only above C_Spodes3, and the light modes are left empty.
TItem DisplayList(const wchar_t* pObis, TItem::E_Type pType, uint32_t pMaxSize, const TSupportSys::S_CurModel& pModel)
{
    TItem item;
    item.Obis = TObis(pObis);
    item.Type = pType;
    item.EditAllowed_CaptureList = true;
    item.EditAllowed_Period = true;
    item.PeriodWriteAlgorithm = TItem::C_Direct;
    item.PossCaptPeriods_Seconds = C_Periods_LCD;
    item.MaxCaptureListSize = pMaxSize;
    item.MeasureProfileObis = TObis(L"1.0.94.7.128.255");
    item.MandatoryObjects = C_Mandatory_LCD;
    item.LCD_ObjectFrz_State = TObis(L"0.0.21.0.129.255");
    item.LCD_ObjectFrz_Filter = TObis(L"0.0.21.0.130.255");
    item.LCD_FS_Pres_TermCover = true;
    item.LCD_FS_Pres_CaseCover = true;
    item.LCD_FS_Pres_Magnetc = true;
    item.LCD_FS_Pres_CoverRem = pModel.IsModel_OvraA();
    if (pModel.IsModel_OvraD() || pModel.IsModel_OvraE())
        item.LCD_PossibleBLPActions = {C_BLP_NoAction, C_BLP_FirstFrame, C_BLP_AutoScroll};
    item.LCD_ButtonDelayPresent = pModel.Get_SpodesVer() > C_Spodes3;
    return item;
}

// Histories get no editable period: EditAllowed_Period stays false and no periods are offered.
TItem History(TObis pObis, uint32_t pMaxSize, const wchar_t* pMeasureProfile)
{
    TItem item;
    item.Obis = pObis;
    item.Type = TItem::C_History;
    item.EditAllowed_CaptureList = true;
    item.EditAllowed_Clear = true;
    item.MaxCaptureListSize = pMaxSize;
    item.MeasureProfileObis = TObis(pMeasureProfile);
    item.MandatoryObjects = C_Mandatory_Profile;
    return item;
}

// The same history object of phases 1 to 3 (group E).
void AddPhaseHistories(std::vector<TItem>& pList, const wchar_t* pObis, uint32_t pMaxSize, const wchar_t* pMeasure)
{
    // Group E carries the phase: "1.0.98.2.0.255" for phase 2 becomes "1.0.98.2.2.255".
    for (uint8_t phase = 1; phase <= 3; ++phase) {
        TObis obis(pObis);
        obis.Set_E(phase);
        pList.push_back(History(obis, pMaxSize, pMeasure));
    }
}

// A journal only has its clear flag; its capture list and period are not editable.
TItem Journal(TObis pObis, bool pClearAllowed)
{
    TItem item;
    item.Obis = pObis;
    item.Type = TItem::C_Events;
    item.EditAllowed_Clear = pClearAllowed;
    return item;
}

bool ClearedOnlyUpToSpodes2(TObis pObis)
{
    for (const TObis& obis : C_Journals_ClearedUpToSpodes2)
        if (obis == pObis)
            return true;
    return false;
}

void BuildEditableProfiles(const TSupportSys::S_CurModel& pModel, std::vector<TItem>& pList)
{
    const uint32_t version = pModel.Get_SpodesVer();
    // Only exactly 3 counts as three-phase; spodes3 means any version above C_Spodes2.
    const bool threePhase = pModel.Get_PhasesNum() == 3;
    const bool spodes3 = version > C_Spodes2;

    pList.push_back(LoadProfile(L"1.0.99.1.0.255", L"1.0.0.8.4.255", version));
    pList.push_back(LoadProfile(L"1.0.99.2.0.255", L"1.0.0.8.5.255", version));
    // The same OBIS 0.0.21.0.2.255 is the button list of size 32 above C_Spodes2, but the main
    // list of size 16 up to it.
    if (spodes3) {
        pList.push_back(DisplayList(L"0.0.21.0.1.255", TItem::C_LCD_Main, 32, pModel));
        pList.push_back(DisplayList(L"0.0.21.0.2.255", TItem::C_LCD_Btn, 32, pModel));
    } else {
        pList.push_back(DisplayList(L"0.0.21.0.2.255", TItem::C_LCD_Main, 16, pModel));
    }
    pList.push_back(History(TObis(L"1.0.98.2.0.255"), 24, L"1.0.94.7.2.255"));
    if (threePhase)
        AddPhaseHistories(pList, L"1.0.98.2.0.255", 24, L"1.0.94.7.2.255");
    // 32 objects for a one-phase meter, 48 for any other phase count; each per-phase history
    // allows 24.
    pList.push_back(History(TObis(L"1.0.98.1.0.255"), pModel.Get_PhasesNum() == 1 ? 32 : 48, L"1.0.94.7.1.255"));
    if (threePhase)
        AddPhaseHistories(pList, L"1.0.98.1.0.255", 24, L"1.0.94.7.1.255");
    for (const wchar_t* journal : C_EditableJournals) {
        const TObis obis(journal);
        // Clearable unless listed in C_Journals_ClearedUpToSpodes2 on a version above C_Spodes2;
        // for example, 0.0.99.98.3.255 on such a version gets false.
        pList.push_back(Journal(obis, !ClearedOnlyUpToSpodes2(obis) || !spodes3));
    }
    if (spodes3)
        for (const wchar_t* journal : C_Journals_Spodes3)
            pList.push_back(Journal(TObis(journal), true));
}

} // namespace

// The model is checked before pResult is cleared, so on failure pResult keeps its old content;
// names are filled in after the whole list is built.
bool TSupportSys::Get_Info_EditableProfiles(TError& pErr, std::vector<TSPS_EditableProfileItem>& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model) || !pvCheckModelSet(pErr, model))
        return false;
    pResult.clear();
    BuildEditableProfiles(model, pResult);
    for (TSPS_EditableProfileItem& item : pResult) {
        item.FullName = GetObisName_Full(item.Obis);
        item.ShortName = GetObisName_Short(item.Obis);
    }
    return true;
}

// Rebuilds the full list on each call and returns the first item with a matching OBIS; an absent
// OBIS sets a not-supported error.
bool TSupportSys::Get_Info_EditableProfiles(TError& pErr, TObis pObis, TSPS_EditableProfileItem& pResult)
{
    std::vector<TSPS_EditableProfileItem> all;
    if (!Get_Info_EditableProfiles(pErr, all))
        return false;
    for (const TSPS_EditableProfileItem& item : all)
        if (item.Obis == pObis) {
            pResult = item;
            return true;
        }
    pErr.Set_NotSupported(L"Профиль " + pObis.GetAsDecString() + L" не поддерживается", L"");
    return false;
}

} // namespace Korvel::Elmeter
