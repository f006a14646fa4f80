// The display page over the profile store: its settings read and write recorded as the frame receives them
// and answered as the engine answers them; its buttons, tabs and help.

#include "pages/identification/display_fixtures.h"

#include "common/t_helphandler.h"
#include "pages/identification/t_displaycadrewidget.h"
#include "pages/identification/t_displaywidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace display_page_test {

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_GetProfile;
using Korvel::Elmeter::T_ScriptCmd_SetProfile;
using Korvel::Elmeter::TSPS_EditableProfileItem;

// What the meter of these tests shows: the terminal-cover icon lit, the case icon out, the magnetic icon not
// supported and the cover-removed icon unreadable; the backlight on, the action 2 and a wait of 3 s.
void meter_settings(T_ScriptCmd_GetProfile& command)
{
    command.LCD_FS_TermCover.SetGood(true);
    command.LCD_FS_CaseCover.SetGood(false);
    command.LCD_FS_Magnetic.SetNotSup();
    command.LCD_FS_CoverRem.SetBad(Korvel::System::C_ERC_Parse);
    command.LCD_LightMode.SetGood(int64_t{1});
    command.LCD_ButtonAction.SetGood(int64_t{2});
    command.LCD_ButtonDelaySec.SetGood(uint64_t{3});
}

std::function<void(T_MeterScript&)> meter_settings_script()
{
    return [](T_MeterScript& script) { meter_settings(*display_test::profile_command(script)); };
}

// A write command in short: per value "-" when it is not written, else what is written.
QString written(const T_ScriptCmd_SetProfile& command)
{
    const auto value = [](const T_MeterValueBase& part, const QString& text) {
        return part.WriteMode == 0 ? QStringLiteral("-") : text;
    };
    QStringList parts;
    for (const Korvel::Elmeter::T_MeterValue_Bool* icon :
         {&command.LCD_FS_TermCover, &command.LCD_FS_CaseCover, &command.LCD_FS_Magnetic, &command.LCD_FS_CoverRem})
        parts << value(*icon, icon->Value ? "1" : "0");
    parts << value(command.LCD_ButtonAction, QString::number(command.LCD_ButtonAction.Value))
          << value(command.LCD_ButtonDelaySec, QString::number(command.LCD_ButtonDelaySec.Value))
          << value(command.LCD_LightMode, QString::number(command.LCD_LightMode.Value));
    return parts.join(' ');
}

class DisplayPage : public ::testing::Test {
protected:
    void SetUp() override { fresh(display_test::lcd_item(display_test::main_list, TSPS_EditableProfileItem::C_LCD_Main)); }

    // The unit registered anew with the main list's item, shown on the page.
    void fresh(const TSPS_EditableProfileItem& main)
    {
        display_test::register_display_unit(
            keeper, {main, display_test::lcd_item(display_test::button_list, TSPS_EditableProfileItem::C_LCD_Btn)});
        page.rm_unit(display_test::unit);
        page.add_unit(display_test::unit);
        page.fill(display_test::unit, C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    }

    // "Обновить" on the settings tab, answered with the values set.
    void read(const std::function<void(T_ScriptCmd_GetProfile&)>& set = meter_settings)
    {
        const std::size_t before = requests.requests.size();
        click("update_button");
        ASSERT_EQ(requests.requests.size(), before + 1);
        gui_test::inject_result(&page, requests.last(),
                                [&set](T_MeterScript& script) { set(*display_test::profile_command(script)); });
    }

    // "Записать"; the write command it sent, in short.
    QString write()
    {
        const std::size_t before = requests.requests.size();
        click("write_button");
        if (requests.requests.size() != before + 1)
            return QStringLiteral("nothing sent");
        T_MeterScript script = requests.last().script;
        const auto* command = dynamic_cast<const T_ScriptCmd_SetProfile*>(script.GetItemOnIndex(0));
        return command ? written(*command) : QStringLiteral("no write command");
    }

    void click(const char* name) { gui_test::button(&page, name)->click(); }
    QString text_of(const char* edit) { return gui_test::child<QLineEdit>(&page, edit)->text(); }
    bool offered(const char* editor) { return gui_test::child<QWidget>(&page, editor)->isVisibleTo(&page); }
    QTabWidget* tabs() { return gui_test::child<QTabWidget>(&page, "display_tab_widget"); }
    QComboBox* actions() { return gui_test::child<QComboBox>(&page, "last_press_action_combo_box"); }
    QSpinBox* delay() { return gui_test::child<QSpinBox>(&page, "button_delay_sec_spin_box"); }

    T_ProfileKeeper keeper{nullptr};
    T_DisplayWidget page{nullptr, nullptr, &keeper, nullptr};
    gui_test::PageRequests requests{&page};
};

// "Обновить" asks for the display part of the main list alone, under the page's record of the settings tab;
// a model without a main list is asked nothing.
TEST_F(DisplayPage, UpdateAsksForTheMainListsDisplaySettings)
{
    EXPECT_EQ(tabs()->currentIndex(), T_DisplayWidget::C_DispTab_Settings);
    click("update_button");
    ASSERT_EQ(requests.requests.size(), 1u);
    const gui_test::PageRequests::S_Request& request = requests.last();
    EXPECT_EQ(request.unit, display_test::unit);
    EXPECT_EQ(request.waiter, &page);
    ASSERT_TRUE(request.info.canConvert<T_WaiterWidget>());
    const T_WaiterWidget own = request.info.value<T_WaiterWidget>();
    EXPECT_EQ(own.widget, &page);
    EXPECT_FALSE(own.add_info.isValid());
    EXPECT_EQ(own.index, T_DisplayWidget::C_DispTab_Settings);
    T_MeterScript script = request.script;
    ASSERT_EQ(script.GetCount(), 1u);
    const T_ScriptCmd_GetProfile* command = display_test::profile_command(script);
    EXPECT_EQ(T_ProfileKeeper::log_name_text(command->LN), display_test::main_list);
    EXPECT_EQ(command->Rows.ReadMode, 0);
    EXPECT_EQ(command->Rows.ProfileColumns.ReadMode, 2);
    EXPECT_EQ(command->Period.ReadMode, 1);
    for (const T_MeterValueBase* part : std::initializer_list<const T_MeterValueBase*>{
             &command->SortMethod, &command->SortObject, &command->EntryUse, &command->EntryMax})
        EXPECT_EQ(part->ReadMode, 0);

    page.add_unit("N");
    page.fill("N", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    gui_test::MessageAnswer message;
    click("update_button");
    EXPECT_EQ(message.title, "Сообщение");
    EXPECT_EQ(message.text, "Требуется сначала обновить данные");
    EXPECT_EQ(requests.requests.size(), 1u);
}

// Each value as the meter gave it, and the editors the model offers set to it: an action combo item per
// offered action carrying its action.
TEST_F(DisplayPage, AReadShowsTheSettingsAsTheMeterGaveThem)
{
    read();
    EXPECT_EQ(text_of("term_cover_icon_edit"), "Горит");
    EXPECT_EQ(text_of("case_cover_icon_edit"), "Не горит");
    EXPECT_EQ(text_of("magnetic_icon_edit"), "Не поддерживается");
    EXPECT_EQ(text_of("cover_rem_icon_edit"), "Нет данных");
    EXPECT_FALSE(gui_test::child<QLineEdit>(&page, "cover_rem_icon_edit")->toolTip().isEmpty());
    EXPECT_EQ(text_of("backlight_always_on_edit"), "Подсветка включена");
    EXPECT_EQ(text_of("button_delay_sec_edit"), "3");
    EXPECT_EQ(gui_test::child<QTextEdit>(&page, "last_press_action_edit")->toPlainText().simplified(),
              "Перейти на кадр 1 и начать прокрутку");
    // The model has three of the icons.
    EXPECT_TRUE(offered("term_cover_icon_check_box"));
    EXPECT_TRUE(offered("case_cover_icon_check_box"));
    EXPECT_TRUE(offered("magnetic_icon_check_box"));
    EXPECT_FALSE(offered("cover_rem_icon_check_box"));
    EXPECT_TRUE(gui_test::child<QRadioButton>(&page, "backlight_no_ch_button")->isChecked());
    EXPECT_TRUE(offered("backlight_yes_button"));
    ASSERT_EQ(actions()->count(), 2);
    EXPECT_EQ(actions()->itemData(0).toInt(), 0);
    EXPECT_EQ(actions()->itemData(1).toInt(), 2);
    EXPECT_EQ(actions()->currentIndex(), 1);
    EXPECT_EQ(delay()->value(), 3);

    const T_DisplayWidget::T_DisplaySD record = page.settings_of(display_test::unit).value();
    EXPECT_EQ(record.data_state, T_DisplayWidget::T_DisplaySD::C_Data_Taken);
    EXPECT_EQ(record.magnetic_icon.GetStatus(), Korvel::Elmeter::C_MVS_NotSupported);
}

// What "Записать" sends after a read: the action and the wait as they stand, an icon only when put out, the
// backlight only when chosen; per value "-" when it is not written (icons, action, wait, backlight).
TEST_F(DisplayPage, AWriteSendsWhatTheUserAsked)
{
    struct Case {
        const char* name;
        std::function<void()> edit;
        QString sent;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, "- - - - 2 3 -"},
        {"the terminal-cover icon put out",
         [this] { gui_test::child<QCheckBox>(&page, "term_cover_icon_check_box")->setChecked(true); },
         "0 - - - 2 3 -"},
        {"the backlight on",
         [this] { gui_test::child<QRadioButton>(&page, "backlight_yes_button")->setChecked(true); },
         "- - - - 2 3 1"},
        {"the backlight off",
         [this] { gui_test::child<QRadioButton>(&page, "backlight_no_button")->setChecked(true); },
         "- - - - 2 3 0"},
        {"the first action", [this] { actions()->setCurrentIndex(0); }, "- - - - 0 3 -"},
        {"another wait", [this] { delay()->setValue(7); }, "- - - - 2 7 -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read();
        c.edit();
        EXPECT_EQ(write(), c.sent);
    }
}

// A model without backlight modes or actions is offered neither and never has them written; a wait the meter
// did not give is written only once the user sets one.
TEST_F(DisplayPage, WhatTheModelOrTheMeterDoesNotGiveIsNotWritten)
{
    TSPS_EditableProfileItem plain = display_test::lcd_item(display_test::main_list, TSPS_EditableProfileItem::C_LCD_Main);
    plain.LCD_PossibleLightModes.clear();
    plain.LCD_PossibleBLPActions.clear();
    fresh(plain);
    read([](T_ScriptCmd_GetProfile& command) {
        meter_settings(command);
        command.LCD_ButtonDelaySec.SetNotSup();
    });
    EXPECT_FALSE(offered("backlight_yes_button"));
    EXPECT_FALSE(offered("backlight_no_button"));
    EXPECT_FALSE(offered("backlight_no_ch_button"));
    EXPECT_FALSE(offered("last_press_action_combo_box"));
    EXPECT_EQ(text_of("backlight_always_on_edit"), "Подсветка включена");
    EXPECT_EQ(text_of("button_delay_sec_edit"), "Не поддерживается");
    gui_test::child<QRadioButton>(&page, "backlight_yes_button")->setChecked(true);
    EXPECT_EQ(write(), "- - - - - - -");
    delay()->setValue(4);
    EXPECT_EQ(write(), "- - - - - 4 -");
}

// The action combo maps its items to their actions both ways: 2 read selects the second item.
TEST_F(DisplayPage, TheActionItemsCarryTheirActions)
{
    const std::pair<int64_t, int> cases[] = {{0, 0}, {2, 1}, {1, -1}};
    for (const auto& [action, index] : cases) {
        SCOPED_TRACE(action);
        read([action = action](T_ScriptCmd_GetProfile& command) {
            meter_settings(command);
            command.LCD_ButtonAction.SetGood(action);
        });
        EXPECT_EQ(actions()->currentIndex(), index);
        // An action the model does not offer is left as the meter has it.
        EXPECT_EQ(write().section(' ', 4, 4), index < 0 ? "-" : QString::number(action));
    }
}

TEST_F(DisplayPage, AWriteBeforeARead)
{
    gui_test::MessageAnswer message;
    EXPECT_EQ(write(), "nothing sent");
    EXPECT_EQ(message.text, "Требуется сначала обновить данные");
}

// After a write the page keeps what the meter took and the values read before of what it did not; the
// groups not written are named in a box that opens once the result has been handed over, and the user's new
// values stay for another try.
TEST_F(DisplayPage, AWriteResultKeepsWhatTheMeterTookAndNamesTheRest)
{
    read();
    gui_test::child<QCheckBox>(&page, "term_cover_icon_check_box")->setChecked(true);
    actions()->setCurrentIndex(0);
    delay()->setValue(9);
    ASSERT_EQ(write(), "0 - - - 0 9 -");
    Korvel::System::TError refusal;
    refusal.Set_NotSupported(L"Управление кнопкой LCD не поддерживается", L"");
    const Korvel::System::TError none;
    gui_test::MessageAnswer message;
    gui_test::inject_result(&page, requests.last(), [&](T_MeterScript& script) {
        auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(script.GetItemOnIndex(0));
        command->WriteResult_LCD_ClearFS.Set(true, none);
        command->WriteResult_LCD_ButtonActions.Set(false, refusal);
        command->WriteResult_LCD_LightMode.Set(false, refusal);
    });
    EXPECT_FALSE(message.answered()) << "no box inside the hand-over";
    EXPECT_EQ(text_of("term_cover_icon_edit"), "Не горит");
    EXPECT_EQ(gui_test::child<QTextEdit>(&page, "last_press_action_edit")->toPlainText().simplified(),
              "Перейти на кадр 1 и начать прокрутку");
    EXPECT_EQ(text_of("button_delay_sec_edit"), "3");
    EXPECT_EQ(actions()->currentIndex(), 0);
    EXPECT_EQ(delay()->value(), 9);
    ASSERT_TRUE(message.wait());
    EXPECT_EQ(message.title, "Сообщение");
    EXPECT_EQ(message.text, "Не удалось записать или изменить состояние: \n"
                            "Действие после последнего нажатия кнопки: "
                                + QString::fromStdWString(refusal.GetFrStr())
                                + "\nВремя ожидания после последнего нажатия кнопки (не отправлено)");
    const T_DisplayWidget::T_DisplaySD record = page.settings_of(display_test::unit).value();
    EXPECT_FALSE(record.term_cover_icon.Value);
    EXPECT_EQ(record.button_action.Value, 2);
    EXPECT_EQ(record.button_delay_sec.Value, 3u);

    // Sent again and taken whole: the page shows the values sent and offers them anew.
    ASSERT_EQ(write(), "0 - - - 0 9 -");
    gui_test::inject_result(&page, requests.last(), [&](T_MeterScript& script) {
        auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(script.GetItemOnIndex(0));
        for (Korvel::Elmeter::T_ScriptCmdResult* result :
             {&command->WriteResult_LCD_ClearFS, &command->WriteResult_LCD_ButtonActions,
              &command->WriteResult_LCD_LightMode, &command->WriteResult_LCD_ButtonDelay})
            result->Set(true, none);
    });
    EXPECT_EQ(gui_test::child<QTextEdit>(&page, "last_press_action_edit")->toPlainText().simplified(),
              "Нет действия");
    EXPECT_EQ(text_of("button_delay_sec_edit"), "9");
    EXPECT_FALSE(gui_test::child<QCheckBox>(&page, "term_cover_icon_check_box")->isChecked());
    EXPECT_EQ(actions()->currentIndex(), 0);
}

// A result is kept for its unit whatever is shown, and shown when its unit and the tab it was asked on are.
TEST_F(DisplayPage, AResultIsKeptForItsUnitAndShownOnItsTab)
{
    click("update_button");
    const gui_test::PageRequests::S_Request asked = requests.last();
    tabs()->setCurrentIndex(T_DisplayWidget::C_DispTab_MainList);
    gui_test::inject_result(&page, asked, meter_settings_script());
    EXPECT_EQ(page.settings_of(display_test::unit)->data_state, T_DisplayWidget::T_DisplaySD::C_Data_Taken);
    EXPECT_EQ(text_of("term_cover_icon_edit"), "") << "another tab is shown";
    tabs()->setCurrentIndex(T_DisplayWidget::C_DispTab_Settings);
    EXPECT_EQ(text_of("term_cover_icon_edit"), "Горит");

    page.add_unit("V");
    page.fill("V", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    EXPECT_EQ(text_of("term_cover_icon_edit"), "");
    gui_test::MessageAnswer message;
    click("write_button");
    EXPECT_EQ(message.text, "Требуется сначала обновить данные");
    page.fill(display_test::unit, C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    EXPECT_EQ(text_of("term_cover_icon_edit"), "Горит");

    // A failed script leaves the record as it was, and a removed unit keeps nothing.
    T_MeterScript failed = asked.script;
    failed.Result = false;
    page.script_has_result(display_test::unit, failed, &page, asked.info);
    EXPECT_EQ(text_of("term_cover_icon_edit"), "Горит");
    page.rm_unit(display_test::unit);
    gui_test::inject_result(&page, asked, meter_settings_script());
    EXPECT_FALSE(page.settings_of(display_test::unit).has_value());
}

// The buttons follow the shown unit's state and act on the tab shown: on a list tab its editor asks the store.
TEST_F(DisplayPage, TheButtonsFollowTheUnitAndActOnTheTabShown)
{
    const auto enabled = [this] {
        QString states;
        for (const char* name : {"write_button", "cancel_button", "update_button"})
            states += gui_test::button(&page, name)->isEnabled() ? '1' : '0';
        return states;
    };
    EXPECT_EQ(enabled(), "101");
    page.unit_has_state(display_test::unit, C_UnitState_Script);
    EXPECT_EQ(enabled(), "010");
    page.unit_has_state("V", C_UnitState_Idle);
    EXPECT_EQ(enabled(), "010") << "another unit";
    std::vector<std::tuple<QString, bool, QWidget*>> cancels;
    QObject::connect(&page, &T_DisplayWidget::cancel_has_state,
                     [&cancels](const QString& name, bool state, QWidget* widget) {
                         cancels.emplace_back(name, state, widget);
                     });
    click("cancel_button");
    EXPECT_EQ(cancels, (std::vector<std::tuple<QString, bool, QWidget*>>{{display_test::unit, true, &page}}));
    page.unit_has_state(display_test::unit, C_UnitState_Idle);
    EXPECT_EQ(enabled(), "101");

    gui_test::PageRequests store_requests(&keeper);
    tabs()->setCurrentIndex(T_DisplayWidget::C_DispTab_ButtonList);
    click("update_button");
    ASSERT_EQ(store_requests.requests.size(), 1u);
    EXPECT_EQ(store_requests.last().waiter, page.button_list_page());
    EXPECT_TRUE(requests.requests.empty()) << "the editors ask through the store";
}

// Help opens the display topic at the lists' or the settings' part.
TEST_F(DisplayPage, HelpOpensThePartOfTheTabShown)
{
    gui_test::FakeViewer viewer;
    QObject window;
    T_HelpHandler handler(&window, QStringLiteral("/opt/ovra/documentation/Ovra-Setup3.chm"));
    T_DisplayWidget helped(nullptr, nullptr, &keeper, &handler);
    auto* helped_tabs = helped.findChild<QTabWidget*>("display_tab_widget");
    const std::pair<int, QString> cases[] = {{T_DisplayWidget::C_DispTab_MainList, "/Display.html#Display_cadre"},
                                             {T_DisplayWidget::C_DispTab_ButtonList, "/Display.html#Display_cadre"},
                                             {T_DisplayWidget::C_DispTab_Settings, "/Display.html#Display_general"}};
    int asked = 0;
    for (const auto& [tab, topic] : cases) {
        helped_tabs->setCurrentIndex(tab);
        helped.help();
        const auto starts = viewer.wait_for_starts(++asked);
        ASSERT_EQ(starts.size(), asked);
        EXPECT_EQ(starts.back().value(2), topic) << tab;
    }
}

} // namespace display_page_test
