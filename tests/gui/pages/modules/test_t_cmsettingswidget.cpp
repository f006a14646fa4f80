// The SIM settings of a module: the read and the write of SIM 1's GPRS and extended GSM values through the
// module's settings group on the frame, the entries through the input dialogs, the secrets kept out of every
// trace, and the results the test meter cannot produce.

#include "pages/modules/module_fixtures.h"
#include "pages/modules/t_cmnetworkcommwidget.h"
#include "pages/modules/t_cmsettingscommonwidget.h"
#include "pages/modules/t_commoncmwidget.h"
#include "shell/t_framewidget.h"
#include "pages/modules/t_cmsettingswidget.h"
#include "store_fixtures.h"

#include "script/zr_scmd_cm.h"
#include "test_axdr.h"
#include "test_meter_objects.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <optional>
#include <string>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;
using Korvel::Test::T_AxdrWriter;
using gui_test::child;

namespace {

constexpr uint16_t sim_gprs_class = 45;
const std::string sim1_gprs_object = "0.0.25.4.0.255";
const std::string sim2_gprs_object = "0.1.25.4.0.255";

T_CMSettingsWidget* sim_page(QWidget* tab, const char* sim_tab)
{
    return child<QWidget>(tab, sim_tab)->findChild<T_CMSettingsWidget*>();
}

// The names of the command's values the flag asks for.
QStringList sim_values_asked(const T_ScriptCmd_CM_GetSettings& cmd, bool write)
{
    QStringList names;
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i) {
        const T_MeterValueBase* value = cmd.GetFieldOnIndex(i).Ptr;
        if (value && (write ? value->WriteMode : value->ReadMode) != 0)
            names << QString::fromStdWString(cmd.GetFieldOnIndex(i).Name);
    }
    return names;
}

// The members of SIM 1's two values the write command would send.
QStringList sim1_members_sent(const T_ScriptCmd_CM_SetSettings& cmd)
{
    const std::pair<const char*, const T_MeterValueBase*> members[] = {
        {"APN", &cmd.GPRS_SIM1.APN},
        {"PIN", &cmd.GPRS_SIM1.PIN},
        {"APN_Login", &cmd.ExtGSM_SIM1.APN_Login},
        {"APN_Password", &cmd.ExtGSM_SIM1.APN_Password},
        {"PreferredNet", &cmd.ExtGSM_SIM1.PreferredNet},
        {"PreferredSIM", &cmd.ExtGSM_SIM1.PreferredSIM},
        {"TimeOutChangeSIM", &cmd.ExtGSM_SIM1.TimeOutChangeSIM},
        {"TimeOutCheck", &cmd.ExtGSM_SIM1.TimeOutCheck},
        {"TimeOutDISC", &cmd.ExtGSM_SIM1.TimeOutDISC},
    };
    QStringList names;
    for (const auto& [name, value] : members)
        if (value->IsWriteNeeded())
            names << name;
    return names;
}

QString sim_field(QWidget* page, const char* name)
{
    return child<QLineEdit>(page, name)->text();
}

// The secret field's text as its eye shows it; false when it was not masked before.
bool sim_revealed(QWidget* page, const char* name, QString& text)
{
    auto* edit = child<QLineEdit>(page, name);
    const bool masked = edit->echoMode() == QLineEdit::Password;
    auto* eye = edit->findChild<QAction*>("reveal_action");
    if (!eye || !eye->isVisible())
        return false;
    eye->trigger();
    text = edit->text();
    const bool shown = edit->echoMode() == QLineEdit::Normal;
    eye->trigger();
    return masked && shown && edit->echoMode() == QLineEdit::Password;
}

// What the page shows, the secrets as their eyes reveal them.
QStringList sim_shown(QWidget* page)
{
    QString pin;
    QString password;
    EXPECT_TRUE(sim_revealed(page, "pin_edit", pin));
    EXPECT_TRUE(sim_revealed(page, "apn_password_edit", password));
    return {sim_field(page, "apn_addr_edit"),       pin,
            sim_field(page, "apn_log_edit"),        password,
            sim_field(page, "pref_net_type_edit"),  sim_field(page, "pref_sim_edit"),
            sim_field(page, "sim_timeout_edit"),    sim_field(page, "cnct_check_timeout_edit"),
            sim_field(page, "cnct_break_timeout_edit")};
}

void sim_type(QDialog* dialog, const char* name, const QString& text)
{
    auto* entry = child<QLineEdit>(dialog, name);
    entry->clear();
    entry->insert(text);
}

// Presses the button and answers its dialog: the entry, and the repeat where the dialog asks twice, then OK.
// What followed: the dialog's own complaint (it is cancelled then), the page's message as "title|text", or
// empty when the entry was taken.
QString sim_enter(QWidget* page, const char* button, const QString& entry, const QString& repeat = {})
{
    gui_test::MessageBoxCatcher boxes;
    QString complaint;
    gui_test::ModalAnswerer answerer([&](QDialog* up) {
        const bool twice = up->findChild<QLineEdit*>("repeat_password_edit") != nullptr;
        sim_type(up, twice ? "password_edit" : "new_data_edit", entry);
        if (twice)
            sim_type(up, "repeat_password_edit", repeat);
        auto* buttons = child<QDialogButtonBox>(up, "button_box");
        buttons->button(QDialogButtonBox::Ok)->click();
        if (up->isVisible()) {
            complaint = child<QLabel>(up, "error_msg_label")->text();
            buttons->button(QDialogButtonBox::Cancel)->click();
        }
    });
    gui_test::button(page, button)->click();
    EXPECT_TRUE(answerer.answered()) << button;
    return complaint.isEmpty() ? boxes.seen.join('\n') : complaint;
}

// A read of SIM 1 as a module would give it: both values and all their members good.
void sim1_as_read(T_ScriptCmd_CM_GetSettings& cmd)
{
    auto& gprs = cmd.GPRS_SIM1;
    gprs.APN.SetGood(L"internet.sim1");
    gprs.PIN.SetGood(1111);
    gprs.SetGood();
    auto& ext = cmd.ExtGSM_SIM1;
    ext.APN_Login.SetGood(L"user");
    ext.APN_Password.SetGood(L"secret");
    ext.PreferredNet.SetGood(3);
    ext.PreferredSIM.SetGood(1);
    ext.TimeOutChangeSIM.SetGood(360);
    ext.TimeOutCheck.SetGood(420);
    ext.TimeOutDISC.SetGood(480);
    ext.SetGood();
}

template <class TCmd>
TCmd* sim_cmd(T_MeterScript& script)
{
    return dynamic_cast<TCmd*>(script.GetItemOnIndex(0));
}

// ================= on the test meter's module =================

class SimSettingsOnModule : public gui_test::ModuleTabOnMeter<T_CMSettingsCommonWidget> {
protected:
    void open_settings(const std::function<void(Korvel::Test::S_TestModule&)>& shape = {})
    {
        connect_module({}, shape);
        // The module's network-communication tab shows them once it knows the module's passport.
        frame->get_cm_widget()->tell_about_passport(unit, gui_test::module_number,
                                                    T_CMPassportData::for_slot(gui_test::module_number, 1));
        auto* network =
            gui_test::module_tab<T_CMNetworkCommWidget>(*frame, unit, gui_test::module_number, C_CMTab_Settings);
        ASSERT_NE(network, nullptr);
        tab = network->findChild<T_CMSettingsCommonWidget*>();
        requests = std::make_unique<gui_test::PageRequests>(tab);
    }

    T_CMSettingsWidget* page() const { return sim_page(tab, "sim_1_tab"); }

    void read()
    {
        run(unit, [&] { tab->update(); });
    }

    void write()
    {
        meter.meter.ClearExchange();
        run(unit, [&] { tab->write(); });
    }

    QStringList sets() const
    {
        QStringList lines;
        for (const std::string& line : meter.meter.Exchange())
            if (line.rfind("SET", 0) == 0)
                lines << QString::fromStdString(line);
        return lines;
    }
};

// The read asks for SIM 1's two values alone, the SIM 2 page for its own; the module's values are shown
// through the frame, the PIN and the password masked until their eyes are checked.
TEST_F(SimSettingsOnModule, ReadsTheSimAndMasksThePinAndThePassword)
{
    open_settings();
    ASSERT_FALSE(child<QTabWidget>(tab, "settings_tab_widget")->isTabVisible(1)) << "SIM 2 is not offered";
    read();

    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& request = requests->last();
    EXPECT_EQ(request.waiter, tab);
    const auto outer = request.info.value<T_WaiterWidget>();
    EXPECT_EQ(outer.widget, tab);
    EXPECT_EQ(outer.index, 0);
    const auto own = outer.add_info.value<T_WaiterWidget>();
    EXPECT_EQ(own.widget, page());
    EXPECT_EQ(own.index, T_WaiterWidget::own_record_index);
    EXPECT_EQ(request.script.CM_Number, gui_test::module_number) << "the module's tab set stamps its slot";
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(request.script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(sim_values_asked(*cmd, false), (QStringList{"Настройки GPRS SIM1", "Расширенные настройки GSM SIM1"}));
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|4|1|4"});
    EXPECT_EQ(meter.meter.Reads(sim_gprs_class, sim1_gprs_object, 2), 1u);
    EXPECT_EQ(meter.meter.Reads(sim_gprs_class, sim2_gprs_object, 2), 0u);

    EXPECT_EQ(sim_shown(page()), (QStringList{"internet.sim1", "1111", "user", "secret", "4G (3)", "1", "360", "420",
                                              "480"}));
    for (const char* name : {"apn_addr_button", "pin_button", "apn_log_button", "apn_password_button"}) {
        EXPECT_TRUE(gui_test::button(page(), name)->isVisibleTo(page())) << name;
        EXPECT_TRUE(gui_test::button(page(), name)->isEnabled()) << name;
    }
    EXPECT_TRUE(dialogs.seen.empty());

    gui_test::shoot_apart(tab, "ovra-cm-sim-settings.png", QSize(700, 470));
}

// Each SIM page asks for its own SIM's values.
TEST_F(SimSettingsOnModule, EachSimPageReadsItsOwnSim)
{
    open_settings();
    T_CMSettingsWidget* second = sim_page(tab, "sim_2_tab");
    gui_test::PageRequests asked(second);
    second->fill(unit);
    second->update();
    ASSERT_EQ(asked.requests.size(), 1u);
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(asked.last().script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(sim_values_asked(*cmd, false), (QStringList{"Настройки GPRS SIM2", "Расширенные настройки GSM SIM2"}));
    const auto outer = requests->last().info.value<T_WaiterWidget>();
    EXPECT_EQ(outer.add_info.value<T_WaiterWidget>().widget, second);
}

// A changed APN reaches the module alone: one SET, of the APN; the PIN of five digits the module holds is
// shown and never written back; the read after it shows the new APN.
TEST_F(SimSettingsOnModule, WritesAChangedApnAloneAndNeverTheFiveDigitPin)
{
    open_settings([](Korvel::Test::S_TestModule& module) { module.PIN[0] = 12345; });
    read();
    QString pin;
    ASSERT_TRUE(sim_revealed(page(), "pin_edit", pin));
    EXPECT_EQ(pin, "12345");

    write();
    EXPECT_TRUE(sets().isEmpty()) << "nothing changed, nothing sent";

    EXPECT_EQ(sim_enter(page(), "apn_addr_button", "internet.new"), "");
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "internet.new");
    write();
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(requests->last().script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(sim1_members_sent(*cmd), QStringList{"APN"});
    EXPECT_EQ(sim_values_asked(*cmd, true), QStringList{"Настройки GPRS SIM1"});
    EXPECT_EQ(sets(), QStringList{"SET 45 0.0.25.4.0.255 2"});
    EXPECT_EQ(meter.meter.Value(sim_gprs_class, sim1_gprs_object, 2),
              T_AxdrWriter().OctetString(Korvel::Test::TestAscii("internet.new")).Bytes());
    EXPECT_EQ(meter.meter.Value(sim_gprs_class, sim1_gprs_object, 3), T_AxdrWriter().LongUnsigned(12345).Bytes());
    EXPECT_TRUE(dialogs.seen.empty());

    write();
    EXPECT_TRUE(sets().isEmpty()) << "the module holds the APN now";
    read();
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "internet.new");
}

// A new password and PIN go to the module, and neither they nor the module's own appear in the session's log
// (text or hex) or in a trace line; the password trace says its length.
TEST_F(SimSettingsOnModule, ThePinAndThePasswordStayOutOfTheLogAndTheTraces)
{
    gui_test::DebugLines traces;
    open_settings([](Korvel::Test::S_TestModule& module) { module.PIN[0] = 7391; });
    read();
    const QString password = QStringLiteral("Wq8#mZ2!pL5@vX9");
    EXPECT_EQ(sim_enter(page(), "apn_password_button", password, password), "");
    EXPECT_EQ(sim_enter(page(), "pin_button", "4826", "4826"), "");
    write();
    EXPECT_EQ(sets(), (QStringList{"SET 45 0.0.25.4.0.255 3", "SET 5240 0.0.96.52.240.255 3"}));
    EXPECT_EQ(meter.meter.Value(sim_gprs_class, sim1_gprs_object, 3), T_AxdrWriter().LongUnsigned(4826).Bytes());
    EXPECT_EQ(meter.meter.Value(5240, "0.0.96.52.240.255", 3),
              T_AxdrWriter().OctetString(Korvel::Test::TestAscii(password.toStdString())).Bytes());

    const std::wstring logged = log.Text();
    ASSERT_NE(logged.find(L"[BTx]"), std::wstring::npos);
    const QStringList secrets{password, "secret", "4826", "7391",
                              // the PINs and "secret" as the wire carries them
                              "12 DA", "12DA", "1C DF", "1CDF", "73 65 63 72 65 74", "736563726574"};
    const QByteArray bytes = password.toUtf8();
    for (const QString& form : secrets + QStringList{QString::fromLatin1(bytes.toHex(' ').toUpper()),
                                                     QString::fromLatin1(bytes.toHex().toUpper())}) {
        EXPECT_EQ(logged.find(form.toStdWString()), std::wstring::npos) << form.toStdString();
        EXPECT_TRUE(traces.with(form).isEmpty()) << form.toStdString();
    }
    EXPECT_FALSE(traces.with("password sim1 15").isEmpty()) << traces.lines.join('\n').toStdString();
}

// ================= results the test meter cannot give =================

class SimSettingsInjected : public gui_test::WorkFolderTest {
protected:
    void read(const std::function<void(T_ScriptCmd_CM_GetSettings&)>& change = {})
    {
        tab.fill("U", C_UnitState_Idle);
        tab.update();
        gui_test::inject_result(&tab, requests.last(), [&](T_MeterScript& script) {
            auto* cmd = sim_cmd<T_ScriptCmd_CM_GetSettings>(script);
            ASSERT_NE(cmd, nullptr);
            sim1_as_read(*cmd);
            if (change)
                change(*cmd);
        });
    }

    T_CMSettingsWidget* page() { return sim_page(&tab, "sim_1_tab"); }

    T_CMSettingsCommonWidget tab{nullptr, nullptr};
    gui_test::PageRequests requests{&tab};
};

// The dialogs of the four buttons: their length and repeat checks, and the page's own refusal of an entry the
// module could not take as typed.
TEST_F(SimSettingsInjected, DialogEntries)
{
    read();
    const QString unfit = "Сообщение|Поле не может быть записано";
    struct S_Entry {
        const char* button;
        QString entry;
        QString repeat;
        QString outcome; // empty: taken
        const char* field;
        QString shown;   // the field afterwards
    };
    const S_Entry entries[] = {
        {"apn_addr_button", "", "", "Длина параметра должна быть не менее 1 символов", "apn_addr_edit",
         "internet.sim1"},
        {"apn_addr_button", "интернет", "", unfit, "apn_addr_edit", "internet.sim1"},
        {"apn_addr_button", "a", "", "", "apn_addr_edit", "a"},
        {"apn_addr_button", "internet.long.apn", "", "", "apn_addr_edit", "internet.long.a"},
        {"apn_log_button", "user2", "", "Длина параметра должна быть не менее 10 символов", "apn_log_edit", "user"},
        {"apn_log_button", "engineer01", "", "", "apn_log_edit", "engineer01"},
        {"apn_password_button", "short", "short", "Длина параметра должна быть 15 символов", "apn_password_edit",
         "secret"},
        {"apn_password_button", "0123456789abcde", "0123456789abcdE", "Параметры не совпадают", "apn_password_edit",
         "secret"},
        {"apn_password_button", "0123456789abcde", "0123456789abcde", "", "apn_password_edit", "0123456789abcde"},
        {"pin_button", "123", "123", "Длина параметра должна быть 4 символов", "pin_edit", "1111"},
        {"pin_button", "1234", "1235", "Параметры не совпадают", "pin_edit", "1111"},
        {"pin_button", "12a4", "12a4", unfit, "pin_edit", "1111"},
        {"pin_button", "0042", "0042", "", "pin_edit", "0042"},
    };
    for (const S_Entry& e : entries) {
        SCOPED_TRACE((QString(e.button) + " " + e.entry).toStdString());
        EXPECT_EQ(sim_enter(page(), e.button, e.entry, e.repeat), e.outcome);
        EXPECT_EQ(sim_field(page(), e.field), e.shown);
    }
    EXPECT_EQ(requests.requests.size(), 1u) << "nothing is sent before the write";
}

// Values that do not fit their widgets are shown as the module holds them and never written: a PIN of five
// digits, a break time-out above the hidden box's range, a preferred network with no name. A write of a
// changed login sends the login alone.
TEST_F(SimSettingsInjected, ValuesThatDoNotFitAreShownAndNeverWritten)
{
    read([](T_ScriptCmd_CM_GetSettings& cmd) {
        cmd.GPRS_SIM1.PIN.SetGood(12345);
        cmd.ExtGSM_SIM1.TimeOutDISC.SetGood(90000);
        cmd.ExtGSM_SIM1.PreferredNet.SetGood(9);
        cmd.ExtGSM_SIM1.PreferredNet.SetAccessMode_RW();
        cmd.ExtGSM_SIM1.TimeOutDISC.SetAccessMode_RW();
    });
    EXPECT_EQ(sim_shown(page()),
              (QStringList{"internet.sim1", "12345", "user", "secret", "9", "1", "360", "420", "90000"}));
    EXPECT_EQ(sim_enter(page(), "apn_log_button", "engineer01"), "");
    tab.write();
    ASSERT_EQ(requests.requests.size(), 2u);
    auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(requests.last().script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(sim1_members_sent(*cmd), QStringList{"APN_Login"});
    EXPECT_EQ(sim_values_asked(*cmd, true), QStringList{"Расширенные настройки GSM SIM1"});
}

// Values the module did not give are named; their buttons follow the access flags: a read-only APN keeps its
// button off, a PIN that is not present hides its button. Before any read nothing can be edited or written.
TEST_F(SimSettingsInjected, NamesWhatWasNotGivenAndFollowsTheFlags)
{
    tab.fill("U", C_UnitState_Idle);
    for (const char* name : {"apn_addr_button", "pin_button", "apn_log_button", "apn_password_button"})
        EXPECT_FALSE(gui_test::button(page(), name)->isEnabled()) << name;
    gui_test::MessageAnswer gate;
    tab.write();
    EXPECT_EQ(gate.title + "|" + gate.text, "Сообщение|Требуется сначала обновить данные");
    EXPECT_TRUE(requests.requests.empty());

    read([](T_ScriptCmd_CM_GetSettings& cmd) {
        cmd.GPRS_SIM1.APN.SetAccessMode_RO();
        cmd.GPRS_SIM1.PIN.SetAccessMode_NP();
        cmd.ExtGSM_SIM1.APN_Password.SetAccDen();
        cmd.ExtGSM_SIM1.TimeOutCheck.SetEmpty();
    });
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "internet.sim1");
    EXPECT_TRUE(gui_test::button(page(), "apn_addr_button")->isVisibleTo(page()));
    EXPECT_FALSE(gui_test::button(page(), "apn_addr_button")->isEnabled());
    EXPECT_FALSE(gui_test::button(page(), "pin_button")->isVisibleTo(page()));
    auto* password = child<QLineEdit>(page(), "apn_password_edit");
    EXPECT_EQ(password->text(), "Доступ запрещён");
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(sim_field(page(), "cnct_check_timeout_edit"), "Нет данных");
}

// The module refuses the new password: no box inside the hand-over, then "Не удалось записать: " naming it;
// the entry stays on show and goes again with the next write, the APN the module took does not.
TEST_F(SimSettingsInjected, ARefusedPasswordIsNamedAfterTheHandOverAndKept)
{
    read();
    const QString password = QStringLiteral("0123456789abcde");
    EXPECT_EQ(sim_enter(page(), "apn_password_button", password, password), "");
    EXPECT_EQ(sim_enter(page(), "apn_addr_button", "internet.new"), "");
    tab.write();
    gui_test::MessageAnswer report;
    gui_test::inject_result(&tab, requests.last(), [](T_MeterScript& script) {
        auto* cmd = sim_cmd<T_ScriptCmd_CM_SetSettings>(script);
        ASSERT_NE(cmd, nullptr);
        cmd->Result_GPRS_SIM1_APN.Result = Korvel::Elmeter::C_ResSum_CompleteSuccess;
        cmd->Result_EGSM_SIM1_APNPassword.Result = Korvel::Elmeter::C_ResSum_CompleteError;
    });
    EXPECT_FALSE(report.answered()) << "no box inside the hand-over";
    ASSERT_TRUE(report.wait());
    EXPECT_EQ(report.title + "|" + report.text, "Сообщение|Не удалось записать: \nAPN - пароль");
    QString shown;
    ASSERT_TRUE(sim_revealed(page(), "apn_password_edit", shown));
    EXPECT_EQ(shown, password);
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "internet.new");

    tab.write();
    auto* again = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(requests.last().script.GetItemOnIndex(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(sim1_members_sent(*again), QStringList{"APN_Password"});
}

// Each result reaches the page that asked. A result for another unit is stored and shown once that unit is
// shown; one asked from the other tab refreshes its own page only; rm_unit keeps the unit current and the next
// fill shows it empty.
TEST_F(SimSettingsInjected, RoutesEachResultToThePageThatAsked)
{
    read();
    tab.fill("V", C_UnitState_Idle);
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "");
    tab.update();
    const auto for_v = requests.last();
    tab.fill("U", C_UnitState_Idle);
    gui_test::inject_result(&tab, for_v, [](T_MeterScript& script) {
        auto* cmd = sim_cmd<T_ScriptCmd_CM_GetSettings>(script);
        sim1_as_read(*cmd);
        cmd->GPRS_SIM1.APN.SetGood(L"internet.v");
    });
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "internet.sim1");
    tab.fill("V", C_UnitState_Idle);
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "internet.v");

    T_CMSettingsWidget* second = sim_page(&tab, "sim_2_tab");
    second->fill("V");
    second->update();
    gui_test::inject_result(&tab, requests.last(), [](T_MeterScript& script) {
        auto* cmd = sim_cmd<T_ScriptCmd_CM_GetSettings>(script);
        cmd->GPRS_SIM2.APN.SetGood(L"internet.sim2");
        cmd->GPRS_SIM2.SetGood();
        cmd->ExtGSM_SIM2.SetGood();
        cmd->GPRS_SIM1.APN.SetGood(L"not.this.sim");
    });
    EXPECT_EQ(requests.last().info.value<T_WaiterWidget>().add_info.value<T_WaiterWidget>().widget, second);
    EXPECT_EQ(child<QLineEdit>(second, "apn_addr_edit")->text(), "internet.sim2");
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "internet.v") << "SIM 1 keeps its own";

    tab.rm_unit("V");
    tab.fill("V", C_UnitState_Idle);
    EXPECT_EQ(sim_field(page(), "apn_addr_edit"), "");

    gui_test::DebugLines traces;
    T_MeterScript result = requests.last().script;
    result.Result = false;
    tab.script_has_result("U", result, &tab, requests.last().info);
    result.Result = true;
    tab.script_has_result("U", result, &tab, QVariant(7));
    EXPECT_EQ(traces.lines, (QStringList{"Результаты скрипта не вывожу - т.к. он завершился полным обломом",
                                         "Не могу привести ожидающего к T_WaiterWidget"}));
}

} // namespace
