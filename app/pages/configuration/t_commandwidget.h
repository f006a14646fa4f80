#pragma once

#include "common/t_basewidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class T_CommandWidget;
}

namespace Korvel::GUI {

class T_FirmwareWidget;
class T_HelpHandler;

// The meter's commands: the clearing of chosen profiles and journals, and the firmware upgrade page, whose
// requests pass through here wrapped with the tab they came from so that their results find it again.
class T_CommandWidget : public QWidget {
    Q_OBJECT

public:
    // The record behind one row of the clear list.
    struct T_CMD_Item {
        QString log_name;
        QString measure_log_name;
        QString full_name;
        QString short_name;
        bool clear_allowed = false;
        E_ProfileType profile_type = C_ProfType_None;
    };

    T_CommandWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper, T_HelpHandler* help_handler);
    ~T_CommandWidget() override;

    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);
    void write();
    void clear();

    T_FirmwareWidget* firmware_page() const { return firmware_widget; }

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant filed);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void help();

private slots:
    void cancel_button_clicked();
    void clear_button_clicked();
    void select_all_button_clicked();
    void deselect_all_button_clicked();
    void current_tab_changed(int index);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
    void script_requested(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* asker,
                          QVariant waiter);

private:
    void clear_tree();
    void fill_dlms_clear_tree();
    void fill_current_widget();
    void set_check_state(Qt::CheckState state);
    QVector<T_CMD_Item> get_checked() const;
    void clearing(const QVector<T_CMD_Item>& items);
    // The profiles the script did not clear, with why; empty when it cleared all it was asked to.
    static QString clearing_failures(const Korvel::Elmeter::T_MeterScript& script);

    std::unique_ptr<Ui::T_CommandWidget> form;
    std::shared_ptr<Korvel::System::TLog> log;
    T_ProfileKeeper* profile_keeper;
    T_HelpHandler* help_handler;
    // No list until the first fill names the protocol.
    E_Protocols protocol = C_Prot_Unknown;
    QString cur_unit;
    T_FirmwareWidget* firmware_widget = nullptr;
    QMap<QTreeWidgetItem*, T_CMD_Item> rows;
    QMap<QString, E_UnitState> units_states;
};

} // namespace Korvel::GUI
