/*
 * Hosts one T_InterfacesWidget per port on tabs 1 to port_count of a tab widget whose bar is
 * hidden; tab 0 holds no page. The port selector, filled from keeper, picks the tab, and update,
 * write and fill go to the page on the current tab. Page requests are wrapped in an outer
 * T_WaiterWidget that records the tab shown at request time, and results are unwrapped and handed
 * to the page that asked.
 */
#include "pages/interfaces/t_commoninterfaceswidget.h"

#include "pages/interfaces/t_interfaceskeeper.h"
#include "pages/interfaces/t_interfaceswidget.h"
#include "ui_t_commoninterfaceswidget.h"

#include <QDebug>
#include <QLayout>
#include <QTabBar>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {

const std::wstring interfaces_log_pref = L"Интерфейсы";

} // namespace

T_CommonInterfacesWidget::T_CommonInterfacesWidget(QWidget* parent, Korvel::System::TLog* parent_log,
                                                   T_InterfacesKeeper* keeper, T_HelpHandler*, E_DeviceType type)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CommonInterfacesWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, interfaces_log_pref))
    , keeper(keeper)
{
    ui->setupUi(this);
    // Tab k holds port k's page, and port_pages[k - 1] points to it; each page's requests and
    // reconnect signals are forwarded through this widget.
    for (int k = 1; k <= port_count; ++k) {
        QWidget* tab = ui->interfaces_tab_widget->widget(k);
        auto* page = new T_InterfacesWidget(tab, keeper, static_cast<uint8_t>(k), type);
        // Relies on tab k already having a layout from the form.
        tab->layout()->addWidget(page);
        port_pages[k - 1] = page;
        connect(page, &T_InterfacesWidget::has_script_request, this, &T_CommonInterfacesWidget::script_requested);
        connect(page, &T_InterfacesWidget::need_connection, this, &T_CommonInterfacesWidget::need_connection);
    }
    connect(ui->interfaces_tab_widget, &QTabWidget::currentChanged, this,
            &T_CommonInterfacesWidget::current_tab_changed);
    connect(ui->update_ports_button, &QPushButton::clicked, this,
            &T_CommonInterfacesWidget::update_ports_button_clicked);
    connect(ui->ch_port_combo_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &T_CommonInterfacesWidget::current_port_changed);
    // Tabs change only with the selected port.
    ui->interfaces_tab_widget->tabBar()->hide();
}

T_CommonInterfacesWidget::~T_CommonInterfacesWidget() = default;

// ================= units =================

void T_CommonInterfacesWidget::fill(const QString& unit, E_UnitState state)
{
    // The state is stored on every call. Switching units also registers the unit with each page
    // and refills the port selector.
    units_states.insert(unit, state);
    if (unit != cur_unit) {
        cur_unit = unit;
        for (T_InterfacesWidget* page : port_pages)
            page->add_unit(unit);
        fill_widget();
    }
    // Runs for a new unit and for the same one alike, so a state change reaches the shown page.
    fill_current_widget();
}

// Inserting into the empty selector selects the first title, which shows its port.
void T_CommonInterfacesWidget::fill_widget()
{
    ui->ch_port_combo_box->clear();
    if (keeper)
        ui->ch_port_combo_box->insertItems(0, keeper->get_interfaces(cur_unit, true));
}

void T_CommonInterfacesWidget::fill_current_widget()
{
    if (T_InterfacesWidget* page = current_page())
        page->fill(cur_unit, units_states.value(cur_unit, C_UnitState_None));
}

T_InterfacesWidget* T_CommonInterfacesWidget::current_page() const
{
    const int tab = ui->interfaces_tab_widget->currentIndex();
    // Tab 0, or any index outside 1 to port_count, gives no page, so update, write and fill do
    // nothing there.
    return tab >= 1 && tab <= port_count ? port_pages[tab - 1] : nullptr;
}

void T_CommonInterfacesWidget::add_unit(const QString& unit)
{
    for (T_InterfacesWidget* page : port_pages)
        page->add_unit(unit);
}

void T_CommonInterfacesWidget::rm_unit(const QString& unit)
{
    for (T_InterfacesWidget* page : port_pages)
        page->rm_unit(unit);
}

// ================= the current port =================

void T_CommonInterfacesWidget::update()
{
    if (T_InterfacesWidget* page = current_page())
        page->update();
}

void T_CommonInterfacesWidget::write()
{
    if (T_InterfacesWidget* page = current_page())
        page->write();
}

bool T_CommonInterfacesWidget::has_unit_data() const
{
    const T_InterfacesWidget* page = current_page();
    // With no port page shown, this reports true.
    return !page || page->has_unit_data();
}

// The selector holds the supported titles, the store's full list their positions: port k is entry k - 1.
void T_CommonInterfacesWidget::current_port_changed(int index)
{
    if (!keeper)
        return;
    const QStringList ports = keeper->get_interfaces(cur_unit, false);
    if (ports.isEmpty()) {
        // A unit with no ports shows tab 0, which holds no page.
        ui->interfaces_tab_widget->setCurrentIndex(0);
        return;
    }
    // An index past the end of the full list leaves the tab as it was.
    if (index >= ports.size())
        return;
    // For example, with the full list A, B, C and C chosen, found is 2, so tab 3 (port 3's page)
    // is shown.
    const int found = ports.indexOf(ui->ch_port_combo_box->currentText());
    if (found >= 0)
        ui->interfaces_tab_widget->setCurrentIndex(found + 1);
}

void T_CommonInterfacesWidget::current_tab_changed(int)
{
    fill_current_widget();
}

void T_CommonInterfacesWidget::update_ports_button_clicked() {}

// ================= scripts =================

void T_CommonInterfacesWidget::script_requested(const QString& unit, T_MeterScript* script, QWidget* widget,
                                                QVariant waiter)
{
    // A request without a waiter widget is dropped.
    if (!widget)
        return;
    // The page's own waiter record rides inside add_info, and index is the tab shown when the
    // request passes through.
    const T_WaiterWidget outer{this, waiter, static_cast<uint8_t>(ui->interfaces_tab_widget->currentIndex())};
    emit has_script_request(unit, script, this, QVariant::fromValue(outer));
}

// The result goes to the page that asked, whichever is shown now; only the shown page is drawn again.
void T_CommonInterfacesWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*,
                                                 QVariant waiter)
{
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    if (!waiter.canConvert<T_WaiterWidget>()) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return;
    }
    const auto outer = waiter.value<T_WaiterWidget>();
    // inner is the page's own record; its widget names the page that asked, and that page gets
    // back outer.add_info, the record it sent.
    const auto inner = outer.add_info.value<T_WaiterWidget>();
    if (auto* page = qobject_cast<T_InterfacesWidget*>(inner.widget))
        page->script_has_result(unit, script, page, outer.add_info);
    qDebug() << "общие интерфейсы: cur_waiter_tab = " << outer.index;
    // The page is redrawn only when the unit is shown and its tab is still current; the asking
    // page has already stored the result either way.
    if (unit == cur_unit && outer.index == ui->interfaces_tab_widget->currentIndex())
        fill_current_widget();
}

void T_CommonInterfacesWidget::cancel_has_result(const QString&, bool)
{
    // Only logged; the pages are not told of the cancel.
    qDebug() << "Скрипт был отменен у общего виджета интерфейсов";
}

} // namespace Korvel::GUI
