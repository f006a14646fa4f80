// The AT-command module page inside the top frame against the test AT module on 127.0.0.1: its read, its three
// tabs' writes and the restart as the module hears them, the firmware file chosen and uploaded, the service
// password from the settings, the failures a user meets and the signals the main window follows.

#include "pages/modems/modem_page_fixtures.h"

#include "at_modem_emulator.h"
#include "bridge/t_elmetermanager.h"
#include "common/t_actions.h"
#include "pages/modems/t_commmodulewrite.h"
#include "shell/t_commonframe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Test::T_AtModemEmulator;
using Korvel::Test::T_TcpPeer;
using gui_test::child;
using gui_test::wait_until;

namespace {

using T_AtLines = std::vector<std::string>;

// The password the module takes when the site set none.
const std::string at_default_password = "H7MQLD";
const QString at_restarting_txt =
    QStringLiteral("Перезагрузка модема может занять несколько минут.\n Попробуйте связаться с устройством позднее.");
// An upload waits for the module to restart before it reconnects: seconds.
constexpr int at_run_wait_ms = 60000;
constexpr int at_tab_fw = 0;
constexpr int at_tab_restart = 1;
constexpr int at_tab_network = 2;

// The module of the settings with the password the page sends when none is set.
T_AtModemEmulator::S_Settings at_module(const std::function<void(T_AtModemEmulator::S_Settings&)>& change = {})
{
    T_AtModemEmulator::S_Settings settings;
    settings.Password = at_default_password;
    if (change)
        change(settings);
    return settings;
}

// The page as the top frame holds it against the test AT module.
class AtPageTest : public modem_test::ModemPageTest<T_CommModuleWrite, T_AtModemEmulator> {
protected:
    AtPageTest()
        : ModemPageTest(&T_CommonFrame::get_cm_modem_widget, &T_CommonFrame::cm_modem_script_started,
                        &T_CommonFrame::cm_modem_script_stopped, at_run_wait_ms)
    {
    }

    // The command lines the module heard from the n-th on.
    T_AtLines heard_since(std::size_t from) const
    {
        const T_AtLines all = modem->Lines();
        return from < all.size() ? T_AtLines(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()) : T_AtLines();
    }

    QString write_file(const QString& name, const QByteArray& bytes)
    {
        const QString path = work_path(name);
        EXPECT_TRUE(gui_test::write_whole_file(path, bytes));
        return path;
    }

    QTableWidget* info() const { return child<QTableWidget>(page, "info_table"); }
    QSpinBox* restart_box() const { return child<QSpinBox>(page, "restart_time_spin_box"); }
};

// A read, with the password the site did not set, fills the information, the firmware version, the restart
// time and the network preference; a click on a row copies its value; a fill shows the same again.
TEST_F(AtPageTest, AReadFillsTheInformationAndTheTabs)
{
    serve(at_module());
    EXPECT_EQ(child<QTabWidget>(page, "modem_write_tab_widget")->currentIndex(), at_tab_restart);
    ASSERT_TRUE(run("update_button"));
    EXPECT_EQ(lines, pairs(1));
    EXPECT_EQ(buttons(), "110");
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    ASSERT_NE(page->elmeter_manager, nullptr);
    EXPECT_EQ(page->elmeter_manager->unit_name, name());
    EXPECT_EQ(heard_since(0), (T_AtLines{"+++", "AT+PASS=\"H7MQLD\"", "AT+CRSV?", "AT+MRP?", "AT+NTPR?", "AT#QUIT"}));

    const QStringList shown{"IMEI|861234567890123",
                            "Время работы|42",
                            "Время перезапуска, с|600",
                            "Режим перезапуска|Немедленно",
                            "Тип сети (GSM/NBIoT)|Равноприоритетный",
                            "Тип предпочтения|По возможности",
                            "Версия прошивки|ZR-GSM 2.4.1"};
    EXPECT_EQ(modem_test::rows(info()), shown);
    EXPECT_EQ(text_of("current_fw_edit"), "ZR-GSM 2.4.1");
    EXPECT_EQ(restart_box()->value(), 600);
    EXPECT_EQ(text_of("priority_network_type_edit"), "Равноприоритетный");
    EXPECT_EQ(child<QComboBox>(page, "priority_network_type_combo_box")->currentIndex(), 2);
    EXPECT_EQ(text_of("current_pref_net_strong_edit"), "По возможности");
    auto* strength = child<QComboBox>(page, "new_pref_net_strong_combo_box");
    EXPECT_FALSE(strength->isHidden());
    EXPECT_EQ(strength->currentText(), "По возможности");

    info()->itemClicked(info()->item(0, 0));
    EXPECT_EQ(text_of("copy_edit"), "861234567890123");

    child<QSpinBox>(page, "read_timeout_spin_box")->setValue(99);
    child<QSpinBox>(page, "cnct_timeout_spin_box")->setValue(99);
    page->fill(QString());
    EXPECT_EQ(child<QSpinBox>(page, "read_timeout_spin_box")->value(), 15);
    EXPECT_EQ(child<QSpinBox>(page, "cnct_timeout_spin_box")->value(), 5);
    EXPECT_EQ(modem_test::rows(info()), shown);
}

// In a font larger than the form was drawn for, every value read and every control of the tabs shows whole:
// the information column widens to its values and no tab needs to scroll sideways.
TEST_F(AtPageTest, EveryValueAndControlShowsWholeInALargerFont)
{
    QFont large = frame->font();
    large.setPointSize(large.pointSize() * 3 / 2);
    frame->setFont(large);
    frame->resize(1900, 1000);
    frame->set_tab(C_CFrameMode_CM);
    frame->show();
    serve(at_module());
    ASSERT_TRUE(run("update_button"));
    QCoreApplication::processEvents();
    const QFontMetrics metrics(info()->font());
    for (int row = 0; row < info()->rowCount(); ++row)
        for (int column = 0; column < 2; ++column) {
            const QTableWidgetItem* item = info()->item(row, column);
            EXPECT_GE(info()->visualItemRect(item).width(), metrics.horizontalAdvance(item->text()))
                << item->text().toStdString();
        }
    for (int tab : {at_tab_fw, at_tab_restart, at_tab_network}) {
        choose_tab(tab);
        wait_until([] { return false; }, 300);
        auto* scroll = child<QTabWidget>(page, "modem_write_tab_widget")->widget(tab)->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_GE(scroll->viewport()->width(), scroll->widget()->minimumSizeHint().width()) << tab;
    }
}

// A module whose firmware carries the mark takes the network alone: its strength is named as missing and
// cannot be chosen.
TEST_F(AtPageTest, AModuleWithoutTheStrengthHidesItsChoice)
{
    serve(at_module([](T_AtModemEmulator::S_Settings& s) { s.Firmware = "Q7105 1.0"; }));
    ASSERT_TRUE(run("update_button"));
    EXPECT_EQ(modem_test::rows(info()).value(5), "Тип предпочтения|Не поддерживается");
    EXPECT_EQ(text_of("current_pref_net_strong_edit"), "Не поддерживается");
    EXPECT_TRUE(child<QComboBox>(page, "new_pref_net_strong_combo_box")->isHidden());
    EXPECT_TRUE(child<QLabel>(page, "new_pref_net_strong_label")->isHidden());
    EXPECT_FALSE(child<QComboBox>(page, "priority_network_type_combo_box")->isHidden());
}

// Each write button writes what its tab holds, saves it and reads the module again in the same connection.
TEST_F(AtPageTest, ARestartTimeOrNetworkWriteReachesTheModuleAndThePageShowsTheReread)
{
    struct S_Case {
        const char* name;
        std::function<void(T_AtModemEmulator::S_Settings&)> module;
        int tab;
        std::function<void()> change;
        const char* button;
        std::string written;
        std::function<void(const T_AtModemEmulator::S_State&)> held;
        QString row;
    };
    const S_Case cases[] = {
        {"restart time", {}, at_tab_restart, [&] { restart_box()->setValue(900); }, "write_restart_time_button",
         "AT+MRP=0,900", [](const T_AtModemEmulator::S_State& s) { EXPECT_EQ(s.RestartDelay, 900u); },
         "Время перезапуска, с|900"},
        {"network with its strength", {}, at_tab_network,
         [&] {
             child<QComboBox>(page, "priority_network_type_combo_box")->setCurrentIndex(1);
             child<QComboBox>(page, "new_pref_net_strong_combo_box")->setCurrentIndex(0);
         },
         "write_button", "AT+NTPR=1,0",
         [](const T_AtModemEmulator::S_State& s) {
             EXPECT_EQ(s.PrefNet, 1);
             EXPECT_EQ(s.PrefStrength, 0);
         },
         "Тип сети (GSM/NBIoT)|GSM"},
        {"network alone", [](T_AtModemEmulator::S_Settings& s) { s.Firmware = "Q7105 1.0"; }, at_tab_network,
         [&] { child<QComboBox>(page, "priority_network_type_combo_box")->setCurrentIndex(1); }, "write_fw_button",
         "AT+NTPR=1", [](const T_AtModemEmulator::S_State& s) { EXPECT_EQ(s.PrefNet, 1); },
         "Тип сети (GSM/NBIoT)|GSM"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(at_module(c.module));
        lines.clear();
        ASSERT_TRUE(run("update_button"));
        const std::size_t read = modem->Lines().size();
        choose_tab(c.tab);
        c.change();
        ASSERT_TRUE(run(c.button));
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
        const std::string login = "AT+PASS=\"" + at_default_password + "\"";
        EXPECT_EQ(heard_since(read),
                  (T_AtLines{"+++", login, "AT+CRSV?", c.written, "AT#PSAV", "AT+MRP?", "AT+NTPR?", "AT#QUIT"}));
        c.held(modem->State());
        EXPECT_TRUE(modem->State().Saved);
        EXPECT_TRUE(modem_test::rows(info()).contains(c.row)) << modem_test::rows(info()).join('\n').toStdString();
        EXPECT_EQ(lines, pairs(2));
        EXPECT_EQ(buttons(), "110");
    }
    EXPECT_EQ(restart_box()->value(), 600) << "the last module's own";
}

// The restart-time box holds 600 at least, and says so.
TEST_F(AtPageTest, TheRestartTimeBoxRefusesLessThan600)
{
    QSpinBox* box = restart_box();
    EXPECT_EQ(box->minimum(), 600);
    EXPECT_EQ(box->value(), 600);
    EXPECT_EQ(box->toolTip(), "Значение не может быть меньше 600 с");
    box->setValue(599);
    EXPECT_EQ(box->value(), 600);
    box->setValue(700);
    box->selectAll();
    QTest::keyClicks(box, "599");
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(box->value(), 700) << "typed, and refused";
}

// A restart goes at once, without a question and without a read; the page says it may take minutes. The module's
// values the write did not bring are gone until the next read, and the restart-time box, left at its own minimum
// over a time not read, writes nothing.
TEST_F(AtPageTest, ARestartGoesAtOnceAndSaysItMayTakeMinutes)
{
    serve(at_module([](T_AtModemEmulator::S_Settings& s) { s.RestartDelay = 900; }));
    ASSERT_TRUE(run("update_button"));
    const std::size_t read = modem->Lines().size();
    choose_tab(at_tab_network);
    ASSERT_TRUE(run("restart_button"));
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen, QStringList{"Сообщение|" + at_restarting_txt});
    const std::string login = "AT+PASS=\"" + at_default_password + "\"";
    EXPECT_EQ(heard_since(read), (T_AtLines{"+++", login, "AT+CRSV?", "AT#RESTART"}));
    EXPECT_EQ(modem->State().Restarts, 1u);
    EXPECT_EQ(lines, pairs(2));
    EXPECT_EQ(modem_test::rows(info()).value(0), "IMEI|861234567890123");
    EXPECT_EQ(modem_test::rows(info()).value(4), "Тип сети (GSM/NBIoT)|-");
    EXPECT_TRUE(child<QComboBox>(page, "priority_network_type_combo_box")->isHidden());

    const std::size_t restarted = modem->Lines().size();
    choose_tab(at_tab_restart);
    gui_test::button(page, "write_restart_time_button")->click();
    ASSERT_TRUE(boxes.wait(2));
    EXPECT_EQ(boxes.seen.value(1), "Сообщение|Требуется сначала обновить данные");
    EXPECT_EQ(modem->Lines().size(), restarted);
    EXPECT_EQ(modem->State().RestartDelay, 900u);
    EXPECT_EQ(lines, pairs(2));
}

// A file chosen through the dialog shows its signature and size; its upload reaches the module's receiver
// whole, and the next read names the new firmware.
TEST_F(AtPageTest, AChosenFirmwareFileIsUploadedAndTheNewVersionNamed)
{
    serve(at_module([](T_AtModemEmulator::S_Settings& s) { s.FirmwareAfterUpload = "ZR-GSM 2.5.0"; }));
    ASSERT_TRUE(run("update_button"));
    choose_tab(at_tab_fw);
    const QString path = write_file("fw.bin", "123456789");
    {
        gui_test::ModalSteps chooser({gui_test::choose_file(path)});
        gui_test::button(page, "file_button")->click();
        EXPECT_EQ(chooser.answered(), 1u);
    }
    EXPECT_EQ(text_of("file_edit"), path);
    EXPECT_EQ(text_of("image_sign_edit"), "32 31 38 39");
    EXPECT_EQ(text_of("image_info_edit"), "Размер файла: 9");

    ASSERT_TRUE(run("write_fw_button"));
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen,
              QStringList{"Сообщение|Прошивка успешно загружена. Модем перезагружается.\n" + at_restarting_txt});
    const Korvel::Test::TByteVector file = modem->File();
    EXPECT_EQ(std::string(file.begin(), file.end()), "123456789");
    const std::vector<T_AtModemEmulator::S_Packet> packets = modem->Packets();
    EXPECT_FALSE(packets.empty());
    EXPECT_TRUE(
        std::all_of(packets.begin(), packets.end(), [](const T_AtModemEmulator::S_Packet& p) { return p.Sound; }));
    EXPECT_EQ(modem->State().Restarts, 1u);
    EXPECT_EQ(text_of("file_edit"), "") << "a result forgets the file";

    ASSERT_TRUE(run("update_button"));
    ASSERT_TRUE(boxes.wait(2));
    EXPECT_EQ(boxes.seen.value(1), "Сообщение|Прошивка успешно изменена.\n Новая версия прошивки: ZR-GSM 2.5.0");
    EXPECT_EQ(text_of("current_fw_edit"), "ZR-GSM 2.5.0");
    EXPECT_EQ(lines, pairs(3));
}

// Without a file nothing runs; an empty file is refused by the handler before any upload starts, and the box
// names the reason.
TEST_F(AtPageTest, AnUploadWithoutAFileOrWithAnEmptyOneSendsNothing)
{
    serve(at_module());
    ASSERT_TRUE(run("update_button"));
    choose_tab(at_tab_fw);
    gui_test::button(page, "write_fw_button")->click();
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen, QStringList{"Сообщение|Файл прошивки не выбран"});
    EXPECT_EQ(lines, pairs(1));

    const QString path = write_file("empty.bin", QByteArray());
    {
        gui_test::ModalSteps chooser({gui_test::choose_file(path)});
        gui_test::button(page, "file_button")->click();
    }
    EXPECT_EQ(text_of("image_sign_edit"), "");
    EXPECT_EQ(text_of("image_info_edit"), "Размер файла: 0");
    ASSERT_TRUE(run("write_fw_button"));
    ASSERT_TRUE(boxes.wait(2));
    EXPECT_EQ(boxes.seen.value(1), "Сообщение|Не удалось записать или выполнить: \nЗагрузку новой прошивки: "
                                   "Файл не содержит данных (" + path + ")");
    const T_AtLines heard = modem->Lines();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "AT#UPFILE"), 0);
    EXPECT_TRUE(modem->Packets().empty());
}

// The service password is the site's setting, read at each connect; a wrong one ends the script with the
// module's refusal. No password reaches the log, in its lines or in its wire dump.
TEST_F(AtPageTest, ThePasswordComesFromTheSettingsAndStaysOutOfTheLog)
{
    const auto set_password = [](const QString& value) {
        QSettings settings(config_file_path(), QSettings::IniFormat);
        settings.setValue("at_modem/AutPassword", value);
    };
    serve(at_module([](T_AtModemEmulator::S_Settings& s) { s.Password = "Zq9#Lm"; }));
    ASSERT_TRUE(run("update_button"));
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen, QStringList{"Ошибка|Ошибка авторизации"}) << "the default is not the module's";

    set_password("Zq9#Lm");
    ASSERT_TRUE(run("update_button"));
    EXPECT_EQ(info()->rowCount(), 7);
    EXPECT_EQ(modem->Lines().at(modem->Lines().size() - 5), "AT+PASS=\"Zq9#Lm\"");

    set_password("wrong1");
    ASSERT_TRUE(run("update_button"));
    ASSERT_TRUE(boxes.wait(2));
    EXPECT_EQ(boxes.seen.value(1), "Ошибка|Ошибка авторизации");
    EXPECT_EQ(lines, pairs(3));
    EXPECT_EQ(QSettings(config_file_path(), QSettings::IniFormat).value("at_modem/AutPassword"), "wrong1")
        << "the page never writes it";

    const std::wstring logged = log.Text();
    EXPECT_NE(logged.find(L"AT+CRSV?"), std::wstring::npos) << "the log is live";
    EXPECT_NE(logged.find(L"41 54 2B 43 52 53 56 3F"), std::wstring::npos) << "so is its wire dump";
    // In the clear, and as the bytes of a wire dump.
    for (const wchar_t* secret : {L"Zq9#Lm", L"5A 71 39 23 4C 6D", L"H7MQLD", L"48 37 4D 51 4C 44", L"wrong1",
                                  L"77 72 6F 6E 67 31"})
        EXPECT_EQ(logged.find(secret), std::wstring::npos) << QString::fromWCharArray(secret).toStdString();
}

// Before anything reaches the module: port 0 is refused with the connection failure dialog; a write or a restart
// needs the read of the typed module; a network write needs a chosen item. An empty address asks for one in
// the MOST page's words, and nothing starts.
TEST_F(AtPageTest, RefusalsBeforeTheModule)
{
    type_modem("127.0.0.1", 0);
    gui_test::button(page, "update_button")->click();
    ASSERT_TRUE(wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_EQ(dialogs.seen[0].title, "Не удалось подключиться");
    EXPECT_EQ(dialogs.seen[0].add, "Дополнительная информация: \nНе задан порт модема: укажите порт от 1 до 65535");
    EXPECT_EQ(page->elmeter_manager, nullptr);
    for (const char* button : {"write_button", "restart_button"})
        gui_test::button(page, button)->click();
    ASSERT_TRUE(boxes.wait(2));
    const QString read_first = QStringLiteral("Сообщение|Требуется сначала обновить данные");
    EXPECT_EQ(boxes.seen, (QStringList{read_first, read_first}));
    EXPECT_EQ(lines, QStringList());

    // The module's network answer cannot be read: the part is named as failed with its reason, nothing is
    // chosen, and nothing written until the user chooses.
    serve(at_module([](T_AtModemEmulator::S_Settings& s) { s.PrefNet = 7; }));
    ASSERT_TRUE(run("update_button"));
    EXPECT_EQ(text_of("priority_network_type_edit"), "ОШИБКА");
    EXPECT_TRUE(child<QLineEdit>(page, "priority_network_type_edit")->toolTip().startsWith("Ошибка: "));
    EXPECT_EQ(info()->item(4, 1)->text(), "ОШИБКА");
    EXPECT_EQ(info()->item(4, 1)->toolTip(), child<QLineEdit>(page, "priority_network_type_edit")->toolTip());
    EXPECT_EQ(info()->item(0, 1)->toolTip(), "") << "the IMEI was given";
    auto* network = child<QComboBox>(page, "priority_network_type_combo_box");
    EXPECT_FALSE(network->isHidden());
    EXPECT_EQ(network->currentIndex(), -1);
    const std::size_t heard = modem->Lines().size();
    choose_tab(at_tab_network);
    gui_test::button(page, "write_button")->click();
    ASSERT_TRUE(boxes.wait(3));
    EXPECT_EQ(boxes.seen.value(2), read_first);

    child<QSpinBox>(page, "port_spin_box")->setValue(peer->Port() + 1);
    gui_test::button(page, "restart_button")->click();
    ASSERT_TRUE(boxes.wait(4));
    EXPECT_EQ(boxes.seen.value(3), read_first);
    EXPECT_EQ(modem->Lines().size(), heard);
    EXPECT_EQ(lines.size(), 2);

    const T_ElmeterManager* held = page->elmeter_manager;
    for (const QString& blank : {QString(), QStringLiteral("  ")}) {
        type_modem(blank, peer->Port());
        gui_test::button(page, "update_button")->click();
    }
    ASSERT_TRUE(boxes.wait(6));
    EXPECT_EQ(boxes.seen.mid(4), (QStringList{"Сообщение|Введите адрес устройства", "Сообщение|Введите адрес устройства"}));
    EXPECT_EQ(page->elmeter_manager, held);
    EXPECT_EQ(lines.size(), 2) << "no script started";
    EXPECT_EQ(modem->Lines().size(), heard);
}

// A module silent on the escape and on AT: the error names the whole wait, both reads of the read time-out.
TEST_F(AtPageTest, ASilentModuleIsToldWithTheTimeWaited)
{
    serve(at_module([](T_AtModemEmulator::S_Settings& s) {
        s.Answers["+++"] = "";
        s.Answers["AT"] = "";
    }));
    child<QSpinBox>(page, "read_timeout_spin_box")->setValue(1);
    ASSERT_TRUE(run("update_button"));
    ASSERT_TRUE(boxes.wait(1));
    const QString prefix =
        QStringLiteral("Ошибка|Модем не отвечает (нет ответа ни на переход в командный режим, ни на команду AT за ");
    const QString shown = boxes.seen.value(0);
    ASSERT_TRUE(shown.startsWith(prefix) && shown.endsWith(QStringLiteral(" с)"))) << shown.toStdString();
    const QString seconds = shown.mid(prefix.size()).chopped(3);
    bool number = false;
    EXPECT_GE(QString(seconds).replace(',', '.').toDouble(&number), 2.0) << "two reads of 1 s";
    EXPECT_TRUE(number) << seconds.toStdString();
    EXPECT_EQ(modem->Lines(), (T_AtLines{"+++", "AT"}));
}

// A result that cannot be fetched still ends the page's wait; the later one is taken as ever.
TEST_F(AtPageTest, AResultThatCannotBeFetchedStillEndsTheWait)
{
    serve(at_module([](T_AtModemEmulator::S_Settings& s) { s.SplitAnswers = true; }));
    early_result_ends_the_wait(7);
}

// A read cancelled while the module keeps it waiting ends as cancelled, and the buttons come back.
TEST_F(AtPageTest, ACancelledReadEndsAndTheButtonsComeBack)
{
    serve(at_module([](T_AtModemEmulator::S_Settings& s) { s.RingInsteadOf = "AT+MRP?"; }));
    cancelled_read_ends([&] {
        const T_AtLines heard = modem->Lines();
        return std::count(heard.begin(), heard.end(), "AT+MRP?") > 0;
    });
}

// The help of each tab.
TEST_F(AtPageTest, HelpOpensTheTopicOfTheTab)
{
    EXPECT_EQ(modem_test::help_topics<T_CommModuleWrite>(3),
              (QStringList{"/FW_upgrade_GSM.html", "/Restart_GSM.html", "/GSM_network.html"}));
}

// In the main window the progress strip shows while the module's script runs and goes after it.
using AtPageInTheWindow = modem_test::ModemPageInTheWindow<T_AtModemEmulator>;

TEST_F(AtPageInTheWindow, TheProgressStripFollowsTheRead)
{
    read_in_window(3, &T_CommonFrame::get_cm_modem_widget,
                   at_module([](T_AtModemEmulator::S_Settings& s) { s.SplitAnswers = true; }), at_run_wait_ms, 7);
}

} // namespace
