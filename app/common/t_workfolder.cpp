/*
 * Prepares the per-user work folder and checks its reference files. enter creates the folder and
 * its informer folder, copies in whichever shipped reference files are missing and makes the
 * folder current. check_files then loads each reference file with the meter library's own reader;
 * a file that fails is moved aside and copied again from the resources, and a note for the start
 * messages says whether that worked. copy_missing skips every file that is already present;
 * restore_damaged replaces only a file that fails to load.
 */
#include "common/t_workfolder.h"

#include "common/t_settingsfiles.h"
#include "reference/zr_supportsys_defsets.h"
#include "reference/zr_supportsys_obisref.h"
#include "zr_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Korvel::GUI {

namespace {

const QString informer_damaged_reason = QStringLiteral("damaged");
const QString informer_restored_txt = QStringLiteral(
    "Справочный файл %1 был пуст или повреждён. Он сохранён как %2, а на его месте снова файл, поставляемый с "
    "программой.");
const QString informer_not_restored_txt =
    QStringLiteral("Справочный файл %1 пуст или повреждён, а заменить его файлом, поставляемым с программой, не "
                   "удалось.");

// Copies out of the resources are read-only; the user may replace the file later.
bool copy_shipped_file(const QString& shipped, const QString& copy)
{
    // QFile::copy refuses a target that already exists, so restore_damaged moves the damaged file
    // aside before copying.
    if (!QFile::copy(shipped, copy))
        return false;
    // Files copied out of Qt resources keep their read-only permission; resetting it lets the
    // owner write, move or replace the file later.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

// Read as the meter library reads it at every connection; a file it refuses or reads without one entry is
// no reference.
bool reference_file_loads(const QFileInfo& file)
{
    using namespace Korvel::Elmeter;
    Korvel::System::TError error;
    const std::wstring path = file.absoluteFilePath().toStdWString();
    // An empty file fails for every name, including names that no reader below checks.
    if (file.size() == 0)
        return false;
    if (file.fileName() == QLatin1String("obisref.dat")) {
        TSPS_ObisReference reference;
        return reference.LoadFromFile(error, path) && !reference.Items.empty();
    }
    if (file.fileName() == QLatin1String("cmddefset.dat")) {
        TSPS_DefSet sets;
        return sets.LoadFromTextFile(error, path) && !sets.AllSets.empty();
    }
    if (file.fileName() == QLatin1String("eventref.dat")) {
        TSPS_EventCodeReference events;
        // The event reader takes the folder, with a trailing slash, rather than the file's path.
        return events.Init((file.absolutePath() + QLatin1Char('/')).toStdWString()) && !events.Items.empty();
    }
    // A file with any other name that is not empty passes without being read.
    return true;
}

} // namespace

const QString T_WorkFolder::informer_name = QStringLiteral("informer");
const QString T_WorkFolder::informer_resource_dir = QStringLiteral(":/informer_resources/informer");

QString T_WorkFolder::path()
{
    // A non-empty OVRA_HOME wins and is made absolute against the current folder, e.g. "work"
    // started in /home/u gives /home/u/work.
    const QString home = qEnvironmentVariable("OVRA_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ovra-Setup3");
}

bool T_WorkFolder::enter(QString& error_text)
{
    const QDir work(path());
    const QString informer = work.filePath(informer_name);
    // mkpath creates the work folder and informer in one step and also succeeds when both already
    // exist.
    if (!QDir().mkpath(informer)) {
        error_text = QStringLiteral("Не удалось создать рабочую папку программы: %1").arg(informer);
        return false;
    }
    // The files are copied before the folder becomes current, so a failed copy returns with the
    // current folder unchanged.
    if (!copy_missing(informer_resource_dir, informer, error_text))
        return false;
    if (!QDir::setCurrent(work.absolutePath())) {
        error_text = QStringLiteral("Не удалось перейти в рабочую папку программы: %1").arg(work.absolutePath());
        return false;
    }
    return true;
}

void T_WorkFolder::check_files(T_StartNotes& notes)
{
    const QDir work(path());
    // The reference files are checked before the settings files, and both add their messages to
    // the same notes.
    restore_damaged(informer_resource_dir, work.filePath(informer_name), notes);
    T_SettingsFiles::check(work, notes);
}

bool T_WorkFolder::copy_missing(const QString& source_dir, const QString& target_dir, QString& error_text)
{
    const QDir source(source_dir);
    const QDir target(target_dir);
    for (const QFileInfo& file : source.entryInfoList(QDir::Files)) {
        const QString copy = target.filePath(file.fileName());
        // A file already present is skipped even if damaged; check_files looks at it later.
        if (QFileInfo::exists(copy))
            continue;
        if (!copy_shipped_file(file.absoluteFilePath(), copy)) {
            error_text = QStringLiteral("Не удалось скопировать справочный файл в %1").arg(copy);
            return false;
        }
    }
    return true;
}

void T_WorkFolder::restore_damaged(const QString& source_dir, const QString& target_dir, T_StartNotes& notes)
{
    const QDir target(target_dir);
    for (const QFileInfo& shipped : QDir(source_dir).entryInfoList(QDir::Files)) {
        const QFileInfo file(target.filePath(shipped.fileName()));
        // A missing file is left to copy_missing, so only a present file that fails to load is
        // replaced here.
        if (!file.isFile() || reference_file_loads(file))
            continue;
        const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
        const QString aside = T_SettingsFiles::move_aside(file.absoluteFilePath(), informer_damaged_reason);
        // If the move fails, the damaged file stays and no copy is tried; if the copy fails after
        // the move, no file is left at that path. In both cases the note reports that restoring
        // failed.
        if (aside.isEmpty() || !copy_shipped_file(shipped.absoluteFilePath(), file.absoluteFilePath()))
            notes.messages << informer_not_restored_txt.arg(shown);
        else
            notes.messages << informer_restored_txt.arg(shown, QDir::toNativeSeparators(aside));
    }
}

} // namespace Korvel::GUI
