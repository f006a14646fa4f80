#pragma once

#include <QPointer>
#include <QString>
#include <QVector>

#include <cstdint>

class QWidget;

namespace Korvel::GUI {

class T_VersionWidget;

// One release of the program.
struct T_Version {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t patch = 0;
    QString description; // may be empty
    QString date;        // as the history file writes it ("dd.MM.yyyy")

    // "1.3", or "1.3.1" with the patch.
    QString get_version(bool with_patch) const;
};

// The program's version history, loaded once from the compiled-in list, and whether a previous version of
// the program is kept on disk (the folder "old" under the work folder).
class T_VersionManager {
public:
    // The compiled-in history.
    static const QString versions_resource;

    // Makes the (hidden) panel with the parent and loads the history.
    explicit T_VersionManager(QWidget* parent);
    ~T_VersionManager();
    T_VersionManager(const T_VersionManager&) = delete;
    T_VersionManager& operator=(const T_VersionManager&) = delete;

    // True when "old" exists and holds at least one entry.
    bool has_old_version() const;
    // Shows the history over the parent window; the panel blocks the rest of the program until closed.
    void exec_version_widget() const;
    void loading_versions();

    const QVector<T_Version>& get_versions() const { return versions; }
    T_VersionWidget* get_widget() const;

    // The entries of an INI history file in file order; a file that is missing or cannot be read gives none.
    // Numbers keep their low 8 bits; a missing description reads "-", a missing date empty.
    static QVector<T_Version> read_versions(const QString& file);

private:
    QVector<T_Version> versions;
    // A child of the parent when there is one, so it is deleted here unless the parent went first.
    QPointer<T_VersionWidget> widget;
};

} // namespace Korvel::GUI
