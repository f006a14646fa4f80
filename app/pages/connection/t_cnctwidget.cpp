/*
 * Runs the connection page. Five method buttons select a hidden tab holding that method's port
 * list or TCP tree, and fields for the meter address, logical address, timeout, client and
 * transport complete the form. Connect checks that a serial method has a port, builds
 * T_ConnectParams from the form, stores a T_GuiConnectParams record for the current unit, sets
 * connecting and emits has_cnct_request. Script results, failures and cancels end the request and
 * keep, rename or drop that record. Switching units refills the form from the unit's record, and
 * port choices, client kind and method are saved at the end and read back at construction.
 */
#include "pages/connection/t_cnctwidget.h"

#include "common/gui_constants.h"
#include "common/t_actions.h"
#include "common/t_helphandler.h"
#include "common/t_settingsfiles.h"
#include "common/t_settingsmenu.h"
#include "common/t_unidialog.h"
#include "pages/connection/t_comportlistwidget.h"
#include "pages/connection/t_csdsettingswidget.h"
#include "pages/connection/t_ipporttreewidget.h"
#include "pages/connection/t_typeclientwidget.h"
#include "pages/connection/t_typetransportwidget.h"
#include "ui_t_cnctwidget.h"

#include <QDebug>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_ConnectParams;

namespace {
const QString cnct_topic = QStringLiteral("Single_connection");
const QString cnct_widget_settings_key = QStringLiteral("Настройки способа подключения");
const QString tcp_ip_key = QStringLiteral("tcp_ip_widget");
const QString type_client_key = QStringLiteral("type_client_widget");
const QString method_key = QStringLiteral("special");
const QString cnct_empty_widgets = QStringLiteral(". Проверьте, чтобы все требуемые поля были заполнены.");
const QString rf_msg_txt = QStringLiteral("Выбран способ подключения Модуль RF.");
const QString rf_msg_main_info_txt = QStringLiteral("Включена автоматическая установка параметров RF.");
const QString rf_msg_add_info_txt =
    QStringLiteral("Чтобы отключить автоматическую установку параметров, перейдите в меню Настройки");
const QStringList protocols{QStringLiteral("СПОДЭС")};
const std::wstring cnct_log_pref = L"Подключение";
const QString addr_log_edit_tip_text = QStringLiteral("Адрес логического устройства");
const QString addr_log_label_text = QStringLiteral("Логический адрес:");
const QString default_meter_log_addr = QStringLiteral("1");
const QString default_meter_addr = QStringLiteral("16383");
const QString check_password_txt = QStringLiteral("Проверьте правильность пароля");
const QString status_str = QStringLiteral("Статус подключения  к устройству: ");
const QString no_port_txt = QStringLiteral("Не выбран COM-порт. Выберите порт в списке.");
const QString absent_port_txt =
    QStringLiteral("COM-порт %1 не найден в системе. Подключите устройство и обновите список портов.");

constexpr int default_timeout_ms = 3000;
constexpr int addr_log_edit_width = 100;
// Index of the only protocol entry in the combo box.
constexpr int spodes_protocol = 0;
// The RF address is the last digits of the meter's serial number plus this offset.
constexpr int rf_addr_digits = 4;
constexpr uint32_t rf_addr_offset = 20;

// The methods in the order of their buttons; the tab page of each has the method's number.
constexpr std::array<E_ConnectionMethod, 5> methods{C_CnctMethod_Optical, C_CnctMethod_RS, C_CnctMethod_TCP,
                                                     C_CnctMethod_CSD, C_CnctMethod_RF};

// A decimal number, 0 when the text is none.
uint32_t number_of(const QString& text)
{
    // Example: "5678" gives 5678; "56a8", "-5" and a value beyond the uint range fail toUInt and
    // give 0.
    bool ok = false;
    const uint32_t value = text.toUInt(&ok);
    return ok ? value : 0;
}

bool is_serial(E_ConnectionMethod method)
{
    // Every method but TCP goes through a COM port list, so it needs a port chosen before
    // connecting.
    return method == C_CnctMethod_Optical || method == C_CnctMethod_RS || method == C_CnctMethod_CSD
        || method == C_CnctMethod_RF;
}
} // namespace

T_CnctWidget::T_CnctWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_SettingsMenu* settings_menu,
                           T_HelpHandler* help_handler)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_CnctWidget>())
    , log(std::make_unique<Korvel::System::TLog>(parent_log, cnct_log_pref))
    , settings_menu(settings_menu)
    , help_handler(help_handler)
{
    type_client = new T_TypeClientWidget(this);
    type_transport = new T_TypeTransportWidget(this, settings_menu);
    form->setupUi(this);
    // The five port widgets are built after setupUi, which creates the tab layouts they go into.
    build_port_widgets(parent_log);

    // Connected before the items are inserted: inserting the first item into the empty box makes
    // it current, which runs protocol_item_active and sets up the logical address fields.
    connect(form->protocol_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_CnctWidget::protocol_item_active);
    form->protocol_combo_box->insertItems(0, protocols);
    form->protocol_combo_box->setCurrentIndex(spodes_protocol);
    form->timeout_spin_box->setValue(default_timeout_ms);
    form->addr_edit->setText(default_meter_addr);

    form->idntf_layout->addWidget(type_client);
    form->idntf_layout->addStretch();
    form->idntf_layout->addWidget(type_transport);

    connect_widgets(parent);

    form->modem_csd_button->hide();
    form->protocol_combo_box->hide();
    form->protocol_label->hide();
    // With one protocol the box says nothing; the addresses and the client below take the page's whole width.
    form->protocol_box->hide();
    // Optical is checked without signals as the start. set_init_widgts may then click the saved
    // method, which runs the full method handler.
    check_quietly(C_CnctMethod_Optical);
    show_method(C_CnctMethod_Optical);
    set_init_widgts();
    // The tab bar is hidden because the radio buttons choose the tab through show_method.
    form->cnct_tab_widget->tabBar()->hide();
    set_doing_script_buttons_mode(false);
}

T_CnctWidget::~T_CnctWidget()
{
    // Settings are written as the page is destroyed; app_finishing writes them too, so either path
    // leaves them saved.
    save_widgts();
}

void T_CnctWidget::build_port_widgets(Korvel::System::TLog* parent_log)
{
    // Four port lists and one TCP tree, each placed in its method's tab layout.
    optoport_widget = new T_ComPortListWidget(this, parent_log);
    rs_widget = new T_ComPortListWidget(this, parent_log);
    tcp_ip_widget = new T_IPPortTreeWidget(this, parent_log);
    csd_widget = new T_ComPortListWidget(this, parent_log);
    rf_widget = new T_ComPortListWidget(this, parent_log);
    form->optoport_tab_layout->addWidget(optoport_widget);
    form->rs_tab_layout->addWidget(rs_widget);
    form->tcp_ip_tab_layout->addWidget(tcp_ip_widget);
    form->csd_tab_layout->addWidget(csd_widget);
    form->rf_tab_layout->addWidget(rf_widget);
}

void T_CnctWidget::connect_widgets(QWidget* parent)
{
    // The page follows a method button's toggle (a click, the space key, an assistive client's action) and a
    // click on the method already chosen, once each.
    for (QRadioButton* button : method_buttons()) {
        // pressed comes before the check state changes, so it records whether the press hits the
        // method already chosen. For an unchosen button, toggled runs the handler and the stored
        // false stops clicked. For the chosen button, toggled does not fire and clicked runs the
        // handler, clearing the flag. A toggle without a press still runs once through toggled.
        connect(button, &QRadioButton::pressed, this, [this, button] { pressed_checked = button->isChecked(); });
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                cnct_type_button_clicked();
        });
        connect(button, &QRadioButton::clicked, this, [this] {
            if (std::exchange(pressed_checked, false))
                cnct_type_button_clicked();
        });
    }
    connect(form->cnct_button, &QPushButton::clicked, this, &T_CnctWidget::cnct_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_CnctWidget::cancel_button_clicked);
    connect(type_transport, &T_TypeTransportWidget::hide_info_clicked, this,
            &T_CnctWidget::type_transport_info_hidden);
    connect(form->serial_meter_edit, &QLineEdit::editingFinished, this, &T_CnctWidget::serial_meter_addr_edited);
    connect_parent_signal(parent, SIGNAL(clear()), this, SLOT(clearing()));
    connect_parent_signal(parent, SIGNAL(connection_failed(QString, std::wstring, std::wstring)), this,
                          SLOT(connection_failed(QString, std::wstring, std::wstring)));
    // Without a settings menu the RF reset never arrives and rf_automatic stays false.
    if (settings_menu)
        connect(settings_menu, &T_SettingsMenu::update, this, &T_CnctWidget::set_def_settings);
}

std::array<QRadioButton*, 5> T_CnctWidget::method_buttons() const
{
    // check_quietly and set_init_widgts index this array by method number, so its order must stay
    // that of methods.
    return {form->optoport_button, form->rs_button, form->tcp_ip_button, form->modem_csd_button,
            form->rf_module_button};
}

std::array<std::pair<QString, T_ComPortListWidget*>, 4> T_CnctWidget::port_lists() const
{
    // The settings keys under which each list's chosen port is saved and restored.
    return {{{QStringLiteral("optoport_widget"), optoport_widget},
             {QStringLiteral("rs_widget"), rs_widget},
             {QStringLiteral("csd_widget"), csd_widget},
             {QStringLiteral("rf_widget"), rf_widget}}};
}

// ================= the frame's operations =================

void T_CnctWidget::fill(const QString& unit, E_UnitState state, bool browsing, E_Type_of_Clients, E_Protocols)
{
    // Switching units clears the result line and shows the new unit's remembered parameters if it
    // has any; otherwise the form keeps what it already showed.
    current_unit = unit;
    form->rezult_edit->clear();
    fill_widget();
    set_browsing_mode(browsing);
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_CnctWidget::set_browsing_mode(bool browsing)
{
    for (QRadioButton* button : method_buttons())
        button->setEnabled(!browsing);
    for (QWidget* input : std::initializer_list<QWidget*>{form->protocol_combo_box, form->addr_log_edit,
                                                         form->serial_meter_edit, form->serial_display_edit})
        input->setEnabled(!browsing);
    for (T_ComPortListWidget* list : {optoport_widget, rs_widget, csd_widget, rf_widget})
        list->set_browsing_mode(browsing);
    tcp_ip_widget->set_browsing_mode(browsing);
    if (csd_settings)
        csd_settings->set_browsing_mode(browsing);
    type_transport->set_browsing_mode(browsing);
    // Leaving browsing resets the meter address to its default.
    if (!browsing)
        form->addr_edit->setText(default_meter_addr);
}

void T_CnctWidget::rm_unit(QString unit)
{
    unit_params.remove(unit);
}

void T_CnctWidget::set_log_edit(const QString& text)
{
    form->rezult_edit->setText(text);
}

void T_CnctWidget::need_connection(const QString& unit, uint16_t new_addr)
{
    // An address change of a unit the page does not show is no request of the user's.
    if (connecting || unit != current_unit)
        return;
    // The new address replaces the edited one. Only an IRH connection (optical, RS or CSD) is
    // requested again; TCP and RF are left alone.
    const T_ConnectParams params = get_cnct_params(true, new_addr);
    if (params.ConnectType == Korvel::Elmeter::C_ConnectType_IRH)
        request(params);
}

std::optional<T_GuiConnectParams> T_CnctWidget::get_unit_params(const QString& unit) const
{
    const auto found = unit_params.constFind(unit);
    if (found == unit_params.constEnd())
        return std::nullopt;
    // A copy of the record stored at the unit's last connect attempt.
    return *found;
}

// ================= slots =================

void T_CnctWidget::clearing()
{
    // Passes the frame's clear on to this page's own listeners before emptying the result line.
    emit clear();
    form->rezult_edit->clear();
}

void T_CnctWidget::help()
{
    if (help_handler)
        help_handler->open(cnct_topic);
}

void T_CnctWidget::app_finishing()
{
    save_widgts();
}

void T_CnctWidget::protocol_item_active(int index)
{
    // Only the SPODES entry, index 0, sets up the address fields; any other index leaves them as
    // they are.
    if (index != spodes_protocol)
        return;
    form->addr_log_label->setText(addr_log_label_text);
    form->addr_log_edit->setEchoMode(QLineEdit::Normal);
    // The logical address restarts at its default each time the protocol is chosen.
    form->addr_log_edit->setText(default_meter_log_addr);
    form->addr_log_edit->setFixedWidth(addr_log_edit_width);
    form->addr_log_edit->setToolTip(addr_log_edit_tip_text);
    for (QWidget* shown : std::initializer_list<QWidget*>{form->addr_label, form->addr_edit, form->addr_log_label,
                                                         form->addr_log_edit, form->timeout_label,
                                                         form->timeout_spin_box, type_transport, type_client})
        shown->show();
}

void T_CnctWidget::cnct_type_button_clicked()
{
    // current_method is stored first because set_default_meter_addr can reach
    // serial_meter_addr_edited, which checks it. show_method comes next so get_com_widget and the
    // visible fields follow the new tab.
    current_method = get_current_cnct_method();
    show_method(current_method);
    if (current_method == C_CnctMethod_CSD)
        show_csd_settings();
    // The transport and the meter address go back to the method's defaults on every method choice,
    // including a click on the method already chosen.
    type_transport->set_default_params(current_method);
    set_default_meter_addr(current_method);
    if (current_method == C_CnctMethod_RF)
        show_rf_notice();
}

void T_CnctWidget::cnct_button_clicked()
{
    // A second click while a request is out is ignored until end_request clears the flag.
    if (connecting)
        return;
    request(get_cnct_params(false, 0));
}

void T_CnctWidget::cancel_button_clicked()
{
    // Asks the frame to cancel; the buttons change back only when cancel_has_result arrives.
    emit cancel_has_state(current_unit, true, this);
}

void T_CnctWidget::connection_failed(const QString& name, std::wstring, std::wstring add_info)
{
    // The failed unit's record is dropped, so switching back to it does not refill a form that
    // failed.
    end_request();
    unit_params.remove(name);
    bool empty_field = false;
    // Only fields shown on this page count. The serial number fields are visible for RF alone, so
    // their emptiness matters only there.
    for (const QLineEdit* required : {form->addr_edit, form->serial_meter_edit, form->serial_display_edit})
        empty_field = empty_field || (required->isVisibleTo(this) && required->text().isEmpty());
    form->rezult_edit->setText(QString::fromStdWString(add_info) + QLatin1Char(' ')
                               + (empty_field ? cnct_empty_widgets : QString()));
}

void T_CnctWidget::script_has_result(const QString& old_name, const QString& new_name,
                                     Korvel::Elmeter::T_MeterScript& script, QWidget*)
{
    end_request();
    const QString error = QString::fromStdWString(script.ResultError.GetFrStr());
    // An error text takes the place of the status summary.
    form->rezult_edit->setText(error.isEmpty() ? status_str + QString::fromStdWString(script.GetFrStr_ResultSummary())
                                               : error);
    if (!script.Result) {
        // Only a refused authentication points at the password; a refused or silent line does not.
        if (script.ResultError.GetLastCode() == Korvel::System::C_ERC_Password)
            form->rezult_edit->setText(check_password_txt);
        // A failed connection forgets the unit's parameters.
        unit_params.remove(old_name);
        return;
    }
    if (new_name.isEmpty() || old_name == new_name)
        return;
    // A renamed unit keeps its record under the new name. take removes the old key, and an old
    // name with no record moves a default-constructed one.
    unit_params.insert(new_name, unit_params.take(old_name));
}

void T_CnctWidget::cancel_has_result(const QString&, bool)
{
    end_request();
}

void T_CnctWidget::set_doing_script_buttons_mode(bool is_doing)
{
    // While a script runs only Cancel is enabled; otherwise only Connect.
    form->cancel_button->setEnabled(is_doing);
    form->cnct_button->setEnabled(!is_doing);
}

void T_CnctWidget::type_transport_info_hidden(bool is_hidden)
{
    if (is_hidden)
        return;
    // Once the layout has made room for the shown block, so that the new end is scrolled to.
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = form->scroll->verticalScrollBar();
        if (bar->isVisible())
            bar->setValue(bar->maximum());
    });
}

void T_CnctWidget::serial_meter_addr_edited()
{
    // Only for the RF method, with automatic RF parameters switched on in the settings menu.
    if (current_method != C_CnctMethod_RF || !rf_automatic())
        return;
    // Example: serial 12345678 gives its last four digits 5678 and the address 5698; serial 42
    // gives 62. Text that is not a number gives 0, so the address becomes 20.
    const uint32_t digits = number_of(form->serial_meter_edit->text().right(rf_addr_digits));
    form->addr_edit->setText(QString::number(digits + rf_addr_offset));
}

void T_CnctWidget::set_def_settings(E_SettMenuActionType act)
{
    // Only the settings menu's RF reset applies, and the defaults go to the current method.
    if (act != C_SettMenuAct_RFDefault)
        return;
    type_transport->set_default_params(current_method);
    set_default_meter_addr(current_method);
}

// ================= methods =================

E_ConnectionMethod T_CnctWidget::get_current_cnct_method() const
{
    const std::array<QRadioButton*, 5> buttons = method_buttons();
    // The first checked button wins. With none checked the result is None: show_method ignores it,
    // get_cnct_params sends an unknown type and save_widgts stores -1.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return methods[i];
    return C_CnctMethod_None;
}

void T_CnctWidget::show_method(E_ConnectionMethod method)
{
    // With None the tab and the fields stay as they are.
    if (method == C_CnctMethod_None)
        return;
    form->cnct_tab_widget->setCurrentIndex(method);
    // The dialling settings belong to the CSD method alone.
    if (csd_settings)
        csd_settings->setVisible(method == C_CnctMethod_CSD);
    // The meter and display serial numbers exist for RF only.
    const bool rf = method == C_CnctMethod_RF;
    for (QWidget* field : std::initializer_list<QWidget*>{form->serial_meter_addr_label, form->serial_meter_edit,
                                                         form->serial_display_addr_label, form->serial_display_edit})
        field->setVisible(rf);
}

void T_CnctWidget::show_csd_settings()
{
    // The CSD settings widget is built on first use and reused after, so other methods check for
    // it before use.
    if (!csd_settings) {
        csd_settings = new T_CSDSettingsWidget(this, log.get());
        form->sett_port_addr_layout->addWidget(csd_settings);
    }
    csd_settings->show();
}

void T_CnctWidget::show_rf_notice()
{
    // No notice while the page is hidden, as during restoring the saved method at construction.
    // None either after the user has turned notices off, or when RF parameters are not set
    // automatically.
    if (!isVisible() || !rf_notice || !rf_automatic())
        return;
    T_UniDialog notice(this, false, no_information_txt, false);
    notice.setWindowTitle(standard_msg_title);
    notice.set_title_txt(rf_msg_txt);
    notice.set_line_txt(rf_msg_main_info_txt);
    notice.set_add_txt(rf_msg_add_info_txt);
    notice.exec();
    // A set flag turns the notice off for the rest of the page's life.
    rf_notice = !notice.get_flag();
}

bool T_CnctWidget::rf_automatic() const
{
    return settings_menu && settings_menu->rf_default();
}

void T_CnctWidget::set_default_meter_addr(E_ConnectionMethod method)
{
    // Every method but automatic RF uses the fixed default meter address.
    if (method != C_CnctMethod_RF || !rf_automatic()) {
        form->addr_edit->setText(default_meter_addr);
        return;
    }
    // With no serial number the address is left empty for the user; otherwise it is derived from
    // the serial.
    if (form->serial_meter_edit->text().isEmpty())
        form->addr_edit->clear();
    else
        serial_meter_addr_edited();
}

// ================= what is remembered =================

void T_CnctWidget::fill_widget()
{
    // A unit never connected from this page has no record, and the form stays as it is.
    const auto found = unit_params.constFind(current_unit);
    if (found == unit_params.constEnd())
        return;
    const T_GuiConnectParams params = *found;
    fill_connection_method_widgets(params);
    fill_protocols_widgets(params);
}

void T_CnctWidget::fill_connection_method_widgets(const T_GuiConnectParams& params)
{
    using namespace Korvel::Elmeter;
    switch (params.ConnectType) {
    case C_ConnectType_IRH:
        // A CSD record, or one no connection filled, leaves the method as it is.
        if (params.cnct_method == C_CnctMethod_Optical || params.cnct_method == C_CnctMethod_RS)
            show_remembered_method(params.cnct_method, params);
        break;
    case C_ConnectType_TCP:
    case C_ConnectType_ZRS:
    case C_ConnectType_ZigBeeGate:
        // The TCP, ZRS and ZigBee gateway types all refill the TCP tab.
        show_remembered_method(C_CnctMethod_TCP, params);
        break;
    case C_ConnectType_RF:
        show_remembered_method(C_CnctMethod_RF, params);
        break;
    default:
        break;
    }
}

// Checked, not clicked: the current method, the transport and the address stay as the record has them.
void T_CnctWidget::show_remembered_method(E_ConnectionMethod method, const T_GuiConnectParams& params)
{
    check_quietly(method);
    show_method(method);
    // After show_method, get_com_widget returns the list of the tab just selected, so the record
    // fills that method's port list.
    if (method == C_CnctMethod_TCP)
        tcp_ip_widget->fill(params);
    else if (T_ComPortListWidget* list = get_com_widget())
        list->fill(params);
}

void T_CnctWidget::check_quietly(E_ConnectionMethod method)
{
    QRadioButton* button = method_buttons().at(static_cast<std::size_t>(method));
    // Only this button is blocked. The button it unchecks in the exclusive group may still emit
    // toggled(false), which the handlers ignore.
    const QSignalBlocker quiet(button);
    button->setChecked(true);
}

void T_CnctWidget::fill_protocols_widgets(const T_GuiConnectParams& params)
{
    form->protocol_combo_box->setCurrentIndex(spodes_protocol);
    form->addr_edit->setText(QString::fromStdWString(params.MeterAddress));
    form->addr_log_edit->setText(QString::number(params.DLMS_HiAddress));
    // The stored timeout is capped at the int range, so 4294967295 becomes 2147483647. The
    // editor's maximum is raised when needed, so setValue does not clip the remembered value.
    const int timeout = static_cast<int>(
        std::min<uint32_t>(params.TimeOutRead, static_cast<uint32_t>(std::numeric_limits<int>::max())));
    if (timeout > form->timeout_spin_box->maximum())
        form->timeout_spin_box->setMaximum(timeout);
    form->timeout_spin_box->setValue(timeout);
    form->serial_meter_edit->setText(QString::number(params.RF_SerialNum_Meter));
    form->serial_display_edit->setText(QString::number(params.RF_SerialNum_Disp));
    type_client->fill(params);
    type_transport->fill(params);
}

void T_CnctWidget::set_init_widgts()
{
    QSettings settings(config_file_path(), QSettings::IniFormat);
    settings.beginGroup(cnct_widget_settings_key);
    // Each list gets the port saved under its key; a missing key gives an empty name.
    for (const auto& [key, list] : port_lists())
        list->set_port(settings.value(key).toString());
    // A number above the kinds would wrap into a negative kind.
    const uint kind = settings.value(type_client_key).toUInt();
    if (kind <= static_cast<uint>(C_TOC_Custom))
        type_client->set_client_type(static_cast<E_Type_of_Clients>(kind));
    const int method = settings.value(method_key).toInt();
    settings.endGroup();
    // Only a saved method within the button range is restored. It is restored by a click, so the
    // full method handler runs; the -1 saved for no method keeps the optical start.
    if (method >= C_CnctMethod_Optical && method <= C_CnctMethod_RF)
        method_buttons().at(static_cast<std::size_t>(method))->click();
}

// Choices only: the password, key and system title of a connection never reach the file.
void T_CnctWidget::save_widgts() const
{
    const E_ConnectionMethod method = get_current_cnct_method();
    QSettings settings(config_file_path(), QSettings::IniFormat);
    settings.beginGroup(cnct_widget_settings_key);
    for (const auto& [key, list] : port_lists())
        settings.setValue(key, QString::fromStdString(list->get_com_port_name()));
    settings.setValue(tcp_ip_key, QString::fromStdString(tcp_ip_widget->get_ip_addr()));
    settings.setValue(type_client_key, QString::number(type_client->get_current_type()));
    // No checked method is saved as -1, which set_init_widgts rejects on reload.
    settings.setValue(method_key, QString::number(method == C_CnctMethod_None ? -1 : method));
    settings.endGroup();
    // Written under a temporary name and renamed over the old file: the other groups survive. Saved only as
    // the program ends, when no message can show any more.
    T_SettingsFiles::save(settings, T_SettingsFiles::C_Save_AtEnd, log.get());
}

// ================= the connect road =================

void T_CnctWidget::request(const T_ConnectParams& params)
{
    // A serial method without a usable port stops here with a message, before anything is
    // remembered or sent.
    const QString missing = missing_port_text();
    if (!missing.isEmpty()) {
        form->rezult_edit->setText(missing);
        return;
    }
    do_connect(params);
}

void T_CnctWidget::do_connect(const T_ConnectParams& params)
{
    // The record is the sent parameters plus the choices needed to refill the form later: the TCP
    // entry name, the COM port name and the method.
    T_GuiConnectParams remembered;
    static_cast<T_ConnectParams&>(remembered) = params;
    remembered.ip_connection_name = tcp_ip_widget->get_name();
    if (const T_ComPortListWidget* list = get_com_widget())
        remembered.com_port_name = QString::fromStdString(list->get_com_port_name());
    // The method the parameters were built from: the checked button's.
    remembered.cnct_method = get_current_cnct_method();
    unit_params.insert(current_unit, remembered);
    set_doing_script_buttons_mode(true);
    // Before the request: the frame may answer it at once.
    connecting = true;
    emit has_cnct_request(current_unit, params);
}

void T_CnctWidget::end_request()
{
    connecting = false;
    set_doing_script_buttons_mode(false);
}

QString T_CnctWidget::missing_port_text() const
{
    // TCP and None need no COM port.
    if (!is_serial(get_current_cnct_method()))
        return {};
    const T_ComPortListWidget* list = get_com_widget();
    const QString name = list ? QString::fromStdString(list->get_com_port_name()) : QString();
    if (name.isEmpty())
        return no_port_txt;
    // A chosen port whose native name comes back empty gives the not-found message with the chosen
    // name filled in.
    return list->get_com_port_native_name().empty() ? absent_port_txt.arg(name) : QString();
}

// ================= parameters =================

T_ConnectParams T_CnctWidget::get_cnct_params(bool use_addr, uint16_t addr) const
{
    using namespace Korvel::Elmeter;
    // Fields that the chosen method does not set keep their default-constructed values.
    T_ConnectParams params;
    if (form->protocol_combo_box->currentIndex() == spodes_protocol)
        set_dlms_params(params);
    params.ModemTransport = C_TrPr_Ident_Automatic;
    params.ConnectTransport = C_TrPr_Ident_Automatic;
    // need_connection passes use_addr to send the new numeric address instead of the edited text.
    params.MeterAddress = use_addr ? std::to_wstring(addr) : form->addr_edit->text().toStdWString();
    params.TimeOutRead = static_cast<uint32_t>(form->timeout_spin_box->value());
    switch (get_current_cnct_method()) {
    case C_CnctMethod_Optical:
    case C_CnctMethod_RS:
        set_com_params(params);
        break;
    case C_CnctMethod_TCP:
        set_ip_params(params);
        break;
    case C_CnctMethod_CSD:
        set_com_params(params);
        // CSD goes as an IRH connection like the other serial methods. Its wait timeout is added
        // only once the CSD settings widget exists.
        params.ConnectType = C_ConnectType_IRH;
        if (csd_settings)
            params.TimeOutWaitZRS = static_cast<uint32_t>(csd_settings->get_time_out_wait());
        break;
    // RF takes the COM settings first, then overrides the connection type with RF and adds the
    // serial numbers.
    case C_CnctMethod_RF:
        set_com_params(params);
        set_rf_params(params);
        break;
    default:
        params.ConnectType = C_ConnectType_Unknown;
        break;
    }
    return params;
}

void T_CnctWidget::set_dlms_params(T_ConnectParams& params) const
{
    using namespace Korvel::Elmeter;
    params.MeterProtocol = C_MetPr_SPODES;
    // A logical address that is not a number is sent as 0.
    params.DLMS_HiAddress = number_of(form->addr_log_edit->text());
    // The public client sends no password, while reader and initiative clients send one. The
    // configurator also picks a security mechanism.
    switch (type_client->get_current_type()) {
    case C_TOC_Public:
        params.DLMS_ClientType = C_DLMSCln_Public;
        params.DLMS_ClientAddr = C_DLMSClientAddr_Public;
        break;
    case C_TOC_Reader:
        set_dlms_password_client(params, C_DLMSCln_Reader, C_DLMSClientAddr_Reader);
        break;
    case C_TOC_Configurator:
        set_dlms_configurator_params(params);
        break;
    case C_TOC_Initiative:
        set_dlms_password_client(params, C_DLMSCln_Initiative, C_DLMSClientAddr_Initiative);
        break;
    default:
        params.DLMS_ClientType = C_DLMSCln_Unknown;
        break;
    }
    params.DLMS_AddrSize = T_ConnectParams::C_DLMSAddrSize_Auto;
    // Transport index 0 is IPW and 1 is HDLC; any other index leaves the meter transport at its
    // default.
    switch (type_transport->get_transport()) {
    case 0:
        set_ipw_params(params);
        break;
    case 1:
        set_hdlc_params(params);
        break;
    default:
        break;
    }
}

void T_CnctWidget::set_dlms_password_client(T_ConnectParams& params, Korvel::Elmeter::E_DLMSClientType type,
                                            uint32_t address) const
{
    params.DLMS_ClientType = type;
    params.DLMS_ClientAddr = address;
    params.AutPassword = type_client->get_dlms_password();
    // The password is always sent as text, not hex.
    params.AutPassowrd_IsHex = false;
}

void T_CnctWidget::set_dlms_configurator_params(T_ConnectParams& params) const
{
    using namespace Korvel::Elmeter;
    set_dlms_password_client(params, C_DLMSCln_Configurator, C_DLMSClientAddr_Configurator);
    // Algorithm 0 authenticates with AES128 and the password. Algorithm 1 uses GMAC and adds the
    // key and the calling system title, each with its hex flag.
    switch (type_client->get_current_algorithm()) {
    case 0:
        params.SecMech = C_SecMech_AES128;
        break;
    case 1:
        params.SecMech = C_SecMech_GMAC;
        params.GMAC_Key = type_client->get_gmac_key();
        params.GMAC_Key_IsHex = type_client->get_key_hex();
        params.DLMS_CallingAPTitle = type_client->get_calling_tittle();
        params.DLMS_CallingAPTitleIsHex = type_client->get_system_title_hex();
        params.DLMS_CalledAPTitleIsHex = false;
        break;
    default:
        params.SecMech = C_SecMech_Unknown;
        break;
    }
}

void T_CnctWidget::set_hdlc_params(T_ConnectParams& params) const
{
    params.MeterTransport = Korvel::Elmeter::C_TrPr_Ident_HDLC;
    // The casts narrow the widget's sizes and attempt count to the widths of the parameter fields.
    params.HDLC_MaxSendSize = static_cast<uint16_t>(type_transport->get_send_size());
    params.HDLC_MaxReceiveSize = static_cast<uint16_t>(type_transport->get_recv_size());
    params.HDLC_AttemptsCount = static_cast<uint8_t>(type_transport->get_attempt_count());
}

void T_CnctWidget::set_ipw_params(T_ConnectParams& params) const
{
    params.MeterTransport = Korvel::Elmeter::C_TrPr_Ident_IPW;
}

void T_CnctWidget::set_com_params(T_ConnectParams& params) const
{
    params.ConnectType = Korvel::Elmeter::C_ConnectType_IRH;
    const T_ComPortListWidget* list = get_com_widget();
    if (!list)
        return;
    params.SerialPortName = list->get_com_port_native_name();
    // A rate index outside baud_rates leaves the port rate at its default.
    const int rate = list->get_rate(QString());
    if (rate >= 0 && rate < baud_rates.size())
        params.SerialPortRate = baud_rates.at(rate).toUInt();
    // Mark and Space have no place in the link: they go as no parity.
    switch (list->get_parity(QString())) {
    // Odd parity goes with 8 data bits, even parity with 7.
    case 1:
        params.SerialPortEven = T_ConnectParams::C_ParOdd;
        params.SerialPortBits = T_ConnectParams::C_BitInByte_8;
        break;
    case 2:
        params.SerialPortEven = T_ConnectParams::C_ParEven;
        params.SerialPortBits = T_ConnectParams::C_BitInByte_7;
        break;
    default:
        params.SerialPortEven = T_ConnectParams::C_ParNone;
        params.SerialPortBits = T_ConnectParams::C_BitInByte_8;
        break;
    }
}

void T_CnctWidget::set_ip_params(T_ConnectParams& params) const
{
    params.ConnectType = Korvel::Elmeter::C_ConnectType_TCP;
    params.ModemTransport = tcp_ip_widget->get_protocol();
    params.IMEI = tcp_ip_widget->get_imei().toStdString();
    params.TimeOutConnect = tcp_ip_widget->get_cnct_timeout();
    params.IPAddr = tcp_ip_widget->get_ip_addr();
    params.IPPort = tcp_ip_widget->get_port();
}

void T_CnctWidget::set_rf_params(T_ConnectParams& params) const
{
    params.ConnectType = Korvel::Elmeter::C_ConnectType_RF;
    // Serial numbers that are not numbers are sent as 0.
    params.RF_SerialNum_Meter = number_of(form->serial_meter_edit->text());
    params.RF_SerialNum_Disp = number_of(form->serial_display_edit->text());
}

T_ComPortListWidget* T_CnctWidget::get_com_widget() const
{
    // Chosen by the current tab, so the TCP tab and any other index give null, and callers check
    // for it.
    switch (form->cnct_tab_widget->currentIndex()) {
    case C_CnctMethod_Optical:
        return optoport_widget;
    case C_CnctMethod_RS:
        return rs_widget;
    case C_CnctMethod_CSD:
        return csd_widget;
    case C_CnctMethod_RF:
        return rf_widget;
    default:
        return nullptr;
    }
}

} // namespace Korvel::GUI
