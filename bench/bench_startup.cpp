// How long the program takes from its process's start to its main window mapped on the X screen, and to that
// window first painted, beside a minimal Qt 5 main window (bench_startup_anchor) started the same way. Each round
// starts the anchor and then each program in turn, each in a work folder of its own (a warm-up round first, not
// counted, so every counted start finds its work folder made, as a user's second start does), and watches the X
// server for the map of a top-level window whose title begins as the program's main window's does, then samples
// rows of the screen over it until they differ from the bare background; the program is then ended.
// Prints per program the median and the range of its times, and the median and the range of its time divided by
// the anchor's of the same round: a loaded machine slows both of a round alike. Nothing is asserted; it fails only
// when a window does not map or paint within a minute or a program ends by itself.
//
// Run under Xvfb from a Release build (see README); the programs default to the Ovra-Setup3 of this build, and
// another build's (an older commit's, say) may be named to time both in the same rounds:
//
//     xvfb-run -a -s "-screen 0 1280x1024x24" bench_startup [rounds [PROGRAM ...]]     (default 15 rounds)

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using T_Clock = std::chrono::steady_clock;

constexpr int C_WaitMs = 60000;
constexpr size_t C_Rows = 16;
constexpr useconds_t C_PaintPollUs = 5000;
const char* const C_ProgramTitle = "Ovra-Setup3 Ver: ";
const char* const C_AnchorTitle = "bench_startup_anchor";

[[noreturn]] void Fail(const std::string& pWhat)
{
    std::fprintf(stderr, "FAILED: %s\n", pWhat.c_str());
    std::exit(1);
}

struct T_FreeReply {
    void operator()(void* pReply) const { std::free(pReply); }
};
template <class T>
using T_Reply = std::unique_ptr<T, T_FreeReply>;

// The X server as seen from the root window: every top-level window that maps is reported.
class T_Screen {
public:
    T_Screen()
        : pvConnection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(pvConnection))
            Fail("no X display (run under xvfb-run)");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(pvConnection)).data;
        pvRoot = screen->root;
        pvWidth = screen->width_in_pixels;
        pvHeight = screen->height_in_pixels;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(pvConnection, pvRoot, XCB_CW_EVENT_MASK, &mask);
        pvNetName = Atom("_NET_WM_NAME");
        pvUtf8 = Atom("UTF8_STRING");
        Drain();
    }
    ~T_Screen() { xcb_disconnect(pvConnection); }
    T_Screen(const T_Screen&) = delete;
    T_Screen& operator=(const T_Screen&) = delete;

    // Forgets what was reported so far (the windows of a program already ended).
    void Drain()
    {
        free(xcb_get_input_focus_reply(pvConnection, xcb_get_input_focus(pvConnection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(pvConnection))
            std::free(event);
    }

    // Rows of the screen sampled across it, as they are before a start: the bare background.
    void SampleBackground() { pvBackground = Rows(); }

    // Waits for the map of a top-level window whose title begins with pTitle; the moment it was reported and the
    // window, or none when pChild ended first or the wait ran out.
    std::optional<std::pair<T_Clock::time_point, xcb_window_t>> WaitForMap(const std::string& pTitle, pid_t pChild)
    {
        const T_Clock::time_point deadline = T_Clock::now() + std::chrono::milliseconds(C_WaitMs);
        pollfd watched{xcb_get_file_descriptor(pvConnection), POLLIN, 0};
        while (T_Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(pvConnection)) {
                const T_Clock::time_point seen = T_Clock::now();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                std::free(event);
                if (mapped && Title(window).rfind(pTitle, 0) == 0)
                    return std::pair{seen, window};
            }
            if (xcb_connection_has_error(pvConnection))
                Fail("the X connection broke");
            if (waitpid(pChild, nullptr, WNOHANG) == pChild)
                return std::nullopt;
            poll(&watched, 1, 100);
        }
        return std::nullopt;
    }

    // Waits until the sampled rows differ from the background somewhere over the window; the moment they did, or
    // none when pChild ended first or the wait ran out.
    std::optional<T_Clock::time_point> WaitForPaint(xcb_window_t pWindow, pid_t pChild)
    {
        const T_Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(pvConnection, xcb_get_geometry(pvConnection, pWindow), nullptr));
        const T_Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
            pvConnection, xcb_translate_coordinates(pvConnection, pWindow, pvRoot, 0, 0), nullptr));
        if (!geometry || !place)
            return std::nullopt;
        const int left = std::max<int>(place->dst_x, 0);
        const int right = std::min<int>(place->dst_x + geometry->width, pvWidth);
        const int top = place->dst_y;
        const int bottom = place->dst_y + geometry->height;
        const T_Clock::time_point deadline = T_Clock::now() + std::chrono::milliseconds(C_WaitMs);
        while (T_Clock::now() < deadline) {
            const std::vector<std::vector<uint8_t>> now = Rows();
            for (size_t row = 0; row < now.size(); ++row) {
                const int y = RowY(row);
                if (y < top || y >= bottom || now[row].size() != pvBackground[row].size())
                    continue;
                const size_t bytes = now[row].size() / static_cast<size_t>(pvWidth);
                if (!std::equal(now[row].begin() + left * bytes, now[row].begin() + right * bytes,
                                pvBackground[row].begin() + left * bytes))
                    return T_Clock::now();
            }
            if (waitpid(pChild, nullptr, WNOHANG) == pChild)
                return std::nullopt;
            usleep(C_PaintPollUs);
        }
        return std::nullopt;
    }

private:
    xcb_atom_t Atom(const char* pName)
    {
        const T_Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            pvConnection, xcb_intern_atom(pvConnection, 0, static_cast<uint16_t>(std::strlen(pName)), pName),
            nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    std::string Title(xcb_window_t pWindow)
    {
        const std::pair<xcb_atom_t, xcb_atom_t> names[] = {{pvNetName, pvUtf8}, {XCB_ATOM_WM_NAME, XCB_ATOM_STRING}};
        for (const auto& [name, type] : names) {
            const T_Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                pvConnection, xcb_get_property(pvConnection, 0, pWindow, name, type, 0, 256), nullptr));
            if (reply && xcb_get_property_value_length(reply.get()) > 0)
                return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   static_cast<size_t>(xcb_get_property_value_length(reply.get())));
        }
        return std::string();
    }

    int RowY(size_t pRow) const { return static_cast<int>((2 * pRow + 1) * static_cast<size_t>(pvHeight) / (2 * C_Rows)); }

    std::vector<std::vector<uint8_t>> Rows()
    {
        std::vector<std::vector<uint8_t>> rows;
        for (size_t row = 0; row < C_Rows; ++row) {
            const T_Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
                pvConnection,
                xcb_get_image(pvConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, pvRoot, 0, static_cast<int16_t>(RowY(row)),
                              static_cast<uint16_t>(pvWidth), 1, ~0u),
                nullptr));
            if (!image)
                Fail("cannot read the screen");
            const uint8_t* data = xcb_get_image_data(image.get());
            rows.emplace_back(data, data + xcb_get_image_data_length(image.get()));
        }
        return rows;
    }

    xcb_connection_t* pvConnection;
    xcb_window_t pvRoot = XCB_WINDOW_NONE;
    int pvWidth = 0;
    int pvHeight = 0;
    std::vector<std::vector<uint8_t>> pvBackground;
    xcb_atom_t pvNetName = XCB_ATOM_NONE;
    xcb_atom_t pvUtf8 = XCB_ATOM_NONE;
};

// The milliseconds from a start to the main window mapped and to it painted.
struct T_Start {
    double MappedMs = 0;
    double PaintedMs = 0;
};

// One program to start, its main window's title and its own work folder, and the times of its counted starts.
struct T_Program {
    std::string Path;
    std::string Title;
    std::string Home;
    std::vector<T_Start> Starts;
};

std::string MakeHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_startup.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        Fail("cannot make a work folder");
    if (mkdir((pattern + "/runtime").c_str(), 0700) != 0)
        Fail("cannot make a runtime folder");
    return pattern;
}

// The environment of a start: the X display of this process, the program's own work folder.
std::vector<std::string> Environment(const T_Program& pProgram)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (name != "QT_QPA_PLATFORM" && name != "WAYLAND_DISPLAY" && name != "OVRA_HOME" && name != "XDG_RUNTIME_DIR")
            entries.push_back(text);
    }
    entries.push_back("QT_QPA_PLATFORM=xcb");
    entries.push_back("OVRA_HOME=" + pProgram.Home + "/work");
    entries.push_back("XDG_RUNTIME_DIR=" + pProgram.Home + "/runtime");
    return entries;
}

// Starts the program, waits for its main window to map and to paint, and ends it.
T_Start TimeOneStart(T_Screen& pScreen, const T_Program& pProgram)
{
    std::vector<std::string> environment = Environment(pProgram);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = pProgram.Path;
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pScreen.Drain();
    pScreen.SampleBackground();
    pid_t child = 0;
    const T_Clock::time_point started = T_Clock::now();
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        Fail("cannot start " + path);
    const auto mapped = pScreen.WaitForMap(pProgram.Title, child);
    const std::optional<T_Clock::time_point> painted =
        mapped ? pScreen.WaitForPaint(mapped->second, child) : std::nullopt;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (!painted)
        Fail(path + ": no main window mapped and painted (it ended, or a minute went by)");
    const auto ms = [&](T_Clock::time_point pMoment) {
        return std::chrono::duration<double, std::milli>(pMoment - started).count();
    };
    return {ms(mapped->first), ms(*painted)};
}

double Median(std::vector<double> pValues)
{
    std::sort(pValues.begin(), pValues.end());
    const size_t half = pValues.size() / 2;
    return pValues.size() % 2 ? pValues[half] : (pValues[half - 1] + pValues[half]) / 2;
}

void Print(const char* pLabel, const std::vector<double>& pValues, const char* pUnit)
{
    const auto [low, high] = std::minmax_element(pValues.begin(), pValues.end());
    std::printf("  %-16s median %8.2f%s  (%.2f to %.2f)\n", pLabel, Median(pValues), pUnit, *low, *high);
}

// One figure of every counted start, and of every start divided by the anchor's of its round.
void PrintFigure(const char* pName, double T_Start::*pFigure, const T_Program& pProgram, const T_Program* pAnchor)
{
    std::vector<double> times;
    std::vector<double> ratios;
    for (size_t i = 0; i < pProgram.Starts.size(); ++i) {
        times.push_back(pProgram.Starts[i].*pFigure);
        if (pAnchor)
            ratios.push_back(pProgram.Starts[i].*pFigure / (pAnchor->Starts[i].*pFigure));
    }
    Print((std::string(pName) + " time").c_str(), times, " ms");
    if (pAnchor)
        Print((std::string(pName) + " ratio").c_str(), ratios, "   ");
}

} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (rounds < 1)
        Fail("usage: bench_startup [rounds [PROGRAM ...]]");
    const std::filesystem::path here = std::filesystem::canonical("/proc/self/exe").parent_path();

    T_Program anchor{(here / "bench_startup_anchor").string(), C_AnchorTitle, MakeHome(), {}};
    std::vector<T_Program> programs;
    for (int i = 2; i < argc; ++i)
        programs.push_back({std::filesystem::absolute(argv[i]).string(), C_ProgramTitle, MakeHome(), {}});
    if (programs.empty())
        programs.push_back({OVRA_PROGRAM, C_ProgramTitle, MakeHome(), {}});

    T_Screen screen;
    for (int round = -1; round < rounds; ++round) {
        const T_Start anchor_start = TimeOneStart(screen, anchor);
        for (T_Program& program : programs) {
            const T_Start start = TimeOneStart(screen, program);
            if (round >= 0)
                program.Starts.push_back(start);
        }
        if (round >= 0)
            anchor.Starts.push_back(anchor_start);
    }

    std::printf("start to the main window mapped and painted, %d rounds\n", rounds);
    std::printf("%s (a minimal Qt 5 main window)\n", anchor.Path.c_str());
    PrintFigure("mapped", &T_Start::MappedMs, anchor, nullptr);
    PrintFigure("painted", &T_Start::PaintedMs, anchor, nullptr);
    for (const T_Program& program : programs) {
        std::printf("%s\n", program.Path.c_str());
        PrintFigure("mapped", &T_Start::MappedMs, program, &anchor);
        PrintFigure("painted", &T_Start::PaintedMs, program, &anchor);
    }
    for (const T_Program& program : programs)
        std::filesystem::remove_all(program.Home);
    std::filesystem::remove_all(anchor.Home);
    return 0;
}
