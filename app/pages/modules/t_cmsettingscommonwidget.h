#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

class QTabWidget;

namespace Korvel::GUI {

class T_CMSettingsWidget;

// The SIM settings of one communication module: a tab per SIM card, of which only SIM 1 is offered. The
// network-communication tab drives it; it passes each call on to the page of its current tab, wraps the
// pages' requests in its own record and routes each result back to the page that asked.
class T_CMSettingsCommonWidget : public QWidget {
    Q_OBJECT

public:
    T_CMSettingsCommonWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_CMSettingsCommonWidget() override;

    // state is not used: the network-communication tab keeps the buttons.
    void fill(const QString& unit, E_UnitState state);
    void update();
    void write();
    void add_unit(const QString& unit);
    // The current unit stays.
    void rm_unit(const QString& unit);
    // The route is taken from waiter, the record this container put into the request.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool cancelled);

signals:
    // The script lives on the asking page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant type = QVariant());

public slots:
    void script_requested(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                          QVariant type);
    void current_tab_changed(int index);

private:
    // The page of the tab, null for another index.
    T_CMSettingsWidget* page_of(int index) const;

    std::shared_ptr<Korvel::System::TLog> log;
    QString cur_unit;
    // Owned through the tabs.
    QTabWidget* settings_tab_widget;
    T_CMSettingsWidget* sim_1_page;
    T_CMSettingsWidget* sim_2_page;
};

} // namespace Korvel::GUI
