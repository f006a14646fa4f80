#include "common/t_settingsfiles.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "zr_log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCodec>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvel::GUI {

namespace {

enum E_SettingsKind { C_Kind_Ini, C_Kind_List };

struct S_SettingsFile {
    const char* path; // relative to the work folder
    E_SettingsKind kind;
};

// The older connection list lies beside config/ or, in some installations, in it.
const S_SettingsFile checked_settings_files[] = {
    {"config/config.cfg", C_Kind_Ini},          {"config/com_port_list.cfg", C_Kind_Ini},
    {"config/ip_connections.cfg", C_Kind_Ini},  {"config/telephone.cfg", C_Kind_List},
    {"config/ip_connections.txt", C_Kind_List}, {"ip_connections.txt", C_Kind_List},
};

// config.cfg may hold the update server's and the modules' passwords.
const char* const sf_private_file = "config/config.cfg";
constexpr mode_t sf_others_bits = S_IRWXG | S_IRWXO;

QByteArray sf_native(const QString& path)
{
    return QFile::encodeName(path);
}

// The folder is made with no access for anyone else from its first moment. The umask only takes bits away, and
// an odd one may take the owner's too: they are set again. False when it was not made (it may have been there).
bool sf_make_private_folder(const QString& path)
{
    const QByteArray native = sf_native(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0)
        return false;
    ::chmod(native.constData(), S_IRWXU);
    return true;
}

// The file is made empty, read and written by its owner alone from its first moment, before anything that would
// make it with the umask's mode. False when it was not made (it may have been there).
bool sf_make_private_file(const QString& path)
{
    const int fd = ::open(sf_native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    return true;
}

// A file or folder found open to the group or to others is closed to them; the owner keeps what they had.
void sf_close_to_others(const QString& path)
{
    const QByteArray native = sf_native(path);
    struct stat state {};
    if (::stat(native.constData(), &state) == 0 && (state.st_mode & sf_others_bits) != 0)
        ::chmod(native.constData(), state.st_mode & 07777 & ~sf_others_bits);
}

const QString sf_unreadable_reason = QStringLiteral("unreadable");
const QString sf_aside_stamp_format = QStringLiteral("yyyyMMdd-HHmmss");
const QString sf_moved_aside_txt = QStringLiteral(
    "Не удалось прочитать файл настроек %1. Он сохранён целиком как %2; настройки из него не загружены.");
const QString sf_not_moved_txt = QStringLiteral(
    "Не удалось прочитать файл настроек %1, а переименовать его не удалось: программа может записать свои "
    "настройки поверх него.");
const QString sf_no_access_txt = QStringLiteral(
    "Нет прав на чтение файла настроек %1. Файл оставлен как есть; настройки из него не загружены.");
const QString sf_converted_txt =
    QStringLiteral("Файл настроек %1 был записан в UTF-16; он прочитан и записан заново в кодировке программы.");
const QString sf_save_failed_txt = QStringLiteral("Не удалось сохранить настройки в файл %1: %2");
const QString sf_access_error_txt = QStringLiteral("нет доступа к файлу или не хватило места на диске");

bool sf_has_utf16_bom(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool sf_all_nul(const QByteArray& line)
{
    return !line.isEmpty() && line.count('\0') == line.size();
}

// Text holds no control byte but TAB, CR and LF. A line of NUL bytes alone (an interrupted write leaves one)
// is read as an empty line, so it is taken as text.
bool sf_is_text(const QByteArray& bytes)
{
    for (const QByteArray& line : bytes.split('\n')) {
        if (sf_all_nul(line))
            continue;
        for (const char symbol : line) {
            const auto byte = static_cast<unsigned char>(symbol);
            if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7F)
                return false;
        }
    }
    return true;
}

// An INI file with lines that are neither blank, comments nor section headers, none of them a key with its
// value, holds nothing QSettings can take.
bool sf_has_ini_keys_or_nothing(const QByteArray& bytes)
{
    bool content = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || sf_all_nul(line) || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        if (line.contains('='))
            return true;
        content = true;
    }
    return !content;
}

bool sf_readable(const QByteArray& bytes, E_SettingsKind kind)
{
    return sf_is_text(bytes) && (kind == C_Kind_List || sf_has_ini_keys_or_nothing(bytes));
}

// The file replaced whole by the bytes. QSaveFile makes its copy of a file that exists readable by its owner
// alone; the copy gets the old file's permissions before its first byte, so a file only its owner may read
// (config.cfg may hold the update password) never shows what it holds to anyone else, whatever the umask.
bool sf_replace_file(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::permissions(path)) &&
           file.write(bytes) >= 0 && file.commit();
}

// The keys of an INI text go through QSettings, which then writes them as it does (ASCII with escapes), and
// that text replaces the old file. QSettings writes into a file that exists, made readable by its owner alone:
// one it makes itself it opens to everyone for a moment, more so under a permissive umask.
bool sf_write_ini_text(const QString& path, const QString& text)
{
    QTemporaryFile source;
    QTemporaryFile converted;
    if (!source.open() || source.write(text.toUtf8()) < 0 || !source.flush() || !converted.open())
        return false;
    QSettings read(source.fileName(), QSettings::IniFormat);
    read.setIniCodec("UTF-8");
    {
        QSettings written(converted.fileName(), QSettings::IniFormat);
        for (const QString& key : read.allKeys())
            written.setValue(key, read.value(key));
        written.sync();
        if (written.status() != QSettings::NoError)
            return false;
    }
    // QSettings put its file in place of the one converted holds open.
    QFile result(converted.fileName());
    return result.open(QIODevice::ReadOnly) && sf_replace_file(path, result.readAll());
}

bool sf_write_list_text(const QString& path, const QString& text)
{
    QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    return codec->canEncode(text) && sf_replace_file(path, codec->fromUnicode(text));
}

bool sf_convert_utf16(const QString& path, const QByteArray& bytes, E_SettingsKind kind)
{
    const QString text = QTextCodec::codecForName("UTF-16")->toUnicode(bytes);
    if (!sf_readable(text.toUtf8(), kind))
        return false;
    return kind == C_Kind_Ini ? sf_write_ini_text(path, text) : sf_write_list_text(path, text);
}

void sf_check_file(const QString& path, E_SettingsKind kind, T_StartNotes& notes)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!info.isReadable() || !file.open(QIODevice::ReadOnly)) {
        notes.messages << sf_no_access_txt.arg(shown);
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (sf_has_utf16_bom(bytes)) {
        if (sf_convert_utf16(path, bytes, kind)) {
            notes.log_lines << sf_converted_txt.arg(shown);
            return;
        }
    } else if (sf_readable(bytes, kind)) {
        return;
    }
    const QString aside = T_SettingsFiles::move_aside(path, sf_unreadable_reason);
    notes.messages << (aside.isEmpty() ? sf_not_moved_txt.arg(shown)
                                       : sf_moved_aside_txt.arg(shown, QDir::toNativeSeparators(aside)));
}

} // namespace

const QString T_SettingsFiles::write_failure_reason = QStringLiteral("запись не удалась");

void T_SettingsFiles::make_private(const QDir& work)
{
    const QString file = work.filePath(QString::fromLatin1(sf_private_file));
    const QString folder = QFileInfo(file).path();
    sf_make_private_folder(folder);
    sf_close_to_others(folder);
    sf_make_private_file(file);
    sf_close_to_others(file);
}

void T_SettingsFiles::check(const QDir& work, T_StartNotes& notes)
{
    make_private(work);
    for (const S_SettingsFile& file : checked_settings_files)
        sf_check_file(work.filePath(QString::fromLatin1(file.path)), file.kind, notes);
}

QString T_SettingsFiles::move_aside(const QString& path, const QString& reason)
{
    const QString base = path + QLatin1Char('.') + reason + QLatin1Char('-')
                         + QDateTime::currentDateTime().toString(sf_aside_stamp_format);
    QString aside = base;
    for (int counter = 2; QFileInfo::exists(aside); ++counter)
        aside = base + QLatin1Char('-') + QString::number(counter);
    return QFile::rename(path, aside) ? aside : QString();
}

void T_SettingsFiles::report_save_failure(const QString& path, const QString& reason, E_SaveMoment moment,
                                          Korvel::System::TLog* log)
{
    const QString text = sf_save_failed_txt.arg(QDir::toNativeSeparators(path), reason);
    if (log)
        log->Err(text.toStdWString());
    if (moment == C_Save_AtEnd)
        qWarning().noquote() << text;
    else
        T_CommonFcns::post_msg(err_msg_title, text);
}

// QSettings makes a missing folder and file with the umask's modes, and writes into a file that is there with
// that file's mode: a missing one is made first, its owner's alone, and goes again when the save fails.
// QSettings keeps the first error it meets: a FormatError from reading the former file hides whether the
// write failed. A file QSettings wrote reads back without one, the former file still there does not.
bool T_SettingsFiles::save(QSettings& settings, E_SaveMoment moment, Korvel::System::TLog* log)
{
    const QString path = settings.fileName();
    sf_make_private_folder(QFileInfo(path).path());
    const bool made = sf_make_private_file(path);
    settings.sync();
    bool written = settings.status() == QSettings::NoError;
    if (settings.status() == QSettings::FormatError)
        written = QSettings(path, QSettings::IniFormat).status() == QSettings::NoError;
    if (!written) {
        if (made && QFileInfo(path).size() == 0)
            QFile::remove(path);
        report_save_failure(path, sf_access_error_txt, moment, log);
    }
    return written;
}

} // namespace Korvel::GUI
