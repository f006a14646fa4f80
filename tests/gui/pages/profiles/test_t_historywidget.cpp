#include "archive_page_fixtures.h"
#include "calendar_fixtures.h"
#include "engine_fixtures.h"
#include "store_fixtures.h"
#include "xlsx_fixtures.h"

#include "pages/profiles/t_historywidget.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>

using namespace Korvel::GUI;
using gui_test::button;
using gui_test::child;
using gui_test::script_buttons;
using Korvel::System::TDateTime;

namespace {

const QString history_unit = QStringLiteral("U1");
const QString daily = QStringLiteral("1.0.98.2.0.255");
const QString monthly = QStringLiteral("1.0.98.1.0.255");
const QString yearly = QStringLiteral("0.0.99.98.14.255");

QTreeWidget* history_tree(QWidget* page)
{
    return child<QTreeWidget>(page, "history_tree");
}

QTableWidget* history_table(QWidget* page)
{
    return child<QTableWidget>(page, "table");
}

QString title_of(QWidget* page)
{
    return child<QLabel>(page, "title_label")->text();
}

// "max rows|rows in use|period".
QString information_of(QWidget* page)
{
    return child<QLineEdit>(page, "max_rows_edit")->text() + '|' + child<QLineEdit>(page, "current_rows_edit")->text()
           + '|' + child<QLineEdit>(page, "period_edit")->text();
}

QStringList children_of(QTreeWidgetItem* root)
{
    QStringList texts;
    for (int i = 0; i < root->childCount(); ++i)
        texts << root->child(i)->text(0);
    return texts;
}

// The sort label and list are never offered.
void expect_no_sort_choice(QWidget* page)
{
    EXPECT_FALSE(child<QLabel>(page, "sort_label")->isVisibleTo(page));
    EXPECT_FALSE(child<QComboBox>(page, "sort_combo_box")->isVisibleTo(page));
}

// ================= the page on a store =================

class HistoryPage : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        const auto archives = gui_test::captions({{L"1.0.98.2.0.255", L"Суточный архив показаний", L"Суточный"},
                                                  {L"1.0.98.1.0.255", L"Месячный архив показаний", L""}});
        gui_test::register_unit(keeper, history_unit, {{}, archives, {}, {}});
        gui_test::register_unit(keeper, "bare", {});
        page = std::make_unique<T_HistoryWidget>(nullptr, &log, &keeper);
        page->resize(900, 600);
    }

    void show(const QString& name, E_Protocols protocol = C_Prot_DLMS)
    {
        page->fill(name, C_UnitState_Idle, C_TOC_Reader, protocol);
    }
    QTreeWidgetItem* root() const { return history_tree(page.get())->topLevelItem(0); }
    QTableWidget* table() const { return history_table(page.get()); }

    Korvel::System::TLog log{64, L"Приложение"};
    QWidget parent;
    T_ProfileKeeper keeper{&parent};
    std::unique_ptr<T_HistoryWidget> page;
};

// A unit without archives shows only the centred title line; the buttons are hidden.
TEST_F(HistoryPage, AUnitWithoutArchivesShowsOnlyItsTitle)
{
    show("bare");
    page->show();
    EXPECT_EQ(title_of(page.get()), "Нет доступных архивов");
    EXPECT_EQ(child<QLabel>(page.get(), "title_label")->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(child<QGroupBox>(page.get(), "main_group")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(page.get(), "button_group")->isHidden());
    EXPECT_FALSE(button(page.get(), "update_button")->isVisible());
}

// An archive whose first column does not descend keeps its rows as the store holds them: each value beside
// its own time stamp, over a refill too; the last column stretches while the columns fit.
TEST_F(HistoryPage, RowsStayBesideTheirTimeStamps)
{
    const uint64_t operating[] = {5, 40, 7, 300, 1};
    gui_test::S_ProfileRead read{daily, 86400, 5, 62, gui_test::load_profile_columns(), {}};
    for (unsigned char r = 0; r < 5; ++r)
        read.rows.push_back(gui_test::load_profile_row(TDateTime(2024, 5, static_cast<unsigned char>(10 + r), 0, 0, 0, 0),
                                                       operating[r], 100 * r));
    ASSERT_TRUE(gui_test::inject_read(keeper, history_unit, C_ProfType_Archives_P0, read));
    show(history_unit);
    page->show();
    // In the order of their logical names; a display name is the short one, else the full one.
    ASSERT_EQ(children_of(root()), (QStringList{"Месячный архив показаний", "Суточный"}));
    history_tree(page.get())->setCurrentItem(root()->child(1));
    ASSERT_EQ(title_of(page.get()), "Суточный (" + daily + ")");
    for (int refill = 0; refill < 2; ++refill) {
        ASSERT_EQ(table()->rowCount(), 5);
        EXPECT_FALSE(table()->isSortingEnabled());
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(table()->verticalHeaderItem(r)->text(), QString("%1.05.2024 00:00:00").arg(10 + r)) << r;
            EXPECT_EQ(table()->item(r, 0)->text(), QString::number(operating[r])) << r;
        }
        page->redraw();
    }
    expect_no_sort_choice(page.get());
}

// The unit shown again with an archive chosen: its table is filled once.
TEST_F(HistoryPage, AFillFillsTheTableOnce)
{
    gui_test::S_ProfileRead read{daily, 86400, 5, 62, gui_test::load_profile_columns(), {}};
    for (unsigned char r = 0; r < 5; ++r)
        read.rows.push_back(gui_test::load_profile_row(TDateTime(2024, 5, static_cast<unsigned char>(10 + r), 0, 0, 0, 0),
                                                       r, 100 * r));
    ASSERT_TRUE(gui_test::inject_read(keeper, history_unit, C_ProfType_Archives_P0, read));
    show(history_unit);
    history_tree(page.get())->setCurrentItem(root()->child(1));
    int fills = 0;
    QObject::connect(table()->model(), &QAbstractItemModel::rowsInserted, [&fills] { ++fills; });
    show(history_unit);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(table()->rowCount(), 5);
    EXPECT_EQ(title_of(page.get()), "Суточный (" + daily + ")");
}

// The last column stretches while the columns fit the table, and again after every resize.
TEST_F(HistoryPage, TheLastColumnStretchesWhileTheColumnsFit)
{
    gui_test::S_ProfileRead read{monthly, 0, 1, 12, {{L"0.0.1.0.0.255", 8, "Время", {}}}, {}};
    std::vector<Korvel::System::TVariant> row{gui_test::time_cell(TDateTime(2024, 5, 1, 0, 0, 0, 0))};
    const wchar_t* const tariffs[] = {L"1.0.1.8.1.255", L"1.0.1.8.2.255", L"1.0.1.8.3.255", L"1.0.1.8.4.255",
                                      L"1.0.1.8.5.255", L"1.0.1.8.6.255", L"1.0.1.8.7.255", L"1.0.1.8.8.255",
                                      L"1.0.2.8.1.255", L"1.0.2.8.2.255"};
    for (const wchar_t* tariff : tariffs) {
        read.columns.push_back({tariff, 3, QString::fromWCharArray(tariff), {}});
        row.push_back(gui_test::uint_cell(123456789));
    }
    read.rows.push_back(row);
    ASSERT_TRUE(gui_test::inject_read(keeper, history_unit, C_ProfType_Archives_P0, read));
    page->resize(2600, 600);
    show(history_unit);
    page->show();
    history_tree(page.get())->setCurrentItem(root()->child(0));
    ASSERT_EQ(table()->columnCount(), 10);
    EXPECT_TRUE(table()->horizontalHeader()->stretchLastSection());
    page->resize(page->minimumSizeHint());
    QCoreApplication::processEvents();
    EXPECT_FALSE(table()->horizontalHeader()->stretchLastSection());
    page->resize(2600, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(table()->horizontalHeader()->stretchLastSection());
}

// A GOST unit: the placeholder archive current, no check boxes; the row selector, the sort choice and the
// information hidden; reading asks for a checked archive and reads nothing.
TEST_F(HistoryPage, AGostUnitShowsThePlaceholderThatReadsNothing)
{
    show(history_unit, C_Prot_GOST);
    page->show();
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->text(0), "Журналы архивов");
    EXPECT_EQ(children_of(root()), QStringList{"Я название архива для ГОСТ"});
    EXPECT_EQ(history_tree(page.get())->currentItem(), root()->child(0));
    EXPECT_FALSE(root()->data(0, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(root()->child(0)->data(0, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(child<QGroupBox>(page.get(), "history_settings_group")->isVisible());
    EXPECT_FALSE(child<QGroupBox>(page.get(), "history_info_group")->isVisible());
    expect_no_sort_choice(page.get());

    int requests = 0;
    QObject::connect(&keeper, &T_ProfileKeeper::has_script_request, [&] { ++requests; });
    for (const char* name : {"update_button", "update_info_button"}) {
        gui_test::MessageAnswer message;
        button(page.get(), name)->click();
        EXPECT_TRUE(message.wait()) << name;
        EXPECT_EQ(message.text, "Нет отмеченных объектов");
    }
    EXPECT_EQ(requests, 0);

    // Back on a DLMS unit the selector returns; the sort choice stays hidden, the tree panel folded and
    // opened again too.
    show(history_unit);
    EXPECT_TRUE(child<QGroupBox>(page.get(), "history_settings_group")->isVisible());
    button(page.get(), "hide_tree_button")->click();
    button(page.get(), "hide_tree_button")->click();
    EXPECT_TRUE(history_tree(page.get())->isVisible());
    expect_no_sort_choice(page.get());
}

} // namespace

// ================= through the unit frame on the test meter =================

namespace {

const Korvel::Test::TByteVector may1 = Korvel::Test::TestDateTime(2024, 5, 1, 0, 0);

// A daily archive of the test meter: rows days apart.
Korvel::Test::T_TestProfile daily_archive(std::size_t rows)
{
    Korvel::Test::T_TestProfile archive = Korvel::Test::TestMeter_LoadProfile(rows, may1, 1440);
    archive.CapturePeriod = 86400;
    archive.Entries = 62;
    return archive;
}

// The one-phase model's three archives on the meter.
void add_archives(Korvel::Test::T_DlmsTestMeter& meter, std::size_t daily_rows)
{
    Korvel::Test::TestMeter_AddProfile(meter, daily.toStdString(), daily_archive(daily_rows));
    Korvel::Test::TestMeter_AddProfile(meter, monthly.toStdString(), Korvel::Test::TestMeter_LoadProfile(3, may1));
    Korvel::Test::TestMeter_AddProfile(meter, yearly.toStdString(), Korvel::Test::TestMeter_LoadProfile(1, may1));
}

class HistoryOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        ASSERT_TRUE(gui_test::furnish_reference_files());
    }

    T_HistoryWidget* page() const { return read().history_widget; }
    QTreeWidgetItem* root() const { return history_tree(page())->topLevelItem(0); }
    QTableWidget* table() const { return history_table(page()); }
    // The unit's history page shown by the frame, as its tree node shows it.
    void show(const QString& device)
    {
        frame->set_tab_visible(C_TabMode_Read, true);
        frame->set_child_tab_visible(C_TabMode_Read, 2, true);
        frame->fill(device, C_TabMode_Read, 2, C_TOC_Reader, C_Prot_DLMS, C_MPh_Phases);
    }
    void choose(const QString& log_name)
    {
        for (int i = 0; i < root()->childCount(); ++i)
            if (root()->child(i)->text(0) == tree_text(log_name))
                history_tree(page())->setCurrentItem(root()->child(i));
    }
    static QString tree_text(const QString& log_name)
    {
        return log_name == daily ? "Суточный" : log_name == monthly ? "Месячный" : "Начало года";
    }
    // Every row of the archive read with "Все записи"; while it runs only "Отменить" is enabled.
    void read_all(const QString& device, const QString& log_name)
    {
        for (int i = 0; i < root()->childCount(); ++i)
            root()->child(i)->setCheckState(0, root()->child(i)->text(0) == tree_text(log_name) ? Qt::Checked
                                                                                                : Qt::Unchecked);
        child<QRadioButton>(page(), "all_rows_button")->setChecked(true);
        const auto idle = static_cast<int>(signals_.lines.count("state|" + device + "|1"));
        button(page(), "update_button")->click();
        EXPECT_EQ(script_buttons(page()), "1 0 0");
        ASSERT_TRUE(gui_test::wait_until(
            [&] { return signals_.lines.count("state|" + device + "|1") > idle; }, 60000));
        EXPECT_EQ(script_buttons(page()), "0 1 1");
    }
};

// The reader's three archives: the root current with nothing shown; an archive read and chosen shows its
// information, rows and title; the root again empties the table. A hidden column stays hidden over a re-read
// and is left out of the export. Another meter's unit with an archive of the same logical name opens it.
TEST_F(HistoryOnMeter, TheReadersArchives)
{
    gui_test::T_MeterOnTcp meter;
    add_archives(meter.meter, 12);
    const QString device = connect_unit(meter.reader_params());
    ASSERT_FALSE(device.isEmpty());
    frame->resize(1100, 700);
    frame->show();
    show(device);

    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->text(0), "Журналы архивов");
    EXPECT_EQ(children_of(root()), (QStringList{"Начало года", "Месячный", "Суточный"}));
    EXPECT_EQ(root()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(history_tree(page())->currentItem(), root());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_FALSE(child<QGroupBox>(page(), "history_info_group")->isVisible());
    EXPECT_TRUE(child<QGroupBox>(page(), "history_settings_group")->isVisible());
    expect_no_sort_choice(page());

    read_all(device, daily);
    choose(daily);
    EXPECT_EQ(information_of(page()), "62|12|1440");
    EXPECT_EQ(title_of(page()), "Суточный (" + daily + ")");
    ASSERT_EQ(table()->rowCount(), 12);
    ASSERT_EQ(table()->columnCount(), 4);
    EXPECT_EQ(table()->verticalHeaderItem(3)->text(), "04.05.2024 00:00:00");
    EXPECT_TRUE(child<QGroupBox>(page(), "history_info_group")->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(page()->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-history-meter.png")));

    history_tree(page())->setCurrentItem(root());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_FALSE(child<QGroupBox>(page(), "history_info_group")->isVisible());

    // A hidden column over a re-read and in the export.
    choose(daily);
    const QString hidden = table()->horizontalHeaderItem(3)->text();
    gui_test::answer_header_menu(table(), 3, "Скрыть столбец " + hidden);
    ASSERT_TRUE(table()->isColumnHidden(3));
    read_all(device, daily);
    EXPECT_EQ(table()->rowCount(), 12);
    EXPECT_TRUE(table()->isColumnHidden(3));
    EXPECT_FALSE(table()->isColumnHidden(2));

    gui_test::SaveQuestion question([](QWidget*) { return QString(); });
    question.answer = work_path("history.xlsx");
    gui_test::ModalAnswerer choice([](QDialog* dialog) {
        dialog->findChild<QRadioButton*>("current_profile")->setChecked(true);
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    gui_test::MessageAnswer done;
    button(page(), "save_button")->click();
    EXPECT_TRUE(choice.answered());
    EXPECT_TRUE(done.wait());
    const gui_test::S_XlsxBook book = gui_test::read_xlsx(question.answer);
    ASSERT_TRUE(book.read) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1u);
    QStringList cells;
    for (const gui_test::S_XlsxCell& cell : book.sheets[0].cells)
        cells << cell.value.toString();
    EXPECT_FALSE(cells.contains(hidden)) << gui_test::xlsx_text(book).toStdString();
    EXPECT_TRUE(cells.contains(table()->horizontalHeaderItem(2)->text())) << gui_test::xlsx_text(book).toStdString();
    EXPECT_TRUE(cells.contains("04.05.2024 00:00:00")) << gui_test::xlsx_text(book).toStdString();

    // Another meter with the same daily archive: shown, its archive is open at once.
    gui_test::T_MeterOnTcp second(engine_test::IdentificationOf("0044777777", "ZRCOVRA1010044777777"));
    add_archives(second.meter, 4);
    const QString other = connect_unit(second.reader_params());
    ASSERT_FALSE(other.isEmpty());
    ASSERT_NE(other, device);
    show(other);
    ASSERT_NE(history_tree(page())->currentItem(), nullptr);
    EXPECT_EQ(history_tree(page())->currentItem()->text(0), "Суточный");
    EXPECT_EQ(title_of(page()), "Суточный (" + daily + ")");
    // Nothing read of it yet: none of the first unit's rows.
    EXPECT_LE(table()->rowCount(), 1);
    read_all(other, daily);
    EXPECT_EQ(table()->rowCount(), 4);
    EXPECT_EQ(information_of(page()), "62|4|1440");
    EXPECT_TRUE(dialogs.seen.empty());
}

// An archive the meter lacks is told on the page with the meter's answer, as on the event page; a read of
// the archive with records takes the line away.
TEST_F(HistoryOnMeter, ARefusedArchiveIsToldInOneLine)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::TestMeter_AddProfile(meter.meter, daily.toStdString(), daily_archive(2));
    const QString device = connect_unit(meter.reader_params());
    ASSERT_FALSE(device.isEmpty());
    show(device);
    auto* line = child<QLabel>(page(), "read_label");
    ASSERT_NE(line, nullptr);

    read_all(device, monthly);
    EXPECT_EQ(line->text(), "Не удалось прочитать архив: Месячный (" + monthly +
                                "): ответ счётчика «Объект не определён».");
    EXPECT_FALSE(line->isHidden());
    read_all(device, daily);
    EXPECT_TRUE(line->isHidden());
    EXPECT_TRUE(dialogs.seen.empty());
}

} // namespace
