#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QTextStream>
#include <QVector>

namespace Korvel::System {
class TError;
}

namespace Korvel::GUI {

// The GUI's list files: keyed records of text lines in Windows-1251, one key line followed by the value
// lines, written with LF only; a CR that ends a line is dropped when reading. The chosen record carries
// " special" behind its key. Static operations only.
class T_FileManager {
public:
    using T_List = QMap<QString, QVector<QString>>;

    T_FileManager() = delete;

    static void set_codec(QTextStream& stream);

    // Writes each record as long as its values; marks the record at position special (-1: none).
    static bool save_to_file(Korvel::System::TError* error, const char* path, const T_List* list, short special);
    // Writes records of exactly lines lines, empty lines filling up short ones.
    static bool save_to_file(Korvel::System::TError* error, const char* path, int lines, const T_List* list,
                             short special);

    // Replaces the list by the file's records of lines lines and returns the marked position in special.
    static bool load_from_file(Korvel::System::TError* error, const char* path, int lines, T_List* list,
                               short& special);
    static bool parsing_from_file_by_symbol(Korvel::System::TError* error, QFile& file, int lines, T_List* list,
                                            short& special);

    // The name with its counter in parentheses raised by one: list.txt, list(1).txt, list(2).txt.
    static QString creating_new_name(QString name);

    static void push(QVector<QString>* values, const QString& line);

private:
    static bool save(Korvel::System::TError* error, const char* path, int lines, const T_List* list, short special);
};

} // namespace Korvel::GUI
