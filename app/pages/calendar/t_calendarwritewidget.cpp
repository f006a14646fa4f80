#include "pages/calendar/t_calendarwritewidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "common/t_iconkeeper.h"
#include "ui_t_calendarwritewidget.h"

#include <QDate>
#include <QDebug>
#include <QListWidget>
#include <QMessageBox>
#include <QStringList>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterValue_Calendar;

namespace {

const std::wstring calw_log_pref = L"Календарь записи";
const QStringList read_modes_list{"Из активного", "Из пассивного", "Из буфера"};
const QStringList write_modes{"Только записать", "Записать и активировать", "Записать и активировать с указанной даты",
                              "Только активировать", "Записать только спецдни"};
const QString w_calendar_topic = QStringLiteral("Calendar_write");
const QString w_calendar_invalid_dt = QStringLiteral("-");
const QString cant_activate_empty_cal_msg_txt = QStringLiteral("Невозможно активировать абсолютно пустой календарь");
const QString switch_label_text = QStringLiteral("Тарифы для расписания: ");
const QString unsaved_title = QStringLiteral("Сообщение");
const QString unsaved_question =
    QStringLiteral("Несохранённые изменения календаря будут потеряны. Сохранить их в буфер?");
const QString not_good_txt =
    QStringLiteral("Текущие отображаемые данные каленаря не имеют статус GOOD, ничего делать не буду");

// The sources, in the order of the source combo.
enum E_ReadMode : int { C_Read_Active = 0, C_Read_Passive = 1, C_Read_Buffer = 2 };

constexpr int data_good = 0;
constexpr int data_missing = 1;

std::string to_name(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString from_name(const std::string& name)
{
    return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
}

} // namespace

T_CalendarWriteWidget::T_CalendarWriteWidget(QWidget* parent, Korvel::System::TLog* parent_log,
                                             T_CalendarKeeper* keeper, T_HelpHandler* help_handler)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_CalendarWriteWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, calw_log_pref))
    , keeper(keeper)
    , help_handler(help_handler)
{
    form->setupUi(this);
    cur_data.kind = C_CalKind_Buffer;
    cur_data.status = 2;

    // Connected before the items: the first one hides the date edit.
    connect(form->mode_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_CalendarWriteWidget::write_mode_changed);
    form->mode_combo_box->addItems(write_modes);
    form->mode_combo_box->setCurrentIndex(C_CalWrite_Write);
    // Filled before its connection, so nothing is refreshed yet.
    form->read_mode_combo_box->addItems(read_modes_list);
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
    form->activate_date_edit->setDate(QDate::currentDate().addDays(1));

    connect(form->write_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::write_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::cancel_button_clicked);
    connect(form->update_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::update_button_clicked);
    connect(form->clear_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::clear);
    form->to_file_button->hide();
    connect(form->to_file_button, &QPushButton::clicked, this, &T_CalendarWriteWidget::save_to_file);
    connect(form->read_mode_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_CalendarWriteWidget::read_mode_current_changed);
    connect(form->daily_list, &QListWidget::currentRowChanged, this, &T_CalendarWriteWidget::fill_switch_list);
    if (keeper) {
        connect(keeper, &T_CalendarKeeper::device_updated, this, &T_CalendarWriteWidget::device_updated);
        connect(keeper, &T_CalendarKeeper::script_finished, this, &T_CalendarWriteWidget::script_finished);
    }
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    connect(form->save_buffer, &QPushButton::clicked, this, &T_CalendarWriteWidget::save_buffer_clicked);
    connect(form->name_edit, &QLineEdit::textEdited, this, &T_CalendarWriteWidget::mark_edited);
    // No unit to read, write or cancel for until the first fill.
    form->update_button->setEnabled(false);
    form->write_button->setEnabled(false);
    form->cancel_button->setEnabled(false);
}

T_CalendarWriteWidget::~T_CalendarWriteWidget()
{
    qDebug() << "in cal write dtror";
}

// ================= unit and source =================

// Coming back to the unit whose copy has edits keeps showing them: nothing has replaced its data meanwhile
// without the question.
void T_CalendarWriteWidget::fill(const QString& unit, E_UnitState state)
{
    const bool keep_edits = !edits_of.isEmpty() && unit == edits_of;
    current_unit = unit;
    add_buf(unit);
    if (!keep_edits)
        refresh_keeping_edits();
    unit_has_state(unit, state);
}

void T_CalendarWriteWidget::read_mode_current_changed(int)
{
    refresh_keeping_edits();
}

void T_CalendarWriteWidget::device_updated(QString device_name)
{
    qDebug() << "Хранилище календаря обновилось";
    if (device_name != current_unit)
        return;
    // The page's own write: the edits went to the meter, and the read-back shows what it took.
    if (own_writes.remove(device_name)) {
        read_mode_changed();
        return;
    }
    refresh_keeping_edits();
}

void T_CalendarWriteWidget::script_finished(QString device_name)
{
    own_writes.remove(device_name);
}

// The question is posted: a store's result arrives inside the call-back queue's drain, where no modal box may
// open.
void T_CalendarWriteWidget::refresh_keeping_edits()
{
    if (edits_of.isEmpty()) {
        read_mode_changed();
        return;
    }
    if (question_posted)
        return;
    question_posted = true;
    QMetaObject::invokeMethod(this, [this] { ask_then_refresh(); }, Qt::QueuedConnection);
}

void T_CalendarWriteWidget::ask_then_refresh()
{
    if (!edits_of.isEmpty() && T_CommonFcns::exec_ok_no_msg(unsaved_title, unsaved_question) == QMessageBox::Yes)
        park(edits_of);
    // Whatever came while the box was open is in the store now and shows with the refresh.
    question_posted = false;
    read_mode_changed();
}

void T_CalendarWriteWidget::mark_edited()
{
    edits_of = current_unit;
}

void T_CalendarWriteWidget::read_mode_changed()
{
    if (!keeper)
        return;
    read_mode = form->read_mode_combo_box->currentIndex();
    form->clear_button->setVisible(read_mode == C_Read_Buffer);
    edits_of.clear();
    update_cur_data();
    fill_widget();
}

void T_CalendarWriteWidget::update_cur_data()
{
    if (!keeper)
        return;
    switch (read_mode) {
    case C_Read_Active:
        cur_data = keeper->get_data(current_unit, C_CalKind_Active);
        break;
    case C_Read_Passive:
        cur_data = keeper->get_data(current_unit, C_CalKind_Passive);
        break;
    default:
        cur_data = get_calendar();
        break;
    }
}

// A copy that is not whole shows nothing rather than what another unit or source left on the page.
void T_CalendarWriteWidget::fill_widget()
{
    qDebug() << "Пытаюсь заполнить виджет календаря";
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
    form->daily_list->setCurrentRow(form->daily_list->count() - 1);
    const QDateTime act = T_CalendarKeeper::to_qdate(cur_data.act_time);
    form->current_activate_edit->setText(act.isValid() ? act.toString(standard_date_format) : w_calendar_invalid_dt);
    form->name_edit->setText(from_name(cur_data.calendar.Name));
}

// Only the buffer's view is emptied; its data stays and shows again at the next refresh.
void T_CalendarWriteWidget::clear()
{
    if (form->read_mode_combo_box->currentIndex() == C_Read_Buffer)
        empty_lists();
}

void T_CalendarWriteWidget::empty_lists()
{
    for (QListWidget* list : {form->daily_list, form->switch_list, form->week_list, form->season_list,
                              form->spec_days_list})
        list->clear();
    form->current_activate_edit->clear();
}

void T_CalendarWriteWidget::fill_switch_list(int)
{
    const QListWidgetItem* item = form->daily_list->currentItem();
    if (!item || !keeper)
        return;
    form->switch_list->clear();
    const unsigned id = T_CommonFcns::get_id(item->text());
    if (cur_data.status != data_good) {
        qDebug() << not_good_txt;
        return;
    }
    if (const auto* day = T_CalendarKeeper::get_sutras(&cur_data.calendar, id))
        T_CalendarKeeper::fill_switches(*day, form->switch_list, true, true);
    form->switch_label->setText(switch_label_text + QString::number(id));
}

// ================= buffer =================

T_CalendarKeeper::T_CalendarData T_CalendarWriteWidget::get_calendar() const
{
    T_CalendarKeeper::T_CalendarData data;
    data.kind = C_CalKind_Buffer;
    data.status = data_missing;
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
// it outlives the unit, so a unit connected again under the same name finds it.
void T_CalendarWriteWidget::add_buf(const QString& unit)
{
    if (!keeper)
        return;
    if (!calendar_buf.contains(unit))
        calendar_buf.insert(unit, keeper->get_calendar(unit, C_CalKind_Passive));
    if (!spec_days_buf.contains(unit))
        spec_days_buf.insert(unit, keeper->get_specdays(unit));
    if (!act_time_buf.contains(unit))
        act_time_buf.insert(unit, keeper->get_act_time(unit));
}

void T_CalendarWriteWidget::park(const QString& unit)
{
    T_MeterValue_Calendar calendar = cur_data.calendar;
    calendar.Name = to_name(form->name_edit->text());
    calendar_buf.insert(unit, calendar);
    spec_days_buf.insert(unit, cur_data.spec_days);
    act_time_buf.insert(unit, cur_data.act_time);
}

void T_CalendarWriteWidget::save_buffer_clicked()
{
    park(current_unit);
    edits_of.clear();
}

void T_CalendarWriteWidget::save_to_file()
{
    if (keeper)
        keeper->save_to_file(cur_data);
}

// ================= scripts =================

void T_CalendarWriteWidget::update_button_clicked()
{
    if (keeper)
        keeper->update(current_unit, this);
}

// The buffer's copy is the user's own work: it is written whether or not it was ever read from a meter.
void T_CalendarWriteWidget::write_button_clicked()
{
    if (!keeper)
        return;
    const auto mode = static_cast<E_CalendarWriteModes>(form->mode_combo_box->currentIndex());
    if (!keeper->has_data(current_unit, C_CalKind_Active)) {
        T_CommonFcns::exec_msg(QString(), cant_activate_empty_cal_msg_txt);
        return;
    }
    cur_data.calendar.Name = to_name(form->name_edit->text());
    S_CalendarWriteChoice choice;
    choice.act_date = form->activate_date_edit->date();
    choice.calendar_built = cur_data.kind == C_CalKind_Buffer;
    choice.spec_days_built = choice.calendar_built;
    if (keeper->write(current_unit, cur_data, this, mode, choice))
        own_writes.insert(current_unit);
}

void T_CalendarWriteWidget::write_mode_changed(int index)
{
    form->activate_date_edit->setVisible(index == C_CalWrite_WriteFromDate);
}

void T_CalendarWriteWidget::cancel_button_clicked()
{
    emit cancel_has_state(current_unit, true, this);
}

void T_CalendarWriteWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у календаря записи";
}

void T_CalendarWriteWidget::unit_has_state(QString unit, E_UnitState state)
{
    if (unit == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_CalendarWriteWidget::set_doing_script_buttons_mode(bool is_doing)
{
    form->cancel_button->setEnabled(is_doing);
    form->update_button->setEnabled(!is_doing);
    form->write_button->setEnabled(!is_doing);
}

void T_CalendarWriteWidget::help()
{
    if (help_handler)
        help_handler->open(w_calendar_topic);
    else
        qDebug() << "Отсутствует менеджер help";
}

} // namespace Korvel::GUI
