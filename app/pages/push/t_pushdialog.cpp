/*
 * Fills a class combo from the possible objects, one row per distinct "[id] name" text, and keeps
 * it in step with the class spin box. OK is enabled only while the typed logical name parses as an
 * OBIS code. In edit mode every field except the attribute is filled and locked. get_push_object
 * reads the class from the selected combo row, or from the spin box when no row is selected, and
 * the logical name in canonical form.
 */
#include "pages/push/t_pushdialog.h"

#include "ui_t_pushdialog.h"
#include "values/zr_obis.h"

#include <QPushButton>

#include <cstdint>
#include <optional>

namespace Korvel::GUI {

namespace {

const QString left_bracket = QStringLiteral("[");
const QString right_bracket = QStringLiteral("]");
const QString push_add_dialog_title = QStringLiteral("Добавление объекта PUSH");
const QString push_edit_dialog_title = QStringLiteral("Редактирование объекта PUSH");

// Class 7 gives "[7]"; the brackets keep "[1]" from matching inside "[15]" when the spin box looks
// for its row.
QString bracketed(int class_id)
{
    return left_bracket + QString::number(class_id) + right_bracket;
}

// The canonical text of a logical name, or nothing when it does not read as an OBIS code.
std::optional<QString> canonical_obis(const QString& text)
{
    // Parsing and printing back gives one spelling for names that differ only in how they are
    // typed.
    Korvel::Elmeter::TObis obis;
    if (!obis.SetFromDecString(text.toStdWString()))
        return std::nullopt;
    return QString::fromStdWString(obis.GetAsDecString());
}

} // namespace

T_PushDialog::T_PushDialog(QWidget* parent, const QVector<T_PushPossibleObject>& possible, bool edit,
                           T_PushObject object)
    : QDialog(parent), form(std::make_unique<Ui::T_PushDialog>())
{
    form->setupUi(this);
    setModal(true);
    setWindowTitle(push_add_dialog_title);
    connect(form->cosem_spin_box, qOverload<int>(&QSpinBox::valueChanged), this,
            &T_PushDialog::cosem_spin_box_value_changed);
    connect(form->cosem_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_PushDialog::cosem_combo_box_index_changed);
    connect(form->obis_edit, &QLineEdit::textEdited, this, &T_PushDialog::obis_edit_edited);
    // OK stays off until a name parses; textEdited comes only from typing, so edit mode checks its
    // name itself further down.
    form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);

    for (const T_PushPossibleObject& candidate : possible) {
        const QString row = get_combo_box_row(candidate);
        // A candidate whose row text is already present is skipped. class_rows is keyed by the
        // index the new row gets.
        if (form->cosem_combo_box->findText(row, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        form->cosem_combo_box->addItem(row);
        class_rows.insert(form->cosem_combo_box->count() - 1, {candidate.class_id, candidate.class_name});
    }
    // The first addItem signals the index change before that row's class_rows entry exists, so the
    // spin box is synced here instead.
    cosem_combo_box_index_changed(form->cosem_combo_box->currentIndex());

    if (edit) {
        setWindowTitle(push_edit_dialog_title);
        form->obis_edit->setText(object.logical_name);
        form->obis_edit->setEnabled(false);
        // Setting the spin box selects the first combo row with this class. The exact row is then
        // looked up by text; when the object's class is not offered, findText gives -1 and the
        // combo is left with no selection.
        form->cosem_spin_box->setValue(object.class_id);
        form->cosem_spin_box->setEnabled(false);
        form->cosem_combo_box->setCurrentIndex(
            form->cosem_combo_box->findText(get_combo_box_row(object), Qt::MatchExactly | Qt::MatchCaseSensitive));
        form->cosem_combo_box->setEnabled(false);
        // Read as the signed byte the engine writes; the spin box keeps it in range.
        form->attribute_spin_box->setValue(static_cast<int8_t>(object.attribute));
        form->d_index_spin_box->setValue(object.data_index);
        // setText does not emit textEdited, so the given name is validated here to enable OK.
        obis_edit_edited(object.logical_name);
    }
    form->select_group->hide();
}

T_PushDialog::~T_PushDialog() = default;

QString T_PushDialog::get_combo_box_row(const T_PushPossibleObject& object)
{
    return bracketed(object.class_id) + " " + object.class_name;
}

void T_PushDialog::cosem_combo_box_index_changed(int row)
{
    // Nothing happens for an index with no entry, such as -1 for an empty selection.
    const auto found = class_rows.constFind(row);
    if (found != class_rows.constEnd())
        form->cosem_spin_box->setValue(found->first);
}

void T_PushDialog::cosem_spin_box_value_changed(int value)
{
    const QString wanted = bracketed(value);
    // The first row whose text holds "[value]" wins. Selecting it sets the spin box back to the
    // same value, which emits no new change, so the two slots do not loop. A value that no row has
    // leaves the combo where it was.
    for (int row = 0; row < form->cosem_combo_box->count(); ++row)
        if (form->cosem_combo_box->itemText(row).contains(wanted)) {
            form->cosem_combo_box->setCurrentIndex(row);
            return;
        }
}

void T_PushDialog::obis_edit_edited(const QString& text)
{
    form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(canonical_obis(text).has_value());
}

T_PushObject T_PushDialog::get_push_object() const
{
    T_PushObject object;
    // A selected row gives both class id and name; without one, as after an edit whose class is
    // not offered, only the spin box's id is used and the name stays empty.
    const auto row = class_rows.constFind(form->cosem_combo_box->currentIndex());
    if (row != class_rows.constEnd()) {
        object.class_id = row->first;
        object.class_name = row->second;
    } else {
        object.class_id = static_cast<uint16_t>(form->cosem_spin_box->value());
    }
    const QString typed = form->obis_edit->text();
    // Text that does not parse is returned as typed.
    object.logical_name = canonical_obis(typed).value_or(typed);
    // Back to an unsigned byte: an attribute shown as -1 returns as 255, the reverse of the signed
    // read in the constructor.
    object.attribute = static_cast<uint8_t>(form->attribute_spin_box->value());
    object.data_index = static_cast<uint16_t>(form->d_index_spin_box->value());
    return object;
}

} // namespace Korvel::GUI
