#include "archive_page_fixtures.h"

#include "gui_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

namespace gui_test {

using namespace Korvel::GUI;

namespace {

T_ArchiveWidget::S_PageKind profile_kind()
{
    T_ArchiveWidget::S_PageKind kind;
    kind.title = QStringLiteral("Профили");
    kind.no_profiles = QStringLiteral("Нет доступных профилей");
    kind.cancel_line = QStringLiteral("Скрипт был отменен у виджета Профилей");
    kind.unknown_protocol = QStringLiteral("Профили. Не могу определить протокол устройства.");
    kind.tree_name = QStringLiteral("profile_tree");
    kind.settings_name = QStringLiteral("profile_settings_group");
    kind.info_name = QStringLiteral("profile_info_group");
    kind.update_info_caption = QStringLiteral("Состав");
    kind.update_info_tip = QStringLiteral("Обновить состав профиля");
    kind.settings_tip = QStringLiteral("Настроить профили");
    kind.dlms_type = C_ProfType_Profiles_P0;
    kind.gost_type = C_ProfType_Profiles_P1;
    kind.dlms_info = T_ProfileKeeper::C_PST_Info_Profiles_P0;
    kind.gost_info = T_ProfileKeeper::C_PST_Info_Profiles_P1;
    return kind;
}

} // namespace

T_TestArchivePage::T_TestArchivePage(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper)
    : T_ArchiveWidget(parent, log, keeper, profile_kind())
    , table_widget(new QTableWidget(this))
{
    place_table(table_widget, table_widget);
}

void T_TestArchivePage::redraw()
{
    ++redraws;
    fill_information();
    const std::optional<E_ProfileType> type = page_type();
    if (!keeper || !type || current_log_name.isEmpty()) {
        clear_views();
        return;
    }
    keeper->fill_table(table_widget, current_unit, current_log_name, *type, false, 3, T_BaseWidget::data_view_stat);
    rehide_columns();
    strech_last_section();
}

void T_TestArchivePage::rebuild_tree()
{
    if (protocol == C_Prot_DLMS)
        fill_dlms_tree(QStringLiteral("Профили нагрузки"), 1002);
}

void T_TestArchivePage::clear_views()
{
    T_ProfileKeeper::clear_table(table_widget);
}

QStringList answer_menu(const std::function<void()>& open, const QString& chosen)
{
    QStringList texts;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer.stop();
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
            if (!chosen.isEmpty() && action->text() == chosen)
                pick = action;
        }
        if (pick) {
            menu->setActiveAction(pick);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        } else {
            menu->close();
        }
    });
    timer.start();
    open();
    return texts;
}

} // namespace gui_test
