// The MOST modem page inside the top frame against the test MOST modem on 127.0.0.1: its reads and writes as
// the modem hears them, its servers list, the failures a user meets and the signals the main window follows.

#include "pages/modems/modem_page_fixtures.h"

#include "bridge/t_elmetermanager.h"
#include "most_modem_emulator.h"
#include "pages/modems/t_modemclientdialog.h"
#include "pages/modems/t_modemsessionroad.h"
#include "pages/modems/t_modemwritewidget.h"
#include "shell/t_commonframe.h"
#include "tcp_peer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

using namespace Korvel::GUI;
using Korvel::Test::T_MostModemEmulator;
using Korvel::Test::T_TcpPeer;
using gui_test::child;
using gui_test::wait_until;

namespace {

using T_MostPageCmd = Korvel::Elmeter::T_ScriptCmd_CM_GetMOSTParams;

// The modem's writes: object numbers in the test modem's list and the command type.
constexpr uint8_t most_obj_settings = 1;
constexpr uint8_t most_obj_user_hosts = 3;
constexpr uint8_t most_obj_server = 7;
constexpr uint8_t most_obj_prefer = 9;
constexpr uint8_t most_write_data = 2;
constexpr int most_run_wait_ms = 60000;

// The page as the top frame holds it against the test MOST modem.
class MostPageTest : public modem_test::ModemPageTest<T_ModemWriteWidget, T_MostModemEmulator> {
protected:
    MostPageTest()
        : ModemPageTest(&T_CommonFrame::get_modem_widget, &T_CommonFrame::modem_script_started,
                        &T_CommonFrame::modem_script_stopped, most_run_wait_ms)
    {
    }

    void choose_server(int row) { servers()->setCurrentCell(row, 0); }
    QTableWidget* servers() const { return child<QTableWidget>(page, "servers_table"); }
};

// The server dialog answered with the address, kind and port, or with the not-used box ticked.
std::unique_ptr<gui_test::ModalAnswerer> most_answer_dialog(const QString& address, int kind, int port,
                                                            bool not_used = false)
{
    return std::make_unique<gui_test::ModalAnswerer>([=](QDialog* dialog) {
        if (not_used) {
            dialog->findChild<QCheckBox*>("not_use_check_box")->setChecked(true);
        } else {
            // As typed: the key simulation knows no letters beyond ASCII.
            auto* edit = dialog->findChild<QLineEdit*>("addr_edit");
            edit->setText(address);
            emit edit->textEdited(address);
            dialog->findChild<QComboBox*>("addr_mode_combo_box")->setCurrentIndex(kind);
            dialog->findChild<QSpinBox*>("port_spin_box")->setValue(port);
        }
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
}

// A read fills the general information, the main settings, the servers and the network settings; a click on
// the information copies the cell.
TEST_F(MostPageTest, AReadFillsEveryPartOfThePage)
{
    serve(T_MostModemEmulator::FullModem());
    ASSERT_TRUE(run("update_button"));
    EXPECT_EQ(lines, pairs(1));
    EXPECT_EQ(buttons(), "110");
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    ASSERT_NE(page->elmeter_manager, nullptr);
    EXPECT_EQ(page->elmeter_manager->unit_name, name());

    auto* info = child<QTableWidget>(page, "info_table");
    EXPECT_EQ(modem_test::rows(info),
              (QStringList{"Версия протокола|1", "Редакция протокола|3", "Прошивка|MS2.1", "IMEI|861234567890123",
                           "ICCID|89701012345678901234", "IMSI|250011234567890",
                           "Протокол интерфейса|СПОДЭС HDLC (8N1)", "Прозрачный режим включен|Включен",
                           "Уровень сигнала (1...31)|18 (нормальный)", "Приотритет сети|GSM",
                           "Тип сети (GSM/NBIoT)|GSM"}));
    const QStringList settings{text_of("contact_period_edit"),        text_of("serv_response_timeout_edit"),
                               text_of("num_cnct_attempts_edit"),     text_of("session_hold_time_edit"),
                               text_of("meter_response_timeout_edit"), text_of("tech_serv_cnct_period_edit"),
                               text_of("max_session_duration_edit"),  text_of("session_hold_ext_step_edit"),
                               text_of("data_wait_time_edit"),        text_of("no_msg_cnct_hold_time_edit")};
    EXPECT_EQ(settings, (QStringList{"8", "30", "3", "60", "2000", "24", "30", "60", "1000", "60"}));
    EXPECT_EQ(child<QSpinBox>(page, "contact_period_spin_box")->value(), 8);
    // The modem's limits 1 to 200 in steps of 250 ms.
    auto* meter_wait = child<QComboBox>(page, "meter_response_timeout_combo_box");
    EXPECT_EQ((QStringList{QString::number(meter_wait->count()), meter_wait->itemText(0), meter_wait->currentText()}),
              (QStringList{"200", "250", "2000"}));
    EXPECT_EQ(modem_test::rows(servers()),
              (QStringList{"0|192.168.1.10:4059|IPv4|-||", "1|most.example.org:5000|DNS|-||",
                           "2|2001:0DB8:0000:0000:0000:0000:0000:0001:4060|Ipv6|-||",
                           "3|Сервер не используется|DNS|-||"}));
    EXPECT_EQ(child<QSpinBox>(page, "server_port_spin_box")->value(), 5001);
    EXPECT_EQ(text_of("priority_network_type_edit"), "GSM");
    EXPECT_EQ(child<QComboBox>(page, "priority_network_type_combo_box")->currentText(), "GSM");

    info->itemClicked(info->item(3, 1));
    EXPECT_EQ(text_of("copy_edit"), "861234567890123");
}

// A write of each tab reaches the modem as the group of that tab alone, byte for byte, and the page shows the
// modem read again in the same script.
TEST_F(MostPageTest, AWriteOfEachTabReachesTheModemAndThePageShowsTheReread)
{
    struct S_Case {
        const char* name;
        int tab;
        std::function<void()> change;
        uint8_t object;
        std::function<void(const T_MostModemEmulator::S_State&)> written;
        std::function<void()> shown;
    };
    const S_Case cases[] = {
        {"main settings", 0,
         [&] {
             child<QSpinBox>(page, "serv_response_timeout_spin_box")->setValue(45);
             auto* list = child<QComboBox>(page, "meter_response_timeout_combo_box");
             list->setCurrentIndex(list->findText("2500"));
         },
         most_obj_settings,
         [](const T_MostModemEmulator::S_State& state) {
             // The reserved byte goes as 0.
             EXPECT_EQ(state.Settings, (Korvel::Test::TByteVector{79, 45, 3, 60, 0, 10, 24, 30, 34, 4, 12}));
         },
         [&] {
             EXPECT_EQ(text_of("serv_response_timeout_edit"), "45");
             EXPECT_EQ(text_of("meter_response_timeout_edit"), "2500");
         }},
        {"servers", 1,
         [&] {
             choose_server(0);
             const auto answer = most_answer_dialog("10.0.0.5", 0, 4100);
             gui_test::button(page, "ch_button")->click();
             EXPECT_TRUE(answer->answered());
             choose_server(2);
             gui_test::button(page, "rm_button")->click();
         },
         most_obj_user_hosts,
         [](const T_MostModemEmulator::S_State& state) {
             EXPECT_EQ(state.UserHosts.at(0), (Korvel::Test::TByteVector{0x10, 0x04, 0x01, 10, 0, 0, 5}));
             EXPECT_EQ(state.UserHosts.at(2), (Korvel::Test::TByteVector{}));
         },
         [&] {
             EXPECT_EQ(modem_test::rows(servers()),
                       (QStringList{"0|10.0.0.5:4100|IPv4|-||", "1|most.example.org:5000|DNS|-||",
                                    "2|Сервер не используется|DNS|-||", "3|Сервер не используется|DNS|-||"}));
         }},
        {"network", 2,
         [&] {
             child<QSpinBox>(page, "server_port_spin_box")->setValue(6000);
             child<QComboBox>(page, "priority_network_type_combo_box")->setCurrentIndex(3);
         },
         most_obj_server,
         [](const T_MostModemEmulator::S_State& state) {
             EXPECT_EQ(state.Port, 6000);
             EXPECT_EQ(state.PreferWritten, (Korvel::Test::TByteVector{3}));
         },
         [&] { EXPECT_EQ(child<QSpinBox>(page, "server_port_spin_box")->value(), 6000); }},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(T_MostModemEmulator::FullModem());
        lines.clear();
        ASSERT_TRUE(run("update_button"));
        choose_tab(c.tab);
        c.change();
        ASSERT_TRUE(run("write_button"));
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
        for (const uint8_t object : {most_obj_settings, most_obj_user_hosts, most_obj_server, most_obj_prefer})
            EXPECT_EQ(modem->ServerCmds(object, most_write_data).empty(),
                      object != c.object && !(c.tab == 2 && object == most_obj_prefer))
                << int(object);
        c.written(modem->State());
        c.shown();
        EXPECT_EQ(lines, pairs(2));
        EXPECT_EQ(buttons(), "110");
    }
}

// An editor the user did not touch gives back the value read, even one its range cannot hold.
TEST_F(MostPageTest, AnUntouchedSettingIsWrittenAsRead)
{
    T_MostModemEmulator::S_Settings settings = T_MostModemEmulator::FullModem();
    settings.Settings[1] = 10;
    serve(settings);
    ASSERT_TRUE(run("update_button"));
    EXPECT_EQ(text_of("serv_response_timeout_edit"), "10");
    EXPECT_EQ(child<QSpinBox>(page, "serv_response_timeout_spin_box")->value(), 15) << "the form's lowest";
    choose_tab(0);
    child<QSpinBox>(page, "num_cnct_attempts_spin_box")->setValue(4);
    ASSERT_TRUE(run("write_button"));
    EXPECT_EQ(modem->State().Settings, (Korvel::Test::TByteVector{79, 10, 4, 60, 0, 8, 24, 30, 34, 4, 12}));
}

// The servers' buttons: a change pends in the new columns until cancelled; "Отключить", and the dialog
// accepted with its box ticked, mark the server to be cleared.
TEST_F(MostPageTest, ServerEditsPendUntilCancelledAndTheNotUsedMarkStays)
{
    serve(T_MostModemEmulator::FullModem());
    ASSERT_TRUE(run("update_button"));
    const QStringList read = modem_test::rows(servers());
    choose_server(1);
    {
        const auto answer = most_answer_dialog("most2.example.org", 2, 5005);
        gui_test::button(page, "ch_button")->click();
        ASSERT_TRUE(answer->answered());
    }
    EXPECT_EQ(modem_test::rows(servers()).value(1), "1|most.example.org:5000|DNS|-|most2.example.org:5005|DNS");
    choose_server(1);
    gui_test::button(page, "cncl_button")->click();
    EXPECT_EQ(modem_test::rows(servers()), read);

    choose_server(1);
    gui_test::button(page, "rm_button")->click();
    const QStringList removed = modem_test::rows(servers());
    EXPECT_EQ(removed.value(1), "1|most.example.org:5000|DNS|Очистить||");
    choose_server(1);
    gui_test::button(page, "cncl_button")->click();
    EXPECT_EQ(modem_test::rows(servers()), removed) << "the mark stays";

    serve(T_MostModemEmulator::FullModem());
    ASSERT_TRUE(run("update_button"));
    choose_server(1);
    {
        const auto answer = most_answer_dialog(QString(), 0, 0, true);
        gui_test::button(page, "ch_button")->click();
        ASSERT_TRUE(answer->answered());
    }
    EXPECT_EQ(modem_test::rows(servers()), removed);
    ASSERT_TRUE(run("write_button"));
    EXPECT_EQ(modem->State().UserHosts.at(1), (Korvel::Test::TByteVector{})) << "cleared on the wire";
}

// A server write the modem refuses, or one the session cannot send, is named with its error; the other
// servers are written.
TEST_F(MostPageTest, ARefusedServerIsNamedWithItsError)
{
    struct S_Case {
        const char* name;
        std::function<void(T_MostModemEmulator::S_Settings&)> modem_settings;
        std::function<void()> change;
        QString line;
        std::size_t sent;
    };
    const S_Case cases[] = {
        {"refused by the modem",
         [](T_MostModemEmulator::S_Settings& s) { s.WriteResultCodes[{most_obj_user_hosts, 3}] = 7; }, [] {},
         "Сервер №3 Ошибка доступа на команде 2 для объекта 3", 4},
        {"not sent: no ASCII", [](T_MostModemEmulator::S_Settings&) {},
         [&] {
             choose_server(1);
             const auto answer = most_answer_dialog("сервер.рф", 2, 5000);
             gui_test::button(page, "ch_button")->click();
         },
         "Сервер №1 Недопустимый символ в адресе сервера 1 (допустимы только символы ASCII)", 3},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_MostModemEmulator::S_Settings settings = T_MostModemEmulator::FullModem();
        c.modem_settings(settings);
        serve(settings);
        boxes.seen.clear();
        ASSERT_TRUE(run("update_button"));
        c.change();
        ASSERT_TRUE(run("write_button"));
        ASSERT_TRUE(boxes.wait(1));
        EXPECT_EQ(boxes.seen, QStringList{"Сообщение|Не удалось записать: \nСписок серверов модема в режиме клиента\n" +
                                          c.line});
        EXPECT_EQ(modem->ServerCmds(most_obj_user_hosts, most_write_data).size(), c.sent);
    }
}

// Before anything reaches the modem: an empty address asks for one, port 0 is refused with the connection
// failure dialog; no owner is made and no script starts. A write needs the read of the typed modem.
TEST_F(MostPageTest, RefusalsBeforeTheModem)
{
    gui_test::button(page, "update_button")->click();
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen, QStringList{"Сообщение|Введите адрес устройства"});
    type_modem("127.0.0.1", 0);
    gui_test::button(page, "update_button")->click();
    ASSERT_TRUE(wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_EQ(dialogs.seen[0].title, "Не удалось подключиться");
    EXPECT_EQ(dialogs.seen[0].line, "");
    EXPECT_EQ(dialogs.seen[0].add, "Дополнительная информация: \nНе задан порт модема: укажите порт от 1 до 65535");
    EXPECT_EQ(page->elmeter_manager, nullptr);
    gui_test::button(page, "write_button")->click();
    ASSERT_TRUE(boxes.wait(2));
    EXPECT_EQ(boxes.seen.value(1), "Сообщение|Требуется сначала обновить данные");

    EXPECT_EQ(lines, QStringList());

    serve(T_MostModemEmulator::FullModem());
    ASSERT_TRUE(run("update_button"));
    const std::size_t heard = modem->Requests().size();
    child<QSpinBox>(page, "port_spin_box")->setValue(peer->Port() + 1);
    gui_test::button(page, "write_button")->click();
    ASSERT_TRUE(boxes.wait(3));
    EXPECT_EQ(boxes.seen.value(2), "Сообщение|Требуется сначала обновить данные");
    EXPECT_EQ(modem->Requests().size(), heard);
    EXPECT_EQ(lines.size(), 2);
}

// A port nobody listens on: the script fails with the engine's connection error; the owner stays and serves
// the next read of that name; another name gets a new owner, which reads.
TEST_F(MostPageTest, AnUnreachableModemKeepsItsOwnerForTheNextRead)
{
    const std::unique_ptr<T_TcpPeer> refusing = T_TcpPeer::Refusing();
    type_modem("127.0.0.1", refusing->Port());
    ASSERT_TRUE(run("update_button"));
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen, QStringList{"Ошибка|Не получилось подключиться к " + name() +
                                      " (На указанном порту сервер не ответил. Выключен или неправильный порт.)"});
    T_ElmeterManager* owner = page->elmeter_manager;
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(run("update_button"));
    EXPECT_EQ(page->elmeter_manager, owner);
    ASSERT_TRUE(boxes.wait(2));
    EXPECT_EQ(lines, pairs(2)) << "one result taken per read";
    EXPECT_EQ(buttons(), "110");

    serve(T_MostModemEmulator::FullModem());
    ASSERT_TRUE(run("update_button"));
    EXPECT_NE(page->elmeter_manager, nullptr);
    EXPECT_EQ(page->elmeter_manager->unit_name, name());
    EXPECT_EQ(child<QTableWidget>(page, "info_table")->rowCount(), 11);
    EXPECT_EQ(boxes.seen.size(), 2);
}

// A busy modem, and a read the modem spoils while the script goes on, are named in the error box, and the
// page keeps what it showed; a cancelled slow read ends as cancelled and the buttons come back.
TEST_F(MostPageTest, FailedAndCancelledReadsKeepWhatThePageShows)
{
    serve(T_MostModemEmulator::FullModem());
    ASSERT_TRUE(run("update_button"));
    const QStringList shown = modem_test::rows(servers());
    T_MostModemEmulator::S_Settings busy = T_MostModemEmulator::FullModem();
    busy.SwitchAnswer = T_MostModemEmulator::C_SA_Busy;
    serve(busy);
    ASSERT_TRUE(run("update_button"));
    T_MostModemEmulator::S_Settings spoiled = T_MostModemEmulator::FullModem();
    spoiled.ZeroSizeAt = 2;
    serve(spoiled);
    ASSERT_TRUE(run("update_button"));
    ASSERT_TRUE(boxes.wait(2));
    EXPECT_EQ(boxes.seen, (QStringList{"Ошибка|Устройство занято",
                                       "Ошибка|Неправильный размер PDU в ответе модема (байт размера меньше 2)"}));
    EXPECT_EQ(modem_test::rows(servers()), shown);
    EXPECT_EQ(child<QTableWidget>(page, "info_table")->rowCount(), 11);
    boxes.seen.clear();

    T_MostModemEmulator::S_Settings slow = T_MostModemEmulator::FullModem();
    slow.Delay = Korvel::Test::TMs(300);
    serve(slow);
    lines.clear();
    cancelled_read_ends([&] { return modem->Requests().size() >= 2; });
}

// A result that cannot be fetched still ends the page's wait: its stop is signalled and the buttons come back;
// the result the engine hands in later is taken as ever.
TEST_F(MostPageTest, AResultThatCannotBeFetchedStillEndsTheWait)
{
    T_MostModemEmulator::S_Settings slow = T_MostModemEmulator::FullModem();
    slow.Delay = Korvel::Test::TMs(100);
    serve(slow);
    early_result_ends_the_wait(11);
}

// The tab 0 lists follow the modem's limits; a range too long for a list gives a spin box with the step.
TEST_F(MostPageTest, TheLimitsOfASettingMakeItsList)
{
    struct S_Case {
        const char* name;
        uint64_t min, max, value;
        bool listed;
        QStringList items; // first, last, current
        int count;
    };
    const S_Case cases[] = {
        {"a normal range", 4, 40, 40, true, {"1000", "10000", "10000"}, 37},
        {"a value outside", 4, 40, 3, true, {"1000", "10000", "1000"}, 37},
        {"an empty range", 5, 4, 5, true, {"", "", ""}, 0},
        {"a range of a million", 0, 1000000, 8, false, {}, 0},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Korvel::Elmeter::T_MeterScript read;
        auto* cmd = dynamic_cast<T_MostPageCmd*>(read.AddNewItem(Korvel::Elmeter::C_SCTag_MOST_Get));
        ASSERT_NE(cmd, nullptr);
        cmd->TimeOutMeter.SetGood(c.value);
        cmd->TimeOutMeter.MinValue = c.min;
        cmd->TimeOutMeter.MaxValue = c.max;
        cmd->ResultSummary = Korvel::Elmeter::C_ResSum_CompleteSuccess;
        read.Result = true;
        page->get_script_to_container("m:1", read);
        page->fill_widget();
        auto* list = child<QComboBox>(page, "meter_response_timeout_combo_box");
        auto* spin = child<QSpinBox>(page, "meter_response_timeout_spin_box");
        EXPECT_EQ(!list->isHidden(), c.listed);
        EXPECT_EQ(spin->isHidden(), c.listed);
        EXPECT_EQ(text_of("meter_response_timeout_edit"), QString::number(c.value * 250));
        if (c.listed) {
            EXPECT_EQ(list->count(), c.count);
            EXPECT_EQ((QStringList{list->itemText(0), list->itemText(list->count() - 1), list->currentText()}),
                      c.items);
        } else {
            EXPECT_EQ(spin->singleStep(), 250);
            EXPECT_EQ(spin->value(), 2000);
            EXPECT_EQ(spin->maximum(), 250000000);
        }
    }
}

// The help of each tab.
TEST_F(MostPageTest, HelpOpensTheTopicOfTheTab)
{
    EXPECT_EQ(modem_test::help_topics<T_ModemWriteWidget>(3),
              (QStringList{"/Main_GSM_MOST_options.html", "/Client_modem_GSM_MOST.html",
                           "/GSM_MOST_network.html"}));
}

// In the main window the progress strip shows while the modem's script runs and goes after it.
using MostPageInTheWindow = modem_test::ModemPageInTheWindow<T_MostModemEmulator>;

TEST_F(MostPageInTheWindow, TheProgressStripFollowsTheRead)
{
    T_MostModemEmulator::S_Settings slow = T_MostModemEmulator::FullModem();
    slow.Delay = Korvel::Test::TMs(100);
    read_in_window(2, &T_CommonFrame::get_modem_widget, slow, most_run_wait_ms, 11);
}

// A session's parameters: the address in UTF-8, the time-outs from seconds to milliseconds, the longest
// without overflow.
TEST(ModemSessionRoad, ParamsOfADirectSession)
{
    struct S_Case {
        QString address;
        unsigned port, read_s, cnct_s;
        std::string addr_utf8;
        uint32_t read_ms, cnct_ms;
    };
    const S_Case cases[] = {
        {"127.0.0.1", 5001, 15, 5, "127.0.0.1", 15000, 5000},
        {"модем.рф", 65535, 3600, 1, "\xD0\xBC\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBC.\xD1\x80\xD1\x84", 3600000, 1000},
    };
    for (const S_Case& c : cases) {
        const Korvel::Elmeter::T_ConnectParams params =
            T_ModemSessionRoad::connect_params(c.address, c.port, c.read_s, c.cnct_s);
        EXPECT_EQ(params.MOST_IPAddr, c.addr_utf8);
        EXPECT_EQ(params.MOST_IPPort, c.port);
        EXPECT_EQ(params.TimeOutRead, c.read_ms);
        EXPECT_EQ(params.TimeOutConnect, c.cnct_ms);
        EXPECT_TRUE(params.IsMOSTOnly);
        EXPECT_EQ(params.CM_Number, Korvel::Elmeter::T_ConnectParams().CM_Number);
    }
}

} // namespace
