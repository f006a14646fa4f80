// The display page through the unit frame on the test meter with its display objects, connected as the
// configurator: the settings and the main list read and written back, checked in the meter's own bytes.

#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "request_fixtures.h"

#include "pages/identification/t_displaycadrewidget.h"
#include "pages/identification/t_displaywidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_profilekeeper.h"
#include "shell/t_unirwwidget.h"

#include "script/zr_scmd_profile.h"
#include "test_axdr.h"
#include "test_meter_objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace display_meter_test {

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetProfile;
using Korvel::Elmeter::TSPS_EditableProfileItem;
using Korvel::Test::T_AxdrWriter;

const std::string main_list = "0.0.21.0.1.255";
const std::string button_list = "0.0.21.0.2.255";
const QString read_first = "Сообщение|Требуется сначала обновить данные";
const std::string frozen_state = "0.0.21.0.129.255";
const std::string frozen_filter = "0.0.21.0.130.255";
const std::string display_config = "0.0.96.4.1.255";
const std::string button_delay = "0.0.96.5.133.255";
constexpr uint16_t data_class = 1;
constexpr uint16_t profile_class = 7;

class DisplayOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        ASSERT_TRUE(gui_test::furnish_reference_files());
        // A SPODES 4 meter of the model whose display has the button actions and the button wait.
        Korvel::Test::S_TestIdentity identity;
        identity.LDN = Korvel::Test::TestAscii("ZRCOVRA1120044123456");
        identity.SpodesVersion = "4.0";
        meter = std::make_unique<gui_test::T_MeterOnTcp>(Korvel::Test::TestMeter_IdentityObjects(identity));
        shape(meter->meter);
    }

    // The meter's display objects.
    virtual void shape(Korvel::Test::T_DlmsTestMeter& held) { Korvel::Test::TestMeter_AddDisplay(held); }

    // The unit connected and the display page shown as its tree node shows it.
    void connect_and_show()
    {
        device = connect_unit(meter->configurator_params());
        ASSERT_FALSE(device.isEmpty());
        write().fill(device, C_UnitState_Idle, 2, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases, C_Alg_AES128);
    }

    T_DisplayWidget& page() const { return *write().display_widget; }
    // The editor of the list tab shown last.
    T_DisplayCadreWidget& editor() const
    {
        return list_tab == T_DisplayWidget::C_DispTab_ButtonList ? *page().button_list_page() : *page().main_list_page();
    }
    void show_tab(int tab)
    {
        if (tab != T_DisplayWidget::C_DispTab_Settings)
            list_tab = tab;
        page().findChild<QTabWidget*>("display_tab_widget")->setCurrentIndex(tab);
    }
    void click(const char* button) const { page().findChild<QPushButton*>(button)->click(); }
    void click_editor(const char* button) const { editor().findChild<QPushButton*>(button)->click(); }

    // The button clicked on the tab and the editor's reads or write ended: count of them.
    void run_editor(const char* button, int results)
    {
        int finished = 0;
        const QMetaObject::Connection heard = QObject::connect(
            &editor(), &T_DisplayCadreWidget::script_finished, [&finished](const QString&) { ++finished; });
        click(button);
        EXPECT_TRUE(gui_test::wait_until([&] { return finished >= results; }, 40000)) << finished;
        EXPECT_TRUE(gui_test::wait_until([&] { return frame->get_unit_state(device) == C_UnitState_Idle; }));
        QObject::disconnect(heard);
    }

    // The button clicked on the tab and n scripts of the unit ended, whatever their outcome.
    void run_scripts(const char* button, int n)
    {
        const int idle_before = idle_count();
        click(button);
        EXPECT_TRUE(gui_test::wait_until([&] { return idle_count() >= idle_before + n; }, 40000));
        EXPECT_TRUE(gui_test::wait_until([&] { return frame->get_unit_state(device) == C_UnitState_Idle; }));
    }
    int idle_count() const { return static_cast<int>(signals_.lines.count("state|" + device + "|1")); }

    // A frame chosen and inserted after the current row, then the list written: the messages that stopped
    // them, and nothing may reach the meter.
    QStringList insert_and_write(const QString& obis)
    {
        meter->meter.ClearExchange();
        gui_test::MessageBoxDriver boxes;
        choose_frame(obis);
        click_editor("after_button");
        click("write_button");
        EXPECT_TRUE(boxes.wait(2));
        EXPECT_TRUE(meter->meter.Exchange().empty());
        return boxes.seen;
    }

    // The list tab's "Обновить" on a meter whose list does not come: the boxes that told it.
    QStringList read_told()
    {
        gui_test::MessageBoxDriver boxes;
        run_scripts("update_button", 2);
        EXPECT_TRUE(boxes.wait(1));
        return boxes.seen;
    }

    QString title() const { return editor().findChild<QLabel*>("new_settings_label")->text(); }
    QComboBox* periods() const { return editor().findChild<QComboBox*>("time_combo_box"); }

    QTableWidget* list_table() const { return editor().findChild<QTableWidget*>("new_settings_table"); }
    QStringList shown_list() const
    {
        QStringList names;
        for (int row = 0; row < list_table()->rowCount(); ++row)
            names << list_table()->item(row, 1)->text();
        return names;
    }
    void choose_frame(const QString& obis) const
    {
        auto* tree = editor().findChild<QTreeWidget*>("full_settings_tree");
        const QList<QTreeWidgetItem*> found = tree->findItems(obis, Qt::MatchExactly, 1);
        ASSERT_EQ(found.size(), 1) << obis.toStdString();
        tree->setCurrentItem(found[0]);
    }
    QString text_of(const char* edit) const { return page().findChild<QLineEdit*>(edit)->text(); }
    // The settings tab's fields of the current values, in the order of the form.
    QStringList settings_shown() const
    {
        QStringList shown;
        for (const char* edit : {"term_cover_icon_edit", "case_cover_icon_edit", "magnetic_icon_edit",
                                 "cover_rem_icon_edit", "backlight_always_on_edit", "button_delay_sec_edit"})
            shown << text_of(edit);
        return shown << action_text();
    }
    QString action_text() const
    {
        return page().findChild<QTextEdit*>("last_press_action_edit")->toPlainText().simplified();
    }

    std::unique_ptr<gui_test::T_MeterOnTcp> meter;
    QString device;
    int list_tab = T_DisplayWidget::C_DispTab_MainList;
};

Korvel::Test::TByteVector capture_list(const std::vector<Korvel::Test::S_TestCaptureObject>& columns)
{
    Korvel::Test::T_TestProfile profile;
    profile.Columns = columns;
    return profile.CaptureObjects();
}

// The LCD read of the settings tab, shown as the meter holds it; the icon put out, another action and another
// wait written and read back in the meter's bytes; the backlight, which the model does not let set, untouched.
TEST_F(DisplayOnMeter, TheSettingsAreShownAndWrittenBackAsTheMeterKeepsThem)
{
    connect_and_show();
    gui_test::PageRequests requests(&page());
    run(device, [this] { click("update_button"); });
    ASSERT_EQ(requests.requests.size(), 1u);
    T_MeterScript asked = requests.last().script;
    auto* read = dynamic_cast<T_ScriptCmd_GetProfile*>(asked.GetItemOnIndex(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->LN, Korvel::Elmeter::TObis(L"0.0.21.0.1.255"));
    EXPECT_EQ(read->Rows.ReadMode, 0);
    EXPECT_EQ(read->Rows.ProfileColumns.ReadMode, 2);
    EXPECT_EQ(read->Period.ReadMode, 1);

    // State "00000011": the case and the terminal-cover icons lit; the model has no cover-removed icon.
    EXPECT_EQ(text_of("term_cover_icon_edit"), "Горит");
    EXPECT_EQ(text_of("case_cover_icon_edit"), "Горит");
    EXPECT_EQ(text_of("magnetic_icon_edit"), "Не горит");
    EXPECT_EQ(text_of("cover_rem_icon_edit"), "Не поддерживается");
    // The configuration 0x05: the backlight on, the action 1.
    EXPECT_EQ(text_of("backlight_always_on_edit"), "Подсветка включена");
    EXPECT_EQ(action_text(), "Перейти на кадр 1");
    EXPECT_EQ(text_of("button_delay_sec_edit"), "3");
    EXPECT_FALSE(page().findChild<QWidget*>("backlight_yes_button")->isVisibleTo(&page()));
    EXPECT_FALSE(page().findChild<QWidget*>("cover_rem_icon_check_box")->isVisibleTo(&page()));

    page().findChild<QCheckBox*>("case_cover_icon_check_box")->setChecked(true);
    auto* actions = page().findChild<QComboBox*>("last_press_action_combo_box");
    actions->setCurrentIndex(actions->findData(2));
    ASSERT_EQ(actions->currentIndex(), 2);
    page().findChild<QSpinBox*>("button_delay_sec_spin_box")->setValue(7);
    run(device, [this] { click("write_button"); });

    const Korvel::Test::T_DlmsTestMeter& held = meter->meter;
    EXPECT_EQ(held.Value(data_class, frozen_state, 2), T_AxdrWriter().BitString("00000001").Bytes());
    EXPECT_EQ(held.Value(data_class, frozen_filter, 2), T_AxdrWriter().BitString("00001111").Bytes());
    EXPECT_EQ(held.Value(data_class, display_config, 2), T_AxdrWriter().Unsigned(0x06).Bytes());
    EXPECT_EQ(held.Value(data_class, button_delay, 2), T_AxdrWriter().Unsigned(7).Bytes());
    // Shown as written, without a read.
    EXPECT_EQ(text_of("case_cover_icon_edit"), "Не горит");
    EXPECT_EQ(action_text(), "Перейти на кадр 1 и начать прокрутку");
    EXPECT_EQ(text_of("button_delay_sec_edit"), "7");

    run(device, [this] { click("update_button"); });
    EXPECT_EQ(text_of("case_cover_icon_edit"), "Не горит");
    EXPECT_EQ(text_of("term_cover_icon_edit"), "Горит");
    EXPECT_EQ(action_text(), "Перейти на кадр 1 и начать прокрутку");
    EXPECT_EQ(text_of("backlight_always_on_edit"), "Подсветка включена");
    EXPECT_TRUE(dialogs.seen.empty());
}

// The main list read in two stages fills the table and its title; the edited list and another period are
// written, kept by the meter and read back the same.
TEST_F(DisplayOnMeter, TheMainListIsReadEditedAndWrittenBack)
{
    connect_and_show();
    show_tab(T_DisplayWidget::C_DispTab_MainList);
    run_editor("update_button", 2);
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "1.0.1.8.0.255"}));
    EXPECT_EQ(list_table()->item(1, 0)->text(), "Активная энергия, импорт (по всем тарифам суммарно)");
    EXPECT_EQ(editor().findChild<QLabel*>("new_settings_label")->text(), "Список индикации счётчика (2 кадров из 32)");
    auto* periods = editor().findChild<QComboBox*>("time_combo_box");
    EXPECT_EQ(periods->currentText(), "5");
    EXPECT_TRUE(periods->isEnabled());

    list_table()->setCurrentCell(0, 0);
    choose_frame("1.0.32.7.0.255");
    click_editor("after_button");
    list_table()->setCurrentCell(2, 0);
    choose_frame("1.0.14.7.0.255");
    click_editor("after_button");
    periods->setCurrentIndex(periods->findText("7"));
    run_editor("write_button", 1);

    const Korvel::Test::TByteVector written = capture_list({{8, "0.0.1.0.0.255", 2, 0},
                                                            {3, "1.0.32.7.0.255", 2, 0},
                                                            {3, "1.0.1.8.0.255", 2, 0},
                                                            {3, "1.0.14.7.0.255", 2, 0}});
    EXPECT_EQ(meter->meter.Value(profile_class, main_list, 3), written);
    EXPECT_EQ(meter->meter.Value(profile_class, main_list, 4), T_AxdrWriter().DoubleLongUnsigned(7).Bytes());
    const QStringList edited{"0.0.1.0.0.255", "1.0.32.7.0.255", "1.0.1.8.0.255", "1.0.14.7.0.255"};
    EXPECT_EQ(shown_list(), edited);

    run_editor("update_button", 1);
    EXPECT_EQ(shown_list(), edited);
    EXPECT_EQ(periods->currentText(), "7");
    EXPECT_EQ(editor().findChild<QLabel*>("new_settings_label")->text(), "Список индикации счётчика (4 кадров из 32)");
    EXPECT_TRUE(dialogs.seen.empty());
}

// A frame the meter's list holds and the model does not offer is named before the write and kept in its place;
// with the period locked the meter keeps its period.
TEST_F(DisplayOnMeter, AnUnofferedFrameIsNamedAndKeptAndALockedPeriodLeftAsItIs)
{
    Korvel::Test::T_TestProfile odd;
    odd.Columns = {{8, "0.0.1.0.0.255", 2, 0}, {1, "0.0.96.1.0.255", 2, 0}, {3, "1.0.1.8.0.255", 2, 0}};
    odd.CapturePeriod = 5;
    Korvel::Test::TestMeter_AddProfile(meter->meter, main_list, odd);
    device = connect_unit(meter->configurator_params());
    ASSERT_FALSE(device.isEmpty());
    T_EditableProfileKeeper& references = *frame->get_profile_keeper()->editable_keeper;
    std::vector<TSPS_EditableProfileItem> items(references.editable_items.value(device).cbegin(),
                                                references.editable_items.value(device).cend());
    for (TSPS_EditableProfileItem& item : items)
        if (item.Type == TSPS_EditableProfileItem::C_LCD_Main)
            item.PossCaptPeriods_Seconds.clear();
    frame->get_profile_keeper()->add_unit_editabe_profiles(device, items);
    write().fill(device, C_UnitState_Idle, 2, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases, C_Alg_AES128);
    show_tab(T_DisplayWidget::C_DispTab_MainList);

    run_editor("update_button", 2);
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "0.0.96.1.0.255", "1.0.1.8.0.255"}));
    EXPECT_FALSE(editor().findChild<QComboBox*>("time_combo_box")->isEnabled());
    list_table()->setCurrentCell(2, 0);
    choose_frame("1.0.2.8.0.255");
    click_editor("after_button");
    run_editor("write_button", 1);

    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].title, "В списке кадров счётчика есть кадры, которых нет среди доступных для индикации.");
    EXPECT_TRUE(dialogs.seen[0].add.contains("(0.0.96.1.0.255)")) << dialogs.seen[0].add.toStdString();
    EXPECT_EQ(meter->meter.Value(profile_class, main_list, 3),
              capture_list({{8, "0.0.1.0.0.255", 2, 0},
                            {1, "0.0.96.1.0.255", 2, 0},
                            {3, "1.0.1.8.0.255", 2, 0},
                            {3, "1.0.2.8.0.255", 2, 0}}));
    EXPECT_EQ(meter->meter.Value(profile_class, main_list, 4), T_AxdrWriter().DoubleLongUnsigned(5).Bytes());
}

// The two lists share their frames: the main list's read makes them known to the button list, which is still
// not read. It shows no count and no period, takes no frame and writes nothing until its own read.
TEST_F(DisplayOnMeter, TheButtonListIsNotWrittenUntilItsOwnRead)
{
    connect_and_show();
    show_tab(T_DisplayWidget::C_DispTab_MainList);
    run_editor("update_button", 2);
    show_tab(T_DisplayWidget::C_DispTab_ButtonList);
    EXPECT_EQ(title(), "Список индикации счётчика (не прочитан)");
    EXPECT_EQ(periods()->currentIndex(), -1);
    EXPECT_GT(editor().findChild<QTreeWidget*>("full_settings_tree")->topLevelItemCount(), 0) << "frames known";
    const Korvel::Test::TByteVector held = meter->meter.Value(profile_class, button_list, 3);
    EXPECT_EQ(insert_and_write("1.0.32.7.0.255"), (QStringList{read_first, read_first}));
    EXPECT_TRUE(shown_list().isEmpty());
    EXPECT_EQ(meter->meter.Value(profile_class, button_list, 3), held);

    run_editor("update_button", 1);
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "1.0.1.8.0.255"}));
    EXPECT_TRUE(title().startsWith("Список индикации счётчика (2 кадров из ")) << title().toStdString();
    EXPECT_EQ(periods()->currentText(), "5");
    EXPECT_TRUE(dialogs.seen.empty());
}

// The frames read for a unit the editor no longer shows: the list of that unit is not read, and once shown
// again it takes no frame and writes nothing.
TEST_F(DisplayOnMeter, AListOfAUnitLeftDuringTheFirstStageIsNotWritten)
{
    connect_and_show();
    show_tab(T_DisplayWidget::C_DispTab_MainList);
    meter->meter.HoldRequests("GET 7 1.0.94.7.128.255 3");
    const int idle_before = idle_count();
    click("update_button");
    ASSERT_TRUE(meter->meter.AwaitHeld());
    editor().fill(QStringLiteral("Другой"), C_UnitState_Idle, C_Prot_DLMS);
    meter->meter.Release();
    ASSERT_TRUE(gui_test::wait_until([&] { return idle_count() > idle_before; }, 40000));
    EXPECT_EQ(meter->meter.Reads(profile_class, main_list, 3), 0u);

    editor().fill(device, C_UnitState_Idle, C_Prot_DLMS);
    EXPECT_EQ(title(), "Список индикации счётчика (не прочитан)");
    EXPECT_EQ(periods()->currentIndex(), -1);
    EXPECT_EQ(insert_and_write("1.0.32.7.0.255"), (QStringList{read_first, read_first}));
    EXPECT_TRUE(shown_list().isEmpty());
}

// The display page on a meter its case shapes in place of the meter with every display object.
template <class TCase>
class DisplayOnShapedMeter : public DisplayOnMeter, public ::testing::WithParamInterface<TCase> {
protected:
    void shape(Korvel::Test::T_DlmsTestMeter& held) override { this->GetParam().shape(held); }
};

const QString list_undefined = "Не удалось прочитать список индикации счётчика (0.0.21.0.1.255): ответ счётчика "
                               "«Объект не определён».";
const QString frames_undefined = "Не удалось прочитать кадры, доступные для индикации (1.0.94.7.128.255): ответ "
                                 "счётчика «Объект не определён».";

struct S_FailedRead {
    const char* name;
    std::function<void(Korvel::Test::T_DlmsTestMeter&)> shape;
    int tab;
    // The lines of the box that tells the read's end; the first is the list's.
    QStringList told;
    // The frames the list may hold came back, so the user can choose one.
    bool frames_read;
};

void PrintTo(const S_FailedRead& read, std::ostream* out)
{
    *out << read.name;
}

using FailedListRead = DisplayOnShapedMeter<S_FailedRead>;

// A list the meter did not give is told at the end of the read with the meter's answer, kept apart from an
// answer the program could not take; its title says it could not be read, and a frame added or a write
// answers the same, sending nothing.
TEST_P(FailedListRead, IsToldAndNamedInTheTitle)
{
    connect_and_show();
    show_tab(GetParam().tab);
    EXPECT_EQ(read_told(), QStringList{"Сообщение|" + GetParam().told.join('\n')});
    const QString list_line = GetParam().told.first();
    EXPECT_EQ(title(), "Список индикации счётчика (не удалось прочитать)");
    EXPECT_EQ(editor().findChild<QLabel*>("new_settings_label")->toolTip(), list_line);
    EXPECT_EQ(periods()->currentIndex(), -1);

    if (GetParam().frames_read) {
        const QString told = "Сообщение|" + list_line;
        EXPECT_EQ(insert_and_write("1.0.32.7.0.255"), (QStringList{told, told}));
    } else {
        // No frame is made up for frames never read.
        EXPECT_EQ(editor().findChild<QTreeWidget*>("full_settings_tree")->topLevelItemCount(), 0);
        meter->meter.ClearExchange();
        gui_test::MessageBoxDriver write_boxes;
        click("write_button");
        EXPECT_TRUE(write_boxes.wait(1));
        EXPECT_EQ(write_boxes.seen, QStringList{"Сообщение|" + list_line});
        EXPECT_TRUE(meter->meter.Exchange().empty());
    }
    EXPECT_TRUE(shown_list().isEmpty());
    EXPECT_TRUE(dialogs.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    DisplayOnMeter, FailedListRead,
    ::testing::Values(
        // A meter of another make whose model's reference lists the display lists: it has none of them.
        S_FailedRead{"NoDisplayObjects", [](Korvel::Test::T_DlmsTestMeter&) {}, T_DisplayWidget::C_DispTab_MainList,
                     {list_undefined, frames_undefined}, false},
        // The button list is no client's to read: the meter refuses it.
        S_FailedRead{"ButtonListRefused",
                     [](Korvel::Test::T_DlmsTestMeter& held) {
                         Korvel::Test::TestMeter_AddDisplay(held);
                         Korvel::Test::T_TestProfile locked;
                         locked.Columns = {{8, "0.0.1.0.0.255", 2, 0}, {3, "1.0.1.8.0.255", 2, 0}};
                         held.AddProfile(button_list, locked, {{}, {}});
                     },
                     T_DisplayWidget::C_DispTab_ButtonList,
                     {"Не удалось прочитать список индикации счётчика (0.0.21.0.2.255): ответ счётчика «Запрос на "
                      "чтение/запись отклонён»."},
                     true},
        // The meter answers, but with a number for the capture list and a text for the period: no answer of the
        // meter's to tell, only what the program could not take.
        S_FailedRead{"MainListInAnotherForm",
                     [](Korvel::Test::T_DlmsTestMeter& held) {
                         Korvel::Test::TestMeter_AddDisplay(held);
                         held.AddObject(profile_class, main_list, 3, T_AxdrWriter().Unsigned(2).Bytes(),
                                        {{Korvel::Test::C_DlmsAnyone}, {}});
                         held.AddObject(profile_class, main_list, 4, T_AxdrWriter().VisibleString("5").Bytes(),
                                        {{Korvel::Test::C_DlmsAnyone}, {}});
                     },
                     T_DisplayWidget::C_DispTab_MainList,
                     {"Не удалось прочитать список индикации счётчика (0.0.21.0.1.255): ответ счётчика не удалось "
                      "разобрать (Ошибка парсинга)."},
                     true}),
    [](const ::testing::TestParamInfo<S_FailedRead>& info) { return std::string(info.param.name); });

struct S_SettingsRoad {
    const char* name;
    std::function<void(Korvel::Test::T_DlmsTestMeter&)> shape;
    QStringList shown;
};

void PrintTo(const S_SettingsRoad& road, std::ostream* out)
{
    *out << road.name;
}

using SettingsOnEitherRoad = DisplayOnShapedMeter<S_SettingsRoad>;

// The main list's "Обновить" brings the display settings as the settings tab's own "Обновить" does, the list
// read or not: the settings tab shows them the same way after either.
TEST_P(SettingsOnEitherRoad, FillTheSettingsTabTheSameWay)
{
    connect_and_show();
    show_tab(T_DisplayWidget::C_DispTab_MainList);
    EXPECT_EQ(read_told().size(), 1);
    show_tab(T_DisplayWidget::C_DispTab_Settings);
    EXPECT_EQ(settings_shown(), GetParam().shown);

    run(device, [this] { click("update_button"); });
    EXPECT_EQ(settings_shown(), GetParam().shown);
    EXPECT_TRUE(dialogs.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    DisplayOnMeter, SettingsOnEitherRoad,
    ::testing::Values(
        S_SettingsRoad{"NoDisplayObjects", [](Korvel::Test::T_DlmsTestMeter&) {},
                       {"Не поддерживается", "Не поддерживается", "Не поддерживается", "Не поддерживается",
                        "Нет данных", "Нет данных", "Нет данных"}},
        S_SettingsRoad{"SettingsWithoutLists",
                       [](Korvel::Test::T_DlmsTestMeter& held) {
                           Korvel::Test::S_TestDisplay display;
                           display.WithLists = false;
                           Korvel::Test::TestMeter_AddDisplay(held, display);
                       },
                       {"Горит", "Горит", "Не горит", "Не поддерживается", "Подсветка включена", "3",
                        "Перейти на кадр 1"}}),
    [](const ::testing::TestParamInfo<S_SettingsRoad>& info) { return std::string(info.param.name); });

} // namespace display_meter_test
