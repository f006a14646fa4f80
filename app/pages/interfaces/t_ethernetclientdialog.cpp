/*
 * Edits a copy of one client channel of an Ethernet server in a modal dialog. The constructor
 * fills the choice lists and shows the channel's values when the record holds one. Only after that
 * does it start watching the schedule and transport controls, so its own filling never counts as a
 * user change. The schedule text is split into minute, hour, day and weekday fields that set the
 * controls, and get_cron builds such a text back from them. get_data returns the copy with the
 * edited fields, and accept first refuses port or spread values beyond 16 bits.
 */
#include "pages/interfaces/t_ethernetclientdialog.h"

#include "ui_t_ethernetclientdialog.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "pages/interfaces/t_cronformatwidget.h"

#include <QDebug>
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <limits>

namespace Korvel::GUI {

namespace {

// The whole title for an empty record; fill appends the server's title form and the channel type
// to it.
const char* const eth_dilog_title_pref = "Изменение параметров ";
// Indexed by the server type value, so index 0 is the placeholder shown for a type with no name.
const QStringList eth_server_types{"-", "Сервер АСКУЭ №1", "Сервер АСКУЭ №2", "Базовый сервер",
                                   "Технологический сервер"};
// Parallel to eth_server_types by index, in the form used after the title prefix; index 0 adds
// nothing to the title.
const QStringList eth_server_types_title{"", "Сервера АСКУЭ №1", "Сервера АСКУЭ №2", "Базового сервера",
                                         "Технологического сервера"};
// Indexed by E_EthernetChannelType; C_EthChannel_None (2) is past the end, so item_of gives an
// empty text for it.
const QStringList eth_channel_types{"Основной", "Дополнительный"};
const QStringList client_protocols{"TCP", "UDP"};
// Combo index 0 means any weekday and writes "*"; index n (1 to 7) is written as weekday n.
const QStringList eth_w_labels{"Не учитывать", "ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"};
// The first item of the day combo box, so its index 0 means any day and writes "*".
const QString eth_w_label = QStringLiteral("Ежедневно");
// Paired by index with eth_t_cron_periods: index 0 is a fixed time, and the rest are periods.
const QStringList eth_t_labels{"В указанное время", "Каждые 15 минут", "Каждые 30 минут", "Каждый час",
                               "Каждые 2 часа",     "Каждые 3 часа",   "Каждые 4 часа",   "Каждые 6 часов",
                               "Каждые 8 часов",    "Каждые 12 часов"};
// The number written after the separator for each time item; index 0 has none because a fixed time
// takes hour and minute from the spin boxes.
const QStringList eth_t_cron_periods{"", "15", "30", "1", "2", "3", "4", "6", "8", "12"};
const QString eth_port_range_txt = QStringLiteral("Порт должен быть числом от 0 до 65535");
const QString eth_shift_range_txt = QStringLiteral("Время разбежки должно быть числом от 0 до 65535 с");

// The time items whose period is in minutes; the rest after the fixed time are in hours.
constexpr int t_fixed_time = 0;
// Items 1 and 2 go to the minute field, and items 3 to 9 go to the hour field: item 2 gives "*\30"
// in minutes, and item 3 gives "*\1" in hours.
constexpr int t_last_minute_period = 2;
constexpr int main_group_height = 130;

const QString any_value = QStringLiteral("*");
// One backslash character, which splits "*" from the period in a field such as "*\15".
const QString period_sep = QStringLiteral("\\");

// Labels at least as wide as their texts in the fonts in use, the labels of a column of the schedule alike,
// so no text is cut and the controls beside them line up.
void fit_labels(QDialog& dialog, std::initializer_list<std::pair<QLabel*, QLabel*>> columns)
{
    // First pass: every label of the dialog is raised to its own size hint and never lowered below
    // a minimum it already had.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setMinimumWidth(std::max(label->minimumWidth(), label->sizeHint().width()));
    // Second pass: both labels of each pair take the wider of their two minimums.
    for (const auto& [upper, lower] : columns) {
        const int width = std::max(upper->minimumWidth(), lower->minimumWidth());
        upper->setMinimumWidth(width);
        lower->setMinimumWidth(width);
    }
}

QString item_of(const QStringList& list, int index)
{
    // Any index out of range, negative included, gives an empty text rather than an assertion.
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

// The item a field names: 0 for "*" or a text that is no item's number ("1-5", "8,20", "40").
int field_index(const QString& field, int count)
{
    // Any field holding "*", periodic ones such as "*\15" included, selects item 0.
    if (field.contains(any_value))
        return 0;
    bool ok = false;
    const int index = field.toInt(&ok);
    // The number must name an existing item: "40" with 32 day items gives 0, and "1-5" fails toInt
    // and also gives 0.
    return ok && index > 0 && index < count ? index : 0;
}

int number_or_zero(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // A field that is no number, such as "*", shows as 0.
    return ok ? value : 0;
}

// A period "*\15" stands after the field's first character.
bool has_period(const QString& field)
{
    // A separator at position 0, as in "\15", does not count, since there is nothing before it.
    return field.lastIndexOf(period_sep) > 0;
}

} // namespace

// The last two arguments are accepted but not used here.
T_EthernetClientDialog::T_EthernetClientDialog(QWidget* parent, T_Ethernet_ClientChannel channel, unsigned char, bool)
    : QDialog(parent), form(std::make_unique<Ui::T_EthernetClientDialog>()), channel(std::move(channel))
{
    form->setupUi(this);
    setWindowTitle(eth_dilog_title_pref);
    setModal(true);
    form->w_combo_box->addItems(eth_w_labels);
    form->d_combo_box->addItem(eth_w_label);
    // Days follow the daily item, so a combo index equals the day number it writes.
    for (int day = 1; day <= 31; ++day)
        form->d_combo_box->addItem(QString::number(day));
    form->t_combo_box->addItems(eth_t_labels);
    form->protocol_combo_box->addItems(client_protocols);
    // activated is emitted only for the user's choices, so the hour and minute group follows the
    // user's selection of a fixed time.
    connect(form->t_combo_box, qOverload<int>(&QComboBox::activated), this,
            &T_EthernetClientDialog::t_combo_box_activated);
    form->main_group->setFixedHeight(main_group_height);
    fit_labels(*this, {{form->w_label, form->d_label}, {form->t_label, form->h_label}});
    // A record with empty set to 1 leaves the controls at their defaults and the title at the bare
    // prefix.
    if (this->channel.empty == 0)
        fill(this->channel);
    // Connected after fill: QSpinBox::valueChanged also fires on setValue, so connecting earlier
    // would mark the schedule as touched on every open.
    watch_user_changes();
}

T_EthernetClientDialog::~T_EthernetClientDialog() = default;

void T_EthernetClientDialog::fill(const T_Ethernet_ClientChannel& shown)
{
    // Unknown server or channel types add empty parts, leaving only the prefix and the
    // parentheses.
    setWindowTitle(eth_dilog_title_pref + item_of(eth_server_types_title, shown.server_type) + QStringLiteral(" (") +
                   item_of(eth_channel_types, shown.channel_type) + QStringLiteral(")"));
    form->name_edit->setText(QString::fromStdWString(shown.info.Name));
    form->addr_edit->setText(QString::fromStdWString(shown.info.IPAddr));
    form->port_spin_box->setValue(shown.info.Port);
    // The stored transport is one-based (1 TCP, 2 UDP) while the combo box is zero-based.
    const int protocol = shown.info.T_Prot - 1;
    // A value that names no combo item falls back to TCP: T_Prot 0 gives -1, which becomes 0.
    form->protocol_combo_box->setCurrentIndex(protocol > 0 && protocol < client_protocols.size() ? protocol : 0);
    form->time_shift_spin_box->setValue(shown.info.ShiftTime);
    // Sets the time combo box first, so the visibility check below sees the parsed schedule.
    set_schedule_widgets(QString::fromStdWString(shown.info.Schedule));
    // A periodic time has no hour and minute to show.
    form->hm_group->setVisible(form->t_combo_box->currentIndex() == t_fixed_time);
    form->message_edit->setText(QString::fromStdWString(shown.info.Message));
}

void T_EthernetClientDialog::watch_user_changes()
{
    const auto schedule_changed = [this] { schedule_touched = true; };
    // Combo boxes are watched through activated, which programmatic index changes do not emit.
    for (QComboBox* box : {form->w_combo_box, form->d_combo_box, form->t_combo_box})
        connect(box, qOverload<int>(&QComboBox::activated), this, schedule_changed);
    for (QSpinBox* box : {form->h_spin_box, form->m_spin_box})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, schedule_changed);
    // Without this flag, get_data keeps the stored transport even when it is outside the two the
    // combo box offers.
    connect(form->protocol_combo_box, qOverload<int>(&QComboBox::activated), this,
            [this] { protocol_touched = true; });
}

void T_EthernetClientDialog::accept()
{
    // 65535, the largest value the 16-bit port and spread fields can hold.
    constexpr int most = std::numeric_limits<uint16_t>::max();
    // On a refused value the dialog stays open with focus on the offending box, and nothing is
    // stored.
    if (form->port_spin_box->value() > most) {
        T_CommonFcns::exec_msg(err_msg_title, eth_port_range_txt);
        form->port_spin_box->setFocus();
        return;
    }
    if (form->time_shift_spin_box->value() > most) {
        T_CommonFcns::exec_msg(err_msg_title, eth_shift_range_txt);
        form->time_shift_spin_box->setFocus();
        return;
    }
    // Only values that passed both checks close the dialog as accepted.
    QDialog::accept();
}

T_EthernetClientDialog::T_Ethernet_ClientChannel T_EthernetClientDialog::get_data() const
{
    // Starts from the channel as given, so the server type, channel type and untouched fields come
    // back unchanged.
    T_Ethernet_ClientChannel entered = channel;
    T_Server::S_Info& info = entered.info;
    info.Name = form->name_edit->text().toStdWString();
    info.IPAddr = form->addr_edit->text().toStdWString();
    info.Port = static_cast<uint16_t>(form->port_spin_box->value());
    if (protocol_touched)
        info.T_Prot = static_cast<T_Server::E_SrvTP>(form->protocol_combo_box->currentIndex() + 1);
    info.ShiftTime = static_cast<uint16_t>(form->time_shift_spin_box->value());
    info.Message = form->message_edit->text().toStdWString();
    // An untouched schedule keeps its original text, even forms such as "1-5" that the controls
    // cannot show.
    if (schedule_touched) {
        const QString schedule = get_cron();
        qDebug() << "Новая cron-строка: " << schedule;
        info.Schedule = schedule.toStdWString();
    }
    // Whatever the record held, the result counts as a channel.
    entered.empty = 0;
    return entered;
}

QString T_EthernetClientDialog::get_cron() const
{
    const int time = form->t_combo_box->currentIndex();
    // For a fixed time this is "*\" with no number, and it goes unused.
    const QString period = any_value + period_sep + item_of(eth_t_cron_periods, time);
    QString minutes = any_value;
    QString hours = any_value;
    // With 8:30 chosen, every day, on weekday 1, the fields are "30", "8", "*" and "1", joined by
    // cron_sep.
    if (time == t_fixed_time) {
        minutes = QString::number(form->m_spin_box->value());
        hours = QString::number(form->h_spin_box->value());
    } else if (time <= t_last_minute_period) {
        minutes = period;
    } else {
        // Item 4 ("every 2 hours") gives minutes "*" and hours "*\2".
        hours = period;
    }
    const int day = form->d_combo_box->currentIndex();
    const int week_day = form->w_combo_box->currentIndex();
    // Field order is minutes, hours, day and weekday, which is the order set_day_schedule_widgets
    // and set_time_schedule_widgets read back.
    return QStringList{minutes, hours, day > 0 ? QString::number(day) : any_value,
                       week_day > 0 ? QString::number(week_day) : any_value}
        .join(cron_sep);
}

QString T_EthernetClientDialog::get_server_type(T_Server::E_Type type)
{
    // An empty text for any type outside the list.
    return item_of(eth_server_types, type);
}

QString T_EthernetClientDialog::get_channel_type(E_EthernetChannelType type)
{
    return item_of(eth_channel_types, type);
}

QString T_EthernetClientDialog::get_server_type_title(T_Server::E_Type type)
{
    return item_of(eth_server_types_title, type);
}

void T_EthernetClientDialog::set_schedule_widgets(const QString& schedule)
{
    // The day and weekday come first, and the time controls follow.
    set_day_schedule_widgets(schedule);
    set_time_schedule_widgets(schedule);
}

void T_EthernetClientDialog::set_day_schedule_widgets(const QString& schedule)
{
    const QVector<QString> fields = T_CronFormatWidget::get_sch(schedule);
    // A schedule with too few fields leaves the corresponding combo box as it was.
    if (fields.size() > 2)
        form->d_combo_box->setCurrentIndex(field_index(fields[2], form->d_combo_box->count()));
    if (fields.size() > 3)
        form->w_combo_box->setCurrentIndex(field_index(fields[3], form->w_combo_box->count()));
}

void T_EthernetClientDialog::set_time_schedule_widgets(const QString& schedule)
{
    const QVector<QString> fields = T_CronFormatWidget::get_sch(schedule);
    // With fewer than two fields, the time controls keep what they held.
    if (fields.size() < 2)
        return;
    const QString& minutes = fields[0];
    const QString& hours = fields[1];
    const bool minute_sep = minutes.contains(period_sep);
    const bool hour_sep = hours.contains(period_sep);
    // Neither field is periodic, so this is a fixed time; non-numeric parts show as 0, so "*"
    // minutes give minute 0.
    if (!minute_sep && !hour_sep) {
        form->t_combo_box->setCurrentIndex(t_fixed_time);
        form->h_spin_box->setValue(number_or_zero(hours));
        form->m_spin_box->setValue(number_or_zero(minutes));
    } else if (has_period(hours) && !minute_sep) {
        set_time_period_schedule_widgets(T_CronFormatWidget::period_of(hours));
    } else if (has_period(minutes) && !hour_sep) {
        set_time_period_schedule_widgets(T_CronFormatWidget::period_of(minutes));
    }
}

void T_EthernetClientDialog::set_time_period_schedule_widgets(const QString& period)
{
    // A period with no matching item, such as "5", gives indexOf -1 and falls back to item 0, a
    // fixed time; "30" selects item 2.
    form->t_combo_box->setCurrentIndex(std::max(0, static_cast<int>(eth_t_cron_periods.indexOf(period))));
}

void T_EthernetClientDialog::t_combo_box_activated(int index)
{
    // Only user activations reach here; fill sets the same visibility itself.
    form->hm_group->setVisible(index == t_fixed_time);
}

} // namespace Korvel::GUI
