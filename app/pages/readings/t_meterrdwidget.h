#pragma once

#include "common/t_basewidget.h"
#include "common/t_unibaseobject.h"
#include "zr_log.h"
#include "values/zr_metervalue_variant.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

class QTableWidget;

namespace Ui {
class T_MeterRdWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_GetCurReading;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

struct T_DiagramData;
struct T_PowerData;

// A row as read and, by value cell, what a cell without a number shows: the value's own words for the meter's
// refusal ("Не поддерживается"); empty where a number is, and where nothing was asked ("-").
template <class TRow>
struct S_ReadRow : TRow {
    QStringList refusals;
};

// A value the meter did not give: its logical name and the meter's answer (empty: the value was not read).
struct S_ReadingRefusal {
    QString obis;
    QString answer;
};

// The current readings page: five tabs, each read with one command for the shown unit, kept per unit and
// tab, and shown under the program's data view; the network tab opens the vector diagram of what it holds.
class T_MeterRdWidget : public T_RedrawWidget {
    Q_OBJECT

public:
    // The tabs in their order; a request carries its tab's index.
    enum E_ReadingsTab : int {
        C_RdTab_Tariff = 0,
        C_RdTab_Phases = 1,
        C_RdTab_MainParam = 2,
        C_RdTab_OtherRegisters = 3,
        C_RdTab_OtherObjects = 4,
        C_RdTab_Count = 5
    };

    T_MeterRdWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_MeterRdWidget() override;

    // Shows the unit; the client kind and protocol are not used.
    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol,
              E_MeterPhase phase);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant tag);
    void cancel_has_result(const QString& unit, bool state);
    void redraw() override;

    // Puts the row's value into the diagram member its logical name stands for; other rows change nothing.
    static void check_log_name(T_DiagramData& data, T_PowerData& power, const T_UniValMeasureObject& row);

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void show_diagram();
    void update_button_clicked();
    void cancel_button_clicked();
    void current_tab_changed(int index);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    void request(const QString& unit, E_ReadingsTab tab);
    void script_to_container(const QString& unit, const Korvel::Elmeter::T_MeterScript& script);
    void other_objects_to_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetCurReading& cmd);

    void fill_tables(const QString& unit);
    void fill_current_table(const QString& unit);
    void fill_table(E_ReadingsTab tab, const QString& unit);
    void fill_measure_table(QTableWidget* table, const QVector<S_ReadRow<T_UniValMeasureObject>>& rows);
    void fill_other_objects_table(const QString& unit);
    void show_refusals();
    void update_vd_button();

    std::unique_ptr<Ui::T_MeterRdWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    QMap<QString, QVector<S_ReadRow<T_UniTariffObject>>> tariff_rows;
    QMap<QString, QVector<S_ReadRow<T_UniThreePhasesObject>>> phase_rows;
    QMap<QString, QVector<S_ReadRow<T_UniValMeasureObject>>> main_param_rows;
    QMap<QString, QVector<S_ReadRow<T_UniValMeasureObject>>> other_register_rows;
    QMap<QString, QVector<Korvel::Elmeter::T_MeterValue_Variant>> other_object_values;
    // By tab, what the meter did not give in the tab's last read.
    QMap<QString, std::array<QVector<S_ReadingRefusal>, C_RdTab_Count>> refusals;
    QString current_unit;
    E_MeterPhase phase_kind = C_MPh_Phases;
};

} // namespace Korvel::GUI
