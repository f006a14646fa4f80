#include "pages/configuration/t_loadwritedialog.h"

#include "common/t_commonfcns.h"
#include "pages/configuration/t_loadwritewidget.h"
#include "ui_t_loadwritedialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterValue_Limiter;
using Korvel::Elmeter::T_MeterValue_Scaled;

namespace {

const QString load_dialog_title = QStringLiteral("Настройка параметров лимитера");
const QString load_dialog_msg_title = QStringLiteral("Сообщение");
const QString out_of_range_txt = QStringLiteral("Порог должен лежать в пределах от %1 до %2 %3");
const QString action_items[] = {QStringLiteral("Отключено"), QStringLiteral("Команда")};
const QString relay_off_command_txt = QStringLiteral("Выключить реле");

// A threshold without bounds of its own is held to this magnitude, in shown units.
constexpr double threshold_magnitude = 100000000.0;
constexpr int pause_maximum = 999999999;

QString condition_text(int type)
{
    switch (type) {
    case T_MeterValue_Limiter::C_LimType_Over: return QStringLiteral("Превышение порога");
    case T_MeterValue_Limiter::C_LimType_Under: return QStringLiteral("Значение ниже порога");
    case T_MeterValue_Limiter::C_LimType_Event: return QStringLiteral("Возникновение события");
    case T_MeterValue_Limiter::C_LimType_Energy: return QStringLiteral("Потребленная энергия превысила лимит");
    default: return QStringLiteral("Нет данных");
    }
}

// The decimals that show every step of the meter's value: those of the scaler, three more in kilo units.
int threshold_decimals(const T_DataViewCustomStruct& data_view, const Korvel::Elmeter::T_DLMS_Scaler& scaler)
{
    const int own = std::max(0, -static_cast<int>(scaler.Scaler));
    return own + (data_view.val_view.is_converted(scaler) ? 3 : 0);
}

} // namespace

T_LoadWriteDialog::T_LoadWriteDialog(QWidget* parent, const T_UniValMeasureNVObject& row,
                                     const T_DataViewCustomStruct& data_view)
    : QDialog(parent)
    , ui(std::make_unique<Ui::T_LoadWriteDialog>())
    , row(row)
    , data_view(data_view)
{
    ui->setupUi(this);
    setWindowTitle(load_dialog_title);
    // Wide enough for the captions in the font in use, within the form's bounds.
    const int wanted = std::clamp(layout()->sizeHint().width(), minimumWidth(), maximumWidth());
    setMinimumWidth(wanted);
    resize(wanted, height());
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &T_LoadWriteDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &T_LoadWriteDialog::reject);
    // Connected before the items go in, so the command box follows the action from the start.
    connect(ui->action_combo_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &T_LoadWriteDialog::obj_current_action_changed);
    for (const QString& text : action_items)
        ui->action_combo_box->addItem(text);
    ui->command_combo_box->addItem(relay_off_command_txt);
    // Connected before the fill, which then clears the marks: only the user's own edits count.
    connect(ui->limit_spin_box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this] { touched.threshold = true; });
    connect(ui->pause_spin_box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { touched.pause = true; });
    connect(ui->action_combo_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { touched.action = true; });
    connect(ui->command_combo_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { touched.command = true; });
    fill(row);
}

T_LoadWriteDialog::~T_LoadWriteDialog() = default;

const QVariant& T_LoadWriteDialog::edited_value() const
{
    return row.value_source == T_UniValMeasureNVObject::read_value_source ? row.value : row.new_value;
}

void T_LoadWriteDialog::fill(const T_UniValMeasureNVObject& shown)
{
    row = shown;
    ui->name_edit->setPlainText(row.full_name);
    const QVariant& value = edited_value();
    if (!value.canConvert<T_LimiterObject>())
        return;
    const auto limiter = value.value<T_LimiterObject>();
    ui->condition_edit->setText(condition_text(limiter.type));
    const bool event = limiter.type == T_MeterValue_Limiter::C_LimType_Event;
    const bool energy = limiter.type == T_MeterValue_Limiter::C_LimType_Energy;
    for (QWidget* w : {static_cast<QWidget*>(ui->limit_label), static_cast<QWidget*>(ui->measure_label),
                       static_cast<QWidget*>(ui->limit_spin_box), static_cast<QWidget*>(ui->measure_edit)})
        w->setVisible(!event);
    set_threshold_field(limiter.threshold, limiter.shown_threshold());

    const bool reference = !event && limiter.reference.Status == Korvel::Elmeter::C_MVS_Good;
    for (QWidget* w : {static_cast<QWidget*>(ui->base_label), static_cast<QWidget*>(ui->base_measure_label),
                       static_cast<QWidget*>(ui->base_edit), static_cast<QWidget*>(ui->base_measure_edit)})
        w->setVisible(reference);
    if (reference) {
        ui->base_edit->setText(T_CommonFcns::to_str(data_view, limiter.reference.Value, row.scaler,
                                                    threshold_decimals(data_view, row.scaler)));
        ui->base_measure_edit->setText(T_CommonFcns::to_edizm_str(data_view, row.scaler));
    }

    const bool pause = limiter.pause_present && !energy;
    ui->pause_label->setVisible(pause);
    ui->pause_spin_box->setVisible(pause);
    if (pause) {
        // Wide enough for the pause read, as far as the editor reaches.
        const auto shown_pause = static_cast<int>(std::min<uint64_t>(limiter.pause, std::numeric_limits<int>::max()));
        ui->pause_spin_box->setRange(0, std::max(pause_maximum, shown_pause));
        ui->pause_spin_box->setValue(shown_pause);
    }

    const bool chosen = limiter.action == T_LimiterObject::C_Action_Off ||
                        limiter.action == T_LimiterObject::C_Action_Command;
    ui->action_combo_box->setCurrentIndex(chosen ? limiter.action : -1);
    obj_current_action_changed(ui->action_combo_box->currentIndex());
    if (limiter.action == T_LimiterObject::C_Action_Command)
        ui->command_combo_box->setCurrentIndex(
            limiter.command == T_LimiterObject::relay_off_command ? T_LimiterObject::relay_off_command : -1);
    touched = S_Touched();
}

// The field shows the meter's value to its last step, widened where the value read lies beyond the usual
// magnitude, and lets a negative threshold be typed; bounds that the limiter carries narrow the range the
// dialog accepts of a typed value.
void T_LoadWriteDialog::set_threshold_field(const T_MeterValue_Scaled& threshold, double shown)
{
    const int decimals = threshold_decimals(data_view, row.scaler);
    const double value = T_CommonFcns::to_val(data_view, shown, row.scaler);
    ui->limit_spin_box->setDecimals(decimals);
    ui->limit_spin_box->setRange(std::min(-threshold_magnitude, value), std::max(threshold_magnitude, value));
    ui->limit_spin_box->setSingleStep(decimals == 0 ? 1.0 : 0.01);
    ui->limit_spin_box->setValue(value);
    ui->measure_edit->setText(T_CommonFcns::to_edizm_str(data_view, row.scaler));
    const bool bounded = threshold.MaxValue > threshold.MinValue;
    lowest = bounded ? T_CommonFcns::to_val(data_view, threshold.MinValue, row.scaler) : -threshold_magnitude;
    highest = bounded ? T_CommonFcns::to_val(data_view, threshold.MaxValue, row.scaler) : threshold_magnitude;
}

void T_LoadWriteDialog::obj_current_action_changed(int index)
{
    ui->command_combo_box->setEnabled(index == T_LimiterObject::C_Action_Command);
}

// A threshold as read stays whatever the bounds: only a typed one is checked.
void T_LoadWriteDialog::accept()
{
    const double typed = ui->limit_spin_box->value();
    if (touched.threshold && ui->limit_spin_box->isVisibleTo(this) && (typed < lowest || typed > highest)) {
        const int decimals = ui->limit_spin_box->decimals();
        T_CommonFcns::exec_msg(load_dialog_msg_title,
                               out_of_range_txt.arg(QString::number(lowest, 'f', decimals),
                                                    QString::number(highest, 'f', decimals),
                                                    ui->measure_edit->text()));
        return;
    }
    QDialog::accept();
}

T_UniValMeasureNVObject T_LoadWriteDialog::get_object() const
{
    T_UniValMeasureNVObject result = row;
    const QVariant& value = edited_value();
    if (!value.canConvert<T_LimiterObject>())
        return result;
    // A field the user left alone goes back exactly as it came, whatever its editor could show.
    auto limiter = value.value<T_LimiterObject>();
    if (touched.threshold) {
        const double typed = T_CommonFcns::to_cmd_val(data_view, ui->limit_spin_box->value(), row.scaler);
        // The meter keeps a negative limiter's magnitude: what the user typed is the shown value.
        limiter.threshold.Value = limiter.negative ? -typed : typed;
    }
    limiter.pause_present = limiter.pause_present && limiter.type != T_MeterValue_Limiter::C_LimType_Energy;
    if (touched.pause)
        limiter.pause = static_cast<uint64_t>(ui->pause_spin_box->value());
    if (touched.action)
        limiter.action = ui->action_combo_box->currentIndex();
    if (limiter.action == T_LimiterObject::C_Action_Command && (touched.action || touched.command))
        limiter.command = ui->command_combo_box->currentIndex();
    result.new_value = QVariant::fromValue(limiter);
    return result;
}

} // namespace Korvel::GUI
