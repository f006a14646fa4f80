/*
 * Hosts two tabs, an identification page and a security page, and routes the shared update, write
 * and cancel buttons to whichever tab is shown. A fill records the unit's state and makes that
 * unit the shown one, and only the current tab is filled; switching tabs fills the other. Each
 * page's script request is wrapped in an outer T_WaiterWidget holding this widget, the page's
 * waiter and the tab index, then sent on for the shown unit. script_has_result unwraps the page's
 * own waiter to find which page asked and hands the result back to that page. A per-unit state map
 * drives the buttons: while the shown unit runs a script, cancel is enabled and update, write and
 * every page read and write button are disabled.
 */
#include "pages/identification/t_identificationcommonwidget.h"

#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "pages/identification/t_identificationtexts.h"
#include "pages/identification/t_identificationwidget.h"
#include "pages/identification/t_securitywidget.h"
#include "ui_t_identificationcommonwidget.h"

#include <QDebug>
#include <QLayout>

namespace Korvel::GUI {

namespace {

// Prefix of the child log; the topic and anchor are the help pages opened by help().
const std::wstring identification_log_prefix = L"Идентификация";
const QString identification_topic = QStringLiteral("Identification");
const QString identification_ident_anchor = QStringLiteral("Identification_ident");

} // namespace

// The pages are children placed in their tabs' layouts, so Qt deletes them with this widget; the
// security page gets the parent log, not the prefixed child log.
T_IdentificationCommonWidget::T_IdentificationCommonWidget(QWidget* parent, Korvel::System::TLog* log,
                                                           T_HelpHandler* help_handler)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_IdentificationCommonWidget>())
    , child_log(std::make_shared<Korvel::System::TLog>(log, identification_log_prefix))
    , help_handler(help_handler)
{
    form->setupUi(this);
    identification_widget = new T_IdentificationWidget(this);
    form->identification_tab->layout()->addWidget(identification_widget);
    security_widget = new T_SecurityWidget(this, log, C_DevType_Meter);
    form->security_tab->layout()->addWidget(security_widget);

    connect(form->identification_tab_widget, &QTabWidget::currentChanged, this,
            &T_IdentificationCommonWidget::current_tab_changed);
    connect(form->update_button, &QPushButton::clicked, this, &T_IdentificationCommonWidget::update_button_clicked);
    connect(form->write_button, &QPushButton::clicked, this, &T_IdentificationCommonWidget::write_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_IdentificationCommonWidget::cancel_button_clicked);
    connect(identification_widget, &T_IdentificationWidget::has_script_request, this,
            &T_IdentificationCommonWidget::script_requested);
    connect(security_widget, &T_SecurityWidget::has_script_request, this,
            &T_IdentificationCommonWidget::script_requested);
    // SIGNAL and SLOT match by signature text, so the qualified E_UnitState must stay spelled the
    // same here as in the parent's signal and this slot.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    connect(identification_widget, &T_IdentificationWidget::need_connection, this,
            &T_IdentificationCommonWidget::need_connection);
    // Every write is a tab's own.
    form->write_button->hide();
}

T_IdentificationCommonWidget::~T_IdentificationCommonWidget() = default;

// ================= units =================

void T_IdentificationCommonWidget::fill(const QString& unit, E_UnitState state, E_Algorithm alg)
{
    // The state is stored for every unit filled, shown or not, so a later tab switch fills with
    // it.
    unit_states[unit] = state;
    qDebug() << "Идентификация. Алгоритм " << alg;
    // The algorithm is taken only when the unit changes: a second fill for the same unit keeps the
    // first algorithm even if alg differs.
    if (unit != cur_unit) {
        cur_unit = unit;
        algorithm = alg;
    }
    fill_current_tab();
}

// Only the tab shown: the other is filled when it is shown.
void T_IdentificationCommonWidget::fill_current_tab()
{
    // A unit with no stored state counts as C_UnitState_None, which puts the buttons in idle mode.
    const E_UnitState state = unit_states.value(cur_unit, C_UnitState_None);
    if (form->identification_tab_widget->currentIndex() == identification_tab)
        identification_widget->fill(cur_unit, state, algorithm);
    else
        security_widget->fill(cur_unit, state, algorithm);
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_IdentificationCommonWidget::current_tab_changed(int)
{
    fill_current_tab();
}

void T_IdentificationCommonWidget::add_unit(const QString& unit)
{
    // Only the identification page is told of a new unit, while rm_unit and clear go to both
    // pages.
    identification_widget->add_unit(unit);
}

// The unit's last state stays: a later fill or report replaces it.
void T_IdentificationCommonWidget::rm_unit(const QString& unit)
{
    identification_widget->rm_unit(unit);
    security_widget->rm_unit(unit);
}

void T_IdentificationCommonWidget::clear()
{
    identification_widget->clear();
    security_widget->clear();
}

void T_IdentificationCommonWidget::unit_has_state(QString name, E_UnitState state)
{
    // Reports for other units only update the map; the buttons follow the shown unit alone.
    unit_states[name] = state;
    if (name == cur_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_IdentificationCommonWidget::set_doing_script_buttons_mode(bool is_doing)
{
    form->cancel_button->setEnabled(is_doing);
    form->update_button->setEnabled(!is_doing);
    // The write button is hidden but is still enabled and disabled with the others.
    form->write_button->setEnabled(!is_doing);
    identification_widget->set_all_read_buttons_enabled(!is_doing);
    identification_widget->set_all_write_buttons_enabled(!is_doing);
    security_widget->set_all_read_buttons_enabled(!is_doing);
    security_widget->set_all_write_buttons_enabled(!is_doing);
}

// ================= buttons =================

void T_IdentificationCommonWidget::update_button_clicked()
{
    if (form->identification_tab_widget->currentIndex() == identification_tab)
        identification_widget->update();
    else
        security_widget->update();
}

void T_IdentificationCommonWidget::cancel_button_clicked()
{
    // Cancel always names the shown unit and this widget as the one asking.
    emit cancel_has_state(cur_unit, true, this);
}

void T_IdentificationCommonWidget::write_button_clicked()
{
    // A write goes ahead only if the shown tab's page has data for its unit; otherwise a message
    // box is shown and nothing is written.
    const bool identification = form->identification_tab_widget->currentIndex() == identification_tab;
    if (!(identification ? identification_widget->has_unit_data() : security_widget->has_unit_data())) {
        T_CommonFcns::exec_msg(ident_msg_title, ident_no_unit_data_txt);
        return;
    }
    if (identification)
        identification_widget->write();
    else
        security_widget->write();
}

void T_IdentificationCommonWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у виджета идентификации";
}

// ================= the road of a script =================

// A request always goes out for the unit shown, whichever unit the tab named.
void T_IdentificationCommonWidget::script_requested(const QString&, Korvel::Elmeter::T_MeterScript* script,
                                                    QWidget* widget, QVariant waiter)
{
    // A null widget is dropped without a log line, unlike an unknown page.
    if (!widget)
        return;
    uint8_t index = 0;
    if (widget == identification_widget) {
        index = identification_tab;
    } else if (widget == security_widget) {
        index = security_tab;
    } else {
        qDebug() << "Идентификация. Скрипт не был передан на исполнение. Неизвестный тип подчиненного виджета.";
        qDebug() << "Скрипт был отменен у виджета идентификации";
        return;
    }
    // Example: a security page request with waiter W leaves as {this, W, security_tab} under
    // cur_unit, and the reply's outer record gives W back.
    const T_WaiterWidget outer{this, waiter, index};
    emit has_script_request(cur_unit, script, this, QVariant::fromValue(outer));
}

// The inner record names the tab that asked; the outer record's index plays no part.
void T_IdentificationCommonWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script,
                                                     QWidget*, QVariant add_info)
{
    qDebug() << "Идентификация. Общий виджет. Получены рузультаты";
    // A script without a result is dropped, and neither page is told.
    if (!script.Result)
        return;
    if (!add_info.canConvert<T_WaiterWidget>()) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return;
    }
    const QVariant inner_info = add_info.value<T_WaiterWidget>().add_info;
    // The page's waiter must itself be a T_WaiterWidget; its widget field, not the outer index,
    // picks the page, and any other widget gets nothing.
    if (!inner_info.canConvert<T_WaiterWidget>())
        return;
    QWidget* asker = inner_info.value<T_WaiterWidget>().widget;
    if (asker == identification_widget)
        identification_widget->script_has_result(unit, script, asker);
    else if (asker == security_widget)
        security_widget->script_has_result(unit, script, nullptr);
}

// ================= help =================

void T_IdentificationCommonWidget::help()
{
    // Without a help handler the request is only logged.
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    // The identification tab opens its anchor within the topic; the security tab opens the topic
    // alone.
    if (form->identification_tab_widget->currentIndex() == identification_tab)
        help_handler->open(identification_topic, identification_ident_anchor);
    else
        help_handler->open(identification_topic);
}

} // namespace Korvel::GUI
