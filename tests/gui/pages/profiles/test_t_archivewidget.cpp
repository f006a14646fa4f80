#include "archive_page_fixtures.h"
#include "calendar_fixtures.h"
#include "engine_fixtures.h"
#include "store_fixtures.h"
#include "xlsx_fixtures.h"

#include "common/t_commonfcns.h"
#include "common/t_unidialog.h"
#include "pages/profiles/t_exceldialog.h"
#include "pages/profiles/t_profilewidget.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Korvel::GUI;
using gui_test::button;
using gui_test::child;
using gui_test::script_buttons;
using gui_test::T_TestArchivePage;
using gui_test::main_profile;
using gui_test::second_profile;
using Korvel::System::TDateTime;

namespace {

const QString archive_unit = QStringLiteral("U1");

// A click of the mouse on the item's check box.
void click_check(QTreeWidget* tree, QTreeWidgetItem* item)
{
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
}

QString check_states(QTreeWidget* tree)
{
    QString states;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    states += root->checkState(0) == Qt::Checked ? 'x' : '.';
    states += '|';
    for (int i = 0; i < root->childCount(); ++i)
        states += root->child(i)->checkState(0) == Qt::Checked ? 'x' : '.';
    return states;
}

gui_test::S_ProfileRead archive_read(const QString& log_name, int rows)
{
    gui_test::S_ProfileRead read{log_name, 1800, static_cast<uint32_t>(rows), 1000, gui_test::load_profile_columns(),
                                 {}};
    for (int r = 0; r < rows; ++r)
        read.rows.push_back(gui_test::load_profile_row(TDateTime(2024, 5, 20, static_cast<unsigned char>(r), 0, 0, 0),
                                                       1000 + r, 10 * r));
    return read;
}

// ================= the page on a store =================

class ArchiveFrame : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        gui_test::register_unit(keeper, archive_unit,
                                {gui_test::captions({{L"1.0.99.1.0.255", L"Профиль № 1", L"Основной"},
                                                     {L"1.0.99.2.0.255", L"Профиль № 2", L""},
                                                     {L"1.0.99.3.0.255", L"Профиль № 3", L"Третий"}}),
                                 {},
                                 {},
                                 {}});
        gui_test::register_unit(keeper, "bare", {});
        page = std::make_unique<T_TestArchivePage>(nullptr, &log, &keeper);
        page->resize(900, 600);
    }

    void show(const QString& name, E_Protocols protocol = C_Prot_DLMS)
    {
        page->fill(name, C_UnitState_Idle, C_TOC_Reader, protocol);
    }
    QTreeWidget* tree() const { return child<QTreeWidget>(page.get(), "profile_tree"); }
    QTreeWidgetItem* item(int index) const { return tree()->topLevelItem(0)->child(index); }
    QDateTimeEdit* edit(const char* name) const { return child<QDateTimeEdit>(page.get(), name); }
    QTableWidget* table() const { return page->table_widget; }
    void choose(int index) { tree()->setCurrentItem(item(index)); }
    QString header(int column) const { return table()->horizontalHeaderItem(column)->text(); }
    QHeaderView* header_view() const { return table()->horizontalHeader(); }
    QStringList open_header_menu(int column, const QString& chosen = QString())
    {
        return gui_test::answer_header_menu(table(), column, chosen);
    }
    QStringList open_table_menu(const QString& chosen = QString())
    {
        return gui_test::answer_menu([&] { emit table()->customContextMenuRequested(QPoint(5, 5)); }, chosen);
    }

    Korvel::System::TLog log{64, L"Приложение"};
    QWidget parent;
    T_ProfileKeeper keeper{&parent};
    std::unique_ptr<T_TestArchivePage> page;
};

// A fill of the unit it shows, with a profile chosen, redraws the page once: the tree's current item draws
// nothing while the fill rebuilds the tree.
TEST_F(ArchiveFrame, AFillRedrawsOnce)
{
    ASSERT_TRUE(gui_test::inject_read(keeper, archive_unit, C_ProfType_Profiles_P0, archive_read(main_profile, 4)));
    show(archive_unit);
    choose(0);
    page->redraws = 0;
    show(archive_unit);
    EXPECT_EQ(page->redraws, 1);
    EXPECT_EQ(table()->rowCount(), 4);
    EXPECT_EQ(tree()->currentItem(), item(0));
}

// The unit removed while the question about reading the composition first is open: nothing is asked of the
// store afterwards, and nothing of the removed unit is kept.
TEST_F(ArchiveFrame, AUnitRemovedDuringTheQuestionAsksNothing)
{
    int requests = 0;
    QObject::connect(&keeper, &T_ProfileKeeper::has_script_request, [&requests] { ++requests; });
    show(archive_unit);
    item(0)->setCheckState(0, Qt::Checked);
    child<QRadioButton>(page.get(), "last_rows_button")->setChecked(true);
    gui_test::ModalAnswerer answer([this](QDialog* dialog) {
        page->rm_unit(archive_unit);
        dialog->accept();
    });
    button(page.get(), "update_button")->click();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(requests, 0);
}

// At start the date range is chosen with the count 5 disabled; the last-N choice enables the count; choosing
// the range again resets it to the last 24 hours; each edit bounds the other.
TEST_F(ArchiveFrame, RowSelector)
{
    show(archive_unit);
    auto* spin = child<QSpinBox>(page.get(), "last_rows_spin_box");
    auto* range = child<QRadioButton>(page.get(), "range_button");
    EXPECT_TRUE(range->isChecked());
    EXPECT_TRUE(edit("start_date_edit")->isEnabled());
    EXPECT_TRUE(edit("end_date_edit")->isEnabled());
    EXPECT_EQ(spin->value(), 5);
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_EQ(page->get_selector().SelectorType, T_ArchiveWidget::T_Selector::C_ByDate);

    child<QRadioButton>(page.get(), "last_rows_button")->setChecked(true);
    EXPECT_TRUE(spin->isEnabled());
    EXPECT_FALSE(edit("start_date_edit")->isEnabled());
    EXPECT_EQ(page->get_selector().SelectorType, T_ArchiveWidget::T_Selector::C_ByRows);
    child<QRadioButton>(page.get(), "all_rows_button")->setChecked(true);
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_EQ(page->get_selector().SelectorType, T_ArchiveWidget::T_Selector::C_None);

    const QDateTime old(QDate(2020, 1, 1), QTime(0, 0));
    edit("start_date_edit")->setDateTime(old);
    range->setChecked(true);
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_LE(std::llabs(edit("end_date_edit")->dateTime().secsTo(now)), 60);
    EXPECT_LE(std::llabs(edit("start_date_edit")->dateTime().secsTo(now.addDays(-1))), 60);
    const T_ArchiveWidget::T_Selector selector = page->get_selector();
    EXPECT_EQ(selector.FromDate.Year, now.addDays(-1).date().year());
    EXPECT_EQ(selector.ToDate.Day, edit("end_date_edit")->date().day());

    const QDateTime end = edit("end_date_edit")->dateTime();
    edit("start_date_edit")->setDateTime(end.addDays(3));
    EXPECT_EQ(edit("start_date_edit")->dateTime(), end);
    edit("end_date_edit")->setDateTime(end.addYears(-10));
    EXPECT_EQ(edit("end_date_edit")->dateTime(), edit("start_date_edit")->dateTime());
}

// The root follows its children: all checked checks it, the last unchecked unchecks it, a partial choice
// keeps it; a click on the root hands its state to every child unless it equals the state of the last click.
TEST_F(ArchiveFrame, CheckPropagation)
{
    show(archive_unit);
    page->show();
    tree()->expandAll();
    ASSERT_EQ(tree()->topLevelItem(0)->childCount(), 3);
    struct S_Step {
        int click; // -1 the root
        const char* states;
    };
    const S_Step steps[] = {
        {0, ".|x.."}, {1, ".|xx."}, {2, "x|xxx"}, // all children: the root checked
        {2, "x|xx."},                             // partial: the root kept
        {0, "x|.x."}, {1, ".|..."},               // the last unchecked: the root unchecked
        {-1, "x|xxx"},                            // the root differs from the last click: all follow
        {0, "x|.xx"},                             // a child unchecked: the last click unchecked
        {-1, ".|.xx"},                            // the root now equals the last click: no child follows
        {-1, "x|xxx"},
    };
    for (const S_Step& step : steps) {
        click_check(tree(), step.click < 0 ? tree()->topLevelItem(0) : item(step.click));
        EXPECT_EQ(check_states(tree()), QString(step.states)) << step.click;
    }
    QVector<QString> checked;
    page->get_checked(checked, true);
    EXPECT_EQ(checked, (QVector<QString>{main_profile, second_profile, "1.0.99.3.0.255"}));
}

// A unit without profiles shows only its centred title; nothing checked is told and nothing read.
TEST_F(ArchiveFrame, PublicModeAndNothingChecked)
{
    show("bare");
    auto* title = child<QLabel>(page.get(), "title_label");
    EXPECT_EQ(title->text(), "Нет доступных профилей");
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(child<QGroupBox>(page.get(), "main_group")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(page.get(), "button_group")->isHidden());

    show(archive_unit);
    EXPECT_FALSE(child<QGroupBox>(page.get(), "main_group")->isHidden());
    EXPECT_EQ(title->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_TRUE(button(page.get(), "ch_current_button")->isHidden());
    page->fill(archive_unit, C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_FALSE(button(page.get(), "ch_current_button")->isHidden());
    QStringList changes;
    QObject::connect(page.get(), &T_ArchiveWidget::whant_to_be_changed,
                     [&](const QString& name, const QString& log_name) { changes << name + '|' + log_name; });
    choose(1);
    button(page.get(), "ch_current_button")->click();
    EXPECT_EQ(changes, QStringList{"U1|" + second_profile});

    // An unknown protocol reads nothing and says so.
    page->item_of(main_profile)->setCheckState(0, Qt::Checked);
    page->fill(archive_unit, C_UnitState_Idle, C_TOC_Reader, C_Prot_Unknown);
    {
        gui_test::DebugLines lines;
        int requests = 0;
        QObject::connect(&keeper, &T_ProfileKeeper::has_script_request, [&] { ++requests; });
        button(page.get(), "update_button")->click();
        EXPECT_EQ(lines.with("Профили. Не могу определить протокол устройства.").size(), 1);
        EXPECT_EQ(requests, 0);
    }
    page->item_of(main_profile)->setCheckState(0, Qt::Unchecked);

    for (const char* name : {"update_button", "update_info_button"}) {
        int requests = 0;
        QObject::connect(&keeper, &T_ProfileKeeper::has_script_request, [&] { ++requests; });
        gui_test::MessageAnswer message;
        button(page.get(), name)->click();
        EXPECT_TRUE(message.wait()) << name;
        EXPECT_EQ(message.text, "Нет отмеченных объектов");
        EXPECT_EQ(requests, 0);
    }
}

// A script on the shown unit leaves only "Отменить" enabled; a script on another unit changes nothing.
TEST_F(ArchiveFrame, ButtonsFollowTheShownUnit)
{
    show(archive_unit);
    EXPECT_EQ(script_buttons(page.get()), "0 1 1");
    page->unit_has_state(archive_unit, C_UnitState_Script);
    EXPECT_EQ(script_buttons(page.get()), "1 0 0");
    page->unit_has_state("other", C_UnitState_Idle);
    EXPECT_EQ(script_buttons(page.get()), "1 0 0");
    page->unit_has_state(archive_unit, C_UnitState_Idle);
    page->unit_has_state("other", C_UnitState_Script);
    EXPECT_EQ(script_buttons(page.get()), "0 1 1");

    QStringList asked;
    QObject::connect(page.get(), &T_ArchiveWidget::cancel_has_state,
                     [&](const QString& name, bool state, QWidget* widget) {
                         asked << QString("%1|%2|%3").arg(name).arg(state).arg(widget == page.get());
                     });
    page->unit_has_state(archive_unit, C_UnitState_Script);
    button(page.get(), "cancel_button")->click();
    EXPECT_EQ(asked, QStringList{"U1|1|1"});
}

// Hidden from the header menu, a column is offered back at the top of the table menu, stays hidden over a
// refill and on returning to its profile, not on another profile, and is left out of the export.
TEST_F(ArchiveFrame, HiddenColumnsPerUnitAndProfile)
{
    ASSERT_TRUE(gui_test::inject_read(keeper, archive_unit, C_ProfType_Profiles_P0, archive_read(main_profile, 3)));
    ASSERT_TRUE(gui_test::inject_read(keeper, archive_unit, C_ProfType_Profiles_P0, archive_read(second_profile, 2)));
    show(archive_unit);
    page->show();
    choose(0);
    ASSERT_EQ(table()->columnCount(), 2);
    ASSERT_EQ(table()->rowCount(), 3);
    const QString energy = header(1);
    const QString operating = header(0);

    EXPECT_EQ(open_header_menu(1, "Скрыть столбец " + energy), QStringList{"Скрыть столбец " + energy});
    EXPECT_TRUE(table()->isColumnHidden(1));
    EXPECT_EQ(open_table_menu(), (QStringList{"Показать столбец " + energy, "---", "Скрыть столбец " + operating}));

    page->redraw();
    EXPECT_TRUE(table()->isColumnHidden(1));
    choose(1);
    EXPECT_FALSE(table()->isColumnHidden(1));
    EXPECT_EQ(open_table_menu(), (QStringList{"Скрыть столбец " + operating, "Скрыть столбец " + header(1)}));
    choose(0);
    EXPECT_TRUE(table()->isColumnHidden(1));

    // The export leaves the hidden column out.
    const QString book = work_path("book.xlsx");
    EXPECT_TRUE(gui_test::export_current(page.get(), book));
    const gui_test::S_XlsxBook read = gui_test::read_xlsx(book);
    ASSERT_TRUE(read.read) << read.error.toStdString();
    ASSERT_EQ(read.sheets.size(), 1u);
    const QString text = gui_test::xlsx_text(read);
    EXPECT_TRUE(text.contains("Время операции")) << text.toStdString();
    EXPECT_FALSE(text.contains("Активная энергия")) << text.toStdString();

    // Shown again from the table menu: the profile's record goes.
    open_table_menu("Показать столбец " + energy);
    EXPECT_FALSE(table()->isColumnHidden(1));
    EXPECT_FALSE(page->get_hidden_columns().value(archive_unit).contains(main_profile));
    open_table_menu("Скрыть столбец " + energy);
    EXPECT_TRUE(table()->isColumnHidden(1));
    EXPECT_EQ(page->get_hidden_columns().value(archive_unit).value(main_profile),
              (QMap<int, QString>{{1, "Показать столбец " + energy}}));
    page->rm_unit(archive_unit);
    EXPECT_FALSE(page->get_hidden_columns().contains(archive_unit));
}

// The two panels fold to their chevron strips and open again.
TEST_F(ArchiveFrame, CollapsiblePanels)
{
    ASSERT_TRUE(gui_test::inject_read(keeper, archive_unit, C_ProfType_Profiles_P0, archive_read(main_profile, 3)));
    show(archive_unit);
    page->show();
    choose(0);
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-archive-frame.png")));
    auto* tree_group = child<QGroupBox>(page.get(), "tree_group");
    auto* info_group = child<QGroupBox>(page.get(), "profile_info_group");
    button(page.get(), "hide_tree_button")->click();
    button(page.get(), "hide_info_button")->click();
    EXPECT_EQ(tree_group->width(), 29);
    EXPECT_EQ(info_group->height(), 29);
    EXPECT_FALSE(tree()->isVisible());
    EXPECT_TRUE(child<QLineEdit>(page.get(), "max_rows_edit")->isHidden());
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-archive-frame-folded.png")));
    button(page.get(), "hide_tree_button")->click();
    button(page.get(), "hide_info_button")->click();
    EXPECT_EQ(tree_group->width(), 240);
    EXPECT_EQ(info_group->height(), 95);
    EXPECT_TRUE(tree()->isVisible());
    EXPECT_EQ(child<QLineEdit>(page.get(), "max_rows_edit")->text(), "1000");
    EXPECT_EQ(child<QLineEdit>(page.get(), "period_edit")->text(), "30");
}

} // namespace

// ================= through the unit frame on the test meter =================

namespace {

const Korvel::Test::TByteVector archive_may20 = Korvel::Test::TestDateTime(2024, 5, 20, 0, 0);

// The unit frame with the shipped reference files in its work folder, as the program starts with them.
class ArchiveFrameOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        ASSERT_TRUE(gui_test::furnish_reference_files());
    }

    T_ProfileKeeper& store() const { return *frame->get_profile_keeper(); }
    bool idle_again(const QString& device, int before) const
    {
        return gui_test::wait_until([&] { return signals_.lines.count("state|" + device + "|1") > before; }, 60000);
    }
};

// "Все записи" reads without the dialog; a last-N read without composition asks, and OK with its box set
// reads the composition and then the saved count of rows for the unit that asked, though another is shown.
TEST_F(ArchiveFrameOnMeter, ReadsThroughTheStore)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::TestMeter_AddProfile(meter.meter, main_profile.toStdString(),
                                       Korvel::Test::TestMeter_LoadProfile(8, archive_may20));
    Korvel::Test::TestMeter_AddProfile(meter.meter, second_profile.toStdString(),
                                       Korvel::Test::TestMeter_LoadProfile(20, archive_may20));
    const QString device = connect_unit(meter.reader_params());
    ASSERT_FALSE(device.isEmpty());
    gui_test::register_unit(store(), "other",
                            {gui_test::captions({{L"1.0.99.1.0.255", L"Профиль № 1", L""}}), {}, {}, {}});
    T_TestArchivePage page(&read(), &log.Master, &store());
    page.waiter = read().profile_widget;
    page.resize(900, 600);
    page.fill(device, C_UnitState_Idle, C_TOC_Reader, C_Prot_DLMS);
    ASSERT_NE(page.item_of(main_profile), nullptr);
    ASSERT_NE(page.item_of(second_profile), nullptr);

    page.item_of(main_profile)->setCheckState(0, Qt::Checked);
    child<QRadioButton>(&page, "all_rows_button")->setChecked(true);
    const int first_idle = static_cast<int>(signals_.lines.count("state|" + device + "|1"));
    button(&page, "update_button")->click();
    EXPECT_EQ(script_buttons(&page), "1 0 0");
    ASSERT_TRUE(idle_again(device, first_idle));
    EXPECT_EQ(script_buttons(&page), "0 1 1");
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_EQ(store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0).time_stamps.size(), 8);

    page.item_of(main_profile)->setCheckState(0, Qt::Unchecked);
    page.item_of(second_profile)->setCheckState(0, Qt::Checked);
    child<QRadioButton>(&page, "last_rows_button")->setChecked(true);
    // The frame's dialog driver answers OK; the box is set first.
    QString box_text;
    dialogs.while_open = [&] {
        auto* box = QApplication::activeModalWidget()->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        box_text = box->text() + (box->isChecked() ? " [x]" : " [ ]");
        box->setChecked(true);
    };
    const int before = static_cast<int>(signals_.lines.count("state|" + device + "|1"));
    ASSERT_FALSE(store().has_profile_info(device, second_profile, C_ProfType_Profiles_P0));
    button(&page, "update_button")->click();
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].title, "Информация профиля не загружена");
    EXPECT_EQ(dialogs.seen[0].add, "Будет загружен список захватываемых объектов, количество записей и т.д.");
    EXPECT_EQ(box_text, "После окончания загрузки обновить данные автоматически [ ]");
    dialogs.seen.clear();

    page.fill("other", C_UnitState_Idle, C_TOC_Reader, C_Prot_DLMS);
    EXPECT_EQ(script_buttons(&page), "0 1 1");
    ASSERT_TRUE(idle_again(device, before));
    ASSERT_TRUE(gui_test::wait_until(
        [&] { return store().has_profile_rows(device, second_profile, C_ProfType_Profiles_P0); }, 60000));
    const T_ProfileObject rows = store().get_profile_info(device, second_profile, C_ProfType_Profiles_P0);
    ASSERT_EQ(rows.time_stamps.size(), 5);
    EXPECT_EQ(rows.time_stamps.last(), QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    EXPECT_EQ(script_buttons(&page), "0 1 1");
    EXPECT_FALSE(store().has_profile_rows("other", main_profile, C_ProfType_Profiles_P0));

    page.fill(device, C_UnitState_Idle, C_TOC_Reader, C_Prot_DLMS);
    page.show();
    page.item_of(second_profile)->treeWidget()->setCurrentItem(page.item_of(second_profile));
    EXPECT_EQ(page.table_widget->rowCount(), 5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.grab().save(QDir(TestPath_ShotDir()).filePath("ovra-archive-frame-meter.png")));
    EXPECT_TRUE(dialogs.seen.empty());
}

// The public client's unit has no profiles: the page shows only its centred title line.
TEST_F(ArchiveFrameOnMeter, APublicUnitHasNoProfiles)
{
    gui_test::T_MeterOnTcp meter;
    const QString device = connect_unit(meter.params());
    ASSERT_FALSE(device.isEmpty());
    T_TestArchivePage page(&read(), &log.Master, &store());
    page.fill(device, C_UnitState_Idle, C_TOC_Public, C_Prot_DLMS);
    EXPECT_EQ(child<QLabel>(&page, "title_label")->text(), "Нет доступных профилей");
    EXPECT_TRUE(child<QGroupBox>(&page, "main_group")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(&page, "button_group")->isHidden());
}

} // namespace
