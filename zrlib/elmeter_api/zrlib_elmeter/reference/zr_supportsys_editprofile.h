#pragma once

// How a profile of a meter model may be reconfigured: its capture list, its capture period, whether its
// buffer may be cleared, and for the two display lists the display settings the model offers. The
// reference data describes one item per editable profile; the profile commands carry the item of their
// profile, the profile pages keep the whole list.

#include <cstdint>
#include <vector>

#include "values/zr_meterenums.h"
#include "values/zr_obis.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class TSPS_EditableProfileItem {
public:
    // How the capture period is written.
    enum E_CapturePeriodAlghoritm : int32_t {
        // Through a separate object, ExtObject_Period.
        C_ExtObject = 0,
        // Into the profile's own capture period.
        C_Direct = 1,
    };

    enum E_Type : int32_t {
        C_Unknown = 0,
        C_Profile = 1,
        C_History = 2,
        C_Events = 3,
        C_LCD_Main = 4,
        C_LCD_Btn = 5,
    };

    TObis Obis;
    Korvel::System::UnicodeString FullName;
    Korvel::System::UnicodeString ShortName;
    E_CapturePeriodAlghoritm PeriodWriteAlgorithm = C_ExtObject;
    TObis ExtObject_Period;
    E_Type Type = C_Unknown;
    bool EditAllowed_CaptureList = false;
    bool EditAllowed_Period = false;
    bool EditAllowed_Clear = false;
    // The periods offered, in seconds.
    std::vector<uint16_t> PossCaptPeriods_Seconds;
    // The profile whose captured objects are offered for the capture list.
    TObis MeasureProfileObis;
    uint32_t MaxCaptureListSize = 0;
    // Objects the capture list must keep.
    std::vector<TObis> MandatoryObjects;
    // Display lists: the frozen-symbol state and filter objects and which symbols the model has.
    TObis LCD_ObjectFrz_State;
    TObis LCD_ObjectFrz_Filter;
    bool LCD_FS_Pres_TermCover = false;
    bool LCD_FS_Pres_CaseCover = false;
    bool LCD_FS_Pres_Magnetc = false;
    bool LCD_FS_Pres_CoverRem = false;
    std::vector<E_LCD_ButtonLPActions> LCD_PossibleBLPActions;
    std::vector<E_LCD_LightMode> LCD_PossibleLightModes;
    bool LCD_ButtonDelayPresent = false;

    bool IsLCD() const { return Type == C_LCD_Main || Type == C_LCD_Btn; }

    // A profile that is no display list has no frozen symbols, whatever its flags say.
    bool LCD_IsAnyFSPresent() const
    {
        return IsLCD() &&
               (LCD_FS_Pres_TermCover || LCD_FS_Pres_CaseCover || LCD_FS_Pres_Magnetc || LCD_FS_Pres_CoverRem);
    }

    // Everything of the display settings goes; the profile part stays.
    TSPS_EditableProfileItem& ClearLCDSupport()
    {
        LCD_ObjectFrz_State.Clear();
        LCD_ObjectFrz_Filter.Clear();
        LCD_FS_Pres_TermCover = false;
        LCD_FS_Pres_CaseCover = false;
        LCD_FS_Pres_Magnetc = false;
        LCD_FS_Pres_CoverRem = false;
        LCD_PossibleBLPActions.clear();
        LCD_PossibleLightModes.clear();
        LCD_ButtonDelayPresent = false;
        return *this;
    }
};

} // namespace Korvel::Elmeter
