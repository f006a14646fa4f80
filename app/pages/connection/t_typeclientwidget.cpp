/*
 * Fills the client panel's lists and shows the rows that fit the chosen client kind. It also reads
 * the entered values back for the connection page. Choosing a kind, by the user or by code, runs
 * type_active, which shows or hides the algorithm and password rows and puts in the kind's default
 * password. That default comes from config.cfg when the site set one there, else from the built-in
 * constant. The algorithm list shows or hides the key and system-title rows, and the hex box sets
 * the key's length limit.
 */
#include "pages/connection/t_typeclientwidget.h"

#include "common/t_actions.h"
#include "ui_t_typeclientwidget.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QSettings>
#include <QStringList>

#include <initializer_list>

namespace Korvel::GUI {

namespace {

// The entries are indexed by kind value: fill, set_client_type and get_current_type treat an index
// from 0 to 3 as the kind itself.
const QStringList types_of_client{"Публичный", "Считыватель", "Конфигуратор", "Инициативный"};
// Index 0 and 1 are what get_current_algorithm returns and what fill maps AES-128 and GMAC to.
const QStringList algorithms{"AES-128", "GMAC"};
const QString read_password = QStringLiteral("27384915");
const QString initiative_password = QStringLiteral("27384915");
const QString config_password = QStringLiteral("5938271640351827");

// The site may replace the built-in default passwords in config.cfg; the program only reads them there.
const QString default_passwords_group = QStringLiteral("client_default_passwords");

// The key's length limit when it is typed as plain text, one character per byte.
constexpr int key_limit = 16;
// A 16-byte key written in hexadecimal digits.
constexpr int hex_key_limit = 32;
// The kind list and the password field are as wide as this many "W".
constexpr int wide_fields_in_w = 16;

// What differs between the kinds with a password: whether the algorithm row shows, the password's
// length limit, its key in the config group and its built-in fallback.
struct S_KindLayout {
    bool with_algorithm;
    int password_limit;
    const char* password_key; // in default_passwords_group
    // A reference bound to the file-scope constants, which outlive every use.
    const QString& built_in_password;
};

// The kinds with a password: reader, configurator, initiative client.
const S_KindLayout* kind_layout(int kind)
{
    // Static locals, so the pointers returned stay valid after the call.
    static const S_KindLayout reader{false, 8, "reader", read_password};
    static const S_KindLayout configurator{true, 16, "configurator", config_password};
    static const S_KindLayout initiative{false, 16, "initiative", initiative_password};
    switch (kind) {
    case C_TOC_Reader:
        return &reader;
    case C_TOC_Configurator:
        return &configurator;
    case C_TOC_Initiative:
        return &initiative;
    default:
        return nullptr;
    }
}

QString default_password(const S_KindLayout& layout)
{
    // The file is opened afresh on every call, so an edited default is seen the next time a kind
    // is chosen.
    const QSettings settings(config_file_path(), QSettings::IniFormat);
    // The key is the group and the kind's key joined by '/', e.g. client_default_passwords/reader;
    // with no such key the built-in password is returned.
    return settings.value(default_passwords_group + '/' + layout.password_key, layout.built_in_password).toString();
}

} // namespace

T_TypeClientWidget::T_TypeClientWidget(QWidget* parent)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_TypeClientWidget>())
{
    form->setupUi(this);
    set_browsing_mode(false);

    // Both signals lead to type_active: activated for a user's pick, even of the entry already
    // selected, and currentIndexChanged for code such as fill and set_client_type.
    connect(form->type_combo_box, QOverload<int>::of(&QComboBox::activated), this, &T_TypeClientWidget::type_active);
    connect(form->type_combo_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &T_TypeClientWidget::type_active);
    connect(form->algorithm_combo_box, QOverload<int>::of(&QComboBox::activated), this,
            &T_TypeClientWidget::algorithm_active);
    connect(form->key_hex_check_box, &QCheckBox::toggled, this, &T_TypeClientWidget::key_hex_toggled);

    // The first entry selects itself and its public layout fixes the panel at its built height.
    form->type_combo_box->addItems(types_of_client);
    form->algorithm_combo_box->addItems(algorithms);
    // Switches to the reader layout once the public one has fixed the height, which also puts in
    // the reader's default password.
    form->type_combo_box->setCurrentIndex(C_TOC_Reader);

    connect_parent_signal(parent, SIGNAL(clear()), this, SLOT(clearing()));

    // Width from the current font, e.g. with a 10-pixel "W" both fields are 160 pixels wide.
    const int wide = wide_fields_in_w * fontMetrics().horizontalAdvance(QLatin1Char('W'));
    form->type_combo_box->setFixedWidth(wide);
    form->password_edit->setFixedWidth(wide);
}

T_TypeClientWidget::~T_TypeClientWidget() = default;

void T_TypeClientWidget::fill(const T_GuiConnectParams& params)
{
    using namespace Korvel::Elmeter;
    // A client type outside the listed range leaves the current entry, and so its layout and
    // password, as they are.
    if (params.DLMS_ClientType >= C_DLMSCln_Public && params.DLMS_ClientType <= C_DLMSCln_Initiative)
        form->type_combo_box->setCurrentIndex(params.DLMS_ClientType);
    // Set after the kind, since selecting a kind overwrites the password with its default.
    form->password_edit->setText(QString::fromStdWString(params.AutPassword));

    // Any other mechanism leaves the algorithm entry as it was.
    if (params.SecMech == C_SecMech_AES128)
        form->algorithm_combo_box->setCurrentIndex(0);
    else if (params.SecMech == C_SecMech_GMAC)
        form->algorithm_combo_box->setCurrentIndex(1);

    // The flag first: it sets the key's limit.
    form->key_hex_check_box->setChecked(params.GMAC_Key_IsHex);
    form->key_edit->setText(QString::fromStdWString(params.GMAC_Key));
    form->system_hex_check_box->setChecked(params.DLMS_CallingAPTitleIsHex);
    form->system_label_edit->setText(QString::fromStdWString(params.DLMS_CallingAPTitle));
}

int T_TypeClientWidget::get_current_type() const
{
    return form->type_combo_box->currentIndex();
}

void T_TypeClientWidget::set_client_type(E_Type_of_Clients kind)
{
    // Index -1 clears the selection; currentIndexChanged then calls type_active(-1), which changes
    // nothing.
    if (kind > C_TOC_Custom)
        return;
    const bool listed = kind >= C_TOC_Public && kind <= C_TOC_Initiative;
    form->type_combo_box->setCurrentIndex(listed ? kind : -1);
}

std::wstring T_TypeClientWidget::get_dlms_password() const
{
    return form->password_edit->text().toStdWString();
}

int T_TypeClientWidget::get_current_algorithm() const
{
    return form->algorithm_combo_box->currentIndex();
}

std::wstring T_TypeClientWidget::get_gmac_key() const
{
    return form->key_edit->text().toStdWString();
}

bool T_TypeClientWidget::get_key_hex() const
{
    return form->key_hex_check_box->isChecked();
}

std::wstring T_TypeClientWidget::get_calling_tittle() const
{
    return form->system_label_edit->text().toStdWString();
}

bool T_TypeClientWidget::get_system_title_hex() const
{
    return form->system_hex_check_box->isChecked();
}

void T_TypeClientWidget::set_browsing_mode(bool browsing)
{
    // The hex boxes too: a flag changed while browsing would cut the shown key to the other limit.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             form->type_combo_box, form->algorithm_combo_box, form->password_edit, form->key_edit,
             form->key_hex_check_box, form->system_label_edit, form->system_hex_check_box})
        widget->setEnabled(!browsing);
}

void T_TypeClientWidget::type_active(int kind)
{
    if (kind == C_TOC_Public) {
        show_public_layout();
        return;
    }
    // A kind without a layout, such as -1, returns here and leaves the panel as it was.
    const S_KindLayout* layout = kind_layout(kind);
    if (!layout)
        return;
    form->algorithm_label->setVisible(layout->with_algorithm);
    form->algorithm_combo_box->setVisible(layout->with_algorithm);
    if (layout->with_algorithm)
        form->algorithm_combo_box->setCurrentIndex(0);
    form->password_label->show();
    form->password_edit->show();
    // The limit first, so that a longer default is not cut by the previous kind's limit.
    form->password_edit->setMaxLength(layout->password_limit);
    form->password_edit->setText(default_password(*layout));
    set_key_rows_visible(false);
}

void T_TypeClientWidget::algorithm_active(int index)
{
    // Any other index, such as -1 from an emptied list, leaves the rows as they are.
    if (index == 0 || index == 1)
        set_key_rows_visible(index == 1);
}

void T_TypeClientWidget::clearing()
{
    form->key_edit->clear();
}

void T_TypeClientWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Emitted after the base handling, with both sizes from the event, so a listener can follow
    // the change.
    emit resized(event->oldSize(), event->size());
}

void T_TypeClientWidget::show_public_layout()
{
    form->algorithm_label->hide();
    form->algorithm_combo_box->hide();
    form->password_label->hide();
    form->password_edit->hide();
    set_key_rows_visible(false);
    // Sets both the least and the greatest height to the current one, so the panel keeps this
    // height while its rows are hidden or shown.
    setFixedHeight(height());
}

void T_TypeClientWidget::set_key_rows_visible(bool visible)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{form->key_label, form->key_edit, form->key_hex_check_box,
                                                           form->system_label_label, form->system_label_edit,
                                                           form->system_hex_check_box})
        widget->setVisible(visible);
}

void T_TypeClientWidget::key_hex_toggled(bool hex)
{
    // The limit counts characters, 32 hex digits or 16 plain ones; QLineEdit cuts text already
    // present to the new limit.
    form->key_edit->setMaxLength(hex ? hex_key_limit : key_limit);
}

} // namespace Korvel::GUI
