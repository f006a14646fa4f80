#pragma once

#include "pages/modules/t_cm_settings.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace Ui {
class T_CMDiagnosticWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_CM_GetSettings;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

// What the modem of a communication module reports about its mobile network for one SIM card: operator,
// registration, CSD and packet-service states, the serving base station, the modem's identifiers and when
// the module captured them, per unit. It only reads.
class T_CMDiagnosticWidget : public QWidget {
    Q_OBJECT

public:
    // sim: 1 or 2, the SIM card whose diagnostics the page reads.
    T_CMDiagnosticWidget(QWidget* parent, Korvel::System::TLog* log, unsigned char sim);
    ~T_CMDiagnosticWidget() override;

    // Asks for the SIM's two diagnostics values alone; the module's tab set puts the module's number into the
    // script.
    void update();
    void fill(const QString& unit);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget);
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void script_to_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);
    void fill_widget();
    void fill_widget_cell_info();
    void clear();
    void clear_cell_info();

signals:
    // The script lives on the page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant field);

public slots:
    void cell_info_button_clicked();
    void adjacent_cells_button_clicked();

private:
    std::unique_ptr<Ui::T_CMDiagnosticWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    unsigned char sim;
    QString cur_unit;
    QMap<QString, T_CMDiagnostic> diagnostics;
};

} // namespace Korvel::GUI
