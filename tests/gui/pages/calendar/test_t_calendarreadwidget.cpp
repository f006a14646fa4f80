#include "calendar_fixtures.h"

#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <memory>

using namespace Korvel::GUI;
using gui_test::button;
using gui_test::child;
using gui_test::texts;
using Korvel::Elmeter::T_MeterScript;

namespace {

const QStringList five_rows{"          Активный календарь", "          ", "          Пассивный календарь", "",
                            "          Специальные дни"};

QStringList rows(QWidget* page)
{
    return texts(*child<QListWidget>(page, "tariff_list"));
}

QString activation(QWidget* page)
{
    return child<QLineEdit>(page, "activate_date_edit")->text();
}

// Enabled buttons, "cancel update" as 0 and 1.
QString buttons(QWidget* page)
{
    return QString("%1 %2")
        .arg(button(page, "cancel_button")->isEnabled())
        .arg(button(page, "update_button")->isEnabled());
}

// The two "Настроить календарь" buttons, as 0 and 1 for hidden and shown.
QString configure_buttons(QWidget* page)
{
    return QString("%1 %2")
        .arg(!button(page, "ch_schedule_button")->isHidden())
        .arg(!button(page, "ch_date_button")->isHidden());
}

// The rows the store gives for the unit, as the page should show them.
QStringList store_rows(const T_CalendarKeeper& store, const QString& unit)
{
    QListWidget list;
    store.fill_widget(unit, &list, true);
    return texts(list);
}

// ================= the page alone =================

class CalendarReadPage : public gui_test::WorkFolderTest {
protected:
    T_CalendarKeeper store{nullptr, nullptr};
    Korvel::System::TLog log{64, L"Приложение"};
    T_CalendarReadWidget page{nullptr, &log, &store};
};

// At construction: the graph's settings and "В файл" hidden, the scales with "30 минут", today in the date,
// both "Настроить календарь" buttons shown with the settings icon, nothing to read or cancel for.
TEST_F(CalendarReadPage, AtConstruction)
{
    EXPECT_TRUE(child<QGroupBox>(&page, "graph_settings_group_box")->isHidden());
    EXPECT_TRUE(button(&page, "save_button")->isHidden());
    auto* scales = child<QComboBox>(&page, "scale_combo_box");
    QStringList items;
    for (int i = 0; i < scales->count(); ++i)
        items << scales->itemText(i);
    EXPECT_EQ(items, (QStringList{"1 минута", "2 минуты", "15 минут", "30 минут", "60 минут"}));
    EXPECT_EQ(scales->currentText(), "30 минут");
    EXPECT_EQ(child<QDateEdit>(&page, "date_edit")->date(), QDate::currentDate());
    EXPECT_EQ(configure_buttons(&page), "1 1");
    for (const char* name : {"ch_schedule_button", "ch_date_button"}) {
        EXPECT_FALSE(button(&page, name)->icon().isNull()) << name;
        EXPECT_EQ(button(&page, name)->toolTip(), "Настроить календарь");
    }
    EXPECT_EQ(buttons(&page), "0 0");
    EXPECT_TRUE(rows(&page).isEmpty());
    scales->setCurrentIndex(0);
    EXPECT_TRUE(rows(&page).isEmpty()) << "the hidden scale changes nothing";
}

// A unit without data shows the five title rows and no activation date; a kept read shows the store's rows
// and its activation date; the configurator's buttons follow the client kind of every fill, also of the
// same unit.
TEST_F(CalendarReadPage, FillShowsTheStoresRowsAndFollowsTheClientKind)
{
    page.fill("A", C_UnitState_Idle, C_TOC_Reader);
    EXPECT_EQ(rows(&page), five_rows);
    EXPECT_EQ(activation(&page), "");
    EXPECT_EQ(configure_buttons(&page), "0 0");
    EXPECT_EQ(buttons(&page), "0 1");

    T_MeterScript read = gui_test::small_read();
    store.script_has_result("A", read, nullptr);
    page.fill("A", C_UnitState_Idle, C_TOC_Configurator);
    EXPECT_EQ(rows(&page), store_rows(store, "A"));
    EXPECT_GT(rows(&page).size(), 10);
    EXPECT_EQ(activation(&page), "00:00:00.000 01:03:2025");
    EXPECT_EQ(configure_buttons(&page), "1 1") << "the same unit, now a configurator";

    page.fill("B", C_UnitState_Idle, C_TOC_Public);
    EXPECT_EQ(rows(&page), five_rows);
    EXPECT_EQ(configure_buttons(&page), "0 0");

    // The store dropped the unit (it went away and came back): its old rows go too.
    store.rm_unit("A");
    page.fill("A", C_UnitState_Idle, C_TOC_Configurator);
    EXPECT_EQ(rows(&page), five_rows);
    EXPECT_EQ(activation(&page), "");
}

// An activation date with its month, day or time not specified shows no date.
TEST_F(CalendarReadPage, AnActivationDateNotSpecifiedShowsNothing)
{
    const struct {
        const char* name;
        Korvel::System::TDateTime t;
    } cases[] = {
        {"month", gui_test::date_time(2025, 0xFF, 1, 0, 0, 0)},
        {"day", gui_test::date_time(2025, 3, 0xFF, 0, 0, 0)},
        {"hours", gui_test::date_time(2025, 3, 1, 0xFF, 0, 0)},
    };
    page.fill("A", C_UnitState_Idle, C_TOC_Configurator);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        T_MeterScript read = gui_test::small_read(c.t);
        store.script_has_result("A", read, nullptr);
        EXPECT_EQ(activation(&page), "");
        EXPECT_EQ(rows(&page), store_rows(store, "A"));
    }
}

// A result redraws the unit shown only; the buttons follow that unit's state only; "Обновить" asks the store
// with the page as the waiter, "Отменить" and "Настроить календарь" name the unit shown.
TEST_F(CalendarReadPage, OnlyTheUnitShownIsRedrawnAndDrivesTheButtons)
{
    gui_test::StoreRequests requests(store);
    QStringList heard;
    QObject::connect(&page, &T_CalendarReadWidget::cancel_has_state,
                     [&](const QString& unit, bool state, QWidget* widget) {
                         heard << QString("cancel|%1|%2|%3").arg(unit).arg(state).arg(widget == &page);
                     });
    QObject::connect(&page, &T_CalendarReadWidget::whant_to_be_changed,
                     [&](const QString& unit) { heard << "change|" + unit; });

    page.fill("A", C_UnitState_Idle, C_TOC_Configurator);
    page.fill("B", C_UnitState_Script, C_TOC_Configurator);
    EXPECT_EQ(buttons(&page), "1 0") << "the state B is shown with";
    page.unit_has_state("A", C_UnitState_Idle);
    EXPECT_EQ(buttons(&page), "1 0") << "A's state changes no button";
    T_MeterScript read = gui_test::small_read();
    store.script_has_result("A", read, nullptr);
    EXPECT_EQ(rows(&page), five_rows) << "A's data is not drawn over B";

    page.unit_has_state("B", C_UnitState_Idle);
    EXPECT_EQ(buttons(&page), "0 1");
    button(&page, "update_button")->click();
    page.unit_has_state("B", C_UnitState_Script);
    button(&page, "cancel_button")->click();
    button(&page, "ch_schedule_button")->click();
    button(&page, "ch_date_button")->click();
    EXPECT_EQ(requests.lines, QStringList{"B|2"});
    EXPECT_EQ(requests.waiters, std::vector<QWidget*>{&page});
    EXPECT_EQ(heard, (QStringList{"cancel|B|1|1", "change|B", "change|B"}));

    store.script_has_result("B", read, nullptr);
    EXPECT_EQ(rows(&page), store_rows(store, "B"));
}

// Without a store only the date is reset and "Обновить" asks nothing.
TEST(CalendarReadPageAlone, WithoutAStoreNothingIsShownOrAsked)
{
    T_CalendarReadWidget page(nullptr, nullptr, nullptr);
    page.fill("A", C_UnitState_Idle, C_TOC_Configurator);
    EXPECT_TRUE(rows(&page).isEmpty());
    button(&page, "update_button")->click();
    EXPECT_EQ(buttons(&page), "0 1");
}

// ================= in the program's window, on the test meter =================

class CalendarReadOnMeter : public gui_test::CalendarWindow {};

// "Обновить" reads the meter's calendars and shows them; a cancelled read ends with the frame's failure
// dialog (a user cancel, code 14), keeps the rows and gives "Обновить" back.
TEST_F(CalendarReadOnMeter, UpdateShowsTheMetersCalendarAndACancelKeepsIt)
{
    show_reader(unit);
    QWidget* page = &reader();
    EXPECT_EQ(rows(page), five_rows);
    EXPECT_EQ(configure_buttons(page), "1 1");
    run(button(page, "update_button"), unit);
    EXPECT_TRUE(store().has_data(unit, C_CalKind_Active));
    EXPECT_EQ(rows(page), store_rows(store(), unit));
    EXPECT_TRUE(rows(page).contains("1. Переключений (2 шт.): 07:00-T1, 23:00-T2")) << rows(page).join('\n').toStdString();
    EXPECT_EQ(activation(page), "00:00:00.000 01:03:2025");
    EXPECT_EQ(buttons(page), "0 1");
    EXPECT_TRUE(dialogs.seen.empty());

    const QStringList before = rows(page);
    button(page, "update_button")->click();
    EXPECT_EQ(buttons(page), "1 0");
    button(page, "cancel_button")->click();
    ASSERT_TRUE(gui_test::wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_TRUE(dialogs.seen[0].add.contains("Операция прервана пользователем")) << dialogs.seen[0].add.toStdString();
    ASSERT_TRUE(gui_test::wait_until([&] { return buttons(page) == "0 1"; }));
    EXPECT_EQ(rows(page), before);

    window->resize(1100, 760);
    EXPECT_TRUE(window->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-calendar-read-window.png")));
}

// Two meters of different serial numbers, one reached as the configurator, one as the reader: switching
// between them shows each one's rows and buttons; a read of one redraws it only, and only its state drives
// the buttons.
TEST_F(CalendarReadOnMeter, TwoUnitsOfDifferentClientKinds)
{
    gui_test::T_MeterOnTcp other(engine_test::IdentificationOf("0044777777", "ZRCOVRA1010044777777"));
    Korvel::Test::TestMeter_AddCalendar(other.meter);
    const QString reader_unit = connect_through_tree(other.reader_params());
    ASSERT_FALSE(reader_unit.isEmpty());
    ASSERT_NE(reader_unit, unit);
    QWidget* page = &reader();

    show_reader(unit);
    EXPECT_EQ(configure_buttons(page), "1 1");
    show_reader(reader_unit);
    EXPECT_EQ(configure_buttons(page), "0 0");
    EXPECT_EQ(rows(page), five_rows);
    show_reader(unit);
    EXPECT_EQ(configure_buttons(page), "1 1");

    // The configurator's unit reads while the reader's is shown.
    store().update(unit, page);
    show_reader(reader_unit);
    EXPECT_EQ(buttons(page), "0 1") << "the reader's unit is idle";
    ASSERT_TRUE(gui_test::wait_until([&] {
        return frame().get_frame()->get_unit_state(unit) == C_UnitState_Idle && store().has_data(unit, C_CalKind_Active);
    }));
    EXPECT_EQ(rows(page), five_rows) << "the other unit's read is not drawn";
    EXPECT_EQ(buttons(page), "0 1");

    run(button(page, "update_button"), reader_unit);
    EXPECT_EQ(rows(page), store_rows(store(), reader_unit));
    show_reader(unit);
    EXPECT_EQ(rows(page), store_rows(store(), unit));
    EXPECT_TRUE(dialogs.seen.empty());
}

// "Настроить календарь" shows the unit's editor under "Конфигурирование".
TEST_F(CalendarReadOnMeter, ConfigureShowsTheEditor)
{
    show_reader(unit);
    button(&reader(), "ch_schedule_button")->click();
    EXPECT_EQ(tree()->currentItem(), node(unit, "Конфигурирование"));
    EXPECT_TRUE(editor().isVisible());
}

} // namespace
