/*
 * Edits one connection profile of a communication module and maps its stored indexes to display
 * text. The operator and authorisation boxes are filled from fixed tables in table order, so a
 * box's index is the very number a profile stores. The constructor selects the stored indexes, and
 * get_profile reads them back, keeping the stored value where a box selects nothing. The static
 * lookups give the same tables to code that shows profiles without opening the dialog.
 */
#include "pages/modules/t_cmmultiprofiledialog.h"

#include "common/t_commonfcns.h"

#include "ui_t_cmmultiprofiledialog.h"

#include <QStringList>

namespace Korvel::GUI {

namespace {

const QStringList cm_multiprofile_tech_types = {QStringLiteral("GSM"), QStringLiteral("NBIoT")};
const QStringList cm_multiprofile_auth_types;
// PLMN identities (mobile country code 250 and the network code), parallel to the names. The code of
// "СевМобайл" is not known: its entry is empty.
const QStringList cm_multiprofile_operator_codes = {
    QStringLiteral("25001"), QStringLiteral("25002"), QStringLiteral("25003"), QStringLiteral("25004"),
    QStringLiteral("25005"), QStringLiteral("25006"), QStringLiteral("25007"), QStringLiteral("25009"),
    QStringLiteral("25010"), QStringLiteral("25011"), QStringLiteral("25012"), QStringLiteral("25013"),
    QStringLiteral("25014"), QStringLiteral("25015"), QStringLiteral("25016"), QStringLiteral("25017"),
    QStringLiteral("25018"), QStringLiteral("25019"), QStringLiteral("25020"), QStringLiteral("25023"),
    QStringLiteral("25026"), QStringLiteral("25027"), QStringLiteral("25030"), QStringLiteral("25032"),
    QString(),               QStringLiteral("25034"), QStringLiteral("25035"), QStringLiteral("25037"),
    QStringLiteral("25039"), QStringLiteral("25040"), QStringLiteral("25042"), QStringLiteral("25043"),
    QStringLiteral("25045"), QStringLiteral("25047"), QStringLiteral("25048"), QStringLiteral("25050"),
    QStringLiteral("25051"), QStringLiteral("25054"), QStringLiteral("25055"), QStringLiteral("25059"),
    QStringLiteral("25060"), QStringLiteral("25061"), QStringLiteral("25062"), QStringLiteral("25077"),
    QStringLiteral("25092"), QStringLiteral("25094"), QStringLiteral("25096"), QStringLiteral("25097"),
    QStringLiteral("25098"), QStringLiteral("25099"),
};
// Entry i names the operator whose code is entry i. Both lists hold 50 entries, so a stored
// operator index runs from 0 to 49. Names repeat across codes, so a name alone does not identify
// an entry.
const QStringList cm_multiprofile_operator_names = {
    QStringLiteral("ПАО МТС"),
    QStringLiteral("ПАО МегаФон"),
    QStringLiteral("Ростелеком"),
    QStringLiteral("МТС"),
    QStringLiteral("t2"),
    QStringLiteral("Билайн"),
    QStringLiteral("Смартс"),
    QStringLiteral("Вайнах Телеком"),
    QStringLiteral("МТС"),
    QStringLiteral("t2"),
    QStringLiteral("МТС"),
    QStringLiteral("Yota"),
    QStringLiteral("АКОС"),
    QStringLiteral("МТС"),
    QStringLiteral("МегаФон"),
    QStringLiteral("Miatel"),
    QStringLiteral("t2"),
    QStringLiteral("Астран"),
    QStringLiteral("Альфа-Мобайл"),
    QStringLiteral("ЗАО GTNT"),
    QStringLiteral("ООО ВТБ Мобайл"),
    QStringLiteral("Летай"),
    QStringLiteral("ЗАО Остеелком"),
    QStringLiteral("WIN-Мобайл"),
    QStringLiteral("СевМобайл"),
    QStringLiteral("Крымтелеком"),
    QStringLiteral("МОТИВ"),
    QStringLiteral("MCN Telecom"),
    QStringLiteral("Ростелеком"),
    QStringLiteral("АО Воентелеком"),
    QStringLiteral("ОАО Межрегиональный ТранзитТелеком"),
    QStringLiteral("ООО Сприинт"),
    QStringLiteral("Газпромбанк Мобайл"),
    QStringLiteral("Next Mobile, ГородМобайл"),
    QStringLiteral("V-Tell"),
    QStringLiteral("СберМобайл"),
    QStringLiteral("ООО Центр 2М"),
    QStringLiteral("ООО Миранда-Медиа"),
    QStringLiteral("НП ГЛОНАСС"),
    QStringLiteral("Wifire"),
    QStringLiteral("Волна мобайл"),
    QStringLiteral("Интертелеком"),
    QStringLiteral("Т-Мобайл"),
    QStringLiteral("АО ГЛОНАСС"),
    QStringLiteral("МТС"),
    QStringLiteral("ООО Мир Телеком"),
    QStringLiteral("+7Телеком"),
    QStringLiteral("Феникс"),
    QStringLiteral("ООО МКС"),
    QStringLiteral("Билайн, Экстел, НТК"),
};

// The chosen index, or what the profile held when nothing is chosen.
uint8_t cm_multiprofile_choice(int current, uint8_t held)
{
    // Example: a box with nothing selected reports -1, so held comes back, which is 255 when the
    // profile had none; a selection of 3 gives 3. The cast cannot overflow, since the filled lists
    // have fewer than 256 entries.
    return current < 0 ? held : static_cast<uint8_t>(current);
}

} // namespace

// All six fields take part, so a changed password alone makes two profiles differ.
bool T_CMMultiProfile::operator==(const T_CMMultiProfile& other) const
{
    return tech_type == other.tech_type && apn == other.apn && apn_login == other.apn_login
           && apn_password == other.apn_password && operator_code == other.operator_code
           && auth_type == other.auth_type;
}

// In add mode shown is a default profile, so get_profile falls back to none_chosen for both boxes
// and keeps tech_type 0.
T_CMMultiprofileDialog::T_CMMultiprofileDialog(QWidget* parent, T_CMMultiProfile profile, bool edit)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_CMMultiprofileDialog>())
    , shown(edit ? std::move(profile) : T_CMMultiProfile{})
{
    form->setupUi(this);
    // Fixed at the form's size, unless the font needs more to show the captions whole.
    setFixedSize(size().expandedTo(sizeHint()));
    T_CommonFcns::add_reveal_action(form->apn_password_edit);
    // There is one item per code, in table order and with the name attached, so item i stands for
    // operator index i; the entry without a code shows its name alone.
    for (int i = 0; i < cm_multiprofile_operator_codes.size(); ++i)
        form->operator_code_combo_box->addItem(get_operator_code(static_cast<unsigned char>(i), true));
    form->auth_type_combo_box->addItems(cm_multiprofile_auth_types);
    if (!edit)
        return;
    form->apn_edit->setText(shown.apn);
    form->apn_log_edit->setText(shown.apn_login);
    form->apn_password_edit->setText(shown.apn_password);
    // An index without an item selects nothing.
    form->operator_code_combo_box->setCurrentIndex(shown.operator_code < form->operator_code_combo_box->count()
                                                       ? shown.operator_code
                                                       : -1);
    form->auth_type_combo_box->setCurrentIndex(shown.auth_type < form->auth_type_combo_box->count() ? shown.auth_type
                                                                                                      : -1);
}

T_CMMultiprofileDialog::~T_CMMultiprofileDialog() = default;

T_CMMultiProfile T_CMMultiprofileDialog::get_profile() const
{
    // Starting from shown keeps tech_type, which no control on the form edits.
    T_CMMultiProfile profile = shown;
    profile.apn = form->apn_edit->text();
    profile.apn_login = form->apn_log_edit->text();
    profile.apn_password = form->apn_password_edit->text();
    profile.operator_code = cm_multiprofile_choice(form->operator_code_combo_box->currentIndex(), shown.operator_code);
    profile.auth_type = cm_multiprofile_choice(form->auth_type_combo_box->currentIndex(), shown.auth_type);
    return profile;
}

QString T_CMMultiprofileDialog::get_operator_code(unsigned char index, bool with_name)
{
    // The index is an unsigned char, so none_chosen (255) lands here too and yields an empty
    // string.
    if (index >= cm_multiprofile_operator_codes.size())
        return QString();
    const QString& code = cm_multiprofile_operator_codes[index];
    // Without with_name the code is returned even when it is empty; for the uncoded entry, that
    // empty string is what has_operator_code tests.
    if (!with_name || index >= cm_multiprofile_operator_names.size())
        return code;
    const QString& name = cm_multiprofile_operator_names[index];
    // Example: index 0 with its name gives the code 25001, a blank, then the name; the uncoded
    // entry gives its name with no leading blank.
    return code.isEmpty() ? name : code + QLatin1Char(' ') + name;
}

bool T_CMMultiprofileDialog::has_operator_code(unsigned char index)
{
    // Also false for none_chosen and for any index past the list. This is how the profile widget
    // lets several profiles leave the operator unset without a conflict.
    return !get_operator_code(index, false).isEmpty();
}

QString T_CMMultiprofileDialog::get_auth_type(unsigned char index)
{
    return cm_multiprofile_auth_types.value(index);
}

QString T_CMMultiprofileDialog::get_tech_type(unsigned char index)
{
    return cm_multiprofile_tech_types.value(index);
}

} // namespace Korvel::GUI
