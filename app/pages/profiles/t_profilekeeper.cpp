/*
 * A store of meter profiles, kept per profile type, unit and logical name, together with the
 * scripts that read or write them and the views built from what they hold. Registration puts each
 * unit's map into one of six containers. update_info, update, update_captured,
 * update_current_captured and write build a meter script and send it through has_script_request,
 * with an S_Request carried in a QVariant. script_has_result takes that QVariant back and folds
 * each command's parts into the store. The stored columns and rows then fill QTableWidgets, a
 * combined journal and xlsx books. send keeps the last request's types and pending flags in
 * members until script_failed resets them.
 */
#include "pages/profiles/t_profilekeeper.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_xlsxdocument.h"
#include "pages/profiles/t_editableprofilekeeper.h"

#include "script/zr_scmd_profile.h"
#include "values/zr_meterenums.h"
#include "zr_error.h"

#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_ProfileCaption;

namespace {

// The protocol's value of a pair of script types, or none for an unknown protocol.
T_ProfileKeeper::E_ProfileScriptType by_protocol(E_Protocols protocol, T_ProfileKeeper::E_ProfileScriptType dlms,
                                                 T_ProfileKeeper::E_ProfileScriptType gost)
{
    // Only DLMS and GOST pick one of the pair; any other protocol gives C_PST_None.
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
    // One template serves the const and the changing store: for a const keeper, decltype of
    // &keeper.profiles is a pointer to const. P0 and P1 of a kind share one container, so
    // C_ProfType_Archives_P1 and C_ProfType_Archives_P0 both give &archives.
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

// A reason that says the meter's answer came but its form could not be taken, unlike a failed exchange.
bool answer_not_taken(Korvel::System::E_ErrorCode reason)
{
    using namespace Korvel::System;
    // These four reasons count as a meter answer that was received but not taken; any other reason
    // is reported as data not received.
    return reason == C_ERC_Parse || reason == C_ERC_DataFormat || reason == C_ERC_InvalidData ||
           reason == C_ERC_Convert;
}

} // namespace

// ================= profile object =================

T_ProfileObject::T_ProfileObject(QString full_name, QString short_name)
    : full_name(std::move(full_name)), short_name(std::move(short_name))
{
}

// get_profile_info returns this for a profile the store lacks, so a caller can test info_state
// instead of testing for null.
T_ProfileObject T_ProfileObject::absent()
{
    T_ProfileObject profile;
    profile.info_state = C_Info_Absent;
    return profile;
}

QString T_ProfileObject::shown_name() const
{
    // An empty short name falls back to the full name.
    return short_name.isEmpty() ? full_name : short_name;
}

// Copies only what the capture item carries; columns_to_container sets the clock, operating-time
// and mandatory flags afterwards.
T_ProfileSubObject T_ProfileSubObject::from_capture_item(const Korvel::Elmeter::T_MeterValue_ProfileColumns::S_Item& item)
{
    T_ProfileSubObject column;
    column.class_id = item.ColObject.ICID;
    column.attribute = item.ColObject.AttrNo;
    column.logical_name = QString::fromStdWString(item.ColObject.LN.GetAsDecString());
    column.full_name = QString::fromStdWString(item.FullName);
    column.scaler = item.Scaler;
    column.physical_type = T_EditableProfileKeeper::get_phys_type(item.Scaler.Edizm);
    column.is_event_code = item.IsEventCode;
    return column;
}

// ================= store =================

T_ProfileKeeper::T_ProfileKeeper(QWidget* widget)
    : editable_keeper(std::make_unique<T_EditableProfileKeeper>()), parent_widget(widget)
{
}

T_ProfileKeeper::~T_ProfileKeeper() = default;

// Any type outside the list, including C_ProfType_None, gives C_PST_None.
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
    // The map is built anew, so registering a unit again replaces its whole map, including any
    // columns and rows already read.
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
    // Registration always uses the P0 type; P1 maps to the same container, so one map serves both
    // protocols.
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
    // Editable profiles live in their own keeper and never in these containers.
    editable_keeper->add_unit_editabe_profiles(unit, list);
}

void T_ProfileKeeper::add_unit_lcd_main(const QString& unit)
{
    // An LCD list starts empty; result_profile adds a profile to it the first time a result names
    // one.
    lcd_main_lists.insert(unit, T_ProfileMap());
}

void T_ProfileKeeper::add_unit_lcd_btn(const QString& unit)
{
    lcd_button_lists.insert(unit, T_ProfileMap());
}

void T_ProfileKeeper::rm_unit(const QString& unit)
{
    // Removing a unit that was never registered changes nothing.
    for (T_ProfileContainer* container :
         {&profiles, &archives, &journals, &cm_journals, &lcd_main_lists, &lcd_button_lists})
        container->remove(unit);
    editable_keeper->rm_unit(unit);
}

// ================= queries =================

const T_ProfileContainer* T_ProfileKeeper::cget_container(E_ProfileType type) const
{
    // Null for a type without a container; callers test for that before reading.
    return container_of(*this, type);
}

T_ProfileContainer* T_ProfileKeeper::get_container(E_ProfileType type)
{
    return container_of(*this, type);
}

const T_ProfileObject* T_ProfileKeeper::find_profile(const QString& unit, const QString& log_name,
                                                     E_ProfileType type) const
{
    // Null for an unknown type, a unit without a map, or a name the unit's map lacks.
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
    // A profile counts as known once any part of it was read or written.
    return profile && profile->info_state == T_ProfileObject::C_Info_Known;
}

bool T_ProfileKeeper::has_profile_rows(const QString& unit, QString log_name, E_ProfileType type) const
{
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    // Rows also need at least one time stamp; a known profile with an empty buffer has none.
    return profile && profile->info_state == T_ProfileObject::C_Info_Known && !profile->time_stamps.isEmpty();
}

T_ProfileObject T_ProfileKeeper::get_profile_info(const QString& unit, QString log_name, E_ProfileType type) const
{
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    // A copy, so later results never change what the caller holds.
    return profile ? *profile : T_ProfileObject::absent();
}

int T_ProfileKeeper::get_profile_period(const QString& unit, QString log_name, E_ProfileType type) const
{
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    // Minutes, clamped to 16 bits when stored; 0 for a missing profile.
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
    // Clock columns are left out, as the table labels each row with its time. Each header has
    // three lines, the full name, the logical name and the unit text that this view gives for the
    // scaler, so the headers line up with the non-clock columns of fill_rows.
    QStringList headers;
    if (const T_ProfileObject* profile = find_profile(unit, log_name, type))
        for (const T_ProfileSubObject& column : profile->sub_objects)
            if (!column.is_time_stamp)
                headers << column.full_name + '\n' + column.logical_name + '\n' + get_edizm(view, column.scaler);
    return headers;
}

QString T_ProfileKeeper::log_name_text(const Korvel::Elmeter::TObis& obis)
{
    return QString::fromStdWString(obis.GetAsDecString());
}

QString T_ProfileKeeper::get_edizm(const T_DataViewCustomStruct& view, const Korvel::Elmeter::T_DLMS_Scaler& scaler)
{
    return T_CommonFcns::to_edizm_str(view, scaler);
}

QString T_ProfileKeeper::cell_tool_tip(const Korvel::System::TVariant& cell, const QString& row_shape)
{
    // A showable cell's tip is only its row's reshape text, which may be empty.
    if (!T_CommonFcns::cannot_show(cell))
        return row_shape;
    // A placeholder says why it is empty; anything else shows what the meter sent.
    const QString why = cell.GetTag() == Korvel::System::TVariant::Tag_Unknown
                            ? QString::fromStdWString(cell.Details)
                            : QStringLiteral("Значение счётчика: ") + QString::fromStdWString(cell.GetFrStr());
    // The cell's reason comes first and the row's text follows on a line of its own.
    return row_shape.isEmpty() ? why : why + '\n' + row_shape;
}

QString T_ProfileKeeper::not_read_reason(const Korvel::Elmeter::T_MeterValueBase& value)
{
    // A bad value is checked first as a meter answer, then as an answer not taken, and only after
    // that reported as not received, with the error's text in brackets.
    switch (value.Status) {
    case Korvel::Elmeter::C_MVS_Bad: {
        const QString reason = QString::fromStdWString(Korvel::System::TError::GetErrText(value.BadReason));
        if (Korvel::Elmeter::IsMeterAnswer_DataAccessResult(value.BadReason))
            return meter_answer(value.BadReason);
        if (answer_not_taken(value.BadReason))
            return QStringLiteral("ответ счётчика не удалось разобрать (%1)").arg(reason);
        return QStringLiteral("данные не получены (%1)").arg(reason);
    }
    case Korvel::Elmeter::C_MVS_NotSupported:
        return QStringLiteral("не поддерживается");
    case Korvel::Elmeter::C_MVS_AccessDenied:
        return QStringLiteral("доступ запрещён");
    case Korvel::Elmeter::C_MVS_NULL:
        return QStringLiteral("счётчик передал пустое значение");
    default:
        return QStringLiteral("счётчик не передал значение");
    }
}

QString T_ProfileKeeper::meter_answer(Korvel::System::E_ErrorCode code)
{
    return QStringLiteral("ответ счётчика «%1»").arg(QString::fromStdWString(Korvel::System::TError::GetErrText(code)));
}

// A refusal comes as a device error whose sub code is the meter's answer, or as the answer's own code.
QString T_ProfileKeeper::failure_reason(const Korvel::System::TError& error)
{
    // An error without items gives an empty reason.
    const Korvel::System::TError::Item* last = error.GetLastItem();
    if (!last)
        return QString();
    // For an external device error the sub code is tested as the meter's answer; for anything else
    // the main code is. If neither is an answer, the whole error's text is used.
    const Korvel::System::E_ErrorCode answer =
        last->MainCode == Korvel::System::C_ERC_ExtDevice ? last->SubCode : last->MainCode;
    if (Korvel::Elmeter::IsMeterAnswer_DataAccessResult(answer))
        return meter_answer(answer);
    return QString::fromStdWString(error.GetFrStr());
}

// ================= requests =================

namespace {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_ProfileColumns;
using Korvel::Elmeter::T_MeterValue_ProfileRows;
using Korvel::Elmeter::T_ScriptCmd_GetProfile;
using Korvel::Elmeter::T_ScriptCmd_SetProfile;
using Korvel::Elmeter::TObis;
using T_Selector = T_MeterValue_ProfileRows::S_Selector;

// Debug text for a profile type without a container.
const char* const unknown_type_txt = "Передан неизвестный тип профиля:";
const QString rows_mismatched_txt =
    QStringLiteral("Строки профиля не совпали со списком захвата (недостающие значения показаны как «нет значения», "
                   "лишние отброшены):");

// A new command of the class at the end of the script; null, with a debug line, when none can be made.
template <class TCommand>
TCommand* add_command(T_MeterScript& script, Korvel::Elmeter::E_ScriptCmdTag tag)
{
    // The cast checks that AddNewItem made a command of the class that was asked for.
    auto* command = dynamic_cast<TCommand*>(script.AddNewItem(tag));
    if (!command)
        qDebug() << "Ошибка создания команды скрипта на получение профилей";
    return command;
}

// A read command of the named profile; null when the name is no logical name or no command can be made.
T_ScriptCmd_GetProfile* add_read(T_MeterScript& script, const QString& log_name)
{
    TObis ln;
    // A name that does not parse as a decimal logical name adds no command.
    if (!ln.SetFromDecString(log_name.toStdWString())) {
        qDebug() << "Не могу разобрать логическое имя профиля" << log_name;
        return nullptr;
    }
    auto* command = add_command<T_ScriptCmd_GetProfile>(script, Korvel::Elmeter::C_SCTag_GetProfile);
    if (command)
        command->LN = ln;
    return command;
}

// The last count of the entries in use, counted from 1; none when there is nothing to read.
bool last_entries(uint32_t used, unsigned int count, T_Selector& selector)
{
    // Entries are numbered from 1. With used 100 and count 30 the range is 71 to 100. With used 20
    // and count 30 it is 1 to 20, and used 30 with count 30 gives 1 to 30.
    if (used == 0 || count == 0)
        return false;
    selector.ToRow = used;
    selector.FromRow = used < count ? 1 : used - count + 1;
    return true;
}

// The request a result came with; none for a value that no request of the store made.
std::optional<T_ProfileKeeper::S_Request> request_of(const QVariant& field)
{
    // The type check keeps a QVariant from any other sender from being read as a request.
    if (field.userType() != qMetaTypeId<T_ProfileKeeper::S_Request>())
        return std::nullopt;
    return field.value<T_ProfileKeeper::S_Request>();
}

// What a write of the part left: asked for and not done is a failure, whatever step stopped it.
bool written(const Korvel::Elmeter::T_MeterValueBase& value, const Korvel::Elmeter::T_ScriptCmdResult& result)
{
    // A part counts as written only if it was asked for and the command's whole write step ended
    // in complete success.
    return value.WriteMode != 0 && result.Result == Korvel::Elmeter::C_ResSum_CompleteSuccess;
}

bool refused(const Korvel::Elmeter::T_MeterValueBase& value, const Korvel::Elmeter::T_ScriptCmdResult& result)
{
    // A part that was not asked for is neither written nor refused.
    return value.WriteMode != 0 && !written(value, result);
}

// Why a read of the profile gave none of it: the reason of the first part asked for that the meter refused or
// sent in a form not taken; empty when a part came.
QString command_failure(const T_ScriptCmd_GetProfile& command)
{
    // The order sets whose reason is reported: with the capture list and the rows both failed, the
    // capture list's reason wins.
    const std::initializer_list<const Korvel::Elmeter::T_MeterValueBase*> parts{
        &command.Rows.ProfileColumns, &command.Rows, &command.Period, &command.EntryUse, &command.EntryMax};
    const auto asked = [](const Korvel::Elmeter::T_MeterValueBase* part) { return part->ReadMode != 0; };
    // If any asked part came back good, the read is no failure, even when other parts failed.
    if (std::any_of(parts.begin(), parts.end(), [&](const auto* part) { return asked(part) && part->IsGood(); }))
        return QString();
    const auto failed = std::find_if(parts.begin(), parts.end(),
                                     [&](const auto* part) { return asked(part) && !part->IsEmpty(); });
    // Empty as well when every asked part is still empty.
    return failed == parts.end() ? QString() : T_ProfileKeeper::not_read_reason(**failed);
}

} // namespace

void T_ProfileKeeper::send(const QString& unit, T_MeterScript& script, QWidget* waiter, const S_Request& request)
{
    // An empty script goes nowhere: the caller is told it finished, with no request, and the
    // members keep their values.
    if (script.GetCount() == 0) {
        emit script_finished(unit, QVariant());
        return;
    }
    // The types describe only the last request sent. The pending flags are ORed in, and among the
    // methods here only script_failed clears them.
    script_type = request.script_type;
    profile_type = request.profile_type;
    captured_pending = captured_pending || request.captured;
    write_pending = write_pending || request.write;
    qDebug() << "Profile keeper. Указатель на скрипт:" << static_cast<const void*>(&script);
    // The request comes back as the field of script_has_result.
    emit has_script_request(unit, &script, waiter, QVariant::fromValue(request));
}

void T_ProfileKeeper::update_info(const QString& unit, QWidget* waiter, const QVector<QString>& log_names,
                                  E_ProfileType type)
{
    // An unknown type or an unregistered unit ends the request at once, and the caller still gets
    // script_finished.
    const T_ProfileContainer* container = cget_container(type);
    if (!container) {
        qDebug() << "Передан неизвестный тип профиля" << static_cast<int>(type);
        emit script_finished(unit, QVariant());
        return;
    }
    const auto unit_it = container->constFind(unit);
    if (unit_it == container->cend()) {
        qDebug() << "Нет контейнера профилей для текущего устройства";
        emit script_finished(unit, QVariant());
        return;
    }
    T_MeterScript script;
    for (const QString& log_name : log_names) {
        // A name that is not registered for the unit, or does not parse, stops the loop; the
        // commands already added are still sent.
        T_ScriptCmd_GetProfile* command = unit_it->contains(log_name) ? add_read(script, log_name) : nullptr;
        if (!command)
            break;
        // The capture list, period and entries; no rows, no sorting, no display settings.
        for (Korvel::Elmeter::T_MeterValueBase* value :
             std::initializer_list<Korvel::Elmeter::T_MeterValueBase*>{
                 &command->Rows, &command->SortMethod, &command->SortObject, &command->LCD_ButtonAction,
                 &command->LCD_LightMode, &command->LCD_ButtonDelaySec, &command->LCD_FS_TermCover,
                 &command->LCD_FS_CaseCover, &command->LCD_FS_Magnetic, &command->LCD_FS_CoverRem})
            value->ReadMode = 0;
    }
    // Neither captured nor write, so the result goes to scipt_to_info_container.
    send(unit, script, waiter, {type, to_update_info_script_type(type), false, false});
}

void T_ProfileKeeper::update(const QString& unit, QWidget* waiter, const QVector<QString>& log_names,
                             E_ProfileType type, const T_Selector& selector, unsigned int count)
{
    // Only an unknown type ends the call here; a missing unit stops the loop at once, so send gets
    // an empty script and reports it finished.
    const T_ProfileContainer* container = cget_container(type);
    if (!container) {
        qDebug() << unknown_type_txt << static_cast<int>(type);
        emit script_finished(unit, QVariant());
        return;
    }
    const auto unit_it = container->constFind(unit);
    T_MeterScript script;
    for (const QString& log_name : log_names) {
        if (unit_it == container->cend() || !unit_it->contains(log_name))
            break;
        // Each profile gets its own copy, since the row range depends on that profile's
        // entries_used.
        T_Selector range = selector;
        if (selector.SelectorType == T_Selector::C_ByRows) {
            // Each profile's own entries; a profile with none, or a count of none, has nothing to read.
            if (!last_entries(unit_it->value(log_name).entries_used, count, range))
                continue;
            qDebug() << "в методе update хранилища профилей обновляю строки с " << range.FromRow << "по "
                     << range.ToRow;
        }
        T_ScriptCmd_GetProfile* command = add_read(script, log_name);
        if (!command)
            break;
        // Only the fields of the chosen selector type are copied; the others keep the command's
        // defaults.
        command->Rows.Selector.SelectorType = selector.SelectorType;
        if (selector.SelectorType == T_Selector::C_ByDate) {
            command->Rows.Selector.FromDate = selector.FromDate;
            command->Rows.Selector.ToDate = selector.ToDate;
        } else if (selector.SelectorType == T_Selector::C_ByRows) {
            command->Rows.Selector.FromRow = range.FromRow;
            command->Rows.Selector.ToRow = range.ToRow;
        }
    }
    send(unit, script, waiter, {type, to_update_prfls_script_type(type), false, false});
}

void T_ProfileKeeper::update_captured(const QString& unit, const QVector<QString>& log_names, QWidget* waiter,
                                      E_Protocols protocol, E_ProfileType type)
{
    // The container is not checked here, and a name that fails to parse stops the loop, as in the
    // other reads.
    T_MeterScript script;
    for (const QString& log_name : log_names) {
        T_ScriptCmd_GetProfile* command = add_read(script, log_name);
        if (!command)
            break;
        // Everything but the rows is read; captured is set, so the result goes to the editable
        // keeper.
        command->Rows.ReadMode = 0;
    }
    send(unit, script, waiter, {type, to_update_cptr_script_type(protocol), true, false});
}

void T_ProfileKeeper::update_current_captured(const QString& unit, const QVector<QString>& log_names,
                                              QWidget* waiter, E_Protocols protocol, E_ProfileType type)
{
    // The type must have a container, although the unit and the names are not checked.
    if (!cget_container(type)) {
        qDebug() << unknown_type_txt << static_cast<int>(type);
        emit script_finished(unit, QVariant());
        return;
    }
    T_MeterScript script;
    for (const QString& log_name : log_names) {
        T_ScriptCmd_GetProfile* command = add_read(script, log_name);
        if (!command)
            break;
        // The period is switched on after the capture-list-only mode, so that call cannot turn it
        // off again.
        command->SetReadMode_OnlyCaptureList();
        command->Period.ReadMode = 1;
    }
    send(unit, script, waiter, {type, to_update_cur_cptr_script_type(protocol), false, false});
}

void T_ProfileKeeper::write(const QString& unit, const T_ProfileObject& profile, QWidget* waiter,
                            E_Protocols protocol, E_ProfileType type)
{
    T_MeterScript script;
    TObis ln;
    // An unparsable logical name leaves command null and the write is refused below.
    auto* command = ln.SetFromDecString(profile.log_name.toStdWString())
                        ? add_command<T_ScriptCmd_SetProfile>(script, Korvel::Elmeter::C_SCTag_SetProfile)
                        : nullptr;
    // The meter's capture period is 32 bits wide: a longer one is never cut to another period.
    if (!command || profile.period_sec > UINT32_MAX) {
        qDebug() << "Запись профиля невозможна:" << profile.log_name << profile.period_sec;
        emit script_finished(unit, QVariant());
        return;
    }
    command->LN = ln;
    qDebug() << "Запись периода захвата: [" << profile.write_period << "] Запись списка захвата: "
             << "[" << profile.write_capture_list << "]";
    // A reference into the command, so items added below can get the page's names and scalers.
    T_MeterValue_ProfileColumns& columns = command->Rows.ProfileColumns;
    if (profile.write_capture_list) {
        command->EnableWrite_CaptureObject();
        qDebug() << "Начинаю формировать список объектов захвата команды записи профиля.";
        int number = 0;
        for (const T_ProfileSubObject& column : profile.sub_objects) {
            qDebug() << ++number << ". [" << column.logical_name << "]. Класс: [" << column.class_id
                     << "]. Атрибут: [" << column.attribute << "]";
            // The class id is cast to 16 bits and the attribute to 8 bits, the widths
            // AddCaptureObject takes.
            command->AddCaptureObject(TObis(column.logical_name.toStdWString()),
                                      static_cast<uint16_t>(column.class_id), static_cast<uint8_t>(column.attribute),
                                      true);
            // What the page knows of the column, so that the store keeps it once the meter took the list.
            T_MeterValue_ProfileColumns::S_Item& item = columns.Items.back();
            item.FullName = column.full_name.toStdWString();
            item.Scaler = column.scaler;
            item.IsEventCode = column.is_event_code;
        }
    } else {
        // No capture list is written, and written() treats this part as never asked.
        columns.WriteMode = 0;
    }
    // The period is always set on the command, but its write is switched off below unless
    // write_period asks for it.
    command->SetCapturePeriod(static_cast<uint32_t>(profile.period_sec));
    if (!profile.write_period)
        command->Period.WriteMode = 0;
    // write is set, so the result comes back to set_script_to_container.
    send(unit, script, waiter, {type, to_write_script_type(protocol), false, true});
}

// ================= results =================

void T_ProfileKeeper::script_has_result(const QString& unit, T_MeterScript& script, QWidget* waiter, QVariant field)
{
    qDebug() << "script_has_result";
    // A script that failed as a whole stores nothing, and no device_updated is emitted.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // A field the store did not make gives a default request, which has no container type, so
    // result_profile stores nothing for it.
    const S_Request request = request_of(field).value_or(S_Request());
    // The profile commands lead the script; a write command is a read command too.
    QVector<QString> log_names;
    QStringList mismatched;
    // The loop stops at the first command that is not a profile read.
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const auto* command = dynamic_cast<const T_ScriptCmd_GetProfile*>(script.GetItemOnIndex(i));
        if (!command)
            break;
        log_names << log_name_text(command->LN);
        // The write cast is tried first: a write command would pass as a read as well and be
        // stored as one.
        if (const auto* write = dynamic_cast<const T_ScriptCmd_SetProfile*>(command))
            set_script_to_container(unit, *write, request);
        else if (request.captured)
            editable_keeper->get_scipt_to_cptr_container(unit, command, request.profile_type);
        else
            scipt_to_info_container(unit, *command, request, mismatched);
    }
    // Once per read; posted, as the result arrives inside the call-back queue's drain.
    if (!mismatched.isEmpty())
        T_CommonFcns::post_msg(QStringLiteral("Сообщение"), rows_mismatched_txt + '\n' + mismatched.join('\n'));
    // The pages know a request by its profile type.
    const QVariant page_field = request_of(field) ? QVariant(static_cast<int>(request.profile_type)) : field;
    // log_names lists every profile command of the script, in script order, whether or not
    // anything of it was stored.
    emit device_updated(unit, log_names, request.script_type, page_field, waiter);
}

T_ProfileObject* T_ProfileKeeper::result_profile(const QString& unit, const QString& log_name,
                                                 const S_Request& request)
{
    // Null for a type without a container or a unit that was never registered; results for those
    // are dropped.
    T_ProfileContainer* container = get_container(request.profile_type);
    if (!container) {
        qDebug() << "Передан неизвестный тип скрипта на получение данных профиля" << request.script_type;
        return nullptr;
    }
    const auto unit_it = container->find(unit);
    if (unit_it == container->end())
        return nullptr;
    // A profile first met in a result is known only once a part of it came back good.
    auto profile_it = unit_it->find(log_name);
    if (profile_it == unit_it->end())
        profile_it = unit_it->insert(log_name, T_ProfileObject());
    return &*profile_it;
}

void T_ProfileKeeper::scipt_to_info_container(const QString& unit, const T_ScriptCmd_GetProfile& command,
                                              const S_Request& request, QStringList& mismatched)
{
    const QString log_name = log_name_text(command.LN);
    T_ProfileObject* profile = result_profile(unit, log_name, request);
    if (!profile)
        return;
    // Each good part on its own marks the profile known. Period 900 s gives period_min 15, and
    // 4,000,000 s would give 66,666 minutes, which is clamped to 65,535.
    if (command.Period.IsGood()) {
        profile->period_sec = command.Period.Value;
        profile->period_min = static_cast<uint16_t>(std::min<uint64_t>(command.Period.Value / 60, UINT16_MAX));
        profile->profile_type = request.profile_type;
        profile->info_state = T_ProfileObject::C_Info_Known;
    }
    if (command.EntryMax.IsGood()) {
        // Counts beyond 32 bits are clamped to UINT32_MAX.
        profile->entries_max = static_cast<uint32_t>(std::min<uint64_t>(command.EntryMax.Value, UINT32_MAX));
        profile->info_state = T_ProfileObject::C_Info_Known;
    }
    if (command.EntryUse.IsGood()) {
        profile->entries_used = static_cast<uint32_t>(std::min<uint64_t>(command.EntryUse.Value, UINT32_MAX));
        profile->info_state = T_ProfileObject::C_Info_Known;
    }
    // log_name is set before columns_to_container, whose is_mandatory lookup reads it.
    profile->log_name = log_name;
    const T_MeterValue_ProfileRows& rows = command.Rows;
    const bool rows_read = rows.IsGood() && rows.ReadMode != 0;
    // A read that skipped the rows but got the capture list also rebuilds the columns.
    // rows_to_container then clears the stored rows and keeps only those this result carries.
    const bool columns_read = rows.Status == Korvel::Elmeter::C_MVS_Empty && rows.ProfileColumns.IsGood() &&
                              rows.ProfileColumns.ReadMode != 0;
    if (rows_read || columns_read) {
        // sources maps each kept column to its capture slot, and rows_to_container needs it to
        // pick the cells.
        const std::vector<std::size_t> columns = columns_to_container(*profile, unit, rows.ProfileColumns);
        const int reshaped = rows_to_container(*profile, rows, columns);
        // Gives a line such as "Name (ln): 3 шт.", counting the rows the library filled or cut.
        if (reshaped > 0)
            mismatched << profile->shown_name() + QStringLiteral(" (") + log_name + QStringLiteral("): ") +
                              QString::number(reshaped) + QStringLiteral(" шт.");
        profile->info_state = T_ProfileObject::C_Info_Known;
    }
    // Recomputed on every result, so an older failure is cleared by a read that got a part.
    profile->read_failure = command_failure(command);
    // A buffer refused after its capture list came is a failed read of rows, never an empty one.
    profile->rows_failure = rows.ReadMode != 0 && !rows.IsGood() ? not_read_reason(rows) : QString();
}

void T_ProfileKeeper::set_script_to_container(const QString& unit, const T_ScriptCmd_SetProfile& command,
                                              const S_Request& request)
{
    const T_MeterValue_ProfileColumns& columns = command.Rows.ProfileColumns;
    QStringList failed;
    // The reset of the buffer has a result of its own, separate from the capture list and the
    // period.
    const bool erased = command.WriteResult_ClearProfile.Result == Korvel::Elmeter::C_ResSum_CompleteSuccess;
    // The list is written after the buffer's reset: a refused list leaves the records erased all the same.
    if (refused(columns, command.WriteResult_CaptureObjects))
        failed << QStringLiteral("Список захвата") + (erased ? QStringLiteral(" (записи профиля стёрты)") : QString());
    if (refused(command.Period, command.WriteResult_CapturePeriod))
        failed << QStringLiteral("Период захвата");
    // One message per write command that had a refused part, posted before the store is touched.
    if (!failed.isEmpty())
        T_CommonFcns::post_msg(QStringLiteral("Сообщение"),
                               QStringLiteral("Не удалось записать: ") + '\n' + failed.join('\n'));

    const QString log_name = log_name_text(command.LN);
    T_ProfileObject* profile = result_profile(unit, log_name, request);
    if (!profile)
        return;
    profile->log_name = log_name;
    // Known even when every part was refused, since the profile's composition is at least set.
    profile->info_state = T_ProfileObject::C_Info_Known;
    // Only what the meter took: a refused part keeps what the store knew of it.
    if (written(columns, command.WriteResult_CaptureObjects))
        columns_to_container(*profile, unit, columns);
    // The buffer is emptied before a new capture list is written, even when the list is then refused.
    if (erased) {
        profile->time_stamps.clear();
        profile->operating_times.clear();
        profile->row_shapes.clear();
        for (T_ProfileSubObject& column : profile->sub_objects)
            column.values.clear();
    }
    // Seconds and minutes are set as in a read, with minutes clamped to 16 bits.
    if (written(command.Period, command.WriteResult_CapturePeriod)) {
        profile->period_sec = command.Period.Value;
        profile->period_min = static_cast<uint16_t>(std::min<uint64_t>(command.Period.Value / 60, UINT16_MAX));
        profile->profile_type = request.profile_type;
    }
}

std::vector<std::size_t> T_ProfileKeeper::columns_to_container(T_ProfileObject& profile, const QString& unit,
                                                               const T_MeterValue_ProfileColumns& columns) const
{
    static const TObis no_object;
    // The old columns go first, so a list read anew never keeps columns that are gone.
    profile.sub_objects.clear();
    // With capture slots [A, empty, B] the columns are [A, B] and sources is [0, 2].
    std::vector<std::size_t> sources;
    for (std::size_t i = 0; i < columns.Items.size(); ++i) {
        const T_MeterValue_ProfileColumns::S_Item& item = columns.Items[i];
        // An empty capture slot is no column.
        if (item.ColObject.LN == no_object)
            continue;
        T_ProfileSubObject column = T_ProfileSubObject::from_capture_item(item);
        column.is_time_stamp = columns.IsColumn_TS(static_cast<unsigned>(i));
        column.is_operating_time = columns.IsColumn_TOP(static_cast<unsigned>(i));
        // Reads profile.log_name, so callers set it before this call.
        column.is_mandatory = editable_keeper->is_mandatory(unit, profile.log_name, column.logical_name);
        profile.sub_objects << column;
        sources.push_back(i);
    }
    return sources;
}

int T_ProfileKeeper::rows_to_container(T_ProfileObject& profile, const T_MeterValue_ProfileRows& rows,
                                       const std::vector<std::size_t>& sources)
{
    // The rows are always replaced as a whole, never merged with earlier reads.
    profile.time_stamps.clear();
    profile.operating_times.clear();
    profile.row_shapes.clear();
    int reshaped = 0;
    const auto row_count = static_cast<int>(rows.Items.size());
    profile.time_stamps.reserve(row_count);
    profile.row_shapes.reserve(row_count);
    for (T_ProfileSubObject& column : profile.sub_objects)
        column.values.reserve(row_count);
    // The count includes empty slots, as the cells of a row line up with the capture slots and not
    // with the kept columns.
    const std::size_t items = rows.ProfileColumns.Items.size();
    for (const T_MeterValue_ProfileRows::TRow& row : rows.Items) {
        // A row of another width is dropped entirely, with no time stamp and no shape, so every
        // parallel vector stays row-aligned.
        if (row.Cells.size() != items) {
            qDebug() << "items != profile_columns";
            continue;
        }
        // The library has filled or cut the row to one cell per column already; the row keeps saying so.
        profile.row_shapes << QString::fromStdWString(row.GetFrStr_Reshape());
        reshaped += row.IsReshaped() ? 1 : 0;
        for (int c = 0; c < profile.sub_objects.size(); ++c) {
            T_ProfileSubObject& column = profile.sub_objects[c];
            // Picks the cell through sources, so the empty capture slots are skipped.
            const Korvel::System::TVariant& cell = row.Cells[sources[static_cast<std::size_t>(c)]];
            // A row without a valid time keeps its place, with an invalid time.
            if (column.is_time_stamp)
                profile.time_stamps << (row.TimeStamp.IsGood()
                                            ? T_CommonFcns::tdatetime_to_datetime(row.TimeStamp.Value)
                                            : QDateTime());
            if (column.is_operating_time)
                profile.operating_times << (row.TimeOper.IsGood() ? row.TimeOper.Value : 0);
            // Cells of other columns, and event cells that cannot be shown, are stored as they
            // came.
            if (!column.is_event_code || T_CommonFcns::cannot_show(cell)) {
                column.values << cell;
                continue;
            }
            const QVariant code = T_CommonFcns::tvariant_to_variant(cell);
            QString text;
            // Code 5 with event name X becomes the text "5. X". sort_value later finds ". " in
            // such a text and sorts by the id get_id takes from it. A code that does not convert
            // leaves an empty text.
            if (code.canConvert<QString>() && code.isValid())
                text = code.toString() + QStringLiteral(". ") + QString::fromStdWString(row.EventName);
            else
                qDebug() << "Не могу привести код события к строке";
            Korvel::System::TVariant named;
            named.Set_WStr(text.toStdWString());
            column.values << named;
        }
    }
    return reshaped;
}

// ================= tables =================

T_ProfileTableItem::T_ProfileTableItem(const QString& text, const QVariant& sort_value, Qt::Alignment alignment)
    : QTableWidgetItem(text)
{
    // The table sorts by this role, not by the text shown.
    setData(sort_role, sort_value);
    setTextAlignment(static_cast<int>(alignment));
}

// Cells without a value to sort by go first, among themselves by their texts.
bool T_ProfileTableItem::operator<(const QTableWidgetItem& other) const
{
    // Ordering: cells with no sort value come first, ordered by their text. If either value is a
    // date-time both are compared as date-times, otherwise as doubles. With values 2.5 and 10, 2.5
    // sorts first, where text would have put "10" first.
    const QVariant mine = data(sort_role);
    const QVariant theirs = other.data(sort_role);
    if (mine.isValid() != theirs.isValid())
        return !mine.isValid();
    if (!mine.isValid())
        return text() < other.text();
    if (mine.type() == QVariant::DateTime || theirs.type() == QVariant::DateTime)
        return mine.toDateTime() < theirs.toDateTime();
    return mine.toDouble() < theirs.toDouble();
}

namespace {

constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

// While a table is filled: its sorting off, so that a set cell never moves a row, and its updates held back
// until the end.
class T_TableFill {
public:
    // Keeps the updates flag it found, and puts exactly that back at its end; sorting stays off
    // once it is gone.
    explicit T_TableFill(QTableWidget& table) : table(table), updates(table.updatesEnabled())
    {
        table.setSortingEnabled(false);
        table.setUpdatesEnabled(false);
    }
    ~T_TableFill() { table.setUpdatesEnabled(updates); }
    T_TableFill(const T_TableFill&) = delete;
    T_TableFill& operator=(const T_TableFill&) = delete;

private:
    QTableWidget& table;
    const bool updates;
};

// What a cell sorts by: the number as shown, the date-time, an event's code; nothing for other texts.
QVariant sort_value(const T_DataViewCustomStruct& view, const T_ProfileSubObject& column,
                    const Korvel::System::TVariant& value)
{
    using Korvel::System::TVariant;
    // Numbers are passed through to_val with the column's scaler, so they sort by the value the
    // view shows.
    switch (value.GetTag()) {
    case TVariant::Tag_SInt:
        return T_CommonFcns::to_val(view, static_cast<double>(value.Value.SInt), column.scaler);
    case TVariant::Tag_UInt:
        return T_CommonFcns::to_val(view, static_cast<double>(value.Value.UInt), column.scaler);
    case TVariant::Tag_Double:
        return T_CommonFcns::to_val(view, value.Value.Double, column.scaler);
    case TVariant::Tag_Bool:
        return value.Value.Bool ? 1.0 : 0.0;
    case TVariant::Tag_DT: {
        const QVariant date_time = T_CommonFcns::tvariant_to_variant(value);
        // An invalid date-time gets no sort value and sorts with the texts.
        return date_time.toDateTime().isValid() ? date_time : QVariant();
    }
    default:
        break;
    }
    // Any other value sorts by text, except the "code. name" texts of event columns.
    if (!column.is_event_code)
        return QVariant();
    const QString text = T_CommonFcns::tvariant_to_variant(value).toString();
    return text.contains(QStringLiteral(". ")) ? QVariant(static_cast<double>(T_CommonFcns::get_id(text)))
                                               : QVariant();
}

void finish_horizontal(QTableWidget& table, const QStringList& labels)
{
    // The labels are set after the cells, and each column then fits its widest content.
    table.setHorizontalHeaderLabels(labels);
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// Cells and labels set while it lives reach the views in one notice at its end instead of one each: ten thousand
// rows would otherwise cost as many passes through the views and headers. Rows and columns are added before.
class T_QuietCells {
public:
    // The blocker stops the model's signals while the cells are set.
    explicit T_QuietCells(QTableWidget& table) : table(table), blocker(table.model()) {}
    ~T_QuietCells()
    {
        // Unblocking comes first; otherwise the notices below would be blocked as well.
        blocker.unblock();
        QAbstractItemModel* model = table.model();
        const int rows = model->rowCount();
        const int columns = model->columnCount();
        // An empty table sends no notice, as no index would be valid.
        if (rows > 0 && columns > 0)
            emit model->dataChanged(model->index(0, 0), model->index(rows - 1, columns - 1));
        if (rows > 0)
            emit model->headerDataChanged(Qt::Vertical, 0, rows - 1);
        if (columns > 0)
            emit model->headerDataChanged(Qt::Horizontal, 0, columns - 1);
    }
    T_QuietCells(const T_QuietCells&) = delete;
    T_QuietCells& operator=(const T_QuietCells&) = delete;

private:
    QTableWidget& table;
    QSignalBlocker blocker;
};

} // namespace

void T_ProfileKeeper::clear_table(QTableWidget* table)
{
    if (!table)
        return;
    // A null table is ignored; zero rows and columns drop every cell and header item.
    table->setRowCount(0);
    table->setColumnCount(0);
}

void T_ProfileKeeper::fill_table(QTableWidget* table, const QString& unit, const QString& log_name,
                                 E_ProfileType type, bool with_top, int digits, const T_DataViewCustomStruct& view) const
{
    // Rows in stored order.
    fill_rows(table, unit, log_name, type, with_top, digits, view, false);
}

void T_ProfileKeeper::rfill_table(QTableWidget* table, const QString& unit, const QString& log_name,
                                  E_ProfileType type, bool with_top, int digits,
                                  const T_DataViewCustomStruct& view) const
{
    // The same rows, newest first.
    fill_rows(table, unit, log_name, type, with_top, digits, view, true);
}

void T_ProfileKeeper::fill_rows(QTableWidget* table, const QString& unit, const QString& log_name,
                                E_ProfileType type, bool with_top, int digits, const T_DataViewCustomStruct& view,
                                bool newest_first) const
{
    if (!table)
        return;
    // Made before the table is cleared, so the clearing happens with updates off, and the updates
    // come back on every return below.
    const T_TableFill fill(*table);
    clear_table(table);
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    if (!profile)
        return;
    qDebug() << "количество подобъектов " << profile->sub_objects.size() << "количество времен операция "
             << profile->operating_times.size() << "количество time stumps " << profile->time_stamps.size();
    // With no columns or no time stamps, a single placeholder row with the headers that can be
    // made is shown instead.
    if (profile->sub_objects.isEmpty() || profile->time_stamps.isEmpty()) {
        qDebug() << "данных о подобъектах нет, вставляю пустую строку и заголовки по возможности";
        filling_zero_row(table, unit, log_name, type, with_top, view);
        return;
    }
    QStringList headers = get_profile_info_names_lognames(unit, log_name, type, view);
    // The operating-time column needs one time per time stamp; otherwise the table stays cleared
    // with no headers at all.
    if (with_top) {
        if (headers.isEmpty() || profile->time_stamps.size() != profile->operating_times.size())
            return;
        headers << TOP_column_txt;
    }

    // Skips the clock columns just as the headers do, so header c belongs to column c.
    QVector<const T_ProfileSubObject*> columns;
    for (const T_ProfileSubObject& column : profile->sub_objects)
        if (!column.is_time_stamp)
            columns << &column;
    // A capture list of the clock alone still has its records: one row each, labelled with its time.
    const int rows = columns.isEmpty() ? profile->time_stamps.size() : columns.first()->values.size();
    // The stored row a table row shows.
    const auto stored = [rows, newest_first](int row) { return newest_first ? rows - 1 - row : row; };
    // Rows and columns are set before T_QuietCells, as its notice covers only the cells that
    // already exist.
    table->setColumnCount(columns.size());
    table->setRowCount(rows);
    // Adds a column after the value columns, so TOP_column_txt, added last to headers, lands above
    // it.
    if (with_top)
        filling_TOP_column(table, unit, log_name, type, newest_first);

    const T_QuietCells quiet(*table);
    for (int c = 0; c < columns.size(); ++c) {
        const T_ProfileSubObject& column = *columns[c];
        const Qt::Alignment alignment = column.is_event_code ? left : T_ProfileTableItem::centred;
        for (int row = 0; row < rows; ++row) {
            const int j = stored(row);
            if (j >= column.values.size())
                continue;
            const Korvel::System::TVariant& value = column.values[j];
            auto* item =
                new T_ProfileTableItem(T_CommonFcns::to_str(view, value, column.scaler, digits, standard_date_format),
                                       sort_value(view, column, value), alignment);
            // value() gives an empty shape for a stored row beyond row_shapes.
            const QString tip = cell_tool_tip(value, profile->row_shapes.value(j));
            if (!tip.isEmpty())
                item->setToolTip(tip);
            table->setItem(row, c, item);
        }
    }
    // In the descending order a time stamp that is not valid has no label. Each label comes as a header item
    // made with its text and tool tip: a text or tool tip set on an item already in the header looks the item up
    // among all rows.
    for (int row = 0; row < rows; ++row) {
        const int j = stored(row);
        const QDateTime stamp = j < profile->time_stamps.size() ? profile->time_stamps[j] : QDateTime();
        auto* label = new QTableWidgetItem(stamp.isValid() || newest_first ? stamp.toString(standard_date_format)
                                                                           : invalid_date_txt);
        if (const QString shape = profile->row_shapes.value(j); !shape.isEmpty())
            label->setToolTip(shape);
        table->setVerticalHeaderItem(row, label);
    }
    // Last, after the cells, so the fit to contents measures the final texts.
    finish_horizontal(*table, headers);
}

void T_ProfileKeeper::filling_zero_row(QTableWidget* table, const QString& unit, const QString& log_name,
                                       E_ProfileType type, bool with_top, const T_DataViewCustomStruct& view) const
{
    if (!table)
        return;
    const T_TableFill fill(*table);
    clear_table(table);
    // Without headers the table gets one column titled invalid_data_txt; the operating-time column
    // is added only when there are headers.
    QStringList headers = get_profile_info_names_lognames(unit, log_name, type, view);
    if (headers.isEmpty())
        headers << invalid_data_txt;
    else if (with_top)
        headers << TOP_column_txt;
    table->setRowCount(1);
    table->setColumnCount(headers.size());
    for (int c = 0; c < headers.size(); ++c)
        table->setItem(0, c, new T_ProfileTableItem(invalid_data_txt, QVariant(), T_ProfileTableItem::centred));
    // The single row is labelled as having no valid time.
    table->setVerticalHeaderLabels({invalid_date_txt});
    finish_horizontal(*table, headers);
}

void T_ProfileKeeper::filling_TOP_column(QTableWidget* table, const QString& unit, const QString& log_name,
                                         E_ProfileType type, bool reverse) const
{
    if (!table)
        return;
    const T_ProfileObject* profile = find_profile(unit, log_name, type);
    if (!profile)
        return;
    const T_TableFill fill(*table);
    // The new column goes after every existing one.
    const int column = table->columnCount();
    table->insertColumn(column);
    const QVector<quint64>& times = profile->operating_times;
    // Only rows that have both a table row and an operating time get a cell.
    const int rows = std::min(table->rowCount(), times.size());
    const T_QuietCells quiet(*table);
    for (int row = 0; row < rows; ++row) {
        // Reversed by the number of times, so with 5 times row 0 shows the last one, in step with
        // newest-first rows when the counts agree.
        const quint64 time = times[reverse ? times.size() - 1 - row : row];
        table->setItem(row, column,
                       new T_ProfileTableItem(QString::number(time), static_cast<double>(time),
                                              T_ProfileTableItem::centred));
    }
}

// ================= combined journal =================

QVector<QString> T_ProfileKeeper::get_comb_log_container(T_CombinedJournal& journal, const QString& unit,
                                                         const QVector<QString>& log_names, E_ProfileType type) const
{
    // The journal is cleared first, so an unknown type or unit leaves it empty and returns an
    // empty list.
    journal.clear();
    QVector<QString> not_merged;
    const T_ProfileContainer* container = cget_container(type);
    if (!container) {
        qDebug() << "Передан неизвестный тип профиля" << static_cast<int>(type);
        return not_merged;
    }
    const auto unit_it = container->constFind(unit);
    if (unit_it == container->cend())
        return not_merged;
    // Energy and power in kilo units, whatever the page shows.
    T_DataViewCustomStruct kilo;
    kilo.val_view.e_val_view = T_DataViewCustomStructAction::C_ValView_Kilo;
    for (const QString& log_name : log_names) {
        const auto profile_it = unit_it->constFind(log_name);
        if (profile_it == unit_it->cend())
            continue;
        const T_ProfileObject& profile = *profile_it;
        // A profile with no columns, or with fewer or more operating times than time stamps, is
        // listed as "full_name  log_name" and left out.
        if (profile.sub_objects.isEmpty() || profile.operating_times.size() != profile.time_stamps.size()) {
            not_merged << profile.full_name + QStringLiteral("  ") + log_name;
            continue;
        }
        // Every line of this profile starts with its logical name, its full name and a newline.
        const QString head = log_name + ' ' + profile.full_name + '\n';
        for (int j = 0; j < profile.time_stamps.size(); ++j) {
            QStringList parts;
            for (const T_ProfileSubObject& column : profile.sub_objects) {
                // A column shorter than this row ends the row's parts, and the columns after it
                // are dropped from this line too.
                if (column.values.size() <= j)
                    break;
                parts << column.logical_name + ' ' + column.full_name + ' ' +
                             T_CommonFcns::to_str(kilo, column.values[j], column.scaler, 3, standard_date_format) +
                             ' ' + T_CommonFcns::to_edizm_str(kilo, column.scaler);
            }
            // The key is the pair of operating time and time stamp, so lines of several journals
            // at the same pair gather under one key.
            journal[qMakePair(profile.operating_times[j], profile.time_stamps[j])]
                << head + parts.join(QStringLiteral(", "));
        }
    }
    return not_merged;
}

void T_ProfileKeeper::script_failed()
{
    // Clears what send recorded, including the pending flags that send only ever ORs in.
    script_type = C_PST_None;
    profile_type = C_ProfType_None;
    captured_pending = false;
    write_pending = false;
}

// ================= export =================

namespace {

const QString save_caption = QStringLiteral("Сохранение");
const QString xlsx_filter = QStringLiteral("(*.xlsx)");
const QString xlsx_suffix = QStringLiteral(".xlsx");
const QString export_msg_title = QStringLiteral("Сообщение");
const QString export_err_title = QStringLiteral("Ошибка");

const T_XlsxFormat header_format{true, true, true, {}};
const T_XlsxFormat time_format{false, false, true, {}};
// Number cells are shown with three decimals.
const T_XlsxFormat value_format{false, false, true, QStringLiteral("[black]0.000")};

QString time_text(const QDateTime& time)
{
    // An invalid time is written as invalid_date_txt, never as an empty cell.
    return time.isValid() ? time.toString(standard_date_format) : invalid_date_txt;
}

// A column is widened to its longest text, never narrowed.
void widen(T_XlsxWorksheet& sheet, int column, int length)
{
    if (sheet.column_width(column) < length)
        sheet.set_column_width(column, column, length);
}

// Numbers as number cells, in the units of the header; everything else as text. The length of the text form.
int write_value(T_XlsxWorksheet& sheet, int row, int column, const Korvel::System::TVariant& cell,
                const Korvel::Elmeter::T_DLMS_Scaler& scaler, const T_DataViewCustomStruct& view)
{
    // Returns the length of the cell's text, which the caller uses as the column width. A number
    // that is not finite measures as invalid_data_txt.
    const QVariant value = T_CommonFcns::tvariant_to_variant(cell);
    QString text;
    switch (value.userType()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool: {
        // Numbers are scaled by the view just as the headers' units are, and a bool is written as
        // 1 or 0.
        const double number = T_CommonFcns::to_val(view, value.toDouble(), scaler);
        sheet.write_number(row, column, number, value_format);
        return std::isfinite(number) ? QVariant(number).toString().size() : invalid_data_txt.size();
    }
    case QMetaType::QDateTime:
        text = time_text(value.toDateTime());
        break;
    case QMetaType::QString:
        text = value.toString();
        break;
    default:
        text = T_CommonFcns::cannot_show(cell) ? no_value_txt : QString::fromStdWString(cell.GetFrStr());
        break;
    }
    // An empty text still gets the value format, as a blank cell.
    if (text.isEmpty())
        sheet.write_blank(row, column, value_format);
    else
        sheet.write_string(row, column, text, value_format);
    return text.size();
}

// The time stamps in column 1, then every column but the clock and the excluded ones, without gaps; false
// when a cell could not be written.
bool write_sheet(T_XlsxWorksheet& sheet, const T_ProfileObject& profile, const QStringList& headers,
                 const QMap<int, QString>& excluded, const T_DataViewCustomStruct& view)
{
    // Row 1 holds the headers, data starts on row 2, and column 1 holds the times.
    int width = 0;
    for (int r = 0; r < profile.time_stamps.size(); ++r) {
        const QString text = time_text(profile.time_stamps[r]);
        sheet.write_string(r + 2, 1, text, time_format);
        width = std::max(width, static_cast<int>(text.size()));
    }
    widen(sheet, 1, width);
    int number = -1;
    int column = 1;
    for (const T_ProfileSubObject& source : profile.sub_objects) {
        // ++number sits after the clock test, so number counts only non-clock columns, the same
        // index as headers and the excluded map's keys. With columns [clock, A, B] and excluded
        // {0}, A is skipped and B goes to column 2 with header 1.
        if (source.is_time_stamp || excluded.contains(++number))
            continue;
        ++column;
        const QString header = headers.value(number);
        sheet.write_string(1, column, header, header_format);
        // The width starts from the header's longest line, since headers have three lines.
        width = max_section_size(header, QLatin1Char('\n'));
        for (int r = 0; r < source.values.size(); ++r)
            width = std::max(width, write_value(sheet, r + 2, column, source.values[r], source.scaler, view));
        widen(sheet, column, width);
    }
    // false from complete() fails this sheet, whatever the cells wrote.
    return sheet.complete();
}

} // namespace

QString get_work_sheet_name(const T_ProfileObject& profile)
{
    // "Name (ln)" when it fits the sheet name limit; otherwise the cleaned name alone, cut to the
    // limit.
    const QString name = T_XlsxDocument::clean_sheet_name(profile.shown_name());
    const QString candidate = name + QStringLiteral(" (") + profile.log_name + QLatin1Char(')');
    if (candidate.size() <= T_XlsxDocument::max_sheet_name)
        return candidate;
    return name.left(T_XlsxDocument::max_sheet_name);
}

int max_section_size(QString text, QChar separator)
{
    // An empty text measures 0.
    if (text.isEmpty())
        return 0;
    // The separator added at the end closes the last section. For "ab\ncde" the sections measure 2
    // and 3, so the result is 3.
    text += separator;
    int longest = 0;
    int current = 0;
    for (const QChar c : text) {
        if (c == separator) {
            longest = std::max(longest, current);
            current = 0;
        } else {
            ++current;
        }
    }
    return longest;
}

void T_ProfileKeeper::save(QString unit, QVector<QString> log_names, E_ProfileType type, int,
                           const QMap<QString, QMap<int, QString>>& excluded, const T_DataViewCustomStruct& view)
{
    // A cancelled dialog gives an empty name and nothing is written.
    QString file_name =
        T_CommonFcns::ask_save_file_name(parent_widget, save_caption, QDir::currentPath(), xlsx_filter);
    if (file_name.isEmpty())
        return;
    // The suffix test ignores case, so "a.XLSX" is kept as it is.
    if (!file_name.endsWith(xlsx_suffix, Qt::CaseInsensitive))
        file_name += xlsx_suffix;

    // Only a profile whose composition was read gets a sheet; every sheet's name is known before the book is.
    std::vector<T_ProfileObject> exported;
    QStringList wanted;
    // With an unknown type the book is saved with no sheets.
    if (!cget_container(type))
        qDebug() << "Передан неизвестный тип профиля fill_table" << static_cast<int>(type);
    else
        for (const QString& log_name : log_names) {
            T_ProfileObject profile = get_profile_info(unit, log_name, type);
            if (profile.info_state != T_ProfileObject::C_Info_Known)
                continue;
            profile.log_name = log_name;
            wanted << get_work_sheet_name(profile);
            exported.push_back(std::move(profile));
        }
    // Planned together, so names[i] is the name for exported[i].
    const QStringList names = T_XlsxDocument::plan_sheet_names(wanted);

    T_XlsxDocument book;
    QStringList failed;
    for (std::size_t i = 0; i < exported.size(); ++i) {
        const T_ProfileObject& profile = exported[i];
        T_XlsxWorksheet* sheet = book.add_sheet(names[static_cast<int>(i)]);
        // A sheet that cannot be added counts as a failed profile.
        if (!sheet)
            qDebug() << "Не могу добавить рабочую область" << names[static_cast<int>(i)];
        if (!sheet || !write_sheet(*sheet, profile,
                                   get_profile_info_names_lognames(unit, profile.log_name, type, view),
                                   excluded.value(profile.log_name), view))
            failed << profile.shown_name() + QStringLiteral(" (") + profile.log_name + QLatin1Char(')');
    }
    // A single failed sheet stops the save, and the file is never written.
    if (!failed.isEmpty()) {
        T_CommonFcns::exec_msg(export_msg_title, QStringLiteral("Не удалось записать: ") + '\n' + failed.join('\n'));
        return;
    }
    // Success or failure of the save itself gets a message of its own.
    if (book.save_as(file_name))
        T_CommonFcns::exec_msg(export_msg_title, QStringLiteral("Профили успешно сохранены"));
    else
        T_CommonFcns::exec_msg(export_err_title, QStringLiteral("Не удалось записать файл") + ' ' + file_name);
}

} // namespace Korvel::GUI
