/*
 * Checks the LTE diagnostics tab, built with both constructor arguments null. One test shows the
 * tab and checks its title, captions, thirteen read-only line edits of which only the RSRQ edit is
 * visible, the hidden groups and the three enabled buttons, then saves a screenshot. The other
 * test fills the tab for a unit in script state. It clicks the buttons while recording page
 * requests, cancel signals and debug lines, then feeds failed and successful script results to see
 * what the RSRQ field keeps.
 */
#include "gui_fixtures.h"
#include "pages/modules/t_ltewidget.h"
#include "request_fixtures.h"
#include "store_fixtures.h"

#include "script/zr_scmd_base.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Korvel::GUI;

namespace {

// findChildren searches recursively, so every label under the tab is collected whatever group or
// layout holds it, and caption checks do not depend on nesting.
QStringList lte_captions(QWidget* tab)
{
    QStringList texts;
    for (const QLabel* label : tab->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The form with its captions; only the RSRQ row and the buttons are shown.
TEST(LteForm, BuildsWithItsCaptionsAndShowsTheRsrqRowOnly)
{
    T_LTEWidget tab(nullptr, nullptr);
    tab.resize(520, 420);
    // Children report isVisible() only once their top-level window is shown; without show() every
    // field would count as hidden and the shown list would be empty.
    tab.show();
    EXPECT_EQ(tab.windowTitle(), "LTE диагностика");
    const QStringList captions = lte_captions(&tab);
    for (const char* caption : {"Качество обслуживания", "Текущее", "Уровень сигнала, RSRQ:", "Таймеры:",
                                "T3412, с:", "TeDRX, с * 100:", "Минимальные уровни синала:", "CE режим B:"})
        EXPECT_TRUE(captions.contains(caption)) << caption;
    EXPECT_EQ(tab.findChildren<QLineEdit*>().size(), 13);

    QStringList shown;
    for (const QLineEdit* field : tab.findChildren<QLineEdit*>()) {
        EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
        if (field->isVisible())
            shown << field->objectName();
    }
    EXPECT_EQ(shown, QStringList{"rsrq_signal_quality_edit"});
    for (const char* hidden : {"network_parameters_group", "rx_levels_group"})
        EXPECT_FALSE(gui_test::child<QWidget>(&tab, hidden)->isVisible()) << hidden;
    for (const char* name : {"write_button", "cancel_button", "update_button"})
        EXPECT_TRUE(gui_test::button(&tab, name)->isVisibleTo(&tab) && gui_test::button(&tab, name)->isEnabled());
    EXPECT_EQ(gui_test::button(&tab, "cancel_button")->text(), "Оменить");
    gui_test::shoot(&tab, "ovra-cm-lte.png", QSize(520, 420));
}

// "Обновить" and "Записать" ask for nothing; "Оменить" asks the frame to cancel the shown unit's script; a
// unit never added gets its record on fill, and the RSRQ field stays empty whatever comes back.
TEST(LteUnits, ButtonsAndResults)
{
    T_LTEWidget tab(nullptr, nullptr);
    // Records any request the tab sends; update and write are expected to send none.
    gui_test::PageRequests requests(&tab);
    QStringList cancels;
    QObject::connect(&tab, &T_LTEWidget::cancel_has_state, [&](const QString& unit, bool state, QWidget* widget) {
        cancels << unit + "|" + (state ? "1" : "0") + (widget == &tab ? "|tab" : "");
    });
    // Created before the clicks and results so it captures the debug lines they print.
    gui_test::DebugLines trace;
    tab.fill("Счётчик", C_UnitState_Script);
    auto* rsrq = gui_test::child<QLineEdit>(&tab, "rsrq_signal_quality_edit");
    // The field is preset so a failed result, which must leave "-11", can be told apart from a
    // drawn empty value.
    rsrq->setText("-11");
    gui_test::button(&tab, "update_button")->click();
    gui_test::button(&tab, "write_button")->click();
    EXPECT_TRUE(requests.requests.empty());
    EXPECT_EQ(trace.with("Нажата кнопка обновить модули").size(), 1);
    gui_test::button(&tab, "cancel_button")->click();
    EXPECT_EQ(cancels, QStringList{"Счётчик|1|tab"});

    Korvel::Elmeter::T_MeterScript script;
    script.Result = false;
    tab.script_has_result("Счётчик", script, &tab, QVariant());
    EXPECT_EQ(trace.with("Результаты скрипта не вывожу - т.к. он завершился полным обломом").size(), 1);
    EXPECT_EQ(rsrq->text(), "-11") << "a failed script draws nothing";
    script.Result = true;
    tab.script_has_result("Счётчик", script, &tab, QVariant());
    // A successful script with no values clears the field to empty, replacing the preset text.
    EXPECT_EQ(rsrq->text(), "");
}

} // namespace
