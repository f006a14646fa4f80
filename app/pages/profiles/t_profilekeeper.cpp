#include "pages/profiles/t_profilekeeper.h"

#include "common/t_commonfcns.h"
#include "pages/profiles/t_editableprofilekeeper.h"

#include "script/zr_scmd_profile.h"

#include <QDebug>

#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_ProfileCaption;

namespace {

// The protocol's value of a pair of script types, or none for an unknown protocol.
T_ProfileKeeper::E_ProfileScriptType by_protocol(E_Protocols protocol, T_ProfileKeeper::E_ProfileScriptType dlms,
                                                 T_ProfileKeeper::E_ProfileScriptType gost)
{
    switch (protocol) {
    case C_Prot_DLMS:
        return dlms;
    case C_Prot_GOST:
        return gost;
    default:
        return T_ProfileKeeper::C_PST_None;
    }
}

// The container of a type for a const or a changing store; null for a type without one.
template <class TKeeper>
auto container_of(TKeeper& keeper, E_ProfileType type) -> decltype(&keeper.profiles)
{
    switch (type) {
    case C_ProfType_Profiles_P0:
    case C_ProfType_Profiles_P1:
        return &keeper.profiles;
    case C_ProfType_Archives_P0:
    case C_ProfType_Archives_P1:
        return &keeper.archives;
    case C_ProfType_Journals_P0:
    case C_ProfType_Journals_P1:
        return &keeper.journals;
    case C_ProfType_CMJournals:
        return &keeper.cm_journals;
    case C_ProfType_LCDMain_P0:
    case C_ProfType_LCDMain_P1:
        return &keeper.lcd_main_lists;
    case C_ProfType_LCDButton_P0:
    case C_ProfType_LCDButton_P1:
        return &keeper.lcd_button_lists;
    default:
        return nullptr;
    }
}

} // namespace

// ================= profile object =================

T_ProfileObject::T_ProfileObject(QString full_name, QString short_name)
    : full_name(std::move(full_name)), short_name(std::move(short_name))
{
}

T_ProfileObject T_ProfileObject::absent()
{
    T_ProfileObject profile;
    profile.info_state = C_Info_Absent;
    return profile;
}

// ================= store =================

T_ProfileKeeper::T_ProfileKeeper(QWidget* widget)
    : editable_keeper(std::make_unique<T_EditableProfileKeeper>()), parent_widget(widget)
{
}

T_ProfileKeeper::~T_ProfileKeeper() = default;

T_ProfileKeeper::E_ProfileScriptType T_ProfileKeeper::to_update_prfls_script_type(E_ProfileType type)
{
    switch (type) {
    case C_ProfType_Profiles_P0:
        return C_PST_Rows_Profiles_P0;
    case C_ProfType_Profiles_P1:
        return C_PST_Rows_Profiles_P1;
    case C_ProfType_Archives_P0:
        return C_PST_Rows_Archives_P0;
    case C_ProfType_Archives_P1:
        return C_PST_Rows_Archives_P1;
    case C_ProfType_Journals_P0:
        return C_PST_Rows_Journals_P0;
    case C_ProfType_Journals_P1:
        return C_PST_Rows_Journals_P1;
    case C_ProfType_CMJournals:
        return C_PST_Rows_CMJournals;
    case C_ProfType_LCDMain_P0:
        return C_PST_Rows_LCDMain_P0;
    case C_ProfType_LCDMain_P1:
        return C_PST_Rows_LCDMain_P1;
    case C_ProfType_LCDButton_P0:
        return C_PST_Rows_LCDButton_P0;
    case C_ProfType_LCDButton_P1:
        return C_PST_Rows_LCDButton_P1;
    default:
        return C_PST_None;
    }
}

// The button display lists have no composition type of their own.
T_ProfileKeeper::E_ProfileScriptType T_ProfileKeeper::to_update_info_script_type(E_ProfileType type)
{
    switch (type) {
    case C_ProfType_Profiles_P0:
        return C_PST_Info_Profiles_P0;
    case C_ProfType_Profiles_P1:
        return C_PST_Info_Profiles_P1;
    case C_ProfType_Archives_P0:
        return C_PST_Info_Archives_P0;
    case C_ProfType_Archives_P1:
        return C_PST_Info_Archives_P1;
    case C_ProfType_Journals_P0:
        return C_PST_Info_Journals_P0;
    case C_ProfType_Journals_P1:
        return C_PST_Info_Journals_P1;
    case C_ProfType_CMJournals:
        return C_PST_Info_CMJournals;
    case C_ProfType_LCDMain_P0:
        return C_PST_Info_LCDMain_P0;
    case C_ProfType_LCDMain_P1:
        return C_PST_Info_LCDMain_P1;
    default:
        return C_PST_None;
    }
}

T_ProfileKeeper::E_ProfileScriptType T_ProfileKeeper::to_update_cptr_script_type(E_Protocols protocol)
{
    return by_protocol(protocol, C_PST_Captured_P0, C_PST_Captured_P1);
}

T_ProfileKeeper::E_ProfileScriptType T_ProfileKeeper::to_update_cur_cptr_script_type(E_Protocols protocol)
{
    return by_protocol(protocol, C_PST_CurCaptured_P0, C_PST_CurCaptured_P1);
}

T_ProfileKeeper::E_ProfileScriptType T_ProfileKeeper::to_write_script_type(E_Protocols protocol)
{
    return by_protocol(protocol, C_PST_Write_P0, C_PST_Write_P1);
}

// ================= registration =================

void T_ProfileKeeper::add_unit_captions(E_ProfileType type, const QString& unit,
                                        const std::vector<T_ProfileCaption>& list)
{
    T_ProfileMap map;
    // A later caption of the same logical name replaces the earlier one.
    for (const T_ProfileCaption& caption : list)
        map.insert(QString::fromStdWString(caption.LN.GetAsDecString()),
                   T_ProfileObject(QString::fromStdWString(caption.FullName),
                                   QString::fromStdWString(caption.ShortName)));
    get_container(type)->insert(unit, map);
}

void T_ProfileKeeper::add_unit_profiles(const QString& unit, const std::vector<T_ProfileCaption>& list)
{
    add_unit_captions(C_ProfType_Profiles_P0, unit, list);
}

void T_ProfileKeeper::add_unit_archives(const QString& unit, const std::vector<T_ProfileCaption>& list)
{
    add_unit_captions(C_ProfType_Archives_P0, unit, list);
}

void T_ProfileKeeper::add_unit_journals(const QString& unit, const std::vector<T_ProfileCaption>& list)
{
    add_unit_captions(C_ProfType_Journals_P0, unit, list);
}

void T_ProfileKeeper::add_unit_editabe_profiles(const QString& unit,
                                                const std::vector<Korvel::Elmeter::TSPS_EditableProfileItem>& list)
{
    editable_keeper->add_unit_editabe_profiles(unit, list);
}

void T_ProfileKeeper::add_unit_lcd_main(const QString& unit)
{
    lcd_main_lists.insert(unit, T_ProfileMap());
}

void T_ProfileKeeper::add_unit_lcd_btn(const QString& unit)
{
    lcd_button_lists.insert(unit, T_ProfileMap());
}

void T_ProfileKeeper::rm_unit(const QString& unit)
{
    for (T_ProfileContainer* container :
         {&profiles, &archives, &journals, &cm_journals, &lcd_main_lists, &lcd_button_lists})
        container->remove(unit);
    editable_keeper->rm_unit(unit);
}

// ================= queries =================

const T_ProfileContainer* T_ProfileKeeper::cget_container(E_ProfileType type) const
{
    return container_of(*this, type);
}

T_ProfileContainer* T_ProfileKeeper::get_container(E_ProfileType type)
{
    return container_of(*this, type);
}

const T_ProfileObject* T_ProfileKeeper::find_profile(const QString& unit, const QString& log_name,
                                                     E_ProfileType type) const
{
    const T_ProfileContainer* container = cget_container(type);
    if (!container) {
        qDebug() << "Передан неизвестный тип профиля" << static_cast<int>(type);
        return nullptr;
    }
    const auto unit_it = container->constFind(unit);
    if (unit_it == container->cend())
        return nullptr;
    const auto profile_it = unit_it->constFind(log_name);
    return profile_it == unit_it->cend() ? nullptr : &*profile_it;
}

bool T_ProfileKeeper::has_profile_info(const QString& unit, QString log_name, E_ProfileType type) const
{
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    return profile && profile->info_state == T_ProfileObject::C_Info_Known;
}

bool T_ProfileKeeper::has_profile_rows(const QString& unit, QString log_name, E_ProfileType type) const
{
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    return profile && profile->info_state == T_ProfileObject::C_Info_Known && !profile->time_stamps.isEmpty();
}

T_ProfileObject T_ProfileKeeper::get_profile_info(const QString& unit, QString log_name, E_ProfileType type) const
{
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    return profile ? *profile : T_ProfileObject::absent();
}

int T_ProfileKeeper::get_profile_period(const QString& unit, QString log_name, E_ProfileType type) const
{
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    return profile ? profile->period_min : 0;
}

QStringList T_ProfileKeeper::get_profile_info_names(const QString& unit, QString log_name, E_ProfileType type) const
{
    QStringList names;
    if (const T_ProfileObject* profile = find_profile(unit, log_name, type))
        for (const T_ProfileSubObject& column : profile->sub_objects)
            names << column.full_name;
    return names;
}

QStringList T_ProfileKeeper::get_profile_info_names_lognames(const QString& unit, QString log_name,
                                                             E_ProfileType type,
                                                             const T_DataViewCustomStruct& view) const
{
    QStringList headers;
    if (const T_ProfileObject* profile = find_profile(unit, log_name, type))
        for (const T_ProfileSubObject& column : profile->sub_objects)
            if (!column.is_time_stamp)
                headers << column.full_name + '\n' + column.logical_name + '\n' + get_edizm(view, column.scaler);
    return headers;
}

QString T_ProfileKeeper::get_edizm(const T_DataViewCustomStruct& view, const Korvel::Elmeter::T_DLMS_Scaler& scaler)
{
    return T_CommonFcns::to_edizm_str(view, scaler);
}

// ================= results =================

void T_ProfileKeeper::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                                        QVariant field)
{
    qDebug() << "script_has_result";
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // The profile commands lead the script; a write command is a read command too.
    QVector<QString> log_names;
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const auto* command = dynamic_cast<const Korvel::Elmeter::T_ScriptCmd_GetProfile*>(script.GetItemOnIndex(i));
        if (!command)
            break;
        log_names << QString::fromStdWString(command->LN.GetAsDecString());
    }
    emit device_updated(unit, log_names, script_type, field, waiter);
}

void T_ProfileKeeper::script_failed()
{
    script_type = C_PST_None;
    profile_type = C_ProfType_None;
    captured_pending = false;
    write_pending = false;
}

} // namespace Korvel::GUI
