/*
 * Loads the program's version history from the compiled-in INI resource into versions once, at
 * construction. It shows the history in a T_VersionWidget that is created hidden and empty and is
 * filled only when exec_version_widget shows it. It also reports whether a kept previous version
 * exists by looking into the buf_name folder under the current directory.
 */
#include "pages/update/t_versionmanager.h"

#include "common/gui_constants.h"
#include "pages/update/t_versionwidget.h"

#include <QDebug>
#include <QDir>
#include <QSettings>
#include <QWidget>

namespace Korvel::GUI {

namespace {
const QString versions_array = QStringLiteral("versions");
const QString version_ok_text = QStringLiteral("ОК");
constexpr unsigned version_number_mask = 0xFF;

// A missing key reads 0, and the mask keeps the low 8 bits, so 257 becomes 1 and 300 becomes 44.
uint8_t version_number(const QSettings& settings, const QString& key)
{
    return static_cast<uint8_t>(settings.value(key, 0).toUInt() & version_number_mask);
}
} // namespace

const QString T_VersionManager::versions_resource = QStringLiteral(":/file_resources/versions/versions.dat");

QString T_Version::get_version(bool with_patch) const
{
    QString text = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (with_patch)
        text += QLatin1Char('.') + QString::number(patch);
    return text;
}

T_VersionManager::T_VersionManager(QWidget* parent)
    : widget(new T_VersionWidget(parent, {}, version_ok_text))
{
    loading_versions();
}

T_VersionManager::~T_VersionManager()
{
    // The QPointer is null if the parent already deleted the widget, and deleting null does
    // nothing.
    delete widget.data();
}

T_VersionWidget* T_VersionManager::get_widget() const
{
    return widget.data();
}

bool T_VersionManager::has_old_version() const
{
    // The path is relative to the process's current directory. An existing but empty folder counts
    // as no kept version, while hidden and system entries do count.
    const QDir old(QDir::current().filePath(buf_name));
    return old.exists()
           && !old.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

void T_VersionManager::exec_version_widget() const
{
    if (!widget)
        return;
    qDebug() << " Вывожу на экран виджет отображения истории версий";
    widget->set_modal(true);
    widget->show(C_WidgetPos_ParentCenter, versions, version_ok_text);
}

void T_VersionManager::loading_versions()
{
    versions = read_versions(versions_resource);
}

// The file is UTF-8 (the history's descriptions are read as such, whatever the locale's code page).
QVector<T_Version> T_VersionManager::read_versions(const QString& file)
{
    QVector<T_Version> read;
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const int size = settings.beginReadArray(versions_array);
    // size is 0 when the array or the file is absent, so the loop adds nothing.
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        T_Version version;
        version.major = version_number(settings, QStringLiteral("major"));
        version.minor = version_number(settings, QStringLiteral("minor"));
        version.patch = version_number(settings, QStringLiteral("patch"));
        version.description = settings.value(QStringLiteral("description"), QStringLiteral("-")).toString();
        version.date = settings.value(QStringLiteral("date"), QString()).toString();
        qDebug() << version.description;
        read.push_back(version);
    }
    settings.endArray();
    return read;
}

} // namespace Korvel::GUI
