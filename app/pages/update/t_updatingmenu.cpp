/*
 * Builds the update menu on the main menu bar and turns its four items into signals. The settings
 * item edits the mode and the keep-old flag held in settings_act; a change is saved, and a mode
 * change is also reported by update. The check item reports check. The cancel item asks for
 * confirmation and reports roll_back, and the versions item opens the version manager's history.
 * Whether the cancel item is enabled is worked out again from the version manager each time the
 * menu opens, and settings go through the base menu's load and save with this object alone.
 */
#include "pages/update/t_updatingmenu.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "pages/update/t_updatingmenudialog.h"
#include "pages/update/t_versionmanager.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace Korvel::GUI {

namespace {
const QString updating_menu_title = QStringLiteral("Обновление");
const QString updating_settings_act_title = QStringLiteral("Настройка обновления");
const QString updating_check_act_title = QStringLiteral("Проверить наличие обновлений");
const QString updating_cancel_act_title = QStringLiteral("Отменить обновление");
const QString updating_versions_act_title = QStringLiteral("Версии");
const QString updating_cancel_dialog_txt = QStringLiteral("Вы действительно хотите отменить установленное обновление?");
} // namespace

T_UpdatingMenu::T_UpdatingMenu(QWidget* parent, QMenuBar* bar, T_VersionManager* versions)
    : parent(parent)
    , versions(versions)
{
    // Each action's group holds its caption, and the loop below copies it into the item text, so
    // the groups must be set first.
    settings_act.group = updating_settings_act_title;
    check_act.group = updating_check_act_title;
    cancel_act.group = updating_cancel_act_title;
    cancel_act.state = true;
    versions_act.group = updating_versions_act_title;
    if (bar) {
        menu = bar->addMenu(updating_menu_title);
        // Each action is listed in actions and added to the menu in this order, which becomes the
        // menu's item order.
        for (T_AbsBaseAction* action : std::initializer_list<T_AbsBaseAction*>{&settings_act, &check_act,
                                                                               &cancel_act, &versions_act}) {
            action->action->setText(action->group);
            actions.push_back(action);
            menu->addAction(action->action.get());
        }
        connect(menu, &QMenu::aboutToShow, this, &T_UpdatingMenu::menu_shown);
        connect(settings_act.action.get(), &QAction::triggered, this, &T_UpdatingMenu::upd_sett_triggered);
        connect(check_act.action.get(), &QAction::triggered, this, &T_UpdatingMenu::upd_check_triggered);
        connect(cancel_act.action.get(), &QAction::triggered, this, &T_UpdatingMenu::upd_cancel_triggered);
        connect(versions_act.action.get(), &QAction::triggered, this, &T_UpdatingMenu::versions_triggered);
        // Also before the menu first opens, for whatever reaches the item another way.
        menu_shown();
    }
    load();
}

QString T_UpdatingMenu::get_buffer_name() const
{
    return buf_name;
}

void T_UpdatingMenu::load()
{
    T_BaseMenu::load_menus({this});
}

void T_UpdatingMenu::save() const
{
    T_BaseMenu::save_menus({this});
}

void T_UpdatingMenu::app_finishing()
{
    T_BaseMenu::save_menus({this}, T_SettingsFiles::C_Save_AtEnd);
}

void T_UpdatingMenu::menu_shown()
{
    if (versions)
        cancel_act.action->setEnabled(versions->has_old_version());
}

void T_UpdatingMenu::upd_sett_triggered(bool)
{
    T_UpdatingMenuDialog dialog(parent, settings_act);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The old mode is read before state is overwritten, because get_mode reads settings_act.state.
    const E_UpdatingCheckMode old_mode = get_mode();
    const bool old_save_old = settings_act.is_check;
    const E_UpdatingCheckMode new_mode = dialog.get_mode();
    settings_act.state = static_cast<uint8_t>(new_mode);
    settings_act.is_check = dialog.get_save_old();
    // Example: keeping Timer and turning the flag on saves but emits nothing. Going from Start to
    // Never saves and emits update(Never). If nothing changed, it returns without saving.
    if (new_mode == old_mode && settings_act.is_check == old_save_old)
        return;
    save();
    if (new_mode != old_mode)
        emit update(new_mode);
}

void T_UpdatingMenu::upd_check_triggered(bool)
{
    qDebug() << "upd_check_triggered";
    emit check();
}

void T_UpdatingMenu::upd_cancel_triggered(bool)
{
    // Only an explicit Yes emits roll_back; any other answer leaves the installed update alone.
    if (T_CommonFcns::exec_ok_no_msg(QString(), updating_cancel_dialog_txt) == QMessageBox::Yes)
        emit roll_back();
}

void T_UpdatingMenu::versions_triggered(bool)
{
    if (!versions) {
        qDebug() << "Управленец версиями nullptr";
        return;
    }
    versions->exec_version_widget();
}

} // namespace Korvel::GUI
