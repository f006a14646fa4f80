#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace Ui {
class T_CMDiagnosticCommonWidget;
}

namespace Korvel::GUI {

class T_CMDiagnosticWidget;

// The diagnostics tab of a communication module: a tab per SIM card, of which only SIM 1 is offered, with the
// read and the cancel. It follows the units' states for its buttons, wraps the pages' requests in its own
// record and routes each result back to the page that asked.
class T_CMDiagnosticCommonWidget : public QWidget {
    Q_OBJECT

public:
    T_CMDiagnosticCommonWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_CMDiagnosticCommonWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    // The route is taken from waiter, the record this container put into the request.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    // The data, the fields and the buttons stay as they are.
    void cancel_has_result(const QString& unit, bool cancelled);
    void update();
    void fill_current_widget();

signals:
    // The script lives on the asking page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant type);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void update_button_clicked();
    void cancel_button_clicked();
    void script_requested(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                          QVariant type);
    void current_tab_changed(int index);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    // The page of the tab, null for another index.
    T_CMDiagnosticWidget* page_of(int index) const;

    std::unique_ptr<Ui::T_CMDiagnosticCommonWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    QString cur_unit;
    // Owned through the tabs.
    T_CMDiagnosticWidget* sim_1_page;
    T_CMDiagnosticWidget* sim_2_page;
    QMap<QString, E_UnitState> units_states;
};

} // namespace Korvel::GUI
