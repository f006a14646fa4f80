#include "common/t_workfolder.h"

#include "common/t_settingsfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Korvel::GUI {

const QString T_WorkFolder::informer_name = QStringLiteral("informer");
const QString T_WorkFolder::informer_resource_dir = QStringLiteral(":/informer_resources/informer");

QString T_WorkFolder::path()
{
    const QString home = qEnvironmentVariable("OVRA_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ovra-Setup3");
}

bool T_WorkFolder::enter(QString& error_text)
{
    const QDir work(path());
    const QString informer = work.filePath(informer_name);
    if (!QDir().mkpath(informer)) {
        error_text = QStringLiteral("Не удалось создать рабочую папку программы: %1").arg(informer);
        return false;
    }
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
    T_SettingsFiles::check(QDir(path()), notes);
}

bool T_WorkFolder::copy_missing(const QString& source_dir, const QString& target_dir, QString& error_text)
{
    const QDir source(source_dir);
    const QDir target(target_dir);
    for (const QFileInfo& file : source.entryInfoList(QDir::Files)) {
        const QString copy = target.filePath(file.fileName());
        if (QFileInfo::exists(copy))
            continue;
        if (!QFile::copy(file.absoluteFilePath(), copy)) {
            error_text = QStringLiteral("Не удалось скопировать справочный файл в %1").arg(copy);
            return false;
        }
        // Copies out of the resources are read-only; the user may replace the file later.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

} // namespace Korvel::GUI
