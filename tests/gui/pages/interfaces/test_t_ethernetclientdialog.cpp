/*
 * Tests the dialog that edits one Ethernet client channel of a meter server. It covers the
 * schedule controls, the transport choice, the range checks on port and time shift, window titles
 * and the static naming helpers. It also round-trips channels read from a test meter through the
 * engine. Each channel is built by channel_with or read back from the meter; the dialog then runs
 * modally while gui_test::ModalAnswerer plays the user's part and clicks OK, and get_data or
 * get_cron is compared with what went in. Several cases accept without edits, because a schedule
 * or transport the user leaves alone must come back as it was.
 */
#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "pages/interfaces/t_ethernetclientdialog.h"

#include "script/zr_scmd_ethernet.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>

using Korvel::Elmeter::T_MeterValue_EthernetServer;
using Korvel::GUI::T_EthernetClientDialog;
using namespace Korvel::GUI;
using gui_test::child;
using gui_test::EngineOwnerTest;
using gui_test::T_MeterOnTcp;
using gui_test::T_RecordingReceiver;
using gui_test::furnish_reference_files;
using gui_test::take_all;
using gui_test::wait_until;

namespace {

using T_Channel = T_EthernetClientDialog::T_Ethernet_ClientChannel;

// Builds a fully filled main channel of the first ASKUE server type so cases can check that fields
// they never touch survive. Only the schedule and transport vary.
T_Channel channel_with(const std::wstring& schedule, T_MeterValue_EthernetServer::E_SrvTP transport)
{
    T_Channel channel;
    channel.server_type = T_MeterValue_EthernetServer::C_SrvType_ASKUE_1;
    channel.channel_type = C_EthChannel_Main;
    channel.info.Name = L"Основной АСКУЭ";
    channel.info.IPAddr = L"10.0.0.7";
    channel.info.Port = 4059;
    channel.info.T_Prot = transport;
    channel.info.ShiftTime = 600;
    channel.info.Schedule = schedule;
    channel.info.Message = L"hi";
    channel.empty = 0;
    return channel;
}

// The schedule controls as shown: time item, hour, minute, day item, weekday item.
QString schedule_shown(QDialog* dialog)
{
    // Joins the five schedule controls with bars so a whole schedule state compares as one string
    // in the case tables.
    return QStringList{child<QComboBox>(dialog, "t_combo_box")->currentText(),
                       QString::number(child<QSpinBox>(dialog, "h_spin_box")->value()),
                       QString::number(child<QSpinBox>(dialog, "m_spin_box")->value()),
                       child<QComboBox>(dialog, "d_combo_box")->currentText(),
                       child<QComboBox>(dialog, "w_combo_box")->currentText()}
        .join('|');
}

// A choice in a combo box made the way the user makes it: the item picked from the list.
void choose(QDialog* dialog, const char* box, const QString& text)
{
    auto* combo = child<QComboBox>(dialog, box);
    // A text missing from the box fails the case at once instead of selecting index -1.
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    // Qt emits activated only for user interaction, not for setCurrentIndex, so it is emitted by
    // hand. The cases rely on it counting as the user's choice even when the index is already
    // current.
    emit combo->activated(index);
}

void type_into_spin(QSpinBox* box, const QString& text)
{
    // Focus plus a full selection lets the typed keys replace the text, so a value past 65535
    // reaches the box as text. setValue would clamp it instead.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

void click_ok(QDialog* dialog)
{
    // OK is found by its standard role in the button box named buttonBox.
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// Runs the dialog; the user's part runs while it is up, then OK.
int accept_after(T_EthernetClientDialog& dialog, const std::function<void(QDialog*)>& user)
{
    // Once the modal dialog is shown, the answerer runs the user's part and presses OK. exec
    // blocks until then and returns the dialog's result.
    gui_test::ModalAnswerer answerer([&user](QDialog* shown) {
        user(shown);
        click_ok(shown);
    });
    return dialog.exec();
}

} // namespace

// A schedule opens as controls, the controls give the schedule back; the same controls set by the user on
// a new channel give the same schedule.
TEST(EthernetClientDialog, ScheduleTextAndControls)
{
    // A period in the minutes or hours field picks an "every N" item and leaves hour and minute at
    // 0. A day number in the third field shows that number, and a weekday in the fourth shows its
    // name.
    const struct {
        const char* schedule;
        const char* shown;
    } cases[] = {
        {"30 8 * *", "В указанное время|8|30|Ежедневно|Не учитывать"},
        {"*\\15 * 5 *", "Каждые 15 минут|0|0|5|Не учитывать"},
        {"* *\\2 * 1", "Каждые 2 часа|0|0|Ежедневно|ПН"},
        {"* *\\12 * 7", "Каждые 12 часов|0|0|Ежедневно|ВС"},
    };
    for (const auto& c : cases) {
        T_EthernetClientDialog opened(nullptr, channel_with(QString(c.schedule).toStdWString(),
                                                            T_MeterValue_EthernetServer::C_SrvProtTL_TCP),
                                      0, true);
        EXPECT_EQ(schedule_shown(&opened), QString(c.shown)) << c.schedule;
        EXPECT_EQ(opened.get_cron(), QString(c.schedule));
        // The hour and minute group is hidden exactly when a periodic item, one whose text starts
        // with Кажды, is chosen.
        EXPECT_EQ(child<QGroupBox>(&opened, "hm_group")->isHidden(), QString(c.shown).contains("Кажды"));

        // A default channel set by hand to the same controls must yield the same schedule on OK,
        // tying loading and composing together.
        T_EthernetClientDialog fresh(nullptr, T_Channel{}, 0, true);
        const QStringList shown = QString(c.shown).split('|');
        ASSERT_EQ(accept_after(fresh,
                               [&](QDialog* dialog) {
                                   choose(dialog, "t_combo_box", shown[0]);
                                   child<QSpinBox>(dialog, "h_spin_box")->setValue(shown[1].toInt());
                                   child<QSpinBox>(dialog, "m_spin_box")->setValue(shown[2].toInt());
                                   choose(dialog, "d_combo_box", shown[3]);
                                   choose(dialog, "w_combo_box", shown[4]);
                               }),
                  QDialog::Accepted);
        EXPECT_EQ(QString::fromStdWString(fresh.get_data().info.Schedule), QString(c.schedule));
    }
}

// Schedules the controls cannot hold open with the nearest choices and come back as they were unless the
// user changes a schedule control; the same for a transport the list does not name.
TEST(EthernetClientDialog, UntouchedScheduleAndProtocolComeBackAsTheyWere)
{
    // None of these schedules fits the controls: a list of hours, too few fields, empty text, or a
    // day period with a weekday range. Each opens with the default controls. Unknown is a
    // transport the protocol list does not name.
    const struct {
        const wchar_t* schedule;
        T_MeterValue_EthernetServer::E_SrvTP transport;
        const char* shown;
    } cases[] = {
        {L"0 8,20 * *", T_MeterValue_EthernetServer::C_SrvProtTL_Unknown,
         "В указанное время|0|0|Ежедневно|Не учитывать"},
        {L"*\\2", T_MeterValue_EthernetServer::C_SrvProtTL_UDP, "В указанное время|0|0|Ежедневно|Не учитывать"},
        {L"", T_MeterValue_EthernetServer::C_SrvProtTL_TCP, "В указанное время|0|0|Ежедневно|Не учитывать"},
        {L"*\\5 * *\\2 1-5", T_MeterValue_EthernetServer::C_SrvProtTL_TCP,
         "В указанное время|0|0|Ежедневно|Не учитывать"},
    };
    for (const auto& c : cases) {
        // Only the name is edited, so the schedule, the transport and every other field must come
        // back exactly as given.
        T_EthernetClientDialog dialog(nullptr, channel_with(c.schedule, c.transport), 3, true);
        ASSERT_EQ(accept_after(dialog,
                               [&](QDialog* shown) {
                                   EXPECT_EQ(schedule_shown(shown), QString(c.shown));
                                   auto* name = child<QLineEdit>(shown, "name_edit");
                                   name->selectAll();
                                   name->insert("Новое имя");
                               }),
                  QDialog::Accepted);
        const T_Channel entered = dialog.get_data();
        EXPECT_EQ(entered.info.Schedule, c.schedule);
        EXPECT_EQ(entered.info.T_Prot, c.transport);
        EXPECT_EQ(entered.info.Name, L"Новое имя");
        EXPECT_EQ(entered.info.IPAddr, L"10.0.0.7");
        EXPECT_EQ(entered.info.Port, 4059);
        EXPECT_EQ(entered.info.ShiftTime, 600);
        EXPECT_EQ(entered.info.Message, L"hi");
        EXPECT_EQ(entered.empty, 0);
    }
}

// A changed schedule control rebuilds the schedule from all controls; a chosen transport is taken.
TEST(EthernetClientDialog, TouchedControlsAreTaken)
{
    // The hour change alone rebuilds the schedule from all controls: hour 9, minute 0, daily, no
    // weekday gives 0 9 * *, even though the time item moves away and back.
    T_EthernetClientDialog dialog(nullptr, channel_with(L"0 8,20 * *", T_MeterValue_EthernetServer::C_SrvProtTL_Unknown),
                                  0, true);
    ASSERT_EQ(accept_after(dialog,
                           [](QDialog* shown) {
                               child<QSpinBox>(shown, "h_spin_box")->setValue(9);
                               choose(shown, "protocol_combo_box", "UDP");
                               // A periodic item hides the hour and minute group; returning to a
                               // fixed time shows it again with the hour still 9.
                               choose(shown, "t_combo_box", "Каждые 30 минут");
                               EXPECT_TRUE(child<QGroupBox>(shown, "hm_group")->isHidden());
                               choose(shown, "t_combo_box", "В указанное время");
                               EXPECT_FALSE(child<QGroupBox>(shown, "hm_group")->isHidden());
                           }),
              QDialog::Accepted);
    EXPECT_EQ(dialog.get_data().info.Schedule, L"0 9 * *");
    EXPECT_EQ(dialog.get_data().info.T_Prot, T_MeterValue_EthernetServer::C_SrvProtTL_UDP);

    // Choosing the item already shown is the user's choice as well.
    T_EthernetClientDialog same(nullptr, channel_with(L"", T_MeterValue_EthernetServer::C_SrvProtTL_Unknown), 0, true);
    // Re-choosing the items already shown still counts. The empty schedule is rebuilt from the
    // defaults as 0 0 * *, and TCP replaces Unknown.
    ASSERT_EQ(accept_after(same,
                           [](QDialog* shown) {
                               choose(shown, "t_combo_box", "В указанное время");
                               choose(shown, "protocol_combo_box", "TCP");
                           }),
              QDialog::Accepted);
    EXPECT_EQ(same.get_data().info.Schedule, L"0 0 * *");
    EXPECT_EQ(same.get_data().info.T_Prot, T_MeterValue_EthernetServer::C_SrvProtTL_TCP);
}

// A number beyond 65535 is refused with a message and the dialog stays open; it is never cut to 16 bits.
TEST(EthernetClientDialog, NumbersBeyondSixteenBitsAreRefused)
{
    // Each row names a spin box that holds a 16-bit value, with the refusal text expected for it.
    const struct {
        const char* box;
        const char* message;
    } cases[] = {
        {"port_spin_box", "Порт должен быть числом от 0 до 65535"},
        {"time_shift_spin_box", "Время разбежки должно быть числом от 0 до 65535 с"},
    };
    for (const auto& c : cases) {
        T_EthernetClientDialog dialog(nullptr, channel_with(L"30 8 * *", T_MeterValue_EthernetServer::C_SrvProtTL_TCP),
                                      0, true);
        QString title;
        QString text;
        bool still_open = false;
        gui_test::ModalAnswerer answerer([&](QDialog* shown) {
            auto* box = child<QSpinBox>(shown, c.box);
            type_into_spin(box, "70000");
            // The box must read 70000, so the uncut value is what OK checks.
            EXPECT_EQ(box->text(), "70000");
            // The answer is set up before OK, which is what raises the refusal while the dialog is
            // up.
            gui_test::MessageAnswer refusal;
            click_ok(shown);
            ASSERT_TRUE(refusal.wait());
            title = refusal.title;
            text = refusal.text;
            // Visibility after the refusal shows the dialog was not accepted. The largest allowed
            // value, 65535, is then entered and accepted.
            still_open = shown->isVisible();
            type_into_spin(box, "65535");
            click_ok(shown);
        });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(title, "Ошибка");
        EXPECT_EQ(text, QString(c.message));
        EXPECT_TRUE(still_open);
        const T_Channel entered = dialog.get_data();
        // The stored value is 65535. 70000 cut to 16 bits would have been 4464.
        EXPECT_EQ(std::string(c.box) == "port_spin_box" ? entered.info.Port : entered.info.ShiftTime, 65535);
    }
}

TEST(EthernetClientDialog, TitlesAndTexts)
{
    // Titles join the server type title and the channel type in parentheses. The index passed, 0
    // or 7, appears in neither.
    EXPECT_EQ(T_EthernetClientDialog(nullptr, channel_with(L"", T_MeterValue_EthernetServer::C_SrvProtTL_TCP), 0, true)
                  .windowTitle(),
              "Изменение параметров Сервера АСКУЭ №1 (Основной)");
    T_Channel techno = channel_with(L"", T_MeterValue_EthernetServer::C_SrvProtTL_TCP);
    techno.server_type = T_MeterValue_EthernetServer::C_SrvType_Techno;
    techno.channel_type = C_EthChannel_Reserve;
    EXPECT_EQ(T_EthernetClientDialog(nullptr, techno, 7, true).windowTitle(),
              "Изменение параметров Технологического сервера (Дополнительный)");
    // A default channel gives only the fixed prefix as title, an empty name and the default
    // schedule controls.
    T_EthernetClientDialog empty(nullptr, T_Channel{}, 0, true);
    EXPECT_EQ(empty.windowTitle(), "Изменение параметров ");
    EXPECT_EQ(child<QLineEdit>(&empty, "name_edit")->text(), "");
    EXPECT_EQ(schedule_shown(&empty), "В указанное время|0|0|Ежедневно|Не учитывать");

    EXPECT_EQ(T_EthernetClientDialog::get_server_type(T_MeterValue_EthernetServer::C_SrvType_Base), "Базовый сервер");
    // An out-of-range server type and C_EthChannel_None give empty names.
    EXPECT_EQ(T_EthernetClientDialog::get_server_type(static_cast<T_MeterValue_EthernetServer::E_Type>(9)), "");
    EXPECT_EQ(T_EthernetClientDialog::get_server_type_title(T_MeterValue_EthernetServer::C_SrvType_ASKUE_2),
              "Сервера АСКУЭ №2");
    EXPECT_EQ(T_EthernetClientDialog::get_channel_type(C_EthChannel_Reserve), "Дополнительный");
    EXPECT_EQ(T_EthernetClientDialog::get_channel_type(C_EthChannel_None), "");
}

// ================= a channel of the test meter =================

namespace {

class EthernetClientDialogOnMeter : public EngineOwnerTest {
protected:
    // The first server of the meter as the Ethernet read hands it back.
    T_MeterValue_EthernetServer read_first_server(T_MeterOnTcp& meter)
    {
        // Reference files are furnished first. The owner then connects with the reader parameters
        // and runs a single Ethernet read script, and a recording receiver collects the result.
        EXPECT_TRUE(furnish_reference_files());
        owner = make_owner("Устройство 1");
        std::wstring err;
        EXPECT_TRUE(owner->do_connect(err, meter.reader_params())) << QString::fromStdWString(err).toStdString();
        T_RecordingReceiver page;
        Korvel::Elmeter::T_MeterScript script;
        script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Get);
        EXPECT_TRUE(owner->do_script(err, &script, &page)) << QString::fromStdWString(err).toStdString();
        // The script completes asynchronously, so the case waits for a recorded result. On timeout
        // a default server is returned and the caller's checks fail.
        EXPECT_TRUE(wait_until([&] { return !page.results.empty(); }));
        T_MeterValue_EthernetServer server;
        if (page.results.empty())
            return server;
        const Korvel::Elmeter::T_MeterScript& result = page.results[0].script;
        EXPECT_TRUE(result.Result) << QString::fromStdWString(result.ResultError.GetFrStr()).toStdString();
        // The first item of the returned script is the Ethernet read command, whose Srv_All holds
        // the servers read.
        const auto* read =
            dynamic_cast<const Korvel::Elmeter::T_ScriptCmd_Ethernet_Get*>(result.GetItemOnIndex(0));
        if (read == nullptr || read->Srv_All.empty()) {
            ADD_FAILURE() << "no servers read";
            return server;
        }
        server = *read->Srv_All.front();
        server.ServerType = read->Srv_All.front()->ServerType;
        return server;
    }

    // The owner goes after the queue's records that name it.
    void TearDown() override
    {
        take_all(*queue);
        owner.reset();
        EngineOwnerTest::TearDown();
    }

    std::unique_ptr<Korvel::GUI::T_ElmeterManager> owner;
};

} // namespace

// The meter's first server, its main channel changed to a weekday schedule with no transport named: the
// dialog opens with its controls set and gives the channel back unchanged when accepted untouched.
TEST_F(EthernetClientDialogOnMeter, AChannelReadFromTheMeterComesBackUnchanged)
{
    T_MeterOnTcp meter(engine_test::IdentificationOf("0044123456", "ZRCOVRA1120044123456"));
    Korvel::Test::TestMeter_AddEthernet(meter.meter);
    // The main channel runs on a weekday schedule and the reserve channel every 15 minutes with a
    // host name for address, so both schedule kinds and address forms reach the dialog.
    const Korvel::Test::S_TestServerChannel regular{"ASKUE-1", 0, "192.168.10.100", 4059, 0, 900, "30 8 * 1", "hello"};
    const Korvel::Test::S_TestServerChannel reserve{"ASKUE-1-R", 1, "askue.example", 4060, 2, 600, "*\\15 * * *", ""};
    meter.meter.AddObject(1, "0.0.2.1.128.255", 2, Korvel::Test::TestServerDescription(regular, reserve),
                          {{Korvel::Test::C_TestClient_Reader, Korvel::Test::C_TestClient_Configurator},
                           {Korvel::Test::C_TestClient_Configurator}});
    const T_MeterValue_EthernetServer server = read_first_server(meter);
    ASSERT_EQ(server.ServerType, T_MeterValue_EthernetServer::C_SrvType_ASKUE_1);

    // Both channels of the read server pass through the dialog; the reserve uses index 1 and the
    // main channel index 0.
    for (const E_EthernetChannelType kind : {C_EthChannel_Main, C_EthChannel_Reserve}) {
        const bool main = kind == C_EthChannel_Main;
        const T_MeterValue_EthernetServer::S_Info& info = main ? server.Regular : server.Reserv;
        // The channel is built directly from the read values with empty at 0, so any difference
        // after OK comes from the dialog.
        const T_Channel channel{server.ServerType, kind, info, 0};
        T_EthernetClientDialog dialog(nullptr, channel, kind == C_EthChannel_Main ? 0 : 1, true);
        ASSERT_EQ(accept_after(dialog,
                               [&](QDialog* shown) {
                                   EXPECT_EQ(shown->windowTitle(), main ? "Изменение параметров Сервера АСКУЭ №1 (Основной)"
                                                                        : "Изменение параметров Сервера АСКУЭ №1 "
                                                                          "(Дополнительный)");
                                   EXPECT_EQ(child<QLineEdit>(shown, "name_edit")->text(), main ? "ASKUE-1" : "ASKUE-1-R");
                                   EXPECT_EQ(child<QLineEdit>(shown, "addr_edit")->text(),
                                             main ? "192.168.10.100" : "askue.example");
                                   EXPECT_EQ(child<QSpinBox>(shown, "port_spin_box")->value(), main ? 4059 : 4060);
                                   EXPECT_EQ(child<QComboBox>(shown, "protocol_combo_box")->currentText(),
                                             main ? "TCP" : "UDP");
                                   EXPECT_EQ(child<QSpinBox>(shown, "time_shift_spin_box")->value(), main ? 900 : 600);
                                   EXPECT_EQ(child<QLineEdit>(shown, "message_edit")->text(), main ? "hello" : "");
                                   EXPECT_EQ(schedule_shown(shown),
                                             main ? "В указанное время|8|30|Ежедневно|ПН"
                                                  : "Каждые 15 минут|0|0|Ежедневно|Не учитывать");
                                   // Only the main channel is photographed.
                                   if (main) {
                                       EXPECT_TRUE(shown->grab().save(
                                           QDir(TestPath_ShotDir()).filePath("ovra-ethernet-client-dialog.png")));
                                   }
                               }),
                  QDialog::Accepted);
        // Every channel field must equal what was read.
        const T_Channel entered = dialog.get_data();
        EXPECT_EQ(entered.server_type, channel.server_type);
        EXPECT_EQ(entered.channel_type, kind);
        EXPECT_EQ(entered.info.Name, info.Name);
        EXPECT_EQ(entered.info.H_Prot, info.H_Prot);
        EXPECT_EQ(entered.info.IPAddr, info.IPAddr);
        EXPECT_EQ(entered.info.Port, info.Port);
        EXPECT_EQ(entered.info.T_Prot, info.T_Prot);
        EXPECT_EQ(entered.info.ShiftTime, info.ShiftTime);
        EXPECT_EQ(entered.info.Schedule, info.Schedule);
        EXPECT_EQ(entered.info.Message, info.Message);
        EXPECT_EQ(entered.empty, 0);
    }
    // The main channel reached the dialog with a weekday schedule and an unnamed transport, so the
    // round trip above proves both survive an unedited dialog.
    EXPECT_EQ(server.Regular.Schedule, L"30 8 * 1");
    EXPECT_EQ(server.Regular.T_Prot, T_MeterValue_EthernetServer::C_SrvProtTL_Unknown);
}
