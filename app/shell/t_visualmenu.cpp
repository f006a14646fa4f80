#include "shell/t_visualmenu.h"

#include "shell/t_designmenudialog.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>

namespace Korvel::GUI {

namespace {
const QString visual_menu_title = QStringLiteral("Вид");

// The platform's style has no theme: a first start reads (0, 0), and accepting the dialog unchanged gives
// (0, 2), which is the same look and needs neither a save nor a new style sheet.
bool looks_the_same(const T_DesignCustomStruct& a, const T_DesignCustomStruct& b)
{
    if (a.family != b.family)
        return false;
    return a.family == T_DesignCustomStructAction::C_DesignFamily_System || a.theme == b.theme;
}
} // namespace

T_VisualMenu::T_VisualMenu(QWidget* parent_widget, QMenuBar* bar)
    : parent_widget(parent_widget)
{
    upd_design_action.group = T_DesignMenuDialog::title;
    if (bar) {
        menu = bar->addMenu(visual_menu_title);
        upd_design_action.action->setText(T_DesignMenuDialog::title);
        actions.push_back(&upd_design_action);
        menu->addAction(upd_design_action.action.get());
        connect(upd_design_action.action.get(), &QAction::triggered, this,
                &T_VisualMenu::upd_design_action_triggered);
    }
    load();
}

T_VisualMenu::~T_VisualMenu()
{
    qDebug() << "~T_VisualMenu()";
}

void T_VisualMenu::load()
{
    T_BaseMenu::load_menus({this});
}

bool T_VisualMenu::save() const
{
    return T_BaseMenu::save_menus({this});
}

void T_VisualMenu::upd_design_action_triggered(bool)
{
    T_DesignMenuDialog dialog(parent_widget, upd_design_action.design);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_DesignCustomStruct chosen = dialog.get_design();
    if (looks_the_same(chosen, upd_design_action.design))
        return;
    upd_design_action.design = chosen;
    save();
    emit design_updated();
}

void T_VisualMenu::app_finishing()
{
    save();
}

} // namespace Korvel::GUI
