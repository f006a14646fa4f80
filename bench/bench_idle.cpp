// What the program's window costs while nobody works with it. The main window is built as the program builds
// it (work folder, icons, window, style manager; the update check after start-up is left out, it would go
// to the network), left alone for a while, then measured for a number of seconds with no unit; then three
// units of test meters are connected through the connection page, as a user connects them, and the window is
// measured again. The test meters run in child processes, so none of their work is in the figures.
//
// Prints, for both phases, the CPU time of the process (user + sys, every thread) as a share of one core and
// its wake-ups: the voluntary context switches of all its threads (a thread that sleeps and is woken), per
// second, and the involuntary ones beside them. Run from a Release build (see README); the Qt platform is
// offscreen unless QT_QPA_PLATFORM names another (xcb under xvfb-run, say).
//
//     bench_idle [seconds]     (default 30)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "common/t_iconkeeper.h"
#include "common/t_visualmanager.h"
#include "common/t_workfolder.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/connection/t_ipporttreewidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_mainwindow.h"
#include "tcp_peer.h"
#include "test_meter_objects.h"

using namespace Korvel::GUI;

namespace {

constexpr int C_Units = 3;
constexpr int C_SettleMs = 3000;
constexpr int C_ConnectWaitMs = 20000;

[[noreturn]] void Fail(const char* pWhat)
{
    std::printf("FAILED: %s\n", pWhat);
    std::exit(1);
}

// ---- the test meters, each in a child process ----

// A meter with its identity (serial and logical device name of its own, so each connects as a unit of its own)
// and clock, reached by the public client over loopback TCP. The child is forked before this process has any
// thread; it starts serving when told (a peer left without a connection for long stops listening) and serves
// until its pipe closes.
class T_MeterProcess {
public:
    explicit T_MeterProcess(int pNumber)
    {
        int ports[2];
        int orders[2];
        if (pipe(ports) != 0 || pipe(orders) != 0)
            Fail("pipe");
        pvChild = fork();
        if (pvChild < 0)
            Fail("fork");
        if (pvChild == 0) {
            close(ports[0]);
            close(orders[1]);
            Serve(pNumber, ports[1], orders[0]);
            _exit(0);
        }
        close(ports[1]);
        close(orders[0]);
        pvOrders = orders[1];
        pvPorts = ports[0];
    }

    ~T_MeterProcess()
    {
        close(pvOrders);
        close(pvPorts);
        waitpid(pvChild, nullptr, 0);
    }

    T_MeterProcess(const T_MeterProcess&) = delete;
    T_MeterProcess& operator=(const T_MeterProcess&) = delete;

    // The meter starts serving; its port.
    uint16_t Start()
    {
        const char order = 's';
        uint16_t port = 0;
        if (write(pvOrders, &order, 1) != 1 || read(pvPorts, &port, sizeof port) != sizeof port)
            Fail("a test meter did not start");
        return port;
    }

private:
    pid_t pvChild = -1;
    int pvOrders = -1;
    int pvPorts = -1;

    static void Serve(int pNumber, int pPorts, int pOrders)
    {
        char order = 0;
        if (read(pOrders, &order, 1) != 1)
            return;
        Korvel::Test::T_DlmsTestMeter meter;
        Korvel::Test::S_TestIdentity identity;
        const std::string serial = "004400000" + std::to_string(pNumber);
        identity.Serial = serial;
        identity.LDN = Korvel::Test::TestAscii("ZRCOVRA101" + serial);
        Korvel::Test::TestMeter_AddIdentity(meter, identity);
        Korvel::Test::TestMeter_AddClock(meter);
        meter.AddClient(Korvel::Test::C_TestClient_Public, Korvel::Test::E_DlmsAuth::None);
        const auto peer = Korvel::Test::T_TcpPeer::Serving(
            [&meter](Korvel::Test::T_FdChannel& pChannel) { meter.Serve(pChannel); });
        const uint16_t port = peer->Port();
        if (write(pPorts, &port, sizeof port) != sizeof port)
            return;
        while (read(pOrders, &order, 1) == 1) {
        }
    }
};

// ---- the window ----

bool WaitUntil(const std::function<bool()>& pCondition, int pTimeoutMs)
{
    QDeadlineTimer deadline(pTimeoutMs);
    while (!pCondition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// The event loop left to itself for a while, as the program's runs.
void RunFor(int pMs)
{
    QEventLoop loop;
    QTimer::singleShot(pMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// A new connection on the connection page, through a saved TCP/IP connection of its own to the meter, as the
// public client; the unit's name once it is connected.
QString ConnectThroughPage(T_MainWindow& pWindow, int pNumber, uint16_t pPort)
{
    auto* tree = pWindow.findChild<QTreeWidget*>("main_tree");
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    T_CommonFrame* frame = pWindow.get_common_frame();
    T_CnctWidget& page = *frame->get_cnct_widget();
    QString unit;
    QObject listener;
    QObject::connect(frame->get_frame(), &T_FrameWidget::have_new_cnct, &listener,
                     [&unit](const QString& pDevice) { unit = pDevice; });
    T_GuiConnectParams meter;
    meter.ip_connection_name = QStringLiteral("Тестовый счётчик %1").arg(pNumber);
    meter.IPAddr = "127.0.0.1";
    meter.IPPort = pPort;
    meter.ModemTransport = Korvel::Elmeter::C_TrPr_Ident_Transparent;
    meter.TimeOutConnect = 3000;
    page.findChild<QRadioButton*>("tcp_ip_button")->click();
    page.findChild<T_IPPortTreeWidget*>()->fill(meter);
    page.findChild<QSpinBox*>("timeout_spin_box")->setValue(3000);
    page.findChild<QPushButton*>("cnct_button")->click();
    if (!WaitUntil([&unit] { return !unit.isEmpty(); }, C_ConnectWaitMs)
        || !WaitUntil([&] { return frame->get_frame()->get_unit_state(unit) == C_UnitState_Idle; }, C_ConnectWaitMs)) {
        const auto* result = page.findChild<QLineEdit*>("rezult_edit");
        std::printf("%s\n", result ? qUtf8Printable(result->text()) : "");
        Fail("a unit did not connect");
    }
    return unit;
}

struct S_Idle {
    double CpuShare = 0;         // of one core, %
    double WakeUpsPerSecond = 0; // voluntary context switches
    double InvoluntaryPerSecond = 0;
};

double Ms(const timeval& pTime) { return pTime.tv_sec * 1000.0 + pTime.tv_usec / 1000.0; }

S_Idle Measure(int pSeconds)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    RunFor(pSeconds * 1000);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs =
        Ms(after.ru_utime) - Ms(before.ru_utime) + Ms(after.ru_stime) - Ms(before.ru_stime);
    return {cpuMs / (seconds * 1000.0) * 100.0, static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / seconds,
            static_cast<double>(after.ru_nivcsw - before.ru_nivcsw) / seconds};
}

void Print(const char* pPhase, const S_Idle& pIdle)
{
    std::printf("%-26s %10.3f %14.2f %14.2f\n", pPhase, pIdle.CpuShare, pIdle.WakeUpsPerSecond,
                pIdle.InvoluntaryPerSecond);
}

} // namespace

int main(int pArgc, char** pArgv)
{
    const int seconds = pArgc > 1 ? std::atoi(pArgv[1]) : 30;
    if (seconds <= 0)
        Fail("usage: bench_idle [seconds]");
    // Before any thread of this process: the children are forked.
    std::array<std::unique_ptr<T_MeterProcess>, C_Units> meters;
    for (int i = 0; i < C_Units; ++i)
        meters[static_cast<std::size_t>(i)] = std::make_unique<T_MeterProcess>(i + 1);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        Fail("no temporary work folder");
    qputenv("OVRA_HOME", home.path().toLocal8Bit());
    QApplication application(pArgc, pArgv);
    T_IconKeeper::init();
    QString folderError;
    if (!T_WorkFolder::enter(folderError))
        Fail("the work folder");

    std::printf("bench_idle: the main window over %d s with no unit, then with %d units connected; platform %s\n",
                seconds, C_Units, qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("%-26s %10s %14s %14s\n", "phase", "CPU % core", "wake-ups/s", "involuntary/s");
    {
        T_MainWindow window(QStringLiteral("Ovra-Setup3"), QStringLiteral("1.3.1"), nullptr);
        window.show();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/styles_resources/styles/ZRMeter_Icon.ico")));
        T_VisualManager styles(&application, &window);

        RunFor(C_SettleMs);
        Print("no unit", Measure(seconds));

        for (int i = 0; i < C_Units; ++i)
            ConnectThroughPage(window, i + 1, meters[static_cast<std::size_t>(i)]->Start());
        RunFor(C_SettleMs);
        Print("three units connected", Measure(seconds));
    }
    return 0;
}
