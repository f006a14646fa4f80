#include "pages/profiles/t_profilekeeper.h"

namespace Korvel::GUI {

T_ProfileKeeper::T_ProfileKeeper(QWidget* parent)
    : QObject(parent)
{
}

void T_ProfileKeeper::add_unit_profiles(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list)
{
    record.call("add_unit_profiles", {unit, static_cast<qulonglong>(list.size())});
}

void T_ProfileKeeper::add_unit_archives(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list)
{
    record.call("add_unit_archives", {unit, static_cast<qulonglong>(list.size())});
}

void T_ProfileKeeper::add_unit_journals(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list)
{
    record.call("add_unit_journals", {unit, static_cast<qulonglong>(list.size())});
}

void T_ProfileKeeper::add_unit_editabe_profiles(const QString& unit,
                                                const std::vector<Korvel::Elmeter::TSPS_EditableProfileItem>& list)
{
    record.call("add_unit_editabe_profiles", {unit, static_cast<qulonglong>(list.size())});
}

void T_ProfileKeeper::add_unit_lcd_main(const QString& unit)
{
    record.call("add_unit_lcd_main", {unit});
}

void T_ProfileKeeper::add_unit_lcd_btn(const QString& unit)
{
    record.call("add_unit_lcd_btn", {unit});
}

void T_ProfileKeeper::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_ProfileKeeper::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                                        QVariant add_info)
{
    record.result({unit, QString(), script, waiter, add_info, {}});
}

void T_ProfileKeeper::script_failed()
{
    record.call("script_failed");
}

} // namespace Korvel::GUI
