// The auto-answer tab of a module: it reads the module's auto-connect values through the module's
// auto-answer group on the frame, shows them in its own controls, and writes nothing.

#include "pages/modules/autocnct_fixtures.h"
#include "pages/modules/module_fixtures.h"
#include "pages/modules/t_autoanswerwidget.h"
#include "store_fixtures.h"

#include "script/zr_scmd_cm.h"
#include "test_axdr.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::System::TByteVector;
using gui_test::child;

namespace {

// The auto-connect object as the test meter stores it: its logical name and interface class, the
// same pair the auto-connect tab's tests use.
const std::string answer_ac_object = "0.0.2.1.0.255";
constexpr uint16_t answer_ac_class = 29;

// The module's auto-connect attributes 2 to 6 as it holds them.
std::vector<TByteVector> answer_module_values(const gui_test::T_MeterOnTcp& meter)
{
    // Attributes 2 to 6 are kept in that order, so two snapshots compare element by element; a
    // change the tab made to any one of the five makes the final comparison fail.
    std::vector<TByteVector> values;
    for (uint8_t attribute = 2; attribute <= 6; ++attribute)
        values.push_back(meter.meter.Value(answer_ac_class, answer_ac_object, attribute));
    return values;
}

// Mode, status, attempts, in-window and out-of-window counters, each with "-" when off.
QStringList answer_settings_shown(QWidget* tab)
{
    // Each entry is the control's text with "-" appended when the control is disabled, so one list
    // checks both what is shown and whether it can be edited; an unread status reads "не
    // прочитано-".
    QStringList shown;
    for (const char* name : {"mode_combo_box", "status_combo_box"}) {
        auto* combo = child<QComboBox>(tab, name);
        shown << combo->currentText() + (combo->isEnabled() ? "" : "-");
    }
    for (const char* name : {"max_retries_spin_box", "in_rings_spin_box", "out_rings_spin_box"}) {
        auto* box = child<QSpinBox>(tab, name);
        shown << box->text() + (box->isEnabled() ? "" : "-");
    }
    return shown;
}

// Fixture over the shared module-tab harness, specialised to the auto-answer widget;
// connect_module, open_tab, run, requests, signals_ and dialogs come from that base.
class AutoAnswerOnModule : public gui_test::ModuleTabOnMeter<T_AutoAnswerWidget> {
protected:
    void open_auto_answer()
    {
        // Unlike the auto-connect fixture, no object is added to the meter first, so the read sees
        // whatever auto-connect values the harness's module starts with.
        connect_module();
        open_tab(C_CMTab_AutoAnswer);
    }

    void read()
    {
        // The click goes through run for this unit; the assertions that follow a read already
        // expect the request answered and its values drawn.
        run(unit, [&] { gui_test::button(tab, "update_button")->click(); });
    }
};

// The read asks for the auto-connect values alone and shows them: the mode, the attempts and the delay as the
// in-window counter; what no command delivers is named. The write stays off, says why, and sends nothing
// even when asked directly; edits stay on the tab, and the module's auto-connect settings are as before.
TEST_F(AutoAnswerOnModule, ShowsTheReadValuesAndWritesNothing)
{
    open_auto_answer();
    const std::vector<TByteVector> before = answer_module_values(meter);
    read();

    // Exactly one request after the read; the later checks that the count is still one are what
    // show the write sent nothing.
    ASSERT_EQ(requests->requests.size(), 1u);
    const auto own = requests->last().info.value<T_WaiterWidget>();
    EXPECT_EQ(own.widget, tab);
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|4|1|11"});
    // The first script item must be the module's get-settings command; a failed cast yields null
    // and stops the test here rather than crashing below.
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(requests->last().script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    // All five auto-connect values are flagged for reading, including the windows and the
    // addressee list, which this tab does not fill from the result.
    for (const auto* value : {static_cast<const Korvel::Elmeter::T_MeterValueBase*>(&cmd->AC_Mode),
                              static_cast<const Korvel::Elmeter::T_MeterValueBase*>(&cmd->AC_Attempts),
                              static_cast<const Korvel::Elmeter::T_MeterValueBase*>(&cmd->AC_RepetitionDelay),
                              static_cast<const Korvel::Elmeter::T_MeterValueBase*>(&cmd->AC_CommWin),
                              static_cast<const Korvel::Elmeter::T_MeterValueBase*>(&cmd->AC_AddrList)})
        EXPECT_TRUE(value->IsReadNeeded());
    // A read mode of zero means the HDLC settings carried by the same command are not asked for.
    EXPECT_EQ(cmd->HDLCSettings.ReadMode, 0);

    // The delay read from the module shows as the in-window counter (1200) and attempts show 3;
    // status and the out-of-window counter stay disabled as unread.
    EXPECT_EQ(answer_settings_shown(tab),
              (QStringList{"Постоянное соединение", "не прочитано-", "3", "1200", "не прочитано-"}));
    auto* numbers = child<QTableWidget>(tab, "addrs_table");
    EXPECT_EQ(numbers->rowCount(), 0) << "the module's addressees are not trusted numbers";
    EXPECT_EQ(numbers->toolTip(), "Не прочитано: команды модуля не содержат доверенных адресатов");
    EXPECT_EQ(child<QTableWidget>(tab, "comm_window_table")->rowCount(), 0);
    // The write button is off after a good read, and its tooltip begins with the reason; only that
    // prefix is compared.
    QPushButton* write = gui_test::button(tab, "write_button");
    EXPECT_FALSE(write->isEnabled());
    EXPECT_TRUE(write->toolTip().startsWith("Запись недоступна: команды модуля не содержат настроек автоответа"));

    // Adding a number still works locally: type index 1 in the dialog shows in the row as the
    // wake-up request.
    EXPECT_TRUE(gui_test::through_dialog(gui_test::button(tab, "add_addrs_button"), [](QDialog* up) {
        gui_test::type_over_text(child<QLineEdit>(up, "addr_edit"), "+79001234567");
        child<QComboBox>(up, "type_combo_box")->setCurrentIndex(1);
    }));
    EXPECT_EQ(gui_test::module_list_rows(numbers), QStringList{"+79001234567|Запрос пробуждения"});
    child<QSpinBox>(tab, "max_retries_spin_box")->setValue(9);
    // Both the click handler and write are called directly, bypassing the disabled button; the
    // request count staying at one shows that neither posts a script.
    tab->write_button_clicked();
    tab->write();
    EXPECT_EQ(requests->requests.size(), 1u);

    // The screenshot is taken while the local edits, the added number and attempts 9, are still on
    // the tab.
    gui_test::shoot_apart(tab, "ovra-cm-auto-answer.png", QSize(900, 560));
    // A second read redraws from the module: attempts return to 3, the edit of 9 is gone, and the
    // module's five values equal the snapshot taken before the first read.
    read();
    EXPECT_EQ(answer_module_values(meter), before);
    EXPECT_EQ(answer_settings_shown(tab),
              (QStringList{"Постоянное соединение", "не прочитано-", "3", "1200", "не прочитано-"}));
    // No error dialog was raised at any point in the test.
    EXPECT_TRUE(dialogs.seen.empty());
}

// Ten trusted numbers are the most: the eleventh is refused before any dialog. Removing asks.
TEST(AutoAnswerNumbers, TenAtMost)
{
    // Built with no frame; PageRequests records each script the tab posts, so results can be
    // injected by hand.
    T_AutoAnswerWidget tab(nullptr, nullptr, C_DevType_CM);
    gui_test::PageRequests requests(&tab);
    tab.fill("Счётчик", C_UnitState_Idle);
    {
        // Scoped so this message catcher ends before the update click; before any read, adding
        // refuses with a message instead of opening the dialog.
        gui_test::MessageAnswer first;
        gui_test::button(&tab, "add_addrs_button")->click();
        EXPECT_EQ(first.text, "Требуется сначала обновить данные");
    }
    gui_test::button(&tab, "update_button")->click();
    // Only the addressee list is marked good, with no entries, so the table starts empty and
    // accepts additions.
    gui_test::inject_result(&tab, requests.last(), [](T_MeterScript& script) {
        static_cast<T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(0))->AC_AddrList.SetGood();
    });
    // Ten numbers, 100 to 109, each left at the default type, which shows as an ordinary request.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(gui_test::through_dialog(gui_test::button(&tab, "add_addrs_button"), [i](QDialog* up) {
            gui_test::type_over_text(child<QLineEdit>(up, "addr_edit"), QString::number(100 + i));
        }));
    auto* numbers = child<QTableWidget>(&tab, "addrs_table");
    ASSERT_EQ(numbers->rowCount(), 10);
    EXPECT_EQ(gui_test::module_list_rows(numbers).first(), "100|Обычный запрос");
    // The eleventh click shows the limit message and opens no dialog, so through_dialog is not
    // used and the row count stays at ten.
    gui_test::MessageAnswer limit;
    gui_test::button(&tab, "add_addrs_button")->click();
    EXPECT_EQ(limit.title + "|" + limit.text, "Сообщение|Достигнуто максимальное количество адресатов");
    EXPECT_EQ(numbers->rowCount(), 10);

    // Column 1 is chosen because column 0 holds the hidden id; answering Yes to the removal
    // question takes the count from ten to nine.
    numbers->setCurrentCell(0, 1);
    gui_test::QuestionAnswer yes(true);
    gui_test::button(&tab, "rm_addrs_button")->click();
    EXPECT_EQ(yes.title + "|" + yes.text, "Удаление|Удалить адресата?");
    EXPECT_EQ(numbers->rowCount(), 9);
}

TEST(AutoAnswerForm, Captions)
{
    // Checks the static form with nothing read: label texts, the status tooltip, the out-of-window
    // counter's maximum and the table headers.
    T_AutoAnswerWidget tab(nullptr, nullptr, C_DevType_CM);
    QStringList labels;
    for (const char* name : {"addrs_label", "comm_window_label", "mode_label", "status_label", "call_cnt_label",
                             "in_rings_label", "out_rings_label"})
        labels << child<QLabel>(&tab, name)->text();
    EXPECT_EQ(labels, (QStringList{"Доверенные адресаты:", "Окна выхода на связь:", "Режим автоответа:",
                                   "Статус окна:", "Количество попыток:", "Количество попыток\nв рамка окна:",
                                   "Количество попыток\n вне окна:"}));
    EXPECT_EQ(child<QComboBox>(&tab, "status_combo_box")->toolTip(), "Статус текущего коммуникационнного окна");
    EXPECT_EQ(child<QSpinBox>(&tab, "out_rings_spin_box")->maximum(), 999999999);
    auto* numbers = child<QTableWidget>(&tab, "addrs_table");
    QStringList headers;
    // A hidden column gets "-" after its header, so the id column reads "id-".
    for (int c = 0; c < numbers->columnCount(); ++c)
        headers << numbers->horizontalHeaderItem(c)->text() + (numbers->isColumnHidden(c) ? "-" : "");
    EXPECT_EQ(headers, (QStringList{"id-", "Номер", "Цель звонка"}));
    QString buttons;
    // One digit per button, in the order write, cancel, update: before any read only write is off;
    // in script mode cancel is on and write stays off.
    for (const char* name : {"write_button", "cancel_button", "update_button"})
        buttons += gui_test::button(&tab, name)->isEnabled() ? '1' : '0';
    EXPECT_EQ(buttons, "011");
    tab.set_doing_script_buttons_mode(true);
    EXPECT_FALSE(gui_test::button(&tab, "write_button")->isEnabled());
    EXPECT_TRUE(gui_test::button(&tab, "cancel_button")->isEnabled());
}

} // namespace
