/*
 * Tests the serial port list widget: how it lists the system's ports, saves and reloads per-port
 * settings in config/com_port_list.cfg, and chooses a port by name or path. All lists share the
 * static com_ports record vector, so each test clears it in SetUp, and again wherever it stands
 * for a new program run. The ports fixture's ports member is what each system listing reports, and
 * its listings member counts how often a list asked. Dialogs opened by a click are answered
 * through ModalAnswerer or MessageAnswer, whose callback gets the dialog.
 */
#include "gui_fixtures.h"
#include "common/t_settingsmenu.h"
#include "pages/connection/fake_serial_ports.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/connection/t_comportlistwidget.h"
#include "pty_pair.h"
#include "zr_log.h"
#include "test_paths.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryFile>

#include <memory>

using Korvel::GUI::T_COM_Port;
using Korvel::GUI::T_ComPortListWidget;
using Korvel::GUI::T_ComPortSettingsDialog;

namespace {

// Looks the inner view up by object name, so every helper below depends on the widget keeping the
// name "com_port_list".
QListWidget* port_view(const T_ComPortListWidget& list)
{
    return list.findChild<QListWidget*>("com_port_list");
}

// Row texts in view order, for comparing a whole listing at once.
QStringList port_rows(const T_ComPortListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < port_view(list)->count(); ++i)
        texts << port_view(list)->item(i)->text();
    return texts;
}

QPushButton* list_button(const T_ComPortListWidget& list, const char* name)
{
    return list.findChild<QPushButton*>(name);
}

class ComPortListTest : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        // Clearing com_ports is needed because it is static and would otherwise carry one test's
        // records into the next. Unsetting the variable keeps the extra ports from the pty test
        // out of later lists.
        WorkFolderTest::SetUp();
        // A new program run: nothing is known before the first list is built.
        T_ComPortListWidget::com_ports.clear();
        qunsetenv("OVRA_EXTRA_SERIAL_PORTS");
    }

    static std::unique_ptr<T_ComPortListWidget> make_list(Korvel::System::TLog* log = nullptr)
    {
        return std::make_unique<T_ComPortListWidget>(nullptr, log);
    }

    // The settings file lives under the per-test work folder, so each test starts without one
    // unless it writes it.
    QString file() const { return work_path("config/com_port_list.cfg"); }

    // Edits the chosen port through the settings button: rate and parity positions, then OK.
    static void edit(T_ComPortListWidget& list, int rate, int parity)
    {
        // The combo positions are stored as given: picking position 10 makes get_rate return 10
        // and the file hold "10", not a baud value.
        gui_test::ModalAnswerer answer([&](QDialog* dialog) {
            dialog->findChild<QComboBox*>("baud_combo_box")->setCurrentIndex(rate);
            dialog->findChild<QComboBox*>("parity_combo_box")->setCurrentIndex(parity);
            dialog->accept();
        });
        list_button(list, "com_port_sett_button")->click();
        // A failed ASSERT here only leaves this helper, so the calling test goes on with its later
        // checks.
        ASSERT_TRUE(answer.answered());
    }

    gui_test::FakeSerialPorts ports;
};

// The fourth field becomes the bracketed row part: "meter0042" shows as " [ИКГ № 42]", with the
// leading zeros dropped.
const Korvel::GUI::T_SerialPortInfo usb0{"ttyUSB0", "/dev/ttyUSB0", "Оптический порт", "meter0042"};
const Korvel::GUI::T_SerialPortInfo acm0{"ttyACM0", "/dev/ttyACM0", "Модем", ""};

TEST_F(ComPortListTest, FirstListWritesTheDefaultsAndLaterListsLoadThemByName)
{
    ports.ports = {usb0, acm0};
    const auto first = make_list();
    // The first list, built with no file, keeps the system's order and selects row 0.
    EXPECT_EQ(port_rows(*first), QStringList({"ttyUSB0 [ИКГ № 42] Оптический порт", "ttyACM0 Модем"}));
    EXPECT_EQ(port_view(*first)->currentRow(), 0);

    QSettings stored(file(), QSettings::IniFormat);
    ASSERT_EQ(stored.childGroups(), QStringList({"ttyACM0", "ttyUSB0"}));
    for (const QString& group : stored.childGroups()) {
        stored.beginGroup(group);
        // Each group is expected to hold nine keys; the six numbers checked below are the defaults
        // every new port gets.
        EXPECT_EQ(stored.childKeys().size(), 9);
        EXPECT_EQ(stored.value("name").toString(), group);
        EXPECT_EQ(stored.value("local_name").toString(), "/dev/" + group);
        const QStringList numbers{stored.value("rate").toString(),     stored.value("bits").toString(),
                                  stored.value("parity").toString(),   stored.value("stop_bits").toString(),
                                  stored.value("spec_sign").toString(), stored.value("pause").toString()};
        EXPECT_EQ(numbers, QStringList({"6", "3", "0", "1", "0", "0"}));
        stored.endGroup();
    }
    EXPECT_EQ(stored.value("ttyUSB0/add_info").toString(), " [ИКГ № 42]");

    // The second list loads from the file, so ttyACM0 now comes before ttyUSB0, following the
    // group names rather than the system's order.
    const auto second = make_list();
    const QStringList by_name{"ttyACM0 Модем", "ttyUSB0 [ИКГ № 42] Оптический порт"};
    EXPECT_EQ(port_rows(*second), by_name);
    // One record vector for all: the first list shows what it now holds, its chosen port kept.
    EXPECT_EQ(port_rows(*first), by_name);
    // The selection follows the port, not the row: ttyUSB0 has moved to row 1 and is still chosen.
    EXPECT_EQ(first->get_com_port_name(), "ttyUSB0");
}

TEST_F(ComPortListTest, AnAcceptedEditSurvivesRefreshFillAndRestart)
{
    ports.ports = {usb0, acm0};
    auto list = make_list();
    edit(*list, 10, 2);
    auto expect_edit_kept = [](const T_ComPortListWidget& shown) {
        EXPECT_EQ(shown.get_com_port_name(), "ttyUSB0");
        EXPECT_EQ(shown.get_rate(QString()), 10);
        EXPECT_EQ(shown.get_parity(QString()), 2);
    };
    expect_edit_kept(*list);
    EXPECT_EQ(QSettings(file(), QSettings::IniFormat).value("ttyUSB0/rate").toString(), "10");

    // A refresh lists the system again but must keep the saved record rather than reset it to the
    // defaults.
    list_button(*list, "com_port_upd_button")->click();
    expect_edit_kept(*list);

    Korvel::GUI::T_GuiConnectParams remembered;
    remembered.com_port_name = "ttyUSB0";
    list->fill(remembered);
    expect_edit_kept(*list);

    // Resetting the list and clearing com_ports mimics a restart, so the edit can only come back
    // from the file.
    list.reset();
    T_ComPortListWidget::com_ports.clear();
    list = make_list();
    list->set_port("ttyUSB0");
    expect_edit_kept(*list);

    // A port gone from the system goes on refresh; the one left keeps its settings.
    ports.ports = {usb0};
    list_button(*list, "com_port_upd_button")->click();
    EXPECT_EQ(port_rows(*list), QStringList({"ttyUSB0 [ИКГ № 42] Оптический порт"}));
    expect_edit_kept(*list);
    // The dropped port also leaves the file, not only the view.
    EXPECT_EQ(QSettings(file(), QSettings::IniFormat).childGroups(), QStringList({"ttyUSB0"}));
}

TEST_F(ComPortListTest, WithNoPortsNoFileIsLeftAndARefreshAsksAgain)
{
    auto first = make_list();
    EXPECT_TRUE(port_rows(*first).isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(first->get_com_port_name(), "");

    // A list built beside it shares its listing; a refresh of either lists the system's ports again for both.
    ports.ports = {acm0};
    // Built while com_ports is empty, the second list does not list again; only the refresh does,
    // and it updates the first list too.
    auto second = make_list();
    EXPECT_TRUE(port_rows(*second).isEmpty());
    list_button(*second, "com_port_upd_button")->click();
    EXPECT_EQ(port_rows(*second), QStringList({"ttyACM0 Модем"}));
    EXPECT_EQ(port_rows(*first), QStringList({"ttyACM0 Модем"}));
    EXPECT_TRUE(QFile::exists(file()));

    ports.ports.clear();
    list_button(*second, "com_port_upd_button")->click();
    // When a refresh finds no ports, the existing file is removed rather than left holding stale
    // groups.
    EXPECT_FALSE(QFile::exists(file()));

    // With every list gone, the next one asks the system.
    first.reset();
    second.reset();
    ports.ports = {acm0};
    // With both lists gone, a new list lists the system even though com_ports was not cleared.
    EXPECT_EQ(port_rows(*make_list()), QStringList({"ttyACM0 Модем"}));
}

// The connection page's four lists are built over one listing of the system's ports, with the file or without
// it; a refresh lists them once more for all four.
TEST_F(ComPortListTest, ThePortsAreListedOncePerChangeForEveryList)
{
    // The first pass runs with no file and writes one; the second pass then starts from that file,
    // as the check below asserts.
    for (const bool with_file : {false, true}) {
        ports.ports = {usb0, acm0};
        ports.listings = 0;
        EXPECT_EQ(QFile::exists(file()), with_file);
        Korvel::GUI::T_SettingsMenu menu(nullptr);
        auto page = std::make_unique<Korvel::GUI::T_CnctWidget>(nullptr, nullptr, &menu, nullptr);
        const QList<T_ComPortListWidget*> lists = page->findChildren<T_ComPortListWidget*>();
        ASSERT_EQ(lists.size(), 4);
        // Four lists were built, yet the system was listed only once.
        EXPECT_EQ(ports.listings, 1) << with_file;

        ports.ports.push_back({"ttyS0", "/dev/ttyS0", "Плата", ""});
        // A refresh from any one list, here the third, lists once more and shows the new port in
        // all four.
        list_button(*lists[2], "com_port_upd_button")->click();
        EXPECT_EQ(ports.listings, 2) << with_file;
        for (const T_ComPortListWidget* list : lists)
            EXPECT_TRUE(port_rows(*list).contains("ttyS0 Плата")) << port_rows(*list).join('|').toStdString();
        page.reset();
        T_ComPortListWidget::com_ports.clear();
    }
}

TEST_F(ComPortListTest, APtyNamedInTheEnvironmentIsListedEverywhereByItsPath)
{
    // replace returns the enumerator currently in use; it is put back at the end so later tests
    // list through it again.
    const Korvel::GUI::T_SerialPortEnumeration::T_Enumerator fake =
        Korvel::GUI::T_SerialPortEnumeration::replace(nullptr);
    Korvel::Test::T_PtyPair pty;
    const QString slave = QString::fromStdString(pty.SlaveName());
    QTemporaryFile regular;
    ASSERT_TRUE(regular.open());
    // Entries are separated by colons: the pty's slave path, a regular file, "pts/0", an empty
    // entry and a missing path. Only the slave path is expected in the rows.
    qputenv("OVRA_EXTRA_SERIAL_PORTS",
            QStringLiteral("%1:%2:pts/0::/nonexistent/tty").arg(slave, regular.fileName()).toLocal8Bit());

    std::vector<std::unique_ptr<T_ComPortListWidget>> lists;
    for (int i = 0; i < 4; ++i)
        lists.push_back(make_list());
    for (const auto& list : lists) {
        EXPECT_TRUE(port_rows(*list).contains(slave + " ")) << port_rows(*list).join('|').toStdString();
        EXPECT_TRUE(port_rows(*list).filter(regular.fileName()).isEmpty());
        EXPECT_TRUE(port_rows(*list).filter("nonexistent").isEmpty());
        list->set_port(slave);
        // For this entry both the name and the native name are the full device path.
        EXPECT_EQ(list->get_com_port_name(), pty.SlaveName());
        EXPECT_EQ(list->get_com_port_native_name(), pty.SlaveName());
    }

    // Its path is no group path in the file, and it reads back under its own name.
    QSettings stored(file(), QSettings::IniFormat);
    // QSettings reads '/' as a group separator, so a path used as a group name would split into
    // nested groups and not read back.
    for (const QString& group : stored.childGroups())
        EXPECT_FALSE(group.contains('/')) << group.toStdString();
    lists.clear();
    T_ComPortListWidget::com_ports.clear();
    const auto restarted = make_list();
    restarted->set_port(slave);
    EXPECT_EQ(restarted->get_com_port_native_name(), pty.SlaveName());
    Korvel::GUI::T_SerialPortEnumeration::replace(fake);
}

TEST_F(ComPortListTest, OnlyCharacterDevicesAreHandedToTheConnection)
{
    QTemporaryFile regular;
    ASSERT_TRUE(regular.open());
    QSettings stored(file(), QSettings::IniFormat);
    // Groups port0 to port2 each use the location as both name and local_name.
    const QStringList locations{"COM3", regular.fileName(), "/dev/null"};
    for (const QString& location : locations)
        stored.setValue(QString("port%1/name").arg(locations.indexOf(location)), location);
    for (const QString& location : locations)
        stored.setValue(QString("port%1/local_name").arg(locations.indexOf(location)), location);
    stored.sync();

    const auto list = make_list();
    ASSERT_EQ(port_view(*list)->count(), 3);
    // Only /dev/null, a character device, is passed on; COM3 and the regular file give an empty
    // native name even when selected.
    const std::string expected[] = {"", "", "/dev/null"};
    for (int row = 0; row < 3; ++row) {
        port_view(*list)->setCurrentRow(row);
        EXPECT_EQ(list->get_com_port_native_name(), expected[row]) << row;
    }
}

TEST_F(ComPortListTest, ChoosingByNamePrefersTheExactPort)
{
    // ttyUSB10 is row 0 and ttyUSB1 row 1, so a name that is a prefix of another must still pick
    // its own row.
    ports.ports = {{"ttyUSB10", "/dev/ttyUSB10", "", ""}, {"ttyUSB1", "/dev/ttyUSB1", "", ""}};
    const auto list = make_list();
    struct {
        const char* text;
        int row;
    } const cases[] = {{"ttyUSB1", 1}, {"ttyUSB10", 0}, {"USB1", 0}, {"", 0}, {"COM7", -1}};
    for (const auto& c : cases) {
        list->set_port(c.text);
        EXPECT_EQ(port_view(*list)->currentRow(), c.row) << c.text;
    }

    Korvel::GUI::T_GuiConnectParams opened;
    opened.com_port_name = "ttyUSB1";
    list->fill(opened);
    EXPECT_EQ(list->get_com_port_name(), "ttyUSB1");
    opened.com_port_name = "ttyUSB5";
    // When the remembered name is unknown, fill falls back to the path and chooses ttyUSB1 through
    // "/dev/ttyUSB1".
    opened.SerialPortName = "/dev/ttyUSB1";
    list->fill(opened);
    EXPECT_EQ(list->get_com_port_name(), "ttyUSB1");
}

TEST_F(ComPortListTest, WithNoChosenPortTheGettersGiveTheDefaultsAndNoDialogOpens)
{
    ports.ports = {acm0};
    const auto list = make_list();
    list->set_port("COM7");
    EXPECT_EQ(list->get_com_port_name(), "");
    EXPECT_EQ(list->get_com_port_native_name(), "");
    // With nothing chosen, get_rate gives the default position 6.
    EXPECT_EQ(list->get_rate(QString()), 6);
    gui_test::ModalAnswerer answer([](QDialog* dialog) { dialog->reject(); });
    list_button(*list, "com_port_sett_button")->click();
    // Processing events lets any dialog the click might queue show up before checking that none
    // was answered.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.answered());
}

TEST_F(ComPortListTest, BrowsingModeShowsTheChosenPortReadOnly)
{
    ports.ports = {usb0, acm0};
    const auto list = make_list();
    list->set_browsing_mode(true);
    EXPECT_FALSE(port_view(*list)->isEnabled());
    EXPECT_FALSE(list_button(*list, "com_port_upd_button")->isEnabled());
    EXPECT_EQ(list_button(*list, "com_port_sett_button")->text(), "Открыть");

    bool read_only = false;
    gui_test::ModalAnswerer answer([&](QDialog* dialog) {
        read_only = !dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled()
                    && !dialog->findChild<QComboBox*>("baud_combo_box")->isEnabled();
        // Changing a combo and then rejecting must leave the stored rate untouched, as the check
        // for 6 below shows.
        dialog->findChild<QComboBox*>("baud_combo_box")->setCurrentIndex(0);
        dialog->reject();
    });
    list_button(*list, "com_port_sett_button")->click();
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(read_only);
    EXPECT_EQ(list->get_rate(QString()), 6);

    list->set_browsing_mode(false);
    EXPECT_TRUE(port_view(*list)->isEnabled());
    EXPECT_TRUE(list_button(*list, "com_port_upd_button")->isEnabled());
    EXPECT_EQ(list_button(*list, "com_port_sett_button")->text(), "Настройка");
}

TEST_F(ComPortListTest, HandEditedGroupsReadMissingAndBadNumbersAsZero)
{
    {
        QFile written(file());
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        // rate, bits and stop_bits are missing, parity is negative and pause is not a number; each
        // is expected to read back as 0, while spec_sign keeps its 1.
        written.write("[anything]\nname=ttyS3\nlocal_name=/dev/ttyS3\nparity=-1\npause=abc\nspec_sign=1\n");
    }
    const auto list = make_list();
    const T_COM_Port port = list->get_com_port();
    EXPECT_EQ(port.name, "ttyS3");
    EXPECT_EQ((std::vector<int>{port.rate, port.bits, port.parity, port.stop_bits, port.spec_sign}),
              (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(port.pause, 0u);
    // Listed from the file although the system does not have it; no description then.
    EXPECT_EQ(port_rows(*list), QStringList({"ttyS3 "}));
}

TEST_F(ComPortListTest, AFailedSaveIsLoggedToldAndKeepsTheRecords)
{
    ports.ports = {acm0};
    Korvel::System::TLog log(64, L"Тест");
    const auto list = make_list(&log);
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(QFile::remove(file()));
    ASSERT_TRUE(QDir().mkpath(file()));
    gui_test::MessageAnswer message;
    list_button(*list, "com_port_upd_button")->click();
    ASSERT_TRUE(message.wait());
    EXPECT_TRUE(message.text.startsWith("Не удалось сохранить настройки в файл " + file()))
        << message.text.toStdString();
    std::wstring logged;
    ASSERT_TRUE(log.GetConsole(logged, true));
    EXPECT_NE(logged.find(L"Не удалось записать список портов"), std::wstring::npos);
    // The failed save does not drop the freshly listed record from the view.
    EXPECT_EQ(port_rows(*list), QStringList({"ttyACM0 Модем"}));
}

TEST_F(ComPortListTest, ListGrab)
{
    ports.ports = {usb0, acm0, {"ttyS0", "/dev/ttyS0", "", ""}};
    const auto list = make_list();
    // A fixed size keeps the saved screenshot comparable between runs.
    list->resize(480, 128);
    list->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-comport-list.png")));
}

} // namespace
