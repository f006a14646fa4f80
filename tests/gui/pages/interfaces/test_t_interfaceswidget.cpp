#include "engine_fixtures.h"
#include "host_fixtures.h"

#include "pages/interfaces/t_interfaceskeeper.h"
#include "pages/interfaces/t_interfaceswidget.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_push.h"
#include "test_meter_objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_HDLCSetup;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_GetInterfaces;
using Korvel::Elmeter::T_ScriptCmd_SetInterfaces;

namespace {

template <class T>
T* child(QWidget* page, const char* name)
{
    T* widget = page->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// What the page shows as read: speed, receive and transmit information fields, inter-octet and inactivity
// time-outs, address, port profile, master mode.
QStringList shown(QWidget* page)
{
    QStringList texts;
    for (const char* name : {"baud_edit", "recv_field_edit", "send_field_edit", "symbol_timeout_edit",
                             "wait_timeout_edit", "addr_read_edit", "port_protocol_edit", "master_slave_edit"})
        texts << child<QLineEdit>(page, name)->text();
    return texts;
}

// Per row (speed, receive and transmit information fields, time-outs, address, profile): 1 when its write
// check box and its new value are enabled, 0 when both are disabled, ? when they differ.
QString enabled_rows(QWidget* page)
{
    const std::pair<const char*, const char*> rows[] = {
        {"baud_check_box", "baud_combo_box"},
        {"recv_field_check_box", "recv_field_spin_box"},
        {"send_field_check_box", "send_field_spin_box"},
        {"symbol_timeout_check_box", "symbol_timeout_spin_box"},
        {"wait_timeout_check_box", "wait_timeout_spin_box"},
        {"addr_check_box", "addr_spin_box"},
        {"port_protocol_check_box", "port_protocol_combo_box"},
    };
    QString result;
    for (const auto& [check, editor] : rows) {
        const bool on = child<QWidget>(page, check)->isEnabled();
        result += on != child<QWidget>(page, editor)->isEnabled() ? '?' : on ? '1' : '0';
    }
    return result;
}

std::pair<int, int> range_of(QWidget* page, const char* spin)
{
    const auto* box = child<QSpinBox>(page, spin);
    return {box->minimum(), box->maximum()};
}

// A port as the test meter answers it: 9600 Bd, information fields of 128 bytes, 25 ms and 120 s.
void answer(T_MeterValue_HDLCSetup& port, uint64_t address)
{
    port.SerialSpeed.SetGood(5);
    port.MaxInfoFieldSize_Receive.SetGood(128);
    port.MaxInfoFieldSize_Transmit.SetGood(128);
    port.TimeOut_InterOctet_MS.SetGood(25);
    port.TimeOut_Inactivity_Sec.SetGood(120);
    port.DeviceAddress.SetGood(address);
    port.PortProfile = T_MeterValue_HDLCSetup::C_HDLC;
    port.SetGood();
}

// A read of the meter's ports as the engine hands it back: port p answers with address 16 + p, the master
// mode is on; then the case's changes.
T_MeterScript ports_read(const std::function<void(T_ScriptCmd_GetInterfaces&)>& change = {})
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_GetInterfaces*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetInterfaces));
    T_MeterValue_HDLCSetup* ports[] = {&cmd->P1_IRPort, &cmd->P2_RS485_1, &cmd->P3_HDLC, &cmd->P4_RS485_2};
    for (unsigned p = 0; p < 4; ++p)
        answer(*ports[p], 16 + p);
    cmd->MasterModeEnable.SetGood(true);
    if (change)
        change(*cmd);
    script.Result = true;
    return script;
}

// Every request of a page: the unit and the tags, after checking the page's own record and the module number
// the script runs under once the page's holders have passed it on (-1 the meter itself).
class Requests {
public:
    explicit Requests(T_InterfacesWidget& page, int cm_number = -1)
    {
        QObject::connect(&page, &T_InterfacesWidget::has_script_request,
                         [this, &page, cm_number](const QString& unit, T_MeterScript* script, QWidget* waiter,
                                                  QVariant info) {
                             EXPECT_EQ(waiter, &page);
                             const auto own = info.value<T_WaiterWidget>();
                             EXPECT_EQ(own.widget, &page);
                             EXPECT_FALSE(own.add_info.isValid());
                             EXPECT_EQ(own.index, T_WaiterWidget::own_record_index);
                             EXPECT_EQ(script->CM_Number, cm_number);
                             QStringList line{unit};
                             for (unsigned i = 0; const auto* cmd = script->GetItemOnIndex(i); ++i)
                                 line << QString::number(cmd->GetTag());
                             lines << line.join('|');
                             if (auto* module = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script->GetItemOnIndex(0)))
                                 module_reads = read_fields(*module);
                         });
    }

    // The values a module command asks to read.
    static std::vector<const T_MeterValueBase*> read_fields(const T_ScriptCmd_CM_GetSettings& cmd)
    {
        std::vector<const T_MeterValueBase*> reads;
        for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
            if (const T_MeterValueBase* value = cmd.GetFieldOnIndex(i).Ptr; value && value->IsReadNeeded())
                reads.push_back(value);
        return reads;
    }

    QStringList lines;
    std::optional<std::vector<const T_MeterValueBase*>> module_reads;
};

std::unique_ptr<T_InterfacesWidget> meter_page(uint8_t port)
{
    return std::make_unique<T_InterfacesWidget>(nullptr, nullptr, port, C_DevType_Meter);
}

// ================= the page alone =================

// Port 3 read: the texts of the fields, the port profile with its combo box and the master mode.
TEST(InterfacesPage, ShowsWhatWasRead)
{
    using P = T_MeterValue_HDLCSetup;
    struct Case {
        const char* name;
        P::E_PortProtocol profile;
        std::optional<bool> master; // not read when empty
        QString profile_text;
        int profile_item;
        QString master_text;
    };
    const Case cases[] = {
        {"profile unknown, master on", P::C_Unknown, true, "Нет данных", 0, "Включен"},
        {"profile not supported, master off", P::C_NotSupported, false, "Не поддерживается", 0, "Выключен"},
        {"TCP/UDP, master not read", P::C_TCPUDP, std::nullopt, "TCP/UDP", 1, "Выключен"},
        {"HDLC", P::C_HDLC, true, "HDLC", 0, "Включен"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = meter_page(3);
        page->fill("U", C_UnitState_Idle);
        T_MeterScript script = ports_read([&c](T_ScriptCmd_GetInterfaces& cmd) {
            cmd.P3_HDLC.PortProfile = c.profile;
            if (c.master)
                cmd.MasterModeEnable.SetGood(*c.master);
            else
                cmd.MasterModeEnable.SetBad(Korvel::System::C_ERC_TimeOut);
        });
        page->script_has_result("U", script, page.get(), {});
        EXPECT_EQ(shown(page.get()), (QStringList{"9600", "128", "128", "25", "120", "18", c.profile_text,
                                                  c.master_text}));
        EXPECT_EQ(child<QComboBox>(page.get(), "baud_combo_box")->currentText(), "9600");
        EXPECT_EQ(child<QComboBox>(page.get(), "port_protocol_combo_box")->currentIndex(), c.profile_item);
        EXPECT_EQ(child<QSpinBox>(page.get(), "addr_spin_box")->value(), 18);
        EXPECT_EQ(child<QSpinBox>(page.get(), "symbol_timeout_spin_box")->value(), 25);
        EXPECT_TRUE(page->has_unit_data());
    }
}

// Before data the port number decides; after data each row's access flags do, and a value the row's editor
// cannot hold leaves it unwritable; the port profile keeps the port's enabling, never on port 1.
TEST(InterfacesPage, EnablingByPortThenByAccessFlags)
{
    using T_Change = std::function<void(T_MeterValue_HDLCSetup&)>;
    const T_Change presets = [](T_MeterValue_HDLCSetup&) {};
    const T_Change all_writable = [](T_MeterValue_HDLCSetup& port) {
        for (auto* field : {&port.SerialSpeed, &port.MaxInfoFieldSize_Receive, &port.MaxInfoFieldSize_Transmit,
                            &port.TimeOut_InterOctet_MS, &port.TimeOut_Inactivity_Sec, &port.DeviceAddress})
            field->AccessMode_Write = true;
    };
    struct Case {
        const char* name;
        uint8_t port;
        std::optional<T_Change> read; // no data when empty
        QString rows;
    };
    const Case cases[] = {
        {"optical port without data", 1, std::nullopt, "0000000"},
        {"RS-485 without data", 2, std::nullopt, "1000001"},
        {"modem port without data", 3, std::nullopt, "1001111"},
        {"second RS-485 without data", 4, std::nullopt, "1000001"},
        {"optical port as the command presets it", 1, presets, "0000000"},
        {"optical port all writable", 1, all_writable, "1111110"},
        {"RS-485 as preset", 2, presets, "1000001"},
        {"modem port as preset", 3, presets, "1111111"},
        {"second RS-485 as preset", 4, presets, "1000001"},
        {"receive field absent", 3, [](auto& p) { p.MaxInfoFieldSize_Receive.AccessMode_Present = false; },
         "1011111"},
        {"transmit field read only", 3, [](auto& p) { p.MaxInfoFieldSize_Transmit.AccessMode_Write = false; },
         "1101111"},
        {"address read only", 3, [](auto& p) { p.DeviceAddress.AccessMode_Write = false; }, "1111101"},
        {"receive field 4000", 3, [](auto& p) { p.MaxInfoFieldSize_Receive.SetGood(4000); }, "1011111"},
        {"address 16383", 3, [](auto& p) { p.DeviceAddress.SetGood(16383); }, "1111101"},
        {"speed code 12", 3, [](auto& p) { p.SerialSpeed.SetGood(12); }, "0111111"},
        {"speed not read", 3, [](auto& p) { p.SerialSpeed.SetBad(Korvel::System::C_ERC_TimeOut); }, "1111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = meter_page(c.port);
        page->fill("U", C_UnitState_Idle);
        if (c.read) {
            T_MeterScript script = ports_read([&c](T_ScriptCmd_GetInterfaces& cmd) {
                T_MeterValue_HDLCSetup* ports[] = {&cmd.P1_IRPort, &cmd.P2_RS485_1, &cmd.P3_HDLC, &cmd.P4_RS485_2};
                (*c.read)(*ports[c.port - 1]);
            });
            page->script_has_result("U", script, page.get(), {});
        }
        EXPECT_EQ(enabled_rows(page.get()), c.rows);
    }
}

// A value no editor item or range holds is shown as read, and the editor keeps what it had.
TEST(InterfacesPage, ValuesOutsideTheEditors)
{
    auto page = meter_page(3);
    page->fill("U", C_UnitState_Idle);
    T_MeterScript script = ports_read([](T_ScriptCmd_GetInterfaces& cmd) {
        cmd.P3_HDLC.SerialSpeed.SetGood(12);
        cmd.P3_HDLC.MaxInfoFieldSize_Receive.SetGood(4000);
    });
    page->script_has_result("U", script, page.get(), {});
    EXPECT_EQ(shown(page.get()).mid(0, 3), (QStringList{"Нет данных", "4000", "128"}));
    EXPECT_EQ(child<QLineEdit>(page.get(), "baud_edit")->toolTip(), "# 12");
    EXPECT_EQ(child<QComboBox>(page.get(), "baud_combo_box")->currentIndex(), -1);
    EXPECT_EQ(child<QSpinBox>(page.get(), "recv_field_spin_box")->value(), 32) << "its minimum, not 4000 cut down";
}

// The editors take the limits of the value read, within the 16 bits of the field; before data, the 16 bits.
TEST(InterfacesPage, EditorRangesFollowTheValue)
{
    auto page = meter_page(3);
    page->fill("U", C_UnitState_Idle);
    EXPECT_EQ(range_of(page.get(), "addr_spin_box"), std::make_pair(0, 65535));
    T_MeterScript script = ports_read([](T_ScriptCmd_GetInterfaces& cmd) {
        cmd.P3_HDLC.TimeOut_Inactivity_Sec.MinValue = 5;
        cmd.P3_HDLC.TimeOut_Inactivity_Sec.MaxValue = 100000;
    });
    page->script_has_result("U", script, page.get(), {});
    const std::pair<const char*, std::pair<int, int>> ranges[] = {
        {"recv_field_spin_box", {32, 2030}},    {"send_field_spin_box", {32, 2030}},
        {"symbol_timeout_spin_box", {20, 6000}}, {"wait_timeout_spin_box", {5, 65535}},
        {"addr_spin_box", {16, 16381}},
    };
    for (const auto& [spin, range] : ranges)
        EXPECT_EQ(range_of(page.get(), spin), range) << spin;
}

// Each unit keeps its own read; fill redraws only another unit, a result only the shown one; a failed
// script changes no cache; a removed unit shows nothing.
TEST(InterfacesPage, KeepsAReadPerUnit)
{
    auto page = meter_page(3);
    const auto read = [&page](const QString& unit, uint64_t address, bool ok = true) {
        T_MeterScript script = ports_read([address](T_ScriptCmd_GetInterfaces& cmd) {
            cmd.P3_HDLC.DeviceAddress.SetGood(address);
        });
        script.Result = ok;
        page->script_has_result(unit, script, page.get(), {});
    };
    auto* addr_check = child<QCheckBox>(page.get(), "addr_check_box");
    const auto address = [&page] { return shown(page.get()).at(5); };

    page->fill("A", C_UnitState_Idle);
    read("A", 100);
    EXPECT_EQ(address(), "100");
    addr_check->setChecked(true);
    page->fill("A", C_UnitState_Idle);
    EXPECT_TRUE(addr_check->isChecked()) << "the same unit is not drawn again";
    read("B", 200);
    EXPECT_EQ(address(), "100");
    EXPECT_TRUE(addr_check->isChecked()) << "a result for another unit is only kept";

    page->fill("B", C_UnitState_Idle);
    EXPECT_EQ(address(), "200");
    EXPECT_FALSE(addr_check->isChecked());
    addr_check->setChecked(true);
    read("B", 300, false);
    EXPECT_EQ(address(), "200") << "a failed script changes no cache";
    EXPECT_FALSE(addr_check->isChecked()) << "but the shown unit is drawn again";
    EXPECT_TRUE(page->has_unit_data());

    page->rm_unit("A");
    page->fill("A", C_UnitState_Idle);
    EXPECT_EQ(shown(page.get()), (QStringList{"", "", "", "", "", "", "", ""}));
    EXPECT_EQ(enabled_rows(page.get()), "1001111");
    EXPECT_FALSE(page->has_unit_data());
}

// Reading asks for the ports with one command of the meter itself.
TEST(InterfacesPage, ReadsThePortsWithOneCommand)
{
    auto page = meter_page(2);
    Requests requests(*page);
    page->fill("U", C_UnitState_Idle);
    page->update();
    EXPECT_EQ(requests.lines, QStringList{"U|8"});
}

// In module mode the page reads only the module's HDLC settings, keeps every editor off and hides the rows a
// module does not report; the master mode is never read there, so the page never holds all its data.
TEST(InterfacesPage, ModuleModeShowsTheModulePort)
{
    T_InterfacesWidget page(nullptr, nullptr, 2, C_DevType_CM);
    Requests requests(page);
    page.fill("U", C_UnitState_Idle);
    const auto hidden = [&page] {
        return child<QWidget>(&page, "timeout_group")->isHidden() &&
               child<QWidget>(&page, "master_slave_label")->isHidden() &&
               child<QWidget>(&page, "master_slave_edit")->isHidden();
    };
    EXPECT_EQ(enabled_rows(&page), "0000000");
    EXPECT_TRUE(hidden());
    const auto* area = child<QScrollArea>(&page, "interfaces_scroll_area");
    EXPECT_GE(area->height(), 260) << "at least as the form has it; more for a larger font";
    EXPECT_EQ(area->minimumHeight(), area->maximumHeight());

    page.update();
    EXPECT_EQ(requests.lines, QStringList{"U|12"});
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    ASSERT_TRUE(requests.module_reads.has_value());
    EXPECT_EQ(requests.module_reads->size(), 1u);
    answer(cmd->HDLCSettings, 17);
    page.script_has_result("U", script, &page, {});
    EXPECT_EQ(shown(&page), (QStringList{"9600", "128", "128", "25", "120", "17", "HDLC", ""}));
    EXPECT_EQ(enabled_rows(&page), "0000000");
    EXPECT_TRUE(hidden());
    EXPECT_FALSE(page.has_unit_data());
}

// ================= writing, the page alone =================

// Answers the modal dialogs that come up one after another, each with its own answer, and keeps a line per
// dialog: window title|title text or message text|check box state ("-" without one).
class Dialogs {
public:
    using T_Answer = std::function<void(QDialog*)>;

    explicit Dialogs(std::vector<T_Answer> answers) : answers(std::move(answers)) { next(); }

    // A question answered OK or Cancel, its check box first set when asked to.
    static T_Answer question(bool ok, std::optional<bool> flag = std::nullopt)
    {
        return [ok, flag](QDialog* dialog) {
            if (auto* check = dialog->findChild<QCheckBox*>("flag_check_box"); check && flag)
                check->setChecked(*flag);
            ok ? dialog->accept() : dialog->reject();
        };
    }
    static T_Answer ok() { return [](QDialog* dialog) { dialog->accept(); }; }

    // Processes events until every answer was given, bounded.
    bool wait() const
    {
        return gui_test::wait_until([this] { return static_cast<std::size_t>(lines.size()) == answers.size(); });
    }

    QStringList lines;

private:
    void next()
    {
        if (answerers.size() == answers.size())
            return;
        answerers.push_back(std::make_unique<gui_test::ModalAnswerer>([this](QDialog* dialog) {
            lines << describe(dialog);
            const T_Answer answer = answers[answerers.size() - 1];
            next();
            answer(dialog);
        }));
    }

    static QString describe(QDialog* dialog)
    {
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            text = box->text();
        else if (auto* title = dialog->findChild<QLabel*>("title_label"))
            text = title->text();
        const auto* check = dialog->findChild<QCheckBox*>("flag_check_box");
        const QString flag = check && !check->isHidden() ? (check->isChecked() ? "1" : "0") : "-";
        return QStringList{dialog->windowTitle(), text, flag}.join('|');
    }

    std::vector<T_Answer> answers;
    std::vector<std::unique_ptr<gui_test::ModalAnswerer>> answerers;
};

const QString reconnect_question = "|После записи адреса потребуется переподключение с новым параметром.";
const QString bad_addr_question = "Сообщение|Введенный адрес не попадает в допустимый диапазон.|-";

// The commands a page asked to send.
class Sent {
public:
    explicit Sent(T_InterfacesWidget& page)
    {
        QObject::connect(&page, &T_InterfacesWidget::has_script_request,
                         [this](const QString&, T_MeterScript* script, QWidget*, QVariant) {
                             scripts.push_back(std::make_unique<T_MeterScript>(*script));
                         });
    }

    template <class TCmd>
    TCmd* last() const
    {
        return scripts.empty() ? nullptr : dynamic_cast<TCmd*>(scripts.back()->GetItemOnIndex(0));
    }

    std::vector<std::unique_ptr<T_MeterScript>> scripts;
};

void tick(QWidget* page, const char* check)
{
    child<QCheckBox>(page, check)->setChecked(true);
}

// Types into a spin box and leaves it with Enter.
void type_into(QSpinBox* spin, int value)
{
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Return);
}

// A page of the port that holds the unit's read.
std::unique_ptr<T_InterfacesWidget> read_page(uint8_t port,
                                              const std::function<void(T_ScriptCmd_GetInterfaces&)>& change = {})
{
    auto page = meter_page(port);
    page->fill("U", C_UnitState_Idle);
    T_MeterScript script = ports_read(change);
    page->script_has_result("U", script, page.get(), {});
    return page;
}

TEST(InterfacesWrite, CallingAndBroadcastAddresses)
{
    const auto page = meter_page(3);
    const struct {
        int addr;
        bool calling_or_bc;
        bool valid;
    } cases[] = {
        {-5, false, false},    {-1, false, false},   {0, false, true},      {15, false, false},
        {16, false, true},     {125, false, true},   {126, true, false},    {127, true, false},
        {128, false, false},   {255, false, false},  {256, false, true},    {16381, false, true},
        {16382, true, false},  {16383, true, false}, {16384, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(T_InterfacesWidget::check_calling_and_bc_addr(c.addr), c.calling_or_bc) << c.addr;
        EXPECT_EQ(page->check_addr(c.addr), c.valid) << c.addr;
    }
}

// Leaving the address box with a calling or broadcast address marks it; any other address has the look of
// the other spin boxes. Before a read the box takes 0 to 65535, after it the read range 16 to 16381.
TEST(InterfacesWrite, MarksACallingOrBroadcastAddress)
{
    const QString mark = " QSpinBox {border: 1px solid #FFF5BD;}";
    const struct {
        bool read;
        int typed;
        QString sheet;
    } cases[] = {
        {false, 16383, mark}, {false, 16382, mark}, {true, 127, mark},
        {true, 126, mark},    {true, 16381, ""},    {true, 17, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto page = c.read ? read_page(3) : meter_page(3);
        if (!c.read)
            page->fill("U", C_UnitState_Idle);
        auto* spin = child<QSpinBox>(page.get(), "addr_spin_box");
        EXPECT_EQ(spin->maximum(), c.read ? 16381 : 65535);
        type_into(spin, c.typed);
        EXPECT_EQ(spin->value(), c.typed);
        EXPECT_EQ(spin->styleSheet(), c.sheet);
    }
}

// Only ticked rows the port lets a user write are marked, with the editor's value; port 1 never writes its
// profile; the other ports only when it is ticked.
TEST(InterfacesWrite, MarksTheTickedWritableRows)
{
    const auto all_writable = [](T_ScriptCmd_GetInterfaces& cmd) {
        for (auto* field : {&cmd.P1_IRPort.SerialSpeed, &cmd.P1_IRPort.TimeOut_InterOctet_MS})
            field->AccessMode_Write = true;
    };
    const struct {
        const char* name;
        uint8_t port;
        std::function<void(T_ScriptCmd_GetInterfaces&)> read;
        std::vector<const char*> ticked;
        QString marked; // speed, receive, transmit, inter-octet, inactivity, address; then the profile
    } cases[] = {
        {"port 1 with speed and time-out writable", 1, all_writable,
         {"baud_check_box", "symbol_timeout_check_box", "port_protocol_check_box"}, "100100|0"},
        {"port 2: speed and a ticked time-out it cannot write", 2, {},
         {"baud_check_box", "wait_timeout_check_box", "port_protocol_check_box"}, "100000|1"},
        {"port 3 without the profile", 3, {}, {"recv_field_check_box", "wait_timeout_check_box"}, "010010|0"},
        {"port 4 with nothing ticked", 4, {}, {}, "000000|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = read_page(c.port, c.read);
        Sent sent(*page);
        for (const char* check : c.ticked)
            tick(page.get(), check);
        child<QComboBox>(page.get(), "baud_combo_box")->setCurrentIndex(6);
        child<QComboBox>(page.get(), "port_protocol_combo_box")->setCurrentIndex(1);
        page->write();
        const auto* cmd = sent.last<T_ScriptCmd_SetInterfaces>();
        ASSERT_NE(cmd, nullptr);
        const T_MeterValue_HDLCSetup* ports[] = {&cmd->P1_IRPort, &cmd->P2_RS485_1, &cmd->P3_HDLC, &cmd->P4_RS485_2};
        const T_MeterValue_HDLCSetup& port = *ports[c.port - 1];
        QString marked;
        for (const auto* field : {&port.SerialSpeed, &port.MaxInfoFieldSize_Receive, &port.MaxInfoFieldSize_Transmit,
                                  &port.TimeOut_InterOctet_MS, &port.TimeOut_Inactivity_Sec, &port.DeviceAddress})
            marked += field->WriteMode != 0 ? '1' : '0';
        marked += QString("|") + (port.WritePortProfile ? '1' : '0');
        EXPECT_EQ(marked, c.marked);
        if (port.SerialSpeed.WriteMode != 0) {
            EXPECT_EQ(port.SerialSpeed.Value, 6u);
            EXPECT_TRUE(port.SerialSpeed.IsWriteNeeded());
        }
        if (port.WritePortProfile) {
            EXPECT_EQ(port.PortProfile, T_MeterValue_HDLCSetup::C_TCPUDP);
        }
    }
}

// A write that cannot be sent says why and sends nothing.
TEST(InterfacesWrite, RefusalsSendNothing)
{
    const struct {
        const char* name;
        bool read;
        std::function<void(QWidget*)> edit;
        QString message;
    } cases[] = {
        {"no read yet", false, [](QWidget*) {}, "Сообщение|Требуется сначала обновить данные|-"},
        {"no speed chosen", true,
         [](QWidget* page) {
             tick(page, "baud_check_box");
             child<QComboBox>(page, "baud_combo_box")->setCurrentIndex(-1);
         },
         "Сообщение|Не выбрано новое значение: Скорость передачи|-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = c.read ? read_page(3) : meter_page(3);
        if (!c.read)
            page->fill("U", C_UnitState_Idle);
        Sent sent(*page);
        c.edit(page.get());
        Dialogs dialogs({Dialogs::ok()});
        page->write();
        ASSERT_TRUE(dialogs.wait());
        EXPECT_EQ(dialogs.lines, QStringList{c.message});
        EXPECT_TRUE(sent.scripts.empty());
    }
}

// The reconnect question comes first, then the question about a calling or broadcast address; declining
// either sends nothing, accepting both writes the address as typed.
TEST(InterfacesWrite, AddressQuestions)
{
    const struct {
        bool reconnect;
        bool bad_address;
        QStringList asked;
        bool sent;
    } cases[] = {
        {false, true, {reconnect_question + "|0"}, false},
        {true, false, {reconnect_question + "|0", bad_addr_question}, false},
        {true, true, {reconnect_question + "|0", bad_addr_question}, true},
    };
    for (const auto& c : cases) {
        auto page = read_page(3);
        Sent sent(*page);
        tick(page.get(), "addr_check_box");
        child<QSpinBox>(page.get(), "addr_spin_box")->setValue(127);
        Dialogs dialogs({Dialogs::question(c.reconnect), Dialogs::question(c.bad_address)});
        page->write();
        EXPECT_EQ(dialogs.lines, c.asked);
        ASSERT_EQ(sent.scripts.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent.last<T_ScriptCmd_SetInterfaces>()->P3_HDLC.DeviceAddress.Value, 127u);
        }
    }
}

// The unit's settings removed while the reconnect question is open: the write looks them up again after it,
// says they are missing and sends nothing.
TEST(InterfacesWrite, SettingsGoneDuringTheQuestionSendNothing)
{
    auto page = read_page(3);
    Sent sent(*page);
    tick(page.get(), "addr_check_box");
    Dialogs dialogs({[&page](QDialog* dialog) {
                         page->rm_unit("U");
                         dialog->accept();
                     },
                     Dialogs::ok()});
    page->write();
    EXPECT_TRUE(dialogs.wait());
    EXPECT_EQ(dialogs.lines, (QStringList{reconnect_question + "|0", "Сообщение|Требуется сначала обновить данные|-"}));
    EXPECT_TRUE(sent.scripts.empty());
}

// The check box state the reconnect question was closed with is offered next time, whatever the answer.
TEST(InterfacesWrite, ReconnectAnswerIsRemembered)
{
    const struct {
        bool flag;
        bool ok;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        auto page = read_page(3);
        tick(page.get(), "addr_check_box");
        Dialogs dialogs({Dialogs::question(c.ok, c.flag), Dialogs::question(false)});
        page->write();
        page->write();
        EXPECT_EQ(dialogs.lines, (QStringList{reconnect_question + "|0",
                                             reconnect_question + (c.flag ? "|1" : "|0")}));
    }
}

// The result of a write as the engine hands it back: the page's command with the items' results.
T_MeterScript write_result(const T_MeterScript& sent,
                           const std::function<void(T_ScriptCmd_SetInterfaces&)>& results)
{
    T_MeterScript script(sent);
    results(*static_cast<T_ScriptCmd_SetInterfaces*>(script.GetItemOnIndex(0)));
    script.Result = true;
    return script;
}

// Each marked item that did not succeed completely is one line of the report; an item not marked is never.
TEST(InterfacesWrite, ReportsFailedItems)
{
    using Korvel::Elmeter::C_ResSum_CompleteError;
    using Korvel::Elmeter::C_ResSum_CompleteSuccess;
    using Korvel::Elmeter::C_ResSum_NotNeeded;
    using Korvel::Elmeter::C_ResSum_PartialSuccess;
    using T_Results = std::function<void(T_ScriptCmd_SetInterfaces&)>;
    const struct {
        const char* name;
        T_Results results;
        QString report; // empty: no message
    } cases[] = {
        {"all written", [](auto& cmd) { cmd.ResWrite_P3_HDLC.Result = C_ResSum_CompleteSuccess; }, ""},
        {"port 3 failed", [](auto& cmd) { cmd.ResWrite_P3_HDLC.Result = C_ResSum_CompleteError; },
         "Не удалось записать: \nНастройки порта 3"},
        {"port 3 not written", [](auto& cmd) { cmd.ResWrite_P3_HDLC.Result = C_ResSum_NotNeeded; },
         "Не удалось записать: \nНастройки порта 3"},
        {"port 1 failed but not marked", [](auto& cmd) {
             cmd.ResWrite_P3_HDLC.Result = C_ResSum_CompleteSuccess;
             cmd.ResWrite_P1_IRH.Result = C_ResSum_CompleteError;
         }, ""},
        {"master mode and radio power", [](auto& cmd) {
             cmd.ResWrite_P3_HDLC.Result = C_ResSum_CompleteSuccess;
             cmd.MasterModeEnable.WriteMode = 1;
             cmd.ResWrite_MasterMode.Result = C_ResSum_PartialSuccess;
             cmd.RFPower.WriteMode = 1;
             cmd.ResWrite_RFPower.Result = C_ResSum_CompleteError;
         }, "Не удалось записать: \nРежим Master/ Slave\nМощность RF-передатчика"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = read_page(3);
        Sent sent(*page);
        tick(page.get(), "wait_timeout_check_box");
        page->write();
        ASSERT_EQ(sent.scripts.size(), 1u);
        T_MeterScript result = write_result(*sent.scripts.back(), c.results);
        std::optional<Dialogs> dialogs;
        if (!c.report.isEmpty())
            dialogs.emplace(std::vector<Dialogs::T_Answer>{Dialogs::ok()});
        page->script_has_result("U", result, page.get(), {});
        if (dialogs) {
            ASSERT_TRUE(dialogs->wait());
            EXPECT_EQ(dialogs->lines, QStringList{"Сообщение|" + c.report + "|-"});
        } else {
            QTest::qWait(50);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
}

// need_connection follows only a confirmed address write with automatic reconnection that succeeded; a
// pending request survives a failure and is answered by the next success, once.
TEST(InterfacesWrite, AsksForTheReconnectionOnce)
{
    using Korvel::Elmeter::C_ResSum_CompleteError;
    using Korvel::Elmeter::C_ResSum_CompleteSuccess;
    const auto result = [](bool ok) {
        return [ok](T_ScriptCmd_SetInterfaces& cmd) {
            cmd.ResWrite_P3_HDLC.Result = ok ? C_ResSum_CompleteSuccess : C_ResSum_CompleteError;
        };
    };
    auto page = read_page(3);
    Sent sent(*page);
    QStringList reconnect;
    QObject::connect(page.get(), &T_InterfacesWidget::need_connection,
                     [&reconnect](const QString& unit, uint16_t address) {
                         reconnect << unit + "|" + QString::number(address);
                     });
    tick(page.get(), "addr_check_box");
    child<QSpinBox>(page.get(), "addr_spin_box")->setValue(20);
    {
        Dialogs dialogs({Dialogs::question(true, true)});
        page->write();
    }
    const T_MeterScript written = *sent.scripts.back();
    {
        Dialogs report({Dialogs::ok()});
        T_MeterScript failed = write_result(written, result(false));
        page->script_has_result("U", failed, page.get(), {});
        ASSERT_TRUE(report.wait());
    }
    EXPECT_TRUE(reconnect.isEmpty());
    for (int i = 0; i < 2; ++i) {
        T_MeterScript done = write_result(written, result(true));
        page->script_has_result("U", done, page.get(), {});
    }
    EXPECT_EQ(reconnect, QStringList{"U|20"});

    // Without automatic reconnection the same write asks for nothing.
    tick(page.get(), "addr_check_box");
    {
        Dialogs dialogs({Dialogs::question(true, false)});
        page->write();
    }
    T_MeterScript done = write_result(*sent.scripts.back(), result(true));
    page->script_has_result("U", done, page.get(), {});
    EXPECT_EQ(reconnect, QStringList{"U|20"});
}

// A module page's write is a module command with no part marked.
TEST(InterfacesWrite, ModuleWriteMarksNothing)
{
    T_InterfacesWidget page(nullptr, nullptr, 2, C_DevType_CM);
    Requests requests(page);
    Sent sent(page);
    page.fill("U", C_UnitState_Idle);
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    answer(cmd->HDLCSettings, 17);
    page.script_has_result("U", script, &page, {});
    page.write();
    EXPECT_EQ(requests.lines, QStringList{"U|212"});
    const auto* written = sent.last<Korvel::Elmeter::T_ScriptCmd_CM_SetSettings>();
    ASSERT_NE(written, nullptr);
    for (unsigned i = 0; i < written->GetCount_Fields(); ++i)
        if (const T_MeterValueBase* value = written->GetFieldOnIndex(i).Ptr) {
            EXPECT_FALSE(value->IsWriteNeeded()) << i;
        }
    EXPECT_FALSE(written->HDLCSettings.IsWriteNeeded());
}

// ================= through the frame, on the test meter =================

// A one-phase meter of the maker with four ports and the master mode.
const std::string ldn_four_ports = "ZRCOVRA1120044123456";

class InterfacesPageOnMeter : public gui_test::FrameOnMeter {
protected:
    // The unit of the meter, reached as the configurator.
    QString connect_configurator(gui_test::T_MeterOnTcp& meter)
    {
        const QString unit = connect_unit(meter.configurator_params());
        EXPECT_FALSE(unit.isEmpty());
        signals_.lines.clear();
        return unit;
    }

    // Asks the page to read and waits until the unit is idle again.
    void read(T_InterfacesWidget& page, const QString& unit)
    {
        const auto idle = [&] { return signals_.lines.count("state|" + unit + "|1"); };
        const auto before = idle();
        page.update();
        ASSERT_TRUE(gui_test::wait_until([&] { return idle() > before; }));
    }
};

struct MeterCase {
    const char* name;
    uint8_t port;
    Korvel::Test::S_TestInterfaces interfaces;
    bool profiles_refused;
    QStringList shown;
    QString rows;
};

Korvel::Test::S_TestInterfaces interfaces_with(const std::function<void(Korvel::Test::S_TestInterfaces&)>& change)
{
    Korvel::Test::S_TestInterfaces interfaces;
    change(interfaces);
    return interfaces;
}

class InterfacesPageReadsAPort : public InterfacesPageOnMeter, public ::testing::WithParamInterface<MeterCase> {};

// The configuration page's tree item is marked while the read runs; the page shows the port as the meter
// holds it: 9600 Bd, 128-byte information fields, 25 ms, 120 s, the address 16 + port index in its range.
TEST_P(InterfacesPageReadsAPort, ThroughTheFrame)
{
    const MeterCase& c = GetParam();
    gui_test::T_MeterOnTcp meter(engine_test::IdentificationOf("0044123456", ldn_four_ports));
    Korvel::Test::TestMeter_AddInterfaces(meter.meter, c.interfaces);
    if (c.profiles_refused)
        meter.meter.AddObject(1, "0.0.135.210.0.255", 2, Korvel::Test::T_AxdrWriter().Unsigned(5).Bytes(),
                              {{}, {}});
    const QString unit = connect_configurator(meter);
    EXPECT_EQ(frame->get_interfaces_keeper()->get_interfaces(unit, true),
              (QStringList{"Опто-порт", "RS-485", "Модем", "RS-485 (дополнительный)"}));

    gui_test::PageHost host(*frame, T_ConfigurationWidget::C_CfgTab_Interfaces);
    T_InterfacesWidget page(nullptr, frame->get_interfaces_keeper(), c.port, C_DevType_Meter);
    Requests requests(page);
    host.hold(page);
    page.fill(unit, C_UnitState_Idle);
    read(page, unit);

    EXPECT_EQ(requests.lines, QStringList{unit + "|8"});
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|2|5|0"});
    EXPECT_EQ(shown(&page), c.shown);
    EXPECT_EQ(enabled_rows(&page), c.rows);
    EXPECT_EQ(range_of(&page, "addr_spin_box"), std::make_pair(16, 16381));
    EXPECT_EQ(child<QSpinBox>(&page, "addr_spin_box")->value(), c.shown.at(5).toInt());
    EXPECT_EQ(child<QLabel>(&page, "recv_measure_label")->text(), "байт");
    EXPECT_EQ(child<QLabel>(&page, "send_measure_label")->text(), "байт");
    EXPECT_TRUE(page.has_unit_data());
    EXPECT_TRUE(dialogs.seen.empty());
    gui_test::shoot(&page, QString("ovra-interfaces-port%1.png").arg(c.port));
}

const QStringList port_fields{"9600", "128", "128", "25", "120"};

INSTANTIATE_TEST_SUITE_P(
    Ports, InterfacesPageReadsAPort,
    ::testing::Values(
        MeterCase{"OpticalPortProfilesRefusedMasterOff", 1,
                  interfaces_with([](auto& i) { i.MasterModeBits = "000"; }), true,
                  port_fields + QStringList{"16", "Нет данных", "Выключен"}, "0000000"},
        MeterCase{"ModemPortMasterOn", 3, {}, false, port_fields + QStringList{"18", "TCP/UDP", "Включен"},
                  "1111111"},
        MeterCase{"ModemPortWithoutProfiles", 3, interfaces_with([](auto& i) { i.HasPortProfiles = false; }),
                  false, port_fields + QStringList{"18", "Не поддерживается", "Включен"}, "1111111"}),
    [](const ::testing::TestParamInfo<MeterCase>& info) { return std::string(info.param.name); });

// A receive information field of 4000 bytes is shown as the meter holds it, and its row cannot be written.
TEST_F(InterfacesPageOnMeter, AFieldOutsideItsRangeIsShownAndNotWritable)
{
    gui_test::T_MeterOnTcp meter(engine_test::IdentificationOf("0044123456", ldn_four_ports));
    Korvel::Test::TestMeter_AddInterfaces(meter.meter);
    meter.meter.AddObject(23, "0.2.22.0.0.255", 6, Korvel::Test::T_AxdrWriter().LongUnsigned(4000).Bytes(),
                          {{Korvel::Test::C_TestClient_Configurator}, {Korvel::Test::C_TestClient_Configurator}});
    const QString unit = connect_configurator(meter);
    gui_test::PageHost host(*frame, T_ConfigurationWidget::C_CfgTab_Interfaces);
    T_InterfacesWidget page(nullptr, frame->get_interfaces_keeper(), 3, C_DevType_Meter);
    host.hold(page);
    page.fill(unit, C_UnitState_Idle);
    read(page, unit);
    EXPECT_EQ(shown(&page).mid(0, 3), (QStringList{"9600", "4000", "128"}));
    EXPECT_EQ(enabled_rows(&page), "1011111");
}

// A module's page reads through its module's session (client 80 + n) from the module's tab set: one command that asks only for the
// HDLC settings, the module page's tree item marked; the module port is shown with every editor off.
TEST_F(InterfacesPageOnMeter, ModuleModeReadsTheModulePort)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::S_TestModule module;
    module.Number = 0;
    module.Key = metpr_test::Utf8(metpr_test::C_HlsAesKey);
    Korvel::Test::TestMeter_AddModule(meter.meter, module);
    const QString unit = connect_configurator(meter);

    // The page of the interfaces tab of module 0 on the frame's communication modules page.
    QWidget* tab = gui_test::module_tab(*frame, unit, 0, C_CMTab_Interfaces);
    ASSERT_NE(tab, nullptr);
    auto* shown_page = tab->findChild<T_InterfacesWidget*>();
    ASSERT_NE(shown_page, nullptr);
    T_InterfacesWidget& page = *shown_page;
    Requests requests(page, 0);
    read(page, unit);

    EXPECT_EQ(requests.lines, QStringList{unit + "|12"});
    ASSERT_TRUE(requests.module_reads.has_value());
    EXPECT_EQ(requests.module_reads->size(), 1u) << "the HDLC settings alone";
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|4|1|9"});
    EXPECT_EQ(meter.meter.Reads(45, "0.0.25.4.0.255", 2), 0u) << "no GPRS settings";
    EXPECT_EQ(shown(&page), (QStringList{"9600", "128", "128", "", "", "17", "Нет данных", ""}));
    EXPECT_EQ(enabled_rows(&page), "0000000");
    EXPECT_TRUE(dialogs.seen.empty());
    gui_test::shoot(&page, "ovra-interfaces-module.png");
}

// ================= writing through the frame, on the test meter =================

const std::string port3 = "0.2.22.0.0.255";

class InterfacesWriteOnMeter : public InterfacesPageOnMeter {
protected:
    // Port 3 of a meter with four ports, read through the host; the questions are the test's to answer.
    void SetUp() override
    {
        InterfacesPageOnMeter::SetUp();
        dialogs.stop();
        Korvel::Test::TestMeter_AddInterfaces(meter.meter);
    }

    // The host lets go of the frame before the frame goes.
    void TearDown() override
    {
        requests.reset();
        page.reset();
        host.reset();
        InterfacesPageOnMeter::TearDown();
    }

    void open_port3()
    {
        unit = connect_configurator(meter);
        host = std::make_unique<gui_test::PageHost>(*frame, T_ConfigurationWidget::C_CfgTab_Interfaces);
        page = std::make_unique<T_InterfacesWidget>(nullptr, frame->get_interfaces_keeper(), 3, C_DevType_Meter);
        requests = std::make_unique<Requests>(*page);
        host->hold(*page);
        page->fill(unit, C_UnitState_Idle);
        read(*page, unit);
    }

    // Writes and waits until the unit is idle again.
    void write()
    {
        const auto idle = [&] { return signals_.lines.count("state|" + unit + "|1"); };
        const auto before = idle();
        page->write();
        ASSERT_TRUE(gui_test::wait_until([&] { return idle() > before; }));
    }

    Korvel::System::TByteVector held(uint8_t attribute) const { return meter.meter.Value(23, port3, attribute); }

    gui_test::T_MeterOnTcp meter{engine_test::IdentificationOf("0044123456", ldn_four_ports)};
    QString unit;
    std::unique_ptr<gui_test::PageHost> host;
    std::unique_ptr<T_InterfacesWidget> page;
    std::unique_ptr<Requests> requests;
};

// The speed and the inter-octet time-out reach the meter, and the next read shows them.
TEST_F(InterfacesWriteOnMeter, WritesSpeedAndTimeOut)
{
    open_port3();
    tick(page.get(), "baud_check_box");
    child<QComboBox>(page.get(), "baud_combo_box")->setCurrentIndex(6);
    tick(page.get(), "symbol_timeout_check_box");
    child<QSpinBox>(page.get(), "symbol_timeout_spin_box")->setValue(30);
    write();
    EXPECT_EQ(requests->lines, (QStringList{unit + "|8", unit + "|208"}));
    EXPECT_EQ(held(2), Korvel::Test::T_AxdrWriter().Enum(6).Bytes());
    EXPECT_EQ(held(7), Korvel::Test::T_AxdrWriter().LongUnsigned(30).Bytes());
    read(*page, unit);
    EXPECT_EQ(shown(page.get()).mid(0, 5), (QStringList{"19200", "128", "128", "30", "120"}));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no failure to report";
}

// 127 in the read range 16 to 16381 is met with the bad-address question; declined, nothing is sent. The
// address 17 written with automatic reconnection asks once for the reconnection, which the frame hands on.
TEST_F(InterfacesWriteOnMeter, AddressWriteAndReconnection)
{
    open_port3();
    QStringList reconnect;
    QObject::connect(page.get(), &T_InterfacesWidget::need_connection,
                     [&reconnect](const QString& name, uint16_t address) {
                         reconnect << name + "|" + QString::number(address);
                     });
    auto* spin = child<QSpinBox>(page.get(), "addr_spin_box");
    EXPECT_EQ(std::make_pair(spin->minimum(), spin->maximum()), std::make_pair(16, 16381));
    tick(page.get(), "addr_check_box");
    type_into(spin, 127);
    EXPECT_EQ(spin->styleSheet(), " QSpinBox {border: 1px solid #FFF5BD;}");
    {
        Dialogs answers({Dialogs::question(true, true), Dialogs::question(false)});
        page->write();
        EXPECT_EQ(answers.lines, (QStringList{reconnect_question + "|0", bad_addr_question}));
    }
    EXPECT_EQ(requests->lines, QStringList{unit + "|8"}) << "nothing sent";
    EXPECT_EQ(held(9), Korvel::Test::T_AxdrWriter().LongUnsigned(18).Bytes());

    type_into(spin, 17);
    EXPECT_EQ(spin->styleSheet(), "");
    {
        Dialogs answers({Dialogs::question(true)});
        write();
        EXPECT_EQ(answers.lines, QStringList{reconnect_question + "|1"});
    }
    EXPECT_EQ(held(9), Korvel::Test::T_AxdrWriter().LongUnsigned(17).Bytes());
    EXPECT_EQ(reconnect, QStringList{unit + "|17"});
    read(*page, unit);
    EXPECT_EQ(reconnect, QStringList{unit + "|17"}) << "once";
}

// A time-out the meter refuses to take is reported; the speed before it was written.
TEST_F(InterfacesWriteOnMeter, ReportsARefusedTimeOut)
{
    meter.meter.AddObject(23, port3, 7, Korvel::Test::T_AxdrWriter().LongUnsigned(25).Bytes(),
                          {{Korvel::Test::C_TestClient_Configurator}, {}});
    open_port3();
    tick(page.get(), "symbol_timeout_check_box");
    child<QSpinBox>(page.get(), "symbol_timeout_spin_box")->setValue(30);
    Dialogs report({Dialogs::ok()});
    write();
    ASSERT_TRUE(report.wait());
    EXPECT_EQ(report.lines, QStringList{"Сообщение|Не удалось записать: \nНастройки порта 3|-"});
    EXPECT_EQ(held(7), Korvel::Test::T_AxdrWriter().LongUnsigned(25).Bytes());
}

// A speed row ticked with no speed chosen refuses the write; the meter keeps its speed.
TEST_F(InterfacesWriteOnMeter, EmptySpeedRefusesTheWrite)
{
    open_port3();
    tick(page.get(), "baud_check_box");
    child<QComboBox>(page.get(), "baud_combo_box")->setCurrentIndex(-1);
    Dialogs message({Dialogs::ok()});
    page->write();
    EXPECT_EQ(message.lines, QStringList{"Сообщение|Не выбрано новое значение: Скорость передачи|-"});
    EXPECT_EQ(requests->lines, QStringList{unit + "|8"});
    EXPECT_EQ(held(2), Korvel::Test::T_AxdrWriter().Enum(5).Bytes());
}

// A page with an address to reconnect with, under the host.
class AddressPage : public QWidget {
    Q_OBJECT

public:
    void script_has_result(const QString&, T_MeterScript&, QWidget*, QVariant) {}

signals:
    void has_script_request(const QString& name, T_MeterScript* script, QWidget* waiter, QVariant add_info);
    void need_connection(const QString& name, uint16_t new_addr);
};

class PageHostOnFrame : public gui_test::Frame {};

// The host passes a page's need_connection to the frame, which hands it to the connection page.
TEST_F(PageHostOnFrame, PassesNeedConnectionToTheFrame)
{
    gui_test::PageHost host(*frame, T_ConfigurationWidget::C_CfgTab_Interfaces);
    AddressPage page;
    host.hold(page);
    frame->fill("U", C_TabMode_Cnct, C_TOC_Reader, C_Prot_DLMS, C_MPh_Phases);
    emit page.need_connection("U", 17);
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "browsing|Подключение|Не выбран COM-порт. Выберите порт в списке.");
}

} // namespace

#include "test_t_interfaceswidget.moc"
