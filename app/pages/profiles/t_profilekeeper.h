#pragma once

#include "common/t_standinrecord.h"
#include "values/zr_meterstructs.h"
#include "script/zr_scmd_base.h"
#include "reference/zr_supportsys_editprofile.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace Korvel::GUI {

// The per-unit profile store shared by the journal, profile, display and configuration pages: a stand-in
// that keeps what it is told, until its subsystem replaces it.
class T_ProfileKeeper : public QObject {
    Q_OBJECT

public:
    explicit T_ProfileKeeper(QWidget* parent);

    void add_unit_profiles(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list);
    void add_unit_archives(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list);
    void add_unit_journals(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list);
    void add_unit_editabe_profiles(const QString& unit,
                                   const std::vector<Korvel::Elmeter::TSPS_EditableProfileItem>& list);
    void add_unit_lcd_main(const QString& unit);
    void add_unit_lcd_btn(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    // Forgets the request the store waits for.
    void script_failed();

    T_StandInRecord record;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
};

} // namespace Korvel::GUI
