#include "pages/update/t_updatemanager.h"

#include "pages/update/t_updatingmenu.h"

#include <QWidget>

namespace Korvel::GUI {

T_UpdateManager::T_UpdateManager(QMainWindow*, QWidget* parent, T_UpdatingMenu* menu, const QString& program,
                                 Korvel::System::TLog*)
    : QObject(parent)
    , menu(menu)
{
    record.call("T_UpdateManager", {program});
}

void T_UpdateManager::check(T_Checker::E_CheckType kind)
{
    if (!menu || menu->get_mode() == C_UpdCheckMode_Never)
        return;
    record.call("check", {kind});
}

} // namespace Korvel::GUI
