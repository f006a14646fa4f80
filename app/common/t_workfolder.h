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

    // What the program reads at start, looked at once enter() has succeeded: damaged shipped reference files
    // are put back (restore_damaged) and the settings files checked (T_SettingsFiles::check).
    static void check_files(T_StartNotes& notes);

    // Copies every file of source_dir that target_dir lacks; a file already there is not overwritten here.
    static bool copy_missing(const QString& source_dir, const QString& target_dir, QString& error_text);
    // A shipped reference file of target_dir that is empty, or that its reader refuses or reads without an
    // entry, is moved aside and copied again from source_dir; one the user replaced with a file that loads
    // stays. Other files (the scaler caches) are not looked at.
    static void restore_damaged(const QString& source_dir, const QString& target_dir, T_StartNotes& notes);

    static const QString informer_name;
    // Where the shipped reference files are compiled into the program.
    static const QString informer_resource_dir;
};

} // namespace Korvel::GUI
