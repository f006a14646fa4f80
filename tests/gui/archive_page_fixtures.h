#pragma once

// A page on the archive frame for the frame's tests, until the real pages stand on it: the load-profile
// page's texts and types, the store's table of the current profile under the menus.

#include "pages/profiles/t_archivewidget.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QTableView;
class QTableWidget;

namespace gui_test {

class T_TestArchivePage : public Korvel::GUI::T_ArchiveWidget {
    Q_OBJECT

public:
    T_TestArchivePage(QWidget* parent, Korvel::System::TLog* log, Korvel::GUI::T_ProfileKeeper* keeper);

    void redraw() override;
    // The tree item of the profile; null when the tree has none.
    QTreeWidgetItem* item_of(const QString& log_name) const { return tree_items.key(log_name, nullptr); }

    QTableWidget* table_widget = nullptr;
    // Named by the requests to the store in its place: the frame routes a result to the store by the class of
    // the page that asked.
    QWidget* waiter = nullptr;
    int redraws = 0;

protected:
    void rebuild_tree() override;
    void clear_views() override;
    QWidget* asker() override { return waiter ? waiter : this; }
};

// Saves the page's current profile into book as the user does: the save button, the current profile chosen in
// the export choice, the file name given. True when the choice was answered.
bool export_current(QWidget* page, const QString& book);

// The texts of the menu that opens next, after open has opened it; chosen (when not empty) is triggered, any
// other answer closes the menu.
QStringList answer_menu(const std::function<void()>& open, const QString& chosen = QString());
// answer_menu on the header menu of the table's column.
QStringList answer_header_menu(QTableView* table, int column, const QString& chosen = QString());

// "cancel update_info update" of an archive page enabled, as 0 and 1.
QString script_buttons(QWidget* page);

} // namespace gui_test
