/*
 * Tests the dialog that edits a push communication window, a pair of TDateTime values for start
 * and end. Modal dialogs are driven by ModalAnswerer callbacks, which act while a dialog is up and
 * then press a box button. For the date-time dialog opened by a "..." button, a second answerer is
 * nested inside the first. Create mode ignores the window it is given and starts at the current
 * time for one hour. Edit mode gives back untouched values field for field and rebuilds only the
 * values changed in the date-time dialog. The last test reads a window from a simulated meter over
 * TCP, checks that it comes back unchanged, and saves screenshots of both dialogs.
 */
#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "pages/push/datetime_fixtures.h"
#include "pages/push/t_pushcommwindowdialog.h"

#include "common/t_commonfcns.h"
#include "script/zr_scmd_push.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <functional>

using gui_test::fields;
using gui_test::value_of;
using Korvel::GUI::T_CommonFcns;
using Korvel::GUI::T_PushCommWindowDialog;
using Korvel::System::TDateTime;
using T_Window = QPair<TDateTime, TDateTime>;

namespace {

QString window_text(QDialog* dialog, const char* edit)
{
    return dialog->findChild<QLineEdit*>(edit)->text();
}

QPushButton* box_button(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which);
}

// Runs the window dialog; the user's part runs while it is up, then OK.
int accept_after(T_PushCommWindowDialog& dialog, const std::function<void(QDialog*)>& user)
{
    // The answerer must exist before exec, because exec blocks until the dialog closes; OK is
    // pressed only after the user's part has run.
    gui_test::ModalAnswerer answerer([&user](QDialog* up) {
        user(up);
        box_button(up, QDialogButtonBox::Ok)->click();
    });
    return dialog.exec();
}

// Presses the "..." button of the window dialog; the date-time dialog it opens gets its own answerer, which
// runs answer and presses the button given.
void through_date_dialog(QDialog* window, const char* dots, QDialogButtonBox::StandardButton press,
                         const std::function<void(QDialog*)>& answer = {})
{
    // Set up before the click, because the click opens a modal dialog and does not return until
    // that dialog is closed.
    gui_test::ModalAnswerer date_dialog([&](QDialog* up) {
        EXPECT_EQ(up->objectName(), "T_PushIntervalDialog");
        // The date-time dialog must be a child of the window dialog, not a separate top-level
        // window.
        EXPECT_EQ(up->parentWidget(), window);
        if (answer)
            answer(up);
        box_button(up, press)->click();
    });
    window->findChild<QPushButton*>(dots)->click();
    // Fails the test if the button opened no dialog.
    EXPECT_TRUE(date_dialog.answered());
}

// The date-time dialog alone, and laid over the window dialog, for a person to look at.
void save_over(const QPixmap& under, const QPixmap& over)
{
    EXPECT_TRUE(over.save(QDir(TestPath_ShotDir()).filePath("push_interval_dialog.png")));
    constexpr int offset = 60;
    // The canvas fits both pictures, the upper one shifted by 60 pixels; for example, 400x300
    // under 300x200 gives max(400, 360) by max(300, 260), which is 400x300.
    QPixmap both(std::max(under.width(), over.width() + offset), std::max(under.height(), over.height() + offset));
    both.fill(Qt::darkGray);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, under);
    painter.drawPixmap(offset, offset, over);
    // Painting is ended before the pixmap is saved.
    painter.end();
    EXPECT_TRUE(both.save(QDir(TestPath_ShotDir()).filePath("push_interval_over_comm_window.png")));
}

// The shared window for the edit tests. Each end is built from ten values, two more than the
// eight-value form used later for an end changed in the date-time dialog, so the tests can see
// whether those extra fields survive.
const T_Window edited_window{value_of(2025, 0xFE, 0xFE, 7, 2, 0, 0, 0, -180, 0x08),
                             value_of(0xFFFF, 0xFF, 0xFF, 0xFF, 3, 30, 0, 0, 240, 0x80)};

} // namespace

// Create mode ignores the window passed in: now, and an hour later.
TEST(PushCommWindowDialog, CreateModeStartsNowForOneHour)
{
    // Taking the time before and after construction brackets the start that create mode sets.
    const TDateTime before = TDateTime::Now();
    T_PushCommWindowDialog dialog(nullptr, edited_window, false);
    const TDateTime after = TDateTime::Now();
    EXPECT_EQ(dialog.windowTitle(), "Создание окна выхода на связь");
    EXPECT_TRUE(dialog.isModal());
    T_Window window;
    ASSERT_EQ(accept_after(dialog,
                           [&](QDialog* up) {
                               // The window is read while the dialog is up because its values
                               // depend on the moment the dialog was made; the edits must show the
                               // same values as text.
                               window = dialog.get_interval();
                               EXPECT_EQ(window_text(up, "start_edit"), T_CommonFcns::get_date_str(window.first));
                               EXPECT_EQ(window_text(up, "end_edit"), T_CommonFcns::get_date_str(window.second));
                           }),
              QDialog::Accepted);
    EXPECT_EQ(fields(dialog.get_interval().first), fields(window.first));
    EXPECT_EQ(fields(dialog.get_interval().second), fields(window.second));
    const TDateTime& start = window.first;
    EXPECT_FALSE(start < before);
    EXPECT_FALSE(after < start);
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, and the start must carry the weekday
    // of its own date.
    EXPECT_EQ(start.DayOfWeek, QDate(start.Year, start.Month, start.Day).dayOfWeek());
    EXPECT_EQ(start.Deviation, TDateTime::C_AnyDeviation);
    EXPECT_EQ(start.Status, 0xFF);
    TDateTime hour_later = start;
    hour_later.IncHours(1);
    // The end is the start plus one hour, with weekday handling exactly as tested below.
    EXPECT_EQ(fields(window.second), fields(hour_later));
}

// The hour added to a window's start: within the day the weekday stays; across midnight the next day's is
// not set.
TEST(PushCommWindowDialog, AnHourAcrossMidnightLeavesTheWeekdayUnset)
{
    struct Case {
        TDateTime start;
        TDateTime end;
    };
    // Within a day the weekday is kept (10:15 to 11:15); crossing midnight sets the weekday to
    // 0xFF, including over a new year, from 31 December 23:00 to 1 January 0:00.
    const Case cases[] = {
        {value_of(2024, 5, 20, 1, 10, 15, 0, 0), value_of(2024, 5, 20, 1, 11, 15, 0, 0)},
        {value_of(2024, 5, 20, 1, 23, 30, 0, 0), value_of(2024, 5, 21, 0xFF, 0, 30, 0, 0)},
        {value_of(2024, 12, 31, 2, 23, 0, 0, 0), value_of(2025, 1, 1, 0xFF, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        TDateTime end = c.start;
        end.IncHours(1);
        // The start's date string identifies which case failed.
        EXPECT_EQ(fields(end), fields(c.end)) << T_CommonFcns::get_date_str(c.start).toStdString();
    }
}

// Edit mode: accepted untouched, the window comes back exactly, deviation and status included; a value
// changed through the date-time dialog loses its deviation and status, a cancelled change keeps all.
TEST(PushCommWindowDialog, EditModeKeepsWhatIsNotChanged)
{
    T_PushCommWindowDialog untouched(nullptr, edited_window, true);
    EXPECT_EQ(untouched.windowTitle(), "Редактирование окна выхода на связь");
    ASSERT_EQ(accept_after(untouched,
                           [](QDialog* up) {
                               EXPECT_EQ(window_text(up, "start_edit"),
                                         T_CommonFcns::get_date_str(edited_window.first));
                               EXPECT_EQ(window_text(up, "end_edit"), T_CommonFcns::get_date_str(edited_window.second));
                               // The start can only be changed through its "..." button, not by
                               // typing.
                               EXPECT_TRUE(up->findChild<QLineEdit*>("start_edit")->isReadOnly());
                           }),
              QDialog::Accepted);
    EXPECT_EQ(fields(untouched.get_interval().first), fields(edited_window.first));
    EXPECT_EQ(fields(untouched.get_interval().second), fields(edited_window.second));

    T_PushCommWindowDialog changed(nullptr, edited_window, true);
    QString end_text;
    ASSERT_EQ(accept_after(changed,
                           [&](QDialog* up) {
                               // The end's hour is set to 22 and accepted.
                               through_date_dialog(up, "end_date_edit_button", QDialogButtonBox::Ok, [](QDialog* date) {
                                   date->findChild<QComboBox*>("hour_combo_box")->setCurrentText("22");
                               });
                               // The text is captured straight away so it can be checked against
                               // the end it shows.
                               end_text = window_text(up, "end_edit");
                               // Hour 5 is chosen for the start but then cancelled, so the start
                               // must stay untouched.
                               through_date_dialog(
                                   up, "start_date_edit_button", QDialogButtonBox::Cancel, [](QDialog* date) {
                                       date->findChild<QComboBox*>("hour_combo_box")->setCurrentText("5");
                                   });
                               EXPECT_EQ(window_text(up, "start_edit"),
                                         T_CommonFcns::get_date_str(edited_window.first));
                           }),
              QDialog::Accepted);
    const T_Window window = changed.get_interval();
    EXPECT_EQ(fields(window.first), fields(edited_window.first));
    // Only the hour changed, yet the end loses the two extra fields, so it is expected in the
    // eight-value form with minute 30 kept.
    const TDateTime end = value_of(0xFFFF, 0xFF, 0xFF, 0xFF, 22, 30, 0, 0);
    EXPECT_EQ(fields(window.second), fields(end));
    EXPECT_EQ(end_text, T_CommonFcns::get_date_str(end));
}

class PushCommWindowOnMeter : public gui_test::EngineOwnerTest { };

// A window of a push setup as the reader reads it from the meter opens in the dialog and comes back as it
// was; the date-time dialog opened on its start gives back its date and time. Both dialogs are grabbed while
// up, the date-time dialog over the window dialog.
TEST_F(PushCommWindowOnMeter, AWindowReadFromTheMeterComesBackUnchanged)
{
    ASSERT_TRUE(gui_test::furnish_reference_files());
    Korvel::Test::S_TestIdentity identity;
    // The identity and the push setups give the meter something to answer a push-settings read
    // with.
    identity.SpodesVersion = "4.0";
    gui_test::T_MeterOnTcp meter(Korvel::Test::TestMeter_IdentityObjects(identity));
    Korvel::Test::TestMeter_AddPushSetups(meter.meter);
    const std::unique_ptr<Korvel::GUI::T_ElmeterManager> owner = make_owner("Устройство 1");
    std::wstring err;
    // On failure the reader's error text is printed.
    ASSERT_TRUE(owner->do_connect(err, meter.reader_params())) << QString::fromStdWString(err).toStdString();
    gui_test::T_RecordingReceiver page;
    Korvel::Elmeter::T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetPushSettings);
    ASSERT_TRUE(owner->do_script(err, &script, &page)) << QString::fromStdWString(err).toStdString();
    // The script runs asynchronously, so the test waits until the receiver holds a result.
    ASSERT_TRUE(gui_test::wait_until([&] { return !page.results.empty(); }));
    const auto* read =
        dynamic_cast<const Korvel::Elmeter::T_ScriptCmd_GetPushSettings*>(page.results[0].script.GetItemOnIndex(0));
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->Push[0].IsGood()) << QString::fromStdWString(read->Push[0].GetFrStr_Value(true)).toStdString();
    ASSERT_FALSE(read->Push[0].CommWindows.empty());
    const T_Window window{read->Push[0].CommWindows[0].StartTime, read->Push[0].CommWindows[0].EndTime};
    // These years are the first window that the test meter's push setups hold.
    EXPECT_EQ(window.first.Year, 2024);
    EXPECT_EQ(window.second.Year, 2034);

    T_PushCommWindowDialog untouched(nullptr, window, true);
    // Accepting with no changes must give back both ends field for field.
    ASSERT_EQ(accept_after(untouched, [](QDialog*) {}), QDialog::Accepted);
    EXPECT_EQ(fields(untouched.get_interval().first), fields(window.first));
    EXPECT_EQ(fields(untouched.get_interval().second), fields(window.second));

    T_PushCommWindowDialog through(nullptr, window, true);
    ASSERT_EQ(accept_after(through,
                           [](QDialog* up) {
                               // Grabbed before the date-time dialog opens, so the picture shows
                               // the window dialog alone.
                               const QPixmap under = up->grab();
                               EXPECT_TRUE(under.save(QDir(TestPath_ShotDir()).filePath("push_comm_window_dialog.png")));
                               through_date_dialog(up, "start_date_edit_button", QDialogButtonBox::Ok,
                                                   [&under](QDialog* date) { save_over(under, date->grab()); });
                           }),
              QDialog::Accepted);
    // The meter sends no weekday; the date-time dialog names the date's.
    TDateTime start = window.first;
    // Qt numbers weekdays 1 to 7; the expected start differs from the read one only in this field.
    start.DayOfWeek = static_cast<uint8_t>(QDate(start.Year, start.Month, start.Day).dayOfWeek());
    EXPECT_EQ(fields(through.get_interval().first), fields(start));
    EXPECT_EQ(fields(through.get_interval().second), fields(window.second));
}
