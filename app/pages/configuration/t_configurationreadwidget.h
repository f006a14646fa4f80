#pragma once

#include "common/t_basewidget.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>

namespace Ui {
class T_ConfigurationReadWidget;
}

namespace Korvel::GUI {

// The meter's status word, one row per status field, read with one status command. Keeps the rows of every
// unit it knows, so switching units shows each unit's last reading without a new exchange.
class T_ConfigurationReadWidget : public QWidget {
    Q_OBJECT

public:
    // A parameter text and its value text.
    using T_Row = QPair<QString, QString>;

    T_ConfigurationReadWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_ConfigurationReadWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter);
    void cancel_has_result(const QString& unit, bool state);

signals:
    // The script lives on the page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void update_button_clicked();
    void cancel_button_clicked();
    void set_doing_script_buttons_mode(bool doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    void take_rows(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void fill_table(const QString& unit);

    std::unique_ptr<Ui::T_ConfigurationReadWidget> ui;
    QString current_unit;
    QMap<QString, E_UnitState> unit_states;
    QMap<QString, QVector<T_Row>> unit_rows;
};

} // namespace Korvel::GUI
