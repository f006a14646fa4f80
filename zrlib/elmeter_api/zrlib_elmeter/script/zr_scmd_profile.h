#pragma once

// One profile generic object of the meter (load profiles, archives, journals and the display lists):
// its capture list, buffer, capture period, sort settings and fill state, and for a display list the
// display settings. The write command reconfigures the profile, clears it and sets the display.

#include <cstdint>

#include "values/zr_meterstructs.h"
#include "values/zr_metervalue_profile.h"
#include "values/zr_metervalue_simple.h"
#include "values/zr_obis.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"
#include "zr_strings.h"
#include "reference/zr_supportsys_editprofile.h"

namespace Korvel::Elmeter {

// Read selection is by the read mode of the registered values: 0 skips the attribute.
class T_ScriptCmd_GetProfile : public T_ScriptCmdBase {
public:
    // How a data-concentrator (SPODUS) client reads the buffer.
    enum E_Mechanism : int32_t {
        // The SPODES range selection of Rows.Selector.
        C_Mechanism_SPODES = 1,
        // The data-concentrator filter object with AUSPDFilter.
        C_Mechanism_SPODUS_8201 = 2,
    };

    // The profile to read; the caller sets it.
    TObis LN;
    // The buffer; its ProfileColumns is the capture list (a field of its own) and its Selector the range
    // of rows the caller asks for.
    T_MeterValue_ProfileRows Rows;
    // Seconds.
    T_MeterValue_UInt Period;
    T_MeterValue_UInt SortMethod;
    T_MeterValue_CaptObject SortObject;
    T_MeterValue_UInt EntryUse;
    T_MeterValue_UInt EntryMax;
    // What the reference data allows for this profile; the meter protocol fills it.
    TSPS_EditableProfileItem EditParam;
    // Display lists only.
    T_MeterValue_SInt LCD_ButtonAction;
    T_MeterValue_SInt LCD_LightMode;
    T_MeterValue_UInt LCD_ButtonDelaySec;
    // The frozen indicator symbols of the display.
    T_MeterValue_Bool LCD_FS_TermCover;
    T_MeterValue_Bool LCD_FS_CaseCover;
    T_MeterValue_Bool LCD_FS_Magnetic;
    T_MeterValue_Bool LCD_FS_CoverRem;
    // Filled from the reference data when empty.
    Korvel::System::UnicodeString ProfileShortName;
    Korvel::System::UnicodeString ProfileFullName;
    E_Mechanism Mechanism = C_Mechanism_SPODES;
    T_AUSPD_ProfileFilter AUSPDFilter;

    T_ScriptCmd_GetProfile() : T_ScriptCmd_GetProfile(C_SCTag_GetProfile) {}

    // ---- read presets; none reads the sort settings or the fill state ----
    // The capture list alone.
    T_ScriptCmd_GetProfile& SetReadMode_OnlyCaptureList();
    // The rows alone (with the capture list the command already holds).
    T_ScriptCmd_GetProfile& SetReadMode_OnlyBuffer();
    // A display list: its capture list and period.
    T_ScriptCmd_GetProfile& SetReadMode_AsLCD();

    // The fields and everything the engine and the page hold outside them.
    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;

protected:
    explicit T_ScriptCmd_GetProfile(E_ScriptCmdTag pTag);

private:
    T_ScriptCmd_GetProfile& SetReadModes(uint16_t pRows, uint16_t pCaptureList, uint16_t pPeriod);
};

// Write selection is by the write mode of each value (with a good status and write access). A new
// command writes nothing: every write mode is 0 until the caller enables what it writes.
class T_ScriptCmd_SetProfile : public T_ScriptCmd_GetProfile {
public:
    // Not registered as set results: the summary follows the command's own outcome.
    T_ScriptCmdResult WriteResult_CaptureObjects;
    T_ScriptCmdResult WriteResult_CapturePeriod;
    T_ScriptCmdResult WriteResult_ClearProfile;
    T_ScriptCmdResult WriteResult_LCD_ClearFS;
    T_ScriptCmdResult WriteResult_LCD_ButtonActions;
    T_ScriptCmdResult WriteResult_LCD_LightMode;
    T_ScriptCmdResult WriteResult_LCD_ButtonDelay;
    // Clear the buffer, also when the capture list is not written.
    bool ClearProfile = false;

    T_ScriptCmd_SetProfile();

    // Write mode 0 on every value.
    T_ScriptCmd_SetProfile& DisableWriteMode();
    // Appends a column; with pEnableWriteMode the capture list is also marked for writing.
    T_ScriptCmd_SetProfile& AddCaptureObject(TObis pObis, uint16_t pClassID, uint8_t pAttrNo, bool pEnableWriteMode);
    // The capture list as it stands now is to be written.
    T_ScriptCmd_SetProfile& EnableWrite_CaptureObject();
    // Seconds; a day (86400) and longer periods fit.
    T_ScriptCmd_SetProfile& SetCapturePeriod(uint32_t pPeriod);
    T_ScriptCmd_SetProfile& EnableWrite_CapturePeriod();
    T_ScriptCmd_SetProfile& EnableWrite_ClearProfile();
    T_ScriptCmd_SetProfile& EnableWrite_FrosenSynbols();
    bool IsWriteNeeded_LCD_FS() const;

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Only the seven results: the values are the data to write.
    void VM_ClearResult() override;
};

} // namespace Korvel::Elmeter
