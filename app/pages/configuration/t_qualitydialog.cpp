/*
 * Edits one power-quality threshold set in a dialog. The constructor copies the set and the data
 * view, fills the min, max and pause editors from it, and records what each editor shows once
 * open. Editor changes run slots that keep the zero rule: a forbidden zero shows a warning and
 * disables OK. For voltage and frequency sets, the slots also snap the pause to a divisor of an
 * hour through get_divisor. The default check boxes swap an editor between a remembered value and
 * the set's default, and get_obj writes back only the values the user changed.
 */
#include "pages/configuration/t_qualitydialog.h"

#include "common/t_commonfcns.h"
#include "ui_t_qualitydialog.h"

#include <QDebug>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterValue_QualitySet;
using Korvel::Elmeter::T_MeterValue_Scaled;

namespace {

const QString quality_dialog_title = QStringLiteral("Настройка порога качества");
const QString quality_min_txt = QStringLiteral("Порог срабатывания, Min:");
const QString quality_max_txt = QStringLiteral("Порог срабатывания, Max:");
const QString quality_tool_str = QStringLiteral("значение в диапазоне от ");
const QString quality_tool_to_str = QStringLiteral(" до ");

// The pause is kept so that a whole number of pauses fills an hour.
constexpr int seconds_per_hour = 3600;

// Voltage and frequency sets round their pause to a divisor of an hour.
bool rounds_pause(int type)
{
    return type == Korvel::Elmeter::C_Type_Voltage || type == Korvel::Elmeter::C_Type_Freq1 ||
           type == Korvel::Elmeter::C_Type_Freq2;
}

bool divides(long long number, long long candidate)
{
    // The zero test comes first, so a candidate of 0 is rejected without a modulo by zero.
    return candidate != 0 && number % candidate == 0;
}

// The decimals that show every step of the meter's value: those of the scaler, three more in kilo units.
int shown_decimals(const T_DataViewCustomStruct& view, const Korvel::Elmeter::T_DLMS_Scaler& scaler)
{
    // Example: a scaler of -2 gives 2 decimals, and 5 when the view converts the value to kilo
    // units; a positive scaler such as 1 gives max(0, -1) = 0 decimals.
    return std::max(0, -static_cast<int>(scaler.Scaler)) + (view.val_view.is_converted(scaler) ? 3 : 0);
}

QString unit_label_text(const QString& unit)
{
    // An empty unit leaves the label blank rather than a bare comma; "V" becomes ", V".
    return unit.isEmpty() ? QString() : QStringLiteral(", ") + unit;
}

} // namespace

// Searches outward from value one step at a time, testing value + k before value - k, each only
// inside [min, max]. Example: number 3600, value 7, range 1..60: 7 does not divide, so k = 1 tries
// 8, which divides 3600 and is returned although 6 divides too.
int get_divisor(int number, int value, int min, int max)
{
    if (divides(number, value))
        return value;
    if (min > max)
        return 0;
    // The search distance is the larger bound's magnitude, kept in long long so that llabs of the
    // smallest int and value ± k cannot overflow.
    const long long reach = std::max(std::llabs(min), std::llabs(max));
    if (reach <= 1)
        return 0;
    for (long long k = 1; k < reach; ++k) {
        const long long above = static_cast<long long>(value) + k;
        if (above >= min && above <= max && divides(number, above))
            return static_cast<int>(above);
        const long long below = static_cast<long long>(value) - k;
        if (below >= min && below <= max && divides(number, below))
            return static_cast<int>(below);
    }
    return 0;
}

T_QualityDialog::T_QualityDialog(QWidget* parent, const T_MeterValue_QualitySet& set,
                                 const T_DataViewCustomStruct& view)
    : QDialog(parent)
    , ui(std::make_unique<Ui::T_QualityDialog>())
    , set(set)
    , view(view)
{
    ui->setupUi(this);
    setWindowTitle(quality_dialog_title);
    fit_captions();
    // The zero warnings and the pause note start hidden; the fill and the value slots show those
    // that apply.
    for (QWidget* hidden : {ui->max_zero_msg_label, ui->min_no_zero_label, ui->max_no_zero_label, ui->msg_label})
        hidden->hide();
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &T_QualityDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &T_QualityDialog::reject);
    // Connected before fill, so setting the editors' values during fill may already run these
    // slots, and an initial pause that does not divide the hour can be snapped before the dialog
    // shows.
    connect(ui->min_limit_spin_box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &T_QualityDialog::min_value_changed);
    connect(ui->max_limit_spin_box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &T_QualityDialog::max_value_changed);
    connect(ui->pause_spin_box, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &T_QualityDialog::pause_value_changed);
    connect(ui->min_limit_check_box, &QCheckBox::toggled, this, &T_QualityDialog::min_limit_check_box_checked);
    connect(ui->max_limit_check_box, &QCheckBox::toggled, this, &T_QualityDialog::max_limit_check_box_checked);
    connect(ui->pause_check_box, &QCheckBox::toggled, this, &T_QualityDialog::pause_check_box_checked);
    fill(set);
    // The remembered values start as the set's defaults; ticking a default box replaces each with
    // the editor's value at that moment.
    remembered_min = set.DefMin;
    remembered_max = set.DefMax;
    remembered_pause = set.DefTime;
    // Read after fill, so these hold what the editors show after range clamping, decimal rounding
    // and pause snapping; get_obj writes a value back only when the editor differs from these.
    opened_min = ui->min_limit_spin_box->value();
    opened_max = ui->max_limit_spin_box->value();
    opened_pause = ui->pause_spin_box->value();
}

T_QualityDialog::~T_QualityDialog() = default;

QString T_QualityDialog::get_name(const T_MeterValue_QualitySet& set)
{
    return QString::fromStdWString(set.ObjectName_Short.empty() ? set.ObjectName_Full : set.ObjectName_Short);
}

// The row captions as wide as the longest of them in the font in use, so that none is cut.
void T_QualityDialog::fit_captions()
{
    // Example: a widest caption of 180 px in a font whose average character is 7 px gives 187 px,
    // unless the first label's minimum width is larger. All three labels then get that one fixed
    // width, so the editors line up.
    const QFontMetrics metrics = ui->min_limit_label->fontMetrics();
    int width = ui->min_limit_label->minimumWidth();
    for (const QString& caption : {quality_min_txt, quality_max_txt, ui->pause_label->text()})
        width = std::max(width, metrics.horizontalAdvance(caption) + metrics.averageCharWidth());
    for (QLabel* label : {ui->min_limit_label, ui->max_limit_label, ui->pause_label})
        label->setFixedWidth(width);
}

// ================= filling =================

void T_QualityDialog::fill(const T_MeterValue_QualitySet& shown)
{
    const QString name = get_name(shown);
    ui->name_edit->setPlainText(name);
    qDebug() << name << " min допустимое, СИ " << shown.MinVal << " max допустимое, СИ " << shown.MaxVal;
    qDebug() << name << " min допустимое время " << shown.MinTime << " max допустимое " << shown.MaxTime;
    fill_min(shown);
    fill_max(shown);
    fill_pause(shown);
    // The rounding note shows only for the voltage and frequency types whose pause
    // pause_value_changed snaps.
    ui->msg_label->setVisible(rounds_pause(shown.Type));
}

void T_QualityDialog::fill_min(const T_MeterValue_QualitySet& shown)
{
    // A threshold the meter gives no access to loses its caption, editor group and default box.
    // Its editor still exists, but get_obj skips it because AccessMode_Present is false.
    if (!shown.MinValue.AccessMode_Present) {
        for (QWidget* w : {static_cast<QWidget*>(ui->min_limit_label), static_cast<QWidget*>(ui->min_group_box),
                           static_cast<QWidget*>(ui->min_limit_check_box)})
            w->hide();
        return;
    }
    ui->min_limit_label->setText(quality_min_txt);
    fill_threshold(shown.MinValue, ui->min_limit_spin_box, ui->min_measure_label);
    // Run by hand so the zero warning and the OK button match the loaded value whether or not
    // setValue emitted a change.
    min_value_changed(ui->min_limit_spin_box->value());
}

void T_QualityDialog::fill_max(const T_MeterValue_QualitySet& shown)
{
    if (!shown.MaxValue.AccessMode_Present) {
        for (QWidget* w : {static_cast<QWidget*>(ui->max_limit_label), static_cast<QWidget*>(ui->max_group_box),
                           static_cast<QWidget*>(ui->max_limit_check_box)})
            w->hide();
        return;
    }
    ui->max_limit_label->setText(quality_max_txt);
    fill_threshold(shown.MaxValue, ui->max_limit_spin_box, ui->max_measure_label);
    max_value_changed(ui->max_limit_spin_box->value());
}

// The editor shows every step of the register; the set's range bounds it unless the kind may be switched off.
void T_QualityDialog::fill_threshold(const T_MeterValue_Scaled& value, QDoubleSpinBox* editor, QLabel* measure)
{
    const int decimals = shown_decimals(view, value.Scaler);
    editor->setDecimals(decimals);
    // Steps by 1 for whole numbers and by 0.1 otherwise, even when more decimals are shown.
    editor->setSingleStep(decimals == 0 ? 1.0 : 0.1);
    // A kind whose threshold may be switched off keeps the editor's own range, so its 0 is not cut
    // away by the set's limits. A zero limit also leaves that side unbound.
    if (!max_can_be_off()) {
        if (set.MinVal != 0)
            editor->setMinimum(T_CommonFcns::to_val(view, set.MinVal, value.Scaler));
        if (set.MaxVal != 0)
            editor->setMaximum(T_CommonFcns::to_val(view, set.MaxVal, value.Scaler));
        if (set.MinVal != 0 && set.MaxVal != 0)
            editor->setToolTip(quality_tool_str + T_CommonFcns::to_str(view, set.MinVal, value.Scaler, 3) +
                               quality_tool_to_str + T_CommonFcns::to_str(view, set.MaxVal, value.Scaler, 3));
    }
    // Set after the range, so a register value outside the limits shows clamped to them.
    editor->setValue(T_CommonFcns::to_val(view, value.Value, value.Scaler));
    measure->setText(unit_label_text(T_CommonFcns::to_edizm_str(view, value.Scaler)));
}

void T_QualityDialog::fill_pause(const T_MeterValue_QualitySet& shown)
{
    if (!shown.TimeValue.AccessMode_Present) {
        for (QWidget* w : {static_cast<QWidget*>(ui->pause_label), static_cast<QWidget*>(ui->pause_group),
                           static_cast<QWidget*>(ui->pause_check_box)})
            w->hide();
        return;
    }
    QSpinBox* editor = ui->pause_spin_box;
    editor->setRange(shown.MinTime, shown.MaxTime);
    // The register's pause is cut toward zero, e.g. 59.9 becomes 59. With the range set first, an
    // out-of-range pause is clamped, and the change runs pause_value_changed.
    editor->setValue(static_cast<int>(std::trunc(shown.TimeValue.Value)));
    editor->setToolTip(quality_tool_str + QString::number(shown.MinTime) + quality_tool_to_str +
                       QString::number(shown.MaxTime));
    ui->pause_measure_label->setText(unit_label_text(QString::fromStdWString(shown.TimeValue.GetFrStr_Edizm())));
}

// ================= the zero rule =================

bool T_QualityDialog::max_can_be_off() const
{
    // Power maximum and power factor sets may switch their maximum off with a 0.
    return set.Type == Korvel::Elmeter::C_Type_PAMAX || set.Type == Korvel::Elmeter::C_Type_PAMAX_P ||
           set.Type == Korvel::Elmeter::C_Type_PwrFact;
}

// A set whose range has no zero bound has no threshold at 0.
bool T_QualityDialog::forbidden_zero(const T_MeterValue_Scaled& value, double shown) const
{
    return value.AccessMode_Present && shown == 0 && set.MinVal != 0 && set.MaxVal != 0;
}

// Each editor's warning follows its own value; OK waits until neither holds a forbidden zero.
void T_QualityDialog::set_ok_button()
{
    const bool min_forbidden = forbidden_zero(set.MinValue, ui->min_limit_spin_box->value());
    // A switchable maximum never blocks OK, because its 0 means off.
    const bool max_forbidden = !max_can_be_off() && forbidden_zero(set.MaxValue, ui->max_limit_spin_box->value());
    ui->min_no_zero_label->setVisible(min_forbidden);
    ui->max_no_zero_label->setVisible(max_forbidden);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!min_forbidden && !max_forbidden);
}

void T_QualityDialog::min_value_changed(double value)
{
    // A threshold without access leaves the warnings and the OK button as they are.
    if (!set.MinValue.AccessMode_Present)
        return;
    if (forbidden_zero(set.MinValue, value))
        qDebug() << "В MIN введен ноль и при этом одна из границ не равна нулю";
    else
        qDebug() << "В MIN введен ноль и при этом минимальное значение, СИ: " << set.MinVal;
    set_ok_button();
}

void T_QualityDialog::max_value_changed(double value)
{
    if (!set.MaxValue.AccessMode_Present)
        return;
    if (max_can_be_off()) {
        // A switched-off threshold: zero is always allowed.
        ui->max_zero_msg_label->setVisible(value == 0);
        return;
    }
    ui->max_zero_msg_label->hide();
    if (forbidden_zero(set.MaxValue, value))
        qDebug() << "В MAX введен ноль и при этом одна из границ не равна нулю";
    else
        qDebug() << "В MAX введен ноль и при этом максимальное значение, СИ: " << set.MaxVal;
    set_ok_button();
}

// ================= the pause =================

void T_QualityDialog::pause_value_changed(int value)
{
    qDebug() << "Значение времени изменено на " << value;
    if (!rounds_pause(set.Type))
        return;
    // Example: 900 divides 3600 and stays; 7 does not, so get_divisor searches the pause range for
    // the nearest divisor, which is 8 when the range allows it.
    if (divides(seconds_per_hour, value)) {
        qDebug() << "3600 делится нацело";
        return;
    }
    qDebug() << "3600 НЕ делится нацело";
    const int divisor = get_divisor(seconds_per_hour, value, set.MinTime, set.MaxTime);
    if (divisor == 0)
        qDebug() << "Поиск идеального делителя вернул ноль";
    // The editor clamps it into the pause limits; the new value divides the hour, so the next pass stops.
    ui->pause_spin_box->setValue(divisor);
}

// ================= the default boxes =================

void T_QualityDialog::min_limit_check_box_checked(bool on)
{
    // Ticking stores the current value and shows the set's default converted with the register's
    // scaler; unticking puts the stored value back. Each setValue runs the value slot, so warnings
    // and pause snapping follow.
    QDoubleSpinBox* editor = ui->min_limit_spin_box;
    if (on) {
        remembered_min = editor->value();
        editor->setValue(T_CommonFcns::to_val(view, set.DefMin, set.MinValue.Scaler));
    } else {
        editor->setValue(remembered_min);
    }
}

void T_QualityDialog::max_limit_check_box_checked(bool on)
{
    QDoubleSpinBox* editor = ui->max_limit_spin_box;
    if (on) {
        remembered_max = editor->value();
        editor->setValue(T_CommonFcns::to_val(view, set.DefMax, set.MaxValue.Scaler));
    } else {
        editor->setValue(remembered_max);
    }
}

void T_QualityDialog::pause_check_box_checked(bool on)
{
    QSpinBox* editor = ui->pause_spin_box;
    if (on) {
        remembered_pause = editor->value();
        editor->setValue(set.DefTime);
    } else {
        editor->setValue(remembered_pause);
    }
}

// ================= the result =================

// A value the user left as the dialog opened stays exactly as it came, so that nothing the user did not enter
// is written: neither a value the meter did not give nor one the editor had to round or bound.
T_MeterValue_QualitySet T_QualityDialog::get_obj() const
{
    T_MeterValue_QualitySet result = set;
    // A value is written only if the meter gave access to it and its editor no longer shows the
    // opened value; SetGood then stores the entered value.
    const auto take = [](T_MeterValue_Scaled& value, double entered, bool touched) {
        if (value.AccessMode_Present && touched)
            value.SetGood(entered);
    };
    const double min = ui->min_limit_spin_box->value();
    const double max = ui->max_limit_spin_box->value();
    const int pause = ui->pause_spin_box->value();
    // Shown values are converted back to register terms by to_cmd_val with the same scaler used to
    // fill the editor.
    take(result.MinValue, T_CommonFcns::to_cmd_val(view, min, set.MinValue.Scaler), min != opened_min);
    take(result.MaxValue, T_CommonFcns::to_cmd_val(view, max, set.MaxValue.Scaler), max != opened_max);
    // The pause is written as entered, without scaling.
    take(result.TimeValue, pause, pause != opened_pause);
    // The whole set is marked good even when no value was taken.
    result.Status = Korvel::Elmeter::C_MVS_Good;
    return result;
}

} // namespace Korvel::GUI
