/*
 * Builds the dialog that creates or edits one protection-parameters element of a push setup, and
 * turns the form back into an element. The constructor fills the combos and puts a hex input mask
 * on the title and key-data edits. When editing, it also shows the given element. The key-type
 * combo drives the key tab widget, whose tab bar is hidden, so the combo is the only way to change
 * key page. get_protection reads the protection type and titles, and then takes the key details
 * only from the page shown.
 */
#include "pages/push/t_pushprotectiondialog.h"

#include "ui_t_pushprotectiondialog.h"

#include <QStringList>
#include <QTabBar>

namespace Korvel::GUI {

using Korvel::Elmeter::T_ProtectParametersElement;

namespace {

// List positions are enum values: get_protection casts the current indices straight to
// E_ProtectionType and E_ProtectionKeyType, and set_protection uses Type as the index.
const QStringList protections_types{"Аутенфикация", "Шифрование", "Аутенфикация и шифрование", "Цифровая подпись"};
const QStringList keys_types{"Идентификационный", "Скрытый", "Согласованный", "Не выбран"};
const QStringList identified_keys_types{"Ключ шифрования unicast", "Ключ шифрования broadcast"};
const QStringList wrapped_key_types{"Мастер"};
// In a Qt input mask each H asks for one hex digit, so these edits take hex digits only, at most
// one per H.
const QString push_protect_hex_input_musk = QStringLiteral("HHHHHHHHHHHHHHHHHHHHHHHHH");

// The key type with no key information.
constexpr int no_key = 3;

} // namespace

T_PushProtectionDialog::T_PushProtectionDialog(QWidget* parent, bool edit, T_ProtectParametersElement element)
    : QDialog(parent), form(std::make_unique<Ui::T_PushProtectionDialog>())
{
    form->setupUi(this);
    // Combo index i selects tab i. The connection is made before the items are added, so filling
    // the combo already selects tab 0.
    connect(form->key_type_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), form->protection_key_tab_widget,
            &QTabWidget::setCurrentIndex);
    form->protection_type_combo_box->addItems(protections_types);
    form->key_type_combo_box->addItems(keys_types);
    form->identified_combo_box->addItems(identified_keys_types);
    form->wrapped_combo_box->addItems(wrapped_key_types);
    for (QLineEdit* hex : {form->origin_title_edit, form->recipient_title_edit, form->wrapped_cipere_data_edit,
                           form->agreed_key_param_edit, form->agreed_cipere_data_edit})
        hex->setInputMask(push_protect_hex_input_musk);
    // Without edit the element is ignored, and the form starts at the first protection type and
    // the first key type.
    if (edit)
        set_protection(element);
    // Hiding the tab bar leaves the pages switchable only through the combo connection above.
    form->protection_key_tab_widget->tabBar()->hide();
}

T_PushProtectionDialog::~T_PushProtectionDialog() = default;

void T_PushProtectionDialog::set_protection(const T_ProtectParametersElement& shown)
{
    form->protection_type_combo_box->setCurrentIndex(shown.Type);
    form->origin_title_edit->setText(QString::fromStdWString(shown.Options.HEX_SysTitleOrigin));
    form->recipient_title_edit->setText(QString::fromStdWString(shown.Options.HEX_SysTitleRecipient));
    // Through the constructor's connection, this also switches the key tab widget to index 3.
    form->key_type_combo_box->setCurrentIndex(no_key);
}

T_ProtectParametersElement T_PushProtectionDialog::get_protection() const
{
    T_ProtectParametersElement result;
    result.Type = static_cast<Korvel::Elmeter::E_ProtectionType>(form->protection_type_combo_box->currentIndex());
    result.Options.HEX_SysTitleOrigin = form->origin_title_edit->text().toStdWString();
    result.Options.HEX_SysTitleRecipient = form->recipient_title_edit->text().toStdWString();
    auto& key = result.Options.KeyInfo;
    // Only the final branch below marks the key empty.
    key.IsEmpty = false;
    key.KeyType = static_cast<Korvel::Elmeter::E_ProtectionKeyType>(form->key_type_combo_box->currentIndex());
    // The page shown decides which option group is filled, not the key-type value; the other
    // groups keep their default values.
    const QWidget* page = form->protection_key_tab_widget->currentWidget();
    if (page == form->ident_tab) {
        key.IdentifiedOptions =
            static_cast<T_ProtectParametersElement::E_IdentifiedOptions>(form->identified_combo_box->currentIndex());
    } else if (page == form->wrapped_tab) {
        key.WrapedOptions.KEK_Id =
            static_cast<T_ProtectParametersElement::E_WrappedOptions>(form->wrapped_combo_box->currentIndex());
        key.WrapedOptions.HEX_Data = form->wrapped_cipere_data_edit->text().toStdWString();
    } else if (page == form->agreed_tab) {
        key.AgreedOptions.HEX_Params = form->agreed_key_param_edit->text().toStdWString();
        key.AgreedOptions.HEX_Data = form->agreed_cipere_data_edit->text().toStdWString();
    } else {
        key.IsEmpty = true;
    }
    return result;
}

} // namespace Korvel::GUI
