#include "engine_fixtures.h"
#include "plot_probe.h"

#include "pages/readings/t_diagramdialog.h"
#include "pages/readings/t_meterrdwidget.h"
#include "script/zr_scmd_passport.h"
#include "shell/t_unirwwidget.h"
#include "test_meter_objects.h"
#include "test_axdr.h"
#include "test_paths.h"
#include "zr_error.h"

#include <QDir>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>


#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_DLMS_Scaler;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_Scaled;
using Korvel::Elmeter::T_MeterValue_Variant;
using Korvel::Elmeter::T_ScriptCmd_GetCurReading;
using Korvel::Elmeter::TObis;

namespace {

const QString no_data_txt = QStringLiteral("Данные не загружены");
const QString voltage_current_title = QStringLiteral("Диаграмма напряжений и токов");
const QString power_diagram_title = QStringLiteral("Диаграмма мощности");

T_DLMS_Scaler scaler_with(Korvel::Elmeter::E_COSEM_Unit unit, int8_t power)
{
    T_DLMS_Scaler scaler;
    scaler.Edizm = unit;
    scaler.Scaler = power;
    return scaler;
}

// A value of a tariff or phase group: its number, and good unless said otherwise: then denied, as the value
// services leave a value whose read the meter denies.
T_MeterValue_Scaled numbered(double value, int number, bool good = true)
{
    T_MeterValue_Scaled scaled;
    scaled.Tarif = number;
    scaled.Phase = number;
    if (good) {
        scaled.SetGood(value);
    } else {
        scaled.SetAccDen();
        scaled.BadReason = Korvel::System::C_ERC_DLMS_AccesDenied;
    }
    return scaled;
}

const QString denied_txt = QStringLiteral("Доступ запрещён");
const QString not_supported_txt = QStringLiteral("Не поддерживается");

T_MeterValue_Scaled measured(const wchar_t* obis, const wchar_t* name, double value, T_DLMS_Scaler scaler,
                             bool good = true)
{
    T_MeterValue_Scaled scaled = numbered(value, -1, good);
    scaled.SourceCosemObject.Obis = TObis(obis);
    scaled.ObjectName_Full = name;
    scaled.Scaler = scaler;
    return scaled;
}

// A value the meter answered as the value services leave it: not supported for an object it does not know,
// denied for a read it denies, bad for any other answer; the answer kept as the reason.
T_MeterValue_Scaled refused(const std::wstring& obis, Korvel::System::E_ErrorCode answer)
{
    T_MeterValue_Scaled value;
    value.SourceCosemObject.Obis = TObis(obis);
    if (answer == Korvel::System::C_ERC_DLMS_ObjectUndefined)
        value.SetNotSup();
    else if (answer == Korvel::System::C_ERC_DLMS_AccesDenied)
        value.SetAccDen();
    else
        value.SetBad(answer);
    value.BadReason = answer;
    return value;
}

// As many values as asked, each refused with the answer, their codes 1.0.12.7.N.255 from 0.
std::vector<T_MeterValue_Scaled> refused_many(int count, Korvel::System::E_ErrorCode answer)
{
    std::vector<T_MeterValue_Scaled> values;
    for (int n = 0; n < count; ++n)
        values.push_back(refused(L"1.0.12.7." + std::to_wstring(n) + L".255", answer));
    return values;
}

T_ScriptCmd_GetCurReading::S_TPH_Value group_of(const wchar_t* name, std::vector<T_MeterValue_Scaled> values)
{
    T_ScriptCmd_GetCurReading::S_TPH_Value group(TObis(L"15.160.176.0.0.1"));
    group.FictObis_NameRU_Full = name;
    group.Scaler = scaler_with(Korvel::Elmeter::C_COSEM_Unit_Voltage, -1);
    group.Value = std::move(values);
    return group;
}

// A current reading as the engine hands it back: only the groups the test fills are marked read.
T_MeterScript readings(const std::function<void(T_ScriptCmd_GetCurReading&)>& set)
{
    T_MeterScript script;
    auto& cmd = *static_cast<T_ScriptCmd_GetCurReading*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCurReadings));
    cmd.ReadMode_ByTarif = cmd.ReadMode_ByPhases = cmd.ReadMode_ElNet = cmd.ReadMode_Other = 0;
    cmd.ReadMode_OtherData = cmd.ReadMode_Counters = 0;
    set(cmd);
    script.Result = true;
    return script;
}

T_MeterScript network(std::vector<T_MeterValue_Scaled> values)
{
    return readings([&](T_ScriptCmd_GetCurReading& cmd) {
        cmd.ReadMode_ElNet = 1;
        cmd.ElNetValues = std::move(values);
    });
}

QTableWidget* reading_table(QWidget* page, const char* name)
{
    return page->findChild<QTableWidget*>(name);
}

QTabWidget* page_tabs(QWidget* page)
{
    return page->findChild<QTabWidget*>("meter_rd_tab_widget");
}

QPushButton* reading_button(QWidget* page, const char* name)
{
    return page->findChild<QPushButton*>(name);
}

// The rows of a table as shown, cells separated by '|'.
QStringList table_shown_rows(QWidget* page, const char* name)
{
    const QTableWidget* t = reading_table(page, name);
    QStringList rows;
    for (int row = 0; row < t->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < t->columnCount(); ++column)
            cells << (t->item(row, column) ? t->item(row, column)->text() : QStringLiteral("<none>"));
        rows << cells.join('|');
    }
    return rows;
}

// The tab a request carries, then the six read modes of its readings command ("-" for another command).
QString request_line(const T_MeterScript& script, const QVariant& info)
{
    const auto* cmd = dynamic_cast<const T_ScriptCmd_GetCurReading*>(script.GetItemOnIndex(0));
    if (!cmd)
        return QString::number(info.toInt()) + "|-";
    return QString("%1|%2%3%4%5%6%7")
        .arg(info.toInt())
        .arg(cmd->ReadMode_ByTarif)
        .arg(cmd->ReadMode_ByPhases)
        .arg(cmd->ReadMode_ElNet)
        .arg(cmd->ReadMode_Other)
        .arg(cmd->ReadMode_OtherData)
        .arg(cmd->ReadMode_Counters);
}

// The line that tells the shown tab's refusals; empty when it is hidden.
QString refusal_line(QWidget* page)
{
    const auto* label = page->findChild<QLabel*>("refusal_label");
    return label && label->isVisibleTo(page) ? label->text() : QString();
}

// The texts a plot says in its canvas.
// "update cancel" enabled, then whether the diagram button is shown.
QString reading_buttons(QWidget* page)
{
    return QString("%1 %2 %3")
        .arg(reading_button(page, "update_button")->isEnabled())
        .arg(reading_button(page, "cancel_button")->isEnabled())
        .arg(reading_button(page, "vd_button")->isVisibleTo(page) ? "vd" : "-");
}

// The next modal box or dialog: a message box's text, or the probed plots of a diagram, then closed.
class ModalSeen {
public:
    ModalSeen()
        : answerer([this](QDialog* dialog) {
              if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                  title = box->windowTitle();
                  text = box->text();
              } else if (auto* diagram = qobject_cast<T_DiagramDialog*>(dialog)) {
                  cv = gui_test::probe_plot(*gui_test::plot_titled(*diagram, voltage_current_title));
                  power = gui_test::probe_plot(*gui_test::plot_titled(*diagram, power_diagram_title));
                  if (on_diagram)
                      on_diagram(*diagram);
              }
              dialog->accept();
          })
    {
    }

    bool answered() const { return answerer.answered(); }

    QString title;
    QString text;
    gui_test::S_ProbedPlot cv;
    gui_test::S_ProbedPlot power;
    std::function<void(T_DiagramDialog&)> on_diagram;

private:
    gui_test::ModalAnswerer answerer;
};

QPointF polar_point(double magnitude, double angle)
{
    const double radians = angle * std::acos(-1.0) / 180;
    return {magnitude * std::cos(radians), magnitude * std::sin(radians)};
}

bool label_at(const gui_test::S_ProbedPlot& plot, const QString& label, const QPointF& at)
{
    const gui_test::S_ProbedMarker* marker = plot.marker(label);
    return marker && gui_test::near(marker->value, at);
}

// ================= the page alone =================

class ReadingsPage : public ::testing::Test {
protected:
    void SetUp() override { page = std::make_unique<T_MeterRdWidget>(nullptr, &log); }

    void TearDown() override
    {
        page.reset();
        T_BaseWidget::reset();
    }

    void inform(const QString& unit, T_MeterScript script, int tab)
    {
        page->script_has_result(unit, script, page.get(), QVariant(tab));
    }

    void show(const QString& unit, E_MeterPhase phase = C_MPh_Phases, E_UnitState state = C_UnitState_Idle)
    {
        page->fill(unit, state, C_TOC_Configurator, C_Prot_DLMS, phase);
    }

    Korvel::System::TLog log{64, L"Приложение"};
    std::unique_ptr<T_MeterRdWidget> page;
};

// A tariff value takes the cell of its tariff number, one without a number (-1) the cell of its position;
// phases 1 to 3 go to their columns, any other phase nowhere. A cell whose value the meter refused shows the
// refusal, one without a value asked "-".
TEST_F(ReadingsPage, NumbersToCells)
{
    struct Case {
        const char* name;
        T_MeterRdWidget::E_ReadingsTab tab;
        std::vector<T_MeterValue_Scaled> values;
        QString cells; // total and tariffs 1 to 4, or L1 to L3
    };
    using T_Tab = T_MeterRdWidget::E_ReadingsTab;
    constexpr T_Tab tariff = T_MeterRdWidget::C_RdTab_Tariff;
    constexpr T_Tab phases = T_MeterRdWidget::C_RdTab_Phases;
    const Case cases[] = {
        {"tariffs 0 to 4", tariff,
         {numbered(10, 0), numbered(1, 1), numbered(2, 2), numbered(3, 3), numbered(4, 4)},
         "10.000|1.000|2.000|3.000|4.000"},
        {"tariffs 1 and 2", tariff, {numbered(1, 1), numbered(2, 2)}, "-|1.000|2.000|-|-"},
        {"a bad tariff value", tariff,
         {numbered(10, 0), numbered(1, 1), numbered(2, 2, false), numbered(3, 3), numbered(4, 4)},
         "10.000|1.000|" + denied_txt + "|3.000|4.000"},
        {"a tariff value not asked", tariff, {numbered(10, 0), T_MeterValue_Scaled()}, "10.000|-|-|-|-"},
        {"no tariff numbers: by position", tariff, {numbered(10, -1), numbered(1, -1), numbered(2, -1)},
         "10.000|1.000|2.000|-|-"},
        {"a tariff without a column", tariff, {numbered(5, 5), numbered(4, 4)}, "-|-|-|-|4.000"},
        {"a later value of the same tariff", tariff, {numbered(1, 1), numbered(7, 1)}, "-|7.000|-|-|-"},
        {"no tariff value", tariff, {}, "-|-|-|-|-"},
        {"phase 0 ignored", phases, {numbered(9, 0), numbered(1, 1), numbered(2, 2), numbered(3, 3)},
         "1.000|2.000|3.000"},
        {"phases out of order", phases, {numbered(3, 3), numbered(1, 1), numbered(2, 2)}, "1.000|2.000|3.000"},
        {"one phase known", phases, {numbered(1, 1), numbered(2, 2, false), numbered(3, 3, false)},
         "1.000|" + denied_txt + "|" + denied_txt},
        {"phase 4 ignored", phases, {numbered(4, 4)}, "-|-|-"},
    };
    show("U");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page_tabs(page.get())->setCurrentIndex(c.tab);
        inform("U",
               readings([&](T_ScriptCmd_GetCurReading& cmd) {
                   auto& groups = c.tab == tariff ? cmd.TarifValues : cmd.PhasesValues;
                   (c.tab == tariff ? cmd.ReadMode_ByTarif : cmd.ReadMode_ByPhases) = 1;
                   groups.push_back(group_of(L"Напряжение", c.values));
               }),
               c.tab);
        EXPECT_EQ(table_shown_rows(page.get(), c.tab == tariff ? "tariff_table" : "phase_tariff_table"),
                  QStringList{"Напряжение, В|" + c.cells});
    }
}

// Network values and other registers each make a row with code, name, value and unit, a refused one with its
// refusal and no unit.
// Power shows in kW under the kilo view, in W without it, redrawn when the view changes.
TEST_F(ReadingsPage, MeasuredValuesUnderTheDataView)
{
    const std::vector<T_MeterValue_Scaled> values{
        measured(L"1.0.1.7.0.255", L"Активная мощность", 1200, scaler_with(Korvel::Elmeter::C_COSEM_Unit_Watt, -1)),
        measured(L"1.0.12.7.0.255", L"Напряжение", 230.1, scaler_with(Korvel::Elmeter::C_COSEM_Unit_Voltage, -1),
                 false),
        measured(L"1.0.14.7.0.255", L"Частота", 50.01, scaler_with(Korvel::Elmeter::C_COSEM_Unit_Hertz, -2)),
    };
    show("U");
    inform("U", network(values), T_MeterRdWidget::C_RdTab_MainParam);
    inform("U",
           readings([&](T_ScriptCmd_GetCurReading& cmd) {
               cmd.ReadMode_Other = 1;
               cmd.OtherValues = values;
           }),
           T_MeterRdWidget::C_RdTab_OtherRegisters);

    T_DataViewCustomStruct plain;
    plain.val_view.e_val_view = T_DataViewCustomStructAction::C_ValView_NoConvert;
    for (const char* name : {"main_param_table", "other_registers_table"}) {
        SCOPED_TRACE(name);
        T_BaseWidget::reset();
        page->redraw();
        EXPECT_EQ(table_shown_rows(page.get(), name),
                  (QStringList{"1.0.1.7.0.255|Активная мощность|1.200|кВт", "1.0.12.7.0.255|Напряжение|" + denied_txt + "|",
                               "1.0.14.7.0.255|Частота|50.010|Гц"}));
        T_BaseWidget::init(plain);
        page->redraw();
        EXPECT_EQ(table_shown_rows(page.get(), name),
                  (QStringList{"1.0.1.7.0.255|Активная мощность|1200.000|Вт",
                               "1.0.12.7.0.255|Напряжение|" + denied_txt + "|", "1.0.14.7.0.255|Частота|50.010|Гц"}));
    }
}

// Other data objects: a copy of each one asked with its code, full name and text (a quality code in words, the
// refusal of one refused); one not asked is left out.
TEST_F(ReadingsPage, OtherObjectsAsRead)
{
    T_MeterScript script = readings([](T_ScriptCmd_GetCurReading& cmd) {
        cmd.ReadMode_OtherData = 1;
        cmd.OtherData.resize(3);
        cmd.OtherData[0].Set_Tag(Korvel::Elmeter::C_MVT_UInt);
        cmd.OtherData[0].Get_UInt()->SetGood(3);
        cmd.OtherData[0].Get()->SourceCosemObject.Obis = TObis(L"0.0.96.5.1.255");
        cmd.OtherData[0].Get()->ObjectName_Full = L"Качество сети";
        cmd.OtherData[1].Set_Tag(Korvel::Elmeter::C_MVT_UInt);
        cmd.OtherData[1].Get()->SetBad(Korvel::System::C_ERC_DLMS_Type);
        cmd.OtherData[1].Get()->SourceCosemObject.Obis = TObis(L"0.0.96.2.7.255");
    });
    show("U");
    page_tabs(page.get())->setCurrentIndex(T_MeterRdWidget::C_RdTab_OtherObjects);
    inform("U", script, T_MeterRdWidget::C_RdTab_OtherObjects);
    EXPECT_EQ(table_shown_rows(page.get(), "other_objects_table"),
              (QStringList{"0.0.96.5.1.255|Качество сети|"
                           "Отклонение от номинала: Напряжение больше 10%, частота больше 0.4 Гц",
                           "0.0.96.2.7.255||Ошибка: Ошибка типа данных"}));
}

// The shown tab says in one line what its last read did not give: how many values, a few of their codes and the
// meter's answer, each answer counted when there are several. A value sent in a form not taken is no refusal of
// the meter's, one not asked none at all; another tab's read says nothing here.
TEST_F(ReadingsPage, TheLineOfRefusals)
{
    using namespace Korvel::System;
    struct Case {
        const char* name;
        std::vector<T_MeterValue_Scaled> values;
        QString line;
    };
    T_MeterValue_Scaled malformed = refused(L"1.0.14.7.0.255", C_ERC_Convert);
    T_MeterValue_Scaled not_asked;
    not_asked.SourceCosemObject.Obis = TObis(L"1.0.9.7.0.255");
    const Case cases[] = {
        {"one refused", {refused(L"1.0.12.7.0.255", C_ERC_DLMS_ObjectUndefined)},
         "Счётчик не дал 1 значения: 1.0.12.7.0.255 — ответ «Объект не определён»."},
        {"two answers",
         {refused(L"1.0.12.7.0.255", C_ERC_DLMS_ObjectUndefined), refused(L"1.0.13.7.0.255", C_ERC_DLMS_AccesDenied),
          measured(L"1.0.14.7.0.255", L"Частота", 50, scaler_with(Korvel::Elmeter::C_COSEM_Unit_Hertz, -2)),
          refused(L"1.0.1.7.0.255", C_ERC_DLMS_ObjectUndefined), refused(L"1.0.3.7.0.255", C_ERC_DLMS_Unavailable)},
         "Счётчик не дал 4 значений: 1.0.12.7.0.255, 1.0.13.7.0.255 и ещё 2 — ответы "
         "«Объект не определён» (2), «Запрос на чтение/запись отклонён» (1), «Объект недоступен» (1)."},
        {"eleven", refused_many(11, C_ERC_DLMS_ObjectUndefined),
         "Счётчик не дал 11 значений: 1.0.12.7.0.255, 1.0.12.7.1.255 и ещё 9 — ответ "
         "«Объект не определён»."},
        {"twenty-one", refused_many(21, C_ERC_DLMS_AccesDenied),
         "Счётчик не дал 21 значения: 1.0.12.7.0.255, 1.0.12.7.1.255 и ещё 19 — ответ "
         "«Запрос на чтение/запись отклонён»."},
        {"a form not taken, one not asked", {malformed, not_asked}, QString()},
    };
    show("U");
    page_tabs(page.get())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inform("U", network(c.values), T_MeterRdWidget::C_RdTab_MainParam);
        EXPECT_EQ(refusal_line(page.get()), c.line);
    }
    inform("U", network(refused_many(2, C_ERC_DLMS_ObjectUndefined)), T_MeterRdWidget::C_RdTab_MainParam);
    page_tabs(page.get())->setCurrentIndex(T_MeterRdWidget::C_RdTab_Tariff);
    EXPECT_EQ(refusal_line(page.get()), QString());
    page_tabs(page.get())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    EXPECT_FALSE(refusal_line(page.get()).isEmpty());
}

// "Обновить" asks for the current tab's group only, for the shown unit, with the tab as the request's info.
TEST_F(ReadingsPage, EachTabAsksForItsGroup)
{
    QStringList requests;
    QObject::connect(page.get(), &T_MeterRdWidget::has_script_request,
                     [&](const QString& unit, T_MeterScript* script, QWidget* waiter, QVariant info) {
                         EXPECT_EQ(script->GetItemOnIndex(1), nullptr);
                         EXPECT_EQ(waiter, page.get());
                         requests << unit + '|' + request_line(*script, info);
                     });
    EXPECT_EQ(reading_buttons(page.get()), "0 0 -") << "no unit shown yet";
    show("U");
    for (int tab = 0; tab < T_MeterRdWidget::C_RdTab_Count; ++tab) {
        page_tabs(page.get())->setCurrentIndex(tab);
        reading_button(page.get(), "update_button")->click();
    }
    EXPECT_EQ(requests,
              (QStringList{"U|0|100000", "U|1|010000", "U|2|001000", "U|3|000100", "U|4|000010"}));
}

// Results are kept per unit and group: another unit's waits for its fill, another tab's for the switch; a
// failed script keeps what was shown; a unit added again starts empty, a removed one has nothing.
TEST_F(ReadingsPage, ResultsAreKeptPerUnitAndTab)
{
    const T_DLMS_Scaler volt = scaler_with(Korvel::Elmeter::C_COSEM_Unit_Voltage, -1);
    const auto registers = [&](double value) {
        return readings([&](T_ScriptCmd_GetCurReading& cmd) {
            cmd.ReadMode_Other = 1;
            cmd.OtherValues = {measured(L"1.0.12.7.0.255", L"Напряжение", value, volt)};
        });
    };
    show("A");
    inform("A", registers(21), T_MeterRdWidget::C_RdTab_OtherRegisters);
    EXPECT_TRUE(table_shown_rows(page.get(), "other_registers_table").isEmpty()) << "tab 0 is shown";
    page_tabs(page.get())->setCurrentIndex(T_MeterRdWidget::C_RdTab_OtherRegisters);
    EXPECT_EQ(table_shown_rows(page.get(), "other_registers_table"), QStringList{"1.0.12.7.0.255|Напряжение|21.000|В"});

    inform("B", registers(35), T_MeterRdWidget::C_RdTab_OtherRegisters);
    EXPECT_EQ(table_shown_rows(page.get(), "other_registers_table").value(0).section('|', 2, 2), "21.000");
    show("B");
    EXPECT_EQ(table_shown_rows(page.get(), "other_registers_table").value(0).section('|', 2, 2), "35.000");

    T_MeterScript failed = registers(99);
    failed.Result = false;
    inform("B", failed, T_MeterRdWidget::C_RdTab_OtherRegisters);
    EXPECT_EQ(table_shown_rows(page.get(), "other_registers_table").value(0).section('|', 2, 2), "35.000");

    page->add_unit("B");
    show("B");
    EXPECT_TRUE(table_shown_rows(page.get(), "other_registers_table").isEmpty());
    show("A");
    page->rm_unit("A");
    page->redraw();
    EXPECT_TRUE(table_shown_rows(page.get(), "other_registers_table").isEmpty());
}

// Phase kind 0 disables the per-phase tab and keeps the diagram button hidden; the next unit of kind 1 has the
// tab again and the button on the network tab only. A unit shown again keeps the kind it came with.
TEST_F(ReadingsPage, PhaseKindDecidesThePhaseTabAndTheDiagramButton)
{
    QTabWidget* tab_widget = page_tabs(page.get());
    EXPECT_EQ(tab_widget->currentIndex(), 0);
    EXPECT_EQ(reading_buttons(page.get()), "0 0 -");

    tab_widget->setCurrentIndex(T_MeterRdWidget::C_RdTab_Phases);
    show("single", C_MPh_NoPhases);
    EXPECT_FALSE(tab_widget->isTabEnabled(T_MeterRdWidget::C_RdTab_Phases));
    EXPECT_NE(tab_widget->currentIndex(), T_MeterRdWidget::C_RdTab_Phases);
    tab_widget->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    EXPECT_EQ(reading_buttons(page.get()), "1 0 -");

    show("three", C_MPh_Phases);
    EXPECT_TRUE(tab_widget->isTabEnabled(T_MeterRdWidget::C_RdTab_Phases));
    EXPECT_EQ(reading_buttons(page.get()), "1 0 vd");
    for (int tab : {0, 1, 3, 4}) {
        tab_widget->setCurrentIndex(tab);
        EXPECT_EQ(reading_buttons(page.get()), "1 0 -") << tab;
    }
    tab_widget->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    show("three", C_MPh_NoPhases);
    EXPECT_TRUE(tab_widget->isTabEnabled(T_MeterRdWidget::C_RdTab_Phases)) << "the same unit keeps its kind";
    EXPECT_EQ(reading_buttons(page.get()), "1 0 vd");
}

// The buttons follow the shown unit's state only; the diagram button stays as it was; cancel names the unit.
TEST_F(ReadingsPage, ButtonsFollowTheShownUnit)
{
    QStringList cancels;
    QObject::connect(page.get(), &T_MeterRdWidget::cancel_has_state,
                     [&](const QString& unit, bool cancel, QWidget* widget) {
                         cancels << QString("%1|%2|%3").arg(unit).arg(cancel).arg(widget == page.get());
                     });
    page_tabs(page.get())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    show("U");
    EXPECT_EQ(reading_buttons(page.get()), "1 0 vd");
    page->unit_has_state("U", C_UnitState_Script);
    EXPECT_EQ(reading_buttons(page.get()), "0 1 vd");
    page->unit_has_state("V", C_UnitState_Idle);
    EXPECT_EQ(reading_buttons(page.get()), "0 1 vd") << "another unit's state";
    reading_button(page.get(), "cancel_button")->click();
    page->unit_has_state("U", C_UnitState_Idle);
    EXPECT_EQ(reading_buttons(page.get()), "1 0 vd");
    show("V", C_MPh_Phases, C_UnitState_Script);
    EXPECT_EQ(reading_buttons(page.get()), "0 1 vd") << "the state the unit is shown with";
    EXPECT_EQ(cancels, QStringList{"U|1|1"});
}

// Each code of the diagram fills its member; an angle with a counterpart makes 360 with it; anything else, or
// a value that is no number, changes nothing.
TEST_F(ReadingsPage, DiagramCodesToMembers)
{
    struct Case {
        QString code;
        QVariant value;
        QString data; // u1u2 u2u3 u3u1 i1u1 i2u2 i3u3 u1u3 u1i1 u2i2 u3i3 | cos tan active reactive
    };
    const Case cases[] = {
        {"1.0.81.7.10.255", 120.0, "120 0 0 0 0 0 0 0 0 0|0 0 0 0"},
        {"1.0.81.7.21.255", 240.0, "0 240 0 0 0 0 0 0 0 0|0 0 0 0"},
        {"1.0.81.7.2.255", 100.0, "0 0 100 0 0 0 260 0 0 0|0 0 0 0"},
        {"1.0.81.7.4.255", 30.0, "0 0 0 30 0 0 0 330 0 0|0 0 0 0"},
        {"1.0.81.7.15.255", 31.0, "0 0 0 0 31 0 0 0 329 0|0 0 0 0"},
        {"1.0.81.7.26.255", 32.0, "0 0 0 0 0 32 0 0 0 328|0 0 0 0"},
        {"1.0.81.7.20.255", 260.0, "0 0 100 0 0 0 260 0 0 0|0 0 0 0"},
        {"1.0.81.7.40.255", 330.0, "0 0 0 30 0 0 0 330 0 0|0 0 0 0"},
        {"1.0.81.7.51.255", 329.0, "0 0 0 0 31 0 0 0 329 0|0 0 0 0"},
        {"1.0.81.7.62.255", 328.0, "0 0 0 0 0 32 0 0 0 328|0 0 0 0"},
        {"1.0.13.7.0.255", 0.5, "0 0 0 0 0 0 0 0 0 0|0.5 0 0 0"},
        {"1.0.131.7.0.255", 1.732, "0 0 0 0 0 0 0 0 0 0|0 1.732 0 0"},
        {"1.0.1.7.0.255", -1200.0, "0 0 0 0 0 0 0 0 0 0|0 0 -1200 0"},
        {"1.0.3.7.0.255", 500.0, "0 0 0 0 0 0 0 0 0 0|0 0 0 500"},
        {"1.0.12.7.0.255", 230.0, "0 0 0 0 0 0 0 0 0 0|0 0 0 0"},
        {"1.0.81.7.10.255", QVariant(), "0 0 0 0 0 0 0 0 0 0|0 0 0 0"},
        {"1.0.81.7.10.255", QString("abc"), "0 0 0 0 0 0 0 0 0 0|0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        T_DiagramData data;
        T_PowerData power;
        T_UniValMeasureObject row;
        row.logical_name = c.code;
        row.value = c.value;
        T_MeterRdWidget::check_log_name(data, power, row);
        QStringList angles;
        for (double angle : {data.u1u2, data.u2u3, data.u3u1, data.i1u1, data.i2u2, data.i3u3, data.u1u3, data.u1i1,
                             data.u2i2, data.u3i3})
            angles << QString::number(angle);
        QStringList powers;
        for (double value : {power.cos_phi, power.tan_phi, power.active_power, power.reactive_power})
            powers << QString::number(value);
        EXPECT_EQ(angles.join(' ') + '|' + powers.join(' '), c.data);
    }
}

// Without network results the diagram button says so; an empty list (the unit added again) opens diagrams that
// say, in place of a drawing, that they have no data and which codes they lack.
TEST_F(ReadingsPage, DiagramWithoutAndWithEmptyResults)
{
    page_tabs(page.get())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    show("U");
    {
        ModalSeen seen;
        reading_button(page.get(), "vd_button")->click();
        EXPECT_EQ(seen.text, no_data_txt);
        EXPECT_EQ(seen.title, "Сообщение");
    }
    inform("U", network({}), T_MeterRdWidget::C_RdTab_MainParam);
    page->add_unit("U");
    {
        ModalSeen seen;
        reading_button(page.get(), "vd_button")->click();
        ASSERT_TRUE(seen.answered());
        EXPECT_EQ(seen.cv.texts, QStringList{"Нет данных для векторной диаграммы: 1.0.81.7.10.255, 1.0.81.7.21.255 и "
                                            "ещё 3 — нет среди прочитанных."});
        EXPECT_EQ(seen.power.texts, QStringList{"Нет данных для диаграммы мощности: 1.0.13.7.0.255, 1.0.131.7.0.255 и "
                                               "ещё 2 — нет среди прочитанных."});
        EXPECT_TRUE(seen.cv.curves.empty());
        EXPECT_TRUE(seen.power.curves.empty());
        EXPECT_TRUE(seen.power.markers.empty());
    }
}

// A diagram lacking one of its entries is not drawn with a made-up value: the phasors without one current's
// angle, the triangle without the sign of the reactive power, each say what they lack and the meter's answer.
TEST_F(ReadingsPage, ADiagramLackingAnEntrySaysWhich)
{
    const T_DLMS_Scaler degree = scaler_with(Korvel::Elmeter::C_COSEM_Unit_Degree, 0);
    std::vector<T_MeterValue_Scaled> values;
    for (const wchar_t* angle : {L"1.0.81.7.10.255", L"1.0.81.7.21.255", L"1.0.81.7.4.255", L"1.0.81.7.15.255"})
        values.push_back(measured(angle, L"", 120, degree));
    values.push_back(refused(L"1.0.81.7.26.255", Korvel::System::C_ERC_DLMS_AccesDenied));
    for (const wchar_t* power : {L"1.0.13.7.0.255", L"1.0.131.7.0.255", L"1.0.1.7.0.255"})
        values.push_back(measured(power, L"", 0.5, scaler_with(Korvel::Elmeter::C_COSEM_Unit_Count, 0)));
    page_tabs(page.get())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    show("U");
    inform("U", network(values), T_MeterRdWidget::C_RdTab_MainParam);
    ModalSeen seen;
    reading_button(page.get(), "vd_button")->click();
    ASSERT_TRUE(seen.answered());
    EXPECT_EQ(seen.cv.texts, QStringList{"Нет данных для векторной диаграммы: 1.0.81.7.26.255 — ответ "
                                        "«Запрос на чтение/запись отклонён»."});
    EXPECT_EQ(seen.power.texts,
              QStringList{"Нет данных для диаграммы мощности: 1.0.3.7.0.255 — нет среди прочитанных."});
    EXPECT_TRUE(seen.cv.labels().isEmpty());
    EXPECT_TRUE(seen.power.labels().isEmpty());
}

// ================= through the frame, on the test meter =================

using Korvel::Test::T_AxdrWriter;

// A register of the test meter with the value, scaler and unit given.
void set_register(Korvel::Test::T_DlmsTestMeter& meter, const std::string& obis, uint32_t raw, int8_t scaler,
                  uint8_t unit)
{
    meter.AddObject(3, obis, 2, T_AxdrWriter().DoubleLongUnsigned(raw).Bytes());
    meter.AddObject(3, obis, 3, T_AxdrWriter().Structure(2).Integer(scaler).Enum(unit).Bytes());
}

double scaled(const std::string& obis)
{
    return Korvel::Test::TestMeter_RegisterRaw(obis) * std::pow(10.0, Korvel::Test::TestMeter_RegisterScaler(obis));
}

// Three decimals, the kilo view on.
QString kilo_text(const std::string& obis)
{
    return QString::number(scaled(obis) / 1000, 'f', 3);
}

class ReadingsPageOnMeter : public gui_test::FrameOnMeter {
protected:
    // The meter furnished, the unit shown on the readings page.
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        ASSERT_TRUE(gui_test::furnish_reference_files());
        furnish(meter.meter);
        unit = connected(meter);
        ASSERT_FALSE(unit.isEmpty());
        frame->fill(unit, C_TabMode_Read, 1, C_TOC_Public, C_Prot_DLMS, C_MPh_Phases);
        QObject::connect(page(), &T_MeterRdWidget::has_script_request,
                         [this](const QString&, T_MeterScript* script, QWidget*, QVariant info) {
                             masks << request_line(*script, info);
                         });
    }

    // The meter's current readings, its active energy 150 kWh in total and 160 to 190 kWh by tariff, its
    // active power 1200 W, its phases 120° apart with each current 30° behind its voltage, power factor 0.5.
    virtual void furnish(Korvel::Test::T_DlmsTestMeter& objects)
    {
        Korvel::Test::TestMeter_AddCurrentReadings(objects);
        for (uint32_t tariff = 0; tariff <= 4; ++tariff)
            set_register(objects, "1.0.1.8." + std::to_string(tariff) + ".255", 1500000 + tariff * 100000, -1, 30);
        set_register(objects, "1.0.1.7.0.255", 12000, -1, 27);
        set_register(objects, "1.0.3.7.0.255", 5000, -1, 29);
        set_register(objects, "1.0.13.7.0.255", 500, -3, 255);
        set_register(objects, "1.0.131.7.0.255", 1732, -3, 255);
        for (const char* angle : {"1.0.81.7.10.255", "1.0.81.7.21.255", "1.0.81.7.2.255"})
            set_register(objects, angle, 1200, -1, 8);
        for (const char* angle : {"1.0.81.7.4.255", "1.0.81.7.15.255", "1.0.81.7.26.255"})
            set_register(objects, angle, 300, -1, 8);
    }

    T_MeterRdWidget* page() const { return read().mtr_rd_widget; }

    // "Обновить" on the tab; true once the unit is idle again.
    bool update(int tab)
    {
        page_tabs(page())->setCurrentIndex(tab);
        reading_button(page(), "update_button")->click();
        return gui_test::wait_until([&] { return frame->get_unit_state(unit) == C_UnitState_Idle; });
    }

    gui_test::T_MeterOnTcp meter;
    QString unit;
    QStringList masks; // the tab and read modes of each request, as the page sent it
};

// Each tab's "Обновить" reads its own group and fills its table with the meter's registers, named from the
// reference files, in kilo units where they apply.
TEST_F(ReadingsPageOnMeter, EachTabReadsItsGroup)
{
    for (int tab = 0; tab < T_MeterRdWidget::C_RdTab_Count; ++tab)
        ASSERT_TRUE(update(tab)) << tab;
    EXPECT_EQ(masks, (QStringList{"0|100000", "1|010000", "2|001000", "3|000100", "4|000010"}));
    EXPECT_TRUE(dialogs.seen.empty());

    const QStringList tariff = table_shown_rows(page(), "tariff_table");
    ASSERT_EQ(tariff.size(), 14);
    EXPECT_EQ(tariff[1], "Активная энергия, импорт, кВт·ч|150.000|160.000|170.000|180.000|190.000");
    EXPECT_EQ(tariff[2].section('|', 1, 1), kilo_text("1.0.2.8.0.255"));

    const QStringList phases = table_shown_rows(page(), "phase_tariff_table");
    ASSERT_EQ(phases.size(), 28);
    EXPECT_TRUE(phases[0].startsWith("Положительное отклонение фазного напряжения, %")) << phases[0].toStdString();
    for (const QString& row : phases)
        EXPECT_TRUE(row.endsWith('|' + not_supported_txt + '|' + not_supported_txt))
            << "the meter has one phase: " << row.toStdString();

    const QStringList net = table_shown_rows(page(), "main_param_table");
    ASSERT_EQ(net.size(), 24);
    const auto row_of = [&net](const QString& code) {
        return net.filter(QRegularExpression('^' + QRegularExpression::escape(code) + "\\|"));
    };
    EXPECT_EQ(row_of("1.0.1.7.0.255"), QStringList{"1.0.1.7.0.255|Активная мощность|1.200|кВт"});
    EXPECT_EQ(row_of("1.0.14.7.0.255"),
              QStringList{"1.0.14.7.0.255|Частота сети|" + QString::number(scaled("1.0.14.7.0.255"), 'f', 3) + "|Гц"});

    const QStringList others = table_shown_rows(page(), "other_registers_table");
    ASSERT_EQ(others.size(), 37);
    EXPECT_EQ(others[0].section('|', 0, 0), "0.0.96.9.0.255");

    const QStringList objects = table_shown_rows(page(), "other_objects_table");
    EXPECT_EQ(objects.size(), 12) << "the meter knows three, the rest shown not supported";
    QStringList given;
    QStringList codes;
    for (const QString& row : objects)
        if (row.section('|', 2) != not_supported_txt) {
            given << row;
            codes << row.section('|', 0, 0);
        }
    ASSERT_EQ(codes, (QStringList{"0.0.96.5.1.255", "0.0.96.2.7.255", "0.0.96.51.0.255"}));
    EXPECT_EQ(given[0].section('|', 2), "Отклонение от номинала: Напряжение больше 10%, частота больше 0.4 Гц")
        << "the meter's 3 in words";
    EXPECT_EQ(given[1].section('|', 1, 1), "Дата последнего активирования календаря");

    frame->resize(900, 640);
    frame->show();
    frame->set_tab_visible(C_TabMode_Read, true);
    frame->set_child_tab_visible(C_TabMode_Read, 1, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    page_tabs(page())->setCurrentIndex(T_MeterRdWidget::C_RdTab_Tariff);
    EXPECT_TRUE(page()->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-readings-page.png")));
    page_tabs(page())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    EXPECT_TRUE(page()->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-readings-network.png")));
}

// A result for the other registers that comes while the tariff tab is shown is kept and shown on switching.
TEST_F(ReadingsPageOnMeter, AResultForAnotherTabShowsOnSwitching)
{
    page_tabs(page())->setCurrentIndex(T_MeterRdWidget::C_RdTab_OtherRegisters);
    reading_button(page(), "update_button")->click();
    page_tabs(page())->setCurrentIndex(T_MeterRdWidget::C_RdTab_Tariff);
    ASSERT_TRUE(gui_test::wait_until([&] { return frame->get_unit_state(unit) == C_UnitState_Idle; }));
    EXPECT_TRUE(table_shown_rows(page(), "other_registers_table").isEmpty());
    page_tabs(page())->setCurrentIndex(T_MeterRdWidget::C_RdTab_OtherRegisters);
    EXPECT_EQ(table_shown_rows(page(), "other_registers_table").size(), 37);
}

// The diagram: without network results a message; with them the meter's angles and power factor.
TEST_F(ReadingsPageOnMeter, TheDiagramOfTheMetersNetwork)
{
    page_tabs(page())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    {
        ModalSeen seen;
        reading_button(page(), "vd_button")->click();
        EXPECT_EQ(seen.text, no_data_txt);
    }
    ASSERT_TRUE(update(T_MeterRdWidget::C_RdTab_MainParam));
    ModalSeen seen;
    seen.on_diagram = [](T_DiagramDialog& dialog) {
        dialog.resize(900, 450);
        QTest::qWait(50);
        EXPECT_TRUE(dialog.grab().save(QDir(TestPath_ShotDir()).filePath("ovra-readings-diagram.png")));
    };
    reading_button(page(), "vd_button")->click();
    ASSERT_TRUE(seen.answered());
    // Ua up, Ub and Uc 120° on each; every current 30° behind its voltage.
    EXPECT_TRUE(label_at(seen.cv, "Ua", polar_point(1100, 90)));
    EXPECT_TRUE(label_at(seen.cv, "Ub", polar_point(1100, 210)));
    EXPECT_TRUE(label_at(seen.cv, "Uc", polar_point(1100, 330)));
    EXPECT_TRUE(label_at(seen.cv, "Ia", polar_point(600, 60)));
    EXPECT_TRUE(label_at(seen.cv, "Ib", polar_point(600, 180)));
    EXPECT_TRUE(label_at(seen.cv, "Ic", polar_point(600, 300)));
    // Power factor 0.5, both powers positive: the triangle in the first quadrant on a circle of radius 2000.
    EXPECT_TRUE(label_at(seen.power, "P", {500, 100}));
    EXPECT_TRUE(label_at(seen.power, "Q", {1100, 866}));
    EXPECT_TRUE(label_at(seen.power, "S", {500, 966}));
    EXPECT_TRUE(label_at(seen.power, "I", {1600, 1600}));
}

// While the shown unit's script runs, "Обновить" is off and "Отменить" on, the diagram button unchanged;
// another unit's script changes nothing; a cancel ends with the frame's dialog of a user cancel.
TEST_F(ReadingsPageOnMeter, AScriptRunningAndItsCancel)
{
    gui_test::T_MeterOnTcp other(engine_test::IdentificationOf("0044777777", "ZRCOVRA1010044777777"));
    const QString second = connected(other);
    ASSERT_FALSE(second.isEmpty());
    page_tabs(page())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    ASSERT_TRUE(update(T_MeterRdWidget::C_RdTab_MainParam));
    const QStringList before = table_shown_rows(page(), "main_param_table");
    EXPECT_EQ(reading_buttons(page()), "1 0 vd");

    other.meter.HoldClockReads();
    T_MeterScript clock;
    clock.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock);
    emit page()->has_script_request(second, &clock, page(), QVariant());
    ASSERT_TRUE(other.meter.AwaitHeld());
    EXPECT_EQ(reading_buttons(page()), "1 0 vd") << "another unit's script";
    other.meter.Release();
    ASSERT_TRUE(gui_test::wait_until([&] { return frame->get_unit_state(second) == C_UnitState_Idle; }));

    meter.meter.HoldRequests("GET 3 1.0.12.7.0.255 2");
    reading_button(page(), "update_button")->click();
    ASSERT_TRUE(meter.meter.AwaitHeld());
    EXPECT_EQ(reading_buttons(page()), "0 1 vd");
    reading_button(page(), "cancel_button")->click();
    meter.meter.Release();
    ASSERT_TRUE(gui_test::wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_EQ(dialogs.seen[0].title, "Устройство: \n" + unit);
    EXPECT_TRUE(dialogs.seen[0].add.contains("Операция прервана пользователем")) << dialogs.seen[0].add.toStdString();
    EXPECT_EQ(reading_buttons(page()), "1 0 vd");
    EXPECT_EQ(table_shown_rows(page(), "main_param_table"), before);
}

// ================= through the frame, on a meter that has none of the readings =================

// A meter of another make: it knows none of the current readings' objects, and two it has it denies the
// client: tariff 1 of the active energy imported and the angle between the first two voltages.
class ReadingsPageOnRefusingMeter : public ReadingsPageOnMeter {
protected:
    void furnish(Korvel::Test::T_DlmsTestMeter& objects) override
    {
        for (const char* obis : {"1.0.1.8.1.255", "1.0.81.7.10.255"})
            objects.AddObject(3, obis, 2, T_AxdrWriter().DoubleLongUnsigned(1).Bytes(), {{}, {}});
    }
};

// The texts of the value cells, counted: columns first to last of every row.
QMap<QString, int> value_cells(QWidget* page, const char* table, int first, int last)
{
    QMap<QString, int> counted;
    for (const QString& row : table_shown_rows(page, table))
        for (int column = first; column <= last; ++column)
            ++counted[row.section('|', column, column)];
    return counted;
}

// Every value the meter refused shows its refusal, none "-"; each tab says in one line how many values the meter
// did not give, names a few and gives its answers; so does the network tab, which has nothing else to show. The
// vector diagram says in place of each drawing that it has no data, and why.
TEST_F(ReadingsPageOnRefusingMeter, EachTabTellsWhatTheMeterDidNotGive)
{
    struct Case {
        T_MeterRdWidget::E_ReadingsTab tab;
        const char* table;
        int first; // the value columns
        int last;
        QMap<QString, int> cells;
        QString line;
    };
    const Case cases[] = {
        {T_MeterRdWidget::C_RdTab_Tariff, "tariff_table", 1, 5, {{not_supported_txt, 69}, {denied_txt, 1}},
         "Счётчик не дал 70 значений: 1.0.15.8.0.255, 1.0.15.8.1.255 и ещё 68 — ответы "
         "«Объект не определён» (69), «Запрос на чтение/запись отклонён» (1)."},
        {T_MeterRdWidget::C_RdTab_Phases, "phase_tariff_table", 1, 3, {{not_supported_txt, 84}},
         "Счётчик не дал 84 значений: 1.0.32.128.0.255, 1.0.52.128.0.255 и ещё 82 — ответ «Объект "
         "не определён»."},
        {T_MeterRdWidget::C_RdTab_MainParam, "main_param_table", 2, 2, {{not_supported_txt, 23}, {denied_txt, 1}},
         "Счётчик не дал 24 значений: 1.0.14.130.0.255, 1.0.91.7.0.255 и ещё 22 — ответы "
         "«Объект не определён» (23), «Запрос на чтение/запись отклонён» (1)."},
        {T_MeterRdWidget::C_RdTab_OtherRegisters, "other_registers_table", 2, 2, {{not_supported_txt, 37}},
         "Счётчик не дал 37 значений: 0.0.96.9.0.255, 1.0.1.29.0.255 и ещё 35 — ответ "
         "«Объект не определён»."},
        {T_MeterRdWidget::C_RdTab_OtherObjects, "other_objects_table", 2, 2, {{not_supported_txt, 12}},
         "Счётчик не дал 12 значений: 0.0.96.5.1.255, 0.0.96.2.5.255 и ещё 10 — ответ "
         "«Объект не определён»."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(update(c.tab));
        EXPECT_EQ(value_cells(page(), c.table, c.first, c.last), c.cells);
        EXPECT_EQ(refusal_line(page()), c.line);
    }
    EXPECT_TRUE(dialogs.seen.empty());

    page_tabs(page())->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    ModalSeen seen;
    reading_button(page(), "vd_button")->click();
    ASSERT_TRUE(seen.answered());
    EXPECT_EQ(seen.cv.texts, QStringList{"Нет данных для векторной диаграммы: 1.0.81.7.10.255, 1.0.81.7.21.255 и ещё "
                                        "3 — ответы «Запрос на чтение/запись отклонён» (1), «Объект не "
                                        "определён» (4)."});
    EXPECT_EQ(seen.power.texts, QStringList{"Нет данных для диаграммы мощности: 1.0.13.7.0.255, 1.0.131.7.0.255 и ещё "
                                           "2 — ответ «Объект не определён»."});
    EXPECT_TRUE(seen.cv.curves.empty());
    EXPECT_TRUE(seen.power.curves.empty());
}

} // namespace
