/*
 * Test helpers for the profile store: small builders for cells, scalers and captions, a routine
 * that registers a unit in each of the store's lists, and one that writes a read result into a
 * container as if it had been read from a meter. inject_read only writes into a unit that
 * register_unit already added to that type's container. StoreRegistrations keeps a snapshot of the
 * units in the six lists and reports the differences on each call to changes(). DebugLines
 * collects Qt's log messages through a process-wide handler while it lives.
 */
#include "store_fixtures.h"

#include "common/t_commonfcns.h"
#include "pages/profiles/t_editableprofilekeeper.h"

#include "values/zr_obis.h"

namespace gui_test {

Korvel::Elmeter::T_DLMS_Scaler scaler_of(Korvel::Elmeter::E_COSEM_Unit edizm)
{
    Korvel::Elmeter::T_DLMS_Scaler scaler;
    scaler.Edizm = edizm;
    return scaler;
}

Korvel::System::TVariant uint_cell(uint64_t value)
{
    Korvel::System::TVariant cell;
    cell.Set_UInt(value);
    return cell;
}

Korvel::System::TVariant real_cell(double value)
{
    Korvel::System::TVariant cell;
    cell.Set_Double(value, 3);
    return cell;
}

Korvel::System::TVariant text_cell(const std::wstring& value)
{
    Korvel::System::TVariant cell;
    cell.Set_WStr(value);
    return cell;
}

Korvel::System::TVariant time_cell(const Korvel::System::TDateTime& value)
{
    Korvel::System::TVariant cell;
    cell.Set_DT(value);
    return cell;
}

using Korvel::GUI::T_ProfileObject;
using Korvel::GUI::T_ProfileSubObject;
using Korvel::System::TVariant;

namespace {
const QString clock_obis = QStringLiteral("0.0.1.0.0.255");
const QString operating_obis = QStringLiteral("0.0.96.8.0.255");
const QString no_obis = QStringLiteral("0.0.0.0.0.0");

DebugLines* debug_sink = nullptr;

// The store's own container of the type, to be written as a result writes it.
Korvel::GUI::T_ProfileContainer* container_of(Korvel::GUI::T_ProfileKeeper& keeper, Korvel::GUI::E_ProfileType type)
{
    const Korvel::GUI::T_ProfileContainer* found = keeper.cget_container(type);
    // cget_container gives only a const pointer, so it is matched by address against each of the
    // six members to get the same container writable; a type that maps to none of them gives
    // nullptr.
    for (Korvel::GUI::T_ProfileContainer* container : {&keeper.profiles, &keeper.archives, &keeper.journals,
                                                       &keeper.cm_journals, &keeper.lcd_main_lists,
                                                       &keeper.lcd_button_lists})
        if (container == found)
            return container;
    return nullptr;
}
} // namespace

std::vector<Korvel::Elmeter::T_ProfileCaption> captions(std::initializer_list<S_Caption> list)
{
    std::vector<Korvel::Elmeter::T_ProfileCaption> result;
    for (const S_Caption& caption : list)
        result.emplace_back(Korvel::Elmeter::TObis(caption.obis), true, caption.full_name, caption.short_name,
                            Korvel::Elmeter::C_PrfTag_Unknown);
    return result;
}

void register_unit(Korvel::GUI::T_ProfileKeeper& keeper, const QString& unit, const S_UnitLists& lists)
{
    keeper.add_unit_profiles(unit, lists.profiles);
    keeper.add_unit_archives(unit, lists.archives);
    keeper.add_unit_journals(unit, lists.journals);
    keeper.add_unit_editabe_profiles(unit, lists.editable);
    keeper.add_unit_lcd_main(unit);
    keeper.add_unit_lcd_btn(unit);
}

std::vector<S_ProfileRead::S_Column> load_profile_columns()
{
    Korvel::Elmeter::T_DLMS_Scaler energy;
    energy.Edizm = Korvel::Elmeter::C_COSEM_Unit_WattHour;
    // Each column is OBIS, class id, full name and scaler; inject_read recognises the first two by
    // their OBIS as the time stamp and the operating time, and only the third carries a unit.
    return {{L"0.0.1.0.0.255", 8, "Часы", {}},
            {L"0.0.96.8.0.255", 3, "Время операции", {}},
            {L"1.0.1.8.0.255", 3, "Активная энергия, импорт", energy}};
}

std::vector<TVariant> load_profile_row(const Korvel::System::TDateTime& stamp, uint64_t operating, uint64_t energy)
{
    // Cells follow the column order of load_profile_columns, because inject_read takes a time
    // stamp only from a DT cell and an operating time only from a UInt cell.
    std::vector<TVariant> row(3);
    row[0].Set_DT(stamp);
    row[1].Set_UInt(operating);
    row[2].Set_UInt(energy);
    return row;
}

bool inject_read(Korvel::GUI::T_ProfileKeeper& keeper, const QString& unit, Korvel::GUI::E_ProfileType type,
                 const S_ProfileRead& read)
{
    Korvel::GUI::T_ProfileContainer* container = container_of(keeper, type);
    // A unit not yet registered for this type gets nothing written, and the caller sees false.
    if (!container || !container->contains(unit))
        return false;
    // operator[] creates the profile if it is missing; an existing one has its fields overwritten
    // and its lists cleared below, so a second read replaces the first instead of adding to it.
    T_ProfileObject& profile = (*container)[unit][read.log_name];
    profile.log_name = read.log_name;
    profile.period_sec = read.period_sec;
    // Whole minutes only: 90 s gives 1.
    profile.period_min = static_cast<uint16_t>(read.period_sec / 60);
    profile.profile_type = type;
    profile.entries_used = read.entries_used;
    profile.entries_max = read.entries_max;
    profile.info_state = T_ProfileObject::C_Info_Known;
    profile.sub_objects.clear();
    profile.time_stamps.clear();
    profile.operating_times.clear();
    for (const S_ProfileRead::S_Column& source : read.columns) {
        T_ProfileSubObject column;
        column.class_id = source.class_id;
        column.attribute = 2;
        column.logical_name = QString::fromStdWString(Korvel::Elmeter::TObis(source.obis).GetAsDecString());
        // A column whose OBIS converts to the all-zero name is dropped, which also shortens the
        // row length expected below.
        if (column.logical_name == no_obis)
            continue;
        column.full_name = source.full_name;
        column.scaler = source.scaler;
        column.physical_type = Korvel::GUI::T_EditableProfileKeeper::get_phys_type(source.scaler.Edizm);
        column.is_time_stamp = column.logical_name == clock_obis;
        column.is_operating_time = column.logical_name == operating_obis;
        column.is_event_code = source.is_event_code;
        // Depends on the editable items registered for the unit by register_unit.
        column.is_mandatory = keeper.editable_keeper->is_mandatory(unit, read.log_name, column.logical_name);
        profile.sub_objects << column;
    }
    for (const std::vector<TVariant>& row : read.rows) {
        // A row whose length differs from the kept columns is skipped whole: if one of three
        // columns was dropped, a three-cell row no longer fits.
        if (row.size() != static_cast<std::size_t>(profile.sub_objects.size()))
            continue;
        for (int i = 0; i < profile.sub_objects.size(); ++i) {
            T_ProfileSubObject& column = profile.sub_objects[i];
            const TVariant& cell = row[static_cast<std::size_t>(i)];
            if (column.is_time_stamp && cell.GetTag() == TVariant::Tag_DT)
                profile.time_stamps << Korvel::GUI::T_CommonFcns::tdatetime_to_datetime(*cell.Value.DT);
            if (column.is_operating_time && cell.GetTag() == TVariant::Tag_UInt)
                profile.operating_times << cell.Value.UInt;
            // Every cell is kept in its column, even one whose tag did not match above.
            column.values << cell;
        }
    }
    return true;
}

namespace {
// Same order as units() and register_unit, so index i names list i.
const char* const registrations[] = {"add_unit_profiles",         "add_unit_archives", "add_unit_journals",
                                     "add_unit_editabe_profiles", "add_unit_lcd_main", "add_unit_lcd_btn"};
} // namespace

// The snapshot is taken here, so the first changes() reports only what was registered after
// construction.
StoreRegistrations::StoreRegistrations(const Korvel::GUI::T_ProfileKeeper& keeper) : keeper(keeper), known(units())
{
}

std::vector<QStringList> StoreRegistrations::units() const
{
    // Editable units come from the editable keeper's items rather than from a container.
    return {keeper.profiles.keys(),
            keeper.archives.keys(),
            keeper.journals.keys(),
            keeper.editable_keeper->editable_items.keys(),
            keeper.lcd_main_lists.keys(),
            keeper.lcd_button_lists.keys()};
}

QStringList StoreRegistrations::changes()
{
    const std::vector<QStringList> now = units();
    QStringList lines;
    QStringList before;
    QStringList after;
    for (std::size_t i = 0; i < now.size(); ++i) {
        for (const QString& unit : now[i])
            if (!known[i].contains(unit))
                lines << QString(registrations[i]) + '|' + unit;
        before << known[i];
        after << now[i];
    }
    // A unit counts as removed only when it is gone from every list, and it is reported once even
    // if it was in several.
    before.removeDuplicates();
    for (const QString& unit : before)
        if (!after.contains(unit))
            lines << "rm_unit|" + unit;
    // The snapshot moves forward, so each change is reported by one call only.
    known = now;
    return lines;
}

DebugLines::DebugLines()
    : former(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
          if (debug_sink)
              debug_sink->lines << text;
      }))
{
    // The handler writes to whichever DebugLines was constructed last.
    debug_sink = this;
}

DebugLines::~DebugLines()
{
    // Messages arriving after this point are no longer recorded.
    debug_sink = nullptr;
    qInstallMessageHandler(former);
}

} // namespace gui_test
