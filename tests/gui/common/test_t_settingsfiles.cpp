#include "gui_fixtures.h"
#include "store_fixtures.h"
#include "common/t_settingsfiles.h"
#include "pages/connection/t_ipporttreewidget.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTableWidget>
#include <QTextCodec>

#include <unistd.h>

#include <functional>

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

// A UTF-16 file written anew keeps the permissions the user gave it: one only its owner may read (config.cfg
// may hold the update password) stays so.
TEST_F(SettingsAccess, AConvertedFileKeepsItsPermissions)
{
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {{"config/config.cfg", utf16_with_bom(settings_config_text, false)},
                 {"config/telephone.cfg", utf16_with_bom(QStringLiteral("Дом\r\n+7 900\r\n"), false)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = work_path(c.file);
        ASSERT_TRUE(gui_test::write_whole_file(path, c.bytes));
        const QFile::Permissions owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        ASSERT_TRUE(QFile::setPermissions(path, owner_only));
        T_StartNotes notes;
        T_SettingsFiles::check(QDir(work.path()), notes);
        EXPECT_FALSE(gui_test::whole_file(path).startsWith("\xFF\xFE")) << "written anew";
        EXPECT_EQ(QFile::permissions(path), owner_only);
    }
}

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
