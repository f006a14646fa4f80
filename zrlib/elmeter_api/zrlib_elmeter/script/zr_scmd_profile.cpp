/*
 * Holds the commands that read and write one meter profile. The read command registers its meter
 * values as named fields, with the capture list before the rows. Chained presets then choose which
 * of them are read, and every preset switches off reading of the sort settings and fill state. The
 * write command derives from the read command and starts with every write mode at 0, so the caller
 * enables each thing it writes. Both VM_Assign overrides first run the parent's copy and then copy
 * the members that are not registered fields.
 */
#include "script/zr_scmd_profile.h"

namespace Korvel::Elmeter {

namespace {

// The read presets mark the capture list with 2: read it, and keep it as the columns of the rows.
constexpr uint16_t C_ReadMode_CaptureList = 2;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Read

// The capture list lives in Rows but is a field of its own, registered first.
T_ScriptCmd_GetProfile::T_ScriptCmd_GetProfile(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    AddField(L"Список захвата профиля", &Rows.ProfileColumns);
    AddField(L"Строки профиля", &Rows);
    AddField(L"Период захвата (секунды)", &Period);
    AddField(L"Метод сортировки", &SortMethod);
    AddField(L"Объект сортировки", &SortObject);
    AddField(L"Строк заполнено", &EntryUse);
    AddField(L"Строк максимум", &EntryMax);
}

// Every preset goes through here, so the sort method, sort object and both fill counters always
// end at read mode 0. It returns *this so presets chain. Example: SetReadMode_AsLCD gives rows 0,
// capture list 2 and period 1.
T_ScriptCmd_GetProfile& T_ScriptCmd_GetProfile::SetReadModes(uint16_t pRows, uint16_t pCaptureList, uint16_t pPeriod)
{
    Rows.ReadMode = pRows;
    Rows.ProfileColumns.ReadMode = pCaptureList;
    Period.ReadMode = pPeriod;
    SortMethod.ReadMode = 0;
    SortObject.ReadMode = 0;
    EntryUse.ReadMode = 0;
    EntryMax.ReadMode = 0;
    return *this;
}

T_ScriptCmd_GetProfile& T_ScriptCmd_GetProfile::SetReadMode_OnlyCaptureList()
{
    // Rows at 0 and capture list at 2: only the columns are fetched; the buffer and period are
    // skipped.
    return SetReadModes(0, C_ReadMode_CaptureList, 0);
}

T_ScriptCmd_GetProfile& T_ScriptCmd_GetProfile::SetReadMode_OnlyBuffer()
{
    // The capture list at 0 is not read, so the rows are taken against whatever columns
    // Rows.ProfileColumns already holds, for example from an earlier capture-list read.
    return SetReadModes(1, 0, 0);
}

T_ScriptCmd_GetProfile& T_ScriptCmd_GetProfile::SetReadMode_AsLCD()
{
    // Unlike SetReadMode_OnlyCaptureList, this also reads the period (mode 1).
    return SetReadModes(0, C_ReadMode_CaptureList, 1);
}

bool T_ScriptCmd_GetProfile::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    // On a source of another type, or if the base copy fails, the method returns false and this
    // object's own members stay unchanged.
    const auto* src = SourceAs<T_ScriptCmd_GetProfile>(pSrc);
    if (src == nullptr || !T_ScriptCmdBase::VM_Assign(pSrc))
        return false;
    // None of these are registered fields, the LCD values included, so the base copy does not
    // carry them and each one is copied here.
    LN = src->LN;
    EditParam = src->EditParam;
    LCD_LightMode = src->LCD_LightMode;
    LCD_ButtonAction = src->LCD_ButtonAction;
    LCD_ButtonDelaySec = src->LCD_ButtonDelaySec;
    LCD_FS_TermCover = src->LCD_FS_TermCover;
    LCD_FS_CaseCover = src->LCD_FS_CaseCover;
    LCD_FS_Magnetic = src->LCD_FS_Magnetic;
    LCD_FS_CoverRem = src->LCD_FS_CoverRem;
    ProfileShortName = src->ProfileShortName;
    ProfileFullName = src->ProfileFullName;
    Mechanism = src->Mechanism;
    AUSPDFilter = src->AUSPDFilter;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Write

T_ScriptCmd_SetProfile::T_ScriptCmd_SetProfile() : T_ScriptCmd_GetProfile(C_SCTag_SetProfile)
{
    // Runs at construction, so a new command writes nothing until the caller enables each part.
    DisableWriteMode();
}

T_ScriptCmd_SetProfile& T_ScriptCmd_SetProfile::DisableWriteMode()
{
    // This covers only the registered fields. The display values were never registered with
    // AddField, so the loop below zeroes them separately.
    Fields_SetAllWriteMode(0);
    T_MeterValueBase* const display[] = {&LCD_ButtonAction, &LCD_LightMode, &LCD_ButtonDelaySec, &LCD_FS_TermCover,
                                         &LCD_FS_CaseCover, &LCD_FS_Magnetic, &LCD_FS_CoverRem};
    for (T_MeterValueBase* value : display)
        value->WriteMode = 0;
    return *this;
}

T_ScriptCmd_SetProfile& T_ScriptCmd_SetProfile::AddCaptureObject(TObis pObis, uint16_t pClassID, uint8_t pAttrNo,
                                                                 bool pEnableWriteMode)
{
    // Without pEnableWriteMode the column is only held; the list goes to the meter only after
    // EnableWrite_CaptureObject.
    Rows.ProfileColumns.AddCaptureObject(pObis, pClassID, pAttrNo);
    if (pEnableWriteMode)
        EnableWrite_CaptureObject();
    return *this;
}

T_ScriptCmd_SetProfile& T_ScriptCmd_SetProfile::EnableWrite_CaptureObject()
{
    Rows.ProfileColumns.WriteMode = 1;
    // Writing also needs a good status. Marking the list good lets a list built by
    // AddCaptureObject qualify, even though it was never read.
    Rows.ProfileColumns.SetGood();
    return *this;
}

T_ScriptCmd_SetProfile& T_ScriptCmd_SetProfile::SetCapturePeriod(uint32_t pPeriod)
{
    // The 32-bit seconds are widened into the 64-bit value; SetGood gives the status that writing
    // requires.
    Period.SetGood(uint64_t{pPeriod});
    return EnableWrite_CapturePeriod();
}

T_ScriptCmd_SetProfile& T_ScriptCmd_SetProfile::EnableWrite_CapturePeriod()
{
    Period.WriteMode = 1;
    return *this;
}

T_ScriptCmd_SetProfile& T_ScriptCmd_SetProfile::EnableWrite_ClearProfile()
{
    // This is a plain flag, not a meter value, so it has no write mode.
    ClearProfile = true;
    return *this;
}

T_ScriptCmd_SetProfile& T_ScriptCmd_SetProfile::EnableWrite_FrosenSynbols()
{
    // Only the four frozen-symbol values are enabled; the button and light values keep their write
    // modes.
    LCD_FS_TermCover.WriteMode = 1;
    LCD_FS_CaseCover.WriteMode = 1;
    LCD_FS_Magnetic.WriteMode = 1;
    LCD_FS_CoverRem.WriteMode = 1;
    return *this;
}

bool T_ScriptCmd_SetProfile::IsWriteNeeded_LCD_FS() const
{
    // True as soon as one of the four symbols needs writing. Evaluation stops at the first true.
    return LCD_FS_TermCover.IsWriteNeeded() || LCD_FS_CaseCover.IsWriteNeeded() || LCD_FS_Magnetic.IsWriteNeeded() ||
           LCD_FS_CoverRem.IsWriteNeeded();
}

bool T_ScriptCmd_SetProfile::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    // The source must be a write command. The read-side copy then handles the fields and the read
    // command's extra members.
    const auto* src = SourceAs<T_ScriptCmd_SetProfile>(pSrc);
    if (src == nullptr || !T_ScriptCmd_GetProfile::VM_Assign(pSrc))
        return false;
    // The seven results and ClearProfile sit outside the fields and are copied explicitly.
    WriteResult_CaptureObjects = src->WriteResult_CaptureObjects;
    WriteResult_CapturePeriod = src->WriteResult_CapturePeriod;
    WriteResult_ClearProfile = src->WriteResult_ClearProfile;
    WriteResult_LCD_ClearFS = src->WriteResult_LCD_ClearFS;
    WriteResult_LCD_ButtonActions = src->WriteResult_LCD_ButtonActions;
    WriteResult_LCD_LightMode = src->WriteResult_LCD_LightMode;
    WriteResult_LCD_ButtonDelay = src->WriteResult_LCD_ButtonDelay;
    ClearProfile = src->ClearProfile;
    return true;
}

void T_ScriptCmd_SetProfile::VM_ClearResult()
{
    // The base clearing is not called, so the field values, which are the data to write, stay as
    // they are.
    WriteResult_CaptureObjects.Clear();
    WriteResult_CapturePeriod.Clear();
    WriteResult_ClearProfile.Clear();
    WriteResult_LCD_ClearFS.Clear();
    WriteResult_LCD_ButtonActions.Clear();
    WriteResult_LCD_LightMode.Clear();
    WriteResult_LCD_ButtonDelay.Clear();
}

} // namespace Korvel::Elmeter
