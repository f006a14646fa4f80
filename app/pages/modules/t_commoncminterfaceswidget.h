#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class T_CommonCMInterfacesWidget;
}

namespace Korvel::GUI {

class T_HelpHandler;
class T_InterfacesWidget;

// The interfaces tab of a communication module: it holds the port settings page in module mode, which has no
// buttons, offers the read and the cancel for it, and wraps the page's requests in its own record on their way
// to the module's tab set, so that each result finds the page again.
class T_CommonCMInterfacesWidget : public QWidget {
    Q_OBJECT

public:
    // The help topic of the tab is opened by the module's tab set, so the handler is not needed here.
    T_CommonCMInterfacesWidget(QWidget* parent, Korvel::System::TLog* log, T_HelpHandler* help);
    ~T_CommonCMInterfacesWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool cancelled);

signals:
    // The script lives on the asking page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant type);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void need_connection(const QString& name, uint16_t new_addr);

private slots:
    void update_button_clicked();
    void cancel_button_clicked();
    void current_tab_changed(int index);
    void script_requested(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                          QVariant type);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    static constexpr int interface_tab_index = 0;

    E_UnitState state_of(const QString& unit) const;
    void fill_current_tab();
    void set_buttons(E_UnitState state);

    std::unique_ptr<Ui::T_CommonCMInterfacesWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    QString cur_unit;
    // Owned by its tab.
    T_InterfacesWidget* interfaces_page;
    QMap<QString, E_UnitState> units_states;
};

} // namespace Korvel::GUI
