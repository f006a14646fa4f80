#pragma once

#include "gui_fixtures.h"

#include "zr_log.h"
#include "test_paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <string>

namespace phone_book_test {

// Names and numbers in Windows-1251, as hex.
inline constexpr const char* ivanov = "c8 e2 e0 ed ee e2";   // Иванов
inline constexpr const char* petrov = "cf e5 f2 f0 ee e2";   // Петров
inline constexpr const char* sidorov = "d1 e8 e4 ee f0 ee e2"; // Сидоров

// One record of telephone.cfg: the name, the number and two empty lines.
inline QByteArray record(const char* name_hex, const char* number)
{
    return QByteArray::fromHex(name_hex) + '\n' + QByteArray(number) + "\n\n\n";
}

// A work folder with the phone book file and the application's log kept in memory.
class PhoneBookTest : public gui_test::WorkFolderTest {
protected:
    QString book_path() const { return work_path(QStringLiteral("config/telephone.cfg")); }

    void write_book(const QByteArray& bytes)
    {
        QFile file(book_path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray book() const
    {
        QFile file(book_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    std::wstring logged()
    {
        std::wstring text;
        log.GetConsole(text, false);
        return text;
    }

    Korvel::System::TLog log{64, L"Приложение"};
};

// Rows as shown, top to bottom: "name|number"; hidden rows are left out.
inline QStringList shown_rows(const QTableWidget* table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        if (!table->isRowHidden(row))
            rows << table->item(row, 0)->text() + '|' + table->item(row, 1)->text();
    return rows;
}

// Types the text key by key, Cyrillic included.
inline void type(QWidget* widget, const QString& text)
{
    for (const QChar symbol : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(symbol), Qt::NoModifier);
}

// The picture is left in the build folder for a person to look at.
inline void grab(QWidget* widget, const QString& name)
{
    EXPECT_TRUE(widget->grab().save(QDir(TestPath_ShotDir()).filePath(name)));
}

} // namespace phone_book_test
