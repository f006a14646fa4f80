/*
 * Editor page for one unit's calendar, special days and activation time. It shows them from the
 * store's active or passive copy, or from a per-unit buffer kept by this page. Add, edit and
 * remove buttons open modal dialogs that change cur_data directly, refill every list and mark the
 * shown unit as edited. A refresh that would replace edits first posts a queued question offering
 * to park them in the buffer. The write button passes cur_data and the per-part "built" flags to
 * the store's write. own_writes remembers that write, so the store update it triggers refreshes
 * without asking.
 */
#include "pages/calendar/t_calendarwritewidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "common/t_iconkeeper.h"
#include "pages/calendar/t_calendaritems.h"
#include "pages/calendar/t_dailyeditdilog.h"
#include "pages/calendar/t_seasoneditdialog.h"
#include "pages/calendar/t_specdayseditdialog.h"
#include "pages/calendar/t_switcheditdialog.h"
#include "pages/calendar/t_weekeditdialog.h"
#include "ui_t_calendarwritewidget.h"

#include <QDate>
#include <QDebug>
#include <QListWidget>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_SpecialDays;

namespace {

// Prefix for the child log the constructor creates on top of the parent's log.
const std::wstring calw_log_pref = L"Календарь записи";
// Order must match E_ReadMode, because the combo's index is used as the mode.
const QStringList read_modes_list{"Из активного", "Из пассивного", "Из буфера"};
// Order must match E_CalendarWriteModes: write_button_clicked casts the combo index to it, and
// write_mode_changed compares against C_CalWrite_WriteFromDate.
const QStringList write_modes{"Только записать", "Записать и активировать", "Записать и активировать с указанной даты",
                              "Только активировать", "Записать только спецдни"};
// Help topic passed to the help handler by help().
const QString w_calendar_topic = QStringLiteral("Calendar_write");
// Shown as the current activation time when the stored time does not convert to a valid date.
const QString w_calendar_invalid_dt = QStringLiteral("-");
// Shown when the store has no active data for the unit; no write is attempted in that case.
const QString cant_activate_empty_cal_msg_txt = QStringLiteral("Невозможно активировать абсолютно пустой календарь");
const QString switch_label_text = QStringLiteral("Тарифы для расписания: ");
const QString unsaved_title = QStringLiteral("Сообщение");
const QString unsaved_question =
    QStringLiteral("Несохранённые изменения календаря будут потеряны. Сохранить их в буфер?");
// Logged, not shown, whenever an operation finds cur_data not in the good state.
const QString not_good_txt =
    QStringLiteral("Текущие отображаемые данные каленаря не имеют статус GOOD, ничего делать не буду");

// The sources, in the order of the source combo.
enum E_ReadMode : int { C_Read_Active = 0, C_Read_Passive = 1, C_Read_Buffer = 2 };

// Values of cur_data.status. Anything other than data_good, including the 2 set in the
// constructor, makes element operations refuse.
constexpr int data_good = 0;
constexpr int data_missing = 1;

// Shown when a day schedule is added before a good read exists.
const QString need_update_cal_msg_txt = QStringLiteral("Требуется сначала прочитать данные из устройства.");
const QString need_daily_sch = QStringLiteral("Требуется создать хотя бы одно суточное расписание.");
const QString need_week_sch = QStringLiteral("Требуется создать хотя бы одно недельное расписание.");
// Shown when a day schedule is still named by a week or special day, or a week by a season.
const QString cant_remove_text = QStringLiteral("На профиль ссылаются другие данные");
// Shown when the key chosen in a dialog already belongs to another element; the dialog's input is
// then dropped.
const QString add_dialog_exist_text =
    QStringLiteral("Расписание с таким идентификатором\nуже существует\nизменения не сохранены");
const QString need_daily_schdlrs_text =
    QStringLiteral("Для добавления переключателя\nнеобходимо выбрать суточное расписание.");
// The 00:00 switch is created together with its day schedule and carries that day's tariff. It is
// changed only through the day schedule dialog, so the switch buttons refuse it in all three texts
// below.
const QString add_switch_dialog_exist_text = QStringLiteral("Переключатель уже существует\nизменения не сохранены");
const QString add_zero_switch_dialog_text =
    QStringLiteral("Переключатель с нулевыми значениями\nне может быть добавлен.");
const QString edit_zero_switch_dialog_text =
    QStringLiteral("Переключатель с нулевыми значениями\nне может быть изменен.");
const QString rm_zero_switch_dialog_text = QStringLiteral("Переключатель с нулевыми значениями\nне может быть удален.");
const QString rm_dialog_title = QStringLiteral("Удаление");
// Concatenated with one of the nouns below to form the removal question.
const QString rm_text = QStringLiteral("Вы действительно хотите удалить\n");
// Fixed size used only for the day schedule's removal question; the other questions size to their
// text.
constexpr int rm_dialog_width = 400;
constexpr int rm_dialog_height = 300;
const QString rm_daily_noun = QStringLiteral("текущее суточное расписание");
const QString rm_switch_noun = QStringLiteral("текущее переключение");
const QString rm_week_noun = QStringLiteral("текущее недельное расписание");
const QString rm_season_noun = QStringLiteral("текущее сезонное расписание");
const QString rm_spec_day_noun = QStringLiteral("специальный день");

// Sentinel for show_changes meaning "select the changed list's last row".
constexpr int last_row = -1;

using T_Sutras = T_MeterValue_Calendar::T_Sutras;
using T_Week = T_MeterValue_Calendar::T_Week;
using T_Season = T_MeterValue_Calendar::T_Season;
using T_SpDay = T_MeterValue_SpecialDays::T_SpDay;

// The key the fillers stored in the selected row; invalid without a selected row.
QVariant selected_key(const QListWidget* list)
{
    // A null current item gives an invalid QVariant, which every caller checks before using the
    // key.
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole) : QVariant();
}

// A switch row's key: the hours in the low byte, the minutes in the next.
uint8_t key_hours(const QVariant& key)
{
    // Example: key 0x1E08 (7688) gives hours 0x08 = 8 here and minutes 0x1E = 30 in key_minutes.
    return static_cast<uint8_t>(key.toUInt() & 0xFFU);
}

// The shift drops the hours, and the cast to uint8_t keeps only bits 8 to 15.
uint8_t key_minutes(const QVariant& key)
{
    return static_cast<uint8_t>(key.toUInt() >> 8);
}

// 00:00 identifies the day schedule's own switch.
bool is_midnight(unsigned hours, unsigned minutes)
{
    return hours == 0 && minutes == 0;
}

// Largest plus one, wrapping within the key's width; 1 for none.
template <class Items, class Key>
auto next_key(const Items& items, Key key)
{
    using K = decltype(key(items.front()));
    // decltype does not evaluate its operand, so front() is never called on an empty container.
    if (items.empty())
        return K{1};
    // Example: day IDs {1, 4, 2} propose 5. For uint8_t IDs the sum is computed as int, so a
    // largest ID of 255 gives 256, which the cast wraps to 0.
    const auto largest = std::max_element(items.begin(), items.end(),
                                          [&key](const auto& a, const auto& b) { return key(a) < key(b); });
    return static_cast<K>(key(*largest) + 1);
}

// Removes the first element the predicate takes; false when none does.
template <class Items, class Pred>
bool erase_first(Items& items, Pred pred)
{
    // Only the first match is erased; any later duplicates stay.
    const auto it = std::find_if(items.begin(), items.end(), pred);
    if (it == items.end())
        return false;
    items.erase(it);
    return true;
}

// True when any week names the day among its days, or any special day uses it. Removal is then
// refused.
bool day_referenced(const T_MeterValue_Calendar& calendar, const T_MeterValue_SpecialDays& spec_days, uint8_t id)
{
    const auto in_week = [id](const T_Week& week) {
        // Checks all of the week's days, not only the first.
        return std::find(week.Days.begin(), week.Days.end(), id) != week.Days.end();
    };
    const auto on_date = [id](const T_SpDay& day) { return day.DayID == id; };
    return std::any_of(calendar.Weeks.begin(), calendar.Weeks.end(), in_week)
           || std::any_of(spec_days.Items.begin(), spec_days.Items.end(), on_date);
}

// A renamed key is renamed where it is named, so the calendar never names a missing element.
void rename_day(T_MeterValue_Calendar& calendar, T_MeterValue_SpecialDays& spec_days, uint8_t from, uint8_t to)
{
    // std::replace changes every occurrence. Example: renaming day 3 to 7 turns a week's {3, 3, 1,
    // ...} into {7, 7, 1, ...}.
    for (T_Week& week : calendar.Weeks)
        std::replace(week.Days.begin(), week.Days.end(), from, to);
    for (T_SpDay& day : spec_days.Items)
        if (day.DayID == from)
            day.DayID = to;
}

// Seasons are the only elements that name a week, so they are the only ones renamed.
void rename_week(T_MeterValue_Calendar& calendar, const std::string& from, const std::string& to)
{
    for (T_Season& season : calendar.Seasons)
        if (season.WeekName == from)
            season.WeekName = to;
}

// A message box sizes itself to its text when shown; the day schedule's removal question has a size of its own.
class T_SizedMessageBox : public QMessageBox {
public:
    // A default-constructed QSize is invalid, so a box built without a size keeps the size it
    // gives itself.
    T_SizedMessageBox(const QString& title, const QString& text, StandardButtons buttons, const QSize& size)
        : QMessageBox(QMessageBox::NoIcon, title, text, buttons)
        , size(size)
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // The fixed size is set after the base class has laid out the box; the other order would
        // let the base layout override it.
        QMessageBox::showEvent(event);
        if (size.isValid())
            setFixedSize(size);
    }

private:
    // Size applied on show; invalid means no fixed size.
    QSize size;
};

// Asks before a removal; true for Yes.
bool confirm_removal(const QString& noun, const QSize& size = QSize())
{
    T_SizedMessageBox box(rm_dialog_title, rm_text + noun, QMessageBox::Yes | QMessageBox::No, size);
    // Any result other than Yes, including closing the box, counts as a refusal.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// keeper and help_handler may be null. Each handler checks the pointer it needs before using it.
T_CalendarWriteWidget::T_CalendarWriteWidget(QWidget* parent, Korvel::System::TLog* parent_log,
                                             T_CalendarKeeper* keeper, T_HelpHandler* help_handler)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_CalendarWriteWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, calw_log_pref))
    , keeper(keeper)
    , help_handler(help_handler)
{
    // Must come first: every form member used below is created by setupUi.
    form->setupUi(this);
    // Starts as buffer kind with status 2, which is neither good nor missing. Element operations
    // therefore refuse until the first refresh loads data.
    cur_data.kind = C_CalKind_Buffer;
    cur_data.status = 2;

    // Connected before the items: the first one hides the date edit.
    connect(form->mode_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_CalendarWriteWidget::write_mode_changed);
    form->mode_combo_box->addItems(write_modes);
    form->mode_combo_box->setCurrentIndex(C_CalWrite_Write);
    // Filled before its connection, so nothing is refreshed yet.
    form->read_mode_combo_box->addItems(read_modes_list);
    // Setting the index before the connection below means the constructor triggers no refresh.
    form->read_mode_combo_box->setCurrentIndex(C_Read_Active);

    for (QPushButton* b : {form->add_daily_button, form->add_switch_button, form->add_week_button,
                           form->add_season_button, form->add_spec_days_button})
        b->setIcon(T_IconKeeper::add_icon);
    for (QPushButton* b : {form->edit_daily_button, form->edit_switch_button, form->edit_week_button,
                           form->edit_season_button, form->edit_spec_days_button})
        b->setIcon(T_IconKeeper::edit_icon);
    for (QPushButton* b : {form->rm_daily_button, form->rm_switch_button, form->rm_week_button,
                           form->rm_season_button, form->rm_spec_days_button})
        b->setIcon(T_IconKeeper::rm_icon);
    // The activation date defaults to tomorrow.
    form->activate_date_edit->setDate(QDate::currentDate().addDays(1));

    connect(form->write_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::write_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::cancel_button_clicked);
    connect(form->update_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::update_button_clicked);
    connect(form->clear_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::clear);
    // Hidden but still connected, so showing the button is enough to enable saving to a file.
    form->to_file_button->hide();
    connect(form->to_file_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::save_to_file);
    connect(form->read_mode_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_CalendarWriteWidget::read_mode_current_changed);
    // Selecting a day schedule row refills the switch list for that schedule.
    connect(form->daily_list, &QListWidget::currentRowChanged, this, &T_CalendarWriteWidget::fill_switch_list);
    using Slot = void (T_CalendarWriteWidget::*)();
    const std::pair<QPushButton*, Slot> element_buttons[] = {
        {form->add_daily_button, &T_CalendarWriteWidget::add_daily_button_clicked},
        {form->edit_daily_button, &T_CalendarWriteWidget::edit_daily_button_clicked},
        {form->rm_daily_button, &T_CalendarWriteWidget::rm_daily_button_clicked},
        {form->add_switch_button, &T_CalendarWriteWidget::add_switch_button_clicked},
        {form->edit_switch_button, &T_CalendarWriteWidget::edit_switch_button_clicked},
        {form->rm_switch_button, &T_CalendarWriteWidget::rm_switch_button_clicked},
        {form->add_week_button, &T_CalendarWriteWidget::add_week_button_clicked},
        {form->edit_week_button, &T_CalendarWriteWidget::edit_week_button_clicked},
        {form->rm_week_button, &T_CalendarWriteWidget::rm_week_button_clicked},
        {form->add_season_button, &T_CalendarWriteWidget::add_season_button_clicked},
        {form->edit_season_button, &T_CalendarWriteWidget::edit_season_button_clicked},
        {form->rm_season_button, &T_CalendarWriteWidget::rm_season_button_clicked},
        {form->add_spec_days_button, &T_CalendarWriteWidget::add_spec_days_button_clicked},
        {form->edit_spec_days_button, &T_CalendarWriteWidget::edit_spec_days_button_clicked},
        {form->rm_spec_days_button, &T_CalendarWriteWidget::rm_spec_days_button_clicked},
    };
    for (const auto& [button, slot] : element_buttons)
        connect(button, &QPushButton::clicked, this, slot);
    // Without a store the page receives no update or script signals.
    if (keeper) {
        connect(keeper, &T_CalendarKeeper::device_updated, this, &T_CalendarWriteWidget::device_updated);
        connect(keeper, &T_CalendarKeeper::script_finished, this, &T_CalendarWriteWidget::script_finished);
    }
    // Connected by signal and slot strings, so the signature, including the namespace-qualified
    // enum type, must match the parent's signal exactly.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    connect(form->save_buffer, &QPushButton::clicked, this, &T_CalendarWriteWidget::save_buffer_clicked);
    // textEdited fires only for user typing, not for setText. Filling the name field therefore
    // never marks edits.
    connect(form->name_edit, &QLineEdit::textEdited, this, &T_CalendarWriteWidget::mark_edited);
    // No unit to read, write or cancel for until the first fill.
    form->update_button->setEnabled(false);
    form->write_button->setEnabled(false);
    form->cancel_button->setEnabled(false);
}

T_CalendarWriteWidget::~T_CalendarWriteWidget()
{
    // Only logs; the form and the log are released by their smart pointers.
    qDebug() << "in cal write dtror";
}

// ================= unit and source =================

// Coming back to the unit whose copy has edits keeps showing them: nothing has replaced its data meanwhile
// without the question.
void T_CalendarWriteWidget::fill(const QString& unit, E_UnitState state)
{
    // Edits of another unit do not count, so switching units goes through the refresh and its
    // question.
    const bool keep_edits = !edits_of.isEmpty() && unit == edits_of;
    current_unit = unit;
    // Runs before the refresh so the buffer source has data for a unit seen for the first time.
    add_buf(unit);
    if (!keep_edits)
        refresh_keeping_edits();
    // Also brings the script buttons in line with the unit's state.
    unit_has_state(unit, state);
}

void T_CalendarWriteWidget::read_mode_current_changed(int)
{
    // The new index is read back from the combo in read_mode_changed, so the argument is unused.
    refresh_keeping_edits();
}

void T_CalendarWriteWidget::device_updated(QString device_name)
{
    qDebug() << "Хранилище календаря обновилось";
    // Updates for units other than the shown one are ignored.
    if (device_name != current_unit)
        return;
    // The page's own write: the edits went to the meter, and the read-back shows what it took.
    if (own_writes.remove(device_name)) {
        // Calls read_mode_changed directly rather than refresh_keeping_edits, so the edits are
        // discarded without the question.
        read_mode_changed();
        return;
    }
    refresh_keeping_edits();
}

void T_CalendarWriteWidget::script_finished(QString device_name)
{
    // Whether or not the read-back arrived, the unit's next store update goes through the question
    // again.
    own_writes.remove(device_name);
}

// The question is posted: a store's result arrives inside the call-back queue's drain, where no modal box may
// open.
void T_CalendarWriteWidget::refresh_keeping_edits()
{
    // With nothing edited, the refresh runs immediately.
    if (edits_of.isEmpty()) {
        read_mode_changed();
        return;
    }
    // Only one question is pending at a time; question_posted is reset when it runs.
    if (question_posted)
        return;
    question_posted = true;
    // The queued call runs after control returns to the event loop, outside the code that
    // delivered the store's result.
    QMetaObject::invokeMethod(this, [this] { ask_then_refresh(); }, Qt::QueuedConnection);
}

void T_CalendarWriteWidget::ask_then_refresh()
{
    // edits_of is checked again because saving to the buffer may have cleared it after the post.
    // On a unit switch, edits_of still names the old unit and cur_data still holds its data, so
    // Yes parks the old unit's edits under its own name.
    if (!edits_of.isEmpty() && T_CommonFcns::exec_ok_no_msg(unsaved_title, unsaved_question) == QMessageBox::Yes)
        park(edits_of);
    // Whatever came while the box was open is in the store now and shows with the refresh.
    question_posted = false;
    // Runs whatever the answer, which drops the edits if the user said No.
    read_mode_changed();
}

void T_CalendarWriteWidget::mark_edited()
{
    // Edits always belong to the unit shown when they were made.
    edits_of = current_unit;
}

void T_CalendarWriteWidget::read_mode_changed()
{
    // Without a store the page keeps whatever it shows.
    if (!keeper)
        return;
    // The index is cached so that update_cur_data and other code agree on the source.
    read_mode = form->read_mode_combo_box->currentIndex();
    // Clearing the view only makes sense for the buffer source.
    form->clear_button->setVisible(read_mode == C_Read_Buffer);
    // cur_data is about to be replaced, so the edit mark would otherwise name data that is gone.
    edits_of.clear();
    update_cur_data();
    fill_widget();
}

void T_CalendarWriteWidget::update_cur_data()
{
    if (!keeper)
        return;
    // Only the buffer remembers which parts the user built; value() gives a default S_Built for a
    // unit with no entry. Store sources start with nothing built.
    shown_built = read_mode == C_Read_Buffer ? built_buf.value(current_unit) : S_Built();
    switch (read_mode) {
    case C_Read_Active:
        cur_data = keeper->get_data(current_unit, C_CalKind_Active);
        break;
    case C_Read_Passive:
        cur_data = keeper->get_data(current_unit, C_CalKind_Passive);
        break;
    default:
        // Any index other than active or passive reads the buffer.
        cur_data = get_calendar();
        break;
    }
}

// A copy that is not whole shows nothing rather than what another unit or source left on the page.
void T_CalendarWriteWidget::fill_widget()
{
    qDebug() << "Пытаюсь заполнить виджет календаря";
    // Everything is emptied first, so a copy that is not good leaves the page blank.
    empty_lists();
    form->switch_label->clear();
    form->name_edit->clear();
    if (cur_data.status != data_good) {
        qDebug() << not_good_txt;
        return;
    }
    T_CalendarKeeper::fill_daily(cur_data.calendar, form->daily_list, true, true);
    T_CalendarKeeper::fill_week(cur_data.calendar, form->week_list, true);
    T_CalendarKeeper::fill_season(cur_data.calendar, form->season_list, true);
    T_CalendarKeeper::fill_specday(cur_data.spec_days, form->spec_days_list, true);
    // Selecting the last day schedule triggers fill_switch_list. With no rows this sets row -1 and
    // no switches are shown.
    form->daily_list->setCurrentRow(form->daily_list->count() - 1);
    const QDateTime act = T_CalendarKeeper::to_qdate(cur_data.act_time);
    // The date is formatted with the common standard format, falling back to the dash text.
    form->current_activate_edit->setText(act.isValid() ? act.toString(standard_date_format) : w_calendar_invalid_dt);
    form->name_edit->setText(calendar_items::name_text(cur_data.calendar.Name));
}

// Only the buffer's view is emptied; its data stays and shows again at the next refresh.
void T_CalendarWriteWidget::clear()
{
    // Any other source leaves the lists as they are.
    if (form->read_mode_combo_box->currentIndex() == C_Read_Buffer)
        empty_lists();
}

void T_CalendarWriteWidget::empty_lists()
{
    // Also clears the switch list, which fill_widget does not refill directly.
    for (QListWidget* list : {form->daily_list, form->switch_list, form->week_list, form->season_list,
                              form->spec_days_list})
        list->clear();
    form->current_activate_edit->clear();
}

void T_CalendarWriteWidget::fill_switch_list(int)
{
    const QListWidgetItem* item = form->daily_list->currentItem();
    // The item is null while the daily list is empty or being cleared; the switch list is then
    // left as it is.
    if (!item || !keeper)
        return;
    // Cleared before the status check, so a copy that is not good shows no switches.
    form->switch_list->clear();
    const unsigned id = item->data(Qt::UserRole).toUInt();
    if (cur_data.status != data_good) {
        qDebug() << not_good_txt;
        return;
    }
    // An unknown day ID shows no switches, but the label still names the ID.
    if (const auto* day = T_CalendarKeeper::get_sutras(&cur_data.calendar, id))
        T_CalendarKeeper::fill_switches(*day, form->switch_list, true, true);
    form->switch_label->setText(switch_label_text + QString::number(id));
}

// ================= element operations =================
//
// A modal dialog runs the event loop: a store result may replace cur_data meanwhile, so elements are looked up
// again by key after every dialog and question, never kept across them.

bool T_CalendarWriteWidget::good_data() const
{
    if (cur_data.status == data_good)
        return true;
    qDebug() << not_good_txt;
    return false;
}

void T_CalendarWriteWidget::exec_ok_msg(const QString& text) const
{
    // Shown with an empty title.
    T_CommonFcns::exec_msg(QString(), text);
}

bool T_CalendarWriteWidget::day_schedules_shown() const
{
    // Counts the list rather than the data, since the list mirrors cur_data after every fill.
    if (form->daily_list->count() != 0)
        return true;
    exec_ok_msg(need_daily_sch);
    return false;
}

bool T_CalendarWriteWidget::weeks_shown() const
{
    // A week needs day schedules before weeks can be checked, so the day check and its message
    // come first.
    if (!day_schedules_shown())
        return false;
    if (form->week_list->count() != 0)
        return true;
    exec_ok_msg(need_week_sch);
    return false;
}

// Every list is refilled, since a renamed key shows in the rows that name it. The switches follow the day
// schedule row made current.
void T_CalendarWriteWidget::show_changes(QListWidget* changed, int row)
{
    // Every change marks the shown unit as edited, so a later refresh asks first.
    mark_edited();
    (changed == form->spec_days_list ? shown_built.spec_days : shown_built.calendar) = true;
    QListWidget* const lists[] = {form->daily_list, form->week_list, form->season_list, form->spec_days_list};
    // Rows are saved before the refill, because refilling clears the lists and their selections.
    int rows[std::size(lists)];
    for (std::size_t i = 0; i < std::size(lists); ++i)
        rows[i] = lists[i]->currentRow();
    // Cleared so that no stale switches remain; setting the daily row below refills them through
    // currentRowChanged.
    form->switch_list->clear();
    form->switch_label->clear();
    T_CalendarKeeper::fill_daily(cur_data.calendar, form->daily_list, true, true);
    T_CalendarKeeper::fill_week(cur_data.calendar, form->week_list, true);
    T_CalendarKeeper::fill_season(cur_data.calendar, form->season_list, true);
    T_CalendarKeeper::fill_specday(cur_data.spec_days, form->spec_days_list, true);
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        // Example: editing the week in row 2 selects row 2 again; an add passes last_row and
        // selects the list's last row; the other lists get back their saved rows.
        if (lists[i] == changed)
            lists[i]->setCurrentRow(row == last_row ? changed->count() - 1 : row);
        else
            lists[i]->setCurrentRow(rows[i]);
    }
}

// ---- day schedules

void T_CalendarWriteWidget::add_daily_button_clicked()
{
    // Without a store there is nothing to edit against.
    if (!keeper)
        return;
    if (!good_data()) {
        exec_ok_msg(need_update_cal_msg_txt);
        return;
    }
    // Example: existing days 1, 2 and 5 propose 6.
    const uint8_t proposed = next_key(cur_data.calendar.Days, [](const T_Sutras& day) { return day.ID; });
    // 1 is the initial tariff; the edit passes the midnight tariff in the same position.
    T_DailyEditDilog dialog(this, proposed, 1, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto id = static_cast<uint8_t>(dialog.get_id());
    // Duplicates are checked only after the dialog, since its event loop may have replaced
    // cur_data.
    if (T_CalendarKeeper::get_sutras(&cur_data.calendar, id)) {
        exec_ok_msg(add_dialog_exist_text);
        return;
    }
    // Each new day schedule starts with its 00:00 switch carrying the chosen tariff.
    cur_data.calendar.AddSutras(id).AddSwitch(0, 0, static_cast<uint16_t>(dialog.get_id_tariff()));
    show_changes(form->daily_list, last_row);
}

void T_CalendarWriteWidget::edit_daily_button_clicked()
{
    const QVariant key = selected_key(form->daily_list);
    if (!keeper || !key.isValid() || !good_data())
        return;
    // The list row's key holds the day ID.
    const auto old_id = static_cast<uint8_t>(key.toUInt());
    const auto midnight_of = [this](uint8_t id) {
        return T_CalendarKeeper::get_switch(T_CalendarKeeper::get_sutras(&cur_data.calendar, id), 0, 0);
    };
    const T_MeterValue_Calendar::T_DaySwitch* midnight = midnight_of(old_id);
    // A day schedule without a 00:00 switch cannot be edited here.
    if (!midnight) {
        qDebug() << "Отсутствует суточное расписание с заданным ID";
        return;
    }
    const int row = form->daily_list->currentRow();
    T_DailyEditDilog dialog(this, old_id, midnight->Tarif, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto id = static_cast<uint8_t>(dialog.get_id());
    // Keeping the same ID is allowed; any other ID must be free.
    if (id != old_id && T_CalendarKeeper::get_sutras(&cur_data.calendar, id)) {
        exec_ok_msg(add_dialog_exist_text);
        return;
    }
    // Looked up again because the dialog's event loop may have replaced cur_data.
    T_MeterValue_Calendar::T_DaySwitch* again = midnight_of(old_id);
    if (!again)
        return;
    again->Tarif = static_cast<uint16_t>(dialog.get_id_tariff());
    // Renames the schedule itself, then every week and special day that names it. An unchanged ID
    // leaves everything as it was.
    T_CalendarKeeper::get_sutras(&cur_data.calendar, old_id)->ID = id;
    rename_day(cur_data.calendar, cur_data.spec_days, old_id, id);
    show_changes(form->daily_list, row);
}

void T_CalendarWriteWidget::rm_daily_button_clicked()
{
    const QVariant key = selected_key(form->daily_list);
    if (!keeper || !key.isValid() || !good_data())
        return;
    const auto id = static_cast<uint8_t>(key.toUInt());
    // Checked before asking, so a referenced schedule is refused without the question.
    if (day_referenced(cur_data.calendar, cur_data.spec_days, id)) {
        exec_ok_msg(cant_remove_text);
        return;
    }
    if (!confirm_removal(rm_daily_noun, QSize(rm_dialog_width, rm_dialog_height)))
        return;
    // Asked again: the question's event loop may have brought other data.
    if (day_referenced(cur_data.calendar, cur_data.spec_days, id)
        || !erase_first(cur_data.calendar.Days, [id](const T_Sutras& day) { return day.ID == id; }))
        return;
    show_changes(form->daily_list, last_row);
}

// ---- switches of the selected day schedule

void T_CalendarWriteWidget::add_switch_button_clicked()
{
    if (!keeper)
        return;
    const QVariant day_key = selected_key(form->daily_list);
    // Checked before the data state, so the user is told why nothing happens.
    if (!day_key.isValid()) {
        exec_ok_msg(need_daily_schdlrs_text);
        return;
    }
    if (!good_data())
        return;
    const int day_row = form->daily_list->currentRow();
    // Opens at 01:00 with tariff 1, matching the hours, minutes and tariff the edit passes in the
    // same positions.
    T_SwitchEditDialog dialog(this, 1, 0, 1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto hours = static_cast<uint8_t>(dialog.get_hours());
    const auto minutes = static_cast<uint8_t>(dialog.get_minutes());
    // 00:00 is reserved for the day schedule's own switch.
    if (is_midnight(hours, minutes)) {
        exec_ok_msg(add_zero_switch_dialog_text);
        return;
    }
    // The schedule is found by key after the dialog, not kept from before it.
    T_Sutras* day = T_CalendarKeeper::get_sutras(&cur_data.calendar, day_key.toUInt());
    if (!day) {
        qDebug() << "Отсутствует суточное расписание с требуемым ID";
        return;
    }
    // One switch per time: a time already present is refused.
    if (T_CalendarKeeper::get_switch(day, hours, minutes)) {
        exec_ok_msg(add_switch_dialog_exist_text);
        return;
    }
    day->AddSwitch(hours, minutes, static_cast<uint16_t>(dialog.get_id_tariff()));
    show_changes(form->daily_list, day_row);
}

void T_CalendarWriteWidget::edit_switch_button_clicked()
{
    const QVariant day_key = selected_key(form->daily_list);
    const QVariant switch_key = selected_key(form->switch_list);
    if (!keeper || !day_key.isValid() || !switch_key.isValid() || !good_data())
        return;
    // Example: key 0x1E08 names the switch at 08:30.
    const uint8_t hours = key_hours(switch_key);
    const uint8_t minutes = key_minutes(switch_key);
    if (is_midnight(hours, minutes)) {
        exec_ok_msg(edit_zero_switch_dialog_text);
        return;
    }
    // The day is looked up on every call, so results are fresh after the dialog.
    const auto find = [this, &day_key](uint8_t h, uint8_t m) {
        return T_CalendarKeeper::get_switch(T_CalendarKeeper::get_sutras(&cur_data.calendar, day_key.toUInt()), h, m);
    };
    const T_MeterValue_Calendar::T_DaySwitch* old_switch = find(hours, minutes);
    if (!old_switch) {
        qDebug() << "Отсутствует суточное расписание с заданным ID или переключатель";
        return;
    }
    const int day_row = form->daily_list->currentRow();
    T_SwitchEditDialog dialog(this, hours, minutes, old_switch->Tarif);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto new_hours = static_cast<uint8_t>(dialog.get_hours());
    const auto new_minutes = static_cast<uint8_t>(dialog.get_minutes());
    if (is_midnight(new_hours, new_minutes)) {
        exec_ok_msg(add_zero_switch_dialog_text);
        return;
    }
    // Collision is checked only when the time changed; otherwise the lookup would find the switch
    // itself.
    const bool moved = new_hours != hours || new_minutes != minutes;
    if (moved && find(new_hours, new_minutes)) {
        exec_ok_msg(add_switch_dialog_exist_text);
        return;
    }
    // The switch is found again by its old time after the dialog.
    T_MeterValue_Calendar::T_DaySwitch* edited = find(hours, minutes);
    if (!edited)
        return;
    // Changed in place, so the switch keeps its position in the day's container.
    edited->Start.Hours = new_hours;
    edited->Start.Minutes = new_minutes;
    edited->Tarif = static_cast<uint16_t>(dialog.get_id_tariff());
    show_changes(form->daily_list, day_row);
}

void T_CalendarWriteWidget::rm_switch_button_clicked()
{
    const QVariant day_key = selected_key(form->daily_list);
    const QVariant switch_key = selected_key(form->switch_list);
    // This check does not include the data state, so the 00:00 message can appear even when the
    // data is not good.
    if (!keeper || !day_key.isValid() || !switch_key.isValid())
        return;
    const uint8_t hours = key_hours(switch_key);
    const uint8_t minutes = key_minutes(switch_key);
    if (is_midnight(hours, minutes)) {
        exec_ok_msg(rm_zero_switch_dialog_text);
        return;
    }
    // Nothing is removed while the data is not good or the user refuses.
    if (!good_data() || !confirm_removal(rm_switch_noun))
        return;
    T_Sutras* day = T_CalendarKeeper::get_sutras(&cur_data.calendar, day_key.toUInt());
    if (!day) {
        qDebug() << "Отсутствует суточное расписание с заданным ID";
        return;
    }
    const auto at_time = [hours, minutes](const T_MeterValue_Calendar::T_DaySwitch& s) {
        return s.Start.Hours == hours && s.Start.Minutes == minutes;
    };
    // Lists are refilled only when something was removed.
    if (erase_first(day->Switchs, at_time))
        show_changes(form->daily_list, last_row);
}

// ---- week profiles

void T_CalendarWriteWidget::add_week_button_clicked()
{
    if (!keeper)
        return;
    // The week dialog chooses among day schedules, so at least one must be shown.
    if (!day_schedules_shown())
        return;
    T_WeekEditDialog dialog(this, T_Week(), cur_data.calendar.Days, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Week names must be unique; the check runs after the dialog.
    if (T_CalendarKeeper::get_week(&cur_data.calendar, dialog.get_name())) {
        exec_ok_msg(add_dialog_exist_text);
        return;
    }
    cur_data.calendar.Weeks.push_back(dialog.get_week());
    show_changes(form->week_list, last_row);
}

void T_CalendarWriteWidget::edit_week_button_clicked()
{
    const QVariant key = selected_key(form->week_list);
    if (!keeper || !key.isValid())
        return;
    if (!day_schedules_shown())
        return;
    const QString old_name = key.toString();
    // Weeks are keyed by name; the row's key holds the name as text.
    const T_Week* week = T_CalendarKeeper::get_week(&cur_data.calendar, old_name);
    if (!week) {
        qDebug() << "Недельное расписание в с выбранным идентификатором отсутствует";
        return;
    }
    const int row = form->week_list->currentRow();
    T_WeekEditDialog dialog(this, *week, cur_data.calendar.Days, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.get_name();
    // Keeping the same name is allowed; any other name must be free.
    if (name != old_name && T_CalendarKeeper::get_week(&cur_data.calendar, name)) {
        exec_ok_msg(add_dialog_exist_text);
        return;
    }
    // Looked up again by the old name after the dialog.
    T_Week* edited = T_CalendarKeeper::get_week(&cur_data.calendar, old_name);
    if (!edited)
        return;
    const T_Week chosen = dialog.get_week();
    // Seasons are renamed before edited->Name is overwritten, since the old name is what they are
    // matched by.
    rename_week(cur_data.calendar, edited->Name, chosen.Name);
    edited->Name = chosen.Name;
    edited->Days = chosen.Days;
    show_changes(form->week_list, row);
}

void T_CalendarWriteWidget::rm_week_button_clicked()
{
    const QVariant key = selected_key(form->week_list);
    if (!keeper || !key.isValid())
        return;
    const QString name = key.toString();
    // Compares the text form of each season's WeekName with the key, which holds the text form.
    const auto in_use = [this, &name] {
        return std::any_of(cur_data.calendar.Seasons.begin(), cur_data.calendar.Seasons.end(),
                           [&name](const T_Season& season) {
                               return calendar_items::name_text(season.WeekName) == name;
                           });
    };
    if (in_use()) {
        exec_ok_msg(cant_remove_text);
        return;
    }
    if (!T_CalendarKeeper::get_week(&cur_data.calendar, name)) {
        qDebug() << "Недельное расписание в с выбранным идентификатором отсутствует";
        return;
    }
    // Asked again after the question, whose event loop may have brought seasons that use the week.
    if (!confirm_removal(rm_week_noun) || in_use())
        return;
    if (erase_first(cur_data.calendar.Weeks,
                    [&name](const T_Week& week) { return calendar_items::name_text(week.Name) == name; }))
        show_changes(form->week_list, last_row);
}

// ---- seasons

void T_CalendarWriteWidget::add_season_button_clicked()
{
    // Seasons choose among weeks, so both day schedules and weeks must be shown.
    if (!keeper || !weeks_shown())
        return;
    T_SeasonEditDialog dialog(this, T_Season(), cur_data.calendar.Weeks, cur_data.calendar.Days, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Season names must be unique.
    if (T_CalendarKeeper::get_season(&cur_data.calendar, dialog.get_name())) {
        exec_ok_msg(add_dialog_exist_text);
        return;
    }
    cur_data.calendar.Seasons.push_back(dialog.get_season());
    show_changes(form->season_list, last_row);
}

void T_CalendarWriteWidget::edit_season_button_clicked()
{
    const QVariant key = selected_key(form->season_list);
    if (!keeper || !key.isValid() || !weeks_shown())
        return;
    const QString old_name = key.toString();
    // Seasons are keyed by name, like weeks.
    const T_Season* season = T_CalendarKeeper::get_season(&cur_data.calendar, old_name);
    if (!season) {
        qDebug() << "Сезонное расписание в с выбранным идентификатором отсутствует";
        return;
    }
    const int row = form->season_list->currentRow();
    T_SeasonEditDialog dialog(this, *season, cur_data.calendar.Weeks, cur_data.calendar.Days, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.get_name();
    // Keeping the same name is allowed; any other name must be free.
    if (name != old_name && T_CalendarKeeper::get_season(&cur_data.calendar, name)) {
        exec_ok_msg(add_dialog_exist_text);
        return;
    }
    T_Season* edited = T_CalendarKeeper::get_season(&cur_data.calendar, old_name);
    // Found again by the old name; the whole season is then replaced by the dialog's result.
    if (!edited)
        return;
    *edited = dialog.get_season();
    show_changes(form->season_list, row);
}

void T_CalendarWriteWidget::rm_season_button_clicked()
{
    const QVariant key = selected_key(form->season_list);
    // Only the key and the confirmation are checked; the data state is not.
    if (!keeper || !key.isValid() || !confirm_removal(rm_season_noun))
        return;
    const QString name = key.toString();
    // Matched by the text form of the name, like the list key.
    if (erase_first(cur_data.calendar.Seasons,
                    [&name](const T_Season& season) { return calendar_items::name_text(season.Name) == name; }))
        show_changes(form->season_list, last_row);
    else
        qDebug() << "Не могу найти сезонное расписание с таким идентификаторов в контенере";
}

// ---- special days

void T_CalendarWriteWidget::add_spec_days_button_clicked()
{
    if (!keeper)
        return;
    if (!day_schedules_shown())
        return;
    if (!good_data())
        return;
    // Example: indexes 1 to 3 propose 4; a largest index of 65535 wraps to 0.
    const uint16_t proposed = next_key(cur_data.spec_days.Items, [](const T_SpDay& day) { return day.Index; });
    // Special days choose among the day schedules, which are passed to the dialog.
    T_SpecDaysEditDialog dialog(this, T_SpDay(), cur_data.calendar.Days, proposed, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog's name is the special day's index.
    const auto index = static_cast<uint16_t>(dialog.get_name());
    // Indexes must be unique; the check runs after the dialog.
    if (T_CalendarKeeper::get_specday(&cur_data.spec_days, index)) {
        exec_ok_msg(add_dialog_exist_text);
        return;
    }
    // A new record is filled field by field from the dialog's date and chosen day schedule.
    T_SpDay day;
    day.Index = index;
    day.Date = dialog.get_datetime();
    day.DayID = static_cast<uint8_t>(dialog.get_sutras());
    cur_data.spec_days.Items.push_back(day);
    show_changes(form->spec_days_list, last_row);
}

void T_CalendarWriteWidget::edit_spec_days_button_clicked()
{
    const QVariant key = selected_key(form->spec_days_list);
    if (!keeper || !key.isValid())
        return;
    if (!day_schedules_shown())
        return;
    const auto old_index = static_cast<uint16_t>(key.toUInt());
    // The row's key holds the index.
    const T_SpDay* day = T_CalendarKeeper::get_specday(&cur_data.spec_days, old_index);
    if (!day) {
        qDebug() << "Спецдень в с выбранным идентификатором отсутствует";
        return;
    }
    if (!good_data())
        return;
    const int row = form->spec_days_list->currentRow();
    // The existing index is passed where the add passes the proposed one.
    T_SpecDaysEditDialog dialog(this, *day, cur_data.calendar.Days, day->Index, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto index = static_cast<uint16_t>(dialog.get_name());
    // Keeping the same index is allowed; any other index must be free.
    if (index != old_index && T_CalendarKeeper::get_specday(&cur_data.spec_days, index)) {
        exec_ok_msg(add_dialog_exist_text);
        return;
    }
    // Found again by the old index after the dialog.
    T_SpDay* edited = T_CalendarKeeper::get_specday(&cur_data.spec_days, old_index);
    if (!edited)
        return;
    edited->Index = index;
    edited->Date = dialog.get_datetime();
    edited->DayID = static_cast<uint8_t>(dialog.get_sutras());
    show_changes(form->spec_days_list, row);
}

void T_CalendarWriteWidget::rm_spec_days_button_clicked()
{
    const QVariant key = selected_key(form->spec_days_list);
    // Confirmation comes before any lookup; nothing else is checked.
    if (!keeper || !key.isValid() || !confirm_removal(rm_spec_day_noun))
        return;
    const unsigned index = key.toUInt();
    // The unsigned key is compared with each 16-bit index, which is widened for the comparison.
    if (erase_first(cur_data.spec_days.Items, [index](const T_SpDay& day) { return day.Index == index; }))
        show_changes(form->spec_days_list, last_row);
}

// ================= buffer =================

T_CalendarKeeper::T_CalendarData T_CalendarWriteWidget::get_calendar() const
{
    // Starts as missing, so a unit with no buffer entry reports nothing good.
    T_CalendarKeeper::T_CalendarData data;
    data.kind = C_CalKind_Buffer;
    data.status = data_missing;
    // Each lookup sets the status. add_buf and park insert all three maps for a unit together, so
    // the three lookups agree.
    const auto take = [&data](const auto& buf, const QString& unit, auto& into, const char* missing) {
        const auto it = buf.constFind(unit);
        if (it == buf.cend()) {
            data.status = data_missing;
            qDebug() << missing;
            return;
        }
        into = *it;
        data.status = data_good;
    };
    take(calendar_buf, current_unit, data.calendar, "В буфере отсутствуют данные кадендаря");
    take(spec_days_buf, current_unit, data.spec_days, "В буфере отсутствуют данные спецдней");
    take(act_time_buf, current_unit, data.act_time, "В буфере отсутствуют данные времени активации календаря");
    return data;
}

// The unit's buffer starts from the store's passive calendar, even an empty one, and is never replaced here;
// it outlives the unit, so a unit connected again under the same name finds it. What it holds counts as the
// meter's only where it came from a good read, and as the user's only where the user built it.
void T_CalendarWriteWidget::add_buf(const QString& unit)
{
    if (!keeper)
        return;
    // contains() keeps an existing entry, so buffer contents are never replaced here.
    if (!calendar_buf.contains(unit))
        calendar_buf.insert(unit, keeper->get_calendar(unit, C_CalKind_Passive));
    if (!spec_days_buf.contains(unit))
        spec_days_buf.insert(unit, keeper->get_specdays(unit));
    if (!act_time_buf.contains(unit))
        act_time_buf.insert(unit, keeper->get_act_time(unit));
}

void T_CalendarWriteWidget::park(const QString& unit)
{
    // Copied so that the name typed into the field goes into the buffer without changing cur_data.
    T_MeterValue_Calendar calendar = cur_data.calendar;
    calendar.Name = calendar_items::name_bytes(form->name_edit->text());
    calendar_buf.insert(unit, calendar);
    spec_days_buf.insert(unit, cur_data.spec_days);
    // The built flags are parked too, so a later buffer refresh still knows which parts the user
    // made.
    built_buf.insert(unit, shown_built);
    act_time_buf.insert(unit, cur_data.act_time);
}

void T_CalendarWriteWidget::save_buffer_clicked()
{
    // Parks the edits and clears the edit mark, so the next refresh does not ask.
    park(current_unit);
    edits_of.clear();
}

void T_CalendarWriteWidget::save_to_file()
{
    // Saves the copy as currently shown, including unsaved edits.
    if (keeper)
        keeper->save_to_file(cur_data);
}

// ================= scripts =================

void T_CalendarWriteWidget::update_button_clicked()
{
    // The update's result arrives later through the store's device_updated signal.
    if (keeper)
        keeper->update(current_unit, this);
}

// A part goes when it was read good or the user built it in this editor; the store refuses any other, so
// that an empty table the meter never gave is never written over the meter's.
void T_CalendarWriteWidget::write_button_clicked()
{
    if (!keeper)
        return;
    // The write mode is the combo's index, cast directly to the enum.
    const auto mode = static_cast<E_CalendarWriteModes>(form->mode_combo_box->currentIndex());
    // Refused when the store holds no active data for the unit.
    if (!keeper->has_data(current_unit, C_CalKind_Active)) {
        exec_ok_msg(cant_activate_empty_cal_msg_txt);
        return;
    }
    // The name field is copied into cur_data first, so the store writes the name the user typed.
    cur_data.calendar.Name = calendar_items::name_bytes(form->name_edit->text());
    S_CalendarWriteChoice choice;
    choice.act_date = form->activate_date_edit->date();
    // Passes which parts the user built, so the store can refuse parts that were neither read good
    // nor built.
    choice.calendar_built = shown_built.calendar;
    choice.spec_days_built = shown_built.spec_days;
    // Only a write the store accepted is remembered. device_updated then shows that unit's
    // read-back without asking.
    if (keeper->write(current_unit, cur_data, this, mode, choice))
        own_writes.insert(current_unit);
}

void T_CalendarWriteWidget::write_mode_changed(int index)
{
    // The date field is visible only in the mode that activates from a given date.
    form->activate_date_edit->setVisible(index == C_CalWrite_WriteFromDate);
}

void T_CalendarWriteWidget::cancel_button_clicked()
{
    // true asks for the unit's running script to be cancelled; the page itself is passed along as
    // the sender.
    emit cancel_has_state(current_unit, true, this);
}

void T_CalendarWriteWidget::cancel_has_result(const QString&, bool)
{
    // Only logs; the button states follow unit_has_state.
    qDebug() << "Скрипт был отменен у календаря записи";
}

void T_CalendarWriteWidget::unit_has_state(QString unit, E_UnitState state)
{
    // States of other units are ignored.
    if (unit == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_CalendarWriteWidget::set_doing_script_buttons_mode(bool is_doing)
{
    // While a script runs, only cancelling is possible; otherwise updating and writing are enabled
    // and cancelling is not.
    form->cancel_button->setEnabled(is_doing);
    form->update_button->setEnabled(!is_doing);
    form->write_button->setEnabled(!is_doing);
}

void T_CalendarWriteWidget::help()
{
    // Without a help handler the request is only logged.
    if (help_handler)
        help_handler->open(w_calendar_topic);
    else
        qDebug() << "Отсутствует менеджер help";
}

} // namespace Korvel::GUI
