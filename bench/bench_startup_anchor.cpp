// The anchor of bench_startup: a minimal Qt 5 main window, shown as the program shows its own, then left to
// the event loop until it is ended.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bench_startup_anchor"));
    window.resize(1050, 800);
    window.show();
    return QApplication::exec();
}
