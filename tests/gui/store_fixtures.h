#pragma once

// The profile store with units and read profiles, for the tests of the store and of the pages that read
// it: units registered from caption lists as the unit frame registers them, and profiles put into the
// store as a read of their composition and rows leaves them.

#include "pages/profiles/t_profilekeeper.h"

#include "values/zr_meterstructs.h"
#include "reference/zr_supportsys_editprofile.h"
#include "zr_datetime.h"
#include "zr_variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace gui_test {

// Two load profiles and three journals of a unit, by logical name.
const QString main_profile = QStringLiteral("1.0.99.1.0.255");
const QString second_profile = QStringLiteral("1.0.99.2.0.255");
const QString voltage_journal = QStringLiteral("0.0.99.98.0.255");
const QString current_journal = QStringLiteral("0.0.99.98.1.255");
const QString clock_journal = QStringLiteral("0.0.99.98.2.255");

// Cells and scalers as the engine hands them in a profile's rows.
Korvel::Elmeter::T_DLMS_Scaler scaler_of(Korvel::Elmeter::E_COSEM_Unit edizm);
Korvel::System::TVariant uint_cell(uint64_t value);
Korvel::System::TVariant real_cell(double value); // three decimals
Korvel::System::TVariant text_cell(const std::wstring& value);
Korvel::System::TVariant time_cell(const Korvel::System::TDateTime& value);

struct S_Caption {
    const wchar_t* obis;
    const wchar_t* full_name;
    const wchar_t* short_name;
};

// Caption lists as the reference data gives them.
std::vector<Korvel::Elmeter::T_ProfileCaption> captions(std::initializer_list<S_Caption> list);

// What the unit frame hands the store for a unit.
struct S_UnitLists {
    std::vector<Korvel::Elmeter::T_ProfileCaption> profiles;
    std::vector<Korvel::Elmeter::T_ProfileCaption> archives;
    std::vector<Korvel::Elmeter::T_ProfileCaption> journals;
    std::vector<Korvel::Elmeter::TSPS_EditableProfileItem> editable;
};

// Registers the unit in the frame's order.
void register_unit(Korvel::GUI::T_ProfileKeeper& keeper, const QString& unit, const S_UnitLists& lists);

// One profile as a read of its composition and rows brings it.
struct S_ProfileRead {
    struct S_Column {
        const wchar_t* obis;
        int class_id;
        QString full_name;
        Korvel::Elmeter::T_DLMS_Scaler scaler;
        bool is_event_code = false;
    };

    QString log_name;
    uint64_t period_sec = 0;
    uint32_t entries_used = 0;
    uint32_t entries_max = 0;
    std::vector<S_Column> columns; // attribute 2 each
    // One cell per column: the clock's a date-time, the operating time's an unsigned number.
    std::vector<std::vector<Korvel::System::TVariant>> rows;
};

// Clock, operating time and one energy register, the columns of a load profile.
std::vector<S_ProfileRead::S_Column> load_profile_columns();
// A row of load_profile_columns().
std::vector<Korvel::System::TVariant> load_profile_row(const Korvel::System::TDateTime& stamp, uint64_t operating,
                                                       uint64_t energy);

// Puts the read into the container of the type as a result of that type stores it; nothing for a unit the
// container does not hold. True when stored.
bool inject_read(Korvel::GUI::T_ProfileKeeper& keeper, const QString& unit, Korvel::GUI::E_ProfileType type,
                 const S_ProfileRead& read);

// The store's registrations as lines like a stand-in's record: "add_unit_profiles|U" and the like when a
// unit enters a registration's container, "rm_unit|U" when it has left all of them. Each look tells what
// changed since the last one.
class StoreRegistrations {
public:
    explicit StoreRegistrations(const Korvel::GUI::T_ProfileKeeper& keeper);
    QStringList changes();

private:
    // The units of each registration, in the frame's order.
    std::vector<QStringList> units() const;

    const Korvel::GUI::T_ProfileKeeper& keeper;
    std::vector<QStringList> known;
};

// The Qt debug lines written while it lives.
class DebugLines {
public:
    DebugLines();
    ~DebugLines();
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    // The lines that contain the text.
    QStringList with(const QString& text) const { return lines.filter(text); }

    QStringList lines;

private:
    QtMessageHandler former;
};

} // namespace gui_test
