// The auto-connect tab of a module: the read and the write of the module's auto-connect object through the
// module's auto-connect group on the frame, the edits of its lists, and the handling of results the test
// meter cannot produce.

#include "pages/modules/autocnct_fixtures.h"
#include "pages/modules/module_fixtures.h"
#include "pages/modules/t_autocnctwidget.h"
#include "store_fixtures.h"

#include "pages/push/datetime_fixtures.h"
#include "script/zr_scmd_cm.h"
#include "test_axdr.h"
#include "test_meter_objects.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_String;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;
using Korvel::System::TByteVector;
using Korvel::Test::T_AxdrWriter;
using gui_test::child;

namespace {

// The auto-connect object on the test meter; its attributes 2 to 6 hold mode, attempts, delay,
// windows and addressees, as the byte checks of the write test show.
const std::string auto_connect_object = "0.0.2.1.0.255";
constexpr uint16_t auto_connect_class = 29;
// Start and end of the one window the module begins with, an hour apart on the same day; the test
// meter stores them as octet strings.
const TByteVector window_start = Korvel::Test::TestDateTime(2024, 5, 20, 8, 0);
const TByteVector window_end = Korvel::Test::TestDateTime(2024, 5, 20, 9, 0);
// The box shown, as "title|text", when an edit or a write is tried before anything was read for
// the unit.
const QString no_data_box = "Сообщение|Требуется сначала обновить данные";

uint32_t module_client()
{
    // Builds a test module numbered as the harness's module slot and returns its client number,
    // the access entry granted by the objects the tests add.
    Korvel::Test::S_TestModule module;
    module.Number = gui_test::module_number;
    return Korvel::Test::TestModule_Client(module);
}

TByteVector ac_value(const gui_test::T_MeterOnTcp& meter, uint8_t attribute)
{
    return meter.meter.Value(auto_connect_class, auto_connect_object, attribute);
}

TByteVector addresses(const std::vector<std::string>& texts)
{
    // Encodes the texts the way the module holds attribute 6: an array of octet strings in the
    // given order; an empty vector gives an empty array, which the emptied-list case expects.
    T_AxdrWriter w;
    w.Array(texts.size());
    for (const std::string& text : texts)
        w.OctetString(Korvel::Test::TestAscii(text));
    return w.Bytes();
}

// The names of the command's values asked for by the flag.
QStringList asked(const T_ScriptCmd_CM_GetSettings& cmd, bool write)
{
    // Walks every field of the command; a field counts when its value pointer is set, the mode
    // chosen by the flag (write or read) is non-zero and its access mode is present. Names come
    // back in field order, so comparisons check order too.
    QStringList names;
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i) {
        const auto* value = cmd.GetFieldOnIndex(i).Ptr;
        if (value && (write ? value->WriteMode : value->ReadMode) != 0 && value->AccessMode_Present)
            names << QString::fromStdWString(cmd.GetFieldOnIndex(i).Name);
    }
    return names;
}

// What the settings controls show: mode, attempts, delay, each with "-" when off.
QStringList ac_settings_shown(QWidget* tab)
{
    // Empty text for an enabled control and "-" for a disabled one, appended to each shown value.
    const auto on = [](QWidget* w) { return w->isEnabled() ? QString() : QStringLiteral("-"); };
    auto* mode = child<QComboBox>(tab, "mode_combo_box");
    auto* attempts = child<QSpinBox>(tab, "max_retries_spin_box");
    auto* delay = child<QSpinBox>(tab, "timeout_spin_box");
    return {mode->currentText() + on(mode), attempts->text() + on(attempts), delay->text() + on(delay)};
}

QTableWidget* addrs_table(QWidget* tab)
{
    return child<QTableWidget>(tab, "addrs_table");
}

QTableWidget* windows_table(QWidget* tab)
{
    return child<QTableWidget>(tab, "comm_window_table");
}

void add_addressee(QWidget* tab, const QString& address, const QString& port)
{
    // The port is typed into the spin box's own line edit, so it goes through the same text entry
    // a user's typing would.
    EXPECT_TRUE(gui_test::through_dialog(gui_test::button(tab, "add_addrs_button"), [&](QDialog* up) {
        gui_test::type_over_text(child<QLineEdit>(up, "addr_edit"), address);
        gui_test::type_over_text(child<QSpinBox>(up, "port_spin_box")->findChild<QLineEdit*>(), port);
    }));
}

void select_row(QTableWidget* table, int row)
{
    // Column 1 because column 0 is the hidden id; the current cell is what the tab's edit and
    // remove buttons act on.
    table->setCurrentCell(row, 1);
}

// Confirms the window dialog the button opens as it comes; the message that follows, as "title|text", or
// empty.
QString window_dialog_untouched(QWidget* tab, const char* button)
{
    // The catcher is created only once the dialog is up, so it answers a box that comes after the
    // dialog; answered() tells whether one came at all, and the result is empty otherwise.
    std::optional<gui_test::MessageAnswer> after;
    EXPECT_TRUE(gui_test::through_dialog(gui_test::button(tab, button), [&](QDialog*) { after.emplace(); }));
    return after && after->answered() ? after->title + "|" + after->text : QString();
}

class AutoCnctOnModule : public gui_test::ModuleTabOnMeter<T_AutoCnctWidget> {
protected:
    // The module with one window; under the frame, whose unit states the tab follows.
    void open_auto_connect()
    {
        // Attribute 5 is replaced with one window, granted to the module's client in both access
        // lists; the other attributes keep the harness's values.
        connect_module([](Korvel::Test::T_DlmsTestMeter& m) {
            m.AddObject(auto_connect_class, auto_connect_object, 5,
                        T_AxdrWriter().Array(1).Structure(2).OctetString(window_start).OctetString(window_end).Bytes(),
                        {{module_client()}, {module_client()}});
        });
        open_tab(C_CMTab_AutoConnect);
    }

    void read()
    {
        run(unit, [&] { gui_test::button(tab, "update_button")->click(); });
    }

    void write()
    {
        // The exchange log is cleared first, so sets() reports only the SET lines of this write.
        meter.meter.ClearExchange();
        run(unit, [&] { gui_test::button(tab, "write_button")->click(); });
    }

    QStringList sets() const
    {
        QStringList lines;
        // rfind at position 0 is a prefix test: only lines starting with SET are kept.
        for (const std::string& line : meter.meter.Exchange())
            if (line.rfind("SET", 0) == 0)
                lines << QString::fromStdString(line);
        return lines;
    }
};

// "Обновить" asks for the five auto-connect values alone and the module gives them through the frame: the
// addressee, the window, the mode among the modes offered, the attempts and the delay; every editor is on.
TEST_F(AutoCnctOnModule, ReadsTheModuleSettings)
{
    open_auto_connect();
    read();

    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& request = requests->last();
    EXPECT_EQ(request.unit, unit);
    EXPECT_EQ(request.waiter, tab);
    const auto own = request.info.value<T_WaiterWidget>();
    EXPECT_EQ(own.widget, tab);
    // The request's info names the tab and its own record index.
    EXPECT_EQ(own.index, T_WaiterWidget::own_record_index);
    EXPECT_EQ(request.script.CM_Number, gui_test::module_number) << "the module's tab set stamps its slot";
    ASSERT_EQ(request.script.GetCount(), 1u);
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(request.script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    // Read modes cover exactly the five auto-connect values, in field order, and nothing else the
    // command carries.
    EXPECT_EQ(asked(*cmd, false),
              (QStringList{"Режим работы", "Количество попыток связи с сервером", "Задержка перед следующей попыткой",
                           "Список окон передачи", "Список адресатов"}));
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|4|1|1"});
    // Each of the five attributes is read once on the meter; the GPRS object is not touched at
    // all.
    for (uint8_t attribute = 2; attribute <= 6; ++attribute)
        EXPECT_EQ(meter.meter.Reads(auto_connect_class, auto_connect_object, attribute), 1u) << int(attribute);
    EXPECT_EQ(meter.meter.Reads(45, "0.0.25.4.0.255", 2), 0u) << "no GPRS settings";

    EXPECT_EQ(gui_test::module_list_rows(addrs_table(tab)), QStringList{"10.0.0.2:4059"});
    // The expected window rows are formatted by the same function the tab uses, from date-time
    // values for the window's start and end, so the test does not fix the text format itself.
    Korvel::System::TDateTime start = gui_test::value_of(2024, 5, 20, 0xFF, 8, 0, 0, 0, -180, 0);
    Korvel::System::TDateTime end = gui_test::value_of(2024, 5, 20, 0xFF, 9, 0, 0, 0, -180, 0);
    EXPECT_EQ(gui_test::module_list_rows(windows_table(tab)),
              QStringList{T_CommonFcns::get_date_str(start) + "|" + T_CommonFcns::get_date_str(end)});
    EXPECT_EQ(ac_settings_shown(tab), (QStringList{"Постоянное соединение", "3", "1200"}));
    // The mode combo offers exactly two modes.
    EXPECT_EQ(gui_test::combo_texts(child<QComboBox>(tab, "mode_combo_box")),
              (QStringList{"Немедленно", "Постоянное соединение"}));
    // After a good read every add, edit and remove button of both lists is shown; when a list is
    // unsupported, its add button is hidden instead.
    for (const char* name : {"add_addrs_button", "edit_addrs_button", "rm_addrs_button", "add_comm_window_button",
                             "edit_comm_window_button", "rm_comm_window_button"})
        EXPECT_FALSE(gui_test::button(tab, name)->isHidden()) << name;
    EXPECT_TRUE(dialogs.seen.empty());

    gui_test::shoot_apart(tab, "ovra-cm-auto-connect.png", QSize(900, 520));
}

// Every value edited: the addressee added, the window's end moved through the window dialog and its date-time
// dialog, the mode, the attempts, and a delay past what the command carries, held at 65535. The module gets
// each in its wire form; read back, the tab shows the edit.
TEST_F(AutoCnctOnModule, WritesTheEditsAndReadsThemBack)
{
    open_auto_connect();
    read();
    // The added addressee goes after the module's one; select_row then picks the single window for
    // editing.
    add_addressee(tab, "10.0.0.1", "8080");
    select_row(windows_table(tab), 0);
    // The window dialog opens its date-time dialog for the end and sets the hour to 22; the start
    // is left alone.
    EXPECT_TRUE(gui_test::through_dialog(gui_test::button(tab, "edit_comm_window_button"), [](QDialog* up) {
        gui_test::window_date_through(up, "end_date_edit_button",
                                      [](QDialog* date) { gui_test::set_window_hour(date, "22"); });
    }));
    child<QComboBox>(tab, "mode_combo_box")->setCurrentText("Немедленно");
    child<QSpinBox>(tab, "max_retries_spin_box")->setValue(5);
    // 70000 is past the spin box's maximum, so the box clamps it to 65535, the value written
    // below.
    child<QSpinBox>(tab, "timeout_spin_box")->setValue(70000);
    EXPECT_EQ(child<QSpinBox>(tab, "timeout_spin_box")->value(), 65535);
    // Captured before the write so that the rows after the read-back can be compared with what the
    // edit showed.
    const QStringList edited_windows = gui_test::module_list_rows(windows_table(tab));
    // Collects every message box shown during the write and the read-back; a successful write must
    // show none.
    gui_test::MessageBoxCatcher boxes;
    write();

    // Two requests: the read and the write.
    ASSERT_EQ(requests->requests.size(), 2u);
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(requests->last().script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    // Every one of the five values is flagged for writing, since each was edited.
    EXPECT_EQ(asked(*cmd, true),
              (QStringList{"Режим работы", "Количество попыток связи с сервером", "Задержка перед следующей попыткой",
                           "Список окон передачи", "Список адресатов"}));
    // Wire forms: the immediate mode as enum 1, attempts as unsigned 5, the clamped delay as
    // long-unsigned 65535.
    EXPECT_EQ(ac_value(meter, 2), T_AxdrWriter().Enum(1).Bytes());
    EXPECT_EQ(ac_value(meter, 3), T_AxdrWriter().Unsigned(5).Bytes());
    EXPECT_EQ(ac_value(meter, 4), T_AxdrWriter().LongUnsigned(65535).Bytes());
    // The new end names the date's weekday (Monday) and leaves deviation and status open.
    const TByteVector moved_end{0x07, 0xE8, 5, 20, 1, 22, 0, 0, 0x00, 0x80, 0x00, 0xFF};
    // Only the end of the window changes; the start keeps the bytes the module gave.
    EXPECT_EQ(ac_value(meter, 5),
              T_AxdrWriter().Array(1).Structure(2).OctetString(window_start).OctetString(moved_end).Bytes());
    // The added addressee is appended, as "address:port", after the existing one.
    EXPECT_EQ(ac_value(meter, 6), addresses({"10.0.0.2:4059", "10.0.0.1:8080"}));

    read();
    EXPECT_EQ(gui_test::module_list_rows(addrs_table(tab)), (QStringList{"10.0.0.2:4059", "10.0.0.1:8080"}));
    // The windows read back equal the rows shown after the edit, so the encoded end round-trips to
    // the same text.
    EXPECT_EQ(gui_test::module_list_rows(windows_table(tab)), edited_windows);
    EXPECT_EQ(ac_settings_shown(tab), (QStringList{"Немедленно", "5", "65535"}));
    // Waits so that a report queued after the drain would have shown; the empty list then proves
    // none was raised.
    QTest::qWait(100);
    EXPECT_EQ(boxes.seen, QStringList());
    EXPECT_TRUE(dialogs.seen.empty());
}

// Only what the user changed goes to the module; a write with no change sets nothing.
TEST_F(AutoCnctOnModule, WritesOnlyWhatChanged)
{
    open_auto_connect();
    read();
    // Only attempts changes, from 3 to 4, so the write produces one SET, on attribute 3.
    child<QSpinBox>(tab, "max_retries_spin_box")->setValue(4);
    write();
    EXPECT_EQ(sets(), QStringList{"SET 29 0.0.2.1.0.255 3"});
    EXPECT_EQ(ac_value(meter, 3), T_AxdrWriter().Unsigned(4).Bytes());

    // Nothing changed since the last write, so no SET reaches the meter and the addressee list
    // stays as the module held it.
    write();
    EXPECT_EQ(sets(), QStringList());
    EXPECT_EQ(ac_value(meter, 6), addresses({"10.0.0.2:4059"}));
}

// The module refuses the delay: once the frame has handed the result over, the tab names it; the tab keeps
// the user's delay, and the next write tries it again.
TEST_F(AutoCnctOnModule, ARefusedValueIsReportedAndKept)
{
    open_auto_connect();
    read();
    // Attribute 4 is re-added with the same value but an empty second access list, so the module
    // refuses the delay's SET.
    meter.meter.AddObject(auto_connect_class, auto_connect_object, 4, T_AxdrWriter().LongUnsigned(1200).Bytes(),
                          {{module_client()}, {}});
    child<QSpinBox>(tab, "timeout_spin_box")->setValue(600);
    gui_test::MessageBoxCatcher boxes;
    write();
    // The report comes only after the frame hands over the result, so the test waits for it rather
    // than checking at once.
    EXPECT_TRUE(gui_test::wait_until([&] { return !boxes.seen.isEmpty(); }));
    // The box names the refused value by its caption, after a line break.
    EXPECT_EQ(boxes.seen, QStringList{"Сообщение|Не удалось записать: \nВремя ожидания ответа от сервера"});
    // The refused 600 stays in the box; the tab does not fall back to the module's 1200.
    EXPECT_EQ(ac_settings_shown(tab), (QStringList{"Постоянное соединение", "3", "600"}));
    EXPECT_TRUE(dialogs.seen.empty()) << "the script as a whole did not fail";

    // Because the tab kept 600 as unwritten, the next write sends attribute 4 again; it is refused
    // again, giving a second box.
    write();
    EXPECT_EQ(sets(), QStringList{"SET 29 0.0.2.1.0.255 4"});
    EXPECT_TRUE(gui_test::wait_until([&] { return boxes.seen.size() == 2; }));
}

// The tab's removal question answered "Yes" once what happens while it is open has happened; every message
// box after it closed with OK and kept as "title|text".
class AnswerAfter {
public:
    explicit AnswerAfter(std::function<void()> while_open) : while_open(std::move(while_open))
    {
        // Polls every 10 ms; the timer still fires while a modal box runs its own event loop,
        // which is how the box gets answered.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }

    // Boxes other than the removal question, in the order seen, as "title|text".
    QStringList messages;

private:
    void poll()
    {
        // Only a visible message box that is the active modal widget is handled; any other modal
        // dialog is left alone.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // busy stops re-entry: while_open runs a read that spins the event loop, so the timer
        // could fire again on the same box before it is answered.
        if (busy || !box || !box->isVisible())
            return;
        busy = true;
        if (box->windowTitle() == "Удаление") {
            // The removal question stays open while while_open runs, so the read lands before the
            // answer; Yes is clicked only afterwards.
            while_open();
            box->button(QMessageBox::Yes)->click();
        } else {
            messages << box->windowTitle() + "|" + box->text();
            // Any other box is recorded and then accepted, which is OK for an information box.
            box->accept();
        }
        busy = false;
    }

    std::function<void()> while_open;
    QTimer timer;
    bool busy = false;
};

// A read delivered while the question or the edit dialog of a list is open renumbers the list: the entry
// chosen is found again by what it holds and removed or edited there; one the module no longer has is named
// gone and nothing changes.
TEST_F(AutoCnctOnModule, AReadDeliveredWhileTheQuestionIsOpenChangesTheEntryChosen)
{
    open_auto_connect();
    const TByteVector second_start = Korvel::Test::TestDateTime(2024, 5, 21, 8, 0);
    const TByteVector second_end = Korvel::Test::TestDateTime(2024, 5, 21, 9, 0);
    // Two windows in order, or swapped when reversed: (i == 0) != reversed is true for the first
    // slot unless reversed, so reversed writes the second window first.
    const auto windows = [&](bool reversed) {
        T_AxdrWriter w;
        w.Array(2);
        for (int i = 0; i < 2; ++i) {
            const bool first = (i == 0) != reversed;
            w.Structure(2).OctetString(first ? window_start : second_start).OctetString(first ? window_end : second_end);
        }
        return w.Bytes();
    };
    // Replaces one attribute of the auto-connect object with a value that the module's client can
    // read and write.
    const auto hold = [&](uint8_t attribute, const TByteVector& value) {
        meter.meter.AddObject(auto_connect_class, auto_connect_object, attribute, value,
                              {{module_client()}, {module_client()}});
    };
    const QString gone = "Сообщение|Адресата больше нет в списке: список обновился. Ничего не изменено.";
    enum E_Act { RemoveAddressee, EditAddressee, RemoveWindow };
    struct S_Case {
        const char* name;
        E_Act act;
        std::vector<std::string> meanwhile; // the module's addressees read while the question is open
        QStringList rows;
        QStringList messages;
    };
    // Each case starts from addressee A (port 1) then B (port 2), with row 1, B, chosen. After a
    // renumbering B sits at row 0: removal leaves A alone, and an edit renames B's host, keeping
    // port 2 at row 0. When B is gone meanwhile, the gone box shows and the list is the module's.
    // For windows, the second window is removed even though after the swap it sits first.
    const S_Case cases[] = {
        {"removed after a renumbering", RemoveAddressee, {"10.0.0.6:2", "10.0.0.5:1"}, {"10.0.0.5:1"}, {}},
        {"removed, gone meanwhile", RemoveAddressee, {"10.0.0.5:1"}, {"10.0.0.5:1"}, {gone}},
        {"edited after a renumbering", EditAddressee, {"10.0.0.6:2", "10.0.0.5:1"},
         {"modem.example.org:2", "10.0.0.5:1"}, {}},
        {"edited, gone meanwhile", EditAddressee, {"10.0.0.5:1"}, {"10.0.0.5:1"}, {gone}},
        {"window removed after a renumbering", RemoveWindow, {}, {}, {}},
    };
    // Every case resets both attributes and reads them, so the cases do not depend on each other.
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        hold(6, addresses({"10.0.0.5:1", "10.0.0.6:2"}));
        hold(5, windows(false));
        read();
        const QStringList shown_windows = gui_test::module_list_rows(windows_table(tab));
        ASSERT_EQ(shown_windows.size(), 2);
        // The meanwhile read swaps the windows or loads the case's addressees, then reads through
        // the frame.
        const auto read_meanwhile = [&] {
            if (c.act == RemoveWindow)
                hold(5, windows(true));
            else
                hold(6, addresses(c.meanwhile));
            read();
        };
        // Lives for this case only; its destruction at the end of the iteration stops the polling
        // timer.
        AnswerAfter answers(read_meanwhile);
        if (c.act == RemoveWindow) {
            select_row(windows_table(tab), 1);
            gui_test::button(tab, "rm_comm_window_button")->click();
            // The window read first remains, found by its content although it moved.
            EXPECT_EQ(gui_test::module_list_rows(windows_table(tab)), shown_windows.mid(0, 1));
        } else {
            select_row(addrs_table(tab), 1);
            if (c.act == RemoveAddressee) {
                gui_test::button(tab, "rm_addrs_button")->click();
            } else {
                // The edit dialog is not a message box, so the read runs inside the dialog
                // callback before the new host is typed; a gone box is still caught by answers.
                EXPECT_TRUE(gui_test::through_dialog(gui_test::button(tab, "edit_addrs_button"), [&](QDialog* up) {
                    read_meanwhile();
                    gui_test::type_over_text(child<QLineEdit>(up, "addr_edit"), "modem.example.org");
                }));
            }
            EXPECT_EQ(gui_test::module_list_rows(addrs_table(tab)), c.rows);
        }
        EXPECT_EQ(answers.messages, c.messages);
    }
    EXPECT_TRUE(dialogs.seen.empty());
}

// One table case: the edit to make, the boxes it should raise as "title|text", and the addressee
// texts the module should hold afterwards.
struct S_AddrEditCase {
    const char* name;
    // The user's edits after the read.
    std::function<void(QWidget* tab, QStringList& boxes)> edit;
    QStringList boxes;
    std::vector<std::string> written;
};

class AddresseeEdits : public AutoCnctOnModule, public ::testing::WithParamInterface<S_AddrEditCase> {};

// The addressee list edited, written and read back: the module holds what the table showed.
TEST_P(AddresseeEdits, TheModuleHoldsTheEditedList)
{
    const S_AddrEditCase& c = GetParam();
    open_auto_connect();
    read();
    QStringList boxes;
    // The edit puts the boxes it answered into boxes for comparison.
    c.edit(tab, boxes);
    EXPECT_EQ(boxes, c.boxes);
    write();
    // The module's attribute 6 equals the encoded expected list, so both order and text matter.
    EXPECT_EQ(ac_value(meter, 6), addresses(c.written));
    read();
    QStringList rows;
    for (const std::string& text : c.written)
        rows << QString::fromStdString(text);
    EXPECT_EQ(gui_test::module_list_rows(addrs_table(tab)), rows);
    EXPECT_TRUE(dialogs.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddresseeEdits,
    ::testing::Values(
        S_AddrEditCase{"AnAddedAddresseeRoundTrips",
                       [](QWidget* tab, QStringList&) { add_addressee(tab, "10.0.0.1", "8080"); },
                       {},
                       {"10.0.0.2:4059", "10.0.0.1:8080"}},
        S_AddrEditCase{"AFourthAddresseeIsRefused",
                       [](QWidget* tab, QStringList& boxes) {
                           // The module holds one addressee, so two more make three, the most this
                           // tab accepts; the fourth add is refused with a box.
                           add_addressee(tab, "10.0.0.3", "1");
                           add_addressee(tab, "10.0.0.4", "2");
                           gui_test::MessageAnswer limit;
                           gui_test::button(tab, "add_addrs_button")->click();
                           boxes << limit.title + "|" + limit.text;
                       },
                       {"Сообщение|Достигнуто максимальное количество адресатов"},
                       {"10.0.0.2:4059", "10.0.0.3:1", "10.0.0.4:2"}},
        S_AddrEditCase{"AnEditedAddresseeKeepsItsPlace",
                       [](QWidget* tab, QStringList&) {
                           add_addressee(tab, "10.0.0.3", "1");
                           // Row 0 is the module's addressee; replacing its host keeps its port
                           // 4059 and its place ahead of the added one.
                           select_row(addrs_table(tab), 0);
                           EXPECT_TRUE(gui_test::through_dialog(gui_test::button(tab, "edit_addrs_button"),
                                                                [](QDialog* up) {
                                                                    gui_test::type_over_text(
                                                                        child<QLineEdit>(up, "addr_edit"),
                                                                        "modem.example.org");
                                                                }));
                       },
                       {},
                       {"modem.example.org:4059", "10.0.0.3:1"}},
        S_AddrEditCase{"DeletingAsksFirst",
                       [](QWidget* tab, QStringList& boxes) {
                           add_addressee(tab, "10.0.0.3", "1");
                           select_row(addrs_table(tab), 0);
                           {
                               // Answered No first, so the row stays and the same question comes
                               // again; Yes then removes the module's addressee, leaving the added
                               // one.
                               gui_test::QuestionAnswer no(false);
                               gui_test::button(tab, "rm_addrs_button")->click();
                               boxes << no.title + "|" + no.text;
                           }
                           gui_test::QuestionAnswer yes(true);
                           gui_test::button(tab, "rm_addrs_button")->click();
                           boxes << yes.title + "|" + yes.text;
                       },
                       {"Удаление|Удалить адресата?", "Удаление|Удалить адресата?"},
                       {"10.0.0.3:1"}},
        S_AddrEditCase{"EmptyingTheListWritesAnEmptyArray",
                       [](QWidget* tab, QStringList&) {
                           // Removing the only addressee leaves an empty table, which is written
                           // as an empty array.
                           select_row(addrs_table(tab), 0);
                           gui_test::QuestionAnswer yes(true);
                           gui_test::button(tab, "rm_addrs_button")->click();
                       },
                       {},
                       {}}),
    [](const ::testing::TestParamInfo<S_AddrEditCase>& info) { return std::string(info.param.name); });

// ================= without the meter =================

// A tab with a unit read from an injected result.
class AutoCnctInjected : public ::testing::Test {
protected:
    void read(const std::function<void(T_ScriptCmd_CM_GetSettings&)>& set)
    {
        // Selects the unit, clicks update and answers the posted request at once; set adjusts the
        // default answer.
        tab.fill(unit, C_UnitState_Idle);
        gui_test::button(&tab, "update_button")->click();
        answer(requests.last(), set);
    }

    // The module's answer to the read: an addressee, the mode, attempts and delay, no window; set changes it.
    void answer(const gui_test::PageRequests::S_Request& request,
                const std::function<void(T_ScriptCmd_CM_GetSettings&)>& set = {})
    {
        // Fills the command as if the module had answered: one addressee, and windows marked good
        // but empty. set runs last, so its changes override these defaults.
        gui_test::inject_result(&tab, request, [&](T_MeterScript& script) {
            auto* cmd = static_cast<T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(0));
            cmd->AC_Mode.SetGood(101);
            cmd->AC_Attempts.SetGood(3);
            cmd->AC_RepetitionDelay.SetGood(1200);
            cmd->AC_CommWin.SetGood();
            cmd->AC_AddrList.Value = {text_value(L"10.0.0.2:4059")};
            cmd->AC_AddrList.SetGood();
            if (set)
                set(*cmd);
        });
    }

    // The write command of the last request, or null when that request is not a write.
    const T_ScriptCmd_CM_SetSettings* written_cmd() const
    {
        return dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(requests.last().script.GetItemOnIndex(0));
    }

    // A string value marked good; hex marks it as bytes shown in hex, a flag the write keeps.
    static T_MeterValue_String text_value(const std::wstring& text, bool hex = false)
    {
        T_MeterValue_String v;
        v.IsHex = hex;
        v.SetGood(text);
        return v;
    }

    const QString unit = "Счётчик";
    // The tab has no frame; requests captures what it posts.
    T_AutoCnctWidget tab{nullptr, nullptr, C_DevType_CM};
    gui_test::PageRequests requests{&tab};
};

// A refused write reported by the engine's results: named after the drain, once per write command, in the
// order of the list; the cache keeps the sent values. A script that failed as a whole reports nothing.
TEST_F(AutoCnctInjected, ARefusedWriteIsNamedAfterTheDrain)
{
    read({});
    // Attempts 6 and the immediate mode both differ from what was read, so the write carries both.
    child<QSpinBox>(&tab, "max_retries_spin_box")->setValue(6);
    child<QComboBox>(&tab, "mode_combo_box")->setCurrentText("Немедленно");
    gui_test::button(&tab, "write_button")->click();
    // Marks the results of both written values as failed with a parse error.
    const auto refuse = [](T_MeterScript& script) {
        auto* cmd = static_cast<T_ScriptCmd_CM_SetSettings*>(script.GetItemOnIndex(0));
        Korvel::System::TError err;
        err.Set_Parse(L"отказ", L"");
        cmd->Result_AC_Mode.Set(false, err);
        cmd->Result_AC_Attempts.Set(false, err);
    };

    gui_test::MessageBoxCatcher boxes;
    gui_test::DebugLines trace;
    // This first answer also marks the whole script as failed: no box appears even after a wait,
    // and only the single trace line is logged.
    gui_test::inject_result(&tab, requests.last(), [&](T_MeterScript& script) {
        refuse(script);
        script.Result = false;
    });
    QTest::qWait(100);
    EXPECT_EQ(boxes.seen, QStringList());
    EXPECT_EQ(trace.with("Результаты скрипта не вывожу - т.к. он завершился полным обломом").size(), 1);

    // The same request is answered again, this time with the script itself good: the box is not
    // raised inside inject_result but later, naming both captions in the command's order.
    gui_test::inject_result(&tab, requests.last(), refuse);
    EXPECT_EQ(boxes.seen, QStringList()) << "not inside the drain";
    EXPECT_TRUE(gui_test::wait_until([&] { return !boxes.seen.isEmpty(); }));
    EXPECT_EQ(boxes.seen,
              QStringList{"Сообщение|Не удалось записать: \nРежим автоподключения\nКоличество попыток связи с сервером"});
    // The refused values stay on show, and the delay keeps the value that was read.
    EXPECT_EQ(ac_settings_shown(&tab), (QStringList{"Немедленно", "6", "1200"}));

    // The next write asks for exactly the two refused values again, with mode sent as 1.
    gui_test::button(&tab, "write_button")->click();
    const auto* again = written_cmd();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(asked(*again, true), (QStringList{"Режим работы", "Количество попыток связи с сервером"}));
    EXPECT_EQ(again->AC_Mode.Value, 1);
}

// Values the module did not give are named, never shown as a value, and not written; a list element that is
// not "address:port" shows as it came and goes back unchanged; a count outside the box's range shows as the
// module holds it.
TEST_F(AutoCnctInjected, WhatTheModuleDidNotGiveIsNamed)
{
    read([&](T_ScriptCmd_CM_GetSettings& cmd) {
        // Mode and windows are unsupported and attempts is 0; of four addressees only the last is
        // address:port, and one is hex.
        cmd.AC_Mode.SetNotSup();
        cmd.AC_Attempts.SetGood(0);
        cmd.AC_CommWin.SetNotSup();
        cmd.AC_AddrList.Value = {text_value(L"modem.example.org"), text_value(L"10.0.0.2:08080"),
                                 text_value(L"0A0B", true), text_value(L"10.0.0.2:4059")};
    });
    // The unsupported mode shows as unread and disabled, with the reason in its tooltip; attempts
    // 0 shows as read.
    EXPECT_EQ(ac_settings_shown(&tab), (QStringList{"не прочитано-", "0", "1200"}));
    EXPECT_EQ(child<QComboBox>(&tab, "mode_combo_box")->toolTip(), "Не прочитано: Не поддерживается");
    EXPECT_FALSE(windows_table(&tab)->isEnabled());
    EXPECT_EQ(windows_table(&tab)->toolTip(), "Не прочитано: Не поддерживается");
    // The add-window button stays hidden while the windows are unsupported.
    EXPECT_TRUE(gui_test::button(&tab, "add_comm_window_button")->isHidden());
    EXPECT_EQ(gui_test::module_list_rows(addrs_table(&tab)),
              (QStringList{"modem.example.org", "10.0.0.2:08080", "0A0B", "10.0.0.2:4059"}));

    // Removing the one well-formed addressee leaves the three that are not address:port.
    select_row(addrs_table(&tab), 3);
    gui_test::QuestionAnswer yes(true);
    gui_test::button(&tab, "rm_addrs_button")->click();
    gui_test::button(&tab, "write_button")->click();
    const auto* cmd = written_cmd();
    ASSERT_NE(cmd, nullptr);
    // Only the address list is written: mode was not read, and attempts and delay are unchanged.
    EXPECT_EQ(asked(*cmd, true), QStringList{"Список адресатов"});
    // The remaining elements go back as they came, hex flag included.
    ASSERT_EQ(cmd->AC_AddrList.Value.size(), 3u);
    EXPECT_EQ(cmd->AC_AddrList.Value[0].Value, L"modem.example.org");
    EXPECT_EQ(cmd->AC_AddrList.Value[1].Value, L"10.0.0.2:08080");
    EXPECT_EQ(cmd->AC_AddrList.Value[2].Value, L"0A0B");
    EXPECT_TRUE(cmd->AC_AddrList.Value[2].IsHex);
}

// Windows through the window dialog: an unchanged window is a duplicate, a window with a wildcard never is;
// removing asks; an added window comes last.
TEST_F(AutoCnctInjected, WindowEdits)
{
    // A window whose year is 0xFFFF holds a wildcard.
    const auto wildcard = gui_test::value_of(0xFFFF, 5, 20, 0xFF, 8, 0, 0, 0);
    read([&](T_ScriptCmd_CM_GetSettings& cmd) {
        cmd.AC_CommWin.Value = {{gui_test::value_of(2024, 5, 20, 0xFF, 8, 0, 0, 0), gui_test::value_of(2024, 5, 20, 0xFF, 9, 0, 0, 0)},
                                {wildcard, wildcard}};
    });
    QTableWidget* table = windows_table(&tab);
    const QStringList before = gui_test::module_list_rows(table);
    ASSERT_EQ(before.size(), 2);
    select_row(table, 0);
    // Editing the concrete window without a change gives the duplicate message and saves nothing;
    // the wildcard window gives no message, and the rows stay as before.
    EXPECT_EQ(window_dialog_untouched(&tab, "edit_comm_window_button"),
              "Сообщение|Интервал уже существует. Изменения не сохранены");
    select_row(table, 1);
    EXPECT_EQ(window_dialog_untouched(&tab, "edit_comm_window_button"), "");
    EXPECT_EQ(gui_test::module_list_rows(table), before);

    // An untouched new window is accepted and added as the third row, with its hidden id cell
    // reading "2".
    EXPECT_EQ(window_dialog_untouched(&tab, "add_comm_window_button"), "");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(2, 0)->text(), "2");

    select_row(table, 0);
    QStringList asked_boxes;
    {
        // No keeps all three rows; Yes removes row 0, so the former second window comes first.
        gui_test::QuestionAnswer no(false);
        gui_test::button(&tab, "rm_comm_window_button")->click();
        asked_boxes << no.title + "|" + no.text;
    }
    EXPECT_EQ(table->rowCount(), 3);
    gui_test::QuestionAnswer yes(true);
    gui_test::button(&tab, "rm_comm_window_button")->click();
    asked_boxes << yes.title + "|" + yes.text;
    EXPECT_EQ(asked_boxes, (QStringList{"Удаление|Удалить интервал?", "Удаление|Удалить интервал?"}));
    EXPECT_EQ(gui_test::module_list_rows(table).mid(0, 1), before.mid(1, 1));
}

// A unit with nothing read: no value of another unit stays on show, the edits and the write ask for a read
// first; a result for another unit is kept for it; the buttons follow the unit's state.
TEST_F(AutoCnctInjected, UnitsAndButtons)
{
    read({});
    // After one read, a second update posts a request that is kept unanswered.
    tab.fill(unit, C_UnitState_Idle);
    gui_test::button(&tab, "update_button")->click();
    const auto again = requests.last();
    // Switching to another unit clears the controls: all three show unread and disabled, and no
    // addressee row stays.
    tab.fill("Другой", C_UnitState_Idle);
    EXPECT_EQ(ac_settings_shown(&tab), (QStringList{"не прочитано-", "не прочитано-", "не прочитано-"}));
    EXPECT_EQ(addrs_table(&tab)->rowCount(), 0);
    QStringList boxes;
    // Add addressee, add window and write each ask for a read first, and none of them posts a
    // request.
    for (const char* name : {"add_addrs_button", "add_comm_window_button", "write_button"}) {
        gui_test::MessageAnswer box;
        gui_test::button(&tab, name)->click();
        boxes << box.title + "|" + box.text;
    }
    EXPECT_EQ(boxes, (QStringList{no_data_box, no_data_box, no_data_box}));
    EXPECT_EQ(requests.requests.size(), 2u);

    // The kept request is answered late, with an extra addressee; it belongs to the first unit, so
    // the other unit's view stays empty.
    answer(again, [](T_ScriptCmd_CM_GetSettings& cmd) {
        cmd.AC_AddrList.Value.push_back(text_value(L"10.0.0.3:1"));
    });
    EXPECT_EQ(addrs_table(&tab)->rowCount(), 0) << "another unit's result is not drawn";
    // Back on the first unit, the late answer is what gets drawn, both addressees, even in the
    // script state.
    tab.fill(unit, C_UnitState_Script);
    EXPECT_EQ(gui_test::module_list_rows(addrs_table(&tab)), (QStringList{"10.0.0.2:4059", "10.0.0.3:1"}));

    const auto buttons = [&] {
        QString on;
        for (const char* name : {"write_button", "cancel_button", "update_button"})
            on += gui_test::button(&tab, name)->isEnabled() ? '1' : '0';
        return on;
    };
    // Digits for write, cancel, update: in the script state only cancel is on; another unit's
    // state change leaves them as they are, and the own unit going idle turns write and update on.
    EXPECT_EQ(buttons(), "010");
    tab.unit_has_state("Другой", C_UnitState_Idle);
    EXPECT_EQ(buttons(), "010");
    tab.unit_has_state(unit, C_UnitState_Idle);
    EXPECT_EQ(buttons(), "101");
    QStringList cancels;
    // Records each cancel_has_state emission as unit, state, and whether the widget is this tab.
    QObject::connect(&tab, &T_AutoCnctWidget::cancel_has_state, [&](const QString& u, bool state, QWidget* w) {
        cancels << u + "|" + (state ? "1" : "0") + (w == &tab ? "|tab" : "");
    });
    // In script mode, cancel emits once, for the unit, with state true and the tab itself.
    tab.set_doing_script_buttons_mode(true);
    gui_test::button(&tab, "cancel_button")->click();
    EXPECT_EQ(cancels, QStringList{unit + "|1|tab"});

    // rm_unit drops what was read for the unit, so filling it again shows no rows.
    tab.rm_unit(unit);
    tab.fill(unit, C_UnitState_Idle);
    EXPECT_EQ(addrs_table(&tab)->rowCount(), 0);
}

TEST(AutoCnctForm, Captions)
{
    // Static form with nothing read: captions, button texts, the window buttons' tooltips, the
    // spin boxes' ranges and the headers of both tables.
    T_AutoCnctWidget tab(nullptr, nullptr, C_DevType_CM);
    QStringList labels;
    for (const char* name : {"addrs_label", "comm_window_label", "mode_label", "max_retries_label", "timeout_label"})
        labels << child<QLabel>(&tab, name)->text();
    EXPECT_EQ(labels, (QStringList{"Адресаты:", "Окна выхода на связь:", "Режим автоподключения:",
                                   "Количество попыток:", "Время ожидания ответа отсервера, c:"}));
    QStringList buttons;
    for (const char* name : {"write_button", "cancel_button", "update_button"})
        buttons << gui_test::button(&tab, name)->text() + (gui_test::button(&tab, name)->isEnabled() ? "" : "-");
    EXPECT_EQ(buttons, (QStringList{"Записать", "Оменить", "Обновить"}));
    QStringList tips;
    for (const char* name : {"add_comm_window_button", "edit_comm_window_button", "rm_comm_window_button"})
        tips << gui_test::button(&tab, name)->toolTip();
    EXPECT_EQ(tips, (QStringList{"Добавить окно", "Редактировать окно", "Удалить окно"}));
    const auto* delay = child<QSpinBox>(&tab, "timeout_spin_box");
    // The delay accepts 60 to 65535, the top being where the write test's 70000 is clamped;
    // attempts top out at 6.
    EXPECT_EQ(delay->minimum(), 60);
    EXPECT_EQ(delay->maximum(), 65535);
    EXPECT_EQ(delay->toolTip(), "Максимальное значение, которое может быть получено из алгоритма рандомизации");
    EXPECT_EQ(child<QSpinBox>(&tab, "max_retries_spin_box")->maximum(), 6);
    const auto headers = [](QTableWidget* t) {
        QStringList h;
        for (int c = 0; c < t->columnCount(); ++c)
            h << t->horizontalHeaderItem(c)->text() + (t->isColumnHidden(c) ? "-" : "");
        return h;
    };
    // Both tables hide their id column.
    EXPECT_EQ(headers(addrs_table(&tab)), (QStringList{"id-", "Адресат"}));
    EXPECT_EQ(headers(windows_table(&tab)), (QStringList{"id-", "Начало", "Окончание"}));
}

} // namespace
