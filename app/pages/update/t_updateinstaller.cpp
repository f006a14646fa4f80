/*
 * Builds the user notices for a downloaded update and for a roll-back from the two folder names
 * given at construction. Each path is resolved against the current folder when asked for, then
 * cleaned and shown with native separators. install reports success only when the download folder
 * exists and holds at least one entry; roll_back never checks its folder.
 */
#include "pages/update/t_updateinstaller.h"

#include "common/gui_constants.h"

#include <QDir>

namespace Korvel::GUI {

namespace {
const QString inst_err_title = QStringLiteral("Проблема");
const QString inst_set_err_txt = QStringLiteral("Не удалось установить обновление.");
const QString inst_loaded_txt = QStringLiteral("Обновление загружено в папку:\n%1\n"
                                               "Файлы не проверены: протокол обновления не содержит контрольных "
                                               "сумм.\nУстановите его вручную.");
const QString inst_kept_txt = QStringLiteral("Предыдущая версия сохранена в папке:\n%1");

QString inst_absolute(const QString& folder)
{
    // An empty name stays empty and is not turned into the current folder; for example "./upd"
    // with current folder "/home/u" becomes "/home/u/upd".
    return folder.isEmpty() ? QString()
                            : QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
}
} // namespace

T_UpdateInstaller::T_UpdateInstaller(const QString& src_folder, const QString& buf_folder)
    : src_folder(src_folder)
    , buf_folder(buf_folder)
{
}

QString T_UpdateInstaller::src_path() const
{
    return inst_absolute(src_folder);
}

QString T_UpdateInstaller::buf_path() const
{
    return inst_absolute(buf_folder);
}

T_UpdateInstaller::S_Notice T_UpdateInstaller::install() const
{
    const QDir src(src_path());
    // Hidden and system entries count, so a folder holding only such files is not empty.
    if (!src.exists() || src.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return {false, inst_err_title, inst_set_err_txt};
    return {true, msg_title, inst_loaded_txt.arg(src_path())};
}

T_UpdateInstaller::S_Notice T_UpdateInstaller::roll_back() const
{
    // With an empty kept-version folder the notice names an empty path.
    return {true, msg_title, inst_kept_txt.arg(buf_path())};
}

} // namespace Korvel::GUI
