// The push page in the program's window on the test meter, connected as the configurator over 127.0.0.1: the
// reads of a reason tab and of the flags tab, a flags write, results after a tab switch, a meter without push,
// help per tab and a cancelled read; its module mode through a module's tab group on the frame.

#include "host_fixtures.h"
#include "request_fixtures.h"
#include "pages/push/push_fixtures.h"
#include "pages/push/t_pushcommonwidget.h"
#include "pages/push/t_pushkeeper.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"

#include "test_axdr.h"
#include "test_meter_objects.h"

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace Korvel::GUI;
using gui_test::wait_until;
using Korvel::Test::T_AxdrWriter;

namespace {

const std::string push_filter_obis = "0.0.97.98.10.255";
const std::string flags_obis = "0.0.97.98.20.255";
// A setup's twelve attributes go in one request.
const std::string setup_read = "GET-LIST 12";
const QString no_push = QStringLiteral("PUSH отсутствуют в устройстве");

// Every message box that comes up while it lives, answered with OK; their texts in the order they came.
class OkMessageBoxes {
public:
    OkMessageBoxes()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            titles << box->windowTitle();
            box->accept();
        });
        timer.start();
    }

    QStringList texts;
    QStringList titles;

private:
    QTimer timer;
};

QTabWidget* push_tabs(QWidget* page)
{
    return page->findChild<QTabWidget*>("push_tab_widget");
}

// Write, cancel and update enabled as '1' and '0'.
QString push_buttons(QWidget* page)
{
    QString bits;
    for (const char* name : {"write_button", "cancel_button", "update_button"})
        bits += page->findChild<QPushButton*>(name)->isEnabled() ? '1' : '0';
    return bits;
}

// A column of the flags tab as '1' and '0', row by row.
std::string flags_column(QWidget* page, int column)
{
    const QAbstractItemModel* model = page->findChild<QTableView*>("flags_table")->model();
    std::string bits;
    for (int row = 0; row < model->rowCount(); ++row)
        bits += model->index(row, column).data(Qt::EditRole).toInt() == 1 ? '1' : '0';
    return bits;
}

QString destination(QWidget* tab)
{
    return tab->findChild<QLineEdit*>("destination_edit")->text();
}

int push_object_rows(QWidget* tab)
{
    return tab->findChild<QTableWidget*>("push_table")->rowCount();
}

class PushWindow : public gui_test::MainWindowOnMeter {
protected:
    void SetUp() override
    {
        MainWindowOnMeter::SetUp();
        ASSERT_TRUE(gui_test::furnish_reference_files());
    }

    void TearDown() override
    {
        MainWindowOnMeter::TearDown();
        meter.reset();
    }

    // The meter of the SPODES version with its push setups; the window with the unit connected and the push
    // page shown.
    void start(const std::string& spodes = "4.0", const Korvel::Test::S_TestPush& push = {})
    {
        Korvel::Test::S_TestIdentity identity;
        identity.SpodesVersion = spodes;
        meter = std::make_unique<gui_test::T_MeterOnTcp>(Korvel::Test::TestMeter_IdentityObjects(identity));
        Korvel::Test::TestMeter_AddPushSetups(meter->meter, push);
        open();
        unit = connect_through_tree(meter->configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        click(node());
        ASSERT_TRUE(wait_until([&] { return page().isVisible(); }));
    }

    QTreeWidgetItem* node() const
    {
        const auto child_named = [](QTreeWidgetItem* parent, const QString& text) -> QTreeWidgetItem* {
            for (int i = 0; parent && i < parent->childCount(); ++i)
                if (parent->child(i)->text(0) == text)
                    return parent->child(i);
            return nullptr;
        };
        QTreeWidgetItem* item = child_named(child_named(child_named(root(0), unit), "Конфигурирование"), "PUSH");
        EXPECT_NE(item, nullptr);
        return item;
    }

    T_PushCommonWidget& page() const { return *gui_test::with_pages(frame().get_write_widget()).push_widget; }
    QWidget* tab(int index) const { return push_tabs(&page())->widget(index); }
    void show_tab(int index) { push_tabs(&page())->setCurrentIndex(index); }
    bool idle() const { return frame().get_frame()->get_unit_state(unit) == C_UnitState_Idle; }

    // The button clicked; until the unit is idle again and the posted work is done.
    void run(const char* button)
    {
        page().findChild<QPushButton*>(button)->click();
        ASSERT_FALSE(idle());
        ASSERT_TRUE(wait_until([&] { return idle(); }));
        QCoreApplication::processEvents();
    }

    std::vector<std::string> gets() const { return gui_test::gets_of(*meter); }

    static bool mentions(const std::vector<std::string>& lines, const std::string& part)
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<gui_test::T_MeterOnTcp> meter;
    QString unit;
};

// Update on a reason tab reads the three setups and no flags, on the flags tab everything; a write of one
// filter box changes that bit on the meter, and the read-back shows the meter's reserved bits as they were.
TEST_F(PushWindow, ReadsTheSetupsAndTheFlagsAndWritesOneFilterBit)
{
    start();
    EXPECT_EQ(push_buttons(&page()), "101");
    meter->meter.ClearExchange();
    run("update_button");
    const std::vector<std::string> reason_gets = gets();
    EXPECT_EQ(std::count(reason_gets.begin(), reason_gets.end(), setup_read), 3);
    EXPECT_FALSE(mentions(reason_gets, "0.0.97.98.")) << "no flags on a reason tab";
    EXPECT_EQ(push_object_rows(tab(0)), 1);
    EXPECT_EQ(destination(tab(0)), "10.0.0.0:4059");

    show_tab(T_PushCommonWidget::flags_tab);
    meter->meter.ClearExchange();
    run("update_button");
    const std::vector<std::string> flags_gets = gets();
    EXPECT_EQ(std::count(flags_gets.begin(), flags_gets.end(), setup_read), 3);
    for (const char* object : {"0.0.97.98.0.255", "0.0.97.98.10.255", "0.0.97.98.20.255"})
        EXPECT_TRUE(mentions(flags_gets, object)) << object;
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(flags_column(&page(), column), "101000000000000000000") << column;

    QAbstractItemModel* model = page().findChild<QTableView*>("flags_table")->model();
    model->setData(model->index(7, 1), 1, Qt::EditRole);
    OkMessageBoxes boxes;
    run("write_button");
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(meter->meter.Value(1, push_filter_obis, 2),
              T_AxdrWriter().BitString("10100001000000000000000000000001").Bytes());
    EXPECT_EQ(meter->meter.Value(1, flags_obis, 2),
              T_AxdrWriter().BitString("10100000000000000000000000000001").Bytes());

    run("update_button");
    EXPECT_EQ(flags_column(&page(), 1), "101000010000000000000");
    EXPECT_EQ(flags_column(&page(), 2), "101000000000000000000");
    EXPECT_EQ(meter->meter.Value(1, push_filter_obis, 2),
              T_AxdrWriter().BitString("10100001000000000000000000000001").Bytes());
    EXPECT_EQ(push_buttons(&page()), "101");
}

// A result of "Последний вздох" that arrives after the user moved to "Настройка флагов" is kept for its tab
// and shown when the user goes back; the flags tab is not filled by it.
TEST_F(PushWindow, AResultReachesItsTabAfterTheUserMovedOn)
{
    start();
    show_tab(1);
    page().findChild<QPushButton*>("update_button")->click();
    show_tab(T_PushCommonWidget::flags_tab);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(flags_column(&page(), 1), std::string(21, '0'));
    show_tab(1);
    EXPECT_EQ(push_object_rows(tab(1)), 1);
    EXPECT_EQ(destination(tab(1)), "10.0.0.1:4059");
    EXPECT_EQ(push_object_rows(tab(0)), 0);
}

// A meter of SPODES 3.1: the engine refuses the push read before a byte of it reaches the meter, the page
// replaces nothing and says the device has no push; update and write stay available.
TEST_F(PushWindow, AMeterWithoutPushIsToldSoAndStaysUsable)
{
    start("3.1");
    for (int index : {0, T_PushCommonWidget::flags_tab}) {
        show_tab(index);
        meter->meter.ClearExchange();
        OkMessageBoxes boxes;
        run("update_button");
        EXPECT_TRUE(wait_until([&] { return boxes.texts.contains(no_push); })) << boxes.texts.join('|').toStdString();
        EXPECT_FALSE(mentions(gets(), "GET-LIST")) << index;
        EXPECT_FALSE(mentions(gets(), "0.0.97.98.")) << index;
        EXPECT_EQ(push_buttons(&page()), "101");
    }
    EXPECT_EQ(push_object_rows(tab(0)), 0);
    EXPECT_EQ(flags_column(&page(), 1), std::string(21, '0'));
    EXPECT_TRUE(dialogs.seen.empty());
}

// What each value widget of a reason tab shows, by object name: its text, or its placeholder where it has none,
// and its tool tip.
std::map<std::string, std::pair<QString, QString>> shown_parts(QWidget* tab)
{
    std::map<std::string, std::pair<QString, QString>> shown;
    const auto put = [&shown](const QWidget* w, const QString& text) {
        shown[w->objectName().toStdString()] = {text, w->toolTip()};
    };
    for (const QLineEdit* edit : tab->findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(edit->parent()) && !qobject_cast<QComboBox*>(edit->parent()))
            put(edit, edit->text().isEmpty() ? edit->placeholderText() : edit->text());
    for (const QSpinBox* spin : tab->findChildren<QSpinBox*>())
        put(spin, spin->text());
    for (const QComboBox* combo : tab->findChildren<QComboBox*>())
        put(combo, combo->currentIndex() < 0 ? combo->placeholderText() : combo->currentText());
    return shown;
}

// A meter of another make answers object-undefined for what it lacks: the read names in one line each object
// (or the attributes of a setup) it refused with the meter's answer, under "Ошибка", and each part not read
// says so with the answer as its tool tip, never a made-up value; what the meter gave is shown.
struct S_RefusalCase {
    const char* name;
    bool with_objects;
    uint8_t last_attribute;
    int tab;
    QString told;
    std::map<std::string, QString> parts; // a selection of what the tab shows
};

void PrintTo(const S_RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

const QString undefined_answer = QStringLiteral("ответ счётчика «Объект не определён»");
const QString unread_part = QStringLiteral("не прочитано");

class PushRefusals : public PushWindow, public ::testing::WithParamInterface<S_RefusalCase> {};

TEST_P(PushRefusals, WhatTheMeterRefusedIsNamedWithItsAnswer)
{
    const S_RefusalCase& c = GetParam();
    Korvel::Test::S_TestPush push;
    push.WithObjects = c.with_objects;
    push.LastSetupAttr = c.last_attribute;
    start("4.0", push);
    show_tab(c.tab);
    OkMessageBoxes boxes;
    run("update_button");
    ASSERT_TRUE(wait_until([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts, QStringList{c.told});
    EXPECT_EQ(boxes.titles, QStringList{"Ошибка"});
    const auto shown = shown_parts(tab(c.tab));
    for (const auto& [name, text] : c.parts) {
        ASSERT_EQ(shown.count(name), 1u) << name;
        EXPECT_EQ(shown.at(name).first, text) << name;
        if (text == unread_part) {
            EXPECT_EQ(shown.at(name).second, undefined_answer) << name;
        }
    }
    for (const auto& [name, part] : shown)
        EXPECT_NE(part.first, "-") << name;
    EXPECT_EQ(tab(c.tab)->findChild<QPushButton*>("add_button")->isEnabled(), c.with_objects);
    EXPECT_TRUE(dialogs.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    OtherMake, PushRefusals,
    ::testing::Values(
        S_RefusalCase{"no_push_objects", false, 13, 0,
                      "Не удалось прочитать настройки PUSH: 0.0.96.5.134.255, 0.0.25.9.0.255: " + undefined_answer + ".",
                      {{"destination_edit", unread_part}, {"transport_combo_box", unread_part},
                       {"max_retries_spin_box", unread_part}, {"min_repetition_delay_spin_box", unread_part},
                       {"rnd_start_interval_spin_box", unread_part}, {"port_combo_box", unread_part},
                       {"sap_edit", unread_part}, {"date_edit", unread_part}, {"op_method_combo_box", unread_part}}},
        S_RefusalCase{"setups_of_the_first_version", true, 7, 1,
                      "Не удалось прочитать настройки PUSH: 0.1.25.9.0.255 (атрибуты 8–13): " + undefined_answer + ".",
                      {{"destination_edit", "10.0.0.1:4059"}, {"max_retries_spin_box", "3"},
                       {"rnd_start_interval_spin_box", "31"}, {"port_combo_box", unread_part},
                       {"sap_edit", unread_part}, {"date_edit", unread_part}, {"op_method_combo_box", unread_part}}}),
    [](const ::testing::TestParamInfo<S_RefusalCase>& info) { return std::string(info.param.name); });

// The flags tab of a meter without the push objects: the three sets it refused named with its answer, their
// columns without boxes, each heading saying it was not read; a write has nothing to start from.
TEST_F(PushWindow, FlagSetsTheMeterRefusedShowNoBoxes)
{
    Korvel::Test::S_TestPush push;
    push.WithObjects = false;
    start("4.0", push);
    show_tab(T_PushCommonWidget::flags_tab);
    OkMessageBoxes boxes;
    run("update_button");
    ASSERT_TRUE(wait_until([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts.first(), "Не удалось прочитать флаги PUSH: 0.0.97.98.0.255, 0.0.97.98.10.255, "
                                   "0.0.97.98.20.255: ответ счётчика «Объект не определён».");
    EXPECT_EQ(boxes.titles.first(), "Ошибка");
    const QAbstractItemModel* model = page().findChild<QTableView*>("flags_table")->model();
    for (int column = 0; column < 3; ++column) {
        EXPECT_TRUE(model->headerData(column, Qt::Horizontal).toString().endsWith("\nне прочитано")) << column;
        EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
                  "ответ счётчика «Объект не определён»");
        for (int row = 0; row < model->rowCount(); ++row)
            EXPECT_FALSE(model->index(row, column).data(Qt::DisplayRole).isValid()) << row << ' ' << column;
    }
    boxes.texts.clear();
    meter->meter.ClearExchange();
    page().findChild<QPushButton*>("write_button")->click();
    ASSERT_TRUE(wait_until([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts.first(), "Требуется сначала обновить данные");
    EXPECT_TRUE(meter->meter.Exchange().empty());
}

// F1 opens the push topic at the anchor of the tab shown; each request reaches a new viewer.
TEST_F(PushWindow, F1OpensTheTopicOfTheTab)
{
    start();
    gui_test::FakeViewer viewer;
    const std::pair<int, QString> cases[] = {{0, "/PUSH_common.html#PUSH_general"},
                                             {T_PushCommonWidget::flags_tab, "/PUSH_common.html#PUSH_flags"},
                                             {2, "/PUSH_common.html#PUSH_general"}};
    int asked = 0;
    for (const auto& [index, page_name] : cases) {
        show_tab(index);
        QTest::keyClick(tree(), Qt::Key_F1);
        const auto starts = viewer.wait_for_starts(++asked);
        ASSERT_EQ(starts.size(), asked);
        EXPECT_EQ(starts.back().value(2), page_name) << index;
    }
}

// A read held by the meter and cancelled comes back failed with the user's cancel: the frame shows its
// failure dialog, the page keeps what it showed and the buttons come back with the idle unit.
TEST_F(PushWindow, ACancelledReadKeepsThePagesData)
{
    start();
    run("update_button");
    ASSERT_EQ(push_object_rows(tab(0)), 1);

    meter->meter.HoldRequests(setup_read);
    page().findChild<QPushButton*>("update_button")->click();
    ASSERT_TRUE(meter->meter.AwaitHeld());
    ASSERT_TRUE(wait_until([&] { return push_buttons(&page()) == "010"; }));
    page().findChild<QPushButton*>("cancel_button")->click();
    meter->meter.Release();
    ASSERT_TRUE(wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_TRUE(dialogs.seen.front().add.contains("Операция прервана пользователем")
                || dialogs.seen.front().line.contains("Операция прервана пользователем"));
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_TRUE(wait_until([&] { return push_buttons(&page()) == "101"; }));
    EXPECT_EQ(push_object_rows(tab(0)), 1);
    EXPECT_EQ(destination(tab(0)), "10.0.0.0:4059");
}

// ================= module mode =================

// The page in module mode on module 0's tab set of the frame's communication modules page.
class PushOnModule : public gui_test::FrameOnMeter {
protected:
    void open_module(unsigned channels)
    {
        Korvel::Test::S_TestModule module;
        module.Number = 0;
        module.Channels = channels;
        module.Key = metpr_test::Utf8(metpr_test::C_HlsAesKey);
        Korvel::Test::TestMeter_AddModule(meter.meter, module);
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        page = gui_test::module_tab<T_PushCommonWidget>(*frame, unit, 0, C_CMTab_Push);
        ASSERT_NE(page, nullptr);
    }

    void update()
    {
        meter.meter.ClearExchange();
        FrameOnMeter::run(unit, [&] { page->findChild<QPushButton*>("update_button")->click(); });
        QCoreApplication::processEvents();
    }

    // The module's push channels the meter was asked for, each once.
    std::vector<std::string> channel_reads() const
    {
        std::vector<std::string> found;
        for (const std::string& line : meter.meter.Exchange()) {
            if (line.rfind("GET 40 ", 0) != 0)
                continue;
            const std::string obis = line.substr(7, line.find(' ', 7) - 7);
            if (std::find(found.begin(), found.end(), obis) == found.end())
                found.push_back(obis);
        }
        return found;
    }

    QStringList visible_tabs() const
    {
        QStringList texts;
        QTabWidget* tabs = push_tabs(page);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                texts << tabs->tabText(i);
        return texts;
    }

    gui_test::T_MeterOnTcp meter;
    T_PushCommonWidget* page = nullptr;
    QString unit;
};

// The first update reads the channel of the current tab only; once the module's tab set has handed over its
// four channels, every update asks for all four and the two the module has are read and shown.
TEST_F(PushOnModule, TheFirstUpdateReadsTheShownChannelAndLaterOnesAll)
{
    open_module(2);
    OkMessageBoxes boxes;
    EXPECT_TRUE(visible_tabs().isEmpty());
    update();
    EXPECT_EQ(channel_reads(), (std::vector<std::string>{"0.0.25.9.0.255"}));
    EXPECT_EQ(visible_tabs(), (QStringList{"Канал 1"}));

    std::array<Korvel::Elmeter::T_MeterValue_PushSettings, 4> reported;
    reported[2].AccessMode_Present = false;
    reported[3].AccessMode_Present = false;
    page->tell_about_channels(unit, reported.data(), static_cast<int>(reported.size()));
    EXPECT_EQ(visible_tabs(), (QStringList{"Канал 1", "Канал 2"}));
    push_tabs(page)->setCurrentIndex(1);
    update();
    EXPECT_EQ(channel_reads(), (std::vector<std::string>{"0.0.25.9.0.255", "0.1.25.9.0.255"}));
    EXPECT_EQ(visible_tabs(), (QStringList{"Канал 1", "Канал 2"}));
    EXPECT_EQ(destination(push_tabs(page)->widget(1)), "10.0.0.2:4059");

    push_tabs(page)->widget(1)->findChild<QSpinBox*>("max_retries_spin_box")->setValue(5);
    FrameOnMeter::run(unit, [&] { page->findChild<QPushButton*>("write_button")->click(); });
    EXPECT_EQ(meter.meter.Value(40, "0.1.25.9.0.255", 6), T_AxdrWriter().Unsigned(5).Bytes());
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

// A write the channel's tab refuses before any request (a destination that is no IPv4 address with a port):
// the tab's one message, and nothing else: no script reaches the frame, which therefore reports nothing.
TEST_F(PushOnModule, ARefusedWriteSendsNothingAndSaysItOnce)
{
    open_module(1);
    OkMessageBoxes boxes;
    update();
    gui_test::PageRequests requests(page);
    signals_.lines.clear();
    meter.meter.ClearExchange();
    push_tabs(page)->widget(0)->findChild<QLineEdit*>("destination_edit")->setText("10.0.0.1:70000");
    page->findChild<QPushButton*>("write_button")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
    EXPECT_TRUE(boxes.texts[0].startsWith("Адресат должен иметь вид"));
    EXPECT_TRUE(requests.requests.empty());
    EXPECT_TRUE(signals_.lines.isEmpty()) << signals_.lines.join('|').toStdString();
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_TRUE(meter.meter.Exchange().empty());
}

} // namespace
