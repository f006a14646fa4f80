/*
 * Runs the network-communication tab as a stack whose page the code chooses. It shows the empty
 * page until the current unit has a passport, then the SIM settings. The update, write and cancel
 * buttons act on the page on show. The buttons are enabled or disabled from the state reported for
 * each unit. Requests from the two forms leave through script_requested, wrapped in a record
 * holding this tab and the page index. script_has_result unwraps that record, hands the result to
 * the form that asked, scans it for passports and refills the page if it is still the one asked
 * from.
 */
#include "pages/modules/t_cmnetworkcommwidget.h"

#include "common/t_commonfcns.h"
#include "pages/modules/t_cm_settings.h"
#include "pages/modules/t_cmmultiprofilewidget.h"
#include "pages/modules/t_cmsettingscommonwidget.h"
#include "script/zr_scmd_cm.h"

#include "ui_t_cmnetworkcommwidget.h"

#include <QDebug>
#include <QLayout>
#include <QTabBar>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;

namespace {

const QString cm_network_msg_title = QStringLiteral("Сообщение");
const QString cm_network_no_unit_data_msg_txt = QStringLiteral("Требуется сначала обновить данные");
const std::wstring cm_network_common_log_pref = L"CM_Network_Common";

} // namespace

T_CMNetworkCommWidget::T_CMNetworkCommWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_HelpHandler*)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CMNetworkCommWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_network_common_log_pref))
{
    ui->setupUi(this);
    // The user never picks the page: set_cm_tabs_visible does, from whether the current unit has a
    // passport.
    ui->version_tab_widget->tabBar()->hide();
    settings_widget = new T_CMSettingsCommonWidget(this, parent_log);
    ui->old_tab->layout()->addWidget(settings_widget);
    multiprofile_widget = new T_CMMultiProfileWidget(this, parent_log);
    ui->young_tab->layout()->addWidget(multiprofile_widget);
    // Until fill names a unit the empty page is shown, and its update button reads the passport.
    ui->version_tab_widget->setCurrentIndex(C_Page_Empty);
    // Both forms' requests pass through script_requested, so each one is wrapped before it leaves
    // the tab.
    connect(settings_widget, &T_CMSettingsCommonWidget::has_script_request, this,
            &T_CMNetworkCommWidget::script_requested);
    connect(multiprofile_widget, &T_CMMultiProfileWidget::has_script_request, this,
            &T_CMNetworkCommWidget::script_requested);
    connect(ui->version_tab_widget, &QTabWidget::currentChanged, this, &T_CMNetworkCommWidget::current_tab_changed);
    connect(ui->update_button, &QPushButton::clicked, this, &T_CMNetworkCommWidget::update_button_clicked);
    connect(ui->write_button, &QPushButton::clicked, this, &T_CMNetworkCommWidget::write_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_CMNetworkCommWidget::cancel_button_clicked);
    // Hooks the parent's unit_has_state by its signature string, so the buttons follow the state
    // the parent reports for each unit.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

T_CMNetworkCommWidget::~T_CMNetworkCommWidget() = default;

// ================= units =================

void T_CMNetworkCommWidget::fill(const QString& unit, E_UnitState state)
{
    // States are kept for every unit filled or reported, keyed by name; a repeated unit overwrites
    // its entry.
    units_states.insert(unit, state);
    qDebug() << " T_CMNetworkCommWidget размер контейнера состяоний " << units_states.size();
    cur_unit = unit;
    // If this switches the page, currentChanged has already filled the new page once before
    // fill_current_widget fills it again.
    set_cm_tabs_visible();
    fill_current_widget();
}

void T_CMNetworkCommWidget::add_unit(const QString& unit)
{
    settings_widget->add_unit(unit);
    multiprofile_widget->add_unit(unit);
}

void T_CMNetworkCommWidget::rm_unit(const QString& unit)
{
    // Without its passport the unit goes back to the empty page the next time it is filled.
    passports.remove(unit);
    settings_widget->rm_unit(unit);
    multiprofile_widget->rm_unit(unit);
}

void T_CMNetworkCommWidget::cancel_has_result(const QString& unit, bool state)
{
    // Only the SIM settings hear of a cancel result; the multiprofile form is not told.
    settings_widget->cancel_has_result(unit, state);
}

void T_CMNetworkCommWidget::tell_about_passport(QString unit, const T_CMPassportData& passport)
{
    passports.insert(unit, passport);
    // Another unit only has its passport stored; the page changes only for the unit on show.
    if (unit == cur_unit)
        set_cm_tabs_visible();
}

// The multiprofile form is never chosen: nothing tells which modules have it.
void T_CMNetworkCommWidget::set_cm_tabs_visible()
{
    ui->version_tab_widget->setCurrentIndex(passports.contains(cur_unit) ? C_Page_Settings : C_Page_Empty);
}

void T_CMNetworkCommWidget::current_tab_changed(int)
{
    fill_current_widget();
}

// A unit whose state was never reported may be read and written.
void T_CMNetworkCommWidget::fill_current_widget()
{
    qDebug() << "Начинаю заполнение текущего виджета настроек КМ";
    const E_UnitState state = units_states.value(cur_unit, C_UnitState_None);
    switch (ui->version_tab_widget->currentIndex()) {
    case C_Page_Settings: settings_widget->fill(cur_unit, state); break;
    case C_Page_Multiprofile: multiprofile_widget->fill(cur_unit); break;
    default: break;
    }
    // The buttons follow the unit's state whatever page is shown, the empty page included.
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_CMNetworkCommWidget::set_doing_script_buttons_mode(bool is_doing)
{
    // While a script runs only cancel is offered; otherwise only update and write are.
    ui->cancel_button->setEnabled(is_doing);
    ui->update_button->setEnabled(!is_doing);
    ui->write_button->setEnabled(!is_doing);
}

void T_CMNetworkCommWidget::unit_has_state(QString name, E_UnitState state)
{
    // Every unit's state is stored so that fill can restore its buttons later; only the current
    // unit's buttons change now.
    units_states.insert(name, state);
    if (name == cur_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

// ================= buttons =================

void T_CMNetworkCommWidget::update_button_clicked()
{
    switch (ui->version_tab_widget->currentIndex()) {
    case C_Page_Settings: settings_widget->update(); break;
    case C_Page_Multiprofile: multiprofile_widget->update(); break;
    // On the empty page update reads the module passport, and that read is what brings up the SIM
    // settings.
    default: pasport_update(); break;
    }
}

void T_CMNetworkCommWidget::write_button_clicked()
{
    switch (ui->version_tab_widget->currentIndex()) {
    case C_Page_Settings: settings_widget->write(); break;
    case C_Page_Multiprofile: multiprofile_widget->write(); break;
    // The empty page has nothing to write until a passport read has switched the page.
    default: T_CommonFcns::exec_msg(cm_network_msg_title, cm_network_no_unit_data_msg_txt); break;
    }
}

void T_CMNetworkCommWidget::update()
{
    update_button_clicked();
}

void T_CMNetworkCommWidget::write()
{
    write_button_clicked();
}

void T_CMNetworkCommWidget::cancel_button_clicked()
{
    // Asks to cancel the current unit's script, whatever page started it.
    emit cancel_has_state(cur_unit, true, this);
}

// ================= scripts =================

void T_CMNetworkCommWidget::pasport_update()
{
    qDebug() << "Нажата кнопка обновить модули";
    T_MeterScript script;
    if (auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get)))
        set_passport_read_mode(*cmd);
    // The record names this tab, carries no inner record and gives the empty page.
    // script_has_result therefore hands it to no form, but still scans it for passports.
    const T_WaiterWidget own{this, QVariant(), C_Page_Empty};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

void T_CMNetworkCommWidget::script_requested(const QString& name, T_MeterScript* script, QWidget*, QVariant type)
{
    // The form's own record travels inside add_info, and the page on show at request time travels
    // in index. For example, a request from the SIM settings carries index 1.
    const T_WaiterWidget outer{this, type, static_cast<uint8_t>(ui->version_tab_widget->currentIndex())};
    emit has_script_request(name, script, this, QVariant::fromValue(outer));
}

void T_CMNetworkCommWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant type)
{
    // A type that cm_sim_container_record cannot read as a record ends the handling here.
    const std::optional<T_WaiterWidget> outer = cm_sim_container_record(script, type);
    if (!outer)
        return;
    // The inner record's widget names the asking form. The settings container also gets the inner
    // record, so it can route the result on to its SIM page.
    if (outer->add_info.canConvert<T_WaiterWidget>()) {
        QWidget* asker = outer->add_info.value<T_WaiterWidget>().widget;
        if (asker == settings_widget)
            settings_widget->script_has_result(unit, script, asker, outer->add_info);
        else if (asker == multiprofile_widget)
            multiprofile_widget->script_has_result(unit, script, asker);
    }
    // Both records this tab builds carry this as widget, so every result they bring back is
    // scanned for passports, not only the tab's own passport read.
    if (outer->widget == this)
        get_script_to_container(unit, script);
    // Refills only when the result belongs to the unit and page on show. For example, a passport
    // read is asked from page 0; when the passport arrives the page switches to 1 and
    // currentChanged refills it, so the index check skips a second fill.
    if (unit == cur_unit && outer->index == ui->version_tab_widget->currentIndex())
        fill_current_widget();
}

void T_CMNetworkCommWidget::get_script_to_container(const QString& unit, const T_MeterScript& script)
{
    // A failed script leaves the passports as they are.
    if (!script.Result)
        return;
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const Korvel::Elmeter::T_ScriptCmdBase* item = script.GetItemOnIndex(i);
        const auto* read = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(item);
        // The second cast keeps write commands out even where they would also pass as the read
        // type, so only reads produce passports.
        if (read && !dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(item)) {
            T_CMPassportData passport;
            // Each read found replaces the unit's passport through tell_about_passport, which may
            // switch the page.
            take_passport(passport, *read);
            tell_about_passport(unit, passport);
        }
    }
}

} // namespace Korvel::GUI
