#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_misc.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>

namespace Ui {
class T_LimitWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_GetLimiters;
class T_ScriptCmd_SetLimiters;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

class T_HelpHandler;

// The page of the power-quality threshold sets: the sets of the shown unit as last read, each edited in the
// threshold dialog or reset again, and written with the container's write button, which reads them all back
// in the same script. Every exchange is a script handed to the container; results come back through
// script_has_result and are kept per unit.
class T_LimitWidget : public T_RedrawWidget {
    Q_OBJECT

public:
    T_LimitWidget(QWidget* parent, T_HelpHandler* help_handler);
    ~T_LimitWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void fill(const QString& unit, E_UnitState state);
    // Reads the threshold sets of the shown unit.
    void update();
    bool has_unit_data() const;
    // Writes the thresholds the user changed and reads all sets back.
    void write();
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* asker);
    void cancel_has_result(const QString& unit, bool state);
    void redraw() override;

    // The text of an edited set in the new-value column: its minimum, maximum and pause, those it has.
    static QString get_new_obj_str(const Korvel::Elmeter::T_MeterValue_QualitySet& set);

signals:
    // The script lives on the page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());

public slots:
    void edit_button_clicked();
    void reset_button_clicked();

private:
    // The set as last loaded, and the user's edit of it, which counts only while its status is good.
    using T_Pair = QPair<Korvel::Elmeter::T_MeterValue_QualitySet, Korvel::Elmeter::T_MeterValue_QualitySet>;
    using T_Pairs = QVector<T_Pair>;

    void request(Korvel::Elmeter::T_MeterScript& script);
    void fill_limit_table(const QString& unit);
    void limit_table_clear();
    void script_to_limiters_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetLimiters* cmd);
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    // The sets the meter did not take, one per line; the whole part when no set is to blame; empty when
    // everything asked was written.
    QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_SetLimiters* cmd) const;
    void exec_ok_msg(const QString& text);
    // The pair of the selected row; null (with the user told where it helps) when there is none.
    T_Pair* selected_pair();
    // The pair of the unit's set with that OBIS code; null when there is none.
    T_Pair* find_pair(const QString& unit, const QString& obis);

    std::unique_ptr<Ui::T_LimitWidget> ui;
    T_HelpHandler* help_handler;
    QString current_unit;
    QMap<QString, T_Pairs> limits;
};

} // namespace Korvel::GUI
