#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

class QDir;

namespace Korvel::System {
class TLog;
}

namespace Korvel::GUI {

// What the start found wrong in the work folder and what it did about it: told to the user once, in one
// message, and written to the application log.
struct T_StartNotes {
    // Each told to the user and logged.
    QStringList messages;
    // Logged only.
    QStringList log_lines;
};

// The user's settings files: none that the program cannot read is replaced without a word, and a save that
// fails is told. Static operations only.
class T_SettingsFiles {
public:
    T_SettingsFiles() = delete;

    // Whether a message box can still show when a save fails: not once the program ends.
    enum E_SaveMoment { C_Save_Running, C_Save_AtEnd };

    // config/ under the work folder, and config.cfg in it, which may hold passwords, are their owner's alone:
    // each missing one is made without access for the group and others, whatever the umask, and one found with
    // such access loses it. What cannot be made or changed is left as it is.
    static void make_private(const QDir& work);

    // Checks the settings files under the work folder before anything reads them, make_private first. A file in
    // UTF-16 with a byte-order mark is written anew in the program's own encoding; one that still cannot be read
    // is moved aside whole; one the user may not read is left as it is. Each file moved aside or left is named in
    // the notes.
    static void check(const QDir& work, T_StartNotes& notes);

    // Renames the file to "<file>.<reason>-<date>-<time>" beside it, so nothing writes over it; the new path,
    // empty when it could not be renamed.
    static QString move_aside(const QString& path, const QString& reason);

    // Writes the settings out; true when the file holds them. A file and its folder that are not there yet are
    // made their owner's alone. A failure is reported (report_save_failure).
    static bool save(QSettings& settings, E_SaveMoment moment, Korvel::System::TLog* log = nullptr);

    // A save of path failed: a message names the file and the reason, posted while the program runs, or to
    // stderr as it ends; the log, when given, keeps it too.
    static void report_save_failure(const QString& path, const QString& reason, E_SaveMoment moment,
                                    Korvel::System::TLog* log = nullptr);
    static const QString write_failure_reason;
};

} // namespace Korvel::GUI
