#pragma once

#include "common/t_actions.h"
#include "common/t_unibaseobject.h"
#include "values/zr_metervalue_simple.h"

#include <QDialog>

#include <memory>

namespace Ui {
class T_LoadWriteDialog;
}

namespace Korvel::GUI {

// Edits one limiter row of the load control page: threshold, pause, action and command. Sends nothing; the
// page takes the row back with its new value when the user accepts.
class T_LoadWriteDialog : public QDialog {
    Q_OBJECT

public:
    T_LoadWriteDialog(QWidget* parent, const T_UniValMeasureNVObject& row, const T_DataViewCustomStruct& data_view);
    ~T_LoadWriteDialog() override;

    void fill(const T_UniValMeasureNVObject& row);
    // The row with the edited limiter as its new value; the rest as given.
    T_UniValMeasureNVObject get_object() const;

public slots:
    void obj_current_action_changed(int index);
    // Refuses a typed threshold outside the limiter's range, saying so; accepts otherwise.
    void accept() override;

private:
    // The value being edited: the new one once the row was changed, else the one read.
    const QVariant& edited_value() const;
    void set_threshold_field(const Korvel::Elmeter::T_MeterValue_Scaled& threshold, double shown);

    std::unique_ptr<Ui::T_LoadWriteDialog> ui;
    T_UniValMeasureNVObject row;
    T_DataViewCustomStruct data_view;
    // The threshold's permitted range, in shown units.
    double lowest = 0;
    double highest = 0;
    // The fields the user edited since the last fill.
    struct S_Touched {
        bool threshold = false;
        bool pause = false;
        bool action = false;
        bool command = false;
    };
    S_Touched touched;
};

} // namespace Korvel::GUI
