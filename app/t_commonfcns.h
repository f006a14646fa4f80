#pragma once

// Helpers of every page: message boxes, value texts under the data view, date and calendar texts, what a
// module-settings command reads or writes, push checks, wrapping and a folder copy.

#include "t_actions.h"

#include "zr_metervalue.h"
#include "zr_metervalue_profile.h"

#include <QDateTime>
#include <QDebug>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

class QTableWidget;
class QWidget;

namespace Korvel::System {
class TDateTime;
class TVariant;
} // namespace Korvel::System

namespace Korvel::GUI {

namespace common_fcns_detail {
// The module-settings write command is the read command with a restart request and write results.
template <class T_Cmd, class = void>
struct is_cm_write_command : std::false_type {};
template <class T_Cmd>
struct is_cm_write_command<T_Cmd, std::void_t<decltype(std::declval<T_Cmd&>().RestartCmd)>> : std::true_type {};

// The push-settings command carries the model's push support; the module command carries push channels.
template <class T_Cmd, class = void>
struct has_push_info : std::false_type {};
template <class T_Cmd>
struct has_push_info<T_Cmd, std::void_t<decltype(std::declval<T_Cmd&>().PushInfo.PushSupport)>> : std::true_type {};

// Push settings can be read and written from this push-support version of the model on.
constexpr int push_support_spodes4 = 4;
} // namespace common_fcns_detail

class T_CommonFcns {
public:
    T_CommonFcns() = delete;

    // Modal boxes without parent and icon; the question returns QMessageBox::Yes or QMessageBox::No.
    static void exec_msg(QString title, QString text);
    static int exec_ok_no_msg(QString title, QString text);

    // Values under the data view; the pages pass T_BaseWidget::data_view_stat.
    static double to_val(const T_DataViewCustomStruct& data_view, double x,
                         const Korvel::Elmeter::T_DLMS_Scaler& scaler);
    static double to_cmd_val(const T_DataViewCustomStruct& data_view, double x,
                             const Korvel::Elmeter::T_DLMS_Scaler& scaler);
    static QString to_str(const T_DataViewCustomStruct& data_view, const QVariant& v,
                          const Korvel::Elmeter::T_DLMS_Scaler& scaler, int precision);
    static QString to_str(const T_DataViewCustomStruct& data_view, double x,
                          const Korvel::Elmeter::T_DLMS_Scaler& scaler, int precision);
    static QString to_edizm_str(const T_DataViewCustomStruct& data_view,
                                const Korvel::Elmeter::T_DLMS_Scaler& scaler);
    static QString to_val_with_edizm_str(const T_DataViewCustomStruct& data_view, double x,
                                         const Korvel::Elmeter::T_DLMS_Scaler& scaler, int precision,
                                         const QString& separator);
    // Integers show no decimals, or three when the view turns them into kilo units.
    static QString to_str(const T_DataViewCustomStruct& data_view, const Korvel::System::TVariant& v,
                          const Korvel::Elmeter::T_DLMS_Scaler& scaler, int precision, const QString& format);

    // Values as they are.
    static QString to_str(const Korvel::System::TVariant& v, int precision, const QString& format);
    static QVariant tvariant_to_variant(const Korvel::System::TVariant& v);
    static QDateTime tdatetime_to_datetime(const Korvel::System::TDateTime& t);

    // The date text, a blank and the time text without fraction.
    static QString get_date_str(const Korvel::System::TDateTime& t);
    static QString get_date_str(const QDateTime& t);

    // Tariff calendars. A switch reads 07:05-T2.
    static QString get_switch(const Korvel::Elmeter::T_MeterValue_Calendar::T_DaySwitch& s);
    static QString get_switches(const Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras& day,
                                const QString& separator, bool sort);
    // Hours and minutes of a switch text; 0 where a part is no number.
    static std::pair<uint8_t, uint8_t> get_hours_minutes(const QString& text);
    // Пн:3 for day 0 and id 3; empty for a day not below 7.
    static QString get_day_of_week_id(unsigned day, unsigned id);
    static QString get_week(const Korvel::Elmeter::T_MeterValue_Calendar::T_Week& week, const QString& separator);
    static QString get_txt_cnt(const QString& text, unsigned n);
    static QString get_id_txt(unsigned id, const QString& text);
    static QString get_id_txt(const QString& id, const QString& text);
    static QString get_id_name_txt(unsigned id, const QString& name, const QString& text);
    // The number before the first ". "; 0 without one.
    static unsigned get_id(const QString& text);
    // The text between the first and the second blank; empty without a second blank.
    static QString get_id_name(const QString& text);

    static void clear_table(QTableWidget* table);

    // What a module-settings command reads (the read command) or writes (the write command); a null command
    // is ignored. Nothing is read or written of the passport, channel, SIM and port items, nor of the
    // auto-connect items the module has.
    template <class T_Cmd>
    static void set_all_disable(T_Cmd* cmd);
    // The same for the channel items only.
    template <class T_Cmd>
    static void set_all_arr_disable(T_Cmd* cmd);
    // Read the six passport items, present or not, or none of them.
    template <class T_Cmd>
    static void set_read_passport_mode(T_Cmd* cmd, bool on);
    // Write the passport items the module has and lets write; without on, none of them.
    template <class T_Cmd>
    static void set_write_passport_mode(T_Cmd* cmd, bool on);
    // Read the auto-connect items the module has, or none of them.
    template <class T_Cmd>
    static void set_read_autocnct_mode(T_Cmd* cmd, bool on);
    // Write the auto-connect items the module has and lets write; without on, none of those it has.
    template <class T_Cmd>
    static void set_write_autocnct_mode(T_Cmd* cmd, bool on);

    // A module-settings command: true when the module has a push channel. A push-settings command: true when
    // the model's push support is SPODES 4 or later. A null command: true.
    template <class T_Cmd>
    static bool has_push(const T_Cmd* cmd);

    // How many characters "W" of the widget's font fit into its width, at most 255.
    static uint8_t get_length(QWidget* w);
    // Breaks a one-line text at blanks into lines of at most width characters (width at most 255); a longer
    // word stands alone. A text that fits or already has line breaks comes back unchanged.
    static QString do_wrap(const QString& text, unsigned short width);

    // Copies the folder src into dst, subfolders included; names in skip are left out at the top level. Each
    // file goes to a temporary name in dst first and is renamed over the old one, so a failed copy leaves
    // the old file whole; a file in dst that is write-protected is not replaced. True when every file was
    // copied; the files that were not are added to not_copied. dst is taken from the current folder.
    static bool copy(const QString& src, const QString& dst, const QStringList& skip, const QString& log_file,
                     QStringList* not_copied = nullptr);
    // Writes nothing: kept for the callers that hand it their debug lines.
    static void write_to_file(const QString& file_name, const QString& text);
    // Blocks the calling thread; 0 returns at once.
    static void sleep(quint64 ms);

private:
    using T_Values = std::initializer_list<Korvel::Elmeter::T_MeterValueBase*>;

    template <class T_Cmd, class T_Fn>
    static void for_passport(T_Cmd& cmd, T_Fn fn);
    template <class T_Cmd, class T_Fn>
    static void for_autocnct(T_Cmd& cmd, T_Fn fn);
    template <class T_Cmd, class T_Fn>
    static void for_arrays(T_Cmd& cmd, T_Fn fn);
    template <class T_Cmd, class T_Fn>
    static void for_sim_and_port(T_Cmd& cmd, T_Fn fn);
    // The read mode of the read command, the write mode of the write command.
    template <class T_Cmd>
    static uint16_t& selected_mode(Korvel::Elmeter::T_MeterValueBase& value);
};

template <class T_Cmd, class T_Fn>
void T_CommonFcns::for_passport(T_Cmd& cmd, T_Fn fn)
{
    for (auto* value : T_Values{&cmd.Serial, &cmd.Model, &cmd.Ware, &cmd.Manufacture, &cmd.ProtocolVer, &cmd.MnfDate})
        fn(*value);
}

template <class T_Cmd, class T_Fn>
void T_CommonFcns::for_autocnct(T_Cmd& cmd, T_Fn fn)
{
    for (auto* value :
         T_Values{&cmd.AC_Mode, &cmd.AC_Attempts, &cmd.AC_RepetitionDelay, &cmd.AC_CommWin, &cmd.AC_AddrList})
        fn(*value);
}

template <class T_Cmd, class T_Fn>
void T_CommonFcns::for_arrays(T_Cmd& cmd, T_Fn fn)
{
    for (auto& value : cmd.TCPUDPSetup)
        fn(value);
    for (auto& value : cmd.IP4Settings)
        fn(value);
    for (auto& value : cmd.PushSettings)
        fn(value);
}

template <class T_Cmd, class T_Fn>
void T_CommonFcns::for_sim_and_port(T_Cmd& cmd, T_Fn fn)
{
    for (auto* value : T_Values{&cmd.GPRS_SIM1, &cmd.GPRS_SIM2, &cmd.ExtGSM_SIM1, &cmd.ExtGSM_SIM2,
                                &cmd.GSMDiagnostic_SIM1, &cmd.GSMDiagnostic_SIM2, &cmd.ExtGSMDiagnostic_SIM1,
                                &cmd.ExtGSMDiagnostic_SIM2, &cmd.HDLCSettings})
        fn(*value);
}

template <class T_Cmd>
uint16_t& T_CommonFcns::selected_mode(Korvel::Elmeter::T_MeterValueBase& value)
{
    if constexpr (common_fcns_detail::is_cm_write_command<T_Cmd>::value)
        return value.WriteMode;
    else
        return value.ReadMode;
}

template <class T_Cmd>
void T_CommonFcns::set_all_disable(T_Cmd* cmd)
{
    if (!cmd)
        return;
    auto off = [](Korvel::Elmeter::T_MeterValueBase& value) { selected_mode<T_Cmd>(value) = 0; };
    for_passport(*cmd, off);
    for_arrays(*cmd, off);
    for_sim_and_port(*cmd, off);
    for_autocnct(*cmd, [&](Korvel::Elmeter::T_MeterValueBase& value) {
        if (value.AccessMode_Present)
            off(value);
    });
}

template <class T_Cmd>
void T_CommonFcns::set_all_arr_disable(T_Cmd* cmd)
{
    if (!cmd)
        return;
    for_arrays(*cmd, [](Korvel::Elmeter::T_MeterValueBase& value) { selected_mode<T_Cmd>(value) = 0; });
}

template <class T_Cmd>
void T_CommonFcns::set_read_passport_mode(T_Cmd* cmd, bool on)
{
    static_assert(!common_fcns_detail::is_cm_write_command<T_Cmd>::value, "a read command");
    if (!cmd)
        return;
    for_passport(*cmd, [on](Korvel::Elmeter::T_MeterValueBase& value) { value.ReadMode = on ? 1 : 0; });
}

template <class T_Cmd>
void T_CommonFcns::set_write_passport_mode(T_Cmd* cmd, bool on)
{
    static_assert(common_fcns_detail::is_cm_write_command<T_Cmd>::value, "a write command");
    if (!cmd)
        return;
    for_passport(*cmd, [on](Korvel::Elmeter::T_MeterValueBase& value) {
        if (!on)
            value.WriteMode = 0;
        else if (value.AccessMode_Present && value.AccessMode_Write)
            value.WriteMode = 1;
    });
}

template <class T_Cmd>
void T_CommonFcns::set_read_autocnct_mode(T_Cmd* cmd, bool on)
{
    static_assert(!common_fcns_detail::is_cm_write_command<T_Cmd>::value, "a read command");
    if (!cmd)
        return;
    for_autocnct(*cmd, [on](Korvel::Elmeter::T_MeterValueBase& value) {
        if (value.AccessMode_Present)
            value.ReadMode = on ? 1 : 0;
    });
}

template <class T_Cmd>
void T_CommonFcns::set_write_autocnct_mode(T_Cmd* cmd, bool on)
{
    static_assert(common_fcns_detail::is_cm_write_command<T_Cmd>::value, "a write command");
    if (!cmd)
        return;
    for_autocnct(*cmd, [on](Korvel::Elmeter::T_MeterValueBase& value) {
        if (!value.AccessMode_Present)
            return;
        if (!on)
            value.WriteMode = 0;
        else if (value.AccessMode_Write)
            value.WriteMode = 1;
    });
}

template <class T_Cmd>
bool T_CommonFcns::has_push(const T_Cmd* cmd)
{
    if (!cmd)
        return true;
    if constexpr (common_fcns_detail::has_push_info<T_Cmd>::value) {
        qDebug() << "Начинаю проверку PUSH.";
        qDebug() << "Результат команды: " << (cmd->Result ? "true" : "false");
        qDebug() << "Ошибка: " << QString::fromStdWString(cmd->ResultError.GetFrStr());
        qDebug() << "Result Summary: " << static_cast<int>(cmd->ResultSummary);
        qDebug() << "Итог: " << QString::fromStdWString(cmd->GetFrStr_ResultSummary());
        return static_cast<int>(cmd->PushInfo.PushSupport) >= common_fcns_detail::push_support_spodes4;
    } else {
        bool any = false;
        for (int channel = 0; channel < 4; ++channel) {
            const bool present = cmd->PushSettings[channel].AccessMode_Present;
            qDebug() << "Push элемент  номер " << channel << " наличие: " << (present ? "true" : "false");
            any = any || present;
        }
        return any;
    }
}

} // namespace Korvel::GUI
