#include "pages/configuration/configuration_test_pages.h"
#include "pages/configuration/configuration_page_fixtures.h"

#include "pages/configuration/t_loadwritedialog.h"
#include "pages/configuration/t_loadwritewidget.h"
#include "script/zr_scmd_limiter.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <iostream>
#include <memory>

using namespace Korvel::GUI;
using gui_test::child;
using gui_test::MessageAnswer;
using Korvel::Elmeter::T_LimiterAction;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_Limiter;
using Korvel::Elmeter::T_MeterValue_Relay;
using Korvel::Elmeter::T_ScriptCmd_GetLimiters;
using Korvel::Elmeter::T_ScriptCmd_GetRelay;
using Korvel::Elmeter::T_ScriptCmd_SetLimiters;
using Korvel::Elmeter::T_ScriptCmd_SetRelay;
using Korvel::Test::T_AxdrWriter;

namespace {

const std::string relay_obis = "0.0.96.3.10.255";
const std::string power_limiter = "0.0.17.0.0.255";
// Two limiters the reference data names alike in the test (in the model's order).
const std::string first_namesake = "0.0.17.0.9.255";
const std::string second_namesake = "0.0.17.0.8.255";
constexpr uint16_t limiter_class = 71;
constexpr uint16_t relay_class = 70;

QTableWidget* limits_table(QWidget* page)
{
    return child<QTableWidget>(page, "limits_table");
}

// The row of the limiter, by its OBIS code; empty when the table has none.
QString limiter_row(QWidget* page, const std::string& obis)
{
    for (const QString& row : gui_test::table_rows(limits_table(page)))
        if (row.section('|', 1, 1) == QString::fromStdString(obis))
            return row;
    return QString();
}

// Load state, relay state, mode text and the mode chosen in the box.
QString relay_shown(QWidget* page)
{
    return child<QLineEdit>(page, "load_state_edit")->text() + '|' + child<QLineEdit>(page, "relay_state_edit")->text() +
           '|' + child<QPlainTextEdit>(page, "relay_mode_edit")->toPlainText() + '|' +
           QString::number(child<QComboBox>(page, "new_relay_mode_combo_box")->currentIndex());
}

// The relay buttons enabled, by their texts.
QString relay_buttons(QWidget* page)
{
    QStringList enabled;
    for (const char* name : {"on_relay_button", "off_relay_button", "set_relay_mode_button", "set_delay_button",
                             "reset_delay_button"})
        if (child<QPushButton>(page, name)->isEnabled())
            enabled << name;
    return enabled.join(',');
}

// Opens the limiter dialog on the limiter's row, lets change set its fields and accepts it.
void edit_limiter(QWidget* page, const std::string& obis, const std::function<void(QDialog*)>& change)
{
    QTableWidget* table = limits_table(page);
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 1)->text() == QString::fromStdString(obis))
            table->setCurrentCell(row, 0);
    gui_test::ModalAnswerer answer([&](QDialog* dialog) {
        change(dialog);
        dialog->accept();
    });
    child<QPushButton>(page, "change_limit_button")->click();
    EXPECT_TRUE(answer.answered());
}

std::function<void(QDialog*)> threshold_to(double shown)
{
    return [shown](QDialog* dialog) { child<QDoubleSpinBox>(dialog, "limit_spin_box")->setValue(shown); };
}

// Gives both namesakes one name in the work folder's OBIS reference.
bool name_the_namesakes_alike()
{
    QFile file(QDir::current().filePath("informer/obisref.dat"));
    if (!file.open(QIODevice::Append))
        return false;
    for (const std::string& obis : {first_namesake, second_namesake})
        file.write(("\r\n[Spodes1] " + obis +
                    "\r\n%Lang ru\r\n%Full = \"Ограничитель по мощности отдачи\"\r\n%Short = \"Лимит P-\"\r\n%Details = \"\"\r\n")
                       .c_str());
    return true;
}

// An under-limiter on the meter; the model reads the first namesake's monitored value from its own register.
Korvel::Test::S_TestLimiter namesake(const std::string& obis, Korvel::Test::TByteVector threshold)
{
    Korvel::Test::S_TestLimiter limiter;
    limiter.Obis = obis;
    limiter.Monitored = obis == first_namesake ? "1.0.0.6.0.255" : "1.0.1.7.0.255";
    limiter.MonitoredScaler = 0;
    limiter.Threshold = std::move(threshold);
    limiter.DurationAttr = 7;
    return limiter;
}

// The page under the test host on a meter with the disconnect control and three limiters, connected as the
// configurator: the power limiter at 5000 W, and two namesakes at -300 W and 800 W.
class LoadControlOnMeter : public gui_test::ConfigurationPageOnMeter<T_LoadWriteWidget> {
protected:
    void open()
    {
        ASSERT_TRUE(gui_test::furnish_reference_files());
        ASSERT_TRUE(name_the_namesakes_alike());
        Korvel::Test::TestMeter_AddDisconnectControl(meter.meter, relay);
        power.MonitoredScaler = 0;
        power.Threshold = T_AxdrWriter().DoubleLongUnsigned(5000).Bytes();
        Korvel::Test::TestMeter_AddLimiter(meter.meter, power);
        Korvel::Test::TestMeter_AddLimiter(meter.meter, namesake(first_namesake, T_AxdrWriter().DoubleLong(-300).Bytes()));
        Korvel::Test::TestMeter_AddLimiter(meter.meter,
                                           namesake(second_namesake, T_AxdrWriter().DoubleLong(800).Bytes()));
        host_page(T_ConfigurationWidget::C_CfgTab_Load);
    }

    void click(const char* button)
    {
        run([&] { child<QPushButton>(page.get(), button)->click(); });
    }

    Korvel::Test::TByteVector held(uint16_t class_id, const std::string& obis, uint8_t attribute) const
    {
        return meter.meter.Value(class_id, obis, attribute);
    }

    Korvel::Test::S_TestRelay relay;
    Korvel::Test::S_TestLimiter power;
};

const QString mode_4 = QStringLiteral("4. Откл кнопкой: Нет, Авто вкл: Нет,\nУдаленное: Включить сразу");
const QString mode_5 = QStringLiteral("5. Откл кнопкой: Да, Авто вкл: Да,\nУдаленное: Разрешить включение");

// Update fills the relay fields; "Выключить" and "Включить" switch the meter's relay and the re-read shows it;
// a mode write shows the meter's new mode. Each button's command: method and whether the mode is written.
TEST_F(LoadControlOnMeter, ReadsAndSwitchesTheRelay)
{
    open();
    EXPECT_EQ(relay_buttons(page.get()), "") << "nothing is switched before the relay was read";
    run([&] { page->update(); });
    EXPECT_EQ(relay_shown(page.get()), "Включена|Включено|" + mode_4 + "|8");
    EXPECT_EQ(relay_buttons(page.get()), "off_relay_button,set_relay_mode_button,set_delay_button,reset_delay_button");
    EXPECT_EQ(child<QLineEdit>(page.get(), "delay_edit")->text(), "Отсутствует");

    struct S_Sent {
        const char* button;
        int mode_index;
        T_MeterValue_Relay::E_MethodExecute method;
        uint16_t mode_write;
        uint8_t state_after;
    };
    const S_Sent steps[] = {
        {"off_relay_button", 8, T_MeterValue_Relay::C_Method_1_Disconnect, 0, 0},
        {"on_relay_button", 8, T_MeterValue_Relay::C_Method_2_Reconnect, 0, 1},
        {"set_relay_mode_button", 10, T_MeterValue_Relay::C_Method_0_NoExecute, 1, 1},
    };
    for (const S_Sent& step : steps) {
        SCOPED_TRACE(step.button);
        child<QComboBox>(page.get(), "new_relay_mode_combo_box")->setCurrentIndex(step.mode_index);
        click(step.button);
        const auto* cmd = dynamic_cast<const T_ScriptCmd_SetRelay*>(sent.GetItemOnIndex(0));
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->RelayData.ExecMethod, step.method);
        EXPECT_EQ(cmd->RelayData.ControlMode.WriteMode, step.mode_write);
        std::cout << "(" << step.button << ", mode " << step.mode_index / 2 << ") -> ExecMethod "
                  << cmd->RelayData.ExecMethod << ", ControlMode.WriteMode " << cmd->RelayData.ControlMode.WriteMode
                  << ", ControlMode.Value " << cmd->RelayData.ControlMode.Value << '\n';
        EXPECT_EQ(held(relay_class, relay_obis, 3), T_AxdrWriter().Enum(step.state_after).Bytes());
    }
    EXPECT_EQ(held(relay_class, relay_obis, 4), T_AxdrWriter().Enum(5).Bytes());
    EXPECT_EQ(relay_shown(page.get()), "Включена|Включено|" + mode_5 + "|10");
}

// A state the relay was switched to shows at once, with the button that undoes it.
TEST_F(LoadControlOnMeter, SwitchedOffShowsOffAndOffersOn)
{
    open();
    run([&] { page->update(); });
    click("off_relay_button");
    EXPECT_EQ(relay_shown(page.get()), "Выключена|Выключено|" + mode_4 + "|8");
    EXPECT_EQ(relay_buttons(page.get()), "on_relay_button,set_relay_mode_button,set_delay_button,reset_delay_button");
}

// A mode the meter refuses: the message says so and the page shows the mode the meter kept.
TEST_F(LoadControlOnMeter, RefusedModeKeepsTheOldMode)
{
    relay.ModeWriteBy = {};
    open();
    run([&] { page->update(); });
    child<QComboBox>(page.get(), "new_relay_mode_combo_box")->setCurrentIndex(10);
    MessageAnswer message;
    click("set_relay_mode_button");
    ASSERT_TRUE(message.wait());
    EXPECT_EQ(message.text, "Не удалось записать или выполнить: \nРежим работы реле");
    EXPECT_EQ(relay_shown(page.get()), "Включена|Включено|" + mode_4 + "|8");
    EXPECT_EQ(held(relay_class, relay_obis, 4), T_AxdrWriter().Enum(4).Bytes());
}

// The table shows the meter's limiters; the second of two namesakes is the one edited and written, and only it
// changes on the meter. 5123 W typed in the kilo view reaches the meter as 5123 W; a negative threshold stays
// negative.
TEST_F(LoadControlOnMeter, WritesOnlyWhatWasEdited)
{
    open();
    run([&] { page->update(); });
    EXPECT_EQ(limiter_row(page.get(), power_limiter), "Лимит P|0.0.17.0.0.255|5.000 кВт|-|60|Команда: выключить реле|");
    const QString first = limiter_row(page.get(), first_namesake);
    const QString second = limiter_row(page.get(), second_namesake);
    EXPECT_EQ(first.section('|', 0, 0), "Лимит P-");
    EXPECT_EQ(second.section('|', 0, 0), "Лимит P-");
    EXPECT_EQ(first.section('|', 2, 2), "-0.300 кВт");

    edit_limiter(page.get(), second_namesake, threshold_to(0.9));
    EXPECT_EQ(limiter_row(page.get(), second_namesake).section('|', 6),
              "Порог: 0.900 кВт, Пауза (с.): 60, Действие: Команда, Команда: выключить реле");
    EXPECT_EQ(limiter_row(page.get(), first_namesake).section('|', 6), "");
    edit_limiter(page.get(), power_limiter, threshold_to(5.123));
    edit_limiter(page.get(), first_namesake, threshold_to(-0.35));
    const auto former_second_actions = held(limiter_class, second_namesake, 11);
    run([&] { page->write(); });

    EXPECT_EQ(held(limiter_class, second_namesake, 3), T_AxdrWriter().DoubleLong(900).Bytes());
    EXPECT_EQ(held(limiter_class, power_limiter, 3), T_AxdrWriter().DoubleLongUnsigned(5123).Bytes());
    EXPECT_EQ(held(limiter_class, first_namesake, 3), T_AxdrWriter().DoubleLong(-350).Bytes());
    EXPECT_EQ(held(limiter_class, second_namesake, 11), former_second_actions);
    EXPECT_EQ(limiter_row(page.get(), power_limiter), "Лимит P|0.0.17.0.0.255|5.123 кВт|-|60|Команда: выключить реле|");
    EXPECT_EQ(limiter_row(page.get(), first_namesake).section('|', 2, 2), "-0.350 кВт");
    EXPECT_EQ(limiter_row(page.get(), second_namesake).section('|', 2, 2), "0.900 кВт");
    const auto* cmd = dynamic_cast<const T_ScriptCmd_SetLimiters*>(sent.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(dynamic_cast<const T_ScriptCmd_GetLimiters*>(sent.GetItemOnIndex(1)), nullptr);
    for (const T_MeterValue_Limiter& limiter : cmd->Limiters)
        EXPECT_FALSE(limiter.ActionWriteNeeded) << "no action was changed";
}

// A threshold or pause the meter holds beyond what the dialog's editors usually reach: shown as it is and, when
// only another field changes, left as the meter holds it. In units as the meter gives them.
TEST_F(LoadControlOnMeter, AValueBeyondTheEditorIsKept)
{
    struct Case {
        const char* name;
        std::string obis;
        Korvel::Test::S_TestLimiter limiter;
        std::function<void(QDialog*)> change;
        uint8_t untouched;  // the attribute that must stay
        uint8_t written;    // the only one sent
        double shown;       // the threshold the dialog shows, or the pause
    };
    Korvel::Test::S_TestLimiter big = power;
    big.MonitoredScaler = 0;
    big.Threshold = T_AxdrWriter().DoubleLongUnsigned(4000000000U).Bytes();
    Korvel::Test::S_TestLimiter negative = namesake(first_namesake, T_AxdrWriter().DoubleLong(-2000000000).Bytes());
    Korvel::Test::S_TestLimiter long_pause = big;
    long_pause.Threshold = T_AxdrWriter().DoubleLongUnsigned(5000).Bytes();
    long_pause.Duration = 1000000000;
    const auto pause_to = [](int seconds) {
        return [seconds](QDialog* dialog) { child<QSpinBox>(dialog, "pause_spin_box")->setValue(seconds); };
    };
    const auto action_off = [](QDialog* dialog) { child<QComboBox>(dialog, "action_combo_box")->setCurrentIndex(0); };
    const Case cases[] = {
        {"4 000 000 000 W, the pause changed", power_limiter, big, pause_to(61), 3, 6, 4000000000.0},
        {"-2 000 000 000 W, the action changed", first_namesake, negative, action_off, 3, 11, -2000000000.0},
        {"a pause of 1 000 000 000 s, the threshold changed", power_limiter, long_pause, threshold_to(7000), 6, 3,
         1000000000.0},
    };
    open();
    T_BaseWidget::init(gui_test::data_view(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Korvel::Test::TestMeter_AddLimiter(meter.meter, c.limiter);
        run([&] { page->update(); });
        const auto kept = held(limiter_class, c.obis, c.untouched);
        double shown = 0;
        edit_limiter(page.get(), c.obis, [&](QDialog* dialog) {
            shown = c.untouched == 3 ? child<QDoubleSpinBox>(dialog, "limit_spin_box")->value()
                                     : child<QSpinBox>(dialog, "pause_spin_box")->value();
            c.change(dialog);
        });
        EXPECT_EQ(shown, c.shown);
        meter.meter.ClearExchange();
        run([&] { page->write(); });
        std::vector<std::string> sets;
        for (const std::string& line : meter.meter.Exchange())
            if (line.rfind("SET", 0) == 0)
                sets.push_back(line);
        EXPECT_EQ(sets, std::vector<std::string>{"SET 71 " + c.obis + " " + std::to_string(c.written)});
        EXPECT_EQ(held(limiter_class, c.obis, c.untouched), kept);
    }
    T_BaseWidget::reset();
}

// A limiter the meter will not let write: named in the message, and the table shows what the meter holds.
TEST_F(LoadControlOnMeter, RefusedLimiterIsNamed)
{
    power.WriteBy = {};
    open();
    run([&] { page->update(); });
    edit_limiter(page.get(), power_limiter, threshold_to(6));
    MessageAnswer message;
    run([&] { page->write(); });
    ASSERT_TRUE(message.wait());
    EXPECT_EQ(message.text, "Не удалось записать или выполнить: \nЛимит P (0.0.17.0.0.255)");
    EXPECT_EQ(limiter_row(page.get(), power_limiter), "Лимит P|0.0.17.0.0.255|5.000 кВт|-|60|Команда: выключить реле|");
    EXPECT_EQ(held(limiter_class, power_limiter, 3), T_AxdrWriter().DoubleLongUnsigned(5000).Bytes());
}

// The picture: the meter's relay and limiters read under the host.
TEST_F(LoadControlOnMeter, Picture)
{
    open();
    run([&] { page->update(); });
    page->resize(1200, 760);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-load-control.png")));
    gui_test::ModalAnswerer answer([](QDialog* dialog) {
        EXPECT_TRUE(dialog->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-limiter-dialog.png")));
        dialog->reject();
    });
    child<QPushButton>(page.get(), "change_limit_button")->click();
    EXPECT_TRUE(answer.answered());
}

// ================= the page alone =================

// A limiter read: over the threshold, relay-off action at the given entry of its possible actions.
T_MeterValue_Limiter read_limiter(int action)
{
    T_MeterValue_Limiter limiter;
    limiter.SourceCosemObject.Obis = Korvel::Elmeter::TObis(L"0.0.17.0.0.255");
    limiter.ObjectName_Short = L"Лимит P";
    limiter.Type = T_MeterValue_Limiter::C_LimType_Over;
    limiter.Thresold.Scaler.Edizm = Korvel::Elmeter::C_COSEM_Unit_Watt;
    limiter.Thresold.SetGood(5000.0);
    limiter.Duration.SetGood(60);
    limiter.PossibleActions = {T_LimiterAction(T_LimiterAction::C_LimAct_Disable, 1),
                               T_LimiterAction(T_LimiterAction::C_LimAct_Relay_OFF, 1),
                               T_LimiterAction(T_LimiterAction::C_LimAct_Relay_OFF, 2)};
    limiter.CurrentAction = action;
    return limiter;
}

// A read as the engine hands it back: the limiter and the relay in the given control state.
T_MeterScript limiter_read(const T_MeterValue_Limiter& limiter, uint64_t state)
{
    T_MeterScript script;
    static_cast<T_ScriptCmd_GetLimiters*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetLimiters))
        ->Limiters.push_back(limiter);
    auto* relay = static_cast<T_ScriptCmd_GetRelay*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetRelay));
    relay->RelayData.OutputState.SetGood(state == 1);
    relay->RelayData.ControlState.SetGood(state);
    relay->RelayData.ControlMode.SetGood(3);
    script.Result = true;
    return script;
}

class LoadControlPage : public gui_test::ConfigurationPageAlone<T_LoadWriteWidget> {};

// Seven modes at the even places of the box, a separator after each.
TEST_F(LoadControlPage, ModeBoxHoldsSevenModes)
{
    auto* box = child<QComboBox>(&page, "new_relay_mode_combo_box");
    ASSERT_EQ(box->count(), 14);
    for (int i = 0; i < 14; i += 2) {
        EXPECT_TRUE(box->itemText(i).startsWith(QString::number(i / 2) + ". "));
        EXPECT_TRUE(box->itemText(i + 1).isEmpty()) << "separator at " << i + 1;
    }
    EXPECT_EQ(box->itemText(0), "0. Всегда включено");
}

// The relay buttons wait for the relay's first read, go off while a request runs and come back after a
// cancel; mode 0 in the box leaves neither switch. Ready for reconnection offers "Включить" alone.
TEST_F(LoadControlPage, RelayButtonsFollowTheReadAndTheCancel)
{
    EXPECT_EQ(relay_buttons(&page), "");
    page.update();
    EXPECT_EQ(relay_buttons(&page), "");
    T_MeterScript read = limiter_read(read_limiter(1), 2);
    page.script_has_result("U", read, &page);
    EXPECT_EQ(relay_shown(&page).section('|', 1, 1), "Готово к включению");
    EXPECT_EQ(relay_buttons(&page), "on_relay_button,set_relay_mode_button,set_delay_button,reset_delay_button");
    child<QPushButton>(&page, "on_relay_button")->click();
    EXPECT_EQ(relay_buttons(&page), "");
    page.cancel_has_result("U", true);
    EXPECT_EQ(relay_buttons(&page), "on_relay_button,set_relay_mode_button,set_delay_button,reset_delay_button");
    child<QComboBox>(&page, "new_relay_mode_combo_box")->setCurrentIndex(0);
    EXPECT_EQ(relay_buttons(&page), "set_relay_mode_button,reset_delay_button");
    page.fill("V", C_UnitState_Idle);
    EXPECT_EQ(relay_buttons(&page), "") << "another unit's relay is not read";
}

// A threshold-only edit keeps the action the meter holds, also when it is the second entry of its kind;
// a changed action goes to the first entry of the chosen kind. Untouched limiters are not written at all.
TEST_F(LoadControlPage, WritesOnlyTheChangedParts)
{
    T_MeterScript read = limiter_read(read_limiter(2), 1);
    auto* limiters = static_cast<T_ScriptCmd_GetLimiters*>(read.GetItemOnIndex(0));
    limiters->Limiters.push_back(read_limiter(2));
    page.script_has_result("U", read, &page);
    edit_limiter(&page, power_limiter, threshold_to(5.5));
    page.write();
    auto* cmd = dynamic_cast<T_ScriptCmd_SetLimiters*>(sent.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    ASSERT_EQ(cmd->Limiters.size(), 2u);
    // Both rows show the same OBIS code and name: the later one is the one edited.
    EXPECT_EQ(cmd->Limiters[0].WriteMode, 0);
    EXPECT_EQ(cmd->Limiters[1].WriteMode, 1);
    EXPECT_EQ(cmd->Limiters[1].Thresold.WriteMode, 1);
    EXPECT_DOUBLE_EQ(cmd->Limiters[1].Thresold.Value, 5500.0);
    EXPECT_EQ(cmd->Limiters[1].Duration.WriteMode, 0);
    EXPECT_FALSE(cmd->Limiters[1].ActionWriteNeeded);
    EXPECT_EQ(cmd->Limiters[1].CurrentAction, 2);

    edit_limiter(&page, power_limiter, [](QDialog* dialog) {
        child<QComboBox>(dialog, "action_combo_box")->setCurrentIndex(0);
    });
    page.write();
    cmd = dynamic_cast<T_ScriptCmd_SetLimiters*>(sent.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(cmd->Limiters[1].ActionWriteNeeded);
    EXPECT_EQ(cmd->Limiters[1].CurrentAction, 0);
}

// Picks the first entry of the next context menu once it is up; its text is kept.
class MenuPick {
public:
    MenuPick()
    {
        QTimer::singleShot(0, [this] { pick(); });
    }
    QString text;

private:
    void pick()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(10, [this] { pick(); });
            return;
        }
        text = menu->actions().value(0) ? menu->actions().value(0)->text() : QString();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    }
};

// Only the OBIS column hides, from its header; it comes back from the table's menu alone.
TEST_F(LoadControlPage, ObisColumnHidesAndComesBack)
{
    T_MeterScript read = limiter_read(read_limiter(1), 1);
    page.script_has_result("U", read, &page);
    QTableWidget* table = limits_table(&page);
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const auto on_header = [table](int column) {
        return QPoint(table->horizontalHeader()->sectionViewportPosition(column) + 5, 5);
    };
    page.section_clicked(on_header(0));
    EXPECT_FALSE(table->isColumnHidden(1)) << "no menu over another column";
    {
        MenuPick pick;
        page.section_clicked(on_header(1));
        EXPECT_EQ(pick.text, "Скрыть столбец ОБИС-код");
    }
    EXPECT_TRUE(table->isColumnHidden(1));
    {
        MenuPick pick;
        page.table_menu_clicked(QPoint(5, 5));
        EXPECT_EQ(pick.text, "Показать столбец ОБИС-код");
    }
    EXPECT_FALSE(table->isColumnHidden(1));
}

// No rows yet: the write and the edit only ask for a read.
TEST_F(LoadControlPage, NothingReadAsksForARead)
{
    EXPECT_FALSE(page.has_unit_data());
    MessageAnswer message;
    page.write();
    EXPECT_TRUE(message.answered());
    EXPECT_EQ(message.text, "Требуется сначала обновить данные");
    EXPECT_EQ(sent.GetItemOnIndex(0), nullptr);
}

// The settings text of a new value by the limiter's kind.
TEST(LoadControlSettingsText, ByKind)
{
    T_BaseWidget::reset();
    struct S_Case {
        int type;
        bool pause;
        int action;
        const char* text;
    };
    const S_Case cases[] = {
        {T_MeterValue_Limiter::C_LimType_Over, true, 1, "Порог: 5.000 кВт, Пауза (с.): 60, Действие: Команда, Команда: выключить реле"},
        {T_MeterValue_Limiter::C_LimType_Event, false, 0, ", Действие: Отключено"},
        {T_MeterValue_Limiter::C_LimType_Energy, true, -1, "Порог: 5.000 кВт, Действие: Не установлено"},
    };
    for (const S_Case& c : cases) {
        T_LimiterObject limiter;
        limiter.type = c.type;
        limiter.threshold.SetGood(5000.0);
        limiter.pause = 60;
        limiter.pause_present = c.pause;
        limiter.action = c.action;
        limiter.command = 0;
        T_UniValMeasureNVObject row;
        row.scaler.Edizm = Korvel::Elmeter::C_COSEM_Unit_Watt;
        row.new_value = QVariant::fromValue(limiter);
        EXPECT_EQ(T_LoadWriteWidget::settings_text(row), QString::fromUtf8(c.text));
    }
}

} // namespace
