/*
 * Tests the quality-threshold dialog and `get_divisor`, finding the dialog's widgets by object
 * name. Each dialog test builds a `T_MeterValue_QualitySet` with `quality_set` and opens a
 * `T_QualityDialog` on it. `data_view` picks plain units (false) or kilo units (true). The tests
 * then drive the spin boxes and the default check boxes. They check the OK button and warning
 * labels through `state_of`, the editors' ranges and texts, or the set that `get_obj` hands back.
 * The divisor, zero-rule and pause tests also print every outcome, so a run shows the whole table
 * and not just the failures.
 */
#include "gui_fixtures.h"
#include "pages/configuration/configuration_page_fixtures.h"

#include "pages/configuration/t_qualitydialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <iostream>
#include <vector>

using namespace Korvel::GUI;
using gui_test::child;
using gui_test::data_view;
using Korvel::Elmeter::E_ThresoldObjectType;
using Korvel::Elmeter::T_MeterValue_QualitySet;
using Korvel::Elmeter::T_MeterValue_Scaled;

namespace {

// Unit and scaler are set before `SetGood`, so the value is stored as good in that unit. The tests
// expect the editor's decimals to follow the scaler: -1 on voltage gives one decimal, -2 on
// frequency, and 0 on watts shown in kilo gives three.
void present(T_MeterValue_Scaled& value, double read, Korvel::Elmeter::E_COSEM_Unit unit, int8_t scaler)
{
    value.Scaler.Edizm = unit;
    value.Scaler.Scaler = scaler;
    value.SetGood(read);
}

// A set as the engine reads it: the thresholds in the unit, the pause in seconds; a threshold not wanted is
// absent.
T_MeterValue_QualitySet quality_set(E_ThresoldObjectType type, double low, double high, bool with_min = true)
{
    // The defaults equal the read thresholds, so ticking a default box changes nothing unless a
    // test overrides `DefMin`, `DefMax` or `DefTime`. `MinTime` and `MaxTime` give the pause
    // range, 1 to 3600, that the pause tooltip shows.
    T_MeterValue_QualitySet set;
    set.ObjectName_Full = L"Пороги напряжения";
    set.ObjectName_Short = L"Пороги U";
    set.Type = type;
    set.MinVal = low;
    set.MaxVal = high;
    set.DefMin = low;
    set.DefMax = high;
    set.MinTime = 1;
    set.MaxTime = 3600;
    set.DefTime = 60;
    // Passing false marks the minimum as not given, as the power kinds read it; `RangesAndTexts`
    // expects the minimum's label, group and default box to be hidden then.
    if (with_min)
        present(set.MinValue, low, Korvel::Elmeter::C_COSEM_Unit_Voltage, -1);
    else
        set.MinValue.AccessMode_Present = false;
    present(set.MaxValue, high, Korvel::Elmeter::C_COSEM_Unit_Voltage, -1);
    // The pause is read as 60 s, a divisor of 3600, so the kinds that snap the pause still open it
    // at 60.
    present(set.TimeValue, 60, Korvel::Elmeter::C_COSEM_Unit_Second, 0);
    return set;
}

// These helpers look the editors up by object name, so renaming a widget in the dialog breaks
// every test that uses them.
QDoubleSpinBox* min_editor(QDialog& dialog)
{
    return child<QDoubleSpinBox>(&dialog, "min_limit_spin_box");
}

QDoubleSpinBox* max_editor(QDialog& dialog)
{
    return child<QDoubleSpinBox>(&dialog, "max_limit_spin_box");
}

QSpinBox* pause_editor(QDialog& dialog)
{
    return child<QSpinBox>(&dialog, "pause_spin_box");
}

// OK, then the labels shown: "min!" and "max!" the forbidden-value warnings, "off" the switched-off maximum.
QString state_of(QDialog& dialog)
{
    // The parts are joined in a fixed order: the OK state, then "min!", "max!" and "off". The
    // expected strings in `ZeroRulesByKind` must list them in that order, for example "no OK min!
    // max!". `isHidden` is used because the dialog is never shown, and `isVisible` would be false
    // for every child of an unshown window.
    QStringList state;
    state << (child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled() ? "OK"
                                                                                                         : "no OK");
    if (!child<QLabel>(&dialog, "min_no_zero_label")->isHidden())
        state << "min!";
    if (!child<QLabel>(&dialog, "max_no_zero_label")->isHidden())
        state << "max!";
    if (!child<QLabel>(&dialog, "max_zero_msg_label")->isHidden())
        state << "off";
    return state.join(' ');
}

// The nearest divisor of an hour within the pause limits; the larger of two equally near.
TEST(QualityDivisor, NearestWithinTheLimits)
{
    struct S_Case {
        int number, value, min, max, result;
    };
    // Worked cases: for 7 in [1,3600], the divisors 6 and 8 are both 1 away, so the result is 8.
    // For 1000, 900 is 100 away and 1200 is 200 away, so the result is 900. For 3599 with max
    // 3599, 3600 is excluded and the next divisor down is 1800. For 12 and 5, 4 and 6 tie, so the
    // result is 6. The table expects 0 for the limits [0,0], [0,1], the crossed [10,5] and [7,7].
    const S_Case cases[] = {
        {3600, 7, 1, 3600, 8},     // 8 and 6 equally near: the larger
        {3600, 13, 1, 3600, 12},   {3600, 1000, 1, 3600, 900}, {3600, 3599, 1, 3600, 3600},
        {3600, 60, 1, 3600, 60},   {12, 5, 1, 12, 6},          // 4 and 6 equally near
        {3600, 1, 1, 3600, 1},     {3600, 0, 0, 3600, 1},      // 0 is no divisor: the nearest is 1
        {3600, 0, 0, 0, 0},        {3600, 7, 0, 1, 0},         // no room to search
        {3600, 7, 10, 5, 0},       {3600, 7, 7, 7, 0},         // crossed limits; none in range
        {3600, 3599, 1, 3599, 1800},                           // 3600 itself is out of range
    };
    for (const S_Case& c : cases) {
        // On failure the streamed arguments name the case; the line after prints every result to
        // stdout whether it passed or not.
        EXPECT_EQ(get_divisor(c.number, c.value, c.min, c.max), c.result)
            << c.number << ", " << c.value << ", [" << c.min << ", " << c.max << "]";
        std::cout << "get_divisor(" << c.number << ", " << c.value << ", " << c.min << ", " << c.max
                  << ") = " << get_divisor(c.number, c.value, c.min, c.max) << '\n';
    }
}

// The zero rules by kind: a 0 is forbidden while both bounds of the set's range are non-zero, except in the
// maximum of the power and power-factor kinds, where it switches the threshold off. OK follows both editors,
// whichever was changed last.
TEST(QualityDialog, ZeroRulesByKind)
{
    struct S_Step {
        bool max;
        double value;
    };
    struct S_Case {
        const char* name;
        E_ThresoldObjectType type;
        double low, high;
        bool with_min;
        std::vector<S_Step> steps;
        const char* state;
    };
    using E = E_ThresoldObjectType;
    // Traces: in the kind 7 range -40..70, a min of 0 raises "min!". Touching the max afterwards
    // does not clear it, because OK is judged from both editors. Only setting the min to 1 gives
    // "OK". For kind 10 the low bound is 0, so a 0 max is allowed. For kind 1 the spin box clamps
    // 0 up to its minimum, 172, so no warning appears.
    const S_Case cases[] = {
        {"kind 4, max 0", E::C_Type_PAMAX, 0, 0, false, {{true, 0}}, "OK off"},
        {"kind 4, max 0 then 5", E::C_Type_PAMAX, 0, 0, false, {{true, 0}, {true, 5}}, "OK"},
        {"kind 5, max 0", E::C_Type_PAMAX_P, 0, 0, false, {{true, 0}}, "OK off"},
        {"kind 9, max 0", E::C_Type_PwrFact, 0, 0, false, {{true, 0}}, "OK off"},
        {"kind 9 with a bounded min, min 0", E::C_Type_PwrFact, 0.5, 1, true, {{false, 0}}, "no OK min!"},
        {"kind 9 with a bounded min, min 0 then max 0", E::C_Type_PwrFact, 0.5, 1, true,
         {{false, 0}, {true, 0}}, "no OK min! off"},
        {"kind 7, min 0", E::C_Type_Temp, -40, 70, true, {{false, 0}}, "no OK min!"},
        {"kind 7, min 0 then max touched", E::C_Type_Temp, -40, 70, true, {{false, 0}, {true, 50}}, "no OK min!"},
        {"kind 7, min 0, max touched, min 1", E::C_Type_Temp, -40, 70, true,
         {{false, 0}, {true, 50}, {false, 1}}, "OK"},
        {"kind 7, max 0 then min 0", E::C_Type_Temp, -40, 70, true, {{true, 0}, {false, 0}}, "no OK min! max!"},
        {"kind 10, one zero bound, max 0", E::C_Type_FreqDev, 0, 2.5, true, {{true, 0}}, "OK"},
        {"kind 1, 0 is below the range", E::C_Type_Voltage, 172, 264, true, {{false, 0}}, "OK"},
    };
    for (const S_Case& c : cases) {
        // A fresh dialog per case keeps one case's edits from leaking into the next; plain units
        // keep the typed values unscaled.
        T_QualityDialog bounded(nullptr, quality_set(c.type, c.low, c.high, c.with_min), data_view(false));
        for (const S_Step& step : c.steps)
            (step.max ? max_editor(bounded) : min_editor(bounded))->setValue(step.value);
        EXPECT_EQ(state_of(bounded), c.state) << c.name;
        std::cout << c.name << " -> " << state_of(bounded).toStdString() << '\n';
    }
}

// Kinds with a range: both editors bounded and labelled with it; the power kinds: no range at all.
TEST(QualityDialog, RangesAndTexts)
{
    T_QualityDialog voltage(nullptr, quality_set(E_ThresoldObjectType::C_Type_Voltage, 172, 264), data_view(false));
    EXPECT_EQ(voltage.windowTitle(), "Настройка порога качества");
    EXPECT_EQ(child<QPlainTextEdit>(&voltage, "name_edit")->toPlainText(), "Пороги U");
    EXPECT_EQ(child<QLabel>(&voltage, "min_limit_label")->text(), "Порог срабатывания, Min:");
    EXPECT_EQ(child<QLabel>(&voltage, "max_limit_label")->text(), "Порог срабатывания, Max:");
    EXPECT_EQ(child<QLabel>(&voltage, "pause_label")->toolTip(),
              "Предельно допустиое время выхода за пределы диапазона, с");
    for (QDoubleSpinBox* editor : {min_editor(voltage), max_editor(voltage)}) {
        EXPECT_EQ(editor->minimum(), 172);
        EXPECT_EQ(editor->maximum(), 264);
        EXPECT_EQ(editor->decimals(), 1) << "the register's steps";
        EXPECT_EQ(editor->toolTip(), "значение в диапазоне от 172.000 до 264.000");
    }
    EXPECT_EQ(child<QLabel>(&voltage, "min_measure_label")->text(), ", В");
    EXPECT_EQ(child<QLabel>(&voltage, "pause_measure_label")->text(), ", с");
    EXPECT_EQ(pause_editor(voltage)->toolTip(), "значение в диапазоне от 1 до 3600");
    EXPECT_FALSE(child<QLabel>(&voltage, "msg_label")->isHidden());
    EXPECT_EQ(child<QLabel>(&voltage, "msg_label")->text(),
              "Выбранное значение паузы будет приведено к ближайшему числу с соблюдением условия: \n3600 должно "
              "быть кратно целевому значению");

    // `MinVal` and `MaxVal` are made non-zero to show that the power kind ignores the range: the
    // maximum editor stays 0 to 100000000 with no tooltip. Marking the pause as not given hides
    // the whole pause row.
    T_MeterValue_QualitySet power = quality_set(E_ThresoldObjectType::C_Type_PAMAX, 0, 0, false);
    power.MinVal = 10;
    power.MaxVal = 20;
    power.TimeValue.AccessMode_Present = false;
    T_QualityDialog unbounded(nullptr, power, data_view(false));
    EXPECT_EQ(max_editor(unbounded)->minimum(), 0);
    EXPECT_EQ(max_editor(unbounded)->maximum(), 100000000);
    EXPECT_TRUE(max_editor(unbounded)->toolTip().isEmpty());
    EXPECT_TRUE(child<QLabel>(&unbounded, "msg_label")->isHidden());
    for (const char* hidden : {"min_limit_label", "min_group_box", "min_limit_check_box", "pause_label",
                               "pause_group", "pause_check_box"})
        EXPECT_TRUE(child<QWidget>(&unbounded, hidden)->isHidden()) << hidden;
}

// The voltage and frequency kinds keep the pause a divisor of an hour, nearest first; other kinds keep what
// is typed. A pause limit of 0 never divides by 0.
TEST(QualityDialog, PauseSnapsToADivisorOfAnHour)
{
    struct S_Case {
        E_ThresoldObjectType type;
        int min_time;
        double read;
        int opens;
        int typed;
        int becomes;
    };
    using E = E_ThresoldObjectType;
    // Traces: `Freq1` read at 7 opens at 8, the larger of the tied divisors 6 and 8, and 13 typed
    // becomes 12. Voltage with a pause limit of 0 turns a typed 0 into 1. `Temp` keeps 7 and 1000
    // as they are, and its hint label stays hidden.
    const S_Case cases[] = {
        {E::C_Type_Freq1, 1, 7, 8, 13, 12},      {E::C_Type_Freq2, 1, 60, 60, 1000, 900},
        {E::C_Type_Voltage, 1, 60, 60, 3599, 3600}, {E::C_Type_Voltage, 0, 60, 60, 0, 1},
        {E::C_Type_Temp, 1, 7, 7, 1000, 1000},
    };
    for (const S_Case& c : cases) {
        // Zero thresholds are harmless here because only the pause is checked.
        T_MeterValue_QualitySet set = quality_set(c.type, 0, 0);
        set.MinTime = c.min_time;
        set.TimeValue.SetGood(c.read);
        T_QualityDialog dialog(nullptr, set, data_view(false));
        EXPECT_EQ(pause_editor(dialog)->value(), c.opens) << c.read;
        pause_editor(dialog)->setValue(c.typed);
        EXPECT_EQ(pause_editor(dialog)->value(), c.becomes) << c.typed;
        // `get_obj` must carry the snapped pause, not the typed one.
        EXPECT_EQ(dialog.get_obj().TimeValue.Value, c.becomes);
        EXPECT_EQ(child<QLabel>(&dialog, "msg_label")->isHidden(), c.type == E::C_Type_Temp) << "the hint";
        std::cout << "kind " << c.type << ": pause typed " << c.typed << " -> " << pause_editor(dialog)->value()
                  << (child<QLabel>(&dialog, "msg_label")->isHidden() ? "" : ", with the message") << '\n';
    }
}

// Ticking "по умолчанию" puts the default in; unticking brings back what was there.
TEST(QualityDialog, DefaultBoxesSwapValues)
{
    // The defaults differ from the read values so that every swap is visible. Unticking brings
    // back the value held before ticking: 250 typed for the max, the untouched 172 for the min,
    // and 60 for the pause.
    T_MeterValue_QualitySet set = quality_set(E_ThresoldObjectType::C_Type_Voltage, 172, 264);
    set.DefMin = 207;
    set.DefMax = 253;
    set.DefTime = 10;
    T_QualityDialog dialog(nullptr, set, data_view(false));
    max_editor(dialog)->setValue(250);
    child<QCheckBox>(&dialog, "max_limit_check_box")->setChecked(true);
    EXPECT_EQ(max_editor(dialog)->value(), 253);
    child<QCheckBox>(&dialog, "max_limit_check_box")->setChecked(false);
    EXPECT_EQ(max_editor(dialog)->value(), 250);
    child<QCheckBox>(&dialog, "min_limit_check_box")->setChecked(true);
    EXPECT_EQ(min_editor(dialog)->value(), 207);
    child<QCheckBox>(&dialog, "min_limit_check_box")->setChecked(false);
    EXPECT_EQ(min_editor(dialog)->value(), 172);
    child<QCheckBox>(&dialog, "pause_check_box")->setChecked(true);
    EXPECT_EQ(pause_editor(dialog)->value(), 10);
    child<QCheckBox>(&dialog, "pause_check_box")->setChecked(false);
    EXPECT_EQ(pause_editor(dialog)->value(), 60);
}

// In kilo units a power maximum of 5000 W shows as 5 kW and comes back as 5000 W; untouched values come back
// exactly as read, and one the meter did not give stays ungiven.
TEST(QualityDialog, ResultInTheMetersUnits)
{
    // The pause status is set to not supported to check that `get_obj` passes it through
    // unchanged. Kilo units show 5000 W as 5 kW with three decimals.
    T_MeterValue_QualitySet power = quality_set(E_ThresoldObjectType::C_Type_PAMAX, 0, 0, false);
    present(power.MaxValue, 5000, Korvel::Elmeter::C_COSEM_Unit_Watt, 0);
    power.TimeValue.Status = Korvel::Elmeter::C_MVS_NotSupported;
    T_QualityDialog dialog(nullptr, power, data_view(true));
    EXPECT_EQ(max_editor(dialog)->value(), 5);
    EXPECT_EQ(max_editor(dialog)->decimals(), 3);
    EXPECT_EQ(child<QLabel>(&dialog, "max_measure_label")->text(), ", кВт");
    T_MeterValue_QualitySet result = dialog.get_obj();
    EXPECT_EQ(result.Status, Korvel::Elmeter::C_MVS_Good);
    EXPECT_EQ(result.MaxValue.Value, 5000);
    EXPECT_EQ(result.TimeValue.Status, Korvel::Elmeter::C_MVS_NotSupported);
    // 5.123 kW goes back to the meter's watts with scaler 0, giving a raw value of 5123.
    max_editor(dialog)->setValue(5.123);
    EXPECT_EQ(dialog.get_obj().MaxValue.GetRAWInt(), 5123);

    // The thresholds are presented again in hertz with scaler -2, replacing the voltage that
    // `quality_set` gave them. An untouched dialog must then return 49.8 and 50.2 exactly, with no
    // rounding through the editors.
    T_MeterValue_QualitySet frequency = quality_set(E_ThresoldObjectType::C_Type_Freq1, 49.8, 50.2);
    present(frequency.MinValue, 49.8, Korvel::Elmeter::C_COSEM_Unit_Hertz, -2);
    present(frequency.MaxValue, 50.2, Korvel::Elmeter::C_COSEM_Unit_Hertz, -2);
    T_QualityDialog untouched(nullptr, frequency, data_view(true));
    EXPECT_EQ(untouched.get_obj().MinValue.Value, 49.8);
    EXPECT_EQ(untouched.get_obj().MaxValue.Value, 50.2);
}

} // namespace
