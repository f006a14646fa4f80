#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace Ui {
class T_CMGeneralSettingsWidget;
}

namespace Korvel::GUI {

// The general settings of a communication module: the restart of its modem. It reads and shows nothing; its
// host puts the module's number into the request and hands the result back.
class T_CMGeneralSettingsWidget : public QWidget {
    Q_OBJECT

public:
    T_CMGeneralSettingsWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_CMGeneralSettingsWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    // A restart that did not succeed is reported once the call-back queue's drain has returned.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool cancelled);

signals:
    // The script lives on the tab's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant filed);

private slots:
    void reset_button_clicked();

private:
    std::unique_ptr<Ui::T_CMGeneralSettingsWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    QString cur_unit;
};

} // namespace Korvel::GUI
