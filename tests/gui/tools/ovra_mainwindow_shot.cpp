// ovra_mainwindow_shot OUTPUT.png [system|dark|light] [NODE [gmac|aes|firmware|flags|security|TAB]]
// The program's main window with a unit of the test meter connected over 127.0.0.1 through the connection
// page, grabbed into a PNG for a person to look at (best under xvfb-run). Without NODE the readings page shows
// its current readings read and a script running; with NODE, the path of the unit's tree node ("Подключение",
// "Чтение/Показания"), that node is clicked and the page's own read, if any, finishes first; "gmac" then picks
// the configurator with GMAC on the connection page, as a user does, and scrolls to it; "firmware" shows the
// commands page's firmware tab after its "Прочитать", connected as the configurator. For the load-profile
// page ("Чтение/Профили данных") the unit connects as reader and the meter's load profile is read by date range
// before the grab, or with "week" a week of it read whole and graphed whole, or with "unread" only chosen; for the
// event page ("Чтение/События") the reader is shown the combined journal of three of the meter's journals, or with
// "refused" all journals read on a meter that has none, or with "mixed" all read where three have records, one none
// and the rest are missing; the history page ("Чтение/История") shows the reader the meter's daily archive read and
// chosen; the status page ("Чтение/Конфигурация") shows the reader the meter's status word read; the push
// page ("Конфигурирование/PUSH") shows the configurator of a SPODES 4.0 meter with its push setups its first reason
// tab read, or with "flags" its flags tab read; TAB refused, refused-box, refused-flags or first-version shows it
// on a meter without the push objects, or with setups of attributes 2 to 7 only, after "Обновить" (see
// shoot_refused_push). "Конфигурирование/Команды" with "clear-refused" shows the box that tells the clearing of
// a daily archive the meter lacks; "Чтение/Показания" with "dropped" the frame's dialog after a read the meter
// hung up on half-way through its answer. The device information ("Чтение/Информация"), current readings
// ("Чтение/Показания"), calendar ("Чтение/Календарь", the meter's small calendar) and clock ("Часы и время")
// pages show the reader what their "Обновить" read. The meter waits two minutes for each next connection, and
// the tool a minute for the unit to connect, so that a loaded machine gets its pictures too. For the configuration
// page ("Конфигурирование/Конфигурация") the meter is a model with the Ethernet adapter and the configuration
// objects, the unit connects as the configurator and TAB (load, thresholds, profiles, interfaces or ethernet; load
// without one) is shown after its "Обновить", the load profile chosen on the profiles tab. For the display page
// ("Конфигурирование/Дисплей") the meter is a SPODES 4.0 model with the display objects, the configurator reads the
// settings and both frame lists, and TAB (main, button or settings; main without one) is shown; TAB nolists,
// nolists-box, nolists-write or nolists-settings shows it on that model without its display objects after the
// main list's "Обновить": the list's title with its tip, the box that tells the failed read, the box "Записать"
// then opens, or the settings tab. For the current readings page, TAB refused, refused-network or refused-diagram
// shows it on a meter without any of the readings' objects: the tariff tab read, the network tab read, or the
// vector diagram that network read then opens. The identification page ("Конфигурирование/Идентификация") shows the
// configurator of a meter with the security and interface objects its identification tab read, or with
// "security" its security tab read; with "unversioned" the meter names no SPODES version, and "unversioned-write"
// then types a new reader password, presses "Записать" and shows the box that answers over the window;
// "config-refused" does so for the configurator password on a meter without the security objects. The
// communication modules ("Коммуникационные модули" and the nodes below it,
// "Коммуникационные модули/КМ_1/Диагностика") show the configurator of a model with one module, which the meter
// carries: the passport table after its "Обновить", a module's tab after its "Обновить" (the settings tab after
// two, the passport's and the SIM card's; the general settings and firmware tabs read nothing). NODE may also be
// the root "Модем GSM (MOST)": then the test MOST modem is
// served on 127.0.0.1 in place of the meter, the root clicked, the modem's address and port typed and read, and TAB
// (main, client or network; client without one) shown. The root "Модем GSM" serves the test AT-command module
// instead: it is read, a firmware file chosen through the page's file dialog, and TAB (firmware, restart or
// network; firmware without one) shown. After the connection node, "aes" picks the configurator with AES-128 as
// "gmac" picks it with GMAC. NODE "wrong-password" shows the connection page after the configurator (AES-128)
// connected with a wrong password to a meter that leaves it without a proof, as meters of other makes do. NODE
// "help" shows instead the program's own help window as F1 on the start page opens
// it where neither a help viewer nor the desktop's launcher is found (the pages beside this tool). The window
// keeps the size it opens at, 1050 × 800 when none was saved, unless OVRA_SHOT_SIZE asks another ("1280x1024");
// a page that makes it larger is named on stderr. Works in a temporary folder; exit code 1 when the unit does
// not connect, the node is missing, the readings are not read, the script does not start, the window cannot take
// the size asked or the file cannot be written.

#include "pages/configuration/t_commandwidget.h"
#include "pages/configuration/t_configurationreadwidget.h"
#include "pages/configuration/t_configurationwidget.h"
#include "pages/configuration/t_firmwarewidget.h"
#include "pages/configuration/t_profilewritewidget.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/connection/t_ipporttreewidget.h"
#include "pages/identification/t_displaywidget.h"
#include "pages/identification/t_identificationcommonwidget.h"
#include "pages/identification/t_identificationwidget.h"
#include "pages/modules/t_commmodulewidget.h"
#include "pages/modules/t_commoncmwidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_eventwidget.h"
#include "pages/profiles/t_graphwidget.h"
#include "pages/profiles/t_historywidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/push/t_pushcommonwidget.h"
#include "pages/readings/t_clockwidget.h"
#include "pages/readings/t_informationwidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "common/t_helphandler.h"
#include "common/t_iconkeeper.h"
#include "shell/t_mainwindow.h"
#include "pages/readings/t_meterrdwidget.h"
#include "bridge/t_scriptprogresswidget.h"
#include "shell/t_unirwwidget.h"
#include "common/t_visualmanager.h"
#include "common/t_workfolder.h"

#include "at_modem_emulator.h"
#include "most_modem_emulator.h"
#include "pages/modems/t_commmodulewrite.h"
#include "pages/modems/t_modemwritewidget.h"
#include "tcp_peer.h"
#include "test_image_transfer.h"
#include "test_meter_objects.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// The X platform's D-Bus library keeps a buffer to the end; nothing of ours hides behind it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

using namespace Korvel::GUI;

// The test meter, whose answers to a read of its clock wait until it is let go.
class T_ShotMeter : public Korvel::Test::T_ImageTestMeter {
public:
    void Hold()
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        pvHold = true;
    }

    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(pvMutex);
            pvHold = false;
        }
        pvChanged.notify_all();
    }

protected:
    bool VM_OnApdu(const Korvel::System::TByteVector& pRequest, Korvel::System::TByteVector& pAnswer) override
    {
        if (VM_DescribeApdu(pRequest) == "GET 8 0.0.1.0.0.255 2") {
            std::unique_lock<std::mutex> lock(pvMutex);
            pvChanged.wait_for(lock, Korvel::Test::C_PeerMaxWait, [this] { return !pvHold; });
        }
        return T_ImageTestMeter::VM_OnApdu(pRequest, pAnswer);
    }

private:
    std::mutex pvMutex;
    std::condition_variable pvChanged;
    bool pvHold = false;
};

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void store_design(const QString& name)
{
    const int family = name == "system" ? 0 : 1;
    const int theme = name == "light" ? 1 : 0;
    QSettings settings(QDir::current().filePath("config/config.cfg"), QSettings::IniFormat);
    settings.beginGroup("Внешний вид");
    settings.setValue("family", family);
    settings.setValue("theme", theme);
}

// The node at the path of texts below the unit's node; a node the tree hides is reached as a user reaches it,
// through its parent (the unit's node stands for its hidden connection node).
QTreeWidgetItem* node_at(QTreeWidgetItem* unit, const QString& path)
{
    QTreeWidgetItem* node = unit;
    for (const QString& text : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; node && i < node->childCount() && !next; ++i)
            if (node->child(i)->text(0) == text)
                next = node->child(i);
        node = next;
    }
    while (node && node->isHidden())
        node = node->parent();
    return node;
}

const QString profiles_node = QStringLiteral("Чтение/Профили данных");
const QString events_node = QStringLiteral("Чтение/События");
const QString history_node = QStringLiteral("Чтение/История");
const QString status_node = QStringLiteral("Чтение/Конфигурация");
const QString push_node = QStringLiteral("Конфигурирование/PUSH");
const QString information_node = QStringLiteral("Чтение/Информация");
const QString readings_node = QStringLiteral("Чтение/Показания");
const QString calendar_node = QStringLiteral("Чтение/Календарь");
const QString clock_node = QStringLiteral("Часы и время");
// On a loaded machine the window may take a while to come up and connect: the tool waits for the unit this long.
constexpr int connect_wait_ms = 60000;
const QString configuration_node = QStringLiteral("Конфигурирование/Конфигурация");
const QString display_node = QStringLiteral("Конфигурирование/Дисплей");
// The display page's tabs a picture may show, in tab order.
const QStringList display_tabs{"main", "button", "settings"};
// The display page on a meter without its display objects, after the main list's "Обновить".
const QStringList unread_display_shots{"nolists", "nolists-box", "nolists-write", "nolists-settings"};
// The readings page on a meter without the readings' objects.
const QStringList refused_readings_shots{"refused", "refused-network", "refused-diagram"};
const QString identification_node = QStringLiteral("Конфигурирование/Идентификация");
// Not a node: the connection page after the configurator's wrong password.
const QString wrong_password_node = QStringLiteral("wrong-password");
// The configuration page's tabs a picture may show, in tab order.
const QStringList configuration_tabs{"load", "thresholds", "profiles", "interfaces", "ethernet"};
const std::string load_profile = "1.0.99.1.0.255";
// The reader's password the connection page offers.
const char reader_password[] = "27384915";
// The configurator's key (AES-128), which a firmware read needs.
const QString configurator_key = QStringLiteral("0123456789abcdef");

enum class E_ShotClient { Public, Reader, Configurator };

// A choice of the connection page's client panel, made as a user makes it.
void choose_client(T_CnctWidget& page, const char* list, int entry)
{
    auto* box = page.findChild<QWidget*>("T_TypeClientWidget")->findChild<QComboBox*>(list);
    box->setCurrentIndex(entry);
    emit box->activated(entry);
}

// The one-phase model's archives: a daily one of two weeks, a monthly and the start of the year.
void add_archives(Korvel::Test::T_DlmsTestMeter& meter)
{
    const Korvel::Test::TByteVector may1 = Korvel::Test::TestDateTime(2024, 5, 1, 0, 0);
    Korvel::Test::T_TestProfile daily = Korvel::Test::TestMeter_LoadProfile(14, may1, 1440);
    daily.CapturePeriod = 86400;
    daily.Entries = 62;
    Korvel::Test::TestMeter_AddProfile(meter, "1.0.98.2.0.255", daily);
    Korvel::Test::TestMeter_AddProfile(meter, "1.0.98.1.0.255", Korvel::Test::TestMeter_LoadProfile(3, may1));
    Korvel::Test::TestMeter_AddProfile(meter, "0.0.99.98.14.255", Korvel::Test::TestMeter_LoadProfile(1, may1));
}

// The history page's daily archive checked, read whole and chosen, as a user does it.
bool read_daily_archive(T_HistoryWidget& page)
{
    auto* tree = page.findChild<QTreeWidget*>("history_tree");
    QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
    QTreeWidgetItem* daily = nullptr;
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QStringLiteral("Суточный"))
            daily = root->child(i);
    if (!daily)
        return false;
    root->setExpanded(true);
    daily->setCheckState(0, Qt::Checked);
    page.findChild<QRadioButton*>("all_rows_button")->setChecked(true);
    auto* update = page.findChild<QPushButton*>("update_button");
    update->click();
    wait_until([] { return false; }, 500);
    if (!wait_until([&] { return update->isEnabled(); }, 20000))
        return false;
    tree->setCurrentItem(daily);
    return true;
}

// "Подключение" on the page of a new connection, through a saved TCP/IP connection to the meter, as the
// client asked for; the configurator with its key as the password unless another is given.
void connect_through_page(T_CnctWidget& page, uint16_t port, E_ShotClient client,
                          const QString& password = configurator_key)
{
    T_GuiConnectParams meter;
    meter.ip_connection_name = QStringLiteral("Тестовый счётчик");
    meter.IPAddr = "127.0.0.1";
    meter.IPPort = port;
    meter.ModemTransport = Korvel::Elmeter::C_TrPr_Ident_Transparent;
    meter.TimeOutConnect = 3000;
    page.findChild<QRadioButton*>("tcp_ip_button")->click();
    page.findChild<T_IPPortTreeWidget*>()->fill(meter);
    // The held clock read of the readings page waits for the picture.
    page.findChild<QSpinBox*>("timeout_spin_box")->setValue(20000);
    if (client == E_ShotClient::Reader)
        choose_client(page, "type_combo_box", 1);
    if (client == E_ShotClient::Configurator) {
        choose_client(page, "type_combo_box", 2);
        choose_client(page, "algorithm_combo_box", 0);
        QWidget* panel = page.findChild<QWidget*>("T_TypeClientWidget");
        panel->findChild<QLineEdit*>("password_edit")->setText(password);
        panel->findChild<QLineEdit*>("key_edit")->setText(configurator_key);
    }
    page.findChild<QPushButton*>("cnct_button")->click();
}

// The connection page's client panel on the configurator with the algorithm (0 AES-128, 1 GMAC), in view.
void choose_configurator(T_CnctWidget& page, int algorithm)
{
    choose_client(page, "type_combo_box", 2);
    choose_client(page, "algorithm_combo_box", algorithm);
    QCoreApplication::processEvents();
    // Scrolled down as a user scrolls, the labels on the left kept in view.
    auto* scroll = page.findChild<QScrollArea*>("scroll");
    scroll->ensureWidgetVisible(page.findChild<QWidget*>("T_TypeClientWidget"));
    scroll->horizontalScrollBar()->setValue(0);
}

// The load profile chosen in the page's tree and checked; false when the tree lacks it.
bool choose_load_profile(T_ProfileWidget& page)
{
    QTreeWidgetItem* root = page.findChild<QTreeWidget*>("profile_tree")->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        root->treeWidget()->setCurrentItem(root->child(i));
        if (page.get_current_log_name() == QString::fromStdString(load_profile)) {
            root->child(i)->setCheckState(0, Qt::Checked);
            return true;
        }
    }
    return false;
}

// The meter's load profile chosen, checked and read for the morning of its first day.
bool read_load_profile(T_MainWindow& window, const QString& unit, T_ProfileWidget& page)
{
    if (!choose_load_profile(page))
        return false;
    page.findChild<QDateTimeEdit*>("start_date_edit")->setDateTime(QDateTime(QDate(2024, 5, 20), QTime(0, 0)));
    page.findChild<QDateTimeEdit*>("end_date_edit")->setDateTime(QDateTime(QDate(2024, 5, 20), QTime(23, 30)));
    page.findChild<QPushButton*>("update_button")->click();
    wait_until([] { return false; }, 500);
    return wait_until([&] { return window.get_unit_state(unit).state != C_UnitState_Script; }, 20000);
}

// A journal of the model with the operating time after the clock, its rows an hour apart from the morning of
// 20 May 2024, the operating time counted on from counter.
void add_journal(Korvel::Test::T_DlmsTestMeter& meter, const char* obis, const std::vector<uint8_t>& codes,
                 uint32_t& counter)
{
    Korvel::Test::T_TestProfile journal =
        Korvel::Test::TestMeter_EventJournal("0.0.96.11.0.255", codes, Korvel::Test::TestDateTime(2024, 5, 20, 0, 0));
    journal.Columns.insert(journal.Columns.begin() + 1, {1, "0.0.96.8.0.255", 2, 0});
    for (auto& row : journal.Rows)
        row.insert(row.begin() + 1, Korvel::Test::T_AxdrWriter().DoubleLongUnsigned(counter++).Bytes());
    Korvel::Test::TestMeter_AddProfile(meter, obis, journal);
}

// Three of the model's event journals.
void add_journals(Korvel::Test::T_DlmsTestMeter& meter)
{
    uint32_t counter = 1200;
    add_journal(meter, "0.0.99.98.0.255", {1, 17, 2}, counter);
    add_journal(meter, "0.0.99.98.1.255", {5, 6}, counter);
    add_journal(meter, "0.0.99.98.4.255", {3}, counter);
}

// A fourth journal of the model, without records.
void add_empty_journal(Korvel::Test::T_DlmsTestMeter& meter)
{
    uint32_t counter = 0;
    add_journal(meter, "0.0.99.98.2.255", {}, counter);
}

// The event page's combined journal of the three journals, read after the question is answered with OK.
bool show_combined_journal(T_FrameWidget& frame, const QString& unit)
{
    T_EventWidget* page = frame.get_read_widget()->events_widget;
    auto* tree = page->findChild<QTreeWidget*>("event_tree");
    const QList<QString> names = frame.get_profile_keeper()->journals.value(unit).keys();
    for (const char* obis : {"0.0.99.98.0.255", "0.0.99.98.1.255", "0.0.99.98.4.255"}) {
        const auto index = names.indexOf(QString::fromLatin1(obis));
        if (index < 0)
            return false;
        tree->topLevelItem(0)->child(static_cast<int>(index))->setCheckState(0, Qt::Checked);
    }
    tree->topLevelItem(0)->setExpanded(true);
    page->findChild<QRadioButton*>("all_rows_button")->setChecked(true);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            dialog->accept();
        }
    });
    answer.start(20);
    tree->setCurrentItem(tree->findItems(QStringLiteral("Совмещеный журнал"), Qt::MatchExactly).value(0));
    auto* table = page->findChild<QTableWidget*>("table");
    return wait_until([&] { return table->rowCount() > 0; }, 20000);
}

// The event page's journals all ticked through the root and read whole, as a user does it; the first journal
// chosen afterwards when asked, else the root stays current.
bool read_all_journals(T_FrameWidget& frame, const QString& unit, bool choose_first)
{
    T_EventWidget* page = frame.get_read_widget()->events_widget;
    auto* tree = page->findChild<QTreeWidget*>("event_tree");
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (!root || root->childCount() == 0)
        return false;
    tree->setCurrentItem(root);
    root->setCheckState(0, Qt::Checked);
    emit tree->itemClicked(root, 0);
    page->findChild<QRadioButton*>("all_rows_button")->setChecked(true);
    auto* update = page->findChild<QPushButton*>("update_button");
    update->click();
    wait_until([] { return false; }, 500);
    if (!wait_until([&] { return frame.get_unit_state(unit) == C_UnitState_Idle && update->isEnabled(); }, 60000))
        return false;
    if (choose_first)
        tree->setCurrentItem(root->child(0));
    return true;
}

// The graph of the load profile read for its whole week, shown whole, as a user zooms out to it.
bool show_profile_week(T_MainWindow& window, const QString& unit, T_ProfileWidget& page)
{
    page.findChild<QRadioButton*>("all_rows_button")->setChecked(true);
    if (!choose_load_profile(page))
        return false;
    page.findChild<QPushButton*>("update_button")->click();
    wait_until([] { return false; }, 500);
    if (!wait_until([&] { return window.get_unit_state(unit).state != C_UnitState_Script; }, 60000))
        return false;
    auto* graph = page.findChild<T_GraphWidget*>();
    if (!graph)
        return false;
    graph->show_range(QDateTime(), QDateTime());
    return true;
}

// The page of the node its "Обновить" read, as a user clicks it; null for a node whose page reads by itself
// or not at all.
QWidget* reading_page(T_FrameWidget& frame, const QString& node_path)
{
    if (node_path == information_node)
        return frame.get_read_widget()->inf_widget;
    if (node_path == readings_node)
        return frame.get_read_widget()->mtr_rd_widget;
    if (node_path == calendar_node)
        return frame.get_read_widget()->calendar_r_widget;
    if (node_path == clock_node)
        return frame.get_clock_widget();
    return nullptr;
}

// "Обновить" of the page, until the unit is idle again.
bool read_page(QWidget& page, T_FrameWidget& frame, const QString& unit)
{
    auto* update = page.findChild<QPushButton*>("update_button");
    if (!update)
        return false;
    update->click();
    wait_until([] { return false; }, 500);
    return wait_until([&] { return frame.get_unit_state(unit) == C_UnitState_Idle && update->isEnabled(); }, 20000);
}

// The status page's "Обновить", as a user clicks it; true once the rows are shown.
bool read_status(T_ConfigurationReadWidget& page)
{
    page.findChild<QPushButton*>("update_button")->click();
    auto* table = page.findChild<QTableWidget*>("status_bit_table");
    return wait_until([&] { return table->rowCount() > 0; }, 20000);
}

// The commands page on its firmware tab, its state read.
void read_firmware(T_CommandWidget& page)
{
    page.findChild<QTabWidget*>("command_tab_widget")->setCurrentIndex(1);
    auto* update = page.firmware_page()->findChild<QPushButton*>("update_button");
    update->click();
    wait_until([] { return false; }, 500);
    wait_until([&] { return update->isEnabled(); }, 20000);
}

// The push page on its first reason tab, or on the flags tab, read by "Обновить".
void read_push(T_PushCommonWidget& page, bool flags)
{
    page.findChild<QTabWidget*>("push_tab_widget")->setCurrentIndex(flags ? T_PushCommonWidget::flags_tab : 0);
    auto* update = page.findChild<QPushButton*>("update_button");
    update->click();
    wait_until([] { return false; }, 500);
    wait_until([&] { return update->isEnabled(); }, 20000);
}

// The identification page on its identification tab, or on the security tab, read by "Обновить".
void read_identification(T_IdentificationCommonWidget& page, bool security)
{
    page.findChild<QTabWidget*>("identification_tab_widget")
        ->setCurrentIndex(security ? T_IdentificationCommonWidget::security_tab
                                   : T_IdentificationCommonWidget::identification_tab);
    auto* update = page.findChild<QPushButton*>("update_button");
    update->click();
    wait_until([] { return false; }, 500);
    wait_until([&] { return update->isEnabled(); }, 20000);
}

// A new reader password typed and "Записать" pressed; the window is grabbed into the file with the box that
// answers drawn where it stands. False when no box answers or the file cannot be written.
bool shoot_reader_password_write(QWidget& window, T_IdentificationCommonWidget& page, const QString& output,
                                 const char* edit_button = "edit_reader_password_button",
                                 const char* write_button = "write_reader_password_button",
                                 const char* password = reader_password)
{
    T_IdentificationWidget* tab = page.get_identification_widget();
    bool grabbed = false;
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QPixmap shot = window.grab();
            QPainter painter(&shot);
            // Without a window manager the box has no frame of its own: an outline stands in for it.
            const QRect place(window.mapFromGlobal(box->mapToGlobal(QPoint(0, 0))), box->size());
            painter.drawPixmap(place.topLeft(), box->grab());
            painter.setPen(box->palette().color(QPalette::Highlight));
            painter.drawRect(place.adjusted(0, 0, -1, -1));
            painter.end();
            grabbed = shot.save(output, "PNG");
        } else if (auto* edit = modal->findChild<QLineEdit*>("password_edit")) {
            edit->insert(QString::fromLatin1(password));
        }
        modal->accept();
    });
    answers.start(200);
    tab->findChild<QPushButton*>(edit_button)->click();
    tab->findChild<QPushButton*>(write_button)->click();
    wait_until([&] { return grabbed; }, 20000);
    return grabbed;
}

// The configuration page on the tab, its "Обновить" done; on the profiles tab the load profile chosen first.
bool read_configuration_tab(T_FrameWidget& frame, const QString& unit, int tab)
{
    T_ConfigurationWidget* page = frame.get_write_widget()->config_w_widget;
    page->set_current_tab(static_cast<T_ConfigurationWidget::E_ConfigTab>(tab));
    if (tab == T_ConfigurationWidget::C_CfgTab_Profiles) {
        bool found = false;
        const Korvel::Elmeter::TSPS_EditableProfileItem item =
            frame.get_profile_keeper()->editable_keeper->get_profile(unit, QString::fromStdString(load_profile), found);
        if (!found)
            return false;
        auto* combo = page->profile_page()->findChild<QComboBox*>("profile_combo_box");
        combo->setCurrentIndex(combo->findText(T_EditableProfileKeeper::get_editable_item_name(item)));
        emit combo->activated(combo->currentIndex());
    }
    page->findChild<QPushButton*>("update_button")->click();
    wait_until([] { return false; }, 500);
    return wait_until([&] { return frame.get_unit_state(unit) == C_UnitState_Idle; }, 20000);
}

// The display page's settings and both frame lists read as a user reads them, each list in its two reads;
// then the tab is shown.
bool read_display(T_DisplayWidget& page, T_FrameWidget& frame, const QString& unit, int shown_tab)
{
    auto* tabs = page.findChild<QTabWidget*>("display_tab_widget");
    auto* update = page.findChild<QPushButton*>("update_button");
    for (const int tab : {T_DisplayWidget::C_DispTab_Settings, T_DisplayWidget::C_DispTab_ButtonList,
                          T_DisplayWidget::C_DispTab_MainList}) {
        tabs->setCurrentIndex(tab);
        auto* list = tabs->widget(tab)->findChild<QTableWidget*>("new_settings_table");
        update->click();
        const bool read = wait_until([&] {
            return frame.get_unit_state(unit) == C_UnitState_Idle && (!list || list->rowCount() > 0);
        }, 20000);
        if (!read)
            return false;
    }
    tabs->setCurrentIndex(shown_tab);
    return true;
}

// The window as the screen shows it, a box open over it included.
bool save_screen_of(const QWidget& window, const QString& output)
{
    const QRect area = window.frameGeometry();
    return window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(output, "PNG");
}

// The display page of a meter without its display objects as the user meets it after the main list's
// "Обновить": the box that tells the failed read ("nolists-box"), the list's title with its tip ("nolists"),
// the box "Записать" then opens ("nolists-write") or the settings tab ("nolists-settings"). Saved here, a box
// while it is open.
bool shoot_unread_display(T_DisplayWidget& page, T_FrameWidget& frame, const QString& unit, const QString& shot,
                          const QString& output)
{
    QWidget& window = *page.window();
    auto* tabs = page.findChild<QTabWidget*>("display_tab_widget");
    tabs->setCurrentIndex(T_DisplayWidget::C_DispTab_MainList);
    bool saved = false;
    bool box_seen = false;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Painted before it is photographed.
        wait_until([] { return false; }, 300);
        const bool wanted = (shot == QLatin1String("nolists-box") && !box_seen)
                            || (shot == QLatin1String("nolists-write") && box_seen);
        if (wanted)
            saved = save_screen_of(window, output);
        box_seen = true;
        box->accept();
    });
    boxes.start(50);
    page.findChild<QPushButton*>("update_button")->click();
    if (!wait_until([&] { return box_seen && frame.get_unit_state(unit) == C_UnitState_Idle; }, 20000))
        return false;
    if (shot == QLatin1String("nolists-write")) {
        page.findChild<QPushButton*>("write_button")->click();
        wait_until([&] { return saved; }, 5000);
    } else if (shot == QLatin1String("nolists")) {
        auto* title = tabs->currentWidget()->findChild<QLabel*>("new_settings_label");
        QToolTip::showText(title->mapToGlobal(QPoint(title->width() / 4, title->height())), title->toolTip(), title);
        wait_until([] { return false; }, 500);
        saved = save_screen_of(window, output);
    } else if (shot == QLatin1String("nolists-settings")) {
        tabs->setCurrentIndex(T_DisplayWidget::C_DispTab_Settings);
        wait_until([] { return false; }, 300);
        saved = window.grab().save(output, "PNG");
    }
    return saved;
}

// The readings page of a meter without the readings' objects, after its tariff tab's read: for "refused-network"
// the network tab read too and scrolled to its values, for "refused-diagram" also the vector diagram opened then
// and saved here.
bool shoot_refused_readings(T_MeterRdWidget& page, T_FrameWidget& frame, const QString& unit, const QString& shot,
                            const QString& output, bool& saved)
{
    if (shot == QLatin1String("refused"))
        return true;
    page.findChild<QTabWidget*>("meter_rd_tab_widget")->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    if (!read_page(page, frame, unit))
        return false;
    if (shot != QLatin1String("refused-diagram")) {
        // The long names push the values out of sight at the window's first size: scrolled to them.
        QScrollBar* across = page.findChild<QTableWidget*>("main_param_table")->horizontalScrollBar();
        across->setValue(across->maximum());
        return true;
    }
    QTimer dialogs;
    QObject::connect(&dialogs, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        dialog->resize(900, 450);
        // Painted at its size before it is photographed.
        wait_until([] { return false; }, 300);
        saved = dialog->grab().save(output, "PNG");
        dialog->accept();
    });
    dialogs.start(50);
    page.findChild<QPushButton*>("vd_button")->click();
    return saved;
}

// Each modal dialog that comes up while it lives is painted, handed to seen and then accepted.
class T_DialogAnswers {
public:
    explicit T_DialogAnswers(std::function<void(QDialog&)> seen)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, seen = std::move(seen)] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            wait_until([] { return false; }, 300);
            seen(*dialog);
            ++answered;
            dialog->accept();
        });
        timer.start(50);
    }

    int answered = 0;

private:
    QTimer timer;
};

// The push page on a meter of another make, which has none of the push objects ("refused", "refused-box",
// "refused-flags") or setups of the class's first version, with attributes 2 to 7 only ("first-version"):
// after "Обновить" on the first reason tab (the flags tab for "refused-flags"), the box that names what the
// meter refused ("refused-box"), or the page with the tool tip of a part not read. Saved here.
const QStringList refused_push_shots{"refused", "refused-box", "refused-flags", "first-version"};

bool shoot_refused_push(T_PushCommonWidget& page, T_FrameWidget& frame, const QString& unit, const QString& shot,
                        const QString& output)
{
    QWidget& window = *page.window();
    const bool flags = shot == QLatin1String("refused-flags");
    page.findChild<QTabWidget*>("push_tab_widget")->setCurrentIndex(flags ? T_PushCommonWidget::flags_tab : 0);
    bool saved = false;
    const T_DialogAnswers boxes([&](QDialog&) {
        if (shot == QLatin1String("refused-box") && !saved)
            saved = save_screen_of(window, output);
    });
    page.findChild<QPushButton*>("update_button")->click();
    if (!wait_until([&] { return boxes.answered > 0 && frame.get_unit_state(unit) == C_UnitState_Idle; }, 20000))
        return false;
    if (shot == QLatin1String("refused-box"))
        return saved;
    QWidget* tab = page.findChild<QTabWidget*>("push_tab_widget")->currentWidget();
    QPoint at;
    QWidget* pointed = nullptr;
    QString tip;
    if (flags) {
        auto* header = tab->findChild<QTableView*>("flags_table")->horizontalHeader();
        pointed = header;
        at = QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height());
        tip = header->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString();
    } else {
        pointed = tab->findChild<QWidget*>("port_combo_box");
        at = QPoint(pointed->width() / 2, pointed->height());
        tip = pointed->toolTip();
    }
    QToolTip::showText(pointed->mapToGlobal(at), tip, pointed);
    wait_until([] { return false; }, 500);
    return save_screen_of(window, output);
}

const QString commands_node = QStringLiteral("Конфигурирование/Команды");

// The commands page on a meter that lacks its daily archive: the load profile and the archive checked,
// "Очистить" pressed and the question answered; the box that tells the refused clearing is saved here.
bool shoot_refused_clearing(T_CommandWidget& page, const QString& output)
{
    QWidget& window = *page.window();
    auto* tree = page.findChild<QTreeWidget*>("clear_tree");
    int checked = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        const bool wanted = row->text(0).endsWith(QStringLiteral("(1.0.98.2.0.255)"))
                            || row->text(0).endsWith(QString::fromStdString("(" + load_profile + ")"));
        row->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
        checked += wanted ? 1 : 0;
    }
    if (checked != 2)
        return false;
    bool saved = false;
    // The question first, then the box.
    const T_DialogAnswers answers([&](QDialog& dialog) {
        if (qobject_cast<QMessageBox*>(&dialog))
            saved = save_screen_of(window, output);
    });
    page.findChild<QPushButton*>("clear_button")->click();
    return wait_until([&] { return saved; }, 20000);
}

// The readings page's "Обновить" on a meter that hangs up half-way through its answer; the frame's dialog that
// tells the failed read is saved here.
bool shoot_dropped_read(QWidget& page, T_ShotMeter& meter, const QString& output)
{
    Korvel::Test::T_HdlcTestMeter::S_Behaviour cut;
    cut.LateFault = Korvel::Test::T_HdlcTestMeter::E_LateFault::CutAnswer;
    cut.LateFaultFrom = static_cast<unsigned>(meter.Apdus().size() + 1);
    meter.SetBehaviour(cut);
    QWidget& window = *page.window();
    bool saved = false;
    const T_DialogAnswers dialogs([&](QDialog&) { saved = save_screen_of(window, output); });
    page.findChild<QPushButton*>("update_button")->click();
    return wait_until([&] { return saved; }, 20000);
}

const QString modules_node = QStringLiteral("Коммуникационные модули");

// The communication modules page's passport table or the first module's tab on show, read by its "Обновить";
// the settings tab twice, for the passport and then the SIM card.
bool read_module_page(T_FrameWidget& frame, const QString& unit, const QString& node_path)
{
    T_CommonCMWidget* page = frame.get_cm_widget();
    QWidget* shown = page->findChild<QWidget*>("common_tab");
    const char* button = "update_info_button";
    int reads = 1;
    if (node_path != modules_node) {
        T_CommModuleWidget* module = page->module_of(0);
        const auto group = static_cast<E_CM_TabGroup>(module->findChild<QTabWidget*>("cm_tab_widget")->currentIndex());
        if (group == C_CMTab_General || group == C_CMTab_FWUpgrade)
            return true;
        shown = module->tab_of(group);
        button = "update_button";
        reads = group == C_CMTab_Settings ? 2 : 1;
    }
    for (int i = 0; i < reads; ++i) {
        auto* update = shown->findChild<QPushButton*>(button);
        if (!update)
            return false;
        update->click();
        wait_until([] { return false; }, 500);
        if (!wait_until([&] { return frame.get_unit_state(unit) == C_UnitState_Idle && update->isEnabled(); }, 20000))
            return false;
    }
    return true;
}

int fail(const char* what)
{
    std::fprintf(stderr, "ovra_mainwindow_shot: %s\n", what);
    return 1;
}

// The size OVRA_SHOT_SIZE asks for ("1280x1024"), else the window's own first one; invalid when the text is no
// size.
QSize asked_size(const QWidget& window)
{
    const QString asked = qEnvironmentVariable("OVRA_SHOT_SIZE");
    if (asked.isEmpty())
        return window.size();
    const QStringList parts = asked.split(QLatin1Char('x'));
    bool width_ok = false;
    bool height_ok = false;
    const QSize size(parts.value(0).toInt(&width_ok), parts.value(1).toInt(&height_ok));
    return parts.size() == 2 && width_ok && height_ok ? size : QSize();
}

// The window at the size asked; false when it cannot take it.
bool take_size(QWidget& window, const QSize& size)
{
    if (!size.isValid())
        return false;
    window.resize(size);
    QCoreApplication::processEvents();
    return window.size() == size;
}

// A page that makes the window larger than the size it was given is named.
void tell_growth(const QWidget& window, const QSize& size)
{
    if (window.size() != size)
        std::fprintf(stderr, "ovra_mainwindow_shot: the window grew from %d x %d to %d x %d\n", size.width(),
                     size.height(), window.width(), window.height());
}

const QString most_root = QStringLiteral("Модем GSM (MOST)");
// The MOST page's tabs a picture may show, in tab order.
const QStringList most_tabs{"main", "client", "network"};

// What a picture of a modem page needs of its modem and its page: the served modem; the page of the window's
// top frame; the answer to a modal dialog that is not a failure (false: it is one); after the read, the steps
// to the picture (an empty text, or why there is no picture).
struct S_ModemShot {
    QString root;
    std::function<std::unique_ptr<Korvel::Test::T_TcpPeer>()> listen;
    std::function<QWidget*(T_CommonFrame&)> page;
    std::function<bool(QDialog*)> answer;
    std::function<const char*(QWidget*)> show;
};

// The window with the modem's root clicked, the modem served only then, its address and port typed into the page
// and read, then shown as the shot asks and grabbed.
int shoot_modem(QApplication& app, const QString& output, const S_ModemShot& shot)
{
    std::unique_ptr<Korvel::Test::T_TcpPeer> tcp;
    T_IconKeeper::init();
    int result = 0;
    {
        T_MainWindow window("Ovra-Setup3", "1.3.1", nullptr);
        window.show();
        T_VisualManager style_manager(&app, &window);
        const QSize size = asked_size(window);
        if (!take_size(window, size))
            return fail("the window cannot take the size asked");
        auto* tree = window.findChild<QTreeWidget*>("main_tree");
        const QList<QTreeWidgetItem*> roots = tree->findItems(shot.root, Qt::MatchExactly);
        if (roots.isEmpty())
            return fail("no such modem root");
        tree->setCurrentItem(roots.first());
        emit tree->itemClicked(roots.first(), 0);
        QWidget* page = shot.page(*window.get_common_frame());
        // Served only now: a peer that waits long for its first connection gives up.
        tcp = shot.listen();
        page->findChild<QLineEdit*>("ip_edit")->setText("127.0.0.1");
        page->findChild<QSpinBox*>("port_spin_box")->setValue(tcp->Port());
        // A box the read brings (an error) is closed and fails the picture: it would wait for a person.
        QTimer dialogs;
        QObject::connect(&dialogs, &QTimer::timeout, [&shot, &result] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || (shot.answer && shot.answer(dialog)))
                return;
            dialog->accept();
            result = fail("the read brought a message");
        });
        dialogs.start(20);
        auto* update = page->findChild<QPushButton*>("update_button");
        update->click();
        auto* info = page->findChild<QTableWidget*>("info_table");
        if (!wait_until([&] { return update->isEnabled() && info->rowCount() > 0; }, 20000))
            result = fail("the modem was not read");
        if (const char* failure = shot.show(page))
            result = fail(failure);
        wait_until([] { return false; }, 500);
        tell_growth(window, size);
        if (result == 0 && !window.grab().save(output, "PNG"))
            result = fail("cannot write the picture");
    }
    if (result == 0)
        std::printf("%s\n", output.toLocal8Bit().constData());
    return result;
}

void show_tab(QWidget* page, int tab)
{
    page->findChild<QTabWidget*>("modem_write_tab_widget")->setCurrentIndex(tab);
}

// The MOST modem page read from the test modem, on the tab.
int shoot_most_modem(QApplication& app, const QString& output, int tab)
{
    Korvel::Test::T_MostModemEmulator modem(Korvel::Test::T_MostModemEmulator::FullModem());
    S_ModemShot shot;
    shot.root = most_root;
    shot.listen = [&modem] { return modem.Listen(); };
    shot.page = [](T_CommonFrame& frame) -> QWidget* { return frame.get_modem_widget(); };
    shot.show = [tab](QWidget* page) -> const char* {
        show_tab(page, tab);
        page->findChild<QTableWidget*>("servers_table")->setCurrentCell(0, 0);
        return nullptr;
    };
    return shoot_modem(app, output, shot);
}

const QString at_root = QStringLiteral("Модем GSM");
// The AT-command module page's tabs a picture may show, in tab order.
const QStringList at_tabs{"firmware", "restart", "network"};

// The AT-command module page read from the test module, a firmware file chosen through its dialog as a user
// chooses it, on the tab.
int shoot_at_module(QApplication& app, const QString& output, int tab)
{
    Korvel::Test::T_AtModemEmulator::S_Settings settings;
    // The password the page sends while the settings name none.
    settings.Password = "H7MQLD";
    Korvel::Test::T_AtModemEmulator modem(settings);
    const QString firmware = QDir::current().absoluteFilePath("zr-gsm-2.5.0.bin");
    QFile file(firmware);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, '\x5A')) != 4096)
        return fail("cannot write the firmware file");
    file.close();
    S_ModemShot shot;
    shot.root = at_root;
    shot.listen = [&modem] { return modem.Listen(); };
    shot.page = [](T_CommonFrame& frame) -> QWidget* { return frame.get_cm_modem_widget(); };
    // The file chooser is given the file and accepted as the user accepts it.
    shot.answer = [&firmware](QDialog* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        if (!chooser)
            return false;
        chooser->selectFile(firmware);
        dialog->accept();
        return true;
    };
    shot.show = [tab, &firmware](QWidget* page) -> const char* {
        show_tab(page, 0);
        page->findChild<QPushButton*>("file_button")->click();
        show_tab(page, tab);
        return page->findChild<QLineEdit*>("file_edit")->text() == firmware ? nullptr
                                                                             : "the firmware file was not chosen";
    };
    return shoot_modem(app, output, shot);
}

const QString help_node = QStringLiteral("help");

// The program's own help window, as F1 on the start page opens it where neither a help viewer nor the desktop's
// launcher is on PATH.
int shoot_help(QApplication& app, const QString& output)
{
    qunsetenv("OVRA_HELP_VIEWER");
    qputenv("PATH", QByteArray());
    T_IconKeeper::init();
    T_MainWindow window("Ovra-Setup3", "1.3.1", nullptr);
    window.show();
    T_VisualManager style_manager(&app, &window);
    if (!take_size(window, asked_size(window)))
        return fail("the window cannot take the size asked");
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &f1);
    QWidget* help = window.get_help_handler()->browser();
    if (!help || !wait_until([help] { return help->isVisible(); }, 5000))
        return fail("no help window");
    wait_until([] { return false; }, 500);
    if (!help->grab().save(output, "PNG"))
        return fail("cannot write the picture");
    std::printf("%s\n", output.toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return fail(
            "usage: ovra_mainwindow_shot OUTPUT.png [system|dark|light] [NODE [gmac|aes|firmware|flags|security|TAB]]");
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir work;
    if (!work.isValid() || !QDir(work.path()).mkpath("config") || !QDir::setCurrent(work.path()))
        return fail("no temporary work folder");
    store_design(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("dark"));
    // The reference files name what the readings page shows, as in the program's own work folder.
    QString copy_error;
    if (!QDir().mkpath(T_WorkFolder::informer_name)
        || !T_WorkFolder::copy_missing(T_WorkFolder::informer_resource_dir, T_WorkFolder::informer_name, copy_error))
        return fail("no reference files");

    const QString node_path = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString extra = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    if (node_path == help_node)
        return shoot_help(app, output);
    if (node_path == most_root) {
        const int most_tab = extra.isEmpty() ? 1 : static_cast<int>(most_tabs.indexOf(extra));
        if (most_tab < 0)
            return fail("no such tab of the MOST modem page");
        return shoot_most_modem(app, output, most_tab);
    }
    if (node_path == at_root) {
        const int at_tab = extra.isEmpty() ? 0 : static_cast<int>(at_tabs.indexOf(extra));
        if (at_tab < 0)
            return fail("no such tab of the AT-command module page");
        return shoot_at_module(app, output, at_tab);
    }
    const bool push = node_path == push_node;
    const bool configuration = node_path == configuration_node;
    const bool display = node_path == display_node;
    const bool identification = node_path == identification_node;
    const bool modules = node_path.startsWith(modules_node);
    const bool wrong_password = node_path == wrong_password_node;
    const int configuration_tab = extra.isEmpty() ? 0 : static_cast<int>(configuration_tabs.indexOf(extra));
    if (configuration && configuration_tab < 0)
        return fail("no such tab of the configuration page");
    const bool push_refused = push && refused_push_shots.contains(extra);
    const bool commands_refused = node_path == commands_node && extra == QLatin1String("clear-refused");
    const bool config_refused = identification && extra == QLatin1String("config-refused");
    const bool dropped = node_path == readings_node && extra == QLatin1String("dropped");
    const int display_tab = extra.isEmpty() ? 0 : static_cast<int>(display_tabs.indexOf(extra));
    const bool display_unread = display && unread_display_shots.contains(extra);
    const bool readings_refused = node_path == readings_node && refused_readings_shots.contains(extra);
    if (display && display_tab < 0 && !display_unread)
        return fail("no such tab of the display page");

    // The event page after all journals are read: "refused" on a meter without them, the root current; "mixed"
    // with three read, one without records and the rest refused, the first journal current.
    const bool events_refused = node_path == events_node && extra == QLatin1String("refused");
    const bool events_mixed = node_path == events_node && extra == QLatin1String("mixed");
    // The load-profile page with a week of the profile read whole and the graph showing it all, or with the
    // profile chosen and nothing read.
    const bool profile_week = node_path == profiles_node && extra == QLatin1String("week");
    const bool profile_unread = node_path == profiles_node && extra == QLatin1String("unread");

    T_ShotMeter meter;
    Korvel::Test::S_TestIdentity identity;
    // Only a SPODES 4 meter has the push setups the page reads, and the button wait of the display.
    if (push || display)
        identity.SpodesVersion = "4.0";
    // A meter of another make names no SPODES version.
    const bool unversioned = identification && extra.startsWith(QLatin1String("unversioned"));
    if (unversioned)
        identity.SpodesVersion.clear();
    // The model with the Ethernet adapter, and the actions of the display's button.
    if (configuration || display)
        identity.LDN = Korvel::Test::TestAscii("ZRCOVRA1120044123456");
    // The model with one communication module.
    if (modules)
        identity.LDN = Korvel::Test::TestAscii("ZRCOVRA3110044123456");
    for (const Korvel::Test::S_TestObject& object : Korvel::Test::TestMeter_IdentityObjects(identity))
        meter.AddObject(object.ClassId, object.Obis, 2, object.Value);
    if (push) {
        Korvel::Test::S_TestPush setups;
        setups.WithObjects = !push_refused || extra == QLatin1String("first-version");
        setups.LastSetupAttr = extra == QLatin1String("first-version") ? 7 : 13;
        Korvel::Test::TestMeter_AddPushSetups(meter, setups);
    }
    Korvel::Test::TestMeter_AddClock(meter);
    if (!readings_refused)
        Korvel::Test::TestMeter_AddCurrentReadings(meter);
    Korvel::Test::TestMeter_AddCalendar(meter);
    Korvel::Test::TestMeter_AddPassport(meter);
    // The body cover open and the battery low.
    Korvel::Test::TestMeter_AddStatus(meter, {5, 16});
    meter.SetImage({});
    meter.AddClient(Korvel::Test::C_TestClient_Public, Korvel::Test::E_DlmsAuth::None);
    meter.AddClient(Korvel::Test::C_TestClient_Reader, Korvel::Test::E_DlmsAuth::LLS,
                    Korvel::Test::TByteVector(reader_password, reader_password + sizeof reader_password - 1));
    // A day of the load profile, or a week.
    const std::size_t load_rows = profile_week ? 48 * 7 : 48;
    const Korvel::Test::TByteVector may20 = Korvel::Test::TestDateTime(2024, 5, 20, 0, 0);
    Korvel::Test::TestMeter_AddProfile(meter, load_profile, Korvel::Test::TestMeter_LoadProfile(load_rows, may20));
    // A meter of another make lacks the model's journals and answers object-undefined for them.
    if (!events_refused)
        add_journals(meter);
    if (events_mixed)
        add_empty_journal(meter);
    // A meter of another make lacks the daily archive its model's list names.
    if (!commands_refused)
        add_archives(meter);
    Korvel::Test::TestMeter_AddProfile(meter, "1.0.99.2.0.255",
                                       Korvel::Test::TestMeter_LoadProfile(3, Korvel::Test::TestDateTime(2024, 5, 20, 0, 0)));
    if (configuration)
        Korvel::Test::TestMeter_AddConfiguration(meter);
    if (display && !display_unread)
        Korvel::Test::TestMeter_AddDisplay(meter);
    if (identification && !config_refused) {
        Korvel::Test::S_TestSecurity security;
        security.Policy = 12;
        Korvel::Test::TestMeter_AddSecurity(meter, security);
    }
    if (identification)
        Korvel::Test::TestMeter_AddInterfaces(meter);
    const QByteArray key = configurator_key.toLatin1();
    meter.AddClient(Korvel::Test::C_TestClient_Configurator, Korvel::Test::E_DlmsAuth::HLS_AES,
                    Korvel::System::TByteVector(key.begin(), key.end()));
    // As meters of other makes: the wrong answer to the meter's challenge is left without a proof.
    Korvel::Test::T_DlmsTestMeter::S_DlmsBehaviour silent;
    silent.SilentOnWrongReply = wrong_password;
    meter.SetDlmsBehaviour(silent);
    // The module behind the meter, reached with the configurator's key.
    if (modules) {
        Korvel::Test::S_TestModule module;
        module.Channels = 2;
        module.Key = Korvel::System::TByteVector(key.begin(), key.end());
        Korvel::Test::TestMeter_AddModule(meter, module);
    }
    // Served once the window is up: the peer stops listening after a while without a connection, and a
    // window under Xvfb on a busy machine can take longer than that to come up.
    std::unique_ptr<Korvel::Test::T_TcpPeer> tcp;
    T_IconKeeper::init();
    int result = 0;
    // A picture taken on the way (a box over the window, the display page's failed read).
    bool shot_taken = false;
    {
        T_MainWindow window("Ovra-Setup3", "1.3.1", nullptr);
        window.show();
        T_VisualManager style_manager(&app, &window);
        const QSize size = asked_size(window);
        if (!take_size(window, size))
            return fail("the window cannot take the size asked");
        T_CommonFrame* frame = window.get_common_frame();

        auto* tree = window.findChild<QTreeWidget*>("main_tree");
        emit tree->itemClicked(tree->topLevelItem(0), 0);
        QString unit;
        QObject::connect(frame->get_frame(), &T_FrameWidget::have_new_cnct,
                         [&unit](const QString& device) { unit = device; });
        const bool as_reader = node_path == profiles_node || node_path == events_node || node_path == history_node
                               || node_path == status_node || node_path == information_node
                               || node_path == readings_node || node_path == calendar_node || node_path == clock_node;
        tcp = Korvel::Test::T_TcpPeer::Serving(
            [&meter](Korvel::Test::T_FdChannel& channel) { meter.Serve(channel); });
        connect_through_page(*frame->get_cnct_widget(), tcp->Port(),
                             extra == QLatin1String("firmware") || push || configuration || display || identification
                                     || modules || wrong_password || commands_refused
                                 ? E_ShotClient::Configurator
                             : as_reader                        ? E_ShotClient::Reader
                                                                : E_ShotClient::Public,
                             wrong_password ? QStringLiteral("0123456789abcdeX") : configurator_key);
        auto* cnct_line = frame->get_cnct_widget()->findChild<QLineEdit*>("rezult_edit");
        wait_until([&] { return !unit.isEmpty() || (wrong_password && !cnct_line->text().isEmpty()); },
                   connect_wait_ms);

        Korvel::Elmeter::T_MeterScript script;
        script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock);
        // The readings page, made when its node shows it.
        T_MeterRdWidget* page = nullptr;
        QTreeWidgetItem* node = node_at(tree->topLevelItem(0)->child(0), node_path);
        if (wrong_password) {
            if (!unit.isEmpty())
                result = fail("the wrong password connected");
        } else if (unit.isEmpty()) {
            result = fail("the unit did not connect");
        } else if (!node_path.isEmpty()) {
            if (!node) {
                result = fail("no such node of the unit");
            } else {
                // As a click of the mouse: the node becomes current, then the tree reports it.
                tree->setCurrentItem(node);
                emit tree->itemClicked(node, 0);
                wait_until([] { return false; }, 500);
                wait_until([&] { return window.get_unit_state(unit).state != C_UnitState_Script; }, 20000);
                if (node_path == history_node
                    && !read_daily_archive(*frame->get_read_widget()->history_widget))
                    result = fail("the daily archive was not read");
                if (extra == QLatin1String("gmac") || extra == QLatin1String("aes"))
                    choose_configurator(*frame->get_cnct_widget(), extra == QLatin1String("gmac") ? 1 : 0);
                if (extra == QLatin1String("firmware"))
                    read_firmware(*frame->get_write_widget()->command_widget);
                if (push && !push_refused)
                    read_push(*frame->get_write_widget()->push_widget, extra == QLatin1String("flags"));
                if (push_refused) {
                    shot_taken = shoot_refused_push(*frame->get_write_widget()->push_widget, *frame->get_frame(),
                                                    unit, extra, output);
                    if (!shot_taken)
                        result = fail("the push page's refused read was not photographed");
                }
                if (commands_refused) {
                    shot_taken = shoot_refused_clearing(*frame->get_write_widget()->command_widget, output);
                    if (!shot_taken)
                        result = fail("the refused clearing was not photographed");
                }
                if (dropped) {
                    shot_taken = shoot_dropped_read(*reading_page(*frame->get_frame(), node_path), meter, output);
                    if (!shot_taken)
                        result = fail("the dropped read was not photographed");
                }
                if (node_path == profiles_node && !profile_week && !profile_unread
                    && !read_load_profile(window, unit, *frame->get_read_widget()->profile_widget))
                    result = fail("the load profile was not read");
                if (profile_week && !show_profile_week(window, unit, *frame->get_read_widget()->profile_widget))
                    result = fail("the week of the load profile was not read");
                if (profile_unread && !choose_load_profile(*frame->get_read_widget()->profile_widget))
                    result = fail("no load profile to choose");
                // The graph shown again is laid out by the event loop.
                if (profile_unread)
                    wait_until([] { return false; }, 500);
                if (node_path == events_node && !events_refused && !events_mixed
                    && !show_combined_journal(*frame->get_frame(), unit))
                    result = fail("the combined journal was not read");
                if ((events_refused || events_mixed) && !read_all_journals(*frame->get_frame(), unit, events_mixed))
                    result = fail("the journals were not read");
                if (node_path == status_node && !read_status(*frame->get_read_widget()->config_r_widget))
                    result = fail("the status word was not read");
                if (QWidget* reading = reading_page(*frame->get_frame(), node_path);
                    reading && !dropped && !read_page(*reading, *frame->get_frame(), unit))
                    result = fail("the page was not read");
                if (readings_refused
                    && !shoot_refused_readings(*frame->get_read_widget()->mtr_rd_widget, *frame->get_frame(), unit,
                                               extra, output, shot_taken))
                    result = fail("the readings page on a meter without them was not photographed");
                if (configuration && !read_configuration_tab(*frame->get_frame(), unit, configuration_tab))
                    result = fail("the configuration tab was not read");
                if (display_unread) {
                    if (!shoot_unread_display(*frame->get_write_widget()->display_widget, *frame->get_frame(), unit,
                                              extra, output))
                        result = fail("the display page's failed read was not photographed");
                    shot_taken = true;
                } else if (display
                           && !read_display(*frame->get_write_widget()->display_widget, *frame->get_frame(), unit,
                                            display_tab)) {
                    result = fail("the display page was not read");
                }
                if (identification)
                    read_identification(*frame->get_write_widget()->identification_widget,
                                        extra == QLatin1String("security"));
                if (config_refused) {
                    shot_taken = shoot_reader_password_write(
                        window, *frame->get_write_widget()->identification_widget, output,
                        "edit_config_password_button", "write_config_password_button", "0123456789abcdef");
                    if (!shot_taken)
                        result = fail("no answer to the configurator password's write");
                }
                if (extra == QLatin1String("unversioned-write")) {
                    shot_taken = shoot_reader_password_write(window, *frame->get_write_widget()->identification_widget,
                                                             output);
                    if (!shot_taken)
                        result = fail("no answer to the reader password's write");
                }
                if (modules && !read_module_page(*frame->get_frame(), unit, node_path))
                    result = fail("the communication modules page was not read");
                wait_until([&] { return window.get_unit_state(unit).state != C_UnitState_Script; }, 20000);
            }
        } else {
            QTreeWidgetItem* readings = tree->topLevelItem(0)->child(0)->child(1)->child(1);
            tree->setCurrentItem(readings);
            emit tree->itemClicked(readings, 0);
            page = frame->get_read_widget()->mtr_rd_widget;
            // The readings of the shown tab first, so the running script is seen over a filled table.
            auto* update = page->findChild<QPushButton*>("update_button");
            update->click();
            if (!wait_until([&] { return update->isEnabled(); }, 20000))
                result = fail("the readings were not read");
            meter.Hold();
            emit page->has_script_request(unit, &script, page, QVariant());
            // The strip polls once a second.
            if (!wait_until([&] { return window.get_progress_widget()->isVisible(); }, 5000))
                result = fail("the script did not start");
            wait_until([] { return false; }, 1500);
        }
        tell_growth(window, size);
        if (result == 0 && !shot_taken && !window.grab().save(output, "PNG"))
            result = fail("cannot write the picture");
        meter.Release();
        if (page)
            wait_until([&] { return page->findChild<QPushButton*>("update_button")->isEnabled(); }, 20000);
    }
    if (result == 0)
        std::printf("%s\n", output.toLocal8Bit().constData());
    return result;
}
