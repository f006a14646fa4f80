#pragma once

// Helpers of every page: message boxes, value texts under the data view, date and calendar texts, what a
// module-settings command reads or writes, push checks, wrapping and a folder copy.

#include "common/t_actions.h"

#include "values/zr_metervalue.h"
#include "values/zr_metervalue_profile.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_push.h"

#include <QDateTime>
#include <QDebug>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <initializer_list>

class QAction;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QWidget;

namespace Korvel::System {
class TDateTime;
class TVariant;
} // namespace Korvel::System

namespace Korvel::GUI {

class T_CommonFcns {
public:
    T_CommonFcns() = delete;

    // Modal boxes without parent and icon; the question returns QMessageBox::Yes or QMessageBox::No.
    static void exec_msg(QString title, QString text);
    static int exec_ok_no_msg(QString title, QString text);
    // The message box of exec_msg, opened from the event loop once the caller has returned: for a result
    // handled inside the call-back queue's drain, where no modal box may open. Posted boxes open one after
    // another, each once the one before it has closed.
    static void post_msg(QString title, QString text);

    // A secret in a line edit: masked, with an eye at its end that shows the text while it is checked. Returns
    // the eye (named "reveal_action").
    static QAction* add_reveal_action(QLineEdit* edit);
    // A secret is shown masked, the eye unchecked; a status text in its place ("Нет данных") plainly, without
    // the eye.
    static void set_secret_text(QLineEdit* edit, const QString& text, bool secret);
    // A combo box whose texts run to two lines, as tall as they need: the program's style sheet gives every
    // combo box the height of one line, over any minimum set in code.
    static void fit_two_lines(QComboBox* combo);

    // The question for the name of a file to save to: the parent, caption, start folder and filter; empty
    // when the user cancels. A Qt save dialog unless a test answers it.
    using T_SaveFileQuestion = std::function<QString(QWidget* parent, const QString& caption, const QString& folder,
                                                     const QString& filter)>;
    static T_SaveFileQuestion ask_save_file_name;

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

    // Values as they are. A value that cannot be shown (cannot_show) reads "нет значения".
    static QString to_str(const Korvel::System::TVariant& v, int precision, const QString& format);
    // A cell the meter did not send (a placeholder) or sent as a structure, array or other form with no text.
    static bool cannot_show(const Korvel::System::TVariant& v);
    static QVariant tvariant_to_variant(const Korvel::System::TVariant& v);
    static QDateTime tdatetime_to_datetime(const Korvel::System::TDateTime& t);

    // The outcome of one part of a command: complete success; failed outright or never started.
    static bool succeeded(const Korvel::Elmeter::T_ScriptCmdResult& result);
    static bool failed(const Korvel::Elmeter::T_ScriptCmdResult& result);

    // The clock status in words: the faults, else "Норма. ", then summer or winter time; empty when no flag
    // was read.
    static QString get_clock_status(const Korvel::Elmeter::T_ScriptCmd_GetClock& cmd);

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
    static void set_all_disable(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);
    static void set_all_disable(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd);
    // The same for the channel items only.
    static void set_all_arr_disable(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);
    static void set_all_arr_disable(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd);
    // Read the six passport items, present or not, or none of them.
    static void set_read_passport_mode(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd, bool on);
    // Write the passport items the module has and lets write; without on, none of them.
    static void set_write_passport_mode(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd, bool on);
    // Read the auto-connect items the module has, or none of them.
    static void set_read_autocnct_mode(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd, bool on);
    // Write the auto-connect items the module has and lets write; without on, none of those it has.
    static void set_write_autocnct_mode(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd, bool on);

    // The eight values of a security command (passwords, key, policy, suite, titles, counter) read (mode 1) or
    // left out (0); the write modes likewise. A null command is ignored.
    static void set_security_read_mode(Korvel::Elmeter::T_ScriptCmd_GetSecurity* cmd, uint16_t mode);
    static void set_security_write_mode(Korvel::Elmeter::T_ScriptCmd_GetSecurity* cmd, uint16_t mode);

    // True when the module has a push channel; a null command: true.
    static bool has_push(const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);
    // True when the model's push support is SPODES 4 or later; a null command: true.
    static bool has_push(const Korvel::Elmeter::T_ScriptCmd_GetPushSettings* cmd);

    // The widgets of one column of separate layouts at one width, the widest any of them asks for and never
    // below a minimum of theirs: rows of separate groups stay aligned whatever the font. Returns the width.
    static int fit_column(std::initializer_list<QWidget*> column);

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
};

} // namespace Korvel::GUI
