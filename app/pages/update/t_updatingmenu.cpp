#include "pages/update/t_updatingmenu.h"

#include <QMenu>
#include <QMenuBar>

namespace Korvel::GUI {

namespace {
const QString updating_menu_title = QStringLiteral("Обновление");
const QString updating_settings_act_title = QStringLiteral("Настройка обновления");
} // namespace

T_UpdatingMenu::T_UpdatingMenu(QWidget*, QMenuBar* bar, T_VersionManager*)
{
    settings_act.group = updating_settings_act_title;
    if (bar) {
        menu = bar->addMenu(updating_menu_title);
        settings_act.action->setText(updating_settings_act_title);
        actions.push_back(&settings_act);
        menu->addAction(settings_act.action.get());
    }
    load();
}

void T_UpdatingMenu::load()
{
    T_BaseMenu::load_menus({this});
}

void T_UpdatingMenu::app_finishing()
{
    record.call("app_finishing");
}

} // namespace Korvel::GUI
