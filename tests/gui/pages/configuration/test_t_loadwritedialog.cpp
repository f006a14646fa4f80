#include "gui_fixtures.h"
#include "pages/configuration/configuration_page_fixtures.h"

#include "pages/configuration/t_loadwritedialog.h"
#include "pages/configuration/t_loadwritewidget.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

using namespace Korvel::GUI;
using gui_test::child;
using gui_test::data_view;
using gui_test::MessageAnswer;
using Korvel::Elmeter::T_MeterValue_Limiter;

namespace {

// A row read from the meter: the limiter as its current value.
T_UniValMeasureNVObject read_row(const T_LimiterObject& limiter, Korvel::Elmeter::E_COSEM_Unit unit)
{
    T_UniValMeasureNVObject row;
    row.full_name = QStringLiteral("Ограничитель по мощности");
    row.scaler = limiter.threshold.Scaler;
    row.scaler.Edizm = unit;
    row.value = QVariant::fromValue(limiter);
    row.new_value = row.value;
    return row;
}

T_LimiterObject limiter_of(int type, double threshold)
{
    T_LimiterObject limiter;
    limiter.type = type;
    limiter.threshold.SetGood(threshold);
    limiter.pause = 60;
    limiter.action = T_LimiterObject::C_Action_Command;
    limiter.command = T_LimiterObject::relay_off_command;
    return limiter;
}

T_LimiterObject edited(const T_LoadWriteDialog& dialog)
{
    return dialog.get_object().new_value.value<T_LimiterObject>();
}

// Which of the threshold, reference and pause rows a limiter's kind offers.
TEST(LoadWriteDialog, FieldsByKind)
{
    struct S_Case {
        int type;
        bool pause_present;
        bool reference;
        bool threshold_shown;
        bool reference_shown;
        bool pause_shown;
    };
    const S_Case cases[] = {
        {T_MeterValue_Limiter::C_LimType_Over, true, true, true, true, true},
        {T_MeterValue_Limiter::C_LimType_Event, true, true, false, false, true},
        {T_MeterValue_Limiter::C_LimType_Energy, true, false, true, false, false},
        {T_MeterValue_Limiter::C_LimType_Under, false, false, true, false, false},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.type);
        T_LimiterObject limiter = limiter_of(c.type, 500);
        limiter.pause_present = c.pause_present;
        if (c.reference)
            limiter.reference.SetGood(230.0);
        T_LoadWriteDialog dialog(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Watt), data_view(false));
        EXPECT_EQ(dialog.windowTitle(), "Настройка параметров лимитера");
        EXPECT_EQ(child<QWidget>(&dialog, "limit_spin_box")->isVisibleTo(&dialog), c.threshold_shown);
        EXPECT_EQ(child<QWidget>(&dialog, "base_edit")->isVisibleTo(&dialog), c.reference_shown);
        EXPECT_EQ(child<QWidget>(&dialog, "pause_spin_box")->isVisibleTo(&dialog), c.pause_shown);
        EXPECT_EQ(edited(dialog).pause_present, c.pause_shown);
        if (c.reference_shown) {
            EXPECT_EQ(child<QLineEdit>(&dialog, "base_edit")->text(), "230");
        }
    }
}

// With the kilo view a power threshold of 60000 W shows as 60.000 кВт, to the watt; accepted unchanged it
// comes back as 60000. A scaler of -2 without conversion gives two decimals.
TEST(LoadWriteDialog, ThresholdInTheShownUnit)
{
    T_LimiterObject limiter = limiter_of(T_MeterValue_Limiter::C_LimType_Over, 60000);
    T_LoadWriteDialog dialog(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Watt), data_view(true));
    auto* spin = child<QDoubleSpinBox>(&dialog, "limit_spin_box");
    EXPECT_EQ(spin->text(), "60.000");
    EXPECT_EQ(child<QLineEdit>(&dialog, "measure_edit")->text(), "кВт");
    EXPECT_DOUBLE_EQ(edited(dialog).threshold.Value, 60000.0);
    spin->setValue(5.123);
    EXPECT_DOUBLE_EQ(edited(dialog).threshold.Value, 5123.0);

    limiter.threshold.Scaler.Scaler = -2;
    limiter.threshold.SetGood(2.5);
    T_LoadWriteDialog volts(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Voltage), data_view(true));
    EXPECT_EQ(child<QDoubleSpinBox>(&volts, "limit_spin_box")->text(), "2.50");
}

// A negative threshold is shown and returned negative; a limiter that keeps its magnitude shows the negated
// value and keeps the magnitude.
TEST(LoadWriteDialog, NegativeThresholds)
{
    T_LimiterObject limiter = limiter_of(T_MeterValue_Limiter::C_LimType_Under, -300);
    T_LoadWriteDialog dialog(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Watt), data_view(false));
    auto* spin = child<QDoubleSpinBox>(&dialog, "limit_spin_box");
    EXPECT_DOUBLE_EQ(spin->value(), -300.0);
    spin->setValue(-350);
    EXPECT_DOUBLE_EQ(edited(dialog).threshold.Value, -350.0);

    limiter = limiter_of(T_MeterValue_Limiter::C_LimType_Under, 300);
    limiter.negative = true;
    T_LoadWriteDialog magnitude(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Watt), data_view(false));
    spin = child<QDoubleSpinBox>(&magnitude, "limit_spin_box");
    EXPECT_DOUBLE_EQ(spin->value(), -300.0);
    spin->setValue(-350);
    EXPECT_DOUBLE_EQ(edited(magnitude).threshold.Value, 350.0);
}

// A threshold outside the limiter's own bounds is refused with a message and the dialog stays open.
TEST(LoadWriteDialog, RefusesAThresholdOutOfRange)
{
    T_LimiterObject limiter = limiter_of(T_MeterValue_Limiter::C_LimType_Over, 276);
    limiter.threshold.MinValue = 253;
    limiter.threshold.MaxValue = 420;
    T_LoadWriteDialog dialog(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Voltage), data_view(true));
    child<QDoubleSpinBox>(&dialog, "limit_spin_box")->setValue(500);
    MessageAnswer message;
    dialog.accept();
    EXPECT_TRUE(message.answered());
    EXPECT_EQ(message.text, "Порог должен лежать в пределах от 253 до 420 В");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    child<QDoubleSpinBox>(&dialog, "limit_spin_box")->setValue(400);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The action box: an action other than off and command selects nothing and comes back as it was read while the
// user chooses none; the command box is open exactly for "Команда", where the relay-off command is chosen.
TEST(LoadWriteDialog, ActionAndCommand)
{
    T_LimiterObject limiter = limiter_of(T_MeterValue_Limiter::C_LimType_Over, 500);
    T_LoadWriteDialog command(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Watt), data_view(false));
    auto* actions = child<QComboBox>(&command, "action_combo_box");
    auto* commands = child<QComboBox>(&command, "command_combo_box");
    EXPECT_EQ(actions->currentText(), "Команда");
    EXPECT_EQ(commands->currentText(), "Выключить реле");
    EXPECT_TRUE(commands->isEnabled());
    actions->setCurrentIndex(0);
    EXPECT_FALSE(commands->isEnabled());
    EXPECT_EQ(edited(command).action, T_LimiterObject::C_Action_Off);

    limiter.action = T_LimiterObject::C_Action_Other;
    T_LoadWriteDialog other(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Watt), data_view(false));
    EXPECT_EQ(child<QComboBox>(&other, "action_combo_box")->currentIndex(), -1);
    EXPECT_FALSE(child<QComboBox>(&other, "command_combo_box")->isEnabled());
    EXPECT_EQ(edited(other).action, T_LimiterObject::C_Action_Other);
}

// A threshold or pause read beyond the editors' usual reach is shown and comes back exactly when the user
// changes another field; a threshold the user types beyond the usual magnitude is still refused.
TEST(LoadWriteDialog, ValuesBeyondTheEditorsComeBackAsRead)
{
    struct Case {
        const char* name;
        double threshold;
        uint64_t pause;
    };
    const Case cases[] = {
        {"4 000 000 000", 4000000000.0, 60},
        {"-2 000 000 000", -2000000000.0, 60},
        {"a pause of 1 000 000 000 s", 5000.0, 1000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_LimiterObject limiter = limiter_of(T_MeterValue_Limiter::C_LimType_Over, c.threshold);
        limiter.pause_present = true;
        limiter.pause = c.pause;
        T_LoadWriteDialog dialog(nullptr, read_row(limiter, Korvel::Elmeter::C_COSEM_Unit_Watt), data_view(false));
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&dialog, "limit_spin_box")->value(), c.threshold);
        EXPECT_EQ(child<QSpinBox>(&dialog, "pause_spin_box")->value(), static_cast<int>(c.pause));
        child<QComboBox>(&dialog, "action_combo_box")->setCurrentIndex(0);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(edited(dialog).threshold.Value, c.threshold);
        EXPECT_EQ(edited(dialog).pause, c.pause);
        EXPECT_EQ(edited(dialog).action, T_LimiterObject::C_Action_Off);
    }
    T_LoadWriteDialog typed(nullptr,
                            read_row(limiter_of(T_MeterValue_Limiter::C_LimType_Over, 4000000000.0),
                                     Korvel::Elmeter::C_COSEM_Unit_Watt),
                            data_view(false));
    child<QDoubleSpinBox>(&typed, "limit_spin_box")->setValue(200000000);
    MessageAnswer message;
    typed.accept();
    EXPECT_TRUE(message.answered());
    EXPECT_EQ(message.text, "Порог должен лежать в пределах от -100000000 до 100000000 Вт");
    EXPECT_NE(typed.result(), QDialog::Accepted);
}

} // namespace
