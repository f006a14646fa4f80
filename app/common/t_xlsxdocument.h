#pragma once

// xlsx workbooks of the export pages, written with libxlsxwriter: sheets of text and number cells, cell
// formats, merged ranges and column widths. Rows and columns count from 1, as the pages count them.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace Korvel::GUI {

// How a cell looks.
struct T_XlsxFormat {
    bool text_wrap = false;
    bool align_center = false; // horizontally
    bool border = false;       // thin and black on all four sides
    QString number_format;     // empty: the general format

    bool operator==(const T_XlsxFormat& other) const;
};

class T_XlsxDocument;

// One sheet of a workbook; the workbook owns it.
class T_XlsxWorksheet {
public:
    // The width a column has until it is set, in characters.
    static constexpr double default_width = 8.43;

    T_XlsxWorksheet(const T_XlsxWorksheet&) = delete;
    T_XlsxWorksheet& operator=(const T_XlsxWorksheet&) = delete;

    // Each write answers false, and the sheet is no longer complete, for a cell outside the sheet or a text
    // longer than a cell takes. A text is always a text cell: nothing in it is taken for a formula or a link.
    bool write_string(int row, int column, const QString& text, const T_XlsxFormat& format = {});
    // A number that is not finite has no xlsx form: it is written as the text "-".
    bool write_number(int row, int column, double value, const T_XlsxFormat& format = {});
    bool write_blank(int row, int column, const T_XlsxFormat& format);
    // The text stands in the first cell of the range.
    bool merge_cells(int first_row, int first_column, int last_row, int last_column, const QString& text,
                     const T_XlsxFormat& format = {});

    double column_width(int column) const;
    bool set_column_width(int first_column, int last_column, double width);

    // True while every write succeeded.
    bool complete() const { return all_written; }
    const QString& name() const { return sheet_name; }

private:
    friend class T_XlsxDocument;
    T_XlsxWorksheet(T_XlsxDocument& book, lxw_worksheet* sheet, QString name);

    bool check(int error);

    T_XlsxDocument& book;
    lxw_worksheet* sheet;
    QString sheet_name;
    std::vector<double> widths; // from column 1, as far as a column was set
    bool all_written = true;
};

// A workbook built in a temporary folder and written to its file by save_as.
class T_XlsxDocument {
public:
    static constexpr int max_sheet_name = 31;

    // The name with a blank for each character a sheet name may not hold (: ? * [ ] \ /).
    static QString clean_sheet_name(QString name);

    // The names the sheets get, in order: cleaned, an
    // apostrophe that begins or ends it too, it is cut to 31 characters, and a name equal to an earlier one
    // ignoring case gets " (2)", " (3)" and so on, within 31 characters.
    static QStringList plan_sheet_names(const QStringList& wanted);

    T_XlsxDocument();
    ~T_XlsxDocument();
    T_XlsxDocument(const T_XlsxDocument&) = delete;
    T_XlsxDocument& operator=(const T_XlsxDocument&) = delete;

    // A new sheet at the end; null when the name is no valid sheet name, is taken, or the book is saved.
    T_XlsxWorksheet* add_sheet(const QString& name);

    // Writes the book to a temporary file beside file_name and renames it over file_name, so a failure keeps
    // any former file whole. A book without sheets gets one empty sheet. Numbers are written with a decimal
    // point whatever the locale. Once only: the book is closed afterwards.
    bool save_as(const QString& file_name);

private:
    friend class T_XlsxWorksheet;
    lxw_format* format_of(const T_XlsxFormat& format);

    struct S_Closer {
        void operator()(lxw_workbook* book) const;
    };

    QTemporaryDir folder;
    std::unique_ptr<lxw_workbook, S_Closer> book;
    std::vector<std::unique_ptr<T_XlsxWorksheet>> sheets;
    std::vector<std::pair<T_XlsxFormat, lxw_format*>> formats; // the book owns the formats
};

} // namespace Korvel::GUI
