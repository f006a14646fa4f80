// The GSM diagnostics of a module: the read of SIM 1's two diagnostics values through the module's diagnostics
// group on the frame, what the page names when the module did not give a value, the buttons by the unit's
// state, and the routing of results the test meter cannot produce.

#include "pages/modules/module_fixtures.h"
#include "pages/modules/t_cmdiagnosticcommonwidget.h"
#include "pages/modules/t_cmdiagnosticwidget.h"
#include "store_fixtures.h"

#include "script/zr_scmd_cm.h"
#include "zr_datetime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using gui_test::child;

namespace {

// Passed with an object string as the class argument of the test meter's Reads counter, to count
// reads of each SIM's object.
constexpr uint16_t gsmd_class = 47;
const std::string gsmd_sim1_object = "0.0.25.6.0.255";
const std::string gsmd_sim2_object = "0.1.25.6.0.255";

// The fields of a SIM page in the order of the form.
const char* const gsmd_fields[] = {
    "cm_operator_edit", "reg_status_edit",  "csd_status_edit", "ps_status_edit",     "fix_time_edit",
    "cell_id_edit",     "signal_strength_edit", "location_id_edit", "ber_edit",      "mob_c_code_edit",
    "mob_n_code_edit",  "channel_number_edit",  "msisdn_number_edit", "net_type_edit", "sim_edit",
    "iccid_sim_edit",   "imsi_edit",        "imei_edit",       "sw_version_edit",
};

// Looks up the SIM tab by object name, then the first T_CMDiagnosticWidget beneath it.
T_CMDiagnosticWidget* gsmd_page(QWidget* tab, const char* sim_tab)
{
    return child<QWidget>(tab, sim_tab)->findChild<T_CMDiagnosticWidget*>();
}

// Every field of the page by its name.
std::map<std::string, QString> gsmd_shown(QWidget* page)
{
    // Keyed by field name, so a failed map comparison shows exactly which field differs.
    std::map<std::string, QString> shown;
    for (const char* name : gsmd_fields)
        shown[name] = child<QLineEdit>(page, name)->text();
    return shown;
}

// The names of the command's values the page asks to read.
QStringList gsmd_values_read(const T_ScriptCmd_CM_GetSettings& cmd)
{
    // Only fields whose ReadMode is nonzero count as asked for; their names come back in index
    // order.
    QStringList names;
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
        if (cmd.GetFieldOnIndex(i).Ptr->ReadMode != 0)
            names << QString::fromStdWString(cmd.GetFieldOnIndex(i).Name);
    return names;
}

QString gsmd_buttons(QWidget* tab)
{
    // Both enabled states go into one string, so a single EXPECT_EQ checks the pair and prints
    // both on failure.
    return QStringLiteral("update %1, cancel %2")
        .arg(gui_test::button(tab, "update_button")->isEnabled() ? "on" : "off",
             gui_test::button(tab, "cancel_button")->isEnabled() ? "on" : "off");
}

// ================= on the test meter's module =================

class GsmDiagnosticsOnModule : public gui_test::ModuleTabOnMeter<T_CMDiagnosticCommonWidget> {
protected:
    // Every check in this fixture uses the SIM 1 page; the SIM 2 tab is hidden on this module.
    T_CMDiagnosticWidget* page() const { return gsmd_page(tab, "sim_1_tab"); }
};

// "Обновить" reads SIM 1's two diagnostics values alone; the page shows them through the frame, the active SIM
// by its name and a time the module captured.
TEST_F(GsmDiagnosticsOnModule, ReadsTheFirstSimAndShowsIt)
{
    connect_module();
    open_tab(C_CMTab_Diagnostic);
    // Index 1 is the SIM 2 tab; the read below must touch SIM 1 only.
    ASSERT_FALSE(child<QTabWidget>(tab, "diagnostic_tab_widget")->isTabVisible(1)) << "SIM 2 is not offered";
    for (const auto& [name, text] : gsmd_shown(page()))
        EXPECT_EQ(text, "") << name << ": a unit never read shows nothing";
    EXPECT_EQ(gsmd_buttons(tab), "update on, cancel off");

    run(unit, [&] { gui_test::button(tab, "update_button")->click(); });

    // Exactly one request per click; a second one would mean the page asked twice.
    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& request = requests->last();
    // The request's info is a waiter naming the tab at index 0. Its add_info nests a second waiter
    // naming the page with own_record_index, and that pair is what routes the result back to this
    // page.
    const auto outer = request.info.value<T_WaiterWidget>();
    EXPECT_EQ(outer.widget, tab);
    EXPECT_EQ(outer.index, 0);
    EXPECT_EQ(outer.add_info.value<T_WaiterWidget>().widget, page());
    EXPECT_EQ(outer.add_info.value<T_WaiterWidget>().index, T_WaiterWidget::own_record_index);
    EXPECT_EQ(request.script.CM_Number, gui_test::module_number) << "the module's tab set stamps its slot";
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(request.script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(gsmd_values_read(*cmd), (QStringList{"Диагностика GSM SIM1", "Расширенная диагностика GSM SIM1"}));
    // The SIM 1 object is read once and the SIM 2 object never, which matches the two values named
    // above.
    EXPECT_EQ(meter.meter.Reads(gsmd_class, gsmd_sim1_object, 2), 1u);
    EXPECT_EQ(meter.meter.Reads(gsmd_class, gsmd_sim2_object, 2), 0u);

    EXPECT_EQ(child<QLabel>(page(), "sim_label")->text(), "Номер активной SIM-карты:");
    // A Latin "c" ends "Статуc", and two blanks stand before "GSM".
    EXPECT_EQ(child<QLabel>(page(), "reg_status_label")->text(),
              QStringLiteral("Стату") + QLatin1Char('c') + " регистрации  GSM:");
    std::map<std::string, QString> shown = gsmd_shown(page());
    // The capture time comes from the test meter, so only its year is checked. The field is then
    // removed before the exact comparison.
    const QString captured = shown["fix_time_edit"];
    EXPECT_TRUE(captured.contains("2024")) << captured.toStdString();
    shown.erase("fix_time_edit");
    // The module's cell has four items: no country, network or channel.
    const std::map<std::string, QString> expected{
        {"cm_operator_edit", "MTS"},
        {"reg_status_edit", "Зарегистрирован в домашней сети (1)"},
        {"csd_status_edit", "Не активно (0)"},
        {"ps_status_edit", "GPRS (1)"},
        {"cell_id_edit", "12345"},
        {"signal_strength_edit", "20"},
        {"location_id_edit", "77"},
        {"ber_edit", "0"},
        {"mob_c_code_edit", "0"},
        {"mob_n_code_edit", "0"},
        {"channel_number_edit", "0"},
        {"msisdn_number_edit", "+79001234567"},
        {"net_type_edit", "4G (3)"},
        {"sim_edit", "SIM1"},
        {"iccid_sim_edit", "8970101234567890123"},
        {"imsi_edit", "250011234567890"},
        {"imei_edit", "356938035643809"},
        {"sw_version_edit", "Q7105-2.1"},
    };
    EXPECT_EQ(shown, expected);
    // No adjacent-cell rows are filled, and their radio button stays hidden within the page.
    EXPECT_EQ(child<QTableWidget>(page(), "adjacent_cells_table")->rowCount(), 0);
    EXPECT_FALSE(child<QRadioButton>(page(), "adjacent_cells_button")->isVisibleTo(page()));
    // A successful read must raise no dialog.
    EXPECT_TRUE(dialogs.seen.empty());

    // Saves a picture of the tab at the given size under that file name.
    gui_test::shoot_apart(tab, "ovra-cm-diagnostics.png", QSize(660, 1000));
}

// ================= results the test meter cannot give =================

// Both values and all their members as a module gives them, the cell with its seven items.
void gsmd_as_read(T_ScriptCmd_CM_GetSettings& cmd)
{
    // Every member is set good and each part is marked good as a whole. Each injected case below
    // then changes just one thing from this full read.
    auto& diag = cmd.GSMDiagnostic_SIM1;
    diag.Operator.SetGood(L"MTS");
    diag.Status.SetGood(1);
    diag.CSD_Status.SetGood(0);
    // PDT_Status 5 is shown in the PS field as "LTE/NBIoT (5)" in the expected map below.
    diag.PDT_Status.SetGood(5);
    auto& cell = diag.CellInfo;
    cell.CellID = 48213;
    cell.LocationID = 7702;
    cell.SignalQuality = 23;
    cell.Ber = 2;
    cell.Mcc = 250;
    cell.Mnc = 99;
    cell.ChanelNum = 1850;
    cell.SetGood();
    // Shown as day-month-year, with two blanks before a time that carries milliseconds.
    diag.CaptureTime.SetGood(Korvel::System::TDateTime(2024, 3, 5, 14, 30, 0, 0));
    diag.SetGood();
    auto& ext = cmd.ExtGSMDiagnostic_SIM1;
    ext.NetType.SetGood(3);
    ext.ActiveSIM.SetGood(1);
    ext.MSISDN.SetGood(L"+79001234567");
    ext.ICCID.SetGood(L"8970101234567890123");
    ext.IMSI.SetGood(L"250011234567890");
    ext.IMEI.SetGood(L"356938035643809");
    ext.WareVer.SetGood(L"Q7105-2.1");
    ext.SetGood();
}

// A tab with no meter behind it: requests captures what the tab asks, and read() answers the last
// request with a made-up result.
class GsmDiagnosticsInjected : public gui_test::WorkFolderTest {
protected:
    void read(const std::function<void(T_ScriptCmd_CM_GetSettings&)>& change = {})
    {
        // update must run first, because inject_result answers requests.last(), which is the
        // request this update just made.
        tab.update();
        gui_test::inject_result(&tab, requests.last(), [&](T_MeterScript& script) {
            auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(0));
            ASSERT_NE(cmd, nullptr);
            gsmd_as_read(*cmd);
            // The change runs after the full fill, so a case differs from the full read only by
            // what it alters.
            if (change)
                change(*cmd);
        });
    }

    T_CMDiagnosticWidget* page() { return gsmd_page(&tab, "sim_1_tab"); }

    // Built with both constructor arguments null; results come only through inject_result.
    T_CMDiagnosticCommonWidget tab{nullptr, nullptr};
    gui_test::PageRequests requests{&tab};
};

// What the module did not give is named "Нет данных" in its own fields; the rest is shown as given.
TEST_F(GsmDiagnosticsInjected, NamesWhatTheModuleDidNotGive)
{
    const QString none = "Нет данных";
    const char* const cell_fields[] = {"cell_id_edit",    "signal_strength_edit", "location_id_edit",
                                       "ber_edit",        "mob_c_code_edit",      "mob_n_code_edit",
                                       "channel_number_edit"};
    struct S_Case {
        const char* name;
        std::function<void(T_ScriptCmd_CM_GetSettings&)> change;
        std::map<std::string, QString> shown; // the fields that differ from a full read
    };
    std::map<std::string, QString> no_cell;
    for (const char* field : cell_fields)
        no_cell[field] = none;
    // The cell belongs to the diagnostics value, so emptying the whole value also blanks the seven
    // cell fields.
    std::map<std::string, QString> no_diag = no_cell;
    for (const char* field : {"cm_operator_edit", "reg_status_edit", "csd_status_edit", "ps_status_edit",
                              "fix_time_edit"})
        no_diag[field] = none;
    std::map<std::string, QString> no_ext;
    for (const char* field : {"msisdn_number_edit", "net_type_edit", "sim_edit", "iccid_sim_edit", "imsi_edit",
                              "imei_edit", "sw_version_edit"})
        no_ext[field] = none;
    const auto diag_of = [](T_ScriptCmd_CM_GetSettings& cmd) -> auto& { return cmd.GSMDiagnostic_SIM1; };
    const auto ext_of = [](T_ScriptCmd_CM_GetSettings& cmd) -> auto& { return cmd.ExtGSMDiagnostic_SIM1; };
    // For the active SIM, 258 names "SIM2" by its low byte, 7 has no name and is shown as the
    // number, and 255 or a missing member gives "Нет данных". A refused member shows the
    // access-denied text instead of a value.
    const S_Case cases[] = {
        {"full read", {}, {}},
        {"capture time bad",
         [&](auto& cmd) { diag_of(cmd).CaptureTime.SetBad(Korvel::System::C_ERC_Parse); },
         {{"fix_time_edit", none}}},
        {"capture time missing", [&](auto& cmd) { diag_of(cmd).CaptureTime.SetEmpty(); }, {{"fix_time_edit", none}}},
        {"active SIM 255", [&](auto& cmd) { ext_of(cmd).ActiveSIM.SetGood(255); }, {{"sim_edit", none}}},
        {"active SIM missing", [&](auto& cmd) { ext_of(cmd).ActiveSIM.SetEmpty(); }, {{"sim_edit", none}}},
        {"active SIM 0", [&](auto& cmd) { ext_of(cmd).ActiveSIM.SetGood(0); }, {{"sim_edit", "Не задан"}}},
        {"active SIM 258", [&](auto& cmd) { ext_of(cmd).ActiveSIM.SetGood(258); }, {{"sim_edit", "SIM2"}}},
        {"active SIM 7, no name", [&](auto& cmd) { ext_of(cmd).ActiveSIM.SetGood(7); }, {{"sim_edit", "7"}}},
        {"operator missing", [&](auto& cmd) { diag_of(cmd).Operator.SetEmpty(); }, {{"cm_operator_edit", none}}},
        {"registration refused",
         [&](auto& cmd) { diag_of(cmd).Status.SetAccDen(); },
         {{"reg_status_edit", "Доступ запрещён"}}},
        {"IMEI refused", [&](auto& cmd) { ext_of(cmd).IMEI.SetAccDen(); }, {{"imei_edit", "Доступ запрещён"}}},
        {"cell bad", [&](auto& cmd) { diag_of(cmd).CellInfo.SetBad(Korvel::System::C_ERC_Parse); }, no_cell},
        {"diagnostics missing", [&](auto& cmd) { diag_of(cmd).SetEmpty(); }, no_diag},
        {"extended diagnostics missing", [&](auto& cmd) { ext_of(cmd).SetEmpty(); }, no_ext},
    };
    const std::map<std::string, QString> full{
        {"cm_operator_edit", "MTS"},
        {"reg_status_edit", "Зарегистрирован в домашней сети (1)"},
        {"csd_status_edit", "Не активно (0)"},
        {"ps_status_edit", "LTE/NBIoT (5)"},
        {"fix_time_edit", "05-03-2024  14:30:00.000"},
        {"cell_id_edit", "48213"},
        {"signal_strength_edit", "23"},
        {"location_id_edit", "7702"},
        {"ber_edit", "2"},
        {"mob_c_code_edit", "250"},
        {"mob_n_code_edit", "99"},
        {"channel_number_edit", "1850"},
        {"msisdn_number_edit", "+79001234567"},
        {"net_type_edit", "4G (3)"},
        {"sim_edit", "SIM1"},
        {"iccid_sim_edit", "8970101234567890123"},
        {"imsi_edit", "250011234567890"},
        {"imei_edit", "356938035643809"},
        {"sw_version_edit", "Q7105-2.1"},
    };
    // U stays the shown unit for every case. Each read replaces U's record, and each expected map
    // starts again from the full read, so cases do not build on one another.
    tab.fill("U", C_UnitState_Idle);
    for (const S_Case& c : cases) {
        // Labels any failure with the case's name, since all cases share one EXPECT_EQ.
        SCOPED_TRACE(c.name);
        read(c.change);
        std::map<std::string, QString> expected = full;
        for (const auto& [field, text] : c.shown)
            expected[field] = text;
        EXPECT_EQ(gsmd_shown(page()), expected);
    }
}

// "Обновить" and "Оменить" follow the shown unit's state: a unit with no state may be read; a running script
// may be cancelled, for the shown unit only.
TEST_F(GsmDiagnosticsInjected, ButtonsFollowTheShownUnitsState)
{
    // Records each cancel_has_state emission; its arguments are the unit name, a flag and the
    // emitting widget.
    QSignalSpy cancels(&tab, &T_CMDiagnosticCommonWidget::cancel_has_state);
    // U's state is set while V is not yet shown, and V is then shown with no state, so update is
    // on.
    tab.unit_has_state("U", C_UnitState_Script);
    tab.fill("V", C_UnitState_None);
    EXPECT_EQ(gsmd_buttons(&tab), "update on, cancel off");
    tab.unit_has_state("V", C_UnitState_Script);
    EXPECT_EQ(gsmd_buttons(&tab), "update off, cancel on");
    // U's change is ignored because V is the shown unit.
    tab.unit_has_state("U", C_UnitState_Idle);
    EXPECT_EQ(gsmd_buttons(&tab), "update off, cancel on") << "another unit's state";
    // The cancel goes out for V, with true, from the tab itself.
    gui_test::button(&tab, "cancel_button")->click();
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_EQ(cancels[0][0].toString(), "V");
    EXPECT_TRUE(cancels[0][1].toBool());
    EXPECT_EQ(cancels[0][2].value<QWidget*>(), &tab);
    // Showing a unit again takes that unit's stored state, so the buttons follow it straight away.
    tab.fill("U", C_UnitState_Idle);
    EXPECT_EQ(gsmd_buttons(&tab), "update on, cancel off");
    tab.fill("V", C_UnitState_Script);
    EXPECT_EQ(gsmd_buttons(&tab), "update off, cancel on");
    // A cancel result alone leaves the buttons as they are; only a new state changes them.
    tab.cancel_has_result("V", true);
    EXPECT_EQ(gsmd_buttons(&tab), "update off, cancel on") << "a cancel changes nothing until the state does";
}

// Each result is stored for its unit by the page that asked; the shown unit's fields change only with its own
// result. A failed script and a foreign record leave traces only; rm_unit drops the unit's record.
TEST_F(GsmDiagnosticsInjected, StoresEachResultForItsUnit)
{
    tab.fill("U", C_UnitState_Idle);
    read();
    tab.fill("V", C_UnitState_Idle);
    // A request for V, kept and answered later while U is shown.
    tab.update();
    const auto for_v = requests.last();
    tab.fill("U", C_UnitState_Idle);
    // V's result arrives while U is shown, so U's field keeps its value; the result is stored for
    // V and shows once V is shown.
    gui_test::inject_result(&tab, for_v, [](T_MeterScript& script) {
        auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(0));
        gsmd_as_read(*cmd);
        cmd->GSMDiagnostic_SIM1.Operator.SetGood(L"Beeline");
    });
    EXPECT_EQ(child<QLineEdit>(page(), "cm_operator_edit")->text(), "MTS");
    tab.fill("V", C_UnitState_Idle);
    EXPECT_EQ(child<QLineEdit>(page(), "cm_operator_edit")->text(), "Beeline");

    // The SIM 2 page has its own request capture, and its read names the SIM 2 values.
    T_CMDiagnosticWidget* second = gsmd_page(&tab, "sim_2_tab");
    gui_test::PageRequests asked(second);
    second->fill("V");
    second->update();
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(asked.last().script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(gsmd_values_read(*cmd), (QStringList{"Диагностика GSM SIM2", "Расширенная диагностика GSM SIM2"}));
    gui_test::inject_result(&tab, requests.last(), [](T_MeterScript& script) {
        auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(0));
        gsmd_as_read(*cmd);
        cmd->GSMDiagnostic_SIM2.Operator.SetGood(L"Tele2");
        cmd->GSMDiagnostic_SIM2.SetGood();
    });
    // The SIM 2 page's field stays empty until that page shows V; after that the stored SIM 2
    // operator appears, while SIM 1's operator stays unchanged.
    EXPECT_EQ(child<QLineEdit>(second, "cm_operator_edit")->text(), "") << "stored, shown with the page's tab";
    second->fill("V");
    EXPECT_EQ(child<QLineEdit>(second, "cm_operator_edit")->text(), "Tele2");
    EXPECT_EQ(child<QLineEdit>(page(), "cm_operator_edit")->text(), "Beeline") << "SIM 1 keeps its own";

    // Dropping V's record leaves nothing to show, so showing V again gives an empty field.
    tab.rm_unit("V");
    tab.fill("V", C_UnitState_Idle);
    EXPECT_EQ(child<QLineEdit>(page(), "cm_operator_edit")->text(), "");

    gui_test::DebugLines traces;
    T_MeterScript result = requests.last().script;
    // A failed script is only traced, with the line ending in "обломом".
    result.Result = false;
    tab.script_has_result("V", result, &tab, requests.last().info);
    result.Result = true;
    // The info 7 cannot be turned into a T_WaiterWidget, so that result is traced and dropped; the
    // field must stay empty.
    tab.script_has_result("V", result, &tab, QVariant(7));
    EXPECT_EQ(traces.lines.filter("T_WaiterWidget") + traces.lines.filter("обломом"),
              (QStringList{"Не могу привести ожидающего к T_WaiterWidget",
                           "Результаты скрипта не вывожу - т.к. он завершился полным обломом"}));
    EXPECT_EQ(child<QLineEdit>(page(), "cm_operator_edit")->text(), "");
}

} // namespace
