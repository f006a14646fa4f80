#include "gui_fixtures.h"
#include "common/t_workfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using Korvel::GUI::T_WorkFolder;

namespace {

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class WorkFolder : public gui_test::WorkFolderTest {};

TEST_F(WorkFolder, FollowsOvraHomeElseTheUserDataLocation)
{
    EXPECT_EQ(T_WorkFolder::path(), QDir(qEnvironmentVariable("OVRA_HOME")).absolutePath());
    const QByteArray home = qgetenv("OVRA_HOME");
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
    EXPECT_TRUE(QDir(home + "/informer").exists());
}

TEST_F(WorkFolder, EnterFailsWithATextWhenTheFolderCannotBeMade)
{
    ASSERT_TRUE(write_file(work_path("blocker"), "a file where a folder should be"));
    qputenv("OVRA_HOME", work_path("blocker/home").toUtf8());
    QString error;
    EXPECT_FALSE(T_WorkFolder::enter(error));
    EXPECT_TRUE(error.contains("blocker/home")) << error.toStdString();
    EXPECT_EQ(QDir::currentPath(), work.path());
}

TEST_F(WorkFolder, CopiesMissingReferenceFilesAndKeepsThoseThere)
{
    ASSERT_TRUE(QDir(work.path()).mkpath("shipped"));
    ASSERT_TRUE(QDir(work.path()).mkpath("informer"));
    ASSERT_TRUE(write_file(work_path("shipped/obisref.dat"), "shipped obis"));
    ASSERT_TRUE(write_file(work_path("shipped/eventref.dat"), "shipped events"));
    ASSERT_TRUE(write_file(work_path("informer/eventref.dat"), "user's events"));

    QString error;
    ASSERT_TRUE(T_WorkFolder::copy_missing(work_path("shipped"), work_path("informer"), error));
    EXPECT_EQ(read_file(work_path("informer/obisref.dat")), "shipped obis");
    EXPECT_EQ(read_file(work_path("informer/eventref.dat")), "user's events");
    EXPECT_TRUE(QFileInfo(work_path("informer/obisref.dat")).isWritable());
}

TEST_F(WorkFolder, CompiledInReferenceFilesAllLand)
{
    QString error;
    ASSERT_TRUE(T_WorkFolder::copy_missing(T_WorkFolder::informer_resource_dir, work.path(), error));
    for (const QString& name : QDir(T_WorkFolder::informer_resource_dir).entryList(QDir::Files))
        EXPECT_EQ(read_file(work_path(name)), read_file(T_WorkFolder::informer_resource_dir + "/" + name));
}

} // namespace
