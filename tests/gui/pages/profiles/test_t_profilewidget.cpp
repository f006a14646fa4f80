/*
 * Exercises the profile page (T_ProfileWidget) in two settings: alone on a T_ProfileKeeper fed
 * with injected reads, and inside the main window connected as reader to a test meter over TCP. In
 * the ProfilePage tests, reads are injected into the keeper and the page is filled through show().
 * A tree item is then chosen, and the information fields, the table model and the probed plot are
 * checked. A read injected before show() reaches the page on its fill; a read injected later must
 * be followed by the keeper's device_updated signal, which rows_read() sends. ProfilePageOnMeter
 * walks the window's device tree to the profile node, checks the main profile, clicks update, and
 * waits for the unit to go idle before it inspects the page.
 */
#include "archive_page_fixtures.h"
#include "calendar_fixtures.h"
#include "engine_fixtures.h"
#include "plot_probe.h"
#include "store_fixtures.h"
#include "xlsx_fixtures.h"

#include "bridge/t_scriptprogresswidget.h"
#include "common/t_commonfcns.h"
#include "pages/profiles/t_graphwidget.h"
#include "pages/profiles/t_profilewidget.h"
#include "pages/profiles/ScrollZoomer.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_mainwindow.h"
#include "shell/t_unirwwidget.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>

#include <qwt_abstract_legend.h>
#include <qwt_date.h>
#include <qwt_plot.h>

#include <algorithm>
#include <cstddef>
#include <memory>

using namespace Korvel::GUI;
using gui_test::button;
using gui_test::child;
using gui_test::main_profile;
using gui_test::second_profile;
using Korvel::System::TDateTime;

namespace {

// Unit name under which SetUp registers the captions and every ProfilePage helper injects and
// shows reads.
const QString profile_unit = QStringLiteral("U1");
// Time stamp of row 0. Row r is stamped may20_time + r·period, and row headers and marker
// positions are checked against it.
const QDateTime may20_time(QDate(2024, 5, 20), QTime(0, 0));

// rows of the load profile's columns (clock, operating time, energy), period apart from May 20th.
gui_test::S_ProfileRead load_profile_read(const QString& log_name, int rows, uint64_t period_sec = 1800)
{
    // Capacity 5000 is what max_rows_edit shows and rows is what current_rows_edit shows. For
    // example, load_profile_read(main_profile, 6) makes the page show "5000|6|30" for the default
    // 1800-second period.
    gui_test::S_ProfileRead read{log_name, period_sec, static_cast<uint32_t>(rows), 5000,
                                 gui_test::load_profile_columns(), {}};
    for (int r = 0; r < rows; ++r) {
        // QDateTime::addSecs carries past midnight on its own. For example, r = 5 at 1800 s gives
        // 9000 s, which is 02:30:00.
        const QDateTime stamp = may20_time.addSecs(static_cast<qint64>(period_sec) * r);
        // Each date and time part is narrowed to unsigned char to fit TDateTime's byte fields.
        const TDateTime time(stamp.date().year(), static_cast<unsigned char>(stamp.date().month()),
                             static_cast<unsigned char>(stamp.date().day()), static_cast<unsigned char>(stamp.time().hour()),
                             static_cast<unsigned char>(stamp.time().minute()),
                             static_cast<unsigned char>(stamp.time().second()), 0);
        // Operating time is 1000 + r and energy is 10·r, so row 2 shows "1002" in the table's
        // first column.
        read.rows.push_back(gui_test::load_profile_row(time, 1000 + r, 10 * r));
    }
    return read;
}

// Paint events of the window's widgets while it lives.
class PaintCounter : public QObject {
public:
    // The filter is installed on the application so it sees events of every object. The destructor
    // removes it, so counting stops when the counter goes out of scope.
    explicit PaintCounter(QWidget& window) : window(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Counts only paint events of widgets whose top-level window is the one watched; other
        // windows and non-widget objects are ignored.
        if (event->type() == QEvent::Paint && widget && widget->window() == &window)
            ++paints;
        // Returning false lets every event go on to its target; the counter only observes.
        return false;
    }

private:
    QWidget& window;
};

// Maps a time to the plot's x scale. QwtDate doubles count milliseconds since the epoch, which is
// why zoom widths are compared with 1000 × seconds.
double plot_x(const QDateTime& time)
{
    return QwtDate::toDouble(time);
}

// ================= the page on a store =================

class ProfilePage : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        // Gives the unit two profiles. The first has a title, and title_label shows it as "title
        // (obis)".
        gui_test::register_unit(keeper, profile_unit,
                                {gui_test::captions({{L"1.0.99.1.0.255", L"Профиль № 1", L"Основной"},
                                                     {L"1.0.99.2.0.255", L"Профиль № 2", L""}}),
                                 {},
                                 {},
                                 {}});
        // The page has no parent and is owned by the fixture. It is given a size and shown so that
        // its graph canvas has a real width, which initial-range checks need to be above 100.
        page = std::make_unique<T_ProfileWidget>(nullptr, &log, &keeper);
        page->resize(1000, 800);
        page->show();
    }

    void show(E_Protocols protocol = C_Prot_DLMS)
    {
        // Fills the page as an idle reader unit. Passing C_Prot_GOST instead makes the tree show
        // the GOST items.
        page->fill(profile_unit, C_UnitState_Idle, C_TOC_Reader, protocol);
    }
    // The store tells the pages that rows were read.
    void rows_read(const gui_test::S_ProfileRead& read)
    {
        // Injecting alone does not redraw a page that is already filled. The emitted
        // device_updated for the profile's rows is what makes the page refresh.
        ASSERT_TRUE(gui_test::inject_read(keeper, profile_unit, C_ProfType_Profiles_P0, read));
        emit keeper.device_updated(profile_unit, {read.log_name}, T_ProfileKeeper::C_PST_Rows_Profiles_P0, QVariant(),
                                   page.get());
    }
    QTreeWidget* tree() const { return child<QTreeWidget>(page.get(), "profile_tree"); }
    // For a DLMS unit the profiles sit under the single top-level root item, so index counts among
    // the root's children.
    QTreeWidgetItem* item(int index) const { return tree()->topLevelItem(0)->child(index); }
    void choose(int index) { tree()->setCurrentItem(item(index)); }
    QTableView* table() const { return child<QTableView>(page.get(), "table"); }
    QStandardItemModel* model() const { return qobject_cast<QStandardItemModel*>(table()->model()); }
    T_GraphWidget* graph() const { return page->findChild<T_GraphWidget*>(); }
    gui_test::S_ProbedPlot plot() const { return gui_test::probe_plot(*graph()->get_plot()); }
    double marker_x() const { return plot().markers.at(0).value.x(); }
    QString field(const char* name) const { return child<QLineEdit>(page.get(), name)->text(); }
    QString row_header(int row) const { return model()->verticalHeaderItem(row)->text(); }
    int selected_row() const
    {
        const QModelIndexList rows = table()->selectionModel()->selectedRows();
        // Returns -1 for no selection and for a multi-row selection alike, so a test expecting one
        // row fails on either.
        return rows.size() == 1 ? rows[0].row() : -1;
    }

    Korvel::System::TLog log{64, L"Приложение"};
    QWidget parent;
    // The keeper is parented to a plain widget rather than to the page.
    T_ProfileKeeper keeper{&parent};
    // Declared last so it is destroyed first, before the keeper and log it points to.
    std::unique_ptr<T_ProfileWidget> page;
};

// A profile chosen: the information of its buffer, its rows under their time stamps with the operating time but
// not the clock, the first row selected with the graph's marker at its time, and one curve, the energy's.
TEST_F(ProfilePage, AChosenProfileFillsInformationTableAndGraph)
{
    // Rows are injected before show() so the first fill already finds them.
    ASSERT_TRUE(
        gui_test::inject_read(keeper, profile_unit, C_ProfType_Profiles_P0, load_profile_read(main_profile, 6)));
    show();
    choose(0);
    EXPECT_EQ(child<QLabel>(page.get(), "title_label")->text(), "Основной (1.0.99.1.0.255)");
    // Joined into one string so a single comparison reports all three fields. The period of 1800 s
    // shows as 30.
    EXPECT_EQ(field("max_rows_edit") + '|' + field("current_rows_edit") + '|' + field("period_edit"), "5000|6|30");

    ASSERT_EQ(model()->rowCount(), 6);
    // Two columns, not three: the clock column of the read is left out of the table, keeping
    // operating time and energy.
    ASSERT_EQ(model()->columnCount(), 2);
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal).toString(),
              keeper
                  .get_profile_info_names_lognames(profile_unit, main_profile, C_ProfType_Profiles_P0,
                                                   T_BaseWidget::data_view_stat)
                  .at(0));
    EXPECT_TRUE(model()->headerData(0, Qt::Horizontal).toString().contains("0.0.96.8.0.255"));
    EXPECT_EQ(row_header(0), "20.05.2024 00:00:00");
    // Row 5 is 5 × 1800 s = 02:30 after the first stamp.
    EXPECT_EQ(row_header(5), "20.05.2024 02:30:00");
    EXPECT_EQ(model()->item(2, 0)->text(), "1002");
    EXPECT_EQ(model()->item(2, 0)->textAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(table()->currentIndex(), model()->index(0, 0));

    const gui_test::S_ProbedPlot shown = plot();
    // Only energy is plotted; the clock and the operating time give no curve.
    ASSERT_EQ(shown.curves.size(), 1u);
    EXPECT_FALSE(shown.curves[0].title.contains("0.0.96.8.0.255"));
    EXPECT_FALSE(shown.curves[0].title.contains("0.0.1.0.0.255"));
    EXPECT_TRUE(shown.curves[0].title.startsWith("Активная энергия, импорт\n")) << shown.curves[0].title.toStdString();
    EXPECT_TRUE(shown.curves[0].title.endsWith(" (1.0.1.8.0.255)")) << shown.curves[0].title.toStdString();
    // With the first row selected, the marker stands at the first stamp.
    EXPECT_DOUBLE_EQ(marker_x(), plot_x(may20_time));
}

// The unit shown again with a profile chosen: its table is drawn once, not once for the tree's current item
// and again for the fill.
TEST_F(ProfilePage, AFillDrawsTheTableOnce)
{
    ASSERT_TRUE(
        gui_test::inject_read(keeper, profile_unit, C_ProfType_Profiles_P0, load_profile_read(main_profile, 100)));
    show();
    choose(0);
    // The model is looked up after the first fill, so only resets caused by the second show() are
    // counted.
    int resets = 0;
    QObject::connect(model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    show();
    // Exactly one reset proves the tree's current item and the fill do not each redraw the table.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model()->rowCount(), 100);
    EXPECT_EQ(child<QLabel>(page.get(), "title_label")->text(), "Основной (1.0.99.1.0.255)");
}

// A click on a row header or a cell moves the marker to the row's time; a time picked on the graph selects the
// nearest row and scrolls it to the top, the upper of two equally near rows.
TEST_F(ProfilePage, TableAndGraphFollowEachOther)
{
    ASSERT_TRUE(
        gui_test::inject_read(keeper, profile_unit, C_ProfType_Profiles_P0, load_profile_read(main_profile, 100)));
    show();
    choose(0);
    // Emitting the header's signal stands in for a click. Row 7 puts the marker 7 × 1800 s after
    // the start.
    emit table()->verticalHeader()->sectionClicked(7);
    EXPECT_DOUBLE_EQ(marker_x(), plot_x(may20_time.addSecs(7 * 1800)));
    emit table()->clicked(model()->index(12, 1));
    EXPECT_DOUBLE_EQ(marker_x(), plot_x(may20_time.addSecs(12 * 1800)));

    struct S_Pick {
        const char* name;
        QDateTime time;
        int row;
    };
    // How the nearest row is chosen, traced on 1800-second rows. At 50·1800 + 1000, row 50 is 1000
    // s away and row 51 is 800 s away, so row 51 wins. At 60·1800 + 900 both rows are 900 s away,
    // and the upper row 60 wins. Times outside the data clamp to rows 0 and 99.
    const S_Pick picks[] = {
        {"on a row", may20_time.addSecs(40 * 1800), 40},
        {"nearer the lower row", may20_time.addSecs(50 * 1800 + 1000), 51},
        {"equally near", may20_time.addSecs(60 * 1800 + 900), 60},
        {"before the first", may20_time.addDays(-3), 0},
        {"after the last", may20_time.addDays(30), 99},
    };
    for (const S_Pick& pick : picks) {
        SCOPED_TRACE(pick.name);
        emit graph()->date_selected(pick.time);
        EXPECT_EQ(selected_row(), pick.row);
        EXPECT_EQ(table()->currentIndex(), model()->index(pick.row, 0));
        // With 100 rows, the rows near the end cannot scroll to the top of the view, so the top
        // row is checked only below row 80.
        if (pick.row < 80) { // the last rows cannot reach the top
            EXPECT_EQ(table()->rowAt(0), pick.row);
        }
    }
}

// The graph opens on the last min(n, 200, canvas / 5) periods before the last time stamp.
TEST_F(ProfilePage, InitialRangeOfTheGraph)
{
    struct S_Case {
        uint64_t period_sec;
        int rows;
        int canvas;
        int64_t seconds;
    };
    // The initial range is min(n, 200, canvas / 5) periods. A canvas of 800 gives 160 periods; 150
    // rows cap it at 150. A canvas of 1200 gives 240, cut to the 200 cap. Zero rows or a zero
    // canvas give 0.
    const S_Case cases[] = {
        {1800, 1000, 800, 160 * 1800}, // 80 hours
        {1800, 150, 800, 150 * 1800},
        {1800, 1000, 1200, 200 * 1800}, // the cap
        {30, 1000, 800, 160 * 30},
        {1800, 0, 800, 0},
        {1800, 1000, 0, 0},
    };
    // The static computation is checked directly before being checked on the page.
    for (const S_Case& c : cases)
        EXPECT_EQ(T_ProfileWidget::initial_range_seconds(c.period_sec, c.rows, c.canvas), c.seconds)
            << c.period_sec << ' ' << c.rows << ' ' << c.canvas;

    // On the page: a 30-second profile too gets a real window ending at its last row.
    for (const uint64_t period : {uint64_t{1800}, uint64_t{30}}) {
        SCOPED_TRACE(period);
        // Both passes reuse the same page. rows_read replaces the stored read and notifies the
        // page.
        rows_read(load_profile_read(main_profile, 1000, period));
        show();
        choose(0);
        // The canvas width is read from the live graph, because the expected range depends on it.
        const int canvas = graph()->get_canvas_width();
        ASSERT_GT(canvas, 100);
        // The zoomer's rectangle is in plot units, milliseconds, hence the factor of 1000 below.
        const QRectF window = graph()->get_zoomer()->zoomRect();
        // The last of 1000 rows sits 999 periods after the start; the window must end there.
        const QDateTime last = may20_time.addSecs(static_cast<qint64>(period) * 999);
        EXPECT_NEAR(window.right(), plot_x(last), 1);
        EXPECT_NEAR(window.width(), 1000.0 * T_ProfileWidget::initial_range_seconds(period, 1000, canvas), 1);
        EXPECT_GT(window.width(), 0);
    }
}

// A re-read keeps the profile chosen and refills the views; the root empties the table and hides the
// information and the graph; a column hidden from the header menu stays hidden after a re-read.
TEST_F(ProfilePage, ReReadRootAndHiddenColumns)
{
    ASSERT_TRUE(
        gui_test::inject_read(keeper, profile_unit, C_ProfType_Profiles_P0, load_profile_read(main_profile, 3)));
    ASSERT_TRUE(
        gui_test::inject_read(keeper, profile_unit, C_ProfType_Profiles_P0, load_profile_read(second_profile, 2)));
    show();
    choose(0);
    const QString energy = model()->headerData(1, Qt::Horizontal).toString();
    // A point 5 px inside section 1, in header viewport coordinates, so the menu is opened for the
    // energy column.
    const QPoint at(table()->horizontalHeader()->sectionViewportPosition(1) + 5, 5);
    // The helper opens the header menu and picks the entry whose text names the column.
    gui_test::answer_menu([&] { emit table()->horizontalHeader()->customContextMenuRequested(at); },
                          "Скрыть столбец " + energy);
    ASSERT_TRUE(table()->isColumnHidden(1));

    // A re-read of the same profile through the keeper's signal, now with 8 rows.
    rows_read(load_profile_read(main_profile, 8));
    EXPECT_EQ(tree()->currentItem(), item(0));
    EXPECT_EQ(model()->rowCount(), 8);
    EXPECT_EQ(field("current_rows_edit"), "8");
    EXPECT_EQ(selected_row(), 0);
    EXPECT_TRUE(table()->isColumnHidden(1));
    EXPECT_FALSE(table()->isColumnHidden(0));
    EXPECT_EQ(plot().curves.size(), 1u);
    EXPECT_DOUBLE_EQ(marker_x(), plot_x(may20_time));

    choose(1);
    // Hidden columns are kept per profile: the second profile shows all its columns even though
    // the first has one hidden.
    EXPECT_FALSE(table()->isColumnHidden(1)) << "another profile shows all its columns";

    // Choosing the root, not a profile, empties the model entirely and clears the current log
    // name.
    tree()->setCurrentItem(tree()->topLevelItem(0));
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(model()->columnCount(), 0);
    EXPECT_TRUE(child<QGroupBox>(page.get(), "profile_info_group")->isHidden());
    EXPECT_TRUE(child<QScrollArea>(page.get(), "scroll")->isHidden());
    EXPECT_TRUE(plot().curves.empty());
    EXPECT_TRUE(page->get_current_log_name().isEmpty());

    choose(0);
    EXPECT_FALSE(child<QGroupBox>(page.get(), "profile_info_group")->isHidden());
    EXPECT_FALSE(child<QScrollArea>(page.get(), "scroll")->isHidden());
    EXPECT_EQ(model()->rowCount(), 8);
    // Coming back to the first profile restores its hidden column.
    EXPECT_TRUE(table()->isColumnHidden(1));
}

// A profile without rows shows one row of "-" under its column names; a value that is no number ends its curve,
// a column with fewer values than time stamps is not drawn.
TEST_F(ProfilePage, ZeroRowAndCurvesThatEndEarly)
{
    // A read with columns but zero rows.
    gui_test::S_ProfileRead empty = load_profile_read(main_profile, 0);
    ASSERT_TRUE(gui_test::inject_read(keeper, profile_unit, C_ProfType_Profiles_P0, empty));
    show();
    choose(0);
    // The placeholder row shows all three columns, the clock included, unlike a filled table.
    ASSERT_EQ(model()->rowCount(), 1);
    ASSERT_EQ(model()->columnCount(), 3);
    EXPECT_EQ(row_header(0), "-");
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal).toString(), "Часы");
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(model()->item(0, column)->text(), "-");
    EXPECT_TRUE(plot().curves.empty());

    gui_test::S_ProfileRead read = load_profile_read(main_profile, 6);
    // Adds a fourth column whose row 4 holds text instead of a number, so its curve must stop
    // before row 4's stamp.
    read.columns.push_back({L"1.0.2.8.0.255", 3, "Активная энергия, экспорт", {}});
    for (std::size_t r = 0; r < read.rows.size(); ++r)
        read.rows[r].push_back(r == 4 ? gui_test::text_cell(L"нет") : gui_test::uint_cell(r));
    rows_read(read);
    std::vector<gui_test::S_ProbedCurve> curves = plot().curves;
    ASSERT_EQ(curves.size(), 2u);
    const auto export_curve = std::find_if(curves.begin(), curves.end(), [](const gui_test::S_ProbedCurve& curve) {
        return curve.title.contains("1.0.2.8.0.255");
    });
    ASSERT_NE(export_curve, curves.end());
    // The export curve's last sample lies before row 4's time.
    EXPECT_LT(export_curve->samples.last().x(), plot_x(may20_time.addSecs(4 * 1800)));

    // The stored object is edited in place through const_cast. Removing one value leaves that
    // column with 5 values for 6 stamps.
    T_ProfileObject& stored =
        (*const_cast<T_ProfileContainer*>(keeper.cget_container(C_ProfType_Profiles_P0)))[profile_unit][main_profile];
    stored.sub_objects.last().values.removeLast();
    // A direct edit sends no signal, so the page is redrawn explicitly. The short column then
    // loses its curve, leaving energy alone.
    page->redraw();
    ASSERT_EQ(plot().curves.size(), 1u);
    EXPECT_TRUE(plot().curves[0].title.contains("1.0.1.8.0.255"));
}

// A GOST unit shows the three GOST items with the active power current; another item changes the title only;
// its table has no context menus.
TEST_F(ProfilePage, AGostUnit)
{
    show(C_Prot_GOST);
    // A GOST unit shows three top-level items and no DLMS root.
    ASSERT_EQ(tree()->topLevelItemCount(), 3);
    QStringList items;
    for (int i = 0; i < 3; ++i)
        items << tree()->topLevelItem(i)->text(0) + '|' + QString::number(tree()->topLevelItem(i)->type()) + '|' +
                     QString::number(tree()->topLevelItem(i)->childCount());
    // Each item is text|type|children, so item types and empty child lists are checked in one
    // comparison.
    EXPECT_EQ(items, (QStringList{"Активная мощность|1003|0", "Реактивная мощность (+)|1004|0",
                                  "Реактивная мощность (-)|1005|0"}));
    EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(0));
    EXPECT_EQ(child<QLabel>(page.get(), "title_label")->text(), "Активная мощность (Активная мощность)");

    tree()->setCurrentItem(tree()->topLevelItem(2));
    EXPECT_EQ(child<QLabel>(page.get(), "title_label")->text(), "Реактивная мощность (-) (Реактивная мощность (-))");
    EXPECT_EQ(page->get_current_log_name(), "Реактивная мощность (-)");
    // No read was injected for GOST, so the table stays empty.
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(table()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(table()->horizontalHeader()->contextMenuPolicy(), Qt::NoContextMenu);
}

// ================= in the main window on the test meter =================

const Korvel::Test::TByteVector meter_may20 = Korvel::Test::TestDateTime(2024, 5, 20, 0, 0);

class ProfilePageOnMeter : public gui_test::MainWindowOnMeter {
protected:
    void SetUp() override
    {
        MainWindowOnMeter::SetUp();
        // The tests need the reference files in place before any window opens.
        ASSERT_TRUE(gui_test::furnish_reference_files());
    }

    // The unit connected as reader, its profile page shown as the user opens it, the first profile checked.
    T_ProfileWidget* open_page(gui_test::T_MeterOnTcp& meter)
    {
        open();
        window->resize(1280, 900);
        Korvel::Elmeter::T_ConnectParams reader = meter.reader_params();
        // The read timeout is raised so that long reads, such as 10 000 rows, do not time out.
        reader.TimeOutRead = 20000;
        device = connect_through_tree(reader);
        // An empty name means the connection failed. nullptr lets the caller's ASSERT_NE stop the
        // test.
        if (device.isEmpty())
            return nullptr;
        QTreeWidgetItem* node = nullptr;
        // The device's node is found by its text among the children of the first root.
        for (int i = 0; i < root(0)->childCount(); ++i)
            if (root(0)->child(i)->text(0) == device)
                node = root(0)->child(i);
        // Any missing step of the caption path yields nullptr.
        QTreeWidgetItem* profiles = find_node(node, {"Чтение", "Профили данных"});
        if (!profiles)
            return nullptr;
        click(profiles);
        T_ProfileWidget* page = read().profile_widget;
        auto* tree = child<QTreeWidget>(page, "profile_tree");
        QTreeWidgetItem* root_item = tree->topLevelItem(0);
        if (!root_item || root_item->childCount() == 0)
            return nullptr;
        // Each profile is made current until the page reports the main profile, which is then
        // checked and returned.
        for (int i = 0; i < root_item->childCount(); ++i) {
            tree->setCurrentItem(root_item->child(i));
            if (page->get_current_log_name() == main_profile) {
                root_item->child(i)->setCheckState(0, Qt::Checked);
                return page;
            }
        }
        return nullptr;
    }

    // The meter's load profile of the rows added, then the page opened as open_page opens it.
    T_ProfileWidget* open_page_with_rows(gui_test::T_MeterOnTcp& meter, std::size_t rows)
    {
        // The profile is added to the meter before connecting, so the page's tree lists it once
        // opened.
        Korvel::Test::TestMeter_AddProfile(meter.meter, main_profile.toStdString(),
                                           Korvel::Test::TestMeter_LoadProfile(rows, meter_may20));
        return open_page(meter);
    }

    static QTreeWidgetItem* find_node(QTreeWidgetItem* node, const QStringList& path)
    {
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            // A null node stops the loop, so a missing step makes every later step null as well.
            for (int i = 0; node && i < node->childCount() && !next; ++i)
                if (node->child(i)->text(0) == text)
                    next = node->child(i);
            node = next;
        }
        return node;
    }

    bool read_rows(T_ProfileWidget* page)
    {
        button(page, "update_button")->click();
        // The click alone only starts the read; the unit returning to idle marks its end, with a
        // limit of 120000.
        return gui_test::wait_until([&] { return window->get_unit_state(device).state == C_UnitState_Idle; }, 120000);
    }

    QString device;
};

// A load profile read by date range through the real window: the byte counts in the progress strip while the
// window goes on painting, then the table with its first row selected, the marker at its time and the
// information of the buffer.
TEST_F(ProfilePageOnMeter, ALoadProfileReadByDateRange)
{
    gui_test::T_MeterOnTcp meter;
    T_ProfileWidget* page = open_page_with_rows(meter, 48);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(child<QRadioButton>(page, "range_button")->isChecked());
    // The range 06:00 to 11:00 on 30-minute rows includes both ends, which gives the 11 rows
    // checked below.
    child<QDateTimeEdit>(page, "start_date_edit")->setDateTime(QDateTime(QDate(2024, 5, 20), QTime(6, 0)));
    child<QDateTimeEdit>(page, "end_date_edit")->setDateTime(QDateTime(QDate(2024, 5, 20), QTime(11, 0)));

    // The meter withholds its answer to this request, keeping the read in progress while the
    // progress strip is checked.
    meter.meter.HoldRequests("GET 7 " + main_profile.toStdString() + " 2");
    button(page, "update_button")->click();
    ASSERT_TRUE(meter.meter.AwaitHeld());
    T_ScriptProgressWidget* strip = window->get_progress_widget();
    auto* label = strip->findChild<QLabel*>("progress_label");
    // Matches only nonzero byte counts, so a strip still at zero does not pass.
    const QRegularExpression counts("(Отправлено|Принято) байт: [1-9][0-9]*");
    {
        // Paints are counted only while waiting. Any paint shows the window kept drawing during
        // the read.
        const PaintCounter painted(*window);
        EXPECT_TRUE(gui_test::wait_until([&] { return strip->isVisible() && counts.match(label->text()).hasMatch(); }))
            << label->text().toStdString();
        EXPECT_GT(painted.paints, 0);
    }
    // The held request is released, and the read then runs to the end.
    meter.meter.Release();
    ASSERT_TRUE(gui_test::wait_until([&] { return window->get_unit_state(device).state == C_UnitState_Idle; }, 60000));

    auto* table = child<QTableView>(page, "table");
    const QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->rowCount(), 11);
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), "20.05.2024 06:00:00");
    EXPECT_EQ(model->headerData(10, Qt::Vertical).toString(), "20.05.2024 11:00:00");
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 0);
    const gui_test::S_ProbedPlot plot = gui_test::probe_plot(*page->findChild<T_GraphWidget*>()->get_plot());
    EXPECT_EQ(plot.curves.size(), 4u);
    ASSERT_FALSE(plot.markers.empty());
    EXPECT_DOUBLE_EQ(plot.markers[0].value.x(), plot_x(QDateTime(QDate(2024, 5, 20), QTime(6, 0))));
    const T_ProfileObject stored =
        frame().get_frame()->get_profile_keeper()->get_profile_info(device, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(child<QLineEdit>(page, "max_rows_edit")->text(), QString::number(stored.entries_max));
    // The buffer information reports all 48 stored rows, not the 11 read.
    EXPECT_EQ(child<QLineEdit>(page, "current_rows_edit")->text(), "48");
    EXPECT_EQ(child<QLineEdit>(page, "period_edit")->text(), "30");
    EXPECT_TRUE(dialogs.seen.empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-profile-page-meter.png")));
}

// In a window of 1050 × 800 the graph of a profile read fits the page: its legend ends within what the page
// shows of the graph, never past its right edge.
TEST_F(ProfilePageOnMeter, TheLegendFitsAtTheSmallestWindow)
{
    gui_test::T_MeterOnTcp meter;
    T_ProfileWidget* page = open_page_with_rows(meter, 48);
    ASSERT_NE(page, nullptr);
    // The window is shrunk after the page opens, so the layout must adapt to it.
    window->resize(1050, 800);
    child<QRadioButton>(page, "all_rows_button")->setChecked(true);
    ASSERT_TRUE(read_rows(page));
    QCoreApplication::processEvents();
    // The window must not have grown past the requested size, or the fit check would be
    // meaningless.
    ASSERT_EQ(window->size(), QSize(1050, 800));

    const QWidget* shown = child<QScrollArea>(page, "scroll")->viewport();
    const QWidget* legend = page->findChild<T_GraphWidget*>()->get_plot()->legend();
    ASSERT_NE(legend, nullptr);
    ASSERT_TRUE(legend->isVisible());
    // The legend's rectangle is mapped into the scroll area's viewport, whose width is what the
    // page shows.
    const QRect place(legend->mapTo(shown, QPoint(0, 0)), legend->size());
    EXPECT_GE(place.left(), 0);
    EXPECT_LE(place.right(), shown->width() - 1) << "the legend ends at " << place.right() << " of "
                                                  << shown->width();
    EXPECT_TRUE(dialogs.seen.empty());
}

// The test meter's 10 000 rows read end to end fill the table, and the export read back holds every row.
TEST_F(ProfilePageOnMeter, TenThousandRowsReadAndExported)
{
    constexpr int rows = 10000;
    gui_test::T_MeterOnTcp meter;
    T_ProfileWidget* page = open_page_with_rows(meter, rows);
    ASSERT_NE(page, nullptr);
    child<QRadioButton>(page, "all_rows_button")->setChecked(true);
    ASSERT_TRUE(read_rows(page));
    const QAbstractItemModel* model = child<QTableView>(page, "table")->model();
    ASSERT_EQ(model->rowCount(), rows);
    EXPECT_EQ(model->columnCount(), 4);
    // The last row is 9999 × 1800 s after 00:00 on May 20th.
    EXPECT_EQ(model->headerData(rows - 1, Qt::Vertical).toString(),
              QDateTime(QDate(2024, 5, 20), QTime(0, 0)).addSecs(1800LL * (rows - 1)).toString("dd.MM.yyyy hh:mm:ss"));

    const QString book = work_path("profile.xlsx");
    EXPECT_TRUE(gui_test::export_current(page, book));
    const gui_test::S_XlsxBook read = gui_test::read_xlsx(book);
    ASSERT_TRUE(read.read) << read.error.toStdString();
    ASSERT_EQ(read.sheets.size(), 1u);
    const gui_test::S_XlsxSheet& sheet = read.sheets[0];
    // One more sheet row than table rows, for the heading.
    EXPECT_EQ(sheet.rows, rows + 1);
    QMap<QChar, int> filled;
    // Cells are keyed like "B17". Row numbers above 1 skip the heading, and each valid value is
    // counted under its column letter.
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        if (it.key().mid(1).toInt() > 1 && it.value().value.isValid())
            ++filled[it.key().at(0)];
    // Every one of the five columns A to E holds a value in every data row.
    EXPECT_EQ(filled, (QMap<QChar, int>{{'A', rows}, {'B', rows}, {'C', rows}, {'D', rows}, {'E', rows}}));
}

} // namespace
