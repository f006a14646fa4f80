/*
 * Holds one communication module's SIM pages as tabs and stands between them and the
 * network-communication tab. Calls from that tab go to the page of the current tab, found through
 * page_of. A page's request is wrapped in a record holding this container, the page's own record
 * and the tab index. script_has_result unwraps the same record to hand the result back to the page
 * that asked, then refills the page on show if the result is for it.
 */
#include "pages/modules/t_cmsettingscommonwidget.h"

#include "pages/modules/t_cm_settings.h"
#include "pages/modules/t_cmsettingswidget.h"

#include <QDebug>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {

const std::wstring cm_sett_common_log_pref = L"GSM_Settings";

// A tab holding one SIM page, with no room around it.
void sim_tab(QTabWidget* tabs, const char* name, const char* layout_name, const QString& caption, QWidget* page)
{
    auto* tab = new QWidget();
    tab->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(tab);
    layout->setObjectName(QString::fromLatin1(layout_name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    tabs->addTab(tab, caption);
}

} // namespace

T_CMSettingsCommonWidget::T_CMSettingsCommonWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : QWidget(parent)
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_sett_common_log_pref))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("T_CMSettingsCommonWidget"));
    resize(858, 524);
    setWindowTitle(QStringLiteral("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_4"));
    layout->setSpacing(0);
    int top = 0;
    layout->getContentsMargins(nullptr, &top, nullptr, nullptr);
    // The layout's default top margin is kept; the sides get 9 and the bottom none.
    layout->setContentsMargins(9, top, 9, 0);
    settings_tab_widget = new QTabWidget(this);
    settings_tab_widget->setObjectName(QStringLiteral("settings_tab_widget"));
    layout->addWidget(settings_tab_widget);
    // The number given is the SIM whose values the page reads and writes: 2 picks the SIM 2
    // members and 1 those of SIM 1.
    sim_1_page = new T_CMSettingsWidget(this, parent_log, 1);
    sim_2_page = new T_CMSettingsWidget(this, parent_log, 2);
    sim_tab(settings_tab_widget, "sim_1_tab", "verticalLayout_2", QStringLiteral("SIM 1"), sim_1_page);
    sim_tab(settings_tab_widget, "sim_2_tab", "verticalLayout_3", QStringLiteral("SIM 2"), sim_2_page);
    settings_tab_widget->setCurrentIndex(0);
    // Only SIM 1 is offered.
    settings_tab_widget->setTabVisible(1, false);
    // The hidden SIM 2 page is wired as well, so its requests are wrapped in the same way as those
    // of SIM 1.
    for (T_CMSettingsWidget* page : {sim_1_page, sim_2_page})
        connect(page, &T_CMSettingsWidget::has_script_request, this, &T_CMSettingsCommonWidget::script_requested);
    connect(settings_tab_widget, &QTabWidget::currentChanged, this, &T_CMSettingsCommonWidget::current_tab_changed);
}

T_CMSettingsCommonWidget::~T_CMSettingsCommonWidget() = default;

T_CMSettingsWidget* T_CMSettingsCommonWidget::page_of(int index) const
{
    // Index 0 is SIM 1 and 1 is SIM 2; -1, which a tab widget reports when it has no tabs, gives
    // null.
    switch (index) {
    case 0: return sim_1_page;
    case 1: return sim_2_page;
    default: return nullptr;
    }
}

// ================= units =================

void T_CMSettingsCommonWidget::fill(const QString& unit, E_UnitState)
{
    // A new unit is passed to both pages. Only the page on show is filled with it; the other page
    // takes cur_unit when its tab is chosen.
    if (unit != cur_unit) {
        cur_unit = unit;
        add_unit(unit);
    }
    if (T_CMSettingsWidget* page = page_of(settings_tab_widget->currentIndex()))
        page->fill(cur_unit);
}

void T_CMSettingsCommonWidget::add_unit(const QString& unit)
{
    sim_1_page->add_unit(unit);
    sim_2_page->add_unit(unit);
}

void T_CMSettingsCommonWidget::rm_unit(const QString& unit)
{
    sim_1_page->rm_unit(unit);
    sim_2_page->rm_unit(unit);
}

void T_CMSettingsCommonWidget::current_tab_changed(int index)
{
    if (T_CMSettingsWidget* page = page_of(index))
        page->fill(cur_unit);
}

// ================= scripts =================

void T_CMSettingsCommonWidget::update()
{
    if (T_CMSettingsWidget* page = page_of(settings_tab_widget->currentIndex()))
        page->update();
}

void T_CMSettingsCommonWidget::write()
{
    if (T_CMSettingsWidget* page = page_of(settings_tab_widget->currentIndex()))
        page->write();
}

void T_CMSettingsCommonWidget::script_requested(const QString& name, T_MeterScript* script, QWidget* waiter,
                                                QVariant type)
{
    // A request with no waiter is dropped and goes no further.
    if (!waiter)
        return;
    // For example, a request from SIM 1 gives a record of this container, the page's own record
    // and tab 0.
    const T_WaiterWidget outer{this, type, static_cast<uint8_t>(settings_tab_widget->currentIndex())};
    emit has_script_request(name, script, this, QVariant::fromValue(outer));
}

// The page that asked stores the result and shows it when the unit is its own; the current page is filled
// again when the result is for the unit and tab on show.
void T_CMSettingsCommonWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*,
                                                 QVariant waiter)
{
    const std::optional<T_WaiterWidget> outer = cm_sim_container_record(script, waiter);
    if (!outer)
        return;
    // qobject_cast yields null unless the inner record's widget is a SIM page; in that case no
    // page is handed the result.
    if (auto* page = qobject_cast<T_CMSettingsWidget*>(outer->add_info.value<T_WaiterWidget>().widget))
        page->script_has_result(unit, script, page);
    const int current = settings_tab_widget->currentIndex();
    // The index is stored as a byte. A tab index of -1 is stored as 255 and reads back through
    // int8_t as -1, so it still compares equal to currentIndex, and page_of then gives null.
    if (unit == cur_unit && static_cast<int8_t>(outer->index) == current)
        if (T_CMSettingsWidget* page = page_of(current))
            page->fill(cur_unit);
}

void T_CMSettingsCommonWidget::cancel_has_result(const QString&, bool)
{
    // Only logs; neither page is told of the cancel.
    qDebug() << "Скрипт был отменен у настроек SIM-карт КМ";
}

} // namespace Korvel::GUI
