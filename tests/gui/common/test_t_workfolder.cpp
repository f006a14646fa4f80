/*
 * Checks how the program chooses, creates and fills its work folder. path follows the OVRA_HOME
 * variable when it is set, else the user data location. enter creates the folder with its informer
 * subfolder and makes it current. copy_missing adds shipped reference files without overwriting
 * any. restore_damaged replaces reference files that fail to load, keeps the old copy beside them
 * and reports each in the start notes. Every test runs inside the fixture's temporary work folder.
 */
#include "gui_fixtures.h"
#include "common/t_settingsfiles.h"
#include "common/t_workfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using Korvel::GUI::T_StartNotes;
using Korvel::GUI::T_WorkFolder;

namespace {

class WorkFolder : public gui_test::WorkFolderTest {};

TEST_F(WorkFolder, FollowsOvraHomeElseTheUserDataLocation)
{
    // The fixture sets OVRA_HOME, and path returns it as an absolute path.
    EXPECT_EQ(T_WorkFolder::path(), QDir(qEnvironmentVariable("OVRA_HOME")).absolutePath());
    const QByteArray home = qgetenv("OVRA_HOME");
    // With the variable unset, the folder is the generic data location plus a fixed subfolder. The
    // variable is restored afterwards so later tests keep their folder.
    qunsetenv("OVRA_HOME");
    EXPECT_EQ(T_WorkFolder::path(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Ovra-Setup3");
    qputenv("OVRA_HOME", home);
}

TEST_F(WorkFolder, EnterMakesTheFolderCurrent)
{
    const QString home = work_path("home/nested");
    qputenv("OVRA_HOME", home.toUtf8());
    QString error;
    ASSERT_TRUE(T_WorkFolder::enter(error)) << error.toStdString();
    EXPECT_EQ(QDir::currentPath(), home);
    // nested shows that missing parent folders are created too, and informer is made inside the
    // new folder.
    EXPECT_TRUE(QDir(home + "/informer").exists());
}

TEST_F(WorkFolder, EnterFailsWithATextWhenTheFolderCannotBeMade)
{
    // A plain file named blocker makes it impossible to create blocker/home.
    ASSERT_TRUE(gui_test::write_whole_file(work_path("blocker"), "a file where a folder should be"));
    qputenv("OVRA_HOME", work_path("blocker/home").toUtf8());
    QString error;
    EXPECT_FALSE(T_WorkFolder::enter(error));
    EXPECT_TRUE(error.contains("blocker/home")) << error.toStdString();
    // On failure the current folder stays where it was.
    EXPECT_EQ(QDir::currentPath(), work.path());
}

TEST_F(WorkFolder, CopiesMissingReferenceFilesAndKeepsThoseThere)
{
    ASSERT_TRUE(QDir(work.path()).mkpath("shipped"));
    ASSERT_TRUE(QDir(work.path()).mkpath("informer"));
    ASSERT_TRUE(gui_test::write_whole_file(work_path("shipped/obisref.dat"), "shipped obis"));
    ASSERT_TRUE(gui_test::write_whole_file(work_path("shipped/eventref.dat"), "shipped events"));
    // The user's eventref.dat already exists, so only obisref.dat may be copied.
    ASSERT_TRUE(gui_test::write_whole_file(work_path("informer/eventref.dat"), "user's events"));

    QString error;
    ASSERT_TRUE(T_WorkFolder::copy_missing(work_path("shipped"), work_path("informer"), error));
    EXPECT_EQ(gui_test::whole_file(work_path("informer/obisref.dat")), "shipped obis");
    EXPECT_EQ(gui_test::whole_file(work_path("informer/eventref.dat")), "user's events");
    // The copy must end up writable, which matters when the source is a read-only resource, as in
    // the next test.
    EXPECT_TRUE(QFileInfo(work_path("informer/obisref.dat")).isWritable());
}

TEST_F(WorkFolder, CompiledInReferenceFilesAllLand)
{
    QString error;
    ASSERT_TRUE(T_WorkFolder::copy_missing(T_WorkFolder::informer_resource_dir, work.path(), error));
    // Every file in the resource folder must arrive byte for byte in the empty work folder.
    for (const QString& name : QDir(T_WorkFolder::informer_resource_dir).entryList(QDir::Files))
        EXPECT_EQ(gui_test::whole_file(work_path(name)), gui_test::whole_file(T_WorkFolder::informer_resource_dir + "/" + name));
}

QByteArray shipped_bytes(const QString& name)
{
    return gui_test::whole_file(T_WorkFolder::informer_resource_dir + "/" + name);
}

struct S_DamageCase {
    const char* name;
    const char* file;
    QByteArray bytes;
};

class DamagedReference : public gui_test::WorkFolderTest, public ::testing::WithParamInterface<S_DamageCase> {};

// A reference file its reader refuses or reads without an entry is put aside whole and shipped again; the
// others, the user's own scaler cache among them, stay as they are.
TEST_P(DamagedReference, IsMovedAsideAndShippedAgain)
{
    const S_DamageCase& c = GetParam();
    QString error;
    ASSERT_TRUE(T_WorkFolder::copy_missing(T_WorkFolder::informer_resource_dir, work.path(), error));
    ASSERT_TRUE(gui_test::write_whole_file(work_path(c.file), c.bytes));
    // The user's own reference that loads, and a cache that no reader here knows.
    const QByteArray own_obis = shipped_bytes("obisref.dat") + "\r\n# дополнено пользователем\r\n";
    if (QString(c.file) != "obisref.dat") {
        ASSERT_TRUE(gui_test::write_whole_file(work_path("obisref.dat"), own_obis));
    }
    ASSERT_TRUE(gui_test::write_whole_file(work_path("ZRC1.imc"), "not a cache at all"));

    T_StartNotes notes;
    T_WorkFolder::restore_damaged(T_WorkFolder::informer_resource_dir, work.path(), notes);

    EXPECT_EQ(gui_test::whole_file(work_path(c.file)), shipped_bytes(c.file));
    // The set-aside copy is named after the file with a .damaged- suffix. Exactly one must exist,
    // holding the damaged bytes.
    const QStringList aside = QDir(work.path()).entryList({QString(c.file) + ".damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(gui_test::whole_file(work_path(aside.first())), c.bytes);
    ASSERT_EQ(notes.messages.size(), 1);
    // The single note names both the damaged path and the name it was moved to.
    EXPECT_TRUE(notes.messages.first().contains(work_path(c.file))) << notes.messages.first().toStdString();
    EXPECT_TRUE(notes.messages.first().contains(aside.first())) << notes.messages.first().toStdString();

    if (QString(c.file) != "obisref.dat") {
        EXPECT_EQ(gui_test::whole_file(work_path("obisref.dat")), own_obis);
    }
    EXPECT_EQ(gui_test::whole_file(work_path("ZRC1.imc")), "not a cache at all");
    // Only one file in the whole folder is set aside, so neither the edited obis file nor the
    // cache was treated as damaged.
    EXPECT_EQ(QDir(work.path()).entryList({"*.damaged-*"}).size(), 1);
}

// Damage comes as an empty file, bytes the reader rejects, or readable text with no entry, spread
// over obisref.dat, cmddefset.dat and eventref.dat; not every file gets every kind.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedReference,
    ::testing::Values(S_DamageCase{"EmptyObisNames", "obisref.dat", QByteArray()},
                      S_DamageCase{"GarbledObisNames", "obisref.dat", QByteArray::fromHex("00ff135b5d3d0a7b7b7b")},
                      S_DamageCase{"ObisNamesWithoutAnEntry", "obisref.dat", "# только комментарий\r\n"},
                      S_DamageCase{"EmptyReadingSets", "cmddefset.dat", QByteArray()},
                      S_DamageCase{"ReadingSetsWithoutAnEntry", "cmddefset.dat", "# нет наборов\n[Неизвестно]\n"},
                      S_DamageCase{"GarbledEvents", "eventref.dat", QByteArray::fromHex("7b7b7b00ff")},
                      S_DamageCase{"EventsWithoutAnEntry", "eventref.dat", "# нет событий\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkFolder, ShippedReferenceFilesAreLeftAlone)
{
    QString error;
    ASSERT_TRUE(T_WorkFolder::copy_missing(T_WorkFolder::informer_resource_dir, work.path(), error));
    T_StartNotes notes;
    T_WorkFolder::restore_damaged(T_WorkFolder::informer_resource_dir, work.path(), notes);
    // The shipped files all load, so no note is written and nothing is set aside, which keeps the
    // file count equal to the shipped count.
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(),
              QDir(T_WorkFolder::informer_resource_dir).entryList(QDir::Files).size());
}

} // namespace
