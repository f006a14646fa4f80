#pragma once

// xlsx workbooks read back with openpyxl (a small Python script the tests run), so the tests see a written
// book as another program sees it.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace gui_test {

// The width openpyxl reads for a width set: the library adds the cell padding of 5 pixels of a 7-pixel digit.
constexpr double width_padding = 5.0 / 7.0;

struct S_XlsxCell {
    QVariant value;     // a text or a number
    QString type;       // openpyxl's: "s" text, "n" number, "f" formula, "b" bool
    QString number_format;
    bool wrap = false;
    QString horizontal; // empty: general
    QStringList borders; // left, right, top, bottom: "thin FF000000" or "none"
    QString link;       // empty: none

    // Thin and black on all four sides.
    bool framed() const;
};

struct S_XlsxSheet {
    QString name;
    QMap<QString, double> widths; // by column letter, only the columns that were given a width
    QStringList merges; // "A1:C1", sorted
    QMap<QString, S_XlsxCell> cells; // by reference ("B2"), the cells with a value or a format
    int rows = 0;
    int columns = 0;

    // The cell, or an empty one.
    S_XlsxCell cell(const QString& reference) const { return cells.value(reference); }
};

struct S_XlsxBook {
    bool read = false;
    QString error; // what the reader said when it could not read the book
    std::vector<S_XlsxSheet> sheets;

    QStringList sheet_names() const;
};

S_XlsxBook read_xlsx(const QString& path);

// The book as lines of text for a person to look at: per sheet its name and widths, then each row's cells.
QString xlsx_text(const S_XlsxBook& book);

} // namespace gui_test
