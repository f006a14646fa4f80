#pragma once

// What a stand-in page or store has been told. The pages and stores of the later subsystems replace their
// stand-ins in place, each keeping the interface the unit frame and the read/write containers use; until then
// the stand-ins keep here what reached them, so the frame's roads can be followed.

#include "common/t_basewidget.h"

#include "values/zr_meterstartinfo.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <vector>

namespace Korvel::GUI {

class T_StandInRecord {
public:
    struct S_Result {
        QString unit;
        QString new_name; // the connection page's: the name the unit was registered under
        Korvel::Elmeter::T_MeterScript script;
        QWidget* waiter = nullptr;
        QVariant info;
        Korvel::Elmeter::T_MeterStartInfo start_info; // the information page's
    };

    // One line per call: its name and its arguments, separated by '|'.
    void call(const QString& name, const QVariantList& args = {});
    void result(S_Result&& result);
    // The last state heard for each unit.
    void state(const QString& unit, E_UnitState state) { states[unit] = state; }

    QStringList calls;
    // Told of every call line as well, when set: a test follows the order of calls across stand-ins.
    std::function<void(const QString& line)> on_call;
    // Handed every result as it is kept, when set: a test hands it on as the page's container will.
    std::function<void(S_Result& result)> on_result;
    std::vector<S_Result> results;
    QMap<QString, E_UnitState> states;
};

} // namespace Korvel::GUI
