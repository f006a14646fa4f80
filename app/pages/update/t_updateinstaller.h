#pragma once

#include <QString>

namespace Korvel::GUI {

// What becomes of a downloaded update here. The update protocol and its file list carry no checksum or
// signature, so nothing downloaded can be verified: the installer never runs, copies or installs a file. It
// only checks that the download is there and tells the user where it lies, to be installed by hand; a
// roll-back likewise names the folder of the kept version.
class T_UpdateInstaller {
public:
    struct S_Notice {
        bool ok = false;
        QString title;
        QString text;
    };

    // The folders of the download and of the kept version, relative to the work folder (the current one) or
    // absolute; an empty kept-version folder means none is kept.
    T_UpdateInstaller(const QString& src_folder, const QString& buf_folder);

    // The notice on a ready download: where it lies and that its files are unchecked; "Проблема" when the
    // folder is missing or empty.
    S_Notice install() const;
    // The notice on a confirmed roll-back: where the previous version is kept.
    S_Notice roll_back() const;

    // The absolute paths, as the notices show them.
    QString src_path() const;
    QString buf_path() const;

private:
    QString src_folder;
    QString buf_folder;
};

} // namespace Korvel::GUI
