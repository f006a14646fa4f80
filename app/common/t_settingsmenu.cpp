/*
 * Builds the "Настройки" menu with its default-settings submenu, keeps the RF flag and the
 * data-view choice inside the submenu's actions, and signals only when a value really changes.
 * T_SettingsMenu adds the menu to the bar, routes T_DefaultMenu::update into its own updated slot,
 * then loads the stored values. updated saves through T_BaseMenu::save_menus before re-emitting,
 * so a listener already finds the change saved. app_finishing saves with the at-end moment, so a
 * failure goes to stderr instead of a message box.
 */
#include "common/t_settingsmenu.h"

#include "shell/t_dataviewactiondialog.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>

namespace Korvel::GUI {

namespace {
const QString sett_menu_title = QStringLiteral("Настройки");
const QString sett_default = QStringLiteral("Настройки параметров по умолчанию");
const QString sett_rf_default = QStringLiteral("Устанавливать параметры RF автоматически");
const QString sett_data_view_default = QStringLiteral("Настроить отображение данных");
const QString sett_data_view_dialo_title = QStringLiteral("Настройки отображения данных");
} // namespace

// Starting values, which stay when nothing is loaded: RF parameters set automatically, and numbers
// shown in the kilo unit.
T_DefaultMenu::T_DefaultMenu()
{
    rf_default_act.group = sett_default;
    rf_default_act.state = true;
    data_view_act.group = sett_default;
    data_view_act.data_view.val_view.e_val_view = T_DataViewCustomStructAction::C_ValView_Kilo;
}

// The check mark is set from state before toggled is connected at the end, so this first
// setChecked never reaches rf_default_act_triggered.
void T_DefaultMenu::create(QMenu* parent)
{
    if (parent)
        menu = parent->addMenu(sett_default);

    rf_default_act.action->setText(sett_rf_default);
    actions.push_back(&rf_default_act);
    rf_default_act.action->setCheckable(true);
    rf_default_act.action->setChecked(rf_default_act.state);
    if (menu)
        menu->addAction(rf_default_act.action.get());

    data_view_act.action->setText(sett_data_view_default);
    actions.push_back(&data_view_act);
    if (menu)
        menu->addAction(data_view_act.action.get());

    // toggled carries the new check state; the data-view action only opens its dialog, so the bool
    // that triggered passes is ignored.
    connect(rf_default_act.action.get(), &QAction::toggled, this, &T_DefaultMenu::rf_default_act_triggered);
    connect(data_view_act.action.get(), &QAction::triggered, this, &T_DefaultMenu::data_view_act_triggered);
}

// Emits only on a real change. For example, with state already true, a toggle to true gives
// changed false, and no update is sent; this keeps load's setChecked from causing a save.
void T_DefaultMenu::rf_default_act_triggered(bool on)
{
    const bool changed = rf_default_act.state != on;
    rf_default_act.state = on;
    if (changed)
        emit update(C_SettMenuAct_RFDefault);
}

// The modal dialog starts from the current choice, and a cancel leaves everything as it was. An
// accepted choice replaces the whole struct, but update is emitted only when the value-view kind
// differs, for example Kilo to another kind; other fields that change alone are stored without a
// signal.
void T_DefaultMenu::data_view_act_triggered(bool)
{
    auto& current = data_view_act.data_view;
    qDebug() << "Выбрано действие настроек отображения данных приложения";
    qDebug() << "Текущий тип отображения числовых данных соответствует" << current.val_view.get_e_val_view_str();

    // The dialog sits over the menu bar, the parent of the menu "Настройки".
    QWidget* bar = menu && menu->parentWidget() ? menu->parentWidget()->parentWidget() : nullptr;
    T_DataViewActionDialog dialog(bar, current, sett_data_view_dialo_title);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_DataViewCustomStruct chosen = dialog.get_data_view();
    const bool changed = chosen.val_view.e_val_view != current.val_view.e_val_view;
    // current refers into data_view_act, so the accepted choice is already stored when the signal
    // goes out.
    current = chosen;
    if (changed)
        emit update(C_SettMenuAct_DataView);
}

T_SettingsMenu::T_SettingsMenu(QMenuBar* bar)
{
    if (bar) {
        menu = bar->addMenu(sett_menu_title);
        default_menu.create(menu);
        menus.push_back(&default_menu);
    }
    // The connection is made even without a bar; then nothing was created, and the submenu never
    // emits.
    connect(&default_menu, &T_DefaultMenu::update, this, &T_SettingsMenu::updated);
    load();
}

T_SettingsMenu::~T_SettingsMenu()
{
    qDebug() << "~T_SettingsMenu()";
}

void T_SettingsMenu::load()
{
    T_BaseMenu::load_menus(menus);
    // The check mark follows the loaded flag; the toggle it causes finds nothing changed and stays quiet.
    default_menu.rf_default_act.action->setChecked(default_menu.rf_default_act.state);
}

// menus holds non-const pointers while save_menus takes const ones, so a const-pointer copy of the
// list is built on every save.
bool T_SettingsMenu::save(T_SettingsFiles::E_SaveMoment moment) const
{
    return T_BaseMenu::save_menus(std::vector<const T_BaseMenu*>(menus.begin(), menus.end()), moment);
}

void T_SettingsMenu::updated(E_SettMenuActionType type)
{
    // The result is dropped: a failed save is reported inside the save path, and listeners get
    // update either way.
    save();
    emit update(type);
}

// The program ends after this: no message can show any more.
void T_SettingsMenu::app_finishing()
{
    save(T_SettingsFiles::C_Save_AtEnd);
}

} // namespace Korvel::GUI
