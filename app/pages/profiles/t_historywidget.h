#pragma once

// The read page of a unit's archives kept by the profile store: the archive tree with its check boxes, the
// chosen archive's information and table, and for a GOST unit the placeholder tree that reads nothing.

#include "pages/profiles/t_archivewidget.h"
#include "zr_log.h"

#include <QString>

class QResizeEvent;
class QTableWidget;
class QTreeWidgetItem;

namespace Korvel::GUI {

class T_ProfileKeeper;

class T_HistoryWidget : public T_ArchiveWidget {
    Q_OBJECT

public:
    // The parent should offer unit_has_state(QString, E_UnitState); keeper is not owned and may be null.
    T_HistoryWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper);

    void redraw() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void rebuild_tree() override;
    void clear_views() override;

protected slots:
    void current_item_changed(QTreeWidgetItem* current, QTreeWidgetItem* previous) override;

private slots:
    void sort_index_changed();

private:
    void build_sort_group();
    void dlms_fill();
    void gost_fill();
    void fill_gost_tree();
    void fill_table();
    void fill_gost_table();

    QTableWidget* table_widget = nullptr;
};

} // namespace Korvel::GUI
