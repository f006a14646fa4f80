#include "common/t_filemanager.h"

#include "common/gui_constants.h"
#include "zr_error.h"

#include <QSaveFile>
#include <QTextCodec>

#include <climits>

namespace Korvel::GUI {

namespace {
// Fixed-length saving is asked for with a record length; zero means each record is as long as its values.
constexpr int free_length = 0;

QString up_to_nul(const QString& text)
{
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

void set_open_error(Korvel::System::TError* error)
{
    if (error)
        error->Set_OpenError(open_err_mm, std::wstring());
}
} // namespace

void T_FileManager::set_codec(QTextStream& stream)
{
    stream.setCodec("Windows-1251");
}

void T_FileManager::push(QVector<QString>* values, const QString& line)
{
    if (values)
        values->append(line);
}

bool T_FileManager::save_to_file(Korvel::System::TError* error, const char* path, const T_List* list,
                                 short special)
{
    return save(error, path, free_length, list, special);
}

bool T_FileManager::save_to_file(Korvel::System::TError* error, const char* path, int lines, const T_List* list,
                                 short special)
{
    return save(error, path, lines, list, special);
}

bool T_FileManager::save(Korvel::System::TError* error, const char* path, int lines, const T_List* list,
                         short special)
{
    if (!list)
        return false;

    // Written beside the old file and renamed over it, so a failed save keeps the former list.
    QSaveFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly)) {
        set_open_error(error);
        return false;
    }
    QTextStream stream(&file);
    set_codec(stream);

    int position = 0;
    for (auto entry = list->cbegin(); entry != list->cend(); ++entry, ++position) {
        QString record = up_to_nul(entry.key());
        if (position == special)
            record += special_elem_ident;
        record += QLatin1Char('\n');
        for (const QString& value : entry.value())
            record += up_to_nul(value) + QLatin1Char('\n');
        const int fillers = lines - 1 - entry.value().size();
        if (lines != free_length && fillers > 0)
            record += QString(fillers, QLatin1Char('\n'));
        stream << record;
    }
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        set_open_error(error);
        return false;
    }
    return true;
}

bool T_FileManager::load_from_file(Korvel::System::TError* error, const char* path, int lines, T_List* list,
                                   short& special)
{
    special = -1;
    if (!list)
        return false;
    list->clear();
    QFile file(QString::fromUtf8(path));
    return parsing_from_file_by_symbol(error, file, lines, list, special);
}

bool T_FileManager::parsing_from_file_by_symbol(Korvel::System::TError* error, QFile& file, int lines,
                                                T_List* list, short& special)
{
    if (!list)
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        set_open_error(error);
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);

    QString line;
    QString key;
    QVector<QString> values;
    bool record_open = false;
    for (const QChar symbol : text) {
        if (symbol != QLatin1Char('\n')) {
            line += symbol;
            continue;
        }
        // Files edited on Windows end their lines with CR LF; the CR belongs to no key or value.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!record_open) {
            const int mark = line.indexOf(special_elem_ident);
            if (mark >= 0) {
                line.remove(mark, special_elem_ident.size());
                // A position past what a short holds cannot be given back; such a mark is dropped.
                special = list->size() <= SHRT_MAX ? static_cast<short>(list->size()) : -1;
            }
            key = line;
            record_open = true;
        } else {
            push(&values, line);
            if (values.size() == lines - 1) {
                list->insert(key, values);
                values.clear();
                key.clear();
                record_open = false;
            }
        }
        line.clear();
    }
    // Text after the last LF and a record short of its lines are dropped.
    return true;
}

QString T_FileManager::creating_new_name(QString name)
{
    const int open = name.lastIndexOf(QLatin1Char('('));
    const int close = name.lastIndexOf(QLatin1Char(')'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));

    if (open < 0 || close < 0) {
        if (dot < 0)
            return name + QStringLiteral("(1)");
        return name.insert(dot, QStringLiteral("(1)"));
    }

    const QString digits = close > open ? name.mid(open + 1, close - open - 1) : QString();
    bool is_number = false;
    const qint64 counter = digits.toInt(&is_number);
    // Only a "." behind the counter starts an extension; an earlier one belongs to the name itself.
    const QString extension = dot > close ? name.mid(dot) : QString();
    return name.left(open) + QLatin1Char('(') + QString::number(is_number ? counter + 1 : 1) + QLatin1Char(')')
           + extension;
}

} // namespace Korvel::GUI
