#pragma once

// Menu actions that keep their state in "config.cfg", the two settings they carry for the whole program
// (the data view of energy and power values, the design of the window) and the menu base that reads and
// writes all its actions in one go.

#include "common/t_settingsfiles.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QSettings;
class QVariant;

namespace Korvel::Elmeter {
class T_DLMS_Scaler;
}

namespace Korvel::GUI {

// What changed in the settings menu.
enum E_SettMenuActionType : int32_t {
    C_SettMenuAct_RFDefault = 0, // RF transport parameters set automatically
    C_SettMenuAct_DataView = 1,
};

// The settings file of every persisted menu choice: the current folder, "config", "config.cfg".
QString config_file_path();

// A menu entry with a value stored under its own settings group. The owning menu sets the group.
class T_AbsBaseAction {
public:
    T_AbsBaseAction();
    virtual ~T_AbsBaseAction();
    T_AbsBaseAction(const T_AbsBaseAction&) = delete;
    T_AbsBaseAction& operator=(const T_AbsBaseAction&) = delete;

    // A missing key reads as 0 (false, the first choice).
    virtual void sett_to_act(QSettings& settings) = 0;
    virtual void act_to_sett(QSettings& settings) const = 0;

    QString group;
    // No parent; a menu shows it without owning it.
    const std::unique_ptr<QAction> action;
};

// A plain command entry: nothing to keep.
class T_DoAction : public T_AbsBaseAction {
public:
    void sett_to_act(QSettings& settings) override;
    void act_to_sett(QSettings& settings) const override;
};

class T_BoolAction : public T_AbsBaseAction {
public:
    void sett_to_act(QSettings& settings) override;
    void act_to_sett(QSettings& settings) const override;

    bool state = false;
};

class T_ChoiceAction : public T_AbsBaseAction {
public:
    void sett_to_act(QSettings& settings) override;
    void act_to_sett(QSettings& settings) const override;

    uint8_t state = 0;
};

// A choice with a flag; both keys land in the one group.
class T_ChoiceAndBoolAction : public T_ChoiceAction {
public:
    void sett_to_act(QSettings& settings) override;
    void act_to_sett(QSettings& settings) const override;

    bool is_check = false;
};

class T_DesignCustomStructAction : public T_AbsBaseAction {
public:
    enum E_DesignFamily : uint32_t {
        C_DesignFamily_System = 0, // the platform's own style
        C_DesignFamily_Custom = 1, // the maker's style
    };
    enum E_DesignTheme : uint32_t {
        C_DesignTheme_Dark = 0,
        C_DesignTheme_Light = 1,
        C_DesignTheme_None = 2,
    };

    // Values read from the file are kept as they are, also those that name no design.
    struct T_DesignCustomStruct {
        uint32_t family = C_DesignFamily_System;
        uint32_t theme = C_DesignTheme_None;

        bool operator==(const T_DesignCustomStruct& other) const
        {
            return family == other.family && theme == other.theme;
        }
        bool operator!=(const T_DesignCustomStruct& other) const { return !(*this == other); }
    };

    void sett_to_act(QSettings& settings) override;
    void act_to_sett(QSettings& settings) const override;

    T_DesignCustomStruct design;
};

class T_DataViewCustomStructAction : public T_AbsBaseAction {
public:
    // How energy and power values are shown. A stored value other than these converts like the kilo view.
    enum E_ValView : uint32_t {
        C_ValView_NoConvert = 0,
        C_ValView_Kilo = 1,
    };

    struct T_ValViewCustomStruct {
        E_ValView e_val_view = C_ValView_NoConvert;

        // True when this view shows values of the scaler's unit in kilo units.
        bool is_converted(const Korvel::Elmeter::T_DLMS_Scaler& scaler) const;
        // Device value to shown value, and a value typed in the shown unit back to the device unit.
        double get_val(double x, const Korvel::Elmeter::T_DLMS_Scaler& scaler) const;
        double get_cmd_val(double x, const Korvel::Elmeter::T_DLMS_Scaler& scaler) const;
        // Fixed-point text of the shown value; empty when the value is no number.
        QString get_val_view_str(const QVariant& v, const Korvel::Elmeter::T_DLMS_Scaler& scaler,
                                 int precision) const;
        QString get_val_view_str(double x, const Korvel::Elmeter::T_DLMS_Scaler& scaler, int precision) const;
        QString get_val_view_edizm_str(const Korvel::Elmeter::T_DLMS_Scaler& scaler) const;
        // Empty for a value that names no view.
        QString get_e_val_view_str() const;
        static QStringList get_val_view_list();
    };

    struct T_DataViewCustomStruct {
        T_ValViewCustomStruct val_view;
    };

    void sett_to_act(QSettings& settings) override;
    void act_to_sett(QSettings& settings) const override;

    T_DataViewCustomStruct data_view;
};

using T_DesignCustomStruct = T_DesignCustomStructAction::T_DesignCustomStruct;
using T_DataViewCustomStruct = T_DataViewCustomStructAction::T_DataViewCustomStruct;

// Energy and power units: joule to var-hour, the meter constants, joule per cubic metre and per kilogram.
bool is_energy_or_power(const Korvel::Elmeter::T_DLMS_Scaler& scaler);
// Of these, the units per energy (the meter constants, joule per cubic metre and per kilogram).
bool is_revers_energy_or_power(const Korvel::Elmeter::T_DLMS_Scaler& scaler);

// A menu whose actions persist. The actions are members of the derived menu; the list only points at them.
class T_BaseMenu : public QObject {
    Q_OBJECT

public:
    void sett_to_act(QSettings& settings);
    void act_to_sett(QSettings& settings) const;

    // Read or write every menu of the list from or into the settings file. Saving writes a temporary file
    // and renames it over the old one; false (with a debug line) when the file could not be written.
    static void load_menus(const std::vector<T_BaseMenu*>& menus);
    // A failed save is told (T_SettingsFiles::save).
    static bool save_menus(const std::vector<const T_BaseMenu*>& menus,
                           T_SettingsFiles::E_SaveMoment moment = T_SettingsFiles::C_Save_Running);

    std::vector<T_AbsBaseAction*> actions;
};

} // namespace Korvel::GUI
