#include "gui_fixtures.h"
#include "store_fixtures.h"
#include "common/t_settingsfiles.h"
#include "pages/connection/t_ipporttreewidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTableWidget>
#include <QTextCodec>

#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Korvel::GUI::T_SettingsFiles;
using Korvel::GUI::T_StartNotes;

namespace {

QByteArray utf16_with_bom(const QString& text, bool big_endian)
{
    QByteArray bytes = big_endian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar symbol : text) {
        const char high = static_cast<char>(symbol.unicode() >> 8);
        const char low = static_cast<char>(symbol.unicode() & 0xFF);
        bytes.append(big_endian ? high : low);
        bytes.append(big_endian ? low : high);
    }
    return bytes;
}

// config.cfg as the program writes it: a site's default passwords and the connection page's group.
const QString settings_config_text = QStringLiteral("[client_default_passwords]\r\nreader=12345678\r\n\r\n"
                                           "[%U041D%U0430%U0441%U0442%U0440%U043E%U0439%U043A%U0438]\r\n"
                                           "method=2\r\nname=\\x41f\\x43e\\x440\\x442\r\n");

QString config_value(const QString& key)
{
    return QSettings(QDir::current().filePath("config/config.cfg"), QSettings::IniFormat).value(key).toString();
}

const QByteArray ip_list_text = "[a]\nname=Alpha\naddr=10.0.0.1\nport=4059\n[b]\nname=Beta\naddr=10.0.0.2\nport=502\n";
// The start of a picture: control bytes, NULs inside a line, a '[' and an '='.
const QByteArray settings_garbage = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445201025b3d7f03");

struct S_CheckCase {
    const char* name;
    const char* file; // under the work folder
    QByteArray bytes;
    // Kept in place: read as it is, or converted; otherwise moved aside whole and named.
    bool kept;
    // What must read from the file afterwards; null when nothing.
    std::function<void()> then;

    friend void PrintTo(const S_CheckCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsCheck : public gui_test::WorkFolderTest, public ::testing::WithParamInterface<S_CheckCase> {};

TEST_P(SettingsCheck, ReadsWhatItCanAndMovesTheRestAsideWhole)
{
    const S_CheckCase& c = GetParam();
    const QString path = work_path(c.file);
    ASSERT_TRUE(gui_test::write_whole_file(path, c.bytes));
    const QByteArray before = gui_test::whole_file(path);

    T_StartNotes notes;
    T_SettingsFiles::check(QDir(work.path()), notes);

    const QStringList aside = QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + ".unreadable-*"});
    if (c.kept) {
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
        EXPECT_TRUE(aside.isEmpty());
        ASSERT_TRUE(QFile::exists(path));
    } else {
        ASSERT_EQ(aside.size(), 1);
        const QString aside_path = QFileInfo(path).dir().filePath(aside.first());
        EXPECT_EQ(gui_test::whole_file(aside_path), before) << "kept whole";
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_EQ(notes.messages.size(), 1);
        EXPECT_TRUE(notes.messages.first().contains(path)) << notes.messages.first().toStdString();
        EXPECT_TRUE(notes.messages.first().contains(aside_path)) << notes.messages.first().toStdString();
    }
    if (c.then)
        c.then();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsCheck,
    ::testing::Values(
        S_CheckCase{"Utf16ConfigKeepsThePasswordGroup", "config/config.cfg",
                    utf16_with_bom(settings_config_text, false), true,
                    [] {
                        EXPECT_EQ(config_value("client_default_passwords/reader"), "12345678");
                        EXPECT_EQ(config_value("Настройки/method"), "2");
                        EXPECT_EQ(config_value("Настройки/name"), "Порт");
                        const QByteArray bytes = gui_test::whole_file("config/config.cfg");
                        EXPECT_FALSE(bytes.contains('\0')) << "written back in the program's own encoding";
                    }},
        S_CheckCase{"Utf16BigEndianConfig", "config/config.cfg", utf16_with_bom(settings_config_text, true), true,
                    [] { EXPECT_EQ(config_value("client_default_passwords/reader"), "12345678"); }},
        S_CheckCase{"Utf16ConnectionsStillListed", "config/ip_connections.cfg",
                    utf16_with_bom(QString::fromLatin1(ip_list_text), false), true,
                    [] {
                        Korvel::GUI::T_IPPortTreeWidget list(nullptr, nullptr);
                        const auto* table = list.findChild<QTableWidget*>();
                        ASSERT_EQ(table->rowCount(), 2);
                        EXPECT_EQ(table->item(0, 0)->text(), "Alpha");
                        EXPECT_EQ(table->item(1, 1)->text(), "10.0.0.2");
                    }},
        S_CheckCase{"ALineOfZeroBytesStaysAsItIs", "config/config.cfg",
                    QByteArray(12, '\0') + "\n" + settings_config_text.toLatin1(), true,
                    [] {
                        EXPECT_EQ(config_value("client_default_passwords/reader"), "12345678");
                        EXPECT_EQ(gui_test::whole_file("config/config.cfg").left(12), QByteArray(12, '\0'));
                    }},
        S_CheckCase{"AStraySectionHeaderStaysAsItIs", "config/config.cfg",
                    "[Лишнее\n" + settings_config_text.toLatin1() + "[Пустое]\n", true,
                    [] { EXPECT_EQ(config_value("client_default_passwords/reader"), "12345678"); }},
        S_CheckCase{"BinaryConnectionsMovedAside", "config/ip_connections.cfg", settings_garbage, false, {}},
        S_CheckCase{"TextWithoutAKeyMovedAside", "config/com_port_list.cfg", "это не настройки\nвовсе\n", false,
                    {}},
        S_CheckCase{"Utf16GarbageMovedAside", "config/config.cfg", QByteArray("\xFF\xFE", 2) + settings_garbage,
                    false, {}},
        S_CheckCase{"Utf16PhoneBookInWindows1251", "config/telephone.cfg",
                    utf16_with_bom(QStringLiteral("Дом\r\n+7 900\r\n\r\n\r\n"), false), true,
                    [] {
                        EXPECT_EQ(gui_test::whole_file("config/telephone.cfg"),
                                  QTextCodec::codecForName("Windows-1251")->fromUnicode("Дом\r\n+7 900\r\n\r\n\r\n"));
                    }},
        S_CheckCase{"BinaryPhoneBookMovedAside", "config/telephone.cfg", settings_garbage, false, {}},
        S_CheckCase{"BinaryOlderConnectionListMovedAside", "ip_connections.txt", settings_garbage, false, {}},
        S_CheckCase{"AnEmptyFileIsRead", "config/config.cfg", QByteArray(), true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class SettingsAccess : public gui_test::WorkFolderTest {};

TEST_F(SettingsAccess, AFileTheUserMayNotReadIsLeftAndNamed)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = work_path("config/config.cfg");
    ASSERT_TRUE(gui_test::write_whole_file(path, settings_config_text.toLatin1()));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    T_StartNotes notes;
    T_SettingsFiles::check(QDir(work.path()), notes);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(notes.messages.size(), 1);
    EXPECT_TRUE(notes.messages.first().contains(path));
    EXPECT_EQ(gui_test::whole_file(path), settings_config_text.toLatin1());
}

// Runs a job on a thread of its own while a folder is watched: each system call of that thread that can put
// bytes into a file or change a file's mode, size or name, or remove it, is held until the watch has looked at
// every file and folder under the folder. A file is thus seen as it appeared there (made, or given its name),
// before another byte goes into it, before any change of its mode and before it goes, whatever the timing; a
// folder as it was made, at the next such call. (A file made without a name, as QSaveFile makes its copy, no
// other user can open until it has one.)
class FolderModeWatch {
public:
    struct S_Seen {
        std::string name;
        mode_t mode;
    };
    enum E_Run { C_Ran, C_NotHeldHere, C_Failed };

    explicit FolderModeWatch(const QString& watched) : folder(QFile::encodeName(watched).toStdString()) {}

    // C_Ran when the job ran with its thread's calls held; C_NotHeldHere, with why, when this system cannot hold
    // them; C_Failed when the watch could not be set up, a failure of the test told at once. The job runs only with
    // its calls held; a watch that fails while it runs ends the process, failed.
    E_Run run(const std::function<void()>& job)
    {
        const int ended = eventfd(0, EFD_CLOEXEC);
        if (ended < 0) {
            ADD_FAILURE() << "eventfd: " << std::strerror(errno);
            return C_Failed;
        }
        std::promise<std::pair<int, int>> listener; // the listener, or -1 and the errno of the refusal
        std::thread writer([&] {
            std::vector<sock_filter> filter = holding_filter();
            const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
            int fd = -1;
            // The filter binds this thread alone, and goes with it.
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
                fd = static_cast<int>(
                    syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
            listener.set_value({fd, fd < 0 ? errno : 0});
            if (fd >= 0)
                job();
        });
        // The writer's end is told by a thread without the filter once the writer is joined: after its job the
        // writer still makes calls of its own as it ends (a sanitizer's among them), which must be passed too, as
        // one refused could end the whole process.
        std::thread joiner([&] {
            writer.join();
            eventfd_write(ended, 1);
        });
        const auto [fd, refusal] = listener.get_future().get();
        E_Run outcome = C_Ran;
        if (fd >= 0) {
            look();
            if (!serve(fd, ended))
                end_failed();
            close(fd);
        } else if (refusal == EINVAL || refusal == ENOSYS || refusal == EBUSY || refusal == EPERM) {
            why = std::string("the system does not hold the calls of a thread here: seccomp: ") +
                  std::strerror(refusal);
            outcome = C_NotHeldHere;
        } else {
            ADD_FAILURE() << "seccomp: " << std::strerror(refusal);
            outcome = C_Failed;
        }
        joiner.join();
        close(ended);
        look();
        return outcome;
    }

    std::vector<S_Seen> seen; // each name (its path under the folder) with each mode it had, once
    int held_calls = 0;
    std::string why; // why the calls are not held here, or why the watch failed

private:
    // A watch that sees nothing for this long has failed; the job it waits on takes a fraction of it.
    static constexpr int C_QuietLimitMs = 120000;

    // Until the writer has ended: each held call goes on once the folder was looked at. False, with why, when the
    // watch failed.
    bool serve(int fd, int ended)
    {
        pollfd waits[2] = {{fd, POLLIN, 0}, {ended, POLLIN, 0}};
        for (;;) {
            const int ready = poll(waits, 2, C_QuietLimitMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                why = ready == 0 ? "the job neither made a call nor ended within " +
                                       std::to_string(C_QuietLimitMs / 1000) + " s"
                                 : std::string("poll: ") + std::strerror(errno);
                return false;
            }
            if ((waits[0].revents & POLLIN) && !pass_held_call(fd))
                return false;
            // A listener whose filter has no thread left hangs up; the end itself comes through ended.
            if (!(waits[0].revents & POLLIN) && (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
                waits[0].fd = -1;
            if (waits[1].revents & POLLIN)
                return true;
        }
    }

    // Looks at the folder, then lets the held call go on. A call that went away (a signal) is no failure.
    bool pass_held_call(int fd)
    {
        seccomp_notif call{};
        if (ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0)
            return errno == ENOENT || errno == EINTR || fail("SECCOMP_IOCTL_NOTIF_RECV");
        look();
        ++held_calls;
        seccomp_notif_resp go_on{};
        go_on.id = call.id;
        go_on.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        return ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, &go_on) == 0 || errno == ENOENT || fail("SECCOMP_IOCTL_NOTIF_SEND");
    }

    // The writer can go on only with its held calls refused (the listener closed), and a sanitized process may
    // end at once, with a success status, on a refused call: the failure is told, then the process ends failed.
    [[noreturn]] void end_failed() const
    {
        ADD_FAILURE() << why << "; the test process ends here";
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }

    bool fail(const char* step)
    {
        why = std::string(step) + ": " + std::strerror(errno);
        return false;
    }

    void look() { look_in(folder, std::string()); }

    void look_in(const std::string& path, const std::string& prefix)
    {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            struct stat state {};
            if (name == "." || name == ".." || fstatat(dirfd(dir), entry->d_name, &state, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISREG(state.st_mode) && !S_ISDIR(state.st_mode))
                continue;
            const mode_t mode = state.st_mode & 07777;
            const std::string shown = prefix + name;
            const auto same = [&](const S_Seen& s) { return s.name == shown && s.mode == mode; };
            if (std::none_of(seen.begin(), seen.end(), same))
                seen.push_back({shown, mode});
            if (S_ISDIR(state.st_mode))
                look_in(path + '/' + name, shown + '/');
        }
        closedir(dir);
    }

    // Holds the calls that write into a file, change its mode, size or name, or remove it; lets every other call
    // pass.
    static std::vector<sock_filter> holding_filter()
    {
        std::vector<long> held = {SYS_write,     SYS_pwrite64,  SYS_writev,    SYS_pwritev,
                                  SYS_pwritev2,  SYS_fchmod,    SYS_fchmodat,  SYS_renameat,
                                  SYS_renameat2, SYS_ftruncate, SYS_fallocate, SYS_linkat,
                                  SYS_sendfile,  SYS_splice,    SYS_copy_file_range, SYS_unlinkat};
#ifdef SYS_chmod
        held.insert(held.end(), {SYS_chmod, SYS_rename, SYS_truncate, SYS_link, SYS_unlink});
#endif
        std::vector<sock_filter> filter = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            // A call of another instruction set numbers its calls otherwise: held whatever it is.
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, native_arch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        for (std::size_t i = 0; i < held.size(); ++i)
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(held[i]),
                                      static_cast<uint8_t>(held.size() - i), 0));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        return filter;
    }

#if defined(__x86_64__)
    static constexpr uint32_t native_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    static constexpr uint32_t native_arch = AUDIT_ARCH_AARCH64;
#endif

    const std::string folder;
};

// Sets the process's umask while it lives.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : former(umask(mask)) {}
    ~ScopedUmask() { umask(former); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    const mode_t former;
};

// A settings file only its owner may read is written anew without a moment in which another user could open
// the copy that takes its place, even under a umask that lets everyone read what the process makes: every
// file that appears beside it is readable by its owner alone from the moment it is made.
TEST_F(SettingsAccess, AConvertedFileIsNeverReadableByOthers)
{
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {{"config/config.cfg", utf16_with_bom(settings_config_text, false)},
                 {"config/telephone.cfg", utf16_with_bom(QStringLiteral("Дом\r\n+7 900\r\n"), false)}};
    const QFile::Permissions owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file) + ", umask " + std::to_string(mask));
            const QString path = work_path(c.file);
            ASSERT_TRUE(gui_test::write_whole_file(path, c.bytes));
            ASSERT_TRUE(QFile::setPermissions(path, owner_only));
            FolderModeWatch watch(work_path("config"));
            T_StartNotes notes;
            {
                const ScopedUmask scoped(mask);
                const auto ran = watch.run([&] { T_SettingsFiles::check(QDir(work.path()), notes); });
                if (ran == FolderModeWatch::C_NotHeldHere)
                    GTEST_SKIP() << watch.why;
                ASSERT_EQ(ran, FolderModeWatch::C_Ran);
            }
            EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
            EXPECT_FALSE(gui_test::whole_file(path).startsWith("\xFF\xFE")) << "written anew";
            EXPECT_GT(watch.held_calls, 0);
            const QString name = QFileInfo(path).fileName();
            EXPECT_TRUE(std::any_of(watch.seen.begin(), watch.seen.end(),
                                    [&](const auto& s) { return QString::fromStdString(s.name) != name; }))
                << "the copy that takes the file's place was seen";
            for (const auto& s : watch.seen)
                EXPECT_EQ(s.mode & 077, 0U) << s.name << " had mode " << std::oct << s.mode;
            EXPECT_EQ(QFile::permissions(path), owner_only);
            ASSERT_TRUE(QFile::remove(path));
        }
    }
}

// ================= the settings kept from other users =================

mode_t mode_of(const QString& path)
{
    struct stat state {};
    return stat(QFile::encodeName(path).constData(), &state) == 0 ? state.st_mode & 07777 : mode_t{07777};
}

// What writes config.cfg first.
enum E_FirstWrite {
    C_Write_StartThenSave,      // the start's check, then a save as the window makes when it closes
    C_Write_SaveAlone,          // a save without the start before it
    C_Write_StartThenQSettings, // the start's check, then QSettings writing on its own as it goes
};

struct S_PrivacyCase {
    const char* name;
    mode_t mask;
    // config/ and config.cfg there before, with every access the umask lets through.
    bool existing;
    E_FirstWrite write;

    friend void PrintTo(const S_PrivacyCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsPrivacy : public gui_test::WorkFolderTest, public ::testing::WithParamInterface<S_PrivacyCase> {};

// config.cfg may hold the update server's and the modules' passwords: whatever the umask and whatever writes it
// first, neither config/ nor config.cfg is ever seen open to the group or to others once the program has touched
// it, and both end their owner's alone (0700, 0600). The lock QSettings holds while it writes names only the
// process and the host.
TEST_P(SettingsPrivacy, TheSettingsFolderAndFileAreNeverOpenToOthers)
{
    const S_PrivacyCase& c = GetParam();
    const QString folder = work_path("config");
    const QString path = work_path("config/config.cfg");
    const mode_t found_folder = 0777 & ~c.mask;
    const mode_t found_file = 0666 & ~c.mask;
    if (c.existing) {
        ASSERT_TRUE(gui_test::write_whole_file(path, settings_config_text.toLatin1()));
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), found_folder), 0);
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), found_file), 0);
    } else {
        ASSERT_TRUE(QDir(work.path()).rmdir("config"));
    }
    const auto save = [&] {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue("group/key", 1);
        if (c.write != C_Write_StartThenQSettings) {
            EXPECT_TRUE(T_SettingsFiles::save(settings, T_SettingsFiles::C_Save_AtEnd));
        }
    };
    FolderModeWatch watch(work.path());
    {
        const ScopedUmask scoped(c.mask);
        const auto ran = watch.run([&] {
            T_StartNotes notes;
            if (c.write != C_Write_SaveAlone)
                T_SettingsFiles::check(QDir(work.path()), notes);
            EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
            save();
        });
        if (ran == FolderModeWatch::C_NotHeldHere)
            GTEST_SKIP() << watch.why;
        ASSERT_EQ(ran, FolderModeWatch::C_Ran);
    }
    EXPECT_GT(watch.held_calls, 0);
    for (const auto& s : watch.seen) {
        const bool as_found = c.existing && ((s.name == "config" && s.mode == found_folder) ||
                                             (s.name == "config/config.cfg" && s.mode == found_file));
        if (!as_found && s.name != "config/config.cfg.lock") {
            EXPECT_EQ(s.mode & 077, 0U) << s.name << " had mode " << std::oct << s.mode;
        }
    }
    EXPECT_EQ(mode_of(folder), 0700U) << std::oct << mode_of(folder);
    EXPECT_EQ(mode_of(path), 0600U) << std::oct << mode_of(path);
    EXPECT_EQ(config_value("group/key"), "1");
    if (c.existing) {
        EXPECT_EQ(config_value("client_default_passwords/reader"), "12345678");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Umasks, SettingsPrivacy,
    ::testing::Values(S_PrivacyCase{"NewUnder000", 0, false, C_Write_StartThenSave},
                      S_PrivacyCase{"NewUnder022", 022, false, C_Write_StartThenSave},
                      S_PrivacyCase{"ExistingUnder000", 0, true, C_Write_StartThenSave},
                      S_PrivacyCase{"ExistingUnder022", 022, true, C_Write_StartThenSave},
                      S_PrivacyCase{"SavedFirstUnder000", 0, false, C_Write_SaveAlone},
                      S_PrivacyCase{"SavedFirstUnder022", 022, false, C_Write_SaveAlone},
                      S_PrivacyCase{"QSettingsAloneUnder000", 0, false, C_Write_StartThenQSettings},
                      S_PrivacyCase{"QSettingsAloneExistingUnder022", 022, true, C_Write_StartThenQSettings}),
    [](const auto& info) { return std::string(info.param.name); });

// ================= a failed save =================

class SettingsSave : public gui_test::WorkFolderTest {
protected:
    QString path() const { return work_path("config/config.cfg"); }
};

// While the program runs a full disk is told in a posted message naming the file; as it ends, on stderr.
TEST_F(SettingsSave, AFullDiskIsToldInAMessageOrOnStderrAtTheEnd)
{
    ASSERT_TRUE(gui_test::write_whole_file(path(), settings_config_text.toLatin1()));
    for (const auto moment : {T_SettingsFiles::C_Save_Running, T_SettingsFiles::C_Save_AtEnd}) {
        SCOPED_TRACE(moment);
        gui_test::MessageAnswer message;
        const gui_test::DebugLines lines;
        bool saved = true;
        {
            // The settings go first: their own last write fails too.
            const gui_test::NoFileGrowth full_disk;
            QSettings settings(path(), QSettings::IniFormat);
            settings.setValue("group/key", "a value longer than nothing");
            saved = T_SettingsFiles::save(settings, moment);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(gui_test::whole_file(path()), settings_config_text.toLatin1()) << "the former file stays";
        const QString told = "Не удалось сохранить настройки в файл " + path();
        if (moment == T_SettingsFiles::C_Save_Running) {
            ASSERT_TRUE(message.wait());
            EXPECT_EQ(message.title, "Ошибка");
            EXPECT_TRUE(message.text.startsWith(told)) << message.text.toStdString();
            EXPECT_TRUE(lines.with(told).isEmpty());
        } else {
            gui_test::wait_until([] { return false; }, 300);
            EXPECT_FALSE(message.answered());
            EXPECT_EQ(lines.with(told).size(), 1) << lines.lines.join('\n').toStdString();
        }
    }
}

// QSettings keeps the error it met reading the former file; a write that landed is no failure.
TEST_F(SettingsSave, AFormerFileQSettingsFoundFaultyIsReplacedWithoutAWord)
{
    ASSERT_TRUE(gui_test::write_whole_file(path(), QByteArray(12, '\0') + "\n[stray\n" + settings_config_text.toLatin1()));
    QSettings settings(path(), QSettings::IniFormat);
    settings.setValue("group/key", 1);
    gui_test::MessageAnswer message;
    EXPECT_TRUE(T_SettingsFiles::save(settings, T_SettingsFiles::C_Save_Running));
    gui_test::wait_until([] { return false; }, 300);
    EXPECT_FALSE(message.answered()) << message.text.toStdString();
    EXPECT_EQ(config_value("client_default_passwords/reader"), "12345678");
    EXPECT_EQ(config_value("group/key"), "1");

    ASSERT_TRUE(gui_test::write_whole_file(path(), QByteArray(12, '\0') + "\n" + settings_config_text.toLatin1()));
    {
        const gui_test::NoFileGrowth full_disk;
        QSettings again(path(), QSettings::IniFormat);
        again.setValue("group/key", 2);
        EXPECT_FALSE(T_SettingsFiles::save(again, T_SettingsFiles::C_Save_Running));
    }
    ASSERT_TRUE(message.wait());
    EXPECT_TRUE(message.text.contains(path()));
}

} // namespace
