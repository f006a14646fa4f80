#pragma once

#include "common/t_basewidget.h"
#include "pages/modules/t_cmpassportdata.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace Ui {
class T_CMNetworkCommWidget;
}

namespace Korvel::GUI {

class T_CMMultiProfileWidget;
class T_CMSettingsCommonWidget;
class T_HelpHandler;

// The network-communication tab of a communication module: a stack of an empty page that asks for a read, the
// SIM settings and the multiprofile form, with the write, cancel and update buttons of the page on show. The
// SIM settings show once the unit's module passport is known, from the module page, from this tab's own
// passport read or from any module-settings read that comes back through it. It relays the forms' requests
// wrapped in its own record and hands each result back to the form that asked.
class T_CMNetworkCommWidget : public QWidget {
    Q_OBJECT

public:
    // The pages of the stack.
    enum E_Page : int {
        C_Page_Empty = 0,
        C_Page_Settings = 1,
        C_Page_Multiprofile = 2,
    };

    // The tab itself opens no help: its tab set does.
    T_CMNetworkCommWidget(QWidget* parent, Korvel::System::TLog* log, T_HelpHandler* help);
    ~T_CMNetworkCommWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void add_unit(const QString& unit);
    // The page on show stays.
    void rm_unit(const QString& unit);
    void cancel_has_result(const QString& unit, bool state);
    // widget is not used: the route is taken from type, the record this tab put into the request.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant type);
    // Its content is not looked at: any passport shows the SIM settings.
    void tell_about_passport(QString unit, const T_CMPassportData& passport);

    void update();
    void write();
    // Reads the module's six passport values and nothing else.
    void pasport_update();
    void set_cm_tabs_visible();
    void fill_current_widget();
    // Every module-settings read of a successful script gives the unit a passport.
    void get_script_to_container(const QString& unit, const Korvel::Elmeter::T_MeterScript& script);

signals:
    // The script lives on the asking form's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant type);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void update_button_clicked();
    void write_button_clicked();
    void cancel_button_clicked();
    void script_requested(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                          QVariant type);
    void current_tab_changed(int index);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    std::unique_ptr<Ui::T_CMNetworkCommWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    QString cur_unit;
    // Owned through the stack's pages.
    T_CMSettingsCommonWidget* settings_widget;
    T_CMMultiProfileWidget* multiprofile_widget;
    QMap<QString, E_UnitState> units_states;
    QMap<QString, T_CMPassportData> passports;
};

} // namespace Korvel::GUI
