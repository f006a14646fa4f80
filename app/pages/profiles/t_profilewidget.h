#pragma once

// The read page of a unit's load profiles: the profile tree (or the three GOST profiles), the information
// group, the rows in a table and the columns as curves of a graph below it; a row chosen in the table moves
// the graph's marker and a time picked on the graph selects the nearest row.

#include "pages/profiles/t_archivewidget.h"

#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QString>

#include <cstdint>

class QModelIndex;
class QScrollArea;
class QSplitter;
class QStandardItemModel;
class QWheelEvent;

namespace Korvel::GUI {

class T_GraphWidget;

enum E_GOST_Profiles : int32_t {
    C_GOST_Active = 0,
    C_GOST_ReactivePlus = 1,
    C_GOST_ReactiveMinus = 2,
};

class T_ProfileWidget : public T_ArchiveWidget {
    Q_OBJECT

public:
    // The parent should offer unit_has_state(QString, E_UnitState); keeper is not owned and may be null.
    T_ProfileWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper);
    ~T_ProfileWidget() override;

    void redraw() override;

    // The frame's texts, names and store types of this page.
    static S_PageKind page_kind();

    // Seconds the graph shows at first before the last time stamp: at most 200 periods, and no more than one
    // period per 5 pixels of the canvas.
    static int64_t initial_range_seconds(uint64_t period_sec, int rows, int canvas_width);

    // Curve key to its name and shown flag; the main window reads and writes the flags in map order.
    QSharedPointer<QMap<QString, QPair<QString, bool>>> curves_state =
        QSharedPointer<QMap<QString, QPair<QString, bool>>>::create();

signals:
    void date_time_choosen(QDateTime date_time);

protected:
    void rebuild_tree() override;
    void clear_views() override;
    void set_parent_mode(bool on) override;
    void current_item_changed(QTreeWidgetItem* current, QTreeWidgetItem* previous) override;
    void wheelEvent(QWheelEvent* event) override;

private slots:
    void table_clicked(const QModelIndex& index);
    void section_clicked(int row);
    void date_selected(QDateTime time);

private:
    void build_views();
    void fill_gost_tree();
    void fill_table();
    void filling_table();
    void filling_zero_row(const QString& unit, const QString& log_name, E_ProfileType type,
                          bool with_operating_time);
    void fill_graph();
    // The curves of the profile; DLMS curves leave out the operating time and follow the data view.
    void plot_profile(bool dlms);
    void emit_row_time(int row);
    // The shown profile of the page's type; null when the store lacks the unit or the profile.
    const T_ProfileObject* shown_profile() const;

    QStandardItemModel* model = nullptr; // owned by the page
    T_GraphWidget* graph = nullptr;
    QSplitter* splitter = nullptr;
    QScrollArea* scroll = nullptr;
    E_GOST_Profiles gost_profile = C_GOST_Active;
};

} // namespace Korvel::GUI
