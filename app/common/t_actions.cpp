/*
 * Reads and writes the persisted menu actions through QSettings on an INI file in the current
 * folder's config folder, and converts energy and power values to kilo units for display. Each
 * action keeps its keys in its own group, which is entered and left around every read or write, so
 * one action never sees another's keys. A menu walks its action list. load_menus and save_menus
 * run all listed menus through one settings object, and saving ends with T_SettingsFiles::save.
 * The value view decides per scaler unit whether to divide by 1000 for display, multiply back for
 * commands and put the kilo prefix before the unit text.
 */
#include "common/t_actions.h"

#include "common/gui_constants.h"
#include "values/zr_meterstructs.h"

#include <QAction>
#include <QDir>
#include <QSettings>
#include <QVariant>

namespace Korvel::GUI {

using Korvel::Elmeter::T_DLMS_Scaler;

namespace {
// Key names inside an action's group; T_ChoiceAndBoolAction keeps both state_key and is_check_key
// side by side in one group.
const QString state_key = QStringLiteral("state");
const QString is_check_key = QStringLiteral("is_check");
const QString family_key = QStringLiteral("family");
const QString theme_key = QStringLiteral("theme");
const QString e_val_view_key = QStringLiteral("e_val_view");

// Texts of the value views, indexed by E_ValView: position 0 for no conversion, 1 for kilo.
const QStringList val_view_texts{QStringLiteral("Не переводить значения"),
                                 QStringLiteral("Переводить значения в кВатт, кВар и т.д.")};
const QString kilo_prefix = QStringLiteral("к");
// Factor between a base unit and its kilo unit: 1500 shows as 1.5, and a typed 1.5 goes to the
// meter as 1500.
constexpr double kilo = 1000.0;

// Every key is asked for with the integer 0 as its default.
QVariant read_key(QSettings& settings, const QString& group, const QString& key)
{
    // The group is ended again before returning, so the settings object is back at its top level
    // for the next action.
    settings.beginGroup(group);
    const QVariant value = settings.value(key, 0);
    settings.endGroup();
    return value;
}

void write_key(QSettings& settings, const QString& group, const QString& key, const QVariant& value)
{
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
}
} // namespace

QString config_file_path()
{
    // Built anew on each call, so it follows the current folder: with /w as current folder and '/'
    // as separator it gives /w/config/config.cfg.
    return QDir::currentPath() + QDir::separator() + config_name + QDir::separator() + config_file_name;
}

// Each action owns a parentless QAction made here; it lives exactly as long as the action object.
T_AbsBaseAction::T_AbsBaseAction()
    : action(std::make_unique<QAction>())
{
}

T_AbsBaseAction::~T_AbsBaseAction() = default;

// Nothing is read or written, so a command entry leaves no keys in the file.
void T_DoAction::sett_to_act(QSettings&) {}

void T_DoAction::act_to_sett(QSettings&) const {}

void T_BoolAction::sett_to_act(QSettings& settings)
{
    // A missing key gives the integer 0, which reads as false.
    state = read_key(settings, group, state_key).toBool();
}

void T_BoolAction::act_to_sett(QSettings& settings) const
{
    write_key(settings, group, state_key, state);
}

void T_ChoiceAction::sett_to_act(QSettings& settings)
{
    // Narrowed to 8 bits: a stored 300 comes back as 44 (300 mod 256), and a text that is no
    // number reads as 0.
    state = static_cast<uint8_t>(read_key(settings, group, state_key).toUInt());
}

void T_ChoiceAction::act_to_sett(QSettings& settings) const
{
    write_key(settings, group, state_key, static_cast<int>(state));
}

void T_ChoiceAndBoolAction::sett_to_act(QSettings& settings)
{
    // The flag is read first and the base class then reads state; both enter and leave the same
    // group on their own.
    is_check = read_key(settings, group, is_check_key).toBool();
    T_ChoiceAction::sett_to_act(settings);
}

void T_ChoiceAndBoolAction::act_to_sett(QSettings& settings) const
{
    write_key(settings, group, is_check_key, is_check);
    T_ChoiceAction::act_to_sett(settings);
}

void T_DesignCustomStructAction::sett_to_act(QSettings& settings)
{
    // Both keys in one group; a missing key gives 0 (system family, dark theme), not the struct's
    // own default of theme None.
    settings.beginGroup(group);
    design.family = settings.value(family_key, 0).toUInt();
    design.theme = settings.value(theme_key, 0).toUInt();
    settings.endGroup();
}

void T_DesignCustomStructAction::act_to_sett(QSettings& settings) const
{
    settings.beginGroup(group);
    settings.setValue(family_key, static_cast<int>(design.family));
    settings.setValue(theme_key, static_cast<int>(design.theme));
    settings.endGroup();
}

void T_DataViewCustomStructAction::sett_to_act(QSettings& settings)
{
    // The cast keeps whatever number was stored; is_converted compares only with
    // C_ValView_NoConvert, which is how an unknown value ends up converting.
    data_view.val_view.e_val_view = static_cast<E_ValView>(read_key(settings, group, e_val_view_key).toUInt());
}

void T_DataViewCustomStructAction::act_to_sett(QSettings& settings) const
{
    write_key(settings, group, e_val_view_key, static_cast<int>(data_view.val_view.e_val_view));
}

bool is_energy_or_power(const T_DLMS_Scaler& scaler)
{
    using namespace Korvel::Elmeter;
    // A range test over the unit codes from joule to var-hour, plus the per-energy units accepted
    // by the second test.
    return (scaler.Edizm >= C_COSEM_Unit_Joule && scaler.Edizm <= C_COSEM_Unit_VarHour)
           || is_revers_energy_or_power(scaler);
}

bool is_revers_energy_or_power(const T_DLMS_Scaler& scaler)
{
    using namespace Korvel::Elmeter;
    switch (scaler.Edizm) {
    case C_COSEM_Unit_EMC_RW:
    case C_COSEM_Unit_EMC_RB:
    case C_COSEM_Unit_EMC_RS:
    case C_COSEM_Unit_JoulePerM3:
    case C_COSEM_Unit_SpecEnergy:
        return true;
    default:
        return false;
    }
}

// A unit per energy is left alone: dividing its value by 1000 while the kilo goes into the divisor would
// show a thousandth of the right number.
bool T_DataViewCustomStructAction::T_ValViewCustomStruct::is_converted(const T_DLMS_Scaler& scaler) const
{
    // With the kilo view, watt-hour converts; a meter constant counts as energy or power but also
    // as reverse, so it stays as it is.
    return e_val_view != C_ValView_NoConvert && is_energy_or_power(scaler) && !is_revers_energy_or_power(scaler);
}

double T_DataViewCustomStructAction::T_ValViewCustomStruct::get_val(double x, const T_DLMS_Scaler& scaler) const
{
    // Divided by 1000 when converted, e.g. 2500 becomes 2.5; otherwise returned unchanged.
    return is_converted(scaler) ? x / kilo : x;
}

double T_DataViewCustomStructAction::T_ValViewCustomStruct::get_cmd_val(double x,
                                                                        const T_DLMS_Scaler& scaler) const
{
    // The inverse of get_val: a typed 2.5 in kilo units becomes 2500 for the command.
    return is_converted(scaler) ? x * kilo : x;
}

QString T_DataViewCustomStructAction::T_ValViewCustomStruct::get_val_view_str(const QVariant& v,
                                                                             const T_DLMS_Scaler& scaler,
                                                                             int precision) const
{
    bool is_number = false;
    // A QVariant that does not convert to double yields an empty string, not "0".
    const double x = v.toDouble(&is_number);
    return is_number ? get_val_view_str(x, scaler, precision) : QString();
}

QString T_DataViewCustomStructAction::T_ValViewCustomStruct::get_val_view_str(double x,
                                                                             const T_DLMS_Scaler& scaler,
                                                                             int precision) const
{
    // Fixed-point text with the given decimals: 1234 in the kilo view with precision 3 gives
    // "1.234".
    return QString::number(get_val(x, scaler), 'f', precision);
}

QString T_DataViewCustomStructAction::T_ValViewCustomStruct::get_val_view_edizm_str(
    const T_DLMS_Scaler& scaler) const
{
    const QString text = QString::fromStdWString(scaler.GetFrStr_Edizm());
    // The prefix goes on exactly when get_val divides, so number and unit always agree.
    return is_converted(scaler) ? kilo_prefix + text : text;
}

QString T_DataViewCustomStructAction::T_ValViewCustomStruct::get_e_val_view_str() const
{
    // Bounds-checked against the text list, so a stored 5 gives an empty string instead of reading
    // past the end.
    return e_val_view < static_cast<uint32_t>(val_view_texts.size()) ? val_view_texts.at(e_val_view) : QString();
}

QStringList T_DataViewCustomStructAction::T_ValViewCustomStruct::get_val_view_list()
{
    // The texts in E_ValView order.
    return val_view_texts;
}

void T_BaseMenu::sett_to_act(QSettings& settings)
{
    // Null entries are skipped; every action reads its own group from the one shared settings
    // object.
    for (T_AbsBaseAction* action : actions)
        if (action)
            action->sett_to_act(settings);
}

void T_BaseMenu::act_to_sett(QSettings& settings) const
{
    for (const T_AbsBaseAction* action : actions)
        if (action)
            action->act_to_sett(settings);
}

void T_BaseMenu::load_menus(const std::vector<T_BaseMenu*>& menus)
{
    // An empty list does not open the settings file at all.
    if (menus.empty())
        return;
    QSettings settings(config_file_path(), QSettings::IniFormat);
    for (T_BaseMenu* menu : menus)
        if (menu)
            menu->sett_to_act(settings);
}

bool T_BaseMenu::save_menus(const std::vector<const T_BaseMenu*>& menus, T_SettingsFiles::E_SaveMoment moment)
{
    // An empty list saves nothing and counts as success.
    if (menus.empty())
        return true;
    // QSettings writes the whole file anew under a temporary name and renames it over the old one, so the
    // groups of the other parts of the program survive and a failed write leaves the old file whole.
    QSettings settings(config_file_path(), QSettings::IniFormat);
    for (const T_BaseMenu* menu : menus)
        if (menu)
            menu->act_to_sett(settings);
    // Every listed menu has written into the settings object by now; the result is whatever
    // T_SettingsFiles::save reports for this moment.
    return T_SettingsFiles::save(settings, moment);
}

} // namespace Korvel::GUI
