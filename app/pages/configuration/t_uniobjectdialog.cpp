/*
 * Builds a modal dialog that edits the new value of one measured object. The constructor shows the
 * object's name, logical name and unit, then calls init_val_widget. That method picks an editor
 * widget by the value kind and starts it from the current value. get_object copies the stored
 * object, takes the names from their edits, and reads new_value back from whichever editor type is
 * present. A kind without an editor therefore keeps the new value the object came with.
 */
#include "pages/configuration/t_uniobjectdialog.h"

#include "common/t_commonfcns.h"
#include "ui_t_uniobjectdialog.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>

#include <limits>
#include <utility>

namespace Korvel::GUI {

namespace {

const QString dialog_title = QStringLiteral("Редактирование");
const QString flag_text = QStringLiteral("Установить параметр");

// Where the editor stands in the value group: after its caption.
constexpr int editor_row = 0;
constexpr int editor_column = 1;

// A real value shows as many decimals as the pages' tables do.
constexpr int real_decimals = 3;
// Bounds the real editor to ±1e15, so a larger value shows clamped to that bound.
constexpr double real_magnitude = 1e15;

// The current value as a number, in the units the data view shows.
bool shown_number(const T_DataViewCustomStruct& view, const T_UniValMeasureNVObject& object, double& shown)
{
    bool ok = false;
    // A value that does not read as a number leaves shown untouched and returns false, so the
    // editor keeps its initial value.
    const double value = object.value.toDouble(&ok);
    if (ok)
        shown = T_CommonFcns::to_val(view, value, object.scaler);
    return ok;
}

// The spin boxes take any value of their type: their default range would clip a meter's value, and an
// accepted dialog would hand the clipped number back.
QWidget* integer_editor(const T_DataViewCustomStruct& view, const T_UniValMeasureNVObject& object)
{
    auto* editor = new QSpinBox;
    editor->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    double shown = 0;
    // Set only when the number fits an int, and the cast drops the fraction toward zero: 12.7
    // shows as 12, while 3e9 leaves the editor at its initial value.
    if (shown_number(view, object, shown) && shown >= editor->minimum() && shown <= editor->maximum())
        editor->setValue(static_cast<int>(shown));
    return editor;
}

QWidget* real_editor(const T_DataViewCustomStruct& view, const T_UniValMeasureNVObject& object)
{
    auto* editor = new QDoubleSpinBox;
    // With three decimals, setValue rounds 1.23456 to 1.235.
    editor->setDecimals(real_decimals);
    editor->setRange(-real_magnitude, real_magnitude);
    double shown = 0;
    if (shown_number(view, object, shown))
        editor->setValue(shown);
    return editor;
}

QWidget* text_editor(const QVariant& value)
{
    auto* editor = new QLineEdit;
    // A value that cannot become text leaves the field empty.
    if (value.canConvert<QString>())
        editor->setText(value.toString());
    return editor;
}

// A date, date-and-time or time editor, with its pop-up only for a value of its type.
template <class TEditor, class TValue>
QWidget* dated_editor(const QVariant& value, void (QDateTimeEdit::*set)(const TValue&))
{
    auto* editor = new TEditor;
    // value<TValue>() yields an invalid date or time when the variant holds none; the editor then
    // gets neither the pop-up nor a value. The member pointer lets one template serve QDateEdit,
    // QDateTimeEdit and QTimeEdit, which all derive from QDateTimeEdit.
    const auto typed = value.value<TValue>();
    if (typed.isValid()) {
        editor->setCalendarPopup(true);
        (editor->*set)(typed);
    }
    return editor;
}

QWidget* flag_editor(const QVariant& value)
{
    auto* editor = new QCheckBox;
    // Without a boolean value the box shows no caption and stays unchecked.
    if (value.canConvert<bool>()) {
        editor->setText(flag_text);
        editor->setChecked(value.toBool());
    }
    return editor;
}

} // namespace

T_UniObjectDialog::T_UniObjectDialog(QWidget* parent, T_UniValMeasureNVObject given,
                                     const T_DataViewCustomStruct& view)
    : QDialog(parent)
    , ui(std::make_unique<Ui::T_UniObjectDialog>())
    , object(std::move(given))
    , data_view(view)
{
    ui->setupUi(this);
    setWindowTitle(dialog_title);
    setModal(true);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &T_UniObjectDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &T_UniObjectDialog::reject);
    ui->name_edit->setText(object.full_name);
    ui->obis_edit->setText(object.logical_name);
    ui->measure_edit->setText(T_CommonFcns::to_edizm_str(data_view, object.scaler));
    // Reads the member, which already holds the moved object, not the moved-from argument.
    init_val_widget(object);
}

T_UniObjectDialog::~T_UniObjectDialog() = default;

void T_UniObjectDialog::init_val_widget(const T_UniValMeasureNVObject& shown)
{
    QWidget* editor = nullptr;
    switch (shown.value_type) {
    case T_UniValMeasureObject::C_Val_Integer: editor = integer_editor(data_view, shown); break;
    case T_UniValMeasureObject::C_Val_Real: editor = real_editor(data_view, shown); break;
    case T_UniValMeasureObject::C_Val_Text: editor = text_editor(shown.value); break;
    case T_UniValMeasureObject::C_Val_Date:
        editor = dated_editor<QDateEdit>(shown.value, &QDateTimeEdit::setDate);
        break;
    case T_UniValMeasureObject::C_Val_DateTime:
        editor = dated_editor<QDateTimeEdit>(shown.value, &QDateTimeEdit::setDateTime);
        break;
    case T_UniValMeasureObject::C_Val_Time:
        editor = dated_editor<QTimeEdit>(shown.value, &QDateTimeEdit::setTime);
        break;
    case T_UniValMeasureObject::C_Val_Bool: editor = flag_editor(shown.value); break;
    default: break;
    }
    // The previous editor is destroyed before the new one is stored, so repeated calls leave one
    // editor; an unknown kind ends with none.
    delete value_editor;
    value_editor = editor;
    // Placed in the value layout, whose parent widget then owns the editor.
    if (editor)
        ui->value_layout->addWidget(editor, editor_row, editor_column);
}

T_UniValMeasureNVObject T_UniObjectDialog::get_object() const
{
    // Starts from the stored object, so every field but the names and new_value comes back as
    // given.
    T_UniValMeasureNVObject edited = object;
    edited.full_name = ui->name_edit->text();
    edited.logical_name = ui->obis_edit->text();
    // The subclasses before their bases: a date or time editor is also a date-time editor.
    if (const auto* integer = qobject_cast<const QSpinBox*>(value_editor))
        edited.new_value = integer->value();
    else if (const auto* real = qobject_cast<const QDoubleSpinBox*>(value_editor))
        edited.new_value = real->value();
    else if (const auto* text = qobject_cast<const QLineEdit*>(value_editor))
        edited.new_value = text->text();
    else if (const auto* date = qobject_cast<const QDateEdit*>(value_editor))
        edited.new_value = date->date();
    else if (const auto* time = qobject_cast<const QTimeEdit*>(value_editor))
        edited.new_value = time->time();
    else if (const auto* date_time = qobject_cast<const QDateTimeEdit*>(value_editor))
        edited.new_value = date_time->dateTime();
    else if (const auto* flag = qobject_cast<const QCheckBox*>(value_editor))
        edited.new_value = flag->isChecked();
    return edited;
}

} // namespace Korvel::GUI
