// The calendar store's export to an xlsx workbook, read back with openpyxl: the four sections side by side with
// their merged titles, headers, element rows, borders and widths; the save question, the messages and a
// failed save; the editor's hidden button; then a calendar read from the test meter through the unit frame.

#include "calendar_fixtures.h"
#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "xlsx_fixtures.h"

#include "common/t_commonfcns.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "shell/t_unirwwidget.h"
#include "test_meter_objects.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_SpecialDays;
using Korvel::System::TDateTime;
using gui_test::S_XlsxBook;
using gui_test::S_XlsxSheet;
using gui_test::width_padding;

namespace {

const QStringList section_merges{"A1:C1", "D1:F1", "G1:N1", "O1:R1"};
const QString export_success = QStringLiteral("Сообщение|Данные успешно сохранены");

// The small calendar and its special day, a second special day for the 7th of January of every year at
// 00:00:00 and a week whose name looks like a formula.
T_CalendarKeeper::T_CalendarData small_data()
{
    T_CalendarKeeper::T_CalendarData data;
    data.calendar = gui_test::small_calendar();
    data.calendar.AddWeek("=1+1", {7, 7, 7, 7, 7, 7, 7});
    data.spec_days = gui_test::small_special_days();
    T_MeterValue_SpecialDays::T_SpDay day;
    day.Index = 6;
    day.Date = gui_test::date_time(TDateTime::C_AnyYear, 1, 7, 0, 0, 0);
    day.Date.DayOfWeek = TDateTime::C_AnyByte;
    day.DayID = 3;
    data.spec_days.Items.push_back(day);
    return data;
}

QString column_letters(const QString& reference)
{
    QString letters = reference;
    letters.remove(QRegularExpression("[0-9]"));
    return letters;
}

// Every written cell holds text and is framed; each column is at least as wide as its longest text, and a column
// whose longest text is wider than the default is exactly that wide.
void expect_cells_and_widths(const S_XlsxSheet& sheet)
{
    QMap<QString, int> longest;
    for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
        if (!it->value.isValid())
            continue;
        EXPECT_EQ(it->type, "s") << it.key().toStdString();
        EXPECT_TRUE(it->framed()) << it.key().toStdString();
        const QString column = column_letters(it.key());
        longest[column] = std::max(longest.value(column), static_cast<int>(it->value.toString().size()));
    }
    for (auto it = longest.begin(); it != longest.end(); ++it) {
        if (*it > T_XlsxWorksheet::default_width)
            EXPECT_NEAR(sheet.widths.value(it.key()), *it + width_padding, 0.01) << it.key().toStdString();
        else
            EXPECT_FALSE(sheet.widths.contains(it.key())) << it.key().toStdString();
    }
}

// The one sheet "Расписание" with the four titles merged; the book is printed for a person to look at.
bool is_schedule_book(const S_XlsxBook& book)
{
    EXPECT_TRUE(book.read) << book.error.toStdString();
    std::cout << gui_test::xlsx_text(book).toStdString() << std::endl;
    EXPECT_EQ(book.sheet_names(), QStringList{"Расписание"});
    return book.read && book.sheets.size() == 1 && book.sheets[0].merges == section_merges;
}

QStringList sheet_row(const S_XlsxSheet& sheet, int row, const QString& first, const QString& last)
{
    QStringList texts;
    for (QChar c = first.at(0); c <= last.at(0); c = QChar(c.unicode() + 1))
        texts << sheet.cell(c + QString::number(row)).value.toString();
    return texts;
}

class CalendarExport : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        question.answer = work_path("book.xlsx");
    }

    // The book written through save, read back.
    S_XlsxBook saved(const T_CalendarKeeper::T_CalendarData& data)
    {
        T_XlsxDocument doc;
        EXPECT_TRUE(store.save(data, doc));
        EXPECT_TRUE(doc.save_as(work_path("saved.xlsx")));
        return gui_test::read_xlsx(work_path("saved.xlsx"));
    }

    // Saves as the editor does; the message shown as "title|text", empty when none came.
    QString save_to_file(const T_CalendarKeeper::T_CalendarData& data)
    {
        gui_test::MessageAnswer message;
        store.save_to_file(data);
        return message.answered() ? message.title + '|' + message.text : QString();
    }

    QWidget parent;
    T_CalendarKeeper store{&parent, nullptr};
    gui_test::SaveQuestion question{[this](QWidget* asker) { return asker == &parent ? "store's parent" : "other"; }};
};

// The four sections side by side, titles merged over 3, 3, 8 and 4 columns, headers with their line breaks
// wrapped, one row per element in stored order, switches sorted, wildcards as stars, names decoded and a name
// that looks like a formula kept as text.
TEST_F(CalendarExport, TheSmallCalendarSideBySide)
{
    const S_XlsxBook book = saved(small_data());
    ASSERT_TRUE(is_schedule_book(book));
    const S_XlsxSheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.rows, 4);
    EXPECT_EQ(sheet.columns, 18);
    EXPECT_EQ((QStringList{sheet.cell("A1").value.toString(), sheet.cell("D1").value.toString(),
                           sheet.cell("G1").value.toString(), sheet.cell("O1").value.toString()}),
              (QStringList{"Специальные дни", "Сезонные расписания", "Недельные расписания", "Суточные расписания"}));
    EXPECT_EQ(sheet_row(sheet, 2, "A", "R"),
              (QStringList{"ID", "Дата\n(строкой)", "DAY ID", "ID", "Начало сезона\n(строкой)", "WEEK ID", "ID", "ПН",
                           "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС", "ID",
                           "Номер тарифа\n (тариф будет активирован в 00:00)", "Добавьте тариф", "..."}));
    for (const char* header : {"A1", "B2", "P2", "O1"})
        EXPECT_TRUE(sheet.cell(header).wrap) << header;
    EXPECT_FALSE(sheet.cell("B3").wrap);
    EXPECT_EQ(sheet_row(sheet, 3, "A", "C"), (QStringList{"5", "08:03:**** 00:00:00", "7"}));
    EXPECT_EQ(sheet_row(sheet, 4, "A", "C"), (QStringList{"6", "07:01:**** 00:00:00", "3"}));
    EXPECT_EQ(sheet_row(sheet, 3, "D", "F"), (QStringList{"Зима", "01:12:**** 00:00:00", "Будни"}));
    EXPECT_EQ(sheet_row(sheet, 4, "D", "F"), (QStringList{"Зима 1", "15:01:2025 00:00:00", "Будни"}));
    EXPECT_EQ(sheet_row(sheet, 3, "G", "N"), (QStringList{"Будни", "3", "3", "3", "3", "3", "7", "7"}));
    EXPECT_EQ(sheet_row(sheet, 4, "G", "N"), (QStringList{"=1+1", "7", "7", "7", "7", "7", "7", "7"}));
    EXPECT_EQ(sheet_row(sheet, 3, "O", "R"), (QStringList{"3", "00:00-T1", "07:30-T3", "23:00-T2"}));
    EXPECT_EQ(sheet_row(sheet, 4, "O", "R"), (QStringList{"7", "", "", ""}));
    expect_cells_and_widths(sheet);
}

// Sections of any size: without elements only titles and headers; six switches make the day section seven
// columns wide under a title still merged over four; a section after a short one starts right behind it.
TEST_F(CalendarExport, SectionsWithoutElementsAndASixSwitchDay)
{
    struct S_Case {
        const char* what;
        T_CalendarKeeper::T_CalendarData data;
        int rows;
        int columns;
        unsigned short after_days;
    };
    T_CalendarKeeper::T_CalendarData six;
    T_MeterValue_Calendar::T_Sutras& day = six.calendar.AddSutras(1);
    for (const unsigned char hour : {20, 16, 12, 8, 4, 0})
        day.AddSwitch(hour, 15, static_cast<unsigned char>(hour / 4 % 4 + 1));
    const S_Case cases[] = {
        {"empty", T_CalendarKeeper::T_CalendarData(), 2, 18, 19},
        {"six switches", six, 3, 21, 22},
    };
    for (const S_Case& c : cases) {
        const S_XlsxBook book = saved(c.data);
        ASSERT_TRUE(is_schedule_book(book)) << c.what;
        const S_XlsxSheet& sheet = book.sheets[0];
        EXPECT_EQ(sheet.rows, c.rows) << c.what;
        EXPECT_EQ(sheet.columns, c.columns) << c.what;
        expect_cells_and_widths(sheet);
        T_XlsxDocument doc;
        T_XlsxWorksheet* lone = doc.add_sheet("x");
        unsigned short column = 15;
        EXPECT_TRUE(store.save_dailys(c.data, lone, column));
        EXPECT_EQ(column, c.after_days) << c.what;
    }
    const S_XlsxBook book = saved(six);
    ASSERT_TRUE(book.read);
    EXPECT_EQ(sheet_row(book.sheets[0], 3, "O", "U"),
              (QStringList{"1", "00:15-T1", "04:15-T2", "08:15-T3", "12:15-T4", "16:15-T1", "20:15-T2"}));
}

// A null sheet gets nothing and advances nothing; widening never narrows and counts a line break.
TEST_F(CalendarExport, NullSheetsAndWidening)
{
    unsigned short column = 1;
    const T_CalendarKeeper::T_CalendarData data = small_data();
    EXPECT_FALSE(store.save_spec_days(data, nullptr, column));
    EXPECT_FALSE(store.save_seasons(data, nullptr, column));
    EXPECT_FALSE(store.save_weeks(data, nullptr, column));
    EXPECT_FALSE(store.save_dailys(data, nullptr, column));
    EXPECT_EQ(column, 1);
    increase_col_width(nullptr, 1, "text");

    T_XlsxDocument doc;
    T_XlsxWorksheet* sheet = doc.add_sheet("x");
    increase_col_width(sheet, 2, "12345678");
    EXPECT_DOUBLE_EQ(sheet->column_width(2), T_XlsxWorksheet::default_width);
    increase_col_width(sheet, 2, "1234\n12345");
    EXPECT_DOUBLE_EQ(sheet->column_width(2), 10);
    increase_col_width(sheet, 2, "123");
    EXPECT_DOUBLE_EQ(sheet->column_width(2), 10);

    EXPECT_TRUE(store.load(data, doc));
    T_CalendarKeeper::T_CalendarData none = store.load_from_file(work_path("absent.xlsx"));
    EXPECT_EQ(none.kind, C_CalKind_Buffer);
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.calendar.Days.empty());
    EXPECT_FALSE(QFile::exists(work_path("absent.xlsx")));
}

// The question: the store's parent, "Сохранение", the current folder and the xlsx filter; ".xlsx" added when
// missing; success told; a cancelled question writes nothing and says nothing.
TEST_F(CalendarExport, TheSaveQuestionAndItsMessages)
{
    question.answer = work_path("book");
    EXPECT_EQ(save_to_file(small_data()), export_success);
    ASSERT_EQ(question.questions.size(), 1);
    EXPECT_EQ(question.questions[0], (QStringList{"store's parent", "Сохранение", QDir::currentPath(), "(*.xlsx)"}));
    const S_XlsxBook book = gui_test::read_xlsx(work_path("book.xlsx"));
    ASSERT_TRUE(book.read) << book.error.toStdString();
    EXPECT_EQ(book.sheets[0].cell("D3").value, "Зима");

    QFile::remove(work_path("book.xlsx"));
    question.answer.clear();
    EXPECT_EQ(save_to_file(small_data()), QString());
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty());
}

// A folder that is a regular file, and a write that fails at the end: the error names the file, a former file
// of that name stays whole and no other file is left.
TEST_F(CalendarExport, AFailedSaveKeepsTheFormerFile)
{
    {
        QFile plain(work_path("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        QFile former(work_path("book.xlsx"));
        ASSERT_TRUE(former.open(QIODevice::WriteOnly));
        former.write("the former book");
    }
    question.answer = work_path("plain/book.xlsx");
    EXPECT_EQ(save_to_file(small_data()), "Ошибка|Не удалось записать файл " + question.answer);

    question.answer = work_path("book.xlsx");
    QString message;
    {
        const gui_test::NoFileGrowth no_writes;
        message = save_to_file(small_data());
    }
    EXPECT_EQ(message, "Ошибка|Не удалось записать файл " + question.answer);
    QFile kept(question.answer);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the former book");
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), (QStringList{"book.xlsx", "plain"}));
}

// The editor's hidden "В файл" hands the copy it shows to the store.
TEST_F(CalendarExport, TheEditorsButtonSavesTheShownCopy)
{
    T_MeterScript script = gui_test::small_read();
    store.script_has_result("U", script, nullptr);
    Korvel::System::TLog log{64, L"Приложение"};
    T_CalendarWriteWidget page{nullptr, &log, &store, nullptr};
    page.fill("U", C_UnitState_Idle);
    gui_test::MessageAnswer message;
    gui_test::button(&page, "to_file_button")->click();
    EXPECT_EQ(message.title + '|' + message.text, export_success);
    const S_XlsxBook book = gui_test::read_xlsx(question.answer);
    ASSERT_TRUE(book.read) << book.error.toStdString();
    EXPECT_EQ(sheet_row(book.sheets[0], 3, "O", "R"), (QStringList{"3", "00:00-T1", "07:30-T3", "23:00-T2"}));
    EXPECT_EQ(book.sheets[0].cell("A3").value, "5");
}

// ================= the test meter's calendar =================

class CalendarExportOnMeter : public gui_test::FrameOnMeter {
protected:
    gui_test::T_MeterOnTcp meter;
};

// The configurator reads the meter's calendars through the frame; the active one with the special days is saved
// and read back. The book is printed for a person to look at.
TEST_F(CalendarExportOnMeter, TheMetersActiveCalendar)
{
    Korvel::Test::TestMeter_AddCalendar(meter.meter);
    const QString unit = connect_unit(meter.configurator_params());
    ASSERT_FALSE(unit.isEmpty());
    T_CalendarKeeper& store = *frame->get_calendar_keeper();
    bool finished = false;
    QObject listener;
    QObject::connect(&store, &T_CalendarKeeper::script_finished, &listener, [&finished] { finished = true; });
    store.update(unit, read().calendar_r_widget);
    ASSERT_TRUE(gui_test::wait_until([&] { return finished && frame->get_unit_state(unit) == C_UnitState_Idle; }));
    ASSERT_TRUE(store.has_data(unit, C_CalKind_Active));

    T_XlsxDocument doc;
    ASSERT_TRUE(store.save(store.get_data(unit, C_CalKind_Active), doc));
    ASSERT_TRUE(doc.save_as(work_path("meter.xlsx")));
    const S_XlsxBook book = gui_test::read_xlsx(work_path("meter.xlsx"));
    ASSERT_TRUE(is_schedule_book(book));
    const S_XlsxSheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.rows, 4);
    EXPECT_EQ(sheet_row(sheet, 3, "A", "C"), (QStringList{"1", "08:03:**** 00:00:00", "2"}));
    EXPECT_EQ(sheet_row(sheet, 3, "D", "F"), (QStringList{"ACT-S1", "01:01:2024 00:00:00", "ACT-W1"}));
    EXPECT_EQ(sheet_row(sheet, 3, "G", "N"), (QStringList{"ACT-W1", "1", "1", "1", "1", "1", "2", "2"}));
    EXPECT_EQ(sheet_row(sheet, 3, "O", "Q"), (QStringList{"1", "07:00-T1", "23:00-T2"}));
    EXPECT_EQ(sheet_row(sheet, 4, "O", "Q"), (QStringList{"2", "00:00-T2", ""}));
    expect_cells_and_widths(sheet);
}

} // namespace
