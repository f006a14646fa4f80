// The xlsx layer: sheet names planned before a book is made, cells, formats, merges and widths read back
// with openpyxl, and a save that fails without harming the file it would replace.

#include "gui_fixtures.h"
#include "xlsx_fixtures.h"

#include "common/t_xlsxdocument.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Korvel::GUI::T_XlsxDocument;
using Korvel::GUI::T_XlsxFormat;
using Korvel::GUI::T_XlsxWorksheet;
using gui_test::width_padding;

namespace {

// Test fixture with a work folder, plus a helper that reads back the raw bytes of a file saved
// there.
class XlsxDocument : public gui_test::WorkFolderTest {
protected:
    QByteArray file_bytes(const QString& name) const
    {
        QFile file(work_path(name));
        // An unreadable or absent file yields "<missing>" rather than an empty array, so it can
        // never match expected content, even empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST(XlsxSheetNames, ArePlannedValidAndUniqueIgnoringCase)
{
    const QString x31(31, 'X');
    struct S_Case {
        const char* what;
        QStringList wanted;
        QStringList planned;
    };
    // Worked cases. A name longer than 31 characters is cut to 31. Each forbidden character
    // becomes a space. An apostrophe at either end becomes a space, while an inner one stays.
    // Thirty 'z' plus "'b" cut to 31 would end in an apostrophe, so that apostrophe turns into a
    // space. Names equal ignoring case get " (n)", and the base is shortened so the total stays
    // 31: 27 X plus " (2)". Empty names become "Лист".
    const S_Case cases[] = {
        {"kept", {"Профиль нагрузки (1.0.99.1.0.255)"}, {"Профиль нагрузки (1.0.99.1.0.25"}},
        {"forbidden characters", {"a:b?c*d[e]f\\g/h"}, {"a b c d e f g h"}},
        {"apostrophes at the ends", {"'Журнал'", "Жур'нал"}, {" Журнал ", "Жур'нал"}},
        {"cut to 31", {QString(40, 'z')}, {QString(31, 'z')}},
        {"cut before an apostrophe", {QString(30, 'z') + "'b"}, {QString(30, 'z') + ' '}},
        {"equal ignoring case, Cyrillic too", {"Журнал", "журнал", "ЖУРНАЛ", "Журнал (2)"},
         {"Журнал", "журнал (2)", "ЖУРНАЛ (3)", "Журнал (2) (2)"}},
        {"the number within 31", {x31, x31, x31}, {x31, QString(27, 'X') + " (2)", QString(27, 'X') + " (3)"}},
        {"empty", {"", ""}, {"Лист", "Лист (2)"}},
    };
    for (const S_Case& c : cases)
        EXPECT_EQ(T_XlsxDocument::plan_sheet_names(c.wanted), c.planned) << c.what;
}

// Texts stay texts whatever they look like; numbers that are not finite are a dash; formats, a merged range and
// widths arrive; a cell outside the sheet is refused and leaves the sheet incomplete.
TEST_F(XlsxDocument, CellsFormatsAndWidthsReadBack)
{
    T_XlsxDocument book;
    // add_sheet does not repair a name the way plan_sheet_names does: a trailing apostrophe or a
    // colon makes it refuse and return nullptr.
    ASSERT_EQ(book.add_sheet("Лист'"), nullptr);
    ASSERT_EQ(book.add_sheet("a:b"), nullptr);
    T_XlsxWorksheet* sheet = book.add_sheet("Данные");
    ASSERT_NE(sheet, nullptr);
    // A name equal to an existing sheet's ignoring case is refused, Cyrillic included.
    EXPECT_EQ(book.add_sheet("ДАННЫЕ"), nullptr);
    const T_XlsxFormat framed{false, false, true, {}};
    // The read-back below shows header as wrapped, centred and framed, and framed as framed only.
    const T_XlsxFormat header{true, true, true, {}};
    const T_XlsxFormat value{false, false, true, "[black]0.000"};

    // Text that looks like a formula or a link must come back as a plain string with no hyperlink.
    EXPECT_TRUE(sheet->write_string(1, 1, "=1+1"));
    EXPECT_TRUE(sheet->write_string(1, 2, "http://x"));
    EXPECT_TRUE(sheet->write_string(1, 3, "Энергия\n1.0.1.8.0.255\nкВт*ч", header));
    EXPECT_TRUE(sheet->write_number(2, 1, 1.5, value));
    // NaN and minus infinity are written as the string "-", still carrying the cell's format.
    EXPECT_TRUE(sheet->write_number(2, 2, std::numeric_limits<double>::quiet_NaN(), value));
    EXPECT_TRUE(sheet->write_number(2, 3, -std::numeric_limits<double>::infinity(), value));
    EXPECT_TRUE(sheet->write_blank(3, 1, framed));
    EXPECT_TRUE(sheet->merge_cells(4, 1, 4, 3, "Сезонные расписания", header));
    EXPECT_TRUE(sheet->complete());
    EXPECT_DOUBLE_EQ(sheet->column_width(2), T_XlsxWorksheet::default_width);
    // Sets columns 2 to 3 to width 20; column 2 was checked at the default just before.
    EXPECT_TRUE(sheet->set_column_width(2, 3, 20));
    EXPECT_DOUBLE_EQ(sheet->column_width(3), 20);
    // Row 0, column 16385 and row 1048577 each lie just outside the sheet's 1-based limits, so
    // each write is refused.
    EXPECT_FALSE(sheet->write_string(0, 1, "x"));
    EXPECT_FALSE(sheet->write_number(1, 16385, 1));
    EXPECT_FALSE(sheet->write_blank(1048577, 1, framed));
    // A single refused write is enough to make complete() false from now on, although it was true
    // above.
    EXPECT_FALSE(sheet->complete());
    ASSERT_TRUE(book.save_as(work_path("cells.xlsx")));
    // Once saved, the book takes neither new sheets nor new cells.
    EXPECT_EQ(book.add_sheet("Ещё"), nullptr);
    EXPECT_FALSE(sheet->write_string(5, 1, "после"));

    const gui_test::S_XlsxBook read = gui_test::read_xlsx(work_path("cells.xlsx"));
    ASSERT_TRUE(read.read) << read.error.toStdString();
    ASSERT_EQ(read.sheet_names(), QStringList{"Данные"});
    const gui_test::S_XlsxSheet& data = read.sheets[0];
    for (const auto& [reference, text] : {std::pair{"A1", "=1+1"}, std::pair{"B1", "http://x"}}) {
        EXPECT_EQ(data.cell(reference).type, "s") << reference;
        EXPECT_EQ(data.cell(reference).value, text) << reference;
        EXPECT_TRUE(data.cell(reference).link.isEmpty()) << reference;
    }
    const gui_test::S_XlsxCell title = data.cell("C1");
    EXPECT_EQ(title.value, "Энергия\n1.0.1.8.0.255\nкВт*ч");
    EXPECT_TRUE(title.wrap);
    EXPECT_EQ(title.horizontal, "center");
    EXPECT_TRUE(title.framed());
    EXPECT_EQ(data.cell("A2").type, "n");
    EXPECT_DOUBLE_EQ(data.cell("A2").value.toDouble(), 1.5);
    EXPECT_EQ(data.cell("A2").number_format, "[black]0.000");
    EXPECT_TRUE(data.cell("A2").framed());
    for (const char* reference : {"B2", "C2"}) {
        EXPECT_EQ(data.cell(reference).type, "s") << reference;
        EXPECT_EQ(data.cell(reference).value, "-") << reference;
        EXPECT_TRUE(data.cell(reference).framed()) << reference;
    }
    // A blank cell has no value but keeps its frame.
    EXPECT_FALSE(data.cell("A3").value.isValid());
    EXPECT_TRUE(data.cell("A3").framed());
    EXPECT_EQ(data.cell("A4").value, "Сезонные расписания");
    // The write refused after the save left nothing in row 5.
    EXPECT_FALSE(data.cells.contains("A5"));
    // Column A never got a width, so none is stored; B and C read back as 20 plus the padding the
    // reader adds to widths.
    EXPECT_FALSE(data.widths.contains("A"));
    EXPECT_NEAR(data.widths.value("B"), 20 + width_padding, 0.01);
    EXPECT_NEAR(data.widths.value("C"), 20 + width_padding, 0.01);
}

TEST_F(XlsxDocument, ABookWithoutSheetsGetsOneEmptySheet)
{
    T_XlsxDocument book;
    ASSERT_TRUE(book.save_as(work_path("empty.xlsx")));
    const gui_test::S_XlsxBook read = gui_test::read_xlsx(work_path("empty.xlsx"));
    ASSERT_TRUE(read.read) << read.error.toStdString();
    // A book saved with no sheets gets one sheet named "Лист1", unlike the "Лист" that
    // plan_sheet_names gives an empty name.
    EXPECT_EQ(read.sheet_names(), QStringList{"Лист1"});
    EXPECT_TRUE(read.sheets[0].cells.isEmpty());
}

// A save that cannot write keeps the file it would have replaced, byte for byte; so does a folder that is not
// there.
TEST_F(XlsxDocument, AFailedSaveKeepsTheFormerFile)
{
    {
        QFile former(work_path("kept.xlsx"));
        ASSERT_TRUE(former.open(QIODevice::WriteOnly));
        // Known content that the failing save must leave untouched.
        former.write("the former file");
    }
    {
        T_XlsxDocument book;
        ASSERT_NE(book.add_sheet("Лист"), nullptr);
        const gui_test::NoFileGrowth no_writes;
        // The save runs while no_writes is alive, and it must report failure.
        EXPECT_FALSE(book.save_as(work_path("kept.xlsx")));
    }
    EXPECT_EQ(file_bytes("kept.xlsx"), "the former file");
    T_XlsxDocument book;
    EXPECT_FALSE(book.save_as(work_path("absent/book.xlsx")));
    // Only the former file remains, so neither failed save left a temporary or partial file in the
    // folder.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{"kept.xlsx"});
}

} // namespace
