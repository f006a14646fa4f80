/*
 * Helpers shared by the pages: message boxes, both modal and queued to show one after another;
 * line edits with an eye that reveals a secret; conversion of the engine's variant, date and
 * calendar values into Qt types and texts; folder copying with one retry per file; and the read
 * and write modes of communication-module and security script commands. Value texts go through a
 * given data view, so the kilo conversion and the unit prefix stay together. Posted messages wait
 * in a queue object owned by the application and are shown from the event loop. Copying writes
 * each file through QSaveFile and collects the sources it could not copy for the caller.
 */
#include "common/t_commonfcns.h"

#include "common/gui_constants.h"
#include "common/t_datetimemanager.h"
#include "values/zr_meterstructs.h"
#include "zr_variant.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QSaveFile>
#include <QTableWidget>
#include <QVector>
#include <QWidget>

#include <QDebug>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <initializer_list>
#include <thread>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_DLMS_Scaler;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::System::TDateTime;
using Korvel::System::TVariant;

namespace {
// Short weekday names, position 0 for Monday through 6 for Sunday, used by get_day_of_week_id.
const QVector<QString> ck_days_of_week_names{"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};

// Clock status texts.
const QString clock_val_invalid = QStringLiteral("Инцидент. Время не может быть восстановлено. ");
const QString clock_val_not_grntd = QStringLiteral("Значение не гарантировано. ");
const QString clock_diff_base =
    QStringLiteral("Источник информация о синхронизации  часов отличен от  указанного источника. ");
const QString clock_invalid = QStringLiteral("Информация о статусе часов может быть частично недействительна. ");
// Added only when no fault flag and not the invalid flag is set.
const QString clock_normal_status = QStringLiteral("Норма. ");
const QString clock_day_lght = QStringLiteral("Летнее время. ");
const QString clock_no_day_lght = QStringLiteral("Зимнее время. ");

// The eye of a secret field shows what a click does.
const char* const reveal_action_name = "reveal_action";
// Icon and tip name what a click would do: the open eye while the text is hidden.
const QString reveal_show_icon = styles_folder + QStringLiteral("Visible-ZR-dark-grey-48.png");
const QString reveal_hide_icon = styles_folder + QStringLiteral("Invisible-ZR-dark-grey-48.png");
const QString reveal_show_tip = QStringLiteral("Показать");
const QString reveal_hide_tip = QStringLiteral("Скрыть");

// Decimals of an integer shown in kilo units, enough to keep every digit: 1200 gives 1.200.
constexpr int kilo_precision = 3;
// Upper bound on a wrap width, the same 255 at which get_length stops.
constexpr unsigned short max_wrap_width = 255;
// A copy that failed may succeed once the file is no longer held by another program.
constexpr quint64 copy_retry_ms = 3000;

int message_box(const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    // A modal box with no icon; exec runs its own event loop and returns the pressed
    // StandardButton as an int.
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons);
    return box.exec();
}

// The posted message boxes, shown one after another: the next opens once the one before it has closed, never
// one over another. The application object owns it.
class T_PostedMessages : public QObject {
public:
    // Looks for the queue among the application's children and only creates one, with the
    // application as parent, when none is found.
    static T_PostedMessages& of(QCoreApplication& app)
    {
        for (QObject* child : app.children())
            if (auto* queue = dynamic_cast<T_PostedMessages*>(child))
                return *queue;
        return *new T_PostedMessages(app);
    }

    void post(const QString& title, const QString& text)
    {
        // Queued even while a box is open, in the order of posting.
        pending.push_back({title, text});
        schedule();
    }

private:
    explicit T_PostedMessages(QCoreApplication& app) : QObject(&app) {}

    void schedule()
    {
        // The call runs later from the event loop; calls queued while a box is open, e.g.
        // delivered by the box's nested loop, return at once, and closing the box schedules the
        // next one.
        if (!open && !pending.empty())
            QMetaObject::invokeMethod(this, [this] { show_next(); }, Qt::QueuedConnection);
    }

    void show_next()
    {
        if (open || pending.empty())
            return;
        // Set before exec, because its nested event loop can deliver further queued calls, which
        // then see open and return.
        open = true;
        // Copied out and popped before exec, so anything posted while this box is open lines up
        // behind it.
        const std::pair<QString, QString> next = pending.front();
        pending.pop_front();
        T_CommonFcns::exec_msg(next.first, next.second);
        open = false;
        schedule();
    }

    std::deque<std::pair<QString, QString>> pending;
    bool open = false;
};

QDateTime to_qdatetime(const TDateTime& t)
{
    // Milliseconds are dropped; an invalid date or time in the record gives an invalid QDateTime.
    return QDateTime(QDate(t.Year, t.Month, t.Day), QTime(t.Hours, t.Minutes, t.Seconds));
}

QString variant_text(const TVariant& v, const QString& format)
{
    // Unknown and XDR tags show as the no-value text; tags that are neither text nor date give an
    // empty string.
    if (T_CommonFcns::cannot_show(v))
        return no_value_txt;
    switch (v.GetTag()) {
    case TVariant::Tag_DT:
        // A date-time tag with a null pointer gives an empty string.
        return v.Value.DT ? to_qdatetime(*v.Value.DT).toString(format) : QString();
    case TVariant::Tag_AStr:
    case TVariant::Tag_WStr:
        return QString::fromStdWString(v.GetFrStr());
    default:
        return QString();
    }
}

void debug_line(const QString& log_file, const QString& line)
{
    // Printed without quotes to the debug output, then handed to write_to_file with the log file
    // name.
    qDebug().noquote() << line;
    T_CommonFcns::write_to_file(log_file, line);
}

// A write-protected file stays; the owner's write bit decides, also for a user who could override it.
bool is_write_protected(const QString& path)
{
    const QFileInfo info(path);
    // A file that does not exist yet counts as not protected, so a new target is always written.
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

// Through a temporary file in the target folder, renamed over the target only once it is complete.
bool copy_file(const QString& from, const QString& to)
{
    QFile source(from);
    // Fails before anything is written when the source cannot be read or the temporary file cannot
    // be made.
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        // Read in blocks of 64 KiB.
        const QByteArray block = source.read(1 << 16);
        // An empty block before the end, or a short write, cancels the save file, so commit
        // returns false and the target stays as it was.
        if (block.isEmpty() || target.write(block) != block.size()) {
            target.cancelWriting();
            break;
        }
    }
    if (!target.commit())
        return false;
    // Permissions are copied after the rename; failing to set them does not change the result.
    QFile::setPermissions(to, source.permissions());
    return true;
}

bool copy_folder(const QDir& from, const QString& to, const QStringList& skip, const QString& log_file,
                 QStringList& not_copied)
{
    bool all = true;
    // Subfolders first, hidden ones included; the skip names apply only at this top level, since
    // deeper calls get an empty skip list and an empty log file name.
    for (const QString& name : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (skip.contains(name))
            continue;
        const QString sub = to + QDir::separator() + name;
        // A folder that cannot be made is recorded, its content is skipped and the loop goes on
        // with the next folder.
        if (!QDir().mkpath(sub)) {
            debug_line(log_file, QStringLiteral("can not create folder ") + sub);
            not_copied.append(from.filePath(name));
            all = false;
            continue;
        }
        // all stands on the right, so the recursive copy still runs after an earlier failure.
        all = copy_folder(QDir(from.filePath(name)), sub, QStringList(), QString(), not_copied) && all;
    }
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden)) {
        if (skip.contains(name))
            continue;
        const QString source = from.filePath(name);
        const QString target = to + QDir::separator() + name;
        // Checked before copying, so such a file is reported at once and never retried.
        if (is_write_protected(target)) {
            debug_line(log_file, QStringLiteral("file is write-protected, not replaced ") + target);
            not_copied.append(source);
            all = false;
            continue;
        }
        bool copied = copy_file(source, target);
        if (!copied) {
            debug_line(log_file, QStringLiteral("can not copy file ") + source);
            debug_line(log_file, QStringLiteral("attempt number two... "));
            // One retry after 3 s, which blocks the calling thread.
            T_CommonFcns::sleep(copy_retry_ms);
            copied = copy_file(source, target);
        }
        if (copied) {
            debug_line(log_file, QStringLiteral("file ") + source + QStringLiteral(" copied"));
        } else {
            debug_line(log_file, QStringLiteral("can not copy file ") + source);
            not_copied.append(source);
            all = false;
        }
    }
    return all;
}
} // namespace

void T_CommonFcns::exec_msg(QString title, QString text)
{
    // The result is ignored; the box has only an OK button.
    message_box(title, text, QMessageBox::Ok);
}

int T_CommonFcns::exec_ok_no_msg(QString title, QString text)
{
    // The caller compares the int with QMessageBox::Yes.
    return message_box(title, text, QMessageBox::Yes | QMessageBox::No);
}

void T_CommonFcns::post_msg(QString title, QString text)
{
    // Without an application object the message is dropped; otherwise the call returns at once and
    // the box shows later from the event loop.
    if (QCoreApplication* app = QCoreApplication::instance())
        T_PostedMessages::of(*app).post(title, text);
}

void T_CommonFcns::fit_two_lines(QComboBox* combo)
{
    // A minimum height of two text lines: a line spacing of 16 px gives 32 px. This replaces any
    // style sheet the combo had.
    combo->setStyleSheet(QStringLiteral("QComboBox { min-height: %1px; }").arg(2 * combo->fontMetrics().lineSpacing()));
}

QAction* T_CommonFcns::add_reveal_action(QLineEdit* edit)
{
    // The line edit owns the action; its object name is how set_secret_text finds it.
    auto* eye = new QAction(QIcon(reveal_show_icon), reveal_show_tip, edit);
    eye->setObjectName(reveal_action_name);
    eye->setCheckable(true);
    // Checked means shown: the echo mode follows, and icon and tip switch to offer the opposite.
    QObject::connect(eye, &QAction::toggled, edit, [edit, eye](bool shown) {
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(QIcon(shown ? reveal_hide_icon : reveal_show_icon));
        eye->setToolTip(shown ? reveal_hide_tip : reveal_show_tip);
    });
    edit->addAction(eye, QLineEdit::TrailingPosition);
    // Starts hidden, to match the unchecked action.
    edit->setEchoMode(QLineEdit::Password);
    return eye;
}

void T_CommonFcns::set_secret_text(QLineEdit* edit, const QString& text, bool secret)
{
    // The eye is unchecked, and it stays visible only for a secret; the echo mode is set directly
    // below, because unchecking an action that is already unchecked emits nothing and an edit
    // without the eye has no handler.
    if (auto* eye = edit->findChild<QAction*>(reveal_action_name)) {
        eye->setChecked(false);
        eye->setVisible(secret);
    }
    edit->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    edit->setText(text);
}

bool T_CommonFcns::cannot_show(const TVariant& v)
{
    switch (v.GetTag()) {
    case TVariant::Tag_Unknown:
    case TVariant::Tag_XDRVariant:
    case TVariant::Tag_XDRBase:
        return true;
    default:
        return false;
    }
}

bool T_CommonFcns::succeeded(const Korvel::Elmeter::T_ScriptCmdResult& result)
{
    // Only a complete success counts.
    return result.Result == Korvel::Elmeter::C_ResSum_CompleteSuccess;
}

bool T_CommonFcns::failed(const Korvel::Elmeter::T_ScriptCmdResult& result)
{
    // A complete error and a script that never started both fail; any summary other than these and
    // complete success makes succeeded and failed both false.
    return result.Result == Korvel::Elmeter::C_ResSum_CompleteError ||
           result.Result == Korvel::Elmeter::C_ResSum_NotStarted;
}

QString T_CommonFcns::get_clock_status(const Korvel::Elmeter::T_ScriptCmd_GetClock& cmd)
{
    using Korvel::Elmeter::T_MeterValue_Bool;
    // A flag counts only when the meter sent it readably and it is true.
    const auto good_and_set = [](const T_MeterValue_Bool& flag) { return flag.IsGood() && flag.Value; };
    // When no flag is readable at all, the text is empty instead of the normal status.
    const bool read = cmd.St_ValueInvalid.IsGood() || cmd.St_ValueNotGuaranteed.IsGood() ||
                      cmd.St_DifferentBase.IsGood() || cmd.St_Invalid.IsGood() || cmd.St_DayLightSaved.IsGood();
    if (!read)
        return QString();
    QString text;
    bool normal = true;
    const std::pair<const T_MeterValue_Bool*, const QString*> faults[] = {
        {&cmd.St_ValueInvalid, &clock_val_invalid},
        {&cmd.St_ValueNotGuaranteed, &clock_val_not_grntd},
        {&cmd.St_DifferentBase, &clock_diff_base},
    };
    // Fault texts go in fixed order, and any one of them keeps the normal text out.
    for (const auto& [flag, fault_text] : faults) {
        if (good_and_set(*flag)) {
            text += *fault_text;
            normal = false;
        }
    }
    // E.g. when only the daylight flag is readable and true, the result is the normal text
    // followed by the summer-time text.
    if (good_and_set(cmd.St_Invalid))
        text += clock_invalid;
    else if (normal)
        text += clock_normal_status;
    // The season text appears whenever its flag is readable, whether it is true or false.
    if (cmd.St_DayLightSaved.IsGood())
        text += cmd.St_DayLightSaved.Value ? clock_day_lght : clock_no_day_lght;
    return text;
}

// A reassignable function object that opens the platform save dialog by default; the dialog gives
// an empty string on cancel.
T_CommonFcns::T_SaveFileQuestion T_CommonFcns::ask_save_file_name =
    [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    };

// These wrappers take the data view as a parameter rather than reading the shared static one.
double T_CommonFcns::to_val(const T_DataViewCustomStruct& data_view, double x, const T_DLMS_Scaler& scaler)
{
    return data_view.val_view.get_val(x, scaler);
}

double T_CommonFcns::to_cmd_val(const T_DataViewCustomStruct& data_view, double x, const T_DLMS_Scaler& scaler)
{
    return data_view.val_view.get_cmd_val(x, scaler);
}

QString T_CommonFcns::to_str(const T_DataViewCustomStruct& data_view, const QVariant& v,
                             const T_DLMS_Scaler& scaler, int precision)
{
    return data_view.val_view.get_val_view_str(v, scaler, precision);
}

QString T_CommonFcns::to_str(const T_DataViewCustomStruct& data_view, double x, const T_DLMS_Scaler& scaler,
                             int precision)
{
    return data_view.val_view.get_val_view_str(x, scaler, precision);
}

QString T_CommonFcns::to_edizm_str(const T_DataViewCustomStruct& data_view, const T_DLMS_Scaler& scaler)
{
    return data_view.val_view.get_val_view_edizm_str(scaler);
}

QString T_CommonFcns::to_val_with_edizm_str(const T_DataViewCustomStruct& data_view, double x,
                                            const T_DLMS_Scaler& scaler, int precision, const QString& separator)
{
    // Number and unit come from the same view, so they never disagree: 2500 in the kilo view with
    // precision 1 and separator " " gives "2.5 " followed by the prefixed unit text.
    return to_str(data_view, x, scaler, precision) + separator + to_edizm_str(data_view, scaler);
}

QString T_CommonFcns::to_str(const T_DataViewCustomStruct& data_view, const TVariant& v,
                             const T_DLMS_Scaler& scaler, int precision, const QString& format)
{
    const auto& view = data_view.val_view;
    // An integer in kilo units keeps its value: 1200 W is 1.200 kW, not 1 kW.
    const int integer_precision = view.is_converted(scaler) ? kilo_precision : 0;
    switch (v.GetTag()) {
    case TVariant::Tag_SInt:
        return view.get_val_view_str(static_cast<double>(v.Value.SInt), scaler, integer_precision);
    case TVariant::Tag_UInt:
        return view.get_val_view_str(static_cast<double>(v.Value.UInt), scaler, integer_precision);
    case TVariant::Tag_Bool:
        // Booleans show as 1 or 0 and are never converted.
        return v.Value.Bool ? QStringLiteral("1") : QStringLiteral("0");
    case TVariant::Tag_Double:
        // Doubles keep the caller's precision, in kilo units too.
        return view.get_val_view_str(v.Value.Double, scaler, precision);
    default:
        // Dates use the given format, strings pass through as they are, and unshowable tags give
        // the no-value text.
        return variant_text(v, format);
    }
}

// The same switch with no data view: numbers are never converted, and integers show without
// decimals.
QString T_CommonFcns::to_str(const TVariant& v, int precision, const QString& format)
{
    switch (v.GetTag()) {
    case TVariant::Tag_SInt:
        return QString::number(v.Value.SInt);
    case TVariant::Tag_UInt:
        return QString::number(v.Value.UInt);
    case TVariant::Tag_Bool:
        return v.Value.Bool ? QStringLiteral("1") : QStringLiteral("0");
    case TVariant::Tag_Double:
        return QString::number(v.Value.Double, 'f', precision);
    default:
        return variant_text(v, format);
    }
}

QVariant T_CommonFcns::tvariant_to_variant(const TVariant& v)
{
    switch (v.GetTag()) {
    case TVariant::Tag_SInt:
        // Signed and unsigned integers keep their kind as qlonglong and qulonglong.
        return QVariant(static_cast<qlonglong>(v.Value.SInt));
    case TVariant::Tag_UInt:
        return QVariant(static_cast<qulonglong>(v.Value.UInt));
    case TVariant::Tag_Bool:
        return QVariant(v.Value.Bool);
    case TVariant::Tag_Double:
        return QVariant(v.Value.Double);
    case TVariant::Tag_DT:
        // A null date-time gives a null QDateTime rather than an empty QVariant.
        return v.Value.DT ? QVariant(to_qdatetime(*v.Value.DT)) : QVariant(QDateTime());
    case TVariant::Tag_AStr:
    case TVariant::Tag_WStr:
        return QVariant(QString::fromStdWString(v.GetFrStr()));
    default:
        // Unknown and XDR tags give an invalid QVariant.
        return QVariant();
    }
}

QDateTime T_CommonFcns::tdatetime_to_datetime(const TDateTime& t)
{
    return to_qdatetime(t);
}

QString T_CommonFcns::get_date_str(const TDateTime& t)
{
    // The date text, a space, then the time text; same layout as the QDateTime overload.
    return T_DateTimeManager::get_jump_time(t.Year, t.Month, t.Day, t.DayOfWeek) + QLatin1Char(' ')
           + T_DateTimeManager::get_time(t.Hours, t.Minutes, t.Seconds, t.mSeconds, true, false);
}

QString T_CommonFcns::get_date_str(const QDateTime& t)
{
    const QDate date = t.date();
    const QTime time = t.time();
    // Qt's dayOfWeek counts Monday as 1 through Sunday as 7; the year is narrowed to unsigned
    // short.
    return T_DateTimeManager::get_jump_time(static_cast<unsigned short>(date.year()),
                                            static_cast<unsigned char>(date.month()),
                                            static_cast<unsigned char>(date.day()),
                                            static_cast<unsigned char>(date.dayOfWeek()))
           + QLatin1Char(' ')
           + T_DateTimeManager::get_time(static_cast<unsigned char>(time.hour()),
                                         static_cast<unsigned char>(time.minute()),
                                         static_cast<unsigned char>(time.second()),
                                         static_cast<unsigned short>(time.msec()), true, false);
}

QString T_CommonFcns::get_switch(const T_MeterValue_Calendar::T_DaySwitch& s)
{
    // Hours, ':', minutes, "-T" and the tariff number; get_hours_minutes reads the time part back.
    return T_DateTimeManager::two_digits(s.Start.Hours) + QLatin1Char(':')
           + T_DateTimeManager::two_digits(s.Start.Minutes) + QStringLiteral("-T") + QString::number(s.Tarif);
}

QString T_CommonFcns::get_switches(const T_MeterValue_Calendar::T_Sutras& day, const QString& separator, bool sort)
{
    // Sorted as a copy, so the calendar keeps its own order.
    std::vector<T_MeterValue_Calendar::T_DaySwitch> switches = day.Switchs;
    if (sort)
        std::sort(switches.begin(), switches.end(), [](const auto& a, const auto& b) {
            // By start hour, then minute; std::sort is not stable, so switches at the same time
            // may change places.
            return std::make_pair(a.Start.Hours, a.Start.Minutes) < std::make_pair(b.Start.Hours, b.Start.Minutes);
        });
    QStringList texts;
    for (const auto& s : switches)
        texts.append(get_switch(s));
    return texts.join(separator);
}

std::pair<uint8_t, uint8_t> T_CommonFcns::get_hours_minutes(const QString& text)
{
    // Text before the first '-' is the time: "7:05-T1" gives 7 and 5, "7-T1" gives 7 and 0, and
    // text without '-' gives 0 and 0.
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {0, 0};
    const QString time = text.left(dash);
    const int colon = time.indexOf(QLatin1Char(':'));
    const QString hours = colon < 0 ? time : time.left(colon);
    const QString minutes = colon < 0 ? QString() : time.mid(colon + 1);
    return {static_cast<uint8_t>(hours.toUInt()), static_cast<uint8_t>(minutes.toUInt())};
}

QString T_CommonFcns::get_day_of_week_id(unsigned day, unsigned id)
{
    // A day outside 0..6 gives an empty item.
    if (day >= static_cast<unsigned>(ck_days_of_week_names.size()))
        return QString();
    // Day 2 with id 4 gives "Ср:4".
    return ck_days_of_week_names.at(static_cast<int>(day)) + QLatin1Char(':') + QString::number(id);
}

QString T_CommonFcns::get_week(const T_MeterValue_Calendar::T_Week& week, const QString& separator)
{
    QStringList items;
    // Days are numbered from 0 in the week's order; days past the seventh give empty items that
    // are still joined with separators.
    for (unsigned day = 0; day < week.Days.size(); ++day)
        items.append(get_day_of_week_id(day, week.Days[day]));
    return items.join(separator);
}

QString T_CommonFcns::get_txt_cnt(const QString& text, unsigned n)
{
    // "X" with 3 gives "X (3 шт.):".
    return text + QStringLiteral(" (") + QString::number(n) + QStringLiteral(" шт.):");
}

QString T_CommonFcns::get_id_txt(unsigned id, const QString& text)
{
    // The "N. text" form that get_id reads back.
    return QString::number(id) + QStringLiteral(". ") + text;
}

QString T_CommonFcns::get_id_txt(const QString& id, const QString& text)
{
    return id + QLatin1Char(' ') + text;
}

QString T_CommonFcns::get_id_name_txt(unsigned id, const QString& name, const QString& text)
{
    // "N. name text"; get_id and get_id_name read both parts back as long as the name has no
    // spaces.
    return QString::number(id) + QStringLiteral(". ") + name + QLatin1Char(' ') + text;
}

unsigned T_CommonFcns::get_id(const QString& text)
{
    const int end = text.indexOf(QStringLiteral(". "));
    // Text without ". ", or with no number before it, gives 0, as does an id of 0.
    return end < 0 ? 0 : text.left(end).toUInt();
}

QString T_CommonFcns::get_id_name(const QString& text)
{
    const int first = text.indexOf(QLatin1Char(' '));
    if (first < 0)
        return QString();
    const int second = text.indexOf(QLatin1Char(' '), first + 1);
    // The word between the first two spaces: "3. Day text" gives "Day"; fewer than two spaces give
    // an empty string.
    return second < 0 ? QString() : text.mid(first + 1, second - first - 1);
}

void T_CommonFcns::clear_table(QTableWidget* table)
{
    if (!table)
        return;
    // Rows go from the last one down, so the indexes still to remove do not shift; columns and
    // headers stay.
    for (int row = table->rowCount() - 1; row >= 0; --row)
        table->removeRow(row);
}

int T_CommonFcns::fit_column(std::initializer_list<QWidget*> column)
{
    int width = 0;
    for (QWidget* widget : column) {
        // Polished first so that the style sheet counts in the size hint.
        widget->ensurePolished();
        // The largest of minimum width and size hint over all widgets becomes every widget's fixed
        // width; an empty list gives 0 and changes nothing.
        width = std::max({width, widget->minimumWidth(), widget->sizeHint().width()});
    }
    for (QWidget* widget : column)
        widget->setFixedWidth(width);
    return width;
}

uint8_t T_CommonFcns::get_length(QWidget* w)
{
    if (!w)
        return 0;
    // Counted in widths of 'W', at least 1 px each so the division is safe: 300 px at 12 px per
    // 'W' gives 25.
    const int advance = std::max(1, QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('W')));
    const int length = std::clamp(w->width() / advance, 0, 255);
    qDebug() << "Длина виджета в символах: " << length;
    return static_cast<uint8_t>(length);
}

QString T_CommonFcns::do_wrap(const QString& text, unsigned short width)
{
    // Widths above 255 are cut to 255.
    width = std::min(width, max_wrap_width);
    // Text that fits, or already holds line breaks, comes back unchanged, spaces included.
    if (width >= text.length() || text.contains(QLatin1Char('\n')))
        return text;

    QString result;
    QString line;
    auto end_line = [&] {
        if (!result.isEmpty())
            result += QLatin1Char('\n');
        result += line;
    };
    // simplified() collapses runs of whitespace first; a word longer than the width stands
    // unbroken on a line of its own.
    for (const QString& word : text.simplified().split(QLatin1Char(' '))) {
        // The +1 counts the joining space: with width 7, "aa bbb cccc dd" becomes "aa bbb" and
        // "cccc dd".
        if (line.length() + 1 + word.length() > width) {
            end_line();
            line = word;
        } else {
            if (!line.isEmpty())
                line += QLatin1Char(' ');
            line += word;
        }
    }
    // The last line is added after the loop.
    end_line();
    qDebug() << "Строка после всех переносов строки: " << result;
    return result;
}

bool T_CommonFcns::copy(const QString& src, const QString& dst, const QStringList& skip, const QString& log_file,
                        QStringList* not_copied)
{
    // Both the folders and the files are resolved against the current folder, once.
    const QString target = QDir::current().absoluteFilePath(dst);
    debug_line(log_file, QStringLiteral("Копирую файлы из директории ") + src + QStringLiteral(" в диреткорию ")
                             + target + QLatin1Char('\n'));
    const QDir source(src);
    // A missing source fails without touching the target or the list of files not copied.
    if (!source.exists()) {
        debug_line(log_file, QStringLiteral("Src dir not exist"));
        return false;
    }
    if (!QDir().mkpath(target)) {
        debug_line(log_file, QStringLiteral("can not create folder ") + target);
        // not_copied may be null; the caller then gets only the boolean.
        if (not_copied)
            not_copied->append(src);
        return false;
    }
    QStringList failed;
    // Collected in a local list and appended at the end, so whatever the caller's list already
    // held stays in front.
    const bool all = copy_folder(source, target, skip, log_file, failed);
    if (not_copied)
        not_copied->append(failed);
    return all;
}

void T_CommonFcns::write_to_file(const QString&, const QString&) {}

void T_CommonFcns::sleep(quint64 ms)
{
    // sleep_for resumes after a signal until the whole time has passed.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- communication-module selection and push checks ----

namespace {

using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using T_Values = std::initializer_list<T_MeterValueBase*>;

template <class T_Fn>
void for_passport(T_ScriptCmd_CM_GetSettings& cmd, T_Fn fn)
{
    // The six passport values of the module.
    for (T_MeterValueBase* value : T_Values{&cmd.Serial, &cmd.Model, &cmd.Ware, &cmd.Manufacture, &cmd.ProtocolVer,
                                            &cmd.MnfDate})
        fn(*value);
}

template <class T_Fn>
void for_autocnct(T_ScriptCmd_CM_GetSettings& cmd, T_Fn fn)
{
    // The auto-connect values; callers change only those the module reports as present.
    for (T_MeterValueBase* value :
         T_Values{&cmd.AC_Mode, &cmd.AC_Attempts, &cmd.AC_RepetitionDelay, &cmd.AC_CommWin, &cmd.AC_AddrList})
        fn(*value);
}

template <class T_Fn>
void for_arrays(T_ScriptCmd_CM_GetSettings& cmd, T_Fn fn)
{
    // Every element of the three per-channel arrays.
    for (auto& value : cmd.TCPUDPSetup)
        fn(value);
    for (auto& value : cmd.IP4Settings)
        fn(value);
    for (auto& value : cmd.PushSettings)
        fn(value);
}

template <class T_Fn>
void for_sim_and_port(T_ScriptCmd_CM_GetSettings& cmd, T_Fn fn)
{
    for (T_MeterValueBase* value : T_Values{&cmd.GPRS_SIM1, &cmd.GPRS_SIM2, &cmd.ExtGSM_SIM1, &cmd.ExtGSM_SIM2,
                                            &cmd.GSMDiagnostic_SIM1, &cmd.GSMDiagnostic_SIM2,
                                            &cmd.ExtGSMDiagnostic_SIM1, &cmd.ExtGSMDiagnostic_SIM2,
                                            &cmd.HDLCSettings})
        fn(*value);
}

// The read command selects by its read modes, the write command by its write modes.
uint16_t& selected_mode(T_MeterValueBase& value, bool write)
{
    // The SetSettings overloads pass their command in as a GetSettings, and write then selects
    // WriteMode on the same values.
    return write ? value.WriteMode : value.ReadMode;
}

void disable_all(T_ScriptCmd_CM_GetSettings* cmd, bool write)
{
    if (!cmd)
        return;
    // Mode 0 switches a value off.
    auto off = [write](T_MeterValueBase& value) { selected_mode(value, write) = 0; };
    for_passport(*cmd, off);
    for_arrays(*cmd, off);
    for_sim_and_port(*cmd, off);
    // Auto-connect values are switched off only when present; passport, array, SIM and port values
    // are switched off in every case.
    for_autocnct(*cmd, [&](T_MeterValueBase& value) {
        if (value.AccessMode_Present)
            off(value);
    });
}

void disable_arrays(T_ScriptCmd_CM_GetSettings* cmd, bool write)
{
    // Only the arrays; passport, SIM, port and auto-connect values keep their modes.
    if (cmd)
        for_arrays(*cmd, [write](T_MeterValueBase& value) { selected_mode(value, write) = 0; });
}

} // namespace

void T_CommonFcns::set_all_disable(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd)
{
    disable_all(cmd, false);
}

void T_CommonFcns::set_all_disable(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd)
{
    disable_all(cmd, true);
}

void T_CommonFcns::set_all_arr_disable(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd)
{
    disable_arrays(cmd, false);
}

void T_CommonFcns::set_all_arr_disable(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd)
{
    disable_arrays(cmd, true);
}

void T_CommonFcns::set_read_passport_mode(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd, bool on)
{
    // Reading is set on all six passport values, present or not.
    if (cmd)
        for_passport(*cmd, [on](T_MeterValueBase& value) { value.ReadMode = on ? 1 : 0; });
}

void T_CommonFcns::set_write_passport_mode(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd, bool on)
{
    if (!cmd)
        return;
    // Off clears every passport write mode; on sets it only for values that are present and
    // writable, and leaves the rest as they were.
    for_passport(*cmd, [on](T_MeterValueBase& value) {
        if (!on)
            value.WriteMode = 0;
        else if (value.AccessMode_Present && value.AccessMode_Write)
            value.WriteMode = 1;
    });
}

void T_CommonFcns::set_read_autocnct_mode(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd, bool on)
{
    if (!cmd)
        return;
    for_autocnct(*cmd, [on](T_MeterValueBase& value) {
        if (value.AccessMode_Present)
            value.ReadMode = on ? 1 : 0;
    });
}

void T_CommonFcns::set_write_autocnct_mode(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd, bool on)
{
    if (!cmd)
        return;
    // Absent auto-connect values are never touched; on sets only the writable ones.
    for_autocnct(*cmd, [on](T_MeterValueBase& value) {
        if (!value.AccessMode_Present)
            return;
        if (!on)
            value.WriteMode = 0;
        else if (value.AccessMode_Write)
            value.WriteMode = 1;
    });
}

namespace {
std::array<Korvel::Elmeter::T_MeterValueBase*, 8> security_values(Korvel::Elmeter::T_ScriptCmd_GetSecurity& cmd)
{
    // The eight values of the security command that both setters change together.
    return {&cmd.PasswordRDR,   &cmd.PasswordCFG,   &cmd.CipherKey,     &cmd.SecurityPolice,
            &cmd.SecuritySite,  &cmd.ClientSystemT, &cmd.ServerSystemT, &cmd.InvocationCounter};
}
} // namespace

void T_CommonFcns::set_security_read_mode(Korvel::Elmeter::T_ScriptCmd_GetSecurity* cmd, uint16_t mode)
{
    // The mode is written as given to all eight values.
    if (cmd)
        for (Korvel::Elmeter::T_MeterValueBase* value : security_values(*cmd))
            value->ReadMode = mode;
}

void T_CommonFcns::set_security_write_mode(Korvel::Elmeter::T_ScriptCmd_GetSecurity* cmd, uint16_t mode)
{
    if (cmd)
        for (Korvel::Elmeter::T_MeterValueBase* value : security_values(*cmd))
            value->WriteMode = mode;
}

bool T_CommonFcns::has_push(const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd)
{
    // A null command answers true.
    if (!cmd)
        return true;
    bool any = false;
    // Any present channel makes the answer true, and every channel is logged either way.
    for (int channel = 0; channel < static_cast<int>(cmd->PushSettings.size()); ++channel) {
        const bool present = cmd->PushSettings[channel].AccessMode_Present;
        qDebug() << "Push элемент  номер " << channel << " наличие: " << (present ? "true" : "false");
        any = any || present;
    }
    return any;
}

bool T_CommonFcns::has_push(const Korvel::Elmeter::T_ScriptCmd_GetPushSettings* cmd)
{
    // A null command again answers true.
    if (!cmd)
        return true;
    qDebug() << "Начинаю проверку PUSH.";
    qDebug() << "Результат команды: " << (cmd->Result ? "true" : "false");
    qDebug() << "Ошибка: " << QString::fromStdWString(cmd->ResultError.GetFrStr());
    qDebug() << "Result Summary: " << static_cast<int>(cmd->ResultSummary);
    qDebug() << "Итог: " << QString::fromStdWString(cmd->GetFrStr_ResultSummary());
    // Only the support level decides, not the result and error logged above; levels at or above
    // C_PushSupport_Spodes4 count.
    return cmd->PushInfo.PushSupport >= Korvel::Elmeter::C_PushSupport_Spodes4;
}

} // namespace Korvel::GUI
