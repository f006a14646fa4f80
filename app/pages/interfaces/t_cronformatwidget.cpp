/*
 * Parses and renders schedule texts of four blank-separated fields, and edits one such field. Free
 * helpers split a field into items and expand them into bounded value sets through get_set; both
 * the readable-text builders and the editor's list view use these sets. The static get_hr_*
 * members turn a whole schedule into Russian text in three steps: a time part from the minute and
 * hour fields, a day part from the two day fields, then a join in the order and with the joining
 * text the day part picks. The editor loads its field in the constructor. set_schedule_widgets
 * splits off the period, set_mode_widgets picks the mode radio and fills the spin boxes, combo
 * boxes or list line, and simplification can then hide modes and force one. The mode radios and
 * the period box drive each other's visibility through their toggled slots, and get_cron_str reads
 * the controls back into field text, turning weekday names back into numbers.
 */
#include "pages/interfaces/t_cronformatwidget.h"

#include "ui_t_cronformatwidget.h"

#include "common/t_datetimemanager.h"
#include "common/t_iconkeeper.h"

#include <QDebug>
#include <QStringList>
#include <QTabBar>

#include <algorithm>

namespace Korvel::GUI {

namespace {

const QString cron_list_symbol = QStringLiteral(",");
const QString cron_range_symbol = QStringLiteral("-");
const QString cron_all_simbol = QStringLiteral("*");
const QString cron_period_sep = QStringLiteral("\\");
// A schedule equal to this text gets no readable form: get_hr_string_simply returns empty text for
// it.
const QString cron_def_symbol = QStringLiteral("* * * *");
// The weekday abbreviations in day-number order, so index k holds day k+1; get_index_val,
// get_cron_index and the combo boxes all rely on this order.
const QStringList cron_day_of_week{"ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"};

struct S_Bounds {
    int low;
    int high;
};

// Inclusive limits of each field; weekdays, like any value the switch does not list, get 1..7.
S_Bounds bounds_of(E_CronElement element)
{
    switch (element) {
    case C_CronElement_Minutes:
        return {0, 59};
    case C_CronElement_Hours:
        return {0, 23};
    case C_CronElement_Days:
        return {1, 31};
    case C_CronElement_WeekDays:
        break;
    }
    return {1, 7};
}

// Digits only: no sign, no blanks, no overflow.
std::optional<int> plain_number(const QString& text)
{
    // The digit check rejects signs and blanks that toInt would accept; toInt's ok flag then
    // rejects values too large for int, such as "99999999999".
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int value_or_zero(const QString& text)
{
    // Non-numbers count as 0, so callers check plain_number first wherever 0 is a valid value.
    return plain_number(text).value_or(0);
}

QVector<QString> split_kept(const QString& text, const QString& separator)
{
    // Splitting an empty text would give one empty item; returning none keeps an empty field from
    // counting as a value.
    if (text.isEmpty())
        return {};
    return text.split(separator).toVector();
}

bool within(S_Bounds bounds, int value)
{
    return value >= bounds.low && value <= bounds.high;
}

// A range "a-b" by its ends as written, or nothing for an item without one.
std::optional<std::pair<QString, QString>> range_ends(const QString& item)
{
    // Only the first dash counts: "1-2-3" gives the ends "1" and "2-3", and the second end then
    // fails plain_number.
    const int dash = item.indexOf(cron_range_symbol);
    if (dash < 0)
        return std::nullopt;
    return std::make_pair(item.left(dash), item.mid(dash + 1));
}

// Adds the values of "base\period"; false when the period or the base lies outside the bounds.
bool add_period(const QString& item, S_Bounds bounds, QSet<QString>& values)
{
    const int sep = item.indexOf(cron_period_sep);
    const QString base = item.left(sep);
    const std::optional<int> period = plain_number(item.mid(sep + 1));
    // A period of at least 1 keeps the loops below moving, and it may not exceed the top bound, so
    // "*\60" fails for minutes.
    if (!period || *period < 1 || *period > bounds.high)
        return false;
    if (base == cron_all_simbol) {
        // The meter counts a period over the whole field from zero: "*\2" among the days is the even dates.
        for (int value = 0; value <= bounds.high; value += *period)
            if (within(bounds, value))
                values.insert(QString::number(value));
        return true;
    }
    // Without a dash the base is a start and the run goes up to the top bound: "3\20" among
    // minutes gives 3, 23 and 43.
    const auto ends = range_ends(base);
    const std::optional<int> start = plain_number(ends ? ends->first : base);
    const std::optional<int> end = ends ? plain_number(ends->second) : std::optional<int>(bounds.high);
    if (!start || !end || !within(bounds, *start) || !within(bounds, *end))
        return false;
    // A start above the end adds nothing but still succeeds: "20-5\5" covers no values.
    for (int value = *start; value <= *end; value += *period)
        values.insert(QString::number(value));
    return true;
}

// Adds the values of one range item; false when an end lies outside the bounds.
bool add_range(const std::pair<QString, QString>& ends, S_Bounds bounds, QSet<QString>& values)
{
    // The zeros value_or_zero gives for non-numbers are used only after the check below has proven
    // both ends plain numbers.
    const int start = value_or_zero(ends.first);
    const int end = value_or_zero(ends.second);
    if (!plain_number(ends.first) || !plain_number(ends.second) || !within(bounds, start) || !within(bounds, end))
        return false;
    // An ascending range inserts normalized numbers ("08-10" gives 8, 9, 10), while the equal and
    // reversed cases keep the ends as written.
    if (start < end) {
        for (int value = start; value <= end; ++value)
            values.insert(QString::number(value));
    } else if (start == end) {
        values.insert(ends.first);
    } else {
        // A reversed range does not wrap around.
        values.insert(ends.first);
        values.insert(ends.second);
    }
    return true;
}

// The values in ascending numeric order, each number once ("8" and "08" are one hour).
QStringList ordered(const QSet<QString>& values)
{
    QStringList list = values.values();
    // Non-numbers sort as 0 and ties fall back to text order, so "08" comes before "8" and is the
    // one kept by the unique step.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int left = value_or_zero(a);
        const int right = value_or_zero(b);
        return left != right ? left < right : a < b;
    });
    const auto same_number = [](const QString& a, const QString& b) {
        return plain_number(a) && plain_number(b) && *plain_number(a) == *plain_number(b);
    };
    // unique merges only neighbours, which the numeric sort makes of equal numbers; items that are
    // not numbers, such as "*", are never merged.
    list.erase(std::unique(list.begin(), list.end(), same_number), list.end());
    return list;
}

QString week_day_list(const QString& week_days)
{
    // Weekday numbers become names, so "1,3-5" gives "ПН, СР, ЧТ, ПТ"; a field get_set rejects is
    // shown as written.
    const std::optional<QSet<QString>> values = get_set(get_vector(week_days), C_CronElement_WeekDays);
    if (!values)
        return week_days;
    QString text;
    for (const QString& value : ordered(*values)) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        const std::optional<int> number = plain_number(value);
        // get_index_val gives empty text outside 1..7; clamping to 255 keeps a value such as 257
        // from wrapping to 1 in the uchar cast.
        text += number ? T_CronFormatWidget::get_index_val(static_cast<uchar>(std::min(*number, 255))) : QString();
    }
    return text;
}

} // namespace

QVector<QString> get_vector(const QString& field)
{
    return split_kept(field, cron_list_symbol);
}

std::optional<QSet<QString>> get_set(const QVector<QString>& items, E_CronElement element)
{
    const S_Bounds bounds = bounds_of(element);
    QSet<QString> values;
    for (const QString& item : items) {
        // A backslash takes priority over a dash, so "5-20\5" is read as a range with a period,
        // covering 5, 10, 15 and 20 among hours.
        if (item.contains(cron_period_sep)) {
            if (!add_period(item, bounds, values))
                return std::nullopt;
        } else if (const auto ends = range_ends(item)) {
            if (!add_range(*ends, bounds, values))
                return std::nullopt;
        } else {
            // Single items enter without a bounds check and as written, "*" and empty items
            // included.
            values.insert(item);
        }
    }
    return values;
}

QString get_h_m(const QString& hour, const QString& minute)
{
    const std::optional<int> h = plain_number(hour);
    const std::optional<int> m = plain_number(minute);
    if (!h || !m)
        return {};
    return T_DateTimeManager::two_digits(*h) + QStringLiteral(":") + T_DateTimeManager::two_digits(*m);
}

// ================= schedule texts =================

QVector<QString> T_CronFormatWidget::get_sch(const QString& schedule)
{
    // A double blank yields an empty field between, so each field keeps its position in the text.
    return split_kept(schedule, cron_sep);
}

QString T_CronFormatWidget::get_hr_hm_string_simply(QString hours, QString minutes)
{
    if (hours.isEmpty() || minutes.isEmpty())
        return {};
    // A single hour goes straight to get_h_m; a non-numeric one such as "*" or "8-10" makes the
    // time part empty.
    if (!hours.contains(cron_list_symbol))
        return get_h_m(hours, minutes);
    const std::optional<QSet<QString>> values = get_set(get_vector(hours), C_CronElement_Hours);
    // An hour list get_set rejects is kept as written with the minutes attached once: hours
    // "8,0-99" and minutes "30" give "8,0-99:" followed by the formatted minutes.
    if (!values) {
        const std::optional<int> m = plain_number(minutes);
        return hours + QStringLiteral(":") + (m ? T_DateTimeManager::two_digits(*m) : minutes);
    }
    QString text;
    // Each listed hour gets the same minutes; hours "20,8" print the 8 o'clock time first, then
    // the 20 o'clock one, comma-separated.
    for (const QString& hour : ordered(*values)) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += get_h_m(hour, minutes);
    }
    return text;
}

QString T_CronFormatWidget::get_hr_dw_string_simply(QString days, QString week_days, bool& day_first,
                                                     QString& joining)
{
    if (days.isEmpty() || week_days.isEmpty())
        return {};
    // A list of dates is returned as written and leaves both flags as the caller set them.
    if (days.contains(cron_list_symbol))
        return days;
    // A single date or a range of dates has no readable form here, so the day part is empty.
    if (!days.contains(cron_all_simbol))
        return {};
    // The date field contains "*" here; with every weekday allowed, the wording depends only on
    // the date field's period.
    if (week_days.contains(cron_all_simbol)) {
        if (!days.contains(cron_period_sep)) {
            day_first = true;
            joining = QStringLiteral(" в");
            return QStringLiteral("Каждый день");
        }
        // Only a period of exactly 2 earns the even-dates wording; "*\3" falls through to the
        // period wording.
        if (value_or_zero(T_CronFormatWidget::period_of(days)) == 2) {
            day_first = true;
            joining = QStringLiteral(" в");
            return QStringLiteral("По четным числам");
        }
        // No joining text is set, so the caller joins time and period with the blank alone: "08:30
        // с периодичностью 3 дней".
        day_first = false;
        return QStringLiteral("с периодичностью ") + T_CronFormatWidget::period_of(days) + QStringLiteral(" дней");
    }
    // Restricted weekdays with any date put the time first and then the names; the doubled blank
    // comes from the joining text plus the separator.
    day_first = false;
    joining = QStringLiteral(", по ");
    return week_day_list(week_days);
}

QString T_CronFormatWidget::get_hr_string_simply(QString schedule)
{
    // Without this check "* * * *" would yield "Каждый день в " with an empty time, since the "*"
    // hour gives no time part.
    if (schedule.isEmpty() || schedule == cron_def_symbol)
        return {};
    const QVector<QString> fields = get_sch(schedule);
    // Minutes come first in the schedule and hours second, so the time part swaps them into
    // hour-minute order.
    const QString time = fields.size() >= 2 ? get_hr_hm_string_simply(fields[1], fields[0]) : QString();
    // Day first is the default so that, when the day part is empty, joined returns the time alone.
    bool day_first = true;
    QString joining;
    const QString day = fields.size() >= 4 ? get_hr_dw_string_simply(fields[2], fields[3], day_first, joining)
                                           : QString();
    const auto joined = [&joining](const QString& first, const QString& second) {
        // The separator always follows the joining text: " в" plus a blank gives "Каждый день в
        // 08:30"; an empty first part drops both and returns the second alone.
        return first.isEmpty() ? second : first + joining + cron_sep + second;
    };
    return day_first ? joined(day, time) : joined(time, day);
}

QString T_CronFormatWidget::get_hr_string(QString schedule)
{
    return get_hr_string_simply(schedule);
}

QString T_CronFormatWidget::get_index_val(uchar week_day)
{
    // The range check guards the at() lookup; 0 and 8..255 give empty text.
    return week_day >= 1 && week_day <= cron_day_of_week.size() ? cron_day_of_week.at(week_day - 1) : QString();
}

// ================= the field editor =================

T_CronFormatWidget::T_CronFormatWidget(QWidget* parent, const QString& field, QString title, E_CronElement element,
                                       bool simplify)
    : QWidget(parent), form(std::make_unique<Ui::T_CronFormatWidget>()), element(element)
{
    form->setupUi(this);
    form->label->setText(title + QStringLiteral(":"));
    form->add_list_button->setIcon(T_IconKeeper::add_icon);
    form->rm_list_button->setIcon(T_IconKeeper::rm_icon);
    connect(form->concrete_button, &QRadioButton::toggled, this, &T_CronFormatWidget::concrete_button_clicked);
    connect(form->all_button, &QRadioButton::toggled, this, &T_CronFormatWidget::all_button_clicked);
    connect(form->range_button, &QRadioButton::toggled, this, &T_CronFormatWidget::range_button_clicked);
    connect(form->list_button, &QRadioButton::toggled, this, &T_CronFormatWidget::list_button_clicked);
    connect(form->period_check_box, &QCheckBox::toggled, this, &T_CronFormatWidget::period_check_box_toggled);
    connect(form->add_list_button, &QPushButton::clicked, this, &T_CronFormatWidget::add_list_button_clicked);
    connect(form->rm_list_button, &QPushButton::clicked, this, &T_CronFormatWidget::rm_list_button_clicked);
    // Weekdays use the combo boxes, so only numeric fields bound the spin boxes.
    if (element != C_CronElement_WeekDays) {
        const S_Bounds bounds = bounds_of(element);
        set_spin_borders(bounds.low, bounds.high);
    }
    form->concrete_combo_box->addItems(cron_day_of_week);
    form->add_concrete_combo_box->addItems(cron_day_of_week);
    // With the tab bar hidden, the element alone decides which value page is shown.
    form->cron_tab_widget->tabBar()->hide();
    form->cron_tab_widget->setCurrentWidget(element == C_CronElement_WeekDays ? form->combo_tab : form->spin_tab);
    // The form checks no mode and no period: loading the field checks them and shapes the controls.
    period_check_box_toggled(false);
    // Loading comes before simplification, which may then override the mode the field chose.
    set_schedule_widgets(field);
    if (simplify)
        simplification(field);
}

T_CronFormatWidget::~T_CronFormatWidget() = default;

bool T_CronFormatWidget::controls_exist() const
{
    const QObject* controls[] = {form->concrete_button, form->all_button,           form->range_button,
                                 form->list_button,     form->cron_tab_widget,      form->concrete_spin_box,
                                 form->add_concrete_spin_box, form->concrete_combo_box, form->add_concrete_combo_box,
                                 form->concrete_sep_label,    form->week_sep_label,     form->list_edit,
                                 form->add_list_button,       form->rm_list_button,     form->period_check_box,
                                 form->period_spin_box};
    // Every control the form should provide must be non-null before values are read or written.
    return std::all_of(std::begin(controls), std::end(controls), [](const QObject* control) { return control; });
}

QString T_CronFormatWidget::get_cron_str() const
{
    if (!controls_exist())
        return {};
    QString text;
    // The first checked mode decides; with no mode checked the text is empty apart from any
    // period.
    if (form->concrete_button->isChecked())
        text = QString::number(get_concrete());
    else if (form->all_button->isChecked())
        text = cron_all_simbol;
    else if (form->range_button->isChecked())
        text = QString::number(get_concrete()) + cron_range_symbol + QString::number(get_add_concrete());
    else if (form->list_button->isChecked())
        text = list_to_cron(form->list_edit->text());
    // The period is appended to whatever the mode built: all mode with period 15 gives "*\15".
    if (form->period_check_box->isChecked())
        text += cron_period_sep + QString::number(form->period_spin_box->value());
    return text;
}

void T_CronFormatWidget::set_schedule_widgets(const QString& field)
{
    // An empty field opens as a single value at the element's lowest bound: 1 for dates and
    // weekdays, 0 for minutes and hours.
    if (field.isEmpty()) {
        form->concrete_button->setChecked(true);
        const bool from_one = element == C_CronElement_Days || element == C_CronElement_WeekDays;
        set_concrete_widgets(true, from_one ? 1 : 0, false, 1);
        return;
    }
    const int sep = field.indexOf(cron_period_sep);
    // Checking the box fires period_check_box_toggled, which disables concrete mode; the base then
    // selects its own mode.
    form->period_check_box->setChecked(sep >= 0);
    if (sep < 0) {
        set_mode_widgets(field);
        return;
    }
    // The period comes from after the first backslash and the base from before it, so "*\15" sets
    // period 15 and all mode; a non-numeric period sets 0.
    form->period_spin_box->setValue(value_or_zero(field.mid(sep + 1)));
    set_mode_widgets(field.left(sep));
}

void T_CronFormatWidget::set_mode_widgets(const QString& field)
{
    // Values are clamped to 255 before the uchar cast so large numbers do not wrap; non-numbers
    // become 0.
    const auto value = [](const QString& text) { return static_cast<uchar>(std::min(value_or_zero(text), 255)); };
    // A star anywhere in the text, not only a lone one, selects all mode before commas and dashes
    // are examined.
    if (field.contains(cron_all_simbol)) {
        form->all_button->setChecked(true);
    } else if (field.contains(cron_list_symbol)) {
        form->list_button->setChecked(true);
        // Lists with ranges are expanded and weekday lists are named, so hours "1-3,5" become
        // "1,2,3,5"; a plain numeric list stays as written.
        const bool named = field.contains(cron_range_symbol) || element == C_CronElement_WeekDays;
        form->list_edit->setText(named ? get_list(field) : field);
    } else if (const auto ends = range_ends(field)) {
        form->range_button->setChecked(true);
        set_concrete_widgets(true, value(ends->first), true, value(ends->second));
    } else {
        form->concrete_button->setChecked(true);
        set_concrete_widgets(true, value(field), false, 1);
    }
}

void T_CronFormatWidget::simplification(const QString& field)
{
    // Whether the field is a list is taken from the text, since the modes are about to be forced.
    const bool listed = field.contains(cron_list_symbol);
    switch (element) {
    case C_CronElement_Minutes:
        // Minutes allow a single value only: the other modes are hidden and any period dropped, so
        // a loaded "*" or list ends in concrete mode with whatever value the spin box holds.
        form->concrete_button->setChecked(true);
        for (QWidget* mode : {static_cast<QWidget*>(form->all_button), static_cast<QWidget*>(form->range_button),
                              static_cast<QWidget*>(form->list_button)})
            mode->hide();
        set_period_widgets_visible(false);
        qDebug() << "работаю с виджетом минут, значение кнопки 'Конкретный' установлено в "
                 << (form->concrete_button->isChecked() ? "true" : "false");
        break;
    case C_CronElement_Hours:
        // Hours keep single values and lists: concrete is checked first, and a listed field is
        // switched back to list mode.
        form->concrete_button->setChecked(true);
        form->all_button->hide();
        form->range_button->hide();
        if (listed)
            form->list_button->setChecked(true);
        set_period_widgets_visible(false);
        break;
    case C_CronElement_Days:
        // Connected before the mode is set, so a listed date field already has its period cleared
        // and hidden by the setChecked below.
        connect(form->list_button, &QRadioButton::toggled, this, &T_CronFormatWidget::list_period_depricated);
        form->concrete_button->hide();
        form->range_button->hide();
        form->all_button->setChecked(true);
        if (listed)
            form->list_button->setChecked(true);
        break;
    case C_CronElement_WeekDays:
        // Weekdays offer only all or a list, and no period.
        form->concrete_button->hide();
        form->range_button->hide();
        form->all_button->setChecked(true);
        if (listed)
            form->list_button->setChecked(true);
        set_period_widgets_visible(false);
        break;
    }
}

void T_CronFormatWidget::set_concrete_widgets(bool show_first, uchar first, bool show_second, uchar second)
{
    if (!controls_exist())
        return;
    // Combo indices are the value minus one; a value of 0 lands on the first entry.
    if (element == C_CronElement_WeekDays) {
        form->concrete_combo_box->setVisible(show_first);
        form->add_concrete_combo_box->setVisible(show_second);
        form->concrete_combo_box->setCurrentIndex(first > 0 ? first - 1 : 0);
        form->add_concrete_combo_box->setCurrentIndex(second > 0 ? second - 1 : 0);
    } else {
        form->concrete_spin_box->setVisible(show_first);
        form->add_concrete_spin_box->setVisible(show_second);
        form->concrete_spin_box->setValue(first);
        form->add_concrete_spin_box->setValue(second);
    }
    // Both separator labels follow the second value, whichever value page is shown.
    form->concrete_sep_label->setVisible(show_second);
    form->week_sep_label->setVisible(show_second);
}

void T_CronFormatWidget::set_spin_borders(int minimum, int maximum)
{
    form->concrete_spin_box->setRange(minimum, maximum);
    form->add_concrete_spin_box->setRange(minimum, maximum);
}

void T_CronFormatWidget::set_concrete_widgets_visible(bool visible)
{
    form->concrete_spin_box->setVisible(visible);
    form->concrete_combo_box->setVisible(visible);
}

void T_CronFormatWidget::set_add_concrete_widgets_visible(bool visible)
{
    form->add_concrete_spin_box->setVisible(visible);
    form->concrete_sep_label->setVisible(visible);
    form->add_concrete_combo_box->setVisible(visible);
    form->week_sep_label->setVisible(visible);
}

void T_CronFormatWidget::set_list_widgets_visible(bool visible)
{
    form->list_edit->setVisible(visible);
    form->add_list_button->setVisible(visible);
    form->rm_list_button->setVisible(visible);
}

void T_CronFormatWidget::set_period_widgets_visible(bool visible)
{
    // Hiding also unchecks, so a hidden period never reaches get_cron_str.
    if (!visible)
        form->period_check_box->setChecked(false);
    form->period_check_box->setVisible(visible);
    // The spin box appears only when the section is shown and the box is checked.
    form->period_spin_box->setVisible(visible && form->period_check_box->isChecked());
}

// ---- modes ----

void T_CronFormatWidget::concrete_button_clicked(bool checked)
{
    if (checked)
        show_value_controls(false, false);
}

void T_CronFormatWidget::show_value_controls(bool second, bool list)
{
    set_concrete_widgets_visible(true);
    set_add_concrete_widgets_visible(second);
    set_list_widgets_visible(list);
}

void T_CronFormatWidget::all_button_clicked(bool checked)
{
    // All mode hides the whole value page, since "*" carries no values; unchecking shows it again.
    form->cron_tab_widget->setVisible(!checked);
    if (!checked)
        return;
    set_list_widgets_visible(false);
}

void T_CronFormatWidget::range_button_clicked(bool checked)
{
    if (checked)
        show_value_controls(true, false);
}

void T_CronFormatWidget::list_button_clicked(bool checked)
{
    if (checked)
        show_value_controls(false, true);
}

void T_CronFormatWidget::period_check_box_toggled(bool on)
{
    form->period_spin_box->setVisible(on);
    // A period is not offered with a single value: turning it on disables concrete and moves a
    // checked concrete to all, giving "*\p".
    form->concrete_button->setEnabled(!on);
    if (on && form->concrete_button->isChecked())
        form->all_button->setChecked(true);
}

void T_CronFormatWidget::add_list_button_clicked()
{
    // Appends the value in the first control as a weekday name or a number: list "1,5" with spin
    // value 9 gives "1,5,9".
    const QString item = get_val(get_concrete());
    const QString list = form->list_edit->text();
    form->list_edit->setText(list.isEmpty() ? item : list + cron_list_symbol + item);
}

void T_CronFormatWidget::rm_list_button_clicked()
{
    const QString list = form->list_edit->text();
    // Drops the text after the last comma; a single item leaves the list empty.
    const int last = list.lastIndexOf(cron_list_symbol);
    form->list_edit->setText(last < 0 ? QString() : list.left(last));
}

void T_CronFormatWidget::list_period_depricated(bool on)
{
    // Turning list mode on clears and hides the period; leaving it shows the period section again.
    if (on)
        form->period_check_box->setChecked(false);
    set_period_widgets_visible(!on);
}

// ---- values ----

uchar T_CronFormatWidget::get_concrete() const
{
    return value_of(form->concrete_combo_box, form->concrete_spin_box);
}

uchar T_CronFormatWidget::get_add_concrete() const
{
    return value_of(form->add_concrete_combo_box, form->add_concrete_spin_box);
}

uchar T_CronFormatWidget::value_of(const QComboBox* week_day, const QSpinBox* number) const
{
    // Combo index 0 is weekday 1; a missing control falls back to the element's lowest bound.
    if (element == C_CronElement_WeekDays)
        return week_day ? static_cast<uchar>(week_day->currentIndex() + 1) : 1;
    if (!number)
        return element == C_CronElement_Days ? 1 : 0;
    // The spin range set in the constructor tops out at 59, so the cast loses nothing.
    return static_cast<uchar>(number->value());
}

QString T_CronFormatWidget::get_val(uchar value) const
{
    return element == C_CronElement_WeekDays ? get_index_val(value) : QString::number(value);
}

int T_CronFormatWidget::get_cron_index(QString item) const
{
    // Non-weekday items are read as numbers, non-numbers as 0; a weekday name maps to its position
    // plus one, "СР" to 3, and an unknown name to 1.
    if (element != C_CronElement_WeekDays)
        return value_or_zero(item);
    const int position = cron_day_of_week.indexOf(item);
    return position < 0 ? 1 : position + 1;
}

QString T_CronFormatWidget::get_list(const QString& field) const
{
    // A field get_set rejects is shown as written; otherwise its values are expanded, ordered and
    // named.
    const std::optional<QSet<QString>> values = get_set(get_vector(field), element);
    if (!values)
        return field;
    QStringList items;
    for (const QString& value : ordered(*values)) {
        const int number = value_or_zero(value);
        // Values above 255 are printed as numbers, so the uchar cast never wraps them.
        items << (number <= 255 ? get_val(static_cast<uchar>(number)) : QString::number(number));
    }
    return items.join(cron_list_symbol);
}

QString T_CronFormatWidget::list_to_cron(const QString& text) const
{
    QStringList items;
    // Reverses get_list for the list line: names go back to numbers, "ПН,СР" to "1,3".
    for (const QString& item : get_vector(text))
        items << QString::number(get_cron_index(item));
    return items.join(cron_list_symbol);
}

QString T_CronFormatWidget::period_of(const QString& field)
{
    // lastIndexOf gives -1 without a backslash, so mid(0) returns the whole field; "1-9\3" gives
    // "3".
    return field.mid(field.lastIndexOf(cron_period_sep) + 1);
}

} // namespace Korvel::GUI
