#pragma once

#include "common/t_basewidget.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class T_IdentificationCommonWidget;
}

namespace Korvel::GUI {

class T_HelpHandler;
class T_IdentificationWidget;
class T_SecurityWidget;

// The identification page of a meter: the identification tab (passwords, device address) and the security
// tab under one row of buttons. It builds no script itself: it fills the tab shown, passes a tab's request
// on in a waiter of its own and hands each result to the tab that asked.
class T_IdentificationCommonWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int identification_tab = 0;
    static constexpr int security_tab = 1;

    T_IdentificationCommonWidget(QWidget* parent, Korvel::System::TLog* log, T_HelpHandler* help_handler);
    ~T_IdentificationCommonWidget() override;

    // The algorithm is taken with the first fill of a unit.
    void fill(const QString& unit, E_UnitState state, E_Algorithm algorithm);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);
    void clear();

    const QString& get_current_unit() const { return cur_unit; }
    E_Algorithm get_algorithm() const { return algorithm; }
    T_IdentificationWidget* get_identification_widget() const { return identification_widget; }
    T_SecurityWidget* get_security_widget() const { return security_widget; }

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant field);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void need_connection(const QString& name, uint16_t new_addr);

public slots:
    void help();

private slots:
    void script_requested(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* widget,
                          QVariant waiter);
    void update_button_clicked();
    void cancel_button_clicked();
    void write_button_clicked();
    void current_tab_changed(int index);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    void fill_current_tab();

    std::unique_ptr<Ui::T_IdentificationCommonWidget> form;
    std::shared_ptr<Korvel::System::TLog> child_log;
    T_HelpHandler* help_handler;
    QString cur_unit;
    E_Algorithm algorithm = C_Alg_NotSet;
    T_IdentificationWidget* identification_widget = nullptr;
    T_SecurityWidget* security_widget = nullptr;
    QMap<QString, E_UnitState> unit_states;
};

} // namespace Korvel::GUI
