#include "calendar_dialog_fixtures.h"
#include "calendar_fixtures.h"

#include "common/t_helphandler.h"
#include "common/t_visualmanager.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "test_axdr.h"
#include "test_paths.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <optional>

using namespace Korvel::GUI;
using gui_test::button;
using gui_test::child;
using gui_test::MessageAnswer;
using gui_test::QuestionAnswer;
using gui_test::StoreRequests;
using gui_test::texts;
using gui_test::calendar_class;
using gui_test::calendar_obis;
using Korvel::Elmeter::T_MeterScript;
using Korvel::System::TByteVector;
using Korvel::Test::T_AxdrWriter;

namespace {

const QString unsaved_question = QStringLiteral("Несохранённые изменения календаря будут потеряны. Сохранить их в буфер?");
const QString empty_calendar_msg = QStringLiteral("Невозможно активировать абсолютно пустой календарь");
const char* const calendar_lists[] = {"daily_list", "switch_list", "week_list", "season_list", "spec_days_list"};

QStringList list_rows(QWidget* page, const char* list)
{
    return texts(*child<QListWidget>(page, list));
}

// The five lists' row counts, "daily switch week season special".
QString counts(QWidget* page)
{
    QStringList n;
    for (const char* list : calendar_lists)
        n << QString::number(list_rows(page, list).size());
    return n.join(' ');
}

QString name(QWidget* page)
{
    return child<QLineEdit>(page, "name_edit")->text();
}

QString current_activation(QWidget* page)
{
    return child<QLineEdit>(page, "current_activate_edit")->text();
}

QComboBox* source(QWidget* page)
{
    return child<QComboBox>(page, "read_mode_combo_box");
}

QComboBox* mode(QWidget* page)
{
    return child<QComboBox>(page, "mode_combo_box");
}

QDateEdit* date_edit(QWidget* page)
{
    return child<QDateEdit>(page, "activate_date_edit");
}

QStringList combo_items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Enabled buttons, "cancel update write" as 0 and 1.
QString write_buttons(QWidget* page)
{
    return QString("%1 %2 %3")
        .arg(button(page, "cancel_button")->isEnabled())
        .arg(button(page, "update_button")->isEnabled())
        .arg(button(page, "write_button")->isEnabled());
}

// Types a name as the user does (an edit, as typing is; key clicks take no Cyrillic).
void type_name(QWidget* page, const QString& text)
{
    auto* edit = child<QLineEdit>(page, "name_edit");
    edit->selectAll();
    edit->insert(text);
}

// ================= the page alone =================

class CalendarWritePage : public gui_test::WorkFolderTest {
protected:
    // The store holds a read of the unit with the small calendar as its active one.
    void read(const QString& unit)
    {
        T_MeterScript script = gui_test::small_read();
        store.script_has_result(unit, script, nullptr);
    }

    T_CalendarKeeper store{nullptr, nullptr};
    Korvel::System::TLog log{64, L"Приложение"};
    T_CalendarWriteWidget page{nullptr, &log, &store, nullptr};
};

// Right after construction: the first mode and the active source, the date edit hidden holding tomorrow, "В
// файл" hidden, empty lists, nothing to read, write or cancel for. Only mode 2 shows the date edit.
TEST_F(CalendarWritePage, AtConstruction)
{
    EXPECT_EQ(combo_items(mode(&page)),
              (QStringList{"Только записать", "Записать и активировать", "Записать и активировать с указанной даты",
                           "Только активировать", "Записать только спецдни"}));
    EXPECT_EQ(mode(&page)->currentText(), "Только записать");
    EXPECT_EQ(combo_items(source(&page)), (QStringList{"Из активного", "Из пассивного", "Из буфера"}));
    EXPECT_EQ(source(&page)->currentText(), "Из активного");
    EXPECT_TRUE(date_edit(&page)->isHidden());
    EXPECT_EQ(date_edit(&page)->date(), QDate::currentDate().addDays(1));
    EXPECT_TRUE(button(&page, "to_file_button")->isHidden());
    EXPECT_EQ(counts(&page), "0 0 0 0 0");
    EXPECT_EQ(write_buttons(&page), "0 0 0");
    EXPECT_EQ(child<QLineEdit>(&page, "name_edit")->maxLength(), 30);
    for (const char* name : {"add_daily_button", "edit_week_button", "rm_spec_days_button"})
        EXPECT_EQ(button(&page, name)->text(), "") << name;

    for (int m = 0; m < 5; ++m) {
        mode(&page)->setCurrentIndex(m);
        EXPECT_EQ(date_edit(&page)->isHidden(), m != C_CalWrite_WriteFromDate) << m;
    }
}

// A unit never read: its own sources show nothing, its buffer (an empty passive calendar) empty lists. With
// a read the active source shows it, its last day schedule chosen with its switches; "Очистить", shown for
// the buffer only, empties the buffer's lists until the next refresh.
TEST_F(CalendarWritePage, SourcesShowTheStoreOrTheBuffer)
{
    page.fill("A", C_UnitState_Idle);
    EXPECT_EQ(write_buttons(&page), "0 1 1");
    EXPECT_EQ(counts(&page), "0 0 0 0 0");
    EXPECT_TRUE(button(&page, "clear_button")->isHidden());
    source(&page)->setCurrentIndex(2);
    EXPECT_FALSE(button(&page, "clear_button")->isHidden());
    EXPECT_EQ(counts(&page), "0 0 0 0 0");
    EXPECT_EQ(current_activation(&page), "-") << "the buffer's empty activation time";

    read("A");
    EXPECT_EQ(counts(&page), "0 0 0 0 0") << "the buffer was taken before the read";
    source(&page)->setCurrentIndex(0);
    EXPECT_TRUE(button(&page, "clear_button")->isHidden());
    EXPECT_EQ(list_rows(&page, "daily_list"),
              (QStringList{"3. Переключений (3 шт.): 00:00-T1, 07:30-T3, 23:00-T2", "7. Переключений (0 шт.): "}));
    EXPECT_EQ(list_rows(&page, "week_list").size(), 1);
    EXPECT_EQ(list_rows(&page, "season_list").size(), 2);
    EXPECT_EQ(list_rows(&page, "spec_days_list"), QStringList{"5.  08:03:**** 00:00:00 Суточный профиль: 7"});
    EXPECT_EQ(child<QLabel>(&page, "switch_label")->text(), "Тарифы для расписания: 7");
    EXPECT_EQ(name(&page), "Тест");
    EXPECT_EQ(current_activation(&page), "01.03.2025 00:00:00");

    child<QListWidget>(&page, "daily_list")->setCurrentRow(0);
    EXPECT_EQ(list_rows(&page, "switch_list"), (QStringList{"00:00-T1", "07:30-T3", "23:00-T2"}));
    EXPECT_EQ(child<QLabel>(&page, "switch_label")->text(), "Тарифы для расписания: 3");

    source(&page)->setCurrentIndex(1);
    EXPECT_EQ(counts(&page), "0 0 0 0 1") << "the passive calendar read empty, the special days";
    EXPECT_EQ(name(&page), "");

    // The active one parked under a typed name, then shown from the buffer and cleared.
    source(&page)->setCurrentIndex(0);
    type_name(&page, "Мой");
    button(&page, "save_buffer")->click();
    source(&page)->setCurrentIndex(2);
    EXPECT_EQ(name(&page), "Мой");
    EXPECT_EQ(counts(&page), "2 0 1 2 1");
    button(&page, "clear_button")->click();
    EXPECT_EQ(counts(&page), "0 0 0 0 0");
    EXPECT_EQ(current_activation(&page), "");
    EXPECT_EQ(name(&page), "Мой");
    source(&page)->setCurrentIndex(0);
    EXPECT_EQ(name(&page), "Тест");
    source(&page)->setCurrentIndex(2);
    EXPECT_EQ(counts(&page), "2 0 1 2 1");
}

// An activation time that is not a valid date and time shows "-".
TEST_F(CalendarWritePage, AnInvalidActivationTimeShowsADash)
{
    T_MeterScript script = gui_test::small_read(gui_test::date_time(2025, 3, 0xFF, 0, 0, 0));
    store.script_has_result("A", script, nullptr);
    page.fill("A", C_UnitState_Idle);
    EXPECT_EQ(current_activation(&page), "-");
}

// Without a good active calendar in the store every mode is refused with the message and nothing is asked,
// whatever the source; with one the store is asked with the page as the waiter.
TEST_F(CalendarWritePage, AWriteNeedsAGoodActiveCalendar)
{
    StoreRequests requests(store);
    page.fill("A", C_UnitState_Idle);
    for (int src = 0; src < 3; ++src) {
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(QString("source %1 mode %2").arg(src).arg(m).toStdString());
            source(&page)->setCurrentIndex(src);
            mode(&page)->setCurrentIndex(m);
            MessageAnswer answer;
            button(&page, "write_button")->click();
            ASSERT_TRUE(answer.answered());
            EXPECT_EQ(answer.text, empty_calendar_msg);
            EXPECT_EQ(answer.title, "");
        }
    }
    T_MeterScript bad = gui_test::calendar_read([](auto& cmd) { cmd.CalendarActive.Status = Korvel::Elmeter::C_MVS_Bad; });
    store.script_has_result("A", bad, nullptr);
    MessageAnswer answer;
    button(&page, "write_button")->click();
    EXPECT_EQ(answer.text, empty_calendar_msg);
    EXPECT_TRUE(requests.lines.isEmpty());

    read("A");
    source(&page)->setCurrentIndex(0);
    mode(&page)->setCurrentIndex(C_CalWrite_Write);
    button(&page, "write_button")->click();
    EXPECT_EQ(requests.lines, QStringList{"A|P 1/3 A 0/1 S 1/3 act 0|2"});
    EXPECT_EQ(requests.waiters, std::vector<QWidget*>{&page});
}

// The buffer made before any read holds nothing of the meter's: untouched, it is refused naming both parts; a
// part the user builds in it goes, once both are built the write does.
TEST_F(CalendarWritePage, TheBufferWritesOnlyWhatWasBuilt)
{
    StoreRequests requests(store);
    page.fill("A", C_UnitState_Idle);
    read("A");
    source(&page)->setCurrentIndex(2);
    type_name(&page, "Новый");
    MessageAnswer untouched;
    button(&page, "write_button")->click();
    ASSERT_TRUE(untouched.wait());
    EXPECT_EQ(untouched.text, "Запись не выполнена: \nПассивный календарь - не прочитан со счётчика\nСпециальные дни - не "
                              "прочитаны со счётчика");
    gui_test::ModalSteps day({gui_test::edit_dialog({})});
    button(&page, "add_daily_button")->click();
    ASSERT_EQ(day.answered(), 1u);
    MessageAnswer days_unread;
    button(&page, "write_button")->click();
    ASSERT_TRUE(days_unread.wait());
    EXPECT_EQ(days_unread.text, "Запись не выполнена: \nСпециальные дни - не прочитаны со счётчика");
    EXPECT_TRUE(requests.lines.isEmpty());
    gui_test::ModalSteps special_day({gui_test::edit_dialog({})});
    button(&page, "add_spec_days_button")->click();
    ASSERT_EQ(special_day.answered(), 1u);
    button(&page, "write_button")->click();
    EXPECT_EQ(requests.lines, QStringList{"A|P 1/3 A 0/1 S 1/3 act 0|2"});
}

// The buttons follow the unit shown only; Cancel names it.
TEST_F(CalendarWritePage, ButtonsFollowTheUnitShown)
{
    QStringList heard;
    QObject::connect(&page, &T_CalendarWriteWidget::cancel_has_state,
                     [&](const QString& unit, bool state, QWidget* widget) {
                         heard << QString("%1|%2|%3").arg(unit).arg(state).arg(widget == &page);
                     });
    page.fill("A", C_UnitState_Script);
    EXPECT_EQ(write_buttons(&page), "1 0 0");
    page.unit_has_state("B", C_UnitState_Idle);
    EXPECT_EQ(write_buttons(&page), "1 0 0");
    button(&page, "cancel_button")->click();
    EXPECT_EQ(heard, QStringList{"A|1|1"});
    page.unit_has_state("A", C_UnitState_Idle);
    EXPECT_EQ(write_buttons(&page), "0 1 1");
}

// Unsaved edits: a new result of the unit shown, a change of source or the fill of another unit first ask,
// from the event loop after the result's hand-off; Yes parks them under their unit. A result of another unit
// or of the page's own write asks nothing; a fill of the same unit keeps the edits.
TEST_F(CalendarWritePage, UnsavedEditsAreAskedAboutBeforeARefresh)
{
    struct Case {
        const char* name;
        std::function<void()> refresh;
        bool yes;
    };
    const Case cases[] = {
        {"a result, Yes", [this] { read("A"); }, true},
        {"a result, No", [this] { read("A"); }, false},
        {"the source, Yes", [this] { source(&page)->setCurrentIndex(1); }, true},
        {"another unit, Yes", [this] { page.fill("B", C_UnitState_Idle); }, true},
    };
    read("A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.fill("A", C_UnitState_Idle);
        source(&page)->setCurrentIndex(0);
        const QString edited = QString("Правка %1").arg(c.yes);
        type_name(&page, edited);
        QuestionAnswer answer(c.yes);
        c.refresh();
        EXPECT_EQ(name(&page), edited) << "nothing refreshed before the answer";
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.title, "Сообщение");
        EXPECT_EQ(answer.text, unsaved_question);
        page.fill("A", C_UnitState_Idle);
        source(&page)->setCurrentIndex(2);
        EXPECT_EQ(name(&page) == edited, c.yes);
    }

    page.fill("A", C_UnitState_Idle);
    source(&page)->setCurrentIndex(0);
    type_name(&page, "Снова");
    MessageAnswer none;
    read("B");
    page.fill("A", C_UnitState_Idle);
    QTest::qWait(50);
    EXPECT_FALSE(none.answered());
    EXPECT_EQ(name(&page), "Снова") << "A shown again keeps its edits";

    button(&page, "write_button")->click();
    read("A");
    QTest::qWait(50);
    EXPECT_FALSE(none.answered()) << "the page's own write";
    EXPECT_EQ(name(&page), "Тест");
}

// A unit's buffer outlives the unit: removed from the store and filled again, it finds its parked data.
TEST_F(CalendarWritePage, ABufferOutlivesItsUnit)
{
    read("A");
    page.fill("A", C_UnitState_Idle);
    type_name(&page, "Сохранено");
    button(&page, "save_buffer")->click();
    page.fill("B", C_UnitState_Idle);
    store.rm_unit("A");
    page.fill("A", C_UnitState_Idle);
    source(&page)->setCurrentIndex(2);
    EXPECT_EQ(name(&page), "Сохранено");
    EXPECT_EQ(counts(&page), "2 0 1 2 1");
}

// Help opens "Calendar_write"; without a help handler nothing opens.
TEST_F(CalendarWritePage, HelpOpensItsTopic)
{
    gui_test::FakeViewer viewer;
    page.help();
    QObject window;
    T_HelpHandler handler(&window, "/opt/ovra/documentation/Ovra-Setup3.chm");
    T_CalendarWriteWidget helped(nullptr, &log, &store, &handler);
    helped.help();
    const auto starts = viewer.wait_for_starts(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].mid(1, 2), (QStringList{"-showPage", "/Calendar_write.html"}));
}

// ================= in the program's window, on the test meter =================

TByteVector name_bytes(const std::string& text)
{
    return T_AxdrWriter().OctetString(TByteVector(text.begin(), text.end())).Bytes();
}

class CalendarWriteOnMeter : public gui_test::CalendarWindow {
protected:
    QWidget* page() const { return &editor(); }
};

// With no good active calendar read, a write is refused and nothing reaches the meter.
TEST_F(CalendarWriteOnMeter, AWriteBeforeAReadIsRefused)
{
    show_editor(unit);
    const TByteVector before = meter_value(calendar_class, calendar_obis, 6);
    MessageAnswer answer;
    button(page(), "write_button")->click();
    EXPECT_EQ(answer.text, empty_calendar_msg);
    EXPECT_EQ(meter_value(calendar_class, calendar_obis, 6), before);
    EXPECT_EQ(frame().get_frame()->get_unit_state(unit), C_UnitState_Idle);
}

// Each mode from the passive source under a typed name reaches the meter; the read-back shows on both pages
// without a question; mode 2 activates at the date chosen.
TEST_F(CalendarWriteOnMeter, EachModeReachesTheMeterAndShowsOnBothPages)
{
    struct Case {
        E_CalendarWriteModes mode;
        bool calendar_sent;
        QString read_activation;  // the read page's
        QString edit_activation;  // the editor's
    };
    const Case cases[] = {
        {C_CalWrite_Write, true, "00:00:00.000 01:03:2025", "01.03.2025 00:00:00"},
        {C_CalWrite_WriteActivate, true, "", "-"},
        {C_CalWrite_WriteFromDate, true, "00:00:00.000 01:05:2026", "01.05.2026 00:00:00"},
        {C_CalWrite_Activate, false, "", "-"},
        {C_CalWrite_SpecDays, false, "", "-"},
    };
    show_editor(unit);
    run(button(page(), "update_button"), unit);
    source(page())->setCurrentIndex(1);
    EXPECT_EQ(name(page()), "PAS");
    EXPECT_EQ(counts(page()), "2 1 1 1 1");
    MessageAnswer none;
    QString shown_name = "PAS";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const TByteVector name_before = meter_value(calendar_class, calendar_obis, 6);
        const std::size_t activations_before = meter.meter.Calls(calendar_class, calendar_obis, 1).size();
        const std::string typed = "M" + std::to_string(c.mode);
        show_editor(unit);
        mode(page())->setCurrentIndex(c.mode);
        date_edit(page())->setDate(QDate(2026, 5, 1));
        type_name(page(), QString::fromStdString(typed));
        run(button(page(), "write_button"), unit);

        EXPECT_EQ(meter_value(calendar_class, calendar_obis, 6), c.calendar_sent ? name_bytes(typed) : name_before);
        const bool activated = c.mode == C_CalWrite_WriteActivate || c.mode == C_CalWrite_Activate;
        EXPECT_EQ(meter.meter.Calls(calendar_class, calendar_obis, 1).size() - activations_before, activated ? 1u : 0u);
        if (c.calendar_sent)
            shown_name = QString::fromStdString(typed);
        EXPECT_EQ(name(page()), shown_name) << "the passive calendar read back";
        EXPECT_EQ(current_activation(page()), c.edit_activation);
        show_reader(unit);
        EXPECT_EQ(child<QLineEdit>(&reader(), "activate_date_edit")->text(), c.read_activation);
        QListWidget list;
        store().fill_widget(unit, &list, true);
        EXPECT_EQ(texts(*child<QListWidget>(&reader(), "tariff_list")), texts(list));
    }
    EXPECT_FALSE(none.answered());
    EXPECT_TRUE(dialogs.seen.empty());
}

// The unit's buffer made before any read: neither "В буфер" nor a read makes its empty special days the
// meter's, so a calendar built in it is refused naming them, in mode 0 and mode 4 alike, and the meter's
// special days stay as they were.
TEST_F(CalendarWriteOnMeter, ABufferMadeBeforeAReadWritesNoSpecialDays)
{
    const TByteVector days_before = meter_value(11, "0.0.11.0.0.255", 2);
    show_editor(unit);
    run(button(page(), "update_button"), unit);
    source(page())->setCurrentIndex(2);
    gui_test::ModalSteps day({gui_test::edit_dialog({})});
    button(page(), "add_daily_button")->click();
    ASSERT_EQ(day.answered(), 1u);
    button(page(), "save_buffer")->click();
    for (const E_CalendarWriteModes m : {C_CalWrite_Write, C_CalWrite_SpecDays}) {
        SCOPED_TRACE(m);
        mode(page())->setCurrentIndex(m);
        MessageAnswer refused;
        button(page(), "write_button")->click();
        ASSERT_TRUE(refused.wait());
        EXPECT_EQ(refused.text, "Запись не выполнена: \nСпециальные дни - не прочитаны со счётчика");
    }
    EXPECT_EQ(meter_value(11, "0.0.11.0.0.255", 2), days_before);
    EXPECT_EQ(frame().get_frame()->get_unit_state(unit), C_UnitState_Idle);
}

// Values of the meter's passive calendar the element dialogs cannot show in their usual form: a midnight
// switch of tariff 0, a switch at a wildcard time, one of tariff 300, a season of a stored year. Each dialog
// changes only another field; written back in mode 0, the meter holds those values as they were.
TEST_F(CalendarWriteOnMeter, ValuesTheDialogsCannotShowAreKept)
{
    const TByteVector script{0, 0, 10, 0, 100, 255};
    T_AxdrWriter days;
    days.Array(2).Structure(2).Unsigned(1).Array(4);
    days.Structure(3).OctetString({0, 0, 0, 0}).OctetString(script).LongUnsigned(0);
    days.Structure(3).OctetString({0xFF, 0xFF, 0xFF, 0xFF}).OctetString(script).LongUnsigned(3);
    days.Structure(3).OctetString({7, 0, 0, 0}).OctetString(script).LongUnsigned(300);
    days.Structure(3).OctetString({23, 0, 0, 0}).OctetString(script).LongUnsigned(2);
    days.Structure(2).Unsigned(2).Array(1).Structure(3).OctetString({0, 0, 0, 0}).OctetString(script).LongUnsigned(2);
    T_AxdrWriter seasons;
    seasons.Array(1).Structure(3).OctetString(Korvel::Test::TestAscii("PAS-S1"))
        .OctetString(Korvel::Test::TestDateTime(2025, 1, 1, 0, 0))
        .OctetString(Korvel::Test::TestAscii("PAS-W1"));
    const Korvel::Test::S_DlmsAccess written{{Korvel::Test::C_TestClient_Reader, Korvel::Test::C_TestClient_Configurator},
                                             {Korvel::Test::C_TestClient_Configurator}};
    meter.meter.AddObject(calendar_class, calendar_obis, 9, days.Bytes(), written);
    meter.meter.AddObject(calendar_class, calendar_obis, 7, seasons.Bytes(), written);
    show_editor(unit);
    run(button(page(), "update_button"), unit);
    source(page())->setCurrentIndex(1);

    struct Edit {
        const char* list;
        QVariant key;
        const char* button;
        gui_test::Edits edits;
    };
    const Edit edits[] = {
        {"daily_list", 1u, "edit_daily_button", {{"name_spin_box", "5"}}},
        {"switch_list", 0xFFFFu, "edit_switch_button", {{"tariff_combo_box", "1"}}},
        {"switch_list", 7u, "edit_switch_button", {{"hours_spin_box", "8"}}},
        {"season_list", QStringLiteral("PAS-S1"), "edit_season_button", {{"day_spin_box", "2"}}},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.button);
        auto* list = child<QListWidget>(page(), e.list);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == e.key.toString())
                list->setCurrentRow(i);
        ASSERT_EQ(list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString(),
                  e.key.toString());
        gui_test::ModalSteps steps({gui_test::edit_dialog(e.edits)});
        button(page(), e.button)->click();
        EXPECT_EQ(steps.answered(), 1u);
    }
    mode(page())->setCurrentIndex(C_CalWrite_Write);
    run(button(page(), "write_button"), unit);

    const Korvel::Elmeter::T_MeterValue_Calendar passive = store().get_calendar(unit, C_CalKind_Passive);
    QStringList switches;
    for (const auto& day : passive.Days)
        for (const auto& s : day.Switchs)
            switches << QString("%1 %2:%3 T%4").arg(day.ID).arg(s.Start.Hours).arg(s.Start.Minutes).arg(s.Tarif);
    EXPECT_EQ(switches, (QStringList{"5 0:0 T0", "5 255:255 T2", "5 8:0 T300", "5 23:0 T2", "2 0:0 T2"}));
    ASSERT_EQ(passive.Seasons.size(), 1u);
    EXPECT_EQ(passive.Seasons[0].Start.Year, 2025);
    EXPECT_EQ(passive.Seasons[0].Start.Day, 2);
    EXPECT_TRUE(dialogs.seen.empty());
}

// An edit, then "Обновить" on the read tab: the question opens once the result's hand-off has returned, Yes
// parks the edit, which "Из буфера" shows; removed and connected again, the unit finds its buffer.
TEST_F(CalendarWriteOnMeter, AReadOnTheReadTabAsksAboutTheEdits)
{
    show_editor(unit);
    run(button(page(), "update_button"), unit);
    type_name(page(), "Правка");

    bool in_hand_off = false;
    std::optional<bool> opened_in_hand_off;
    QObject listener;
    QObject::connect(&store(), &T_CalendarKeeper::device_updated, &listener, [&] { in_hand_off = true; });
    QObject::connect(&store(), &T_CalendarKeeper::script_finished, &listener, [&] { in_hand_off = false; });
    QuestionAnswer answer(true, [&](QDialog*) { opened_in_hand_off = in_hand_off; });
    show_reader(unit);
    run(button(&reader(), "update_button"), unit);
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.text, unsaved_question);
    EXPECT_EQ(opened_in_hand_off, false);

    show_editor(unit);
    source(page())->setCurrentIndex(2);
    EXPECT_EQ(name(page()), "Правка");

    remove_unit(unit);
    ASSERT_EQ(connect_through_tree(meter.configurator_params()), unit);
    show_editor(unit);
    source(page())->setCurrentIndex(0);
    source(page())->setCurrentIndex(2);
    EXPECT_EQ(name(page()), "Правка");
    EXPECT_EQ(counts(page()), "2 1 1 1 1");
    EXPECT_TRUE(dialogs.seen.empty());
}

// F1 on the editor opens "Calendar_write".
TEST_F(CalendarWriteOnMeter, F1OpensTheEditorsHelp)
{
    gui_test::FakeViewer viewer;
    show_editor(unit);
    QTest::keyClick(tree(), Qt::Key_F1);
    const auto starts = viewer.wait_for_starts(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].value(2), "/Calendar_write.html");
}

// The two calendar pages in the dark design, after a read, for a person to look at.
class CalendarPagesDark : public gui_test::CalendarWindow {
protected:
    CalendarPagesDark() { design = "dark"; }
};

TEST_F(CalendarPagesDark, Pictures)
{
    T_VisualManager styles(qApp, window.get());
    window->resize(1200, 800);
    show_reader(unit);
    run(button(&reader(), "update_button"), unit);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-calendar-read-dark.png")));
    show_editor(unit);
    source(&editor())->setCurrentIndex(0);
    child<QListWidget>(&editor(), "daily_list")->setCurrentRow(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-calendar-write-dark.png")));
    mode(&editor())->setCurrentIndex(C_CalWrite_WriteFromDate);
    source(&editor())->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor().grab().save(QDir(TestPath_ShotDir()).filePath("ovra-calendar-write-buffer-dark.png")));
    qApp->setStyleSheet(QString());
}

} // namespace
