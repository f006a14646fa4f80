#pragma once

#include "common/t_basewidget.h"
#include "common/t_unibaseobject.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class T_OtherWriteWidget;
}

namespace Korvel::GUI {

// The writable single values of a unit with their current and new values; the user sets the new value of the
// selected one in the object value dialog or resets it. The page has no exchange of its own: update and write
// send nothing.
class T_OtherWriteWidget : public T_RedrawWidget {
    Q_OBJECT

public:
    // A standard vector: element assignment into a QVector trips a false overflow warning of the optimiser.
    using T_Objects = std::vector<T_UniValMeasureNVObject>;

    explicit T_OtherWriteWidget(QWidget* parent);
    ~T_OtherWriteWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void fill(const QString& unit, E_UnitState state);
    bool has_unit_data() const;
    void update();
    void write();
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* asker);
    void cancel_has_result(const QString& unit, bool state);
    void redraw() override;

    // The unit's objects, in display order; a unit without a list gets one. Nothing reads them from a device
    // yet.
    void set_objects(const QString& unit, const T_Objects& objects);
    // A copy of the unit's objects; none for a unit without a list.
    T_Objects objects_of(const QString& unit) const;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());

public slots:
    void edit_button_clicked();
    void reset_button_clicked();

private:
    void fill_table(const QString& unit);
    // The position of the selected row's object in the current unit's list; -1 (with the user told where it
    // helps) when there is none.
    int selected_object();

    std::unique_ptr<Ui::T_OtherWriteWidget> ui;
    QString current_unit;
    QMap<QString, T_Objects> unit_objects;
};

} // namespace Korvel::GUI
