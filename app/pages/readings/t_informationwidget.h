#pragma once

#include "common/t_basewidget.h"
#include "zr_error.h"
#include "zr_log.h"
#include "values/zr_meterstartinfo.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace Ui {
class T_InformationWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_GetClock;
class T_ScriptCmd_GetPassport;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

// The group a text of the information page belongs to; shown in this order.
enum E_InfoCategories : int {
    C_InfCat_Driver = 0,
    C_InfCat_Ethernet = 1,
    C_InfCat_Main = 2,    // from the clock read
    C_InfCat_Passport = 3 // from the passport read
};

// The device information page: reads the meter's clock and passport in one script, keeps their texts per
// unit, shows the shown unit's texts as a tree or a list and saves them to a text file.
class T_InformationWidget : public QWidget {
    Q_OBJECT

public:
    using T_Labels = QMap<QString, QString>; // label to value, in label order
    using T_Categories = QMap<E_InfoCategories, T_Labels>;

    T_InformationWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_InformationWidget() override;

    // Shows the unit; the client kind and protocol are not used.
    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script,
                           Korvel::Elmeter::T_MeterStartInfo start_info, QWidget* waiter);
    void cancel_has_result(const QString& unit, bool state);

    // A copy of the unit's texts; empty for an unknown unit.
    T_Categories get_data(const QString& unit) const;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void update_button_clicked();
    void save_button_clicked();
    void file_tree_button_clicked();
    void cancel_button_clicked();
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    void do_script(const QString& unit);
    void fill_widget();
    void fill_tree();
    void fill_list();
    void report_save_failure(const QString& file_name);

    static void passport_info_to_container(T_Labels& labels, const Korvel::Elmeter::T_ScriptCmd_GetPassport* cmd);
    static void clock_script_to_container(T_Labels& labels, const Korvel::Elmeter::T_ScriptCmd_GetClock* cmd);

    std::unique_ptr<Ui::T_InformationWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    // Failed saves; only ever added to.
    std::shared_ptr<Korvel::System::TError> error;
    QString current_unit;
    QMap<QString, E_UnitState> units_states;
    QMap<QString, T_Categories> units_data;
};

} // namespace Korvel::GUI
