/*
 * Tests the push interval dialog, which edits a TDateTime whose fields may each be concrete or a
 * wildcard. Year, month and day each pair a combo box, whose first row means concrete, with a spin
 * box shown only on that row. Day of week and the time fields list a wildcard row first and then
 * the values themselves. Two check boxes swap these rows for a date edit and a time edit. A dialog
 * is constructed from a value, run through run_interval_dialog and read back with get_date_time.
 */
#include "gui_fixtures.h"
#include "pages/push/datetime_fixtures.h"
#include "pages/push/t_pushintervaldialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <functional>

using gui_test::fields;
using gui_test::value_of;
using gui_test::any;
using gui_test::any_msec;
using gui_test::any_year;
using Korvel::GUI::T_PushIntervalDialog;
using Korvel::System::TDateTime;

namespace {

QComboBox* interval_combo(QWidget* dialog, const char* name)
{
    return dialog->findChild<QComboBox*>(name);
}

QSpinBox* interval_spin(QWidget* dialog, const char* name)
{
    return dialog->findChild<QSpinBox*>(name);
}

QCheckBox* check(QWidget* dialog, const char* name)
{
    return dialog->findChild<QCheckBox*>(name);
}

QStringList box_items(QComboBox* box)
{
    QStringList texts;
    for (int row = 0; row < box->count(); ++row)
        texts << box->itemText(row);
    return texts;
}

// What the date and time rows show, '|'-separated; a concrete field with its spin box value in brackets.
QString interval_shown(QWidget* dialog)
{
    QStringList parts;
    for (const char* field : {"year", "month", "day"}) {
        // Each date field's combo box and spin box are named <field>_combo_box and
        // <field>_spin_box.
        QComboBox* box = interval_combo(dialog, (QByteArray(field) + "_combo_box").constData());
        QSpinBox* value = interval_spin(dialog, (QByteArray(field) + "_spin_box").constData());
        // A hidden spin box means a non-concrete row, so only the row text is shown; otherwise the
        // spin text follows in brackets, as in Указанный(2024).
        parts << (value->isHidden() ? box->currentText() : box->currentText() + "(" + value->text() + ")");
    }
    for (const char* name :
         {"day_of_week_combo_box", "hour_combo_box", "minute_combo_box", "sec_combo_box", "msec_combo_box"})
        parts << interval_combo(dialog, name)->currentText();
    return parts.join('|');
}

QPushButton* interval_ok_button(QDialog* dialog)
{
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
}

// Runs the dialog; the user's part runs while it is up and tells whether to press OK; a dialog still up
// after that is cancelled.
int run_interval_dialog(T_PushIntervalDialog& dialog, const std::function<bool(QDialog*)>& user)
{
    // OK may leave the dialog up, as it does on a date that does not exist.
    gui_test::ModalAnswerer answerer([&user](QDialog* up) {
        if (user(up))
            interval_ok_button(up)->click();
        // A dialog still visible is rejected so that exec returns instead of waiting.
        if (up->isVisible())
            up->reject();
    });
    return dialog.exec();
}

int accept_untouched(T_PushIntervalDialog& dialog)
{
    // Accepting without edits returns the value as the dialog read it, including its normalisation
    // of milliseconds, weekday, deviation and status.
    return run_interval_dialog(dialog, [](QDialog*) { return true; });
}

// Presses OK on a date that does not exist: the message box's title and text, and whether the dialog stayed.
struct S_Refusal {
    QString title;
    QString text;
    bool still_up = false;
};

// The MessageAnswer is set up before the click because the box appears inside the click handler;
// still_up is read after the box is answered.
S_Refusal press_ok_on_missing_date(QDialog* up)
{
    gui_test::MessageAnswer message;
    interval_ok_button(up)->click();
    EXPECT_TRUE(message.answered());
    return {message.title, message.text, up->isVisible()};
}

} // namespace

TEST(PushIntervalDialog, OpensWithWildcardRowsAndTheEditorsHidden)
{
    T_PushIntervalDialog dialog(nullptr, value_of(2024, 5, 20, 1, 12, 30, 15, 0));
    EXPECT_EQ(dialog.windowTitle(), "Редактирование даты и времени");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(box_items(interval_combo(&dialog, "year_combo_box")), (QStringList{"Указанный", "Любой"}));
    EXPECT_EQ(box_items(interval_combo(&dialog, "month_combo_box")),
              (QStringList{"Указанный", "Начало летнего времени", "Начало зимнего времени", "Любой"}));
    EXPECT_EQ(box_items(interval_combo(&dialog, "day_combo_box")),
              (QStringList{"Указанный", "Предпоследний день месяца", "Последний день месяца", "Любой"}));
    EXPECT_EQ(box_items(interval_combo(&dialog, "day_of_week_combo_box")),
              (QStringList{"Любой", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"}));
    // Each numbered box has a wildcard row and then 0 to last, hence last + 2 rows, such as 25 for
    // hours. Milliseconds run 0 to 99 in tens, so 450 shows as 45.
    const std::pair<const char*, int> numbered[] = {
        {"hour_combo_box", 23}, {"minute_combo_box", 59}, {"sec_combo_box", 59}, {"msec_combo_box", 99}};
    for (const auto& [name, last] : numbered) {
        const QStringList rows = box_items(interval_combo(&dialog, name));
        ASSERT_EQ(rows.size(), last + 2) << name;
        EXPECT_EQ(rows[1], "0") << name;
        EXPECT_EQ(rows.last(), QString::number(last)) << name;
    }
    EXPECT_EQ(interval_combo(&dialog, "minute_combo_box")->itemText(0), "Любая");
    EXPECT_EQ(interval_combo(&dialog, "msec_combo_box")->itemText(0), "Любые");
    // value_of(2024, 5, 20, 1, ...) shows year, month and day on their concrete rows with their
    // spin values, and Monday for day of week 1.
    EXPECT_EQ(interval_shown(&dialog), "Указанный(2024)|Указанный(5)|Указанный(20)|Пн|12|30|15|0");
    EXPECT_FALSE(check(&dialog, "concrete_date_check_box")->isChecked());
    EXPECT_FALSE(check(&dialog, "concrete_time_check_box")->isChecked());
    // The date and time editors and the milliseconds row start hidden.
    for (const char* hidden : {"date_edit", "time_edit", "msec_combo_box", "msec_label"})
        EXPECT_TRUE(dialog.findChild<QWidget*>(hidden)->isHidden()) << hidden;
    EXPECT_EQ(dialog.findChild<QTimeEdit*>("time_edit")->displayFormat(), "H:mm:ss");
    EXPECT_EQ(dialog.findChild<QDateEdit*>("date_edit")->date(), QDate(2024, 5, 20));
}

// Every wildcard of the date and the time: accepted untouched, a value comes back with its date and time,
// milliseconds in whole tens, and deviation and status not specified, whatever they were.
TEST(PushIntervalDialog, RoundTripOfEveryWildcard)
{
    struct Case {
        const char* name;
        TDateTime value;
        QString shows;
        TDateTime result;
    };
    // The deviation and status passed in (180 and 0x08, -240 and 0x80) are gone from the results.
    // Milliseconds round down to tens: 505 shows 50 and returns 500, and 7 returns 0. Both 255 and
    // any_msec show and return the milliseconds wildcard. Hour 24 and minute 60 fall back to their
    // any rows, while second 0 stays 0.
    const Case cases[] = {
        {"all any", value_of(any_year, any, any, any, any, any, any, any_msec),
         "Любой|Любой|Любой|Любой|Любой|Любая|Любая|Любые", value_of(any_year, any, any, any, any, any, any, any_msec)},
        {"concrete 2019", value_of(2019, 3, 15, 5, 10, 20, 30, 450, 180, 0x08),
         "Указанный(2019)|Указанный(3)|Указанный(15)|Пт|10|20|30|45", value_of(2019, 3, 15, 5, 10, 20, 30, 450)},
        {"dst begins", value_of(any_year, 0xFE, any, any, 2, 0, 0, 0),
         "Любой|Начало летнего времени|Любой|Любой|2|0|0|0", value_of(any_year, 0xFE, any, any, 2, 0, 0, 0)},
        {"dst ends", value_of(2030, 0xFD, any, 7, 3, 0, 0, 0, -240, 0x80),
         "Указанный(2030)|Начало зимнего времени|Любой|Вс|3|0|0|0", value_of(2030, 0xFD, any, 7, 3, 0, 0, 0)},
        {"second-last day", value_of(any_year, 6, 0xFD, any, 23, 59, 59, 990),
         "Любой|Указанный(6)|Предпоследний день месяца|Любой|23|59|59|99",
         value_of(any_year, 6, 0xFD, any, 23, 59, 59, 990)},
        {"last day", value_of(2025, any, 0xFE, 3, any, 30, any, any_msec),
         "Указанный(2025)|Любой|Последний день месяца|Ср|Любой|30|Любая|Любые",
         value_of(2025, any, 0xFE, 3, any, 30, any, any_msec)},
        {"hundredths 50", value_of(any_year, any, 1, any, 0, 0, 0, 500), "Любой|Любой|Указанный(1)|Любой|0|0|0|50",
         value_of(any_year, any, 1, any, 0, 0, 0, 500)},
        {"milliseconds 505", value_of(any_year, any, any, any, 1, 2, 3, 505), "Любой|Любой|Любой|Любой|1|2|3|50",
         value_of(any_year, any, any, any, 1, 2, 3, 500)},
        {"milliseconds 7", value_of(any_year, any, any, any, 1, 2, 3, 7), "Любой|Любой|Любой|Любой|1|2|3|0",
         value_of(any_year, any, any, any, 1, 2, 3, 0)},
        {"milliseconds 255", value_of(any_year, any, any, 2, 4, 5, 6, 255), "Любой|Любой|Любой|Вт|4|5|6|Любые",
         value_of(any_year, any, any, 2, 4, 5, 6, any_msec)},
        {"milliseconds 0xFFFF", value_of(any_year, any, any, 2, 4, 5, 6, any_msec), "Любой|Любой|Любой|Вт|4|5|6|Любые",
         value_of(any_year, any, any, 2, 4, 5, 6, any_msec)},
        {"hour 24, minute 60", value_of(any_year, any, any, any, 24, 60, 0, 0),
         "Любой|Любой|Любой|Любой|Любой|Любая|0|0", value_of(any_year, any, any, any, any, any, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_PushIntervalDialog dialog(nullptr, c.value);
        EXPECT_EQ(interval_shown(&dialog), c.shows);
        ASSERT_EQ(accept_untouched(dialog), QDialog::Accepted);
        EXPECT_EQ(fields(dialog.get_date_time()), fields(c.result));
    }
}

// The day of week comes from the date when year, month and day are all concrete, else from its own row.
TEST(PushIntervalDialog, DayOfWeekFromTheDateOrFromItsRow)
{
    struct Case {
        const char* name;
        TDateTime value;
        QString day_of_week_shown;
        uint8_t day_of_week;
    };
    // With year, month and day all concrete, the weekday comes from the date: 29 February 2024
    // returns 4 though its row shows Monday, and 1 January 2024 returns 1 though its row shows
    // any. Otherwise the row stands: any year keeps any, and any day keeps Saturday's 6.
    const Case cases[] = {
        {"leap day, its own row says Monday", value_of(2024, 2, 29, 1, 0, 0, 0, 0), "Пн", 4},
        {"a concrete date without its day", value_of(2024, 1, 1, any, 0, 0, 0, 0), "Любой", 1},
        {"dst month, last day, Sunday", value_of(any_year, 0xFE, 0xFE, 7, 2, 0, 0, 0), "Вс", 7},
        {"any year", value_of(any_year, 3, 8, any, 0, 0, 0, 0), "Любой", any},
        {"any day", value_of(2024, 3, any, 6, 0, 0, 0, 0), "Сб", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_PushIntervalDialog dialog(nullptr, c.value);
        EXPECT_EQ(interval_combo(&dialog, "day_of_week_combo_box")->currentText(), c.day_of_week_shown);
        ASSERT_EQ(accept_untouched(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.get_date_time().DayOfWeek, c.day_of_week);
    }

    // Making the year concrete again shows this year and the weekday of the date it now names.
    T_PushIntervalDialog dialog(nullptr, value_of(any_year, 2, 29, any, 0, 0, 0, 0));
    EXPECT_TRUE(interval_spin(&dialog, "year_spin_box")->isHidden());
    // Choosing the concrete year row shows the spin box filled with the current year.
    interval_combo(&dialog, "year_combo_box")->setCurrentIndex(0);
    EXPECT_FALSE(interval_spin(&dialog, "year_spin_box")->isHidden());
    EXPECT_EQ(interval_spin(&dialog, "year_spin_box")->value(), QDate::currentDate().year());
    // With 2028 set, switching the month row away and back to concrete leaves the weekday row on
    // Tuesday, the weekday of 29 February 2028.
    interval_spin(&dialog, "year_spin_box")->setValue(2028);
    interval_combo(&dialog, "month_combo_box")->setCurrentIndex(3);
    interval_combo(&dialog, "month_combo_box")->setCurrentIndex(0);
    EXPECT_EQ(interval_combo(&dialog, "day_of_week_combo_box")->currentText(), "Вт");
}

// A day and month that the year (or, with any year, every year) lacks: OK says so and keeps the dialog up.
TEST(PushIntervalDialog, ADateThatDoesNotExistRefusesOk)
{
    struct Case {
        const char* name;
        TDateTime value;
        QString named;
    };
    // A concrete year names the date as dd.MM.yyyy; any year names only dd.MM, and 30 February
    // fails because no year has it.
    const Case cases[] = {
        {"31 April", value_of(2025, 4, 31, any, 0, 0, 0, 0), "31.04.2025"},
        {"29 February of a common year", value_of(2025, 2, 29, any, 0, 0, 0, 0), "29.02.2025"},
        {"30 February of any year", value_of(any_year, 2, 30, any, 0, 0, 0, 0), "30.02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_PushIntervalDialog dialog(nullptr, c.value);
        S_Refusal refusal;
        EXPECT_EQ(run_interval_dialog(dialog,
                                      [&](QDialog* up) {
                                          refusal = press_ok_on_missing_date(up);
                                          return false;
                                      }),
                  QDialog::Rejected);
        // The run returns Rejected only because the helper rejects the dialog that is still up;
        // still_up shows that OK itself did not close it.
        EXPECT_TRUE(refusal.still_up);
        EXPECT_EQ(refusal.title, "Ошибка");
        EXPECT_EQ(refusal.text, "Даты " + c.named + " не существует. Исправьте день, месяц или год.");
    }

    // Mended, the same dialog is accepted with the weekday of the date.
    T_PushIntervalDialog dialog(nullptr, value_of(2025, 4, 31, any, 0, 0, 0, 0));
    const int result = run_interval_dialog(dialog, [](QDialog* up) {
        EXPECT_TRUE(press_ok_on_missing_date(up).still_up);
        // After the refusal, day 30 makes 30 April 2025 valid. OK then accepts, and the weekday
        // comes back as 3.
        interval_spin(up, "day_spin_box")->setValue(30);
        return true;
    });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(fields(dialog.get_date_time()), fields(value_of(2025, 4, 30, 3, 0, 0, 0, 0)));

    // 29 February of any year exists in a leap year.
    T_PushIntervalDialog leap(nullptr, value_of(any_year, 2, 29, any, 0, 0, 0, 0));
    // With any year, 29 February passes because leap years have it, and the weekday stays any.
    ASSERT_EQ(accept_untouched(leap), QDialog::Accepted);
    EXPECT_EQ(fields(leap.get_date_time()), fields(value_of(any_year, 2, 29, any, 0, 0, 0, 0)));
}

// A year outside the offered ones stays the value's own; the empty value starts at this year's 1 January.
TEST(PushIntervalDialog, TheYearsOffered)
{
    // Year 1999 lowers the spin box minimum to 1999 against the 2099 maximum, and the value comes
    // back unchanged.
    T_PushIntervalDialog past(nullptr, value_of(1999, 12, 31, 5, 0, 0, 0, 0));
    EXPECT_EQ(interval_spin(&past, "year_spin_box")->minimum(), 1999);
    EXPECT_EQ(interval_spin(&past, "year_spin_box")->maximum(), 2099);
    ASSERT_EQ(accept_untouched(past), QDialog::Accepted);
    EXPECT_EQ(fields(past.get_date_time()), fields(value_of(1999, 12, 31, 5, 0, 0, 0, 0)));

    // Year 2150 keeps the minimum at 2000, yet the spin box still holds 2150.
    T_PushIntervalDialog future(nullptr, value_of(2150, 1, 1, any, 0, 0, 0, 0));
    EXPECT_EQ(interval_spin(&future, "year_spin_box")->minimum(), 2000);
    EXPECT_EQ(interval_spin(&future, "year_spin_box")->value(), 2150);

    const int year = QDate::currentDate().year();
    // A default TDateTime opens as 1 January of the current year, with all time rows at 0 and
    // weekday any.
    T_PushIntervalDialog empty(nullptr, TDateTime());
    EXPECT_EQ(interval_shown(&empty), QString("Указанный(%1)|Указанный(1)|Указанный(1)|Любой|0|0|0|0").arg(year));
    EXPECT_EQ(interval_spin(&empty, "year_spin_box")->minimum(), 2000);
    ASSERT_EQ(accept_untouched(empty), QDialog::Accepted);
    // Accepted, all three date fields are concrete, so the result carries the computed weekday of
    // that 1 January.
    EXPECT_EQ(fields(empty.get_date_time()),
              fields(value_of(static_cast<uint16_t>(year), 1, 1, static_cast<uint8_t>(QDate(year, 1, 1).dayOfWeek()), 0,
                              0, 0, 0)));
}

// The concrete editors replace the rows while checked; unchecked, the rows count again as they were left.
TEST(PushIntervalDialog, ConcreteDateAndTime)
{
    // The time edit takes the value's time even though the date has wildcards.
    T_PushIntervalDialog dialog(nullptr, value_of(any_year, 0xFE, 0xFE, 7, 10, 20, 30, 450));
    EXPECT_EQ(dialog.findChild<QTimeEdit*>("time_edit")->time(), QTime(10, 20, 30, 450));
    check(&dialog, "concrete_date_check_box")->setChecked(true);
    check(&dialog, "concrete_time_check_box")->setChecked(true);
    EXPECT_FALSE(dialog.findChild<QWidget*>("date_edit")->isHidden());
    EXPECT_FALSE(dialog.findChild<QWidget*>("time_edit")->isHidden());
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("arbitrary_date_group")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("arbitrary_time_group")->isEnabled());
    // With both boxes checked the row groups are disabled and get_date_time reads the editors: 4
    // July 2026 gives weekday 6 and keeps 10:20:30.450.
    dialog.findChild<QDateEdit*>("date_edit")->setDate(QDate(2026, 7, 4));
    EXPECT_EQ(fields(dialog.get_date_time()), fields(value_of(2026, 7, 4, 6, 10, 20, 30, 450)));

    // Unchecking hides the editors again, and the result returns to the rows' untouched value,
    // wildcards included.
    check(&dialog, "concrete_date_check_box")->setChecked(false);
    check(&dialog, "concrete_time_check_box")->setChecked(false);
    EXPECT_TRUE(dialog.findChild<QWidget*>("date_edit")->isHidden());
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("arbitrary_date_group")->isEnabled());
    EXPECT_EQ(fields(dialog.get_date_time()), fields(value_of(any_year, 0xFE, 0xFE, 7, 10, 20, 30, 450)));
}
