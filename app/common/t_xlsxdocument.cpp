/*
 * Wraps libxlsxwriter. T_XlsxDocument owns a workbook that is written into a temporary folder,
 * hands out T_XlsxWorksheet objects and keeps one library format for each distinct T_XlsxFormat. A
 * worksheet checks 1-based coordinates, passes each write to the library and records whether every
 * write succeeded. save_as closes the workbook under the C numeric locale, which frees the
 * library's sheets and formats, clears every pointer into them, and copies the built file to the
 * target through QSaveFile. After save_as, every write on a sheet fails parameter validation.
 */
#include "common/t_xlsxdocument.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <clocale>
#include <cmath>
#include <locale.h>

namespace Korvel::GUI {

namespace {

const QString forbidden_in_sheet_name = QStringLiteral(":?*[]\\/");
const QString name_of_lone_sheet = QStringLiteral("Лист1");
const QString unnamed_sheet = QStringLiteral("Лист");
const QString not_finite_txt = QStringLiteral("-");

// The first length characters, a character of two UTF-16 units kept whole.
QString cut(const QString& text, int length)
{
    // E.g. when the 10th UTF-16 unit is the high half of a surrogate pair, cutting to 10 returns 9
    // units, so no lone half remains.
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

bool in_sheet(int row, int column)
{
    // Coordinates here are 1-based, and LXW_ROW_MAX and LXW_COL_MAX are the library's row and
    // column counts, so rows 1 to LXW_ROW_MAX map onto the library's 0 to LXW_ROW_MAX minus 1.
    return row >= 1 && row <= LXW_ROW_MAX && column >= 1 && column <= LXW_COL_MAX;
}

lxw_row_t row_of(int row)
{
    // Each caller checks in_sheet first, so row is at least 1 and the result is never negative.
    return static_cast<lxw_row_t>(row - 1);
}

lxw_col_t column_of(int column)
{
    return static_cast<lxw_col_t>(column - 1);
}

// The C numeric locale on this thread while it lives: the library prints its numbers with printf, and a
// decimal comma would make the workbook unreadable.
class T_CNumericLocale {
public:
    // duplocale copies the thread's current locale, and newlocale replaces only its numeric
    // category, so every other category stays as it was. If this fails, nothing is switched and
    // the destructor does nothing.
    T_CNumericLocale()
        : numeric(newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(static_cast<locale_t>(nullptr)))))
    {
        if (numeric)
            former = uselocale(numeric);
    }
    ~T_CNumericLocale()
    {
        if (!numeric)
            return;
        // The previous locale is restored before the temporary one is freed; POSIX leaves freeing
        // a locale that is still in use undefined.
        uselocale(former);
        freelocale(numeric);
    }
    T_CNumericLocale(const T_CNumericLocale&) = delete;
    T_CNumericLocale& operator=(const T_CNumericLocale&) = delete;

private:
    locale_t numeric;
    locale_t former = nullptr;
};

} // namespace

bool T_XlsxFormat::operator==(const T_XlsxFormat& other) const
{
    // Comparing all four fields lets format_of reuse one library format for each distinct
    // combination.
    return text_wrap == other.text_wrap && align_center == other.align_center && border == other.border &&
           number_format == other.number_format;
}

// ================= sheet =================

T_XlsxWorksheet::T_XlsxWorksheet(T_XlsxDocument& book, lxw_worksheet* sheet, QString name)
    : book(book), sheet(sheet), sheet_name(std::move(name))
{
}

bool T_XlsxWorksheet::check(int error)
{
    if (error == LXW_NO_ERROR)
        return true;
    // One failure marks the sheet as not completely written, and later successes do not clear the
    // mark.
    all_written = false;
    qDebug() << "Не могу записать в рабочую область" << sheet_name << ":"
             << lxw_strerror(static_cast<lxw_error>(error));
    return false;
}

bool T_XlsxWorksheet::write_string(int row, int column, const QString& text, const T_XlsxFormat& format)
{
    // A null sheet means the book could not be made or was already saved.
    if (!sheet || !in_sheet(row, column))
        return check(LXW_ERROR_PARAMETER_VALIDATION);
    const QByteArray utf8 = text.toUtf8();
    return check(worksheet_write_string(sheet, row_of(row), column_of(column), utf8.constData(),
                                        book.format_of(format)));
}

bool T_XlsxWorksheet::write_number(int row, int column, double value, const T_XlsxFormat& format)
{
    // NaN and infinity are written as the text "-" with the same format, since a cell number
    // cannot hold them.
    if (!std::isfinite(value))
        return write_string(row, column, not_finite_txt, format);
    if (!sheet || !in_sheet(row, column))
        return check(LXW_ERROR_PARAMETER_VALIDATION);
    return check(worksheet_write_number(sheet, row_of(row), column_of(column), value, book.format_of(format)));
}

bool T_XlsxWorksheet::write_blank(int row, int column, const T_XlsxFormat& format)
{
    if (!sheet || !in_sheet(row, column))
        return check(LXW_ERROR_PARAMETER_VALIDATION);
    return check(worksheet_write_blank(sheet, row_of(row), column_of(column), book.format_of(format)));
}

bool T_XlsxWorksheet::merge_cells(int first_row, int first_column, int last_row, int last_column,
                                  const QString& text, const T_XlsxFormat& format)
{
    if (!sheet || !in_sheet(first_row, first_column) || !in_sheet(last_row, last_column))
        return check(LXW_ERROR_PARAMETER_VALIDATION);
    const QByteArray utf8 = text.toUtf8();
    return check(worksheet_merge_range(sheet, row_of(first_row), column_of(first_column), row_of(last_row),
                                       column_of(last_column), utf8.constData(), book.format_of(format)));
}

double T_XlsxWorksheet::column_width(int column) const
{
    const auto index = static_cast<std::size_t>(column - 1);
    // The column >= 1 test comes first, so only columns 1 to widths.size() read a stored width;
    // e.g. with three widths stored, column 5 reports default_width.
    return column >= 1 && index < widths.size() ? widths[index] : default_width;
}

bool T_XlsxWorksheet::set_column_width(int first_column, int last_column, double width)
{
    // The test !(width >= 0) also rejects NaN, because every comparison with NaN is false.
    if (!sheet || !in_sheet(1, first_column) || !in_sheet(1, last_column) || first_column > last_column ||
        !(width >= 0))
        return check(LXW_ERROR_PARAMETER_VALIDATION);
    if (widths.size() < static_cast<std::size_t>(last_column))
        widths.resize(static_cast<std::size_t>(last_column), default_width);
    for (int column = first_column; column <= last_column; ++column) {
        widths[static_cast<std::size_t>(column - 1)] = width;
        // One library call per column, so a failure stops partway with the earlier columns already
        // set.
        if (!check(worksheet_set_column(sheet, column_of(column), column_of(column), width, nullptr)))
            return false;
    }
    return true;
}

// ================= book =================

QString T_XlsxDocument::clean_sheet_name(QString name)
{
    for (QChar& c : name)
        if (forbidden_in_sheet_name.contains(c))
            c = QLatin1Char(' ');
    return name;
}

QStringList T_XlsxDocument::plan_sheet_names(const QStringList& wanted)
{
    QStringList planned;
    QStringList taken; // case-folded
    for (const QString& name_wanted : wanted) {
        // Cleaning comes before cutting, so the length limit applies to the final characters; a
        // name that ends up empty takes the generic name.
        QString name = cut(clean_sheet_name(name_wanted), max_sheet_name);
        if (name.isEmpty())
            name = unnamed_sheet;
        // A sheet name may not begin or end with an apostrophe, so either end is turned into a
        // space.
        if (name.startsWith(QLatin1Char('\'')))
            name[0] = QLatin1Char(' ');
        if (name.endsWith(QLatin1Char('\'')))
            name[name.size() - 1] = QLatin1Char(' ');
        QString unique = name;
        // Names compare case-folded; a repeated name gets " (2)", " (3)" and so on, with the base
        // cut so that the name plus suffix stays within max_sheet_name, e.g. 4 characters fewer
        // for " (2)".
        for (int n = 2; taken.contains(unique.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            unique = cut(name, max_sheet_name - suffix.size()) + suffix;
        }
        planned << unique;
        taken << unique.toCaseFolded();
    }
    return planned;
}

void T_XlsxDocument::S_Closer::operator()(lxw_workbook* book) const
{
    lxw_workbook_free(book);
}

T_XlsxDocument::T_XlsxDocument()
{
    // Without a temporary folder the book stays null, so add_sheet and save_as fail from then on.
    if (!folder.isValid()) {
        qDebug() << "Не могу создать временную папку книги xlsx:" << folder.errorString();
        return;
    }
    QByteArray tmpdir = folder.path().toUtf8();
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    // The library builds book.xlsx inside the temporary folder; save_as copies that file out.
    book.reset(workbook_new_opt(folder.filePath(QStringLiteral("book.xlsx")).toUtf8().constData(), &options));
}

T_XlsxDocument::~T_XlsxDocument() = default;

T_XlsxWorksheet* T_XlsxDocument::add_sheet(const QString& name)
{
    if (!book)
        return nullptr;
    // The library compares names in ASCII only; a spreadsheet program takes "Лист" and "ЛИСТ" for one name.
    for (const std::unique_ptr<T_XlsxWorksheet>& sheet : sheets)
        if (sheet->name().toCaseFolded() == name.toCaseFolded())
            return nullptr;
    const QByteArray utf8 = name.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), utf8.constData());
    if (!sheet)
        return nullptr;
    sheets.push_back(std::unique_ptr<T_XlsxWorksheet>(new T_XlsxWorksheet(*this, sheet, name)));
    return sheets.back().get();
}

lxw_format* T_XlsxDocument::format_of(const T_XlsxFormat& format)
{
    // The all-default format maps to null, the library's default cell format, so no format object
    // is made for it.
    if (format == T_XlsxFormat())
        return nullptr;
    for (const auto& [known, made] : formats)
        if (known == format)
            return made;
    // A combination not seen before gets one new library format, which is cached below and reused
    // by every later write with the same settings.
    lxw_format* made = workbook_add_format(book.get());
    if (!made)
        return nullptr;
    if (format.text_wrap)
        format_set_text_wrap(made);
    if (format.align_center)
        format_set_align(made, LXW_ALIGN_CENTER);
    if (format.border) {
        format_set_border(made, LXW_BORDER_THIN);
        format_set_border_color(made, LXW_COLOR_BLACK);
    }
    if (!format.number_format.isEmpty())
        format_set_num_format(made, format.number_format.toUtf8().constData());
    formats.emplace_back(format, made);
    return made;
}

bool T_XlsxDocument::save_as(const QString& file_name)
{
    // A book with no sheets gets one empty sheet before it is closed.
    if (!book || (sheets.empty() && !add_sheet(name_of_lone_sheet)))
        return false;
    lxw_error closed = LXW_NO_ERROR;
    {
        const T_CNumericLocale c_numbers;
        // release() hands the book to workbook_close, which frees it, so the unique_ptr must not
        // free it again.
        closed = workbook_close(book.release());
    }
    // The library freed its sheets and formats with the book.
    for (const std::unique_ptr<T_XlsxWorksheet>& sheet : sheets)
        sheet->sheet = nullptr;
    // The cached pointers point into the freed book, so they are dropped.
    formats.clear();
    if (closed != LXW_NO_ERROR) {
        qDebug() << "Не могу записать книгу xlsx:" << lxw_strerror(closed);
        return false;
    }
    // The whole built file is read into memory and written to the target in one call.
    QFile built(folder.filePath(QStringLiteral("book.xlsx")));
    QSaveFile target(file_name);
    if (!built.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        qDebug() << "Не могу открыть файл" << file_name << ":" << target.errorString();
        return false;
    }
    const QByteArray bytes = built.readAll();
    // QSaveFile writes to a temporary file, and commit replaces the target only after every byte
    // has been written; on a short write the old file stays as it was.
    return target.write(bytes) == bytes.size() && target.commit();
}

} // namespace Korvel::GUI
