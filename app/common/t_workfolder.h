#pragma once

#include <QString>

namespace Korvel::GUI {

struct T_StartNotes;

// The per-user folder the program works in: settings (config/), logs (log/) and the reference files
// (informer/) live under it, and it is the current folder while the program runs.
class T_WorkFolder {
public:
    T_WorkFolder() = delete;

    // $OVRA_HOME when set, else the user's data location followed by "/Ovra-Setup3".
    static QString path();

    // Makes the folder and its informer/, copies in the shipped reference files it lacks and makes it the
    // current folder. On failure error_text says what failed, in Russian.
    static bool enter(QString& error_text);

    // What the program reads at start, looked at once enter() has succeeded: the settings files are checked
    // (T_SettingsFiles::check).
    static void check_files(T_StartNotes& notes);

    // Copies every file of source_dir that target_dir lacks; a file already there is never overwritten.
    static bool copy_missing(const QString& source_dir, const QString& target_dir, QString& error_text);

    static const QString informer_name;
    // Where the shipped reference files are compiled into the program.
    static const QString informer_resource_dir;
};

} // namespace Korvel::GUI
