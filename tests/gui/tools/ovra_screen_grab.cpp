// ovra_screen_grab OUTPUT.png [TIMEOUT_SECONDS]
// Waits until something other than the bare background shows on the X screen, lets it settle, and saves
// the whole screen. Exit code 1 when nothing showed in time or the file cannot be written.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

namespace {

bool shows_something(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

QImage grab_screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: ovra_screen_grab OUTPUT.png [TIMEOUT_SECONDS]\n", stderr);
        return 2;
    }
    const qint64 timeout_ms = (argc > 2 ? QByteArray(argv[2]).toInt() : 30) * 1000;

    QElapsedTimer clock;
    clock.start();
    while (!shows_something(grab_screen())) {
        if (clock.elapsed() > timeout_ms) {
            std::fputs("ovra_screen_grab: nothing showed on the screen in time\n", stderr);
            return 1;
        }
        QThread::msleep(200);
    }
    // The first frame may still be half painted.
    QThread::msleep(1000);
    if (!grab_screen().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "ovra_screen_grab: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
