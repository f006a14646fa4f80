/*
 * Tests the IP connection list widget against the files it reads and writes in a work folder. Most
 * tests write an INI file with write_cfg, build the widget with make_list, and then drive its
 * table through header clicks, in-place edits, buttons and modal dialogs. They check what the
 * table shows, what the getters return, and which records saved() reads back. A parameterised
 * suite also writes an older plain-text file encoded as Windows-1251. It checks which records join
 * the list, which ones the message names as skipped, and whether the text file is removed or moved
 * aside. The widget lives in the `list` member, and the files in the work folder persist between
 * rebuilds within one test.
 */
#include "gui_fixtures.h"
#include "common/t_tablewidget.h"
#include "pages/connection/t_ipporttreewidget.h"
#include "test_paths.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextCodec>

#include <algorithm>
#include <map>
#include <memory>

using Korvel::GUI::T_GuiConnectParams;
using Korvel::GUI::T_IP_Connection;
using Korvel::GUI::T_IPPortTreeWidget;
using Korvel::GUI::T_TableWidget;

namespace {

// One INI group for write_cfg: group is the section key, which can differ from the shown name;
// port is text so that values out of range, like "70000", can be stored; special marks the record
// the widget is expected to select.
struct S_Group {
    QString group;
    QString name;
    QString addr;
    QString port;
    bool special;
};

class IPListTest : public gui_test::WorkFolderTest {
protected:
    QString cfg_path() const { return work_path("config/ip_connections.cfg"); }

    // Adds to whatever the file already holds, so a test that rewrites the same file with
    // different groups removes it first. Protocol and imei are fixed here, and tests that need
    // other values overwrite those keys afterwards with a second QSettings.
    void write_cfg(const std::vector<S_Group>& groups)
    {
        QSettings settings(cfg_path(), QSettings::IniFormat);
        for (const S_Group& g : groups) {
            settings.beginGroup(g.group);
            settings.setValue("name", g.name);
            settings.setValue("addr", g.addr);
            settings.setValue("port", g.port);
            settings.setValue("protocol", 0);
            settings.setValue("imei", "-");
            settings.setValue("special", g.special);
            settings.endGroup();
        }
        // Flushes to disk before the widget reads the file; a failed ASSERT here returns only from
        // this helper, not from the calling test.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    // The name and special flag of each group of the file.
    std::map<QString, bool> saved() const
    {
        QSettings settings(cfg_path(), QSettings::IniFormat);
        std::map<QString, bool> groups;
        for (const QString& group : settings.childGroups()) {
            settings.beginGroup(group);
            // Keyed by the shown name and not the group key, so comparisons ignore both group keys
            // and group order; two groups with one name would collapse into one entry.
            groups.emplace(settings.value("name").toString(), settings.value("special").toBool());
            settings.endGroup();
        }
        return groups;
    }

    T_IPPortTreeWidget& make_list()
    {
        // The second argument is the log that OlderFileStaysWhenTheNewFileCannotBeWritten passes;
        // these tests give none. Assigning to the unique_ptr destroys an earlier widget only after
        // the new one is built, so tests that must not overlap call list.reset() first.
        list = std::make_unique<T_IPPortTreeWidget>(nullptr, nullptr);
        list->resize(600, 220);
        list->show();
        // EXPECT rather than ASSERT, so the widget is still returned if exposure times out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        return *list;
    }

    // Returns the first T_TableWidget found under the widget; each test relies on there being just
    // one.
    T_TableWidget* table() const { return list->findChild<T_TableWidget*>(); }

    // Rows are read in their displayed order, so after a header sort the list follows the sort,
    // not the file.
    QStringList column(int index) const
    {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row)
            texts << table()->item(row, index)->text();
        return texts;
    }

    QPushButton* button(const char* name) const { return list->findChild<QPushButton*>(name); }

    void click_header(int section)
    {
        QHeaderView* header = table()->horizontalHeader();
        // Five pixels into the section, at half the header height, lands inside the section's
        // label area whatever its width.
        const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Double-clicks the cell; with an editor open, types the text and confirms it. False when none opened.
    bool edit_cell(int row, int col, const QString& text)
    {
        QTableWidgetItem* item = table()->item(row, col);
        const QPoint at = table()->visualItemRect(item).center();
        // The single click makes the cell current first, so the double click opens the editor for
        // that cell.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
        // An editor closed before lingers until its deferred deletion.
        const QList<QLineEdit*> editors = table()->viewport()->findChildren<QLineEdit*>();
        const auto open = std::find_if(editors.cbegin(), editors.cend(), [](QLineEdit* e) { return e->isVisible(); });
        if (open == editors.cend())
            return false;
        (*open)->setText(text);
        QTest::keyClick(*open, Qt::Key_Return);
        // The delegate commits the text on the next pass of the event loop.
        QCoreApplication::processEvents();
        return true;
    }

    // The widget under test; each test builds it with make_list, or directly when it needs a log.
    std::unique_ptr<T_IPPortTreeWidget> list;
};

QLineEdit* dialog_edit(QDialog* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(name);
}

QPushButton* dialog_ok(QDialog* dialog)
{
    // Finds the dialog's box by its object name, buttonBox, and returns its OK button.
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
}

// With no config file present, ModalAnswerer would reject any dialog that opened; answered()
// staying false shows that neither change nor remove opens one on an empty table.
TEST_F(IPListTest, MissingFileGivesAnEmptyTableWhereChangeAndRemoveDoNothing)
{
    make_list();
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(table()->isColumnHidden(3));
    EXPECT_EQ(list->get_name(), "");
    EXPECT_EQ(list->get_protocol(), Korvel::Elmeter::C_TrPr_Ident_Automatic);
    gui_test::ModalAnswerer answerer([](QDialog* dialog) { dialog->reject(); });
    button("ip_port_chng_button")->click();
    button("ip_port_rm_button")->click();
    EXPECT_FALSE(answerer.answered());
    EXPECT_EQ(table()->rowCount(), 0);
}

TEST_F(IPListTest, RoundTripKeepsCyrillicNamesAddressesAndEveryField)
{
    // Group b is marked special, so after loading its name is the one get_name returns.
    write_cfg({{"a", "Подстанция «Север»", "сервер.пример.рф", "4059", false},
               {"b", "Цех 1/2 \\ склад", "10.0.0.2", "502", true},
               {"c", "100%", "10.0.0.3", "70000", false}});
    make_list();
    ASSERT_EQ(column(0), (QStringList{"Подстанция «Север»", "Цех 1/2 \\ склад", "100%"}));
    EXPECT_EQ(list->get_name(), "Цех 1/2 \\ склад");
    // The third record was stored with port 70000 and is shown as 65535.
    EXPECT_EQ(column(2).at(2), "65535") << "a larger stored port is clamped";
    // The first widget is destroyed before the second is built, so the second reads only what
    // save() wrote.
    ASSERT_TRUE(list->save());
    list.reset();

    // Read back in the order the INI store lists its groups.
    make_list();
    EXPECT_EQ(column(0), (QStringList{"100%", "Подстанция «Север»", "Цех 1/2 \\ склад"}));
    EXPECT_EQ(column(1), (QStringList{"10.0.0.3", "сервер.пример.рф", "10.0.0.2"}));
    EXPECT_EQ(column(2), (QStringList{"65535", "4059", "502"}));
    EXPECT_EQ(list->get_name(), "Цех 1/2 \\ склад");
    EXPECT_EQ(list->get_ip_addr(), "10.0.0.2");
    EXPECT_EQ(list->get_port(), 502u);
    EXPECT_EQ(list->get_protocol(), Korvel::Elmeter::C_TrPr_Ident_Transparent);
    EXPECT_EQ(list->get_imei(), "-");
}

TEST_F(IPListTest, SelectionFromTheSpecialMark)
{
    // Special flags of records A, B and C, with the row expected to be current. With A and C both
    // marked, row 2 is expected, so the later mark wins; with none marked, row 0.
    struct S_Case {
        bool a, b, c;
        int row;
    };
    for (const S_Case& c : {S_Case{true, false, true, 2}, S_Case{false, true, false, 1},
                            S_Case{false, false, false, 0}}) {
        // Starts each case from a file holding only these three groups.
        QFile::remove(cfg_path());
        write_cfg({{"A", "A", "1.1.1.1", "1", c.a}, {"B", "B", "2.2.2.2", "2", c.b}, {"C", "C", "3.3.3.3", "3", c.c}});
        make_list();
        EXPECT_EQ(table()->currentRow(), c.row);
        list.reset();
    }
}

// One older-file scenario. rows and addresses are the expected columns 0 and 1 in displayed order,
// selected is the expected get_name, and name becomes the test instance name.
struct S_OlderCase {
    const char* name;
    std::vector<S_Group> current; // the settings file; none when empty
    const char* older;            // the older file's text, Windows-1251
    QStringList rows;
    QString selected;
    QStringList addresses;
    const char* skipped; // named in the message; none when empty
};

// Combines the work-folder fixture with gtest's parameter access through GetParam().
class OlderList : public IPListTest, public ::testing::WithParamInterface<S_OlderCase> {};

// The older file's connections join the current list, which keeps all of its own; a record cut short or
// holding no number is named and skipped, and the older file then stays aside.
TEST_P(OlderList, JoinsTheCurrentListAndNamesWhatItSkips)
{
    const S_OlderCase& c = GetParam();
    if (!c.current.empty())
        write_cfg(c.current);
    QFile old(work_path("ip_connections.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The UTF-8 literal is turned into a QString and written as Windows-1251 bytes, so the widget
    // must decode that codec to get the Cyrillic names back.
    old.write(QTextCodec::codecForName("Windows-1251")->fromUnicode(QString::fromUtf8(c.older)));
    old.close();

    // Created before the widget is built, so it catches a message box raised while the widget
    // loads.
    gui_test::MessageAnswer message;
    make_list();
    EXPECT_EQ(column(0), c.rows);
    EXPECT_EQ(column(1), c.addresses);
    EXPECT_EQ(list->get_name(), c.selected);
    // Every expected row is saved, and only the selected one carries the special flag.
    std::map<QString, bool> expected;
    for (const QString& row : c.rows)
        expected.emplace(row, row == c.selected);
    EXPECT_EQ(saved(), expected);
    // In every case the text file is gone from its original name; a copy under the unconverted-*
    // name remains only when something was skipped.
    EXPECT_FALSE(QFile::exists(work_path("ip_connections.txt")));
    const QStringList aside = QDir(work.path()).entryList({"ip_connections.txt.unconverted-*"});
    // Dereferencing tests for a non-empty C string, since skipped is "" when nothing is expected
    // to be skipped.
    if (*c.skipped) {
        ASSERT_TRUE(message.wait());
        EXPECT_TRUE(message.text.contains(QString::fromUtf8(c.skipped))) << message.text.toStdString();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(message.text.contains(aside.first())) << message.text.toStdString();
    } else {
        // The predicate never holds, so this waits the full 300 ms to give a late message box time
        // to appear before asserting none did.
        gui_test::wait_until([] { return false; }, 300);
        EXPECT_FALSE(message.answered()) << message.text.toStdString();
        EXPECT_TRUE(aside.isEmpty());
    }
}

// Two records of eight lines each: name, address, port, two numeric fields, imei, connect timeout
// and pause, as OlderRecordsCarryEveryField checks. The " special" suffix marks the record to
// select and is not kept in the name.
const char* const older_two = "Б special\n10.0.0.2\n502\n1\n2\n860002\n15000\n20\n"
                              "А\n10.0.0.1\n4059\n0\n0\n-\n10000\n0\n";

INSTANTIATE_TEST_SUITE_P(
    Files, OlderList,
    ::testing::Values(
        S_OlderCase{"AloneTakesItsMark", {}, older_two, {"А", "Б"}, "Б", {"10.0.0.1", "10.0.0.2"}, ""},
        S_OlderCase{"BesideACurrentListKeepsItAndItsChoice",
                    {{"Old", "Old", "9.9.9.9", "9", true}, {"A", "А", "1.1.1.1", "1", false}},
                    older_two,
                    {"А", "Old", "Б"},
                    "Old",
                    {"1.1.1.1", "9.9.9.9", "10.0.0.2"},
                    ""},
        S_OlderCase{"CutShort",
                    {{"Old", "Old", "9.9.9.9", "9", true}},
                    "А\n10.0.0.1\n4059\n0\n0\n-\n10000\n0\nБ\n10.0.0.2\n50",
                    {"Old", "А"},
                    "Old",
                    {"9.9.9.9", "10.0.0.1"},
                    "Б"},
        S_OlderCase{"ARecordWithoutItsNumbers",
                    {},
                    "А\n10.0.0.1\nпорт\n0\n0\n-\n10000\n0\nБ\n10.0.0.2\n502\n0\n0\n-\n\n0\n"
                    "В\n10.0.0.3\n503\n0\n0\n-\n10000\n0\n",
                    {"В"},
                    "В",
                    {"10.0.0.3"},
                    "А, Б"},
        S_OlderCase{"WindowsLineEnds",
                    {},
                    "А special\r\n10.0.0.1\r\n4059\r\n0\r\n2\r\n860001\r\n10000\r\n0\r\n",
                    {"А"},
                    "А",
                    {"10.0.0.1"},
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A converted record carries every field; an address keeps no CR of a Windows line end.
TEST_F(IPListTest, OlderRecordsCarryEveryField)
{
    QFile old(work_path("ip_connections.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Plain ASCII with CRLF ends, written as raw bytes; the address must come back without the
    // trailing CR.
    old.write("A special\r\n10.0.0.2\r\n502\r\n1\r\n2\r\n860002\r\n15000\r\n20\r\n");
    old.close();
    make_list();
    EXPECT_EQ(list->get_name(), "A");
    EXPECT_EQ(list->get_ip_addr(), "10.0.0.2");
    EXPECT_EQ(list->get_port(), 502u);
    EXPECT_EQ(list->get_imei(), "860002");
    EXPECT_EQ(list->get_protocol(), Korvel::Elmeter::C_TrPr_Ident_ZRS);
    EXPECT_EQ(list->get_cnct_timeout(), 15000u);
    // The pause has no getter of its own and is read through the whole connection record.
    EXPECT_EQ(list->get_connection().pause, 20u);
}

TEST_F(IPListTest, OlderFileStaysWhenTheNewFileCannotBeWritten)
{
    // A directory created at the INI file's path makes writing the new file fail.
    ASSERT_TRUE(QDir(work.path()).mkpath("config/ip_connections.cfg"));
    QFile old(work_path("config/ip_connections.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("A\n10.0.0.1\n4059\n0\n0\n-\n10000\n0\n");
    old.close();

    Korvel::System::TLog memory(4096, L"Тест");
    gui_test::MessageAnswer message;
    // Built without show(), since loading and converting happen during construction.
    list = std::make_unique<T_IPPortTreeWidget>(nullptr, &memory);
    EXPECT_EQ(column(0), QStringList{"A"});
    // Because the new file could not be written, the older file is left where it was.
    EXPECT_TRUE(QFile::exists(work_path("config/ip_connections.txt")));
    std::wstring console;
    // Reads the log's console text, so the test can check that the write failure was logged.
    memory.GetConsole(console, true);
    EXPECT_NE(console.find(L"Не удалось записать список IP-соединений"), std::wstring::npos);
    ASSERT_TRUE(message.wait());
    EXPECT_EQ(message.title, "Ошибка");
    EXPECT_TRUE(message.text.startsWith("Не удалось сохранить настройки в файл " + cfg_path()))
        << message.text.toStdString();
}

TEST_F(IPListTest, AfterAHeaderSortChangeAndRemoveActOnTheRecordTheRowShows)
{
    // Group keys 1, 2 and 3 hold names in a different order, so the sort by name reorders the rows
    // away from key order.
    write_cfg({{"1", "в", "10.0.0.3", "3", false}, {"2", "а", "10.0.0.1", "1", false},
               {"3", "б", "10.0.0.2", "2", false}});
    make_list();
    click_header(0);
    ASSERT_EQ(column(0), (QStringList{"а", "б", "в"}));

    // Row 0 after the sort is "а", whose record is third in the file; the getters must follow the
    // displayed row.
    table()->set_current_row(0);
    EXPECT_EQ(list->get_ip_addr(), "10.0.0.1");
    gui_test::ModalAnswerer change([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Настройки соединения а");
        dialog_edit(dialog, "ip_edit")->setText("10.0.0.100");
        dialog->accept();
    });
    button("ip_port_chng_button")->click();
    ASSERT_TRUE(change.answered());
    EXPECT_EQ(list->get_name(), "а");
    EXPECT_EQ(list->get_ip_addr(), "10.0.0.100");
    // The changed record becomes the special one and the others lose the mark.
    EXPECT_EQ(saved(), (std::map<QString, bool>{{"в", false}, {"а", true}, {"б", false}}));

    // A second click reverses the sort, so the row of "б" is looked up instead of assumed.
    click_header(0);
    const int row_b = static_cast<int>(column(0).indexOf("б"));
    ASSERT_GE(row_b, 0);
    table()->set_current_row(static_cast<unsigned short>(row_b));
    button("ip_port_rm_button")->click();
    // Removing "б" leaves "в" and the edited "а", with the address saved by the earlier change.
    EXPECT_EQ(column(0), (QStringList{"в", "а"}));
    EXPECT_EQ(column(1), (QStringList{"10.0.0.3", "10.0.0.100"}));
    EXPECT_EQ(saved().size(), 2u);
}

TEST_F(IPListTest, AddedConnectionIsSelectedAndSavedItsNameMustBeItsOwn)
{
    write_cfg({{"Meter", "Meter", "10.0.0.1", "1", true}});
    make_list();
    gui_test::ModalAnswerer add([](QDialog* dialog) {
        dialog_edit(dialog, "name_edit")->setFocus();
        QTest::keyClicks(dialog_edit(dialog, "name_edit"), "Meter");
        QTest::keyClicks(dialog_edit(dialog, "ip_edit"), "10.0.0.2");
        QTest::keyClicks(dialog->findChild<QWidget*>("port_spin_box"), "502");
        // While the typed name equals an existing one, OK stays disabled; appending " 2" makes it
        // unique.
        EXPECT_FALSE(dialog_ok(dialog)->isEnabled()) << "the name is taken";
        QTest::keyClicks(dialog_edit(dialog, "name_edit"), " 2");
        ASSERT_TRUE(dialog_ok(dialog)->isEnabled());
        dialog_ok(dialog)->click();
    });
    button("ip_port_add_button")->click();
    ASSERT_TRUE(add.answered());
    EXPECT_EQ(column(0), (QStringList{"Meter", "Meter 2"}));
    EXPECT_EQ(list->get_name(), "Meter 2");
    EXPECT_EQ(list->get_port(), 502u);
    // The added record takes the special mark from Meter.
    EXPECT_EQ(saved(), (std::map<QString, bool>{{"Meter", false}, {"Meter 2", true}}));
}

TEST_F(IPListTest, InPlaceEdits)
{
    write_cfg({{"A", "A", "10.0.0.1", "4059", true}});
    make_list();

    struct S_Edit {
        int column;
        QString typed;
        QString shown;
        std::string addr;
        uint32_t port;
    };
    // Each row gives the column, the typed text, the cell text expected afterwards, and the
    // expected address and port. An empty address, and the ports "abc", "70000" and "0", all leave
    // the previous values in place.
    const std::vector<S_Edit> edits{{1, "", "10.0.0.1", "10.0.0.1", 4059},
                                    {2, "abc", "4059", "10.0.0.1", 4059},
                                    {2, "70000", "4059", "10.0.0.1", 4059},
                                    {2, "0", "4059", "10.0.0.1", 4059},
                                    {2, "502", "502", "10.0.0.1", 502},
                                    {1, "meter.local", "meter.local", "meter.local", 502}};
    for (const S_Edit& e : edits) {
        ASSERT_TRUE(edit_cell(0, e.column, e.typed)) << e.typed.toStdString();
        EXPECT_EQ(table()->item(0, e.column)->text(), e.shown) << e.typed.toStdString();
        EXPECT_EQ(list->get_ip_addr(), e.addr) << e.typed.toStdString();
        EXPECT_EQ(list->get_port(), e.port) << e.typed.toStdString();
    }
    // Columns 0, 4 and 5 open no editor here; the imei column becomes editable only for the
    // protocol set in ImeiCellOfAGatewayConnectionIsEdited.
    for (int col : {0, 4, 5})
        EXPECT_FALSE(edit_cell(0, col, "x")) << "column " << col;
    // Column 3 is hidden and cannot be clicked, so its read-only state is checked through the
    // delegate type.
    EXPECT_NE(dynamic_cast<T_TableWidget::T_NoEditDelegate*>(table()->itemDelegateForColumn(3)), nullptr);
    EXPECT_EQ(column(5), QStringList{"-"});
}

TEST_F(IPListTest, ImeiCellOfAGatewayConnectionIsEdited)
{
    write_cfg({{"A", "A", "10.0.0.1", "4059", true}});
    {
        QSettings settings(cfg_path(), QSettings::IniFormat);
        // Overwrites protocol and imei that write_cfg fixed; the QSettings writes them when its
        // scope ends, before the widget is built.
        settings.setValue("A/protocol", 1);
        settings.setValue("A/imei", "860001");
    }
    make_list();
    ASSERT_TRUE(edit_cell(0, 5, "860009"));
    EXPECT_EQ(list->get_imei(), "860009");
    EXPECT_EQ(list->get_protocol(), Korvel::Elmeter::C_TrPr_Ident_ZigBeeGate);
}

TEST_F(IPListTest, FillChoosesTheEqualNameBeforeOneContainingIt)
{
    write_cfg({{"a", "Meter 2", "10.0.0.2", "2", true}, {"b", "Meter", "10.0.0.1", "1", false},
               {"c", "Счётчик 5", "10.0.0.5", "5", false}});
    make_list();
    T_GuiConnectParams params;
    params.ip_connection_name = "Meter";
    // "Meter 2" comes first and contains "Meter", yet the record named exactly "Meter" is chosen.
    list->fill(params);
    EXPECT_EQ(list->get_ip_addr(), "10.0.0.1");
    params.ip_connection_name = "Счётчик";
    // No name equals "Счётчик", so the record whose name contains it is chosen; the row count
    // shows fill added nothing.
    list->fill(params);
    EXPECT_EQ(list->get_name(), "Счётчик 5");
    EXPECT_EQ(table()->rowCount(), 3);
}

TEST_F(IPListTest, FillOfAMissingRelayConnectionAppendsAndSelectsIt)
{
    write_cfg({{"a", "Meter", "10.0.0.1", "1", true}});
    make_list();
    T_GuiConnectParams params;
    params.ip_connection_name = "Реле";
    params.IPAddr = "relay.example";
    params.IPPort = 7777;
    params.IMEI = "860004";
    params.TimeOutConnect = 25000;
    params.ModemTransport = Korvel::Elmeter::C_TrPr_Ident_ZRS;
    // No record has this name, so fill appends one built from params and makes it current.
    list->fill(params);
    EXPECT_EQ(column(0), (QStringList{"Meter", "Реле"}));
    EXPECT_EQ(table()->currentRow(), 1);
    EXPECT_EQ(list->get_name(), "Реле");
    EXPECT_EQ(list->get_ip_addr(), "relay.example");
    EXPECT_EQ(list->get_port(), 7777u);
    EXPECT_EQ(list->get_protocol(), Korvel::Elmeter::C_TrPr_Ident_ZRS);
    EXPECT_EQ(list->get_imei(), "860004");
    EXPECT_EQ(list->get_cnct_timeout(), 25000u);
}

TEST_F(IPListTest, BrowsingModeOpensTheSelectedConnectionReadOnly)
{
    write_cfg({{"a", "Meter", "10.0.0.1", "1", false}, {"b", "Другой", "10.0.0.2", "2", true}});
    make_list();
    // In browsing mode the change button becomes an open button and stays enabled, while add and
    // remove are disabled.
    list->set_browsing_mode(true);
    EXPECT_EQ(button("ip_port_chng_button")->text(), "Открыть");
    EXPECT_TRUE(button("ip_port_chng_button")->isEnabled());
    EXPECT_FALSE(button("ip_port_add_button")->isEnabled());
    EXPECT_FALSE(button("ip_port_rm_button")->isEnabled());

    gui_test::ModalAnswerer view([](QDialog* dialog) {
        // The dialog shows the selected record, the one marked special, with its name and OK
        // disabled.
        EXPECT_EQ(dialog_edit(dialog, "name_edit")->text(), "Другой");
        EXPECT_FALSE(dialog_edit(dialog, "name_edit")->isEnabled());
        EXPECT_FALSE(dialog_ok(dialog)->isEnabled());
        dialog->reject();
    });
    button("ip_port_chng_button")->click();
    EXPECT_TRUE(view.answered());

    list->set_browsing_mode(false);
    EXPECT_EQ(button("ip_port_chng_button")->text(), "Изменить");
    EXPECT_TRUE(button("ip_port_add_button")->isEnabled());
}

TEST_F(IPListTest, ListGrab)
{
    write_cfg({{"a", "Подстанция «Север»", "10.10.0.15", "4059", false},
               {"b", "Счётчик ТП-12", "192.168.1.20", "502", true},
               {"c", "Через шлюз", "gw.example.ru", "8899", false}});
    {
        QSettings settings(cfg_path(), QSettings::IniFormat);
        // Sets a non-zero protocol and an imei on c, so the captured image shows a filled imei
        // cell.
        settings.setValue("c/protocol", 2);
        settings.setValue("c/imei", "860002041234567");
    }
    make_list();
    // Saves a picture of the filled widget to the screenshot folder; the test fails only if saving
    // fails.
    EXPECT_TRUE(list->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-ip-connection-list.png")));
}

} // namespace
