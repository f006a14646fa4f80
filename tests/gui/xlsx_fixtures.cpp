/*
 * Reads an xlsx workbook back by running a Python openpyxl dump script and turning its JSON output
 * into an S_XlsxBook, which xlsx_text can then print. read_xlsx runs the script, fills the sheets
 * from the JSON and builds each cell with cell_of. xlsx_text orders each sheet's cells by row and
 * column through position_of and writes one line per row. A failed run or unparsable output leaves
 * read false and the reason in error.
 */
#include "xlsx_fixtures.h"
#include "test_paths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace gui_test {

namespace {

// The border text the dump gives a thin black side; framed() counts this exact string.
const QString framed_side = QStringLiteral("thin FF000000");

// Keys missing from the object give empty strings and false; a null value leaves the QVariant
// invalid, which prints as empty text.
S_XlsxCell cell_of(const QJsonObject& object)
{
    S_XlsxCell cell;
    const QJsonValue value = object.value("value");
    if (!value.isNull())
        cell.value = value.toVariant();
    cell.type = object.value("type").toString();
    cell.number_format = object.value("number_format").toString();
    cell.wrap = object.value("wrap").toBool();
    cell.horizontal = object.value("horizontal").toString();
    for (const QJsonValue& side : object.value("borders").toArray())
        cell.borders << side.toString();
    cell.link = object.value("link").toString();
    return cell;
}

// Row and column of a reference such as "AB12", for sorting the cells by rows.
std::pair<int, int> position_of(const QString& reference)
{
    // Compiled once on first use. A reference that does not match gives empty captures, so row 0
    // and column 0.
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(reference);
    int column = 0;
    // Letters count in base 26 with A as 1: AB gives 1 * 26 + 2 = 28, so AB12 sorts as row 12,
    // column 28.
    for (const QChar c : match.captured(1))
        column = column * 26 + (c.unicode() - 'A' + 1);
    return {match.captured(2).toInt(), column};
}

} // namespace

bool S_XlsxCell::framed() const
{
    // Checking the size as well as the count keeps a list with more than four entries from
    // counting as framed.
    return borders.size() == 4 && borders.count(framed_side) == 4;
}

QStringList S_XlsxBook::sheet_names() const
{
    QStringList names;
    for (const S_XlsxSheet& sheet : sheets)
        names << sheet.name;
    return names;
}

S_XlsxBook read_xlsx(const QString& path)
{
    S_XlsxBook book;
    QProcess reader;
    // The Python and script paths come from the build through the TestPath functions; the workbook
    // path is the script's only argument.
    reader.start(QString::fromUtf8(TestPath_OpenpyxlPython()), {QString::fromUtf8(TestPath_XlsxDump()), path});
    // Waits up to 300000 ms (five minutes); a timeout, a crash or a nonzero exit all end here with
    // the process error text and the script's standard error.
    if (!reader.waitForFinished(300000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        book.error = reader.errorString() + '\n' + QString::fromUtf8(reader.readAllStandardError());
        return book;
    }
    QJsonParseError parse_error;
    const QJsonDocument json = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parse_error);
    if (json.isNull()) {
        book.error = parse_error.errorString();
        return book;
    }
    // A JSON document that parses but holds no sheets array still ends with read true and no
    // sheets.
    for (const QJsonValue& value : json.object().value("sheets").toArray()) {
        const QJsonObject object = value.toObject();
        S_XlsxSheet sheet;
        sheet.name = object.value("name").toString();
        sheet.rows = object.value("rows").toInt();
        sheet.columns = object.value("columns").toInt();
        const QJsonObject widths = object.value("widths").toObject();
        for (auto it = widths.begin(); it != widths.end(); ++it)
            sheet.widths.insert(it.key(), it.value().toDouble());
        for (const QJsonValue& merged : object.value("merges").toArray())
            sheet.merges << merged.toString();
        const QJsonObject cells = object.value("cells").toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it)
            sheet.cells.insert(it.key(), cell_of(it.value().toObject()));
        book.sheets.push_back(sheet);
    }
    // Set only after every sheet was copied, so callers can test read before looking at sheets.
    book.read = true;
    return book;
}

QString xlsx_text(const S_XlsxBook& book)
{
    QStringList lines;
    for (const S_XlsxSheet& sheet : book.sheets) {
        QStringList widths;
        // QMap iterates in key order, so widths print sorted as text, AA before B.
        for (auto it = sheet.widths.begin(); it != sheet.widths.end(); ++it)
            widths << it.key() + '=' + QString::number(it.value());
        lines << QStringLiteral("sheet \"%1\", widths %2, merged %3")
                     .arg(sheet.name, widths.join(' '), sheet.merges.join(' '));
        // QMap's keys come sorted as text, where B10 precedes B2; sorting by position_of puts them
        // in row-then-column order.
        QStringList references = sheet.cells.keys();
        std::sort(references.begin(), references.end(),
                  [](const QString& a, const QString& b) { return position_of(a) < position_of(b); });
        int row = 0;
        QStringList line;
        for (const QString& reference : references) {
            const S_XlsxCell cell = sheet.cells.value(reference);
            // A change of row closes the line built so far; the emptiness test keeps the first
            // cell from flushing an empty line.
            if (position_of(reference).first != row && !line.isEmpty()) {
                lines << line.join(QStringLiteral(" | "));
                line.clear();
            }
            row = position_of(reference).first;
            QString text = cell.value.toString();
            // Escaped so a cell holding a newline stays on its row's single line.
            text.replace('\n', QStringLiteral("\\n"));
            // For example B2 holding 1.5 as a number with format 0.00, wrapped and framed, prints
            // as B2 n:1.5 [0.00] wrap framed; the General format is left out.
            line << QStringLiteral("%1 %2:%3%4%5%6")
                        .arg(reference, cell.type, text,
                             cell.number_format != QLatin1String("General") ? " [" + cell.number_format + ']' : "",
                             cell.wrap ? " wrap" : "", cell.framed() ? " framed" : "");
        }
        if (!line.isEmpty())
            lines << line.join(QStringLiteral(" | "));
    }
    return lines.join('\n');
}

} // namespace gui_test
