#include "archive_page_fixtures.h"

#include "calendar_fixtures.h"
#include "gui_fixtures.h"

#include "pages/profiles/t_profilewidget.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

namespace gui_test {

using namespace Korvel::GUI;

T_TestArchivePage::T_TestArchivePage(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper)
    : T_ArchiveWidget(parent, log, keeper, T_ProfileWidget::page_kind())
    , table_widget(new QTableWidget(this))
{
    place_table(table_widget, table_widget);
}

void T_TestArchivePage::redraw()
{
    // Counted before the early return, so a redraw that only clears is counted too.
    ++redraws;
    fill_information();
    const std::optional<E_ProfileType> type = page_type();
    // With no keeper, no page type or no chosen log, the table is emptied instead of filled.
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

bool export_current(QWidget* page, const QString& book)
{
    const auto former = T_CommonFcns::ask_save_file_name;
    // The lambda holds book by reference; this stays valid because the former prompt is put back
    // before return.
    T_CommonFcns::ask_save_file_name = [&](QWidget*, const QString&, const QString&, const QString&) { return book; };
    ModalAnswerer choice([](QDialog* dialog) {
        dialog->findChild<QRadioButton*>("current_profile")->setChecked(true);
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    MessageAnswer done;
    page->findChild<QPushButton*>("save_button")->click();
    // Put back after the click so later saves elsewhere do not silently get this book.
    T_CommonFcns::ask_save_file_name = former;
    return choice.answered();
}

QStringList answer_menu(const std::function<void()>& open, const QString& chosen)
{
    QStringList texts;
    QTimer timer;
    timer.setInterval(20);
    // The timer is started before open, so it can fire inside any event loop open runs while the
    // menu is shown.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped at the first popup found, so one menu is read and answered once.
        timer.stop();
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
            if (!chosen.isEmpty() && action->text() == chosen)
                pick = action;
        }
        if (pick) {
            menu->setActiveAction(pick);
            // Return on the active action triggers it as a user's key press would.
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

QStringList answer_header_menu(QTableView* table, int column, const QString& chosen)
{
    QHeaderView* header = table->horizontalHeader();
    // Five pixels inside the column's left edge and the header's top, so the point falls on that
    // column's section.
    const QPoint at(header->sectionViewportPosition(column) + 5, 5);
    return answer_menu([&] { emit header->customContextMenuRequested(at); }, chosen);
}

QString script_buttons(QWidget* page)
{
    // The bools print as 1 or 0; with only cancel enabled the result is "1 0 0".
    return QString("%1 %2 %3")
        .arg(button(page, "cancel_button")->isEnabled())
        .arg(button(page, "update_info_button")->isEnabled())
        .arg(button(page, "update_button")->isEnabled());
}

} // namespace gui_test
