// The profile store's export to an xlsx workbook, read back with openpyxl: sheet names, headers, time and
// value cells with their formats, left-out columns, the save question, the messages and a failed save; then
// a load profile read from the test meter through the unit frame.

#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "store_fixtures.h"
#include "xlsx_fixtures.h"

#include "common/t_commonfcns.h"
#include "common/t_workfolder.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "shell/t_unirwwidget.h"

#include "test_meter_objects.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <clocale>
#include <iostream>
#include <limits>
#include <string>

using namespace Korvel::GUI;
using gui_test::captions;
using gui_test::real_cell;
using gui_test::text_cell;
using gui_test::scaler_of;
using gui_test::S_ProfileRead;
using gui_test::width_padding;
using gui_test::main_profile;
using gui_test::second_profile;
using Korvel::Elmeter::T_DLMS_Scaler;
using Korvel::System::TDateTime;
using Korvel::System::TVariant;

namespace {

const QString export_unit = QStringLiteral("U");
const QString success = QStringLiteral("Сообщение|Профили успешно сохранены");

TVariant export_stamp(unsigned char hour)
{
    return gui_test::time_cell(TDateTime(2024, 5, 20, hour, 30, 0, 0));
}

// The clock and the energies X, Y and Z, two rows.
S_ProfileRead clock_x_y_z(double first = 1.25)
{
    const T_DLMS_Scaler energy = scaler_of(Korvel::Elmeter::C_COSEM_Unit_WattHour);
    return {main_profile,
            1800,
            2,
            100,
            {{L"0.0.1.0.0.255", 8, "Часы", {}},
             {L"1.0.1.29.0.255", 3, "X", energy},
             {L"1.0.2.29.0.255", 3, "Y", energy},
             {L"1.0.3.29.0.255", 3, "Z", energy}},
            {{export_stamp(0), real_cell(first), real_cell(2), real_cell(3)},
             {export_stamp(1), real_cell(10), real_cell(20), real_cell(30)}}};
}

class ProfileExport : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        gui_test::register_unit(
            keeper, export_unit,
            {captions({{L"1.0.99.1.0.255", L"Профиль № 1", L"Основной"}, {L"1.0.99.2.0.255", L"Профиль № 2", L""}}),
             {},
             {},
             {}});
        answer = work_path("book.xlsx");
    }

    // Exports as a page does; the message it showed as "title|text", empty when none came.
    QString export_profiles(const QVector<QString>& log_names, const QMap<QString, QMap<int, QString>>& excluded = {},
                            const T_DataViewCustomStruct& view = {})
    {
        gui_test::MessageAnswer message;
        keeper.save(export_unit, log_names, C_ProfType_Profiles_P0, 3, excluded, view);
        return message.answered() ? message.title + '|' + message.text : QString();
    }

    gui_test::S_XlsxBook book() const { return gui_test::read_xlsx(answer); }

    QWidget parent;
    T_ProfileKeeper keeper{&parent};
    gui_test::SaveQuestion question{[this](QWidget* asker) { return asker == &parent ? "store's parent" : "other"; }};
    QString& answer = question.answer; // the file name the save question returns
    QList<QStringList>& questions = question.questions;
};

// A display name of up to 14 characters keeps the logical name in brackets (14 characters and the brackets
// make 31); a longer one stands alone, cut to 31; the characters a sheet name may not hold become blanks.
TEST(ProfileSheetName, TheDisplayNameWithTheLogicalNameWhenBothFit)
{
    struct S_Case {
        QString full_name;
        QString short_name;
        QString sheet;
    };
    const QString n14 = QStringLiteral("Энергия за час");
    const QString n15 = QStringLiteral("Энергия за сутк");
    const QString n31 = QStringLiteral("Профиль нагрузки активной энерг");
    const QString n40 = QStringLiteral("Профиль нагрузки активной энергии, импор");
    ASSERT_EQ(n14.size(), 14);
    ASSERT_EQ(n15.size(), 15);
    ASSERT_EQ(n31.size(), 31);
    ASSERT_EQ(n40.size(), 40);
    const S_Case cases[] = {
        {"Полное", n14, n14 + " (1.0.99.1.0.255)"},
        {"Полное", n15, n15},
        {"Полное", n31, n31},
        {"Полное", n40, n40.left(31)},
        {"Полное", "Энергия: A/B", "Энергия  A B (1.0.99.1.0.255)"},
        {"Часы\\сутки", "", "Часы сутки (1.0.99.1.0.255)"},
    };
    for (const S_Case& c : cases) {
        T_ProfileObject profile(c.full_name, c.short_name);
        profile.log_name = main_profile;
        const QString sheet = get_work_sheet_name(profile);
        std::cout << (c.short_name.isEmpty() ? c.full_name : c.short_name).size() << " characters -> \""
                  << sheet.toStdString() << "\" (" << sheet.size() << ")" << std::endl;
        EXPECT_EQ(sheet, c.sheet);
    }
}

TEST(ProfileSheetName, MaxSectionSize)
{
    const QString three_lines = QStringLiteral("Энергия\n1.0.1.8.0.255\nкВт*ч");
    EXPECT_EQ(max_section_size(three_lines, '\n'), 13);
    EXPECT_EQ(max_section_size("", '\n'), 0);
    EXPECT_EQ(max_section_size("abc", '\n'), 3);
    EXPECT_EQ(max_section_size("a\n\nabcd\n", '\n'), 4);
}

// The clock in column 1 and the other columns from column 2 without gaps: a column the page hides is left out,
// each value stays under its own header.
TEST_F(ProfileExport, HiddenColumnsLeaveNoGap)
{
    ASSERT_TRUE(gui_test::inject_read(keeper, export_unit, C_ProfType_Profiles_P0, clock_x_y_z()));
    const QStringList headers = keeper.get_profile_info_names_lognames(
        export_unit, main_profile, C_ProfType_Profiles_P0, T_DataViewCustomStruct());
    ASSERT_EQ(headers.size(), 3);
    struct S_Case {
        QMap<int, QString> hidden;
        QStringList names; // of columns B on
        std::vector<double> second_row;
    };
    const S_Case cases[] = {
        {{{1, "Y"}}, {"X", "Z"}, {10, 30}},
        {{{0, "X"}}, {"Y", "Z"}, {20, 30}},
        {{}, {"X", "Y", "Z"}, {10, 20, 30}},
        {{{0, ""}, {1, ""}, {2, ""}}, {}, {}},
    };
    for (const S_Case& c : cases) {
        EXPECT_EQ(export_profiles({main_profile}, {{main_profile, c.hidden}}), success);
        const gui_test::S_XlsxBook read = book();
        ASSERT_TRUE(read.read) << read.error.toStdString();
        ASSERT_EQ(read.sheets.size(), 1u);
        const gui_test::S_XlsxSheet& sheet = read.sheets[0];
        EXPECT_EQ(sheet.columns, 1 + c.names.size()) << c.names.join(",").toStdString();
        for (int i = 0; i < c.names.size(); ++i) {
            const QString column(QChar('B' + i));
            const int source = QStringList{"X", "Y", "Z"}.indexOf(c.names[i]);
            EXPECT_EQ(sheet.cell(column + "1").value, headers[source]);
            EXPECT_DOUBLE_EQ(sheet.cell(column + "3").value.toDouble(), c.second_row[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(sheet.cell("A3").value, "20.05.2024 01:30:00");
    }
}

// The question: the store's parent, "Сохранение", the current folder and "(*.xlsx)"; ".xlsx" is added to a name
// without it; a cancel writes and shows nothing.
TEST_F(ProfileExport, TheSaveQuestion)
{
    ASSERT_TRUE(gui_test::inject_read(keeper, export_unit, C_ProfType_Profiles_P0, clock_x_y_z()));
    struct S_Case {
        QString answer;
        QString message;
        QStringList files;
    };
    const S_Case cases[] = {
        {"", "", {}},
        {"book", success, {"book.xlsx"}},
        {"Table.XLSX", success, {"book.xlsx", "Table.XLSX"}},
        {"data.csv", success, {"book.xlsx", "data.csv.xlsx", "Table.XLSX"}},
    };
    for (const S_Case& c : cases) {
        answer = c.answer.isEmpty() ? QString() : work_path(c.answer);
        questions.clear();
        EXPECT_EQ(export_profiles({main_profile}), c.message) << c.answer.toStdString();
        EXPECT_EQ(questions, (QList<QStringList>{{"store's parent", "Сохранение", QDir::currentPath(), "(*.xlsx)"}}));
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), c.files);
    }
    EXPECT_TRUE(gui_test::read_xlsx(work_path("data.csv.xlsx")).read);
}

// Texts are text cells whatever they look like; a number that is not finite is a dash; a row without a valid
// time has "-"; the kilo view converts the values of the units whose header it converts, and no others.
TEST_F(ProfileExport, TextsNumbersAndTheKiloView)
{
    S_ProfileRead read{
        main_profile,
        1800,
        3,
        100,
        {{L"0.0.1.0.0.255", 8, "Часы", {}},
         {L"1.0.1.29.0.255", 3, "Энергия", scaler_of(Korvel::Elmeter::C_COSEM_Unit_WattHour)},
         {L"1.0.32.7.0.255", 3, "Напряжение", scaler_of(Korvel::Elmeter::C_COSEM_Unit_Voltage)},
         {L"0.0.96.11.0.255", 1, "Событие", {}}},
        {{export_stamp(0), real_cell(1500), real_cell(230.5), text_cell(L"=1+1")},
         {export_stamp(1), real_cell(std::numeric_limits<double>::quiet_NaN()), real_cell(231), text_cell(L"http://x")},
         {TVariant(), real_cell(std::numeric_limits<double>::infinity()), real_cell(0), text_cell(L"")}}};
    read.rows[2][0].Set_DT(TDateTime());
    ASSERT_TRUE(gui_test::inject_read(keeper, export_unit, C_ProfType_Profiles_P0, read));
    for (const bool kilo : {false, true}) {
        T_DataViewCustomStruct view;
        view.val_view.e_val_view = kilo ? T_DataViewCustomStructAction::C_ValView_Kilo
                                        : T_DataViewCustomStructAction::C_ValView_NoConvert;
        EXPECT_EQ(export_profiles({main_profile}, {}, view), success);
        const gui_test::S_XlsxBook written = book();
        ASSERT_TRUE(written.read) << written.error.toStdString();
        const gui_test::S_XlsxSheet& sheet = written.sheets.at(0);
        EXPECT_TRUE(sheet.cell("B1").value.toString().endsWith(kilo ? "\nкВт·ч" : "\nВт·ч"))
            << sheet.cell("B1").value.toString().toStdString();
        EXPECT_TRUE(sheet.cell("C1").value.toString().endsWith("\nВ")) << sheet.cell("C1").value.toString().toStdString();
        EXPECT_DOUBLE_EQ(sheet.cell("B2").value.toDouble(), kilo ? 1.5 : 1500);
        EXPECT_DOUBLE_EQ(sheet.cell("C2").value.toDouble(), 230.5);
        for (const char* dash : {"B3", "B4", "A4"}) {
            EXPECT_EQ(sheet.cell(dash).type, "s") << dash;
            EXPECT_EQ(sheet.cell(dash).value, "-") << dash;
        }
        for (const auto& [reference, value] : {std::pair{"D2", "=1+1"}, std::pair{"D3", "http://x"}}) {
            EXPECT_EQ(sheet.cell(reference).type, "s") << reference;
            EXPECT_EQ(sheet.cell(reference).value, value) << reference;
            EXPECT_TRUE(sheet.cell(reference).link.isEmpty()) << reference;
            EXPECT_TRUE(sheet.cell(reference).framed()) << reference;
        }
        EXPECT_FALSE(sheet.cell("D4").value.isValid());
        EXPECT_TRUE(sheet.cell("D4").framed());
    }
}

// Under a Russian locale, whose decimal separator is a comma, the numbers and widths still have points.
TEST_F(ProfileExport, NumbersKeepTheirPointUnderARussianLocale)
{
    ASSERT_TRUE(gui_test::inject_read(keeper, export_unit, C_ProfType_Profiles_P0, clock_x_y_z(0.5)));
    const std::string former = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const QString message = export_profiles({main_profile});
    std::setlocale(LC_ALL, former.c_str());
    EXPECT_EQ(message, success);
    const gui_test::S_XlsxBook read = book();
    ASSERT_TRUE(read.read) << read.error.toStdString();
    EXPECT_EQ(read.sheets.at(0).cell("B2").type, "n");
    EXPECT_DOUBLE_EQ(read.sheets.at(0).cell("B2").value.toDouble(), 0.5);
    EXPECT_NEAR(read.sheets.at(0).widths.value("A"), 19 + width_padding, 0.01);
}

// Profiles whose composition was never read get no sheet; a book of only such profiles still holds the one
// sheet a workbook needs, and the export reports success.
TEST_F(ProfileExport, NeverReadProfilesGetNoSheet)
{
    EXPECT_EQ(export_profiles({second_profile, main_profile}), success);
    gui_test::S_XlsxBook read = book();
    ASSERT_TRUE(read.read) << read.error.toStdString();
    EXPECT_EQ(read.sheet_names(), QStringList{"Лист1"});
    EXPECT_TRUE(read.sheets[0].cells.isEmpty());

    ASSERT_TRUE(gui_test::inject_read(keeper, export_unit, C_ProfType_Profiles_P0, clock_x_y_z()));
    EXPECT_EQ(export_profiles({second_profile, main_profile}), success);
    read = book();
    EXPECT_EQ(read.sheet_names(), QStringList{"Основной (1.0.99.1.0.255)"});
}

// Two profiles whose names make one sheet name: the second sheet gets " (2)".
TEST_F(ProfileExport, TwoEqualSheetNames)
{
    keeper.add_unit_profiles(export_unit, captions({{L"1.0.99.1.0.255", L"", L"Профиль мощности нагрузки"},
                                                    {L"1.0.99.2.0.255", L"", L"Профиль мощности нагрузки"}}));
    ASSERT_TRUE(gui_test::inject_read(keeper, export_unit, C_ProfType_Profiles_P0, clock_x_y_z()));
    S_ProfileRead second = clock_x_y_z(7);
    second.log_name = second_profile;
    ASSERT_TRUE(gui_test::inject_read(keeper, export_unit, C_ProfType_Profiles_P0, second));
    EXPECT_EQ(export_profiles({main_profile, second_profile}), success);
    const gui_test::S_XlsxBook read = book();
    ASSERT_TRUE(read.read) << read.error.toStdString();
    EXPECT_EQ(read.sheet_names(), (QStringList{"Профиль мощности нагрузки", "Профиль мощности нагрузки (2)"}));
    EXPECT_DOUBLE_EQ(read.sheets.at(1).cell("B2").value.toDouble(), 7);
}

// A save that cannot write (an injected failure: the tests run as root, so permission bits stop nothing)
// keeps the former file and names the file in the error message.
TEST_F(ProfileExport, AFailedSaveKeepsTheFormerFile)
{
    ASSERT_TRUE(gui_test::inject_read(keeper, export_unit, C_ProfType_Profiles_P0, clock_x_y_z()));
    {
        QFile former(answer);
        ASSERT_TRUE(former.open(QIODevice::WriteOnly));
        former.write("the former book");
    }
    QString message;
    {
        const gui_test::NoFileGrowth no_writes;
        message = export_profiles({main_profile});
    }
    EXPECT_EQ(message, "Ошибка|Не удалось записать файл " + answer);
    QFile kept(answer);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the former book");
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{"book.xlsx"});
}

// ================= a load profile of the test meter =================

class ProfileExportOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        const QString informer = work_path(T_WorkFolder::informer_name);
        ASSERT_TRUE(QDir().mkpath(informer));
        QString error;
        ASSERT_TRUE(T_WorkFolder::copy_missing(T_WorkFolder::informer_resource_dir, informer, error))
            << error.toStdString();
        T_CommonFcns::ask_save_file_name = [this](QWidget*, const QString&, const QString&, const QString&) {
            return work_path("meter");
        };
    }

    void TearDown() override
    {
        T_CommonFcns::ask_save_file_name = former_question;
        FrameOnMeter::TearDown();
    }

    T_ProfileKeeper& store() const { return *frame->get_profile_keeper(); }

    // Makes the request and waits until the unit is idle again.
    void ask(const QString& device, const std::function<void()>& request)
    {
        const int idle = signals_.lines.count("state|" + device + "|1");
        request();
        ASSERT_TRUE(gui_test::wait_until([&] { return signals_.lines.count("state|" + device + "|1") > idle; }, 60000));
    }

    const T_CommonFcns::T_SaveFileQuestion former_question = T_CommonFcns::ask_save_file_name;
};

// A reader reads the composition and six rows of a load profile; the export writes its sheet (and none for a
// profile never read): the sheet name, the headers wrapped and centred, the times, the numbers in "[black]0.000",
// every cell framed, each column as wide as its longest text. The book is printed for a person to look at.
TEST_F(ProfileExportOnMeter, ALoadProfileReadFromTheMeter)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::TestMeter_AddProfile(meter.meter, main_profile.toStdString(),
                                       Korvel::Test::TestMeter_LoadProfile(6, Korvel::Test::TestDateTime(2024, 5, 20, 0, 0)));
    const QString device = connect_unit(meter.reader_params());
    ASSERT_FALSE(device.isEmpty());
    QWidget* page = read().profile_widget;
    ask(device, [&] { store().update_info(device, page, {main_profile}, C_ProfType_Profiles_P0); });
    Korvel::Elmeter::T_MeterValue_ProfileRows::S_Selector all;
    ask(device, [&] { store().update(device, page, {main_profile}, C_ProfType_Profiles_P0, all, 0); });
    const T_ProfileObject profile = store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0);
    ASSERT_EQ(profile.time_stamps.size(), 6);
    ASSERT_FALSE(store().has_profile_info(device, second_profile, C_ProfType_Profiles_P0));
    // Values as stored, in the units the meter gives.
    const T_DataViewCustomStruct view;
    const QStringList headers =
        store().get_profile_info_names_lognames(device, main_profile, C_ProfType_Profiles_P0, view);
    ASSERT_EQ(headers.size(), 4);

    gui_test::MessageAnswer message;
    store().save(device, {main_profile, second_profile}, C_ProfType_Profiles_P0, 3, {}, view);
    EXPECT_EQ(message.title + '|' + message.text, success);
    const gui_test::S_XlsxBook book = gui_test::read_xlsx(work_path("meter.xlsx"));
    ASSERT_TRUE(book.read) << book.error.toStdString();
    std::cout << gui_test::xlsx_text(book).toStdString() << std::endl;

    ASSERT_EQ(book.sheet_names(), QStringList{get_work_sheet_name(profile)});
    const gui_test::S_XlsxSheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.rows, 7);
    EXPECT_EQ(sheet.columns, 5);
    EXPECT_FALSE(sheet.cells.contains("A1"));
    int widest = 0;
    for (int c = 0; c < 4; ++c) {
        const QString column(QChar('B' + c));
        const gui_test::S_XlsxCell header = sheet.cell(column + "1");
        EXPECT_EQ(header.value, headers[c]);
        EXPECT_TRUE(header.wrap);
        EXPECT_EQ(header.horizontal, "center");
        EXPECT_TRUE(header.framed());
        EXPECT_TRUE(header.value.toString().contains(QString("1.0.%1.29.0.255").arg(c + 1)));
        const int longest = max_section_size(headers[c], '\n');
        widest = std::max(widest, longest);
        EXPECT_NEAR(sheet.widths.value(column), longest + width_padding, 0.01) << column.toStdString();
        for (int r = 0; r < 6; ++r) {
            const gui_test::S_XlsxCell value = sheet.cell(column + QString::number(r + 2));
            EXPECT_EQ(value.type, "n");
            // Row r holds r, 2r, 3r and 4r + 1 thousandths.
            EXPECT_DOUBLE_EQ(value.value.toDouble(), (c == 3 ? 4 * r + 1 : (c + 1) * r) * 0.001) << r;
            EXPECT_EQ(value.number_format, "[black]0.000");
            EXPECT_TRUE(value.framed());
        }
    }
    EXPECT_GE(widest, 14);
    for (int r = 0; r < 6; ++r) {
        const gui_test::S_XlsxCell time = sheet.cell("A" + QString::number(r + 2));
        EXPECT_EQ(time.value, QString("20.05.2024 %1:%2:00").arg(r / 2, 2, 10, QChar('0')).arg(r % 2 ? "30" : "00"));
        EXPECT_TRUE(time.framed());
        EXPECT_EQ(time.type, "s");
    }
    EXPECT_NEAR(sheet.widths.value("A"), 19 + width_padding, 0.01);
}

} // namespace
