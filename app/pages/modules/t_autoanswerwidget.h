#pragma once

#include "common/t_basewidget.h"
#include "pages/modules/t_autocnctwidget.h"
#include "pages/modules/t_editaddrcalltypedialog.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class T_AutoAnswerWidget;
}

namespace Korvel::GUI {

// The auto-answer tab of one communication module, the twin of the auto-connect tab. The module's commands
// carry no auto-answer values: the tab shows the auto-connect values in their place (mode, attempts, and the
// repetition delay as the in-window counter) and names the rest as not read. Its trusted numbers and windows
// may be edited here, but nothing is written until the commands carry auto-answer values, so the module's
// auto-connect settings are never touched from this tab.
class T_AutoAnswerWidget : public T_AutoCnctBase {
    Q_OBJECT

public:
    struct T_AutoAnswerObject {
        Korvel::Elmeter::T_MeterValue_SIntWithDict mode;
        std::vector<Korvel::Elmeter::E_AutoConnectMode> possible_modes;
        Korvel::Elmeter::T_MeterValue_UInt attempts;
        Korvel::Elmeter::T_MeterValue_UInt rings_in_window;
        // No command delivers it.
        Korvel::Elmeter::T_MeterValue_UInt rings_out_of_window;
    };

    T_AutoAnswerWidget(QWidget* parent, Korvel::System::TLog* log, E_DeviceType type);
    ~T_AutoAnswerWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool cancelled);
    // Sends nothing: see the class.
    void write();

public slots:
    void write_button_clicked();
    void add_addrs_button_clicked();
    void rm_addrs_button_clicked();
    void edit_addrs_button_clicked();

private:
    void fill_widget();
    void fill_addrs_table();
    void fill_settings();

    void script_to_addrs_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);
    void script_to_auto_answers_container(const QString& unit,
                                          const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);

    std::unique_ptr<Ui::T_AutoAnswerWidget> ui;
    E_DeviceType device_type;
    QMap<QString, T_UnitList<T_AddrCalls>> addrs;
    QMap<QString, T_AutoAnswerObject> auto_answers;
};

} // namespace Korvel::GUI
