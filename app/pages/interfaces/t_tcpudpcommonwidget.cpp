/*
 * Keeps one settings page per communication-module channel on the tabs of a tab widget, and sends
 * the update, write and cancel buttons to the page on the tab that is shown. Each unit's channel
 * presence (units_channels) decides which tabs are visible. Its last known state (units_states)
 * decides which buttons are enabled. A page's script request is wrapped in an outer T_WaiterWidget
 * that names this widget and the current tab, with the page's own record inside. On the result,
 * the inner record picks the asking page, the outer one refreshes the channel map, and only a tab
 * that is still shown is drawn again.
 */
#include "pages/interfaces/t_tcpudpcommonwidget.h"

#include "pages/interfaces/t_tcpudpsettingswidget.h"
#include "ui_t_tcpudpcommonwidget.h"

#include <QDebug>
#include <QLayout>

#include <algorithm>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {

const std::wstring tcpudp_common_log_pref = L"TCP/UDP";

} // namespace

T_TCPUDPCommonWidget::T_TCPUDPCommonWidget(QWidget* parent, Korvel::System::TLog* parent_log, E_DeviceType type)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_TCPUDPCommonWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, tcpudp_common_log_pref))
    , device_type(type)
{
    form->setupUi(this);
    // All tabs start hidden; only fill, through set_cm_tabs_visible, reveals the ones a unit's
    // module reports.
    set_all_tabs_visible(false);
    for (unsigned i = 0; i < channel_count; ++i) {
        QWidget* tab = form->tcpudp_tab_widget->widget(static_cast<int>(i));
        // Each page gets channel index i (0-based, which picks the command's array element) and
        // channel number i + 1, and sits on tab i. Tab index and channel index therefore stay
        // equal, which current_page and the result routing rely on.
        auto* page = new T_TCPUDPSettingsWidget(tab, static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), type);
        tab->layout()->addWidget(page);
        channel_pages[i] = page;
        connect(page, &T_TCPUDPSettingsWidget::has_script_request, this, &T_TCPUDPCommonWidget::script_request);
    }
    connect(form->update_button, &QPushButton::clicked, this, &T_TCPUDPCommonWidget::update_button_clicked);
    connect(form->write_button, &QPushButton::clicked, this, &T_TCPUDPCommonWidget::write_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_TCPUDPCommonWidget::cancel_button_clicked);
    connect(form->tcpudp_tab_widget, &QTabWidget::currentChanged, this, &T_TCPUDPCommonWidget::current_tab_changed);
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

T_TCPUDPCommonWidget::~T_TCPUDPCommonWidget() = default;

// ================= units =================

void T_TCPUDPCommonWidget::fill(const QString& unit, E_UnitState state)
{
    units_states.insert(unit, state);
    qDebug() << "T_TCPUDPCommonWidget размер контейнера состояний " << units_states.size();
    cur_unit = unit;
    // Hiding everything first means a unit whose channels are not yet known shows no tabs, instead
    // of the previous unit's.
    set_all_tabs_visible(false);
    set_cm_tabs_visible();
    fill_current_widget();
}

void T_TCPUDPCommonWidget::add_unit(const QString& unit)
{
    for (T_TCPUDPSettingsWidget* page : channel_pages)
        page->add_unit(unit);
}

void T_TCPUDPCommonWidget::rm_unit(const QString& unit)
{
    units_channels.remove(unit);
    units_states.remove(unit);
    for (T_TCPUDPSettingsWidget* page : channel_pages)
        page->rm_unit(unit);
}

void T_TCPUDPCommonWidget::unit_has_state(QString unit, E_UnitState state)
{
    // States are kept for every unit, because a later fill or tab switch reads them; the buttons
    // change only for the unit shown.
    units_states.insert(unit, state);
    if (unit == cur_unit)
        set_buttons(state);
}

// ================= tabs =================

T_TCPUDPSettingsWidget* T_TCPUDPCommonWidget::current_page() const
{
    const int tab = form->tcpudp_tab_widget->currentIndex();
    // A tab widget with no current tab reports -1, which gives null here; every caller then skips
    // the page.
    return tab >= 0 && tab < static_cast<int>(channel_count) ? channel_pages[static_cast<unsigned>(tab)] : nullptr;
}

void T_TCPUDPCommonWidget::set_all_tabs_visible(bool visible)
{
    for (int i = 0; i < form->tcpudp_tab_widget->count(); ++i)
        form->tcpudp_tab_widget->setTabVisible(i, visible);
}

// A tab for every channel the unit's module has; when it has none, the first channel's page stays current.
void T_TCPUDPCommonWidget::set_cm_tabs_visible()
{
    const auto channels = units_channels.constFind(cur_unit);
    if (channels != units_channels.constEnd()) {
        int shown = 0;
        int first = -1;
        for (unsigned i = 0; i < channel_count; ++i) {
            form->tcpudp_tab_widget->setTabVisible(static_cast<int>(i), (*channels)[i]);
            if ((*channels)[i]) {
                ++shown;
                first = first < 0 ? static_cast<int>(i) : first;
            }
        }
        qDebug() << "Количество видимых табов " << shown;
        if (shown != 0) {
            // A currentIndex of -1 is clamped to 0 before indexing. Example: channels {false,
            // true, true, ...} with tab 0 current give shown = 2 and first = 1, so tab 1 becomes
            // current.
            if (!(*channels)[static_cast<unsigned>(std::max(form->tcpudp_tab_widget->currentIndex(), 0))])
                form->tcpudp_tab_widget->setCurrentIndex(first);
            return;
        }
        qDebug() << "Видимые табы отсутствуют, устанавливаю нулевой таб в качестве текущего";
    }
    // Reached when the unit's channels are unknown or none of them is present.
    form->tcpudp_tab_widget->setCurrentIndex(0);
}

void T_TCPUDPCommonWidget::fill_current_widget()
{
    qDebug() << "Начинаю заполнение текущего виджета TCP";
    // A unit with no recorded state counts as C_UnitState_None, which leaves update and write
    // enabled.
    const E_UnitState state = units_states.value(cur_unit, C_UnitState_None);
    if (T_TCPUDPSettingsWidget* page = current_page())
        page->fill(cur_unit, state);
    set_buttons(state);
}

void T_TCPUDPCommonWidget::set_buttons(E_UnitState state)
{
    // Only the script-running state disables update and write and enables cancel; every other
    // state does the reverse.
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_TCPUDPCommonWidget::set_doing_script_buttons_mode(bool doing)
{
    form->cancel_button->setEnabled(doing);
    form->update_button->setEnabled(!doing);
    form->write_button->setEnabled(!doing);
}

void T_TCPUDPCommonWidget::current_tab_changed(int index)
{
    // Switching tabs redraws the newly shown page from its own cache; nothing is read from the
    // unit.
    fill_current_widget();
    qDebug() << "текущий отображаемый таб  виджета TCP " << index;
}

void T_TCPUDPCommonWidget::tell_about_channels(QString unit, const T_TCPUDPSetups& tcp, const T_IP4Setups&)
{
    T_Channels channels{};
    // Only the TCP/UDP setup's presence flag decides a tab; the IP4 setups are ignored.
    for (unsigned i = 0; i < channel_count; ++i)
        channels[i] = tcp[i].AccessMode_Present;
    units_channels.insert(unit, channels);
    if (unit == cur_unit)
        set_cm_tabs_visible();
}

// ================= buttons =================

void T_TCPUDPCommonWidget::update()
{
    if (T_TCPUDPSettingsWidget* page = current_page())
        page->update();
}

void T_TCPUDPCommonWidget::write()
{
    if (T_TCPUDPSettingsWidget* page = current_page())
        page->write();
}

void T_TCPUDPCommonWidget::update_button_clicked()
{
    update();
}

void T_TCPUDPCommonWidget::write_button_clicked()
{
    write();
}

void T_TCPUDPCommonWidget::cancel_button_clicked()
{
    emit cancel_has_state(cur_unit, true, this);
}

// ================= scripts =================

void T_TCPUDPCommonWidget::script_request(const QString& unit, T_MeterScript* script, QWidget*, QVariant waiter)
{
    // The page's own record (waiter) goes inside. The outer record stores the tab that is current
    // at request time, and script_has_result compares it with the tab that is current when the
    // result arrives.
    const T_WaiterWidget outer{this, waiter, static_cast<uint8_t>(form->tcpudp_tab_widget->currentIndex())};
    emit has_script_request(unit, script, this, QVariant::fromValue(outer));
}

// The result goes to the page that asked, whichever tab is shown now; only the shown page is drawn again.
void T_TCPUDPCommonWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant waiter)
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
    const auto inner = outer.add_info.value<T_WaiterWidget>();
    // inner.widget is the page that asked, so the result reaches it even if the user has switched
    // tabs since. The page receives outer.add_info, which is its own record unwrapped.
    const auto asker = std::find(channel_pages.begin(), channel_pages.end(), inner.widget);
    if (asker != channel_pages.end())
        (*asker)->script_has_result(unit, script, *asker, outer.add_info);
    // Only a script that came through this widget's wrapping updates the channel map.
    if (outer.widget == this)
        get_script_to_container(unit, script);
    // The page is refilled only when the result belongs to the shown unit and the tab that asked
    // is still current.
    if (unit == cur_unit && outer.index == form->tcpudp_tab_widget->currentIndex())
        fill_current_widget();
}

void T_TCPUDPCommonWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    bool told = false;
    for (unsigned i = 0; Korvel::Elmeter::T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i) {
        auto* read = dynamic_cast<Korvel::Elmeter::T_ScriptCmd_CM_GetSettings*>(cmd);
        // Only read commands count: a set-settings command is skipped even when it also casts to
        // the read type.
        if (!read || dynamic_cast<Korvel::Elmeter::T_ScriptCmd_CM_SetSettings*>(cmd))
            continue;
        // A unit seen for the first time starts with no channel present. Only channels the command
        // actually read (ReadMode != 0) are overwritten, so a one-channel read leaves the other
        // channels' presence as it was.
        T_Channels channels = units_channels.value(unit, T_Channels{});
        for (unsigned c = 0; c < channel_count; ++c)
            if (read->TCPUDPSetup[c].ReadMode != 0)
                channels[c] = read->TCPUDPSetup[c].AccessMode_Present;
        units_channels.insert(unit, channels);
        told = true;
    }
    if (told && unit == cur_unit)
        set_cm_tabs_visible();
}

void T_TCPUDPCommonWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у TCP / UDP";
}

} // namespace Korvel::GUI
