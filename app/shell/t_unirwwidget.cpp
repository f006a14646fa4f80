/*
 * Holds one unit frame's read or write pages as the tabs of a tab widget whose bar is hidden, so
 * the current tab changes only through set_tab. A page is built on the first call that needs its
 * tab and placed in that tab's layout. It is wired so that its script requests and cancel states
 * leave through the container's signals, and it is told every unit the container has collected.
 * add_unit and rm_unit keep the unit list and the calendar store current and pass each change to
 * every page already built. In write mode a group number is shifted to a tab number, which leaves
 * the profiles tab out; help and change requests map back the other way.
 */
#include "shell/t_unirwwidget.h"

#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "pages/configuration/t_commandwidget.h"
#include "pages/configuration/t_configurationreadwidget.h"
#include "pages/configuration/t_configurationwidget.h"
#include "pages/identification/t_displaywidget.h"
#include "pages/profiles/t_eventwidget.h"
#include "common/t_helphandler.h"
#include "pages/profiles/t_historywidget.h"
#include "pages/identification/t_identificationcommonwidget.h"
#include "pages/readings/t_informationwidget.h"
#include "pages/readings/t_meterrdwidget.h"
#include "pages/profiles/t_profilewidget.h"
#include "pages/push/t_pushcommonwidget.h"
#include "ui_t_unirwwidget.h"

#include <QDebug>
#include <QLayout>
#include <QTabBar>

namespace Korvel::GUI {

namespace {
// Help topics of the read tabs, by tab.
const QString uni_information_topic = QStringLiteral("Information");
const QString uni_m_readings_topic = QStringLiteral("Meter_readings");
const QString uni_history_topic = QStringLiteral("History");
const QString uni_profile_topic = QStringLiteral("Profiles");
const QString uni_events_topic = QStringLiteral("Events");
const QString uni_r_calendar_topic = QStringLiteral("Calendar_read");
const QString uni_r_config_topic = QStringLiteral("Configuration_read");

// The tabs, which are the read groups.
enum E_Tab : int {
    C_Tab_Inf,
    C_Tab_Readings,
    C_Tab_History,
    C_Tab_Profiles,
    C_Tab_Events,
    C_Tab_Calendar,
    C_Tab_Config
};

// The write groups.
enum E_WGroup : int { C_WGr_Identification, C_WGr_Push, C_WGr_Display, C_WGr_Command, C_WGr_Calendar, C_WGr_Config };
} // namespace

// The stores and the help handler are kept as given and handed to the pages when they are built;
// every page pointer stays null until make_page creates it.
T_UniRWWidget::T_UniRWWidget(QWidget* parent, Korvel::System::TLog* log, E_RWMode mode,
                             T_CalendarKeeper* calendar_keeper, T_ProfileKeeper* profile_keeper,
                             T_PushKeeper* push_keeper, T_InterfacesKeeper* interfaces_keeper,
                             T_HelpHandler* help_handler)
    : T_BaseWidget(parent)
    , calendar_keeper(calendar_keeper)
    , ui(std::make_unique<Ui::T_UniRWWidget>())
    , log(log)
    , mode(mode)
    , help_handler(help_handler)
    , profile_keeper(profile_keeper)
    , push_keeper(push_keeper)
    , interfaces_keeper(interfaces_keeper)
{
    ui->setupUi(this);
    // No style sheet of its own: under one, every widget of every page would restyle its whole subtree whenever
    // the application's style sheet comes or changes.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    // With the bar hidden the user cannot pick a tab, so only set_tab makes a tab current; fill
    // builds and fills a page without showing it.
    ui->uni_tab_widget->tabBar()->hide();
    qDebug() << "in uni ctror";
}

// The pages go while the container is still whole: a page may still reach it while it is destroyed.
T_UniRWWidget::~T_UniRWWidget()
{
    // A pointer is still null for a page never built, and deleting null does nothing, so every
    // page can be listed here whether or not it was made.
    delete inf_widget;
    delete mtr_rd_widget;
    delete calendar_r_widget;
    delete calendar_w_widget;
    delete profile_widget;
    delete events_widget;
    delete config_r_widget;
    delete config_w_widget;
    delete identification_widget;
    delete history_widget;
    delete command_widget;
    delete display_widget;
    delete push_widget;
    qDebug() << "in uni dtror";
}

// Gives the built page for a tab in the current mode, or null when that page is not built yet or
// the tab has no page in this mode; in write mode the profiles tab (3) never has one.
QWidget* T_UniRWWidget::page_of_tab(int tab) const
{
    if (mode == C_RWMode_Read) {
        switch (tab) {
        case C_Tab_Inf: return inf_widget;
        case C_Tab_Readings: return mtr_rd_widget;
        case C_Tab_History: return history_widget;
        case C_Tab_Profiles: return profile_widget;
        case C_Tab_Events: return events_widget;
        case C_Tab_Calendar: return calendar_r_widget;
        case C_Tab_Config: return config_r_widget;
        default: return nullptr;
        }
    }
    // Write pages sit in the tab slots their groups map to, e.g. the command page under the events
    // tab (4) and the display page under the history tab (2).
    switch (tab) {
    case C_Tab_Inf: return identification_widget;
    case C_Tab_Readings: return push_widget;
    case C_Tab_History: return display_widget;
    case C_Tab_Events: return command_widget;
    case C_Tab_Calendar: return calendar_w_widget;
    case C_Tab_Config: return config_w_widget;
    default: return nullptr;
    }
}

// The pages hold thousands of widgets and a session opens a few of them: each is made when its tab is first
// shown and learns then the units the container knows; a unit's state comes with every fill.
void T_UniRWWidget::make_page(int tab)
{
    // A page already built is kept, so repeated calls cost nothing and each tab holds at most one
    // page.
    if (page_of_tab(tab))
        return;
    QWidget* page = mode == C_RWMode_Read ? make_read_page(tab) : make_write_page(tab);
    // Null for a tab with no page in this mode, such as tab 3 in write mode or an index past the
    // last tab, so the holder below is read only for a real page.
    if (!page)
        return;
    // The tab's page from the form must carry a layout, because the new page is added straight
    // into it.
    QWidget* holder = ui->uni_tab_widget->widget(tab);
    holder->layout()->addWidget(page);
    // At once: a layout shows a widget added to a shown parent only from the event loop. Under a hidden one
    // it shows with the tab, polished then.
    if (holder->isVisible())
        page->show();
}

// Passes the page's requests and cancels on and tells it the units.
template <class TPage>
TPage* T_UniRWWidget::adopt(TPage* page)
{
    // TPage must declare the signals has_script_request and cancel_has_state and a method
    // add_unit; each signal is forwarded unchanged to the container's signal of the same name.
    connect(page, &TPage::has_script_request, this, &T_UniRWWidget::has_script_request);
    connect(page, &TPage::cancel_has_state, this, &T_UniRWWidget::cancel_has_state);
    learn_units(page);
    return page;
}

template <class TPage>
void T_UniRWWidget::learn_units(TPage* page) const
{
    // Units added before the page existed are replayed here in their stored order, so a page built
    // late knows the same units as the ones built earlier.
    for (const QString& unit : units)
        page->add_unit(unit);
}

// The profile and calendar pages ask through their stores, not through the container.
QWidget* T_UniRWWidget::make_read_page(int tab)
{
    switch (tab) {
    // The assignment stores the page, so page_of_tab finds it on the next call and make_page will
    // not build it again.
    case C_Tab_Inf: return inf_widget = adopt(new T_InformationWidget(this, log));
    case C_Tab_Readings: return mtr_rd_widget = adopt(new T_MeterRdWidget(this, log));
    case C_Tab_History:
        history_widget = adopt(new T_HistoryWidget(this, log, profile_keeper));
        connect(history_widget, &T_HistoryWidget::whant_to_be_changed, this,
                &T_UniRWWidget::profile_whant_to_be_changed);
        return history_widget;
    case C_Tab_Profiles:
        // Wired by hand rather than through adopt: only its cancel state and its change request
        // pass through the container, and it is still told the units.
        profile_widget = new T_ProfileWidget(this, log, profile_keeper);
        connect(profile_widget, &T_ProfileWidget::cancel_has_state, this, &T_UniRWWidget::cancel_has_state);
        connect(profile_widget, &T_ProfileWidget::whant_to_be_changed, this,
                &T_UniRWWidget::profile_whant_to_be_changed);
        learn_units(profile_widget);
        return profile_widget;
    case C_Tab_Events: return events_widget = adopt(new T_EventWidget(this, log, profile_keeper, C_DevType_Meter));
    case C_Tab_Calendar:
        // Told no units directly: among the calendar parts, add_unit and rm_unit reach only the
        // calendar store.
        calendar_r_widget = new T_CalendarReadWidget(this, log, calendar_keeper);
        connect(calendar_r_widget, &T_CalendarReadWidget::cancel_has_state, this, &T_UniRWWidget::cancel_has_state);
        connect(calendar_r_widget, &T_CalendarReadWidget::whant_to_be_changed, this,
                &T_UniRWWidget::calendar_whant_to_be_changed);
        return calendar_r_widget;
    case C_Tab_Config: return config_r_widget = adopt(new T_ConfigurationReadWidget(this, log));
    default: return nullptr;
    }
}

QWidget* T_UniRWWidget::make_write_page(int tab)
{
    switch (tab) {
    case C_Tab_Inf:
        // The identification and configuration pages can also ask for a connection, which is
        // forwarded through need_connection.
        identification_widget = adopt(new T_IdentificationCommonWidget(this, log, help_handler));
        connect(identification_widget, &T_IdentificationCommonWidget::need_connection, this,
                &T_UniRWWidget::need_connection);
        return identification_widget;
    case C_Tab_Readings:
        return push_widget = adopt(new T_PushCommonWidget(this, log, push_keeper, help_handler, C_DevType_Meter));
    case C_Tab_History: return display_widget = adopt(new T_DisplayWidget(this, log, profile_keeper, help_handler));
    case C_Tab_Events: return command_widget = adopt(new T_CommandWidget(this, log, profile_keeper, help_handler));
    case C_Tab_Calendar:
        // Forwards script requests and cancels as adopt does, but it is not told the units; the
        // calendar store receives them in add_unit.
        calendar_w_widget = new T_CalendarWriteWidget(this, log, calendar_keeper, help_handler);
        connect(calendar_w_widget, &T_CalendarWriteWidget::has_script_request, this,
                &T_UniRWWidget::has_script_request);
        connect(calendar_w_widget, &T_CalendarWriteWidget::cancel_has_state, this, &T_UniRWWidget::cancel_has_state);
        return calendar_w_widget;
    case C_Tab_Config:
        config_w_widget =
            adopt(new T_ConfigurationWidget(this, log, profile_keeper, interfaces_keeper, help_handler));
        connect(config_w_widget, &T_ConfigurationWidget::need_connection, this, &T_UniRWWidget::need_connection);
        return config_w_widget;
    default: return nullptr;
    }
}

// Write group to tab: groups 0 to 2 keep their number and later ones move up one, past the
// profiles tab, e.g. command group 3 becomes tab 4 and configuration group 5 becomes tab 6.
int T_UniRWWidget::uni_tab_to_w_tab(int group)
{
    qDebug() << "in uni_tab_to_w_tab " << group;
    return group <= C_Tab_History ? group : group + 1;
}

// The reverse of uni_tab_to_w_tab for every write tab other than 3: tab 4 gives group 3, tab 6
// gives group 5, and tab 2 stays 2.
int T_UniRWWidget::w_tab_to_uni_tab(int tab)
{
    qDebug() << "in w_tab_to_uni_tab " << tab;
    return tab <= C_Tab_History ? tab : tab - 1;
}

void T_UniRWWidget::set_tab(uint8_t group, bool)
{
    // A read group is already a tab index. A tab past the last one is ignored and leaves the
    // current tab as it was.
    const int tab = mode == C_RWMode_Write ? uni_tab_to_w_tab(group) : group;
    if (tab < ui->uni_tab_widget->count()) {
        make_page(tab);
        ui->uni_tab_widget->setCurrentIndex(tab);
    }
}

// Builds the group's page if it is missing, then fills it with the unit, without making its tab
// current.
void T_UniRWWidget::fill(const QString& name, E_UnitState state, uint8_t group, E_Type_of_Clients client_kind,
                         E_Protocols protocol, E_MeterPhase phase, E_Algorithm algorithm)
{
    make_page(mode == C_RWMode_Write ? uni_tab_to_w_tab(group) : group);
    if (mode == C_RWMode_Write)
        fill_write(uni_tab_to_w_tab(group), name, state, client_kind, protocol, phase, algorithm);
    else
        fill_read(group, name, state, client_kind, protocol);
}

// The information and readings pages always show a unit as the configurator on the DLMS protocol would
// see it, and the readings with their phases.
void T_UniRWWidget::fill_read(int tab, const QString& name, E_UnitState state, E_Type_of_Clients client_kind,
                              E_Protocols protocol)
{
    switch (tab) {
    case C_Tab_Inf:
        if (inf_widget)
            inf_widget->fill(name, state, C_TOC_Configurator, C_Prot_DLMS);
        break;
    case C_Tab_Readings:
        if (mtr_rd_widget)
            mtr_rd_widget->fill(name, state, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
        break;
    case C_Tab_History:
        if (history_widget)
            history_widget->fill(name, state, client_kind, protocol);
        break;
    case C_Tab_Profiles:
        if (profile_widget)
            profile_widget->fill(name, state, client_kind, protocol);
        break;
    case C_Tab_Events:
        if (events_widget)
            events_widget->fill(name, state, client_kind, protocol);
        break;
    case C_Tab_Calendar:
        if (calendar_r_widget)
            calendar_r_widget->fill(name, state, client_kind);
        break;
    case C_Tab_Config:
        if (config_r_widget)
            config_r_widget->fill(name, state);
        break;
    default:
        break;
    }
}

// The phase argument is not used: the display and configuration pages always get C_MPh_Phases, and
// only the identification page receives the algorithm.
void T_UniRWWidget::fill_write(int tab, const QString& name, E_UnitState state, E_Type_of_Clients client_kind,
                               E_Protocols protocol, E_MeterPhase, E_Algorithm algorithm)
{
    switch (tab) {
    case C_Tab_Inf:
        if (identification_widget)
            identification_widget->fill(name, state, algorithm);
        break;
    case C_Tab_Readings:
        if (push_widget)
            push_widget->fill(name, state);
        break;
    case C_Tab_History:
        if (display_widget)
            display_widget->fill(name, state, client_kind, protocol, C_MPh_Phases);
        break;
    case C_Tab_Events:
        if (command_widget)
            command_widget->fill(name, state, client_kind, protocol);
        break;
    case C_Tab_Calendar:
        if (calendar_w_widget)
            calendar_w_widget->fill(name, state);
        break;
    case C_Tab_Config:
        if (config_w_widget)
            config_w_widget->fill(name, state, client_kind, protocol, C_MPh_Phases);
        break;
    default:
        break;
    }
}

void T_UniRWWidget::add_unit(const QString& name)
{
    // A name already known is not listed twice, yet the store and every built page are told again
    // on each call.
    if (!units.contains(name))
        units << name;
    // Pages not built yet are skipped here; learn_units gives them the whole list when they are
    // made.
    if (calendar_keeper)
        calendar_keeper->add_unit(name);
    if (inf_widget)
        inf_widget->add_unit(name);
    if (mtr_rd_widget)
        mtr_rd_widget->add_unit(name);
    if (events_widget)
        events_widget->add_unit(name);
    if (config_w_widget)
        config_w_widget->add_unit(name);
    if (config_r_widget)
        config_r_widget->add_unit(name);
    if (identification_widget)
        identification_widget->add_unit(name);
    if (history_widget)
        history_widget->add_unit(name);
    if (profile_widget)
        profile_widget->add_unit(name);
    if (command_widget)
        command_widget->add_unit(name);
    if (push_widget)
        push_widget->add_unit(name);
    if (display_widget)
        display_widget->add_unit(name);
}

void T_UniRWWidget::rm_unit(const QString& name)
{
    // Removes every copy of the name. Like add_unit, it reaches the store and only the pages
    // already built; a page built later never sees the name because it is gone from the list.
    units.removeAll(name);
    if (calendar_keeper)
        calendar_keeper->rm_unit(name);
    if (inf_widget)
        inf_widget->rm_unit(name);
    if (mtr_rd_widget)
        mtr_rd_widget->rm_unit(name);
    if (events_widget)
        events_widget->rm_unit(name);
    if (config_w_widget)
        config_w_widget->rm_unit(name);
    if (config_r_widget)
        config_r_widget->rm_unit(name);
    if (identification_widget)
        identification_widget->rm_unit(name);
    if (history_widget)
        history_widget->rm_unit(name);
    if (profile_widget)
        profile_widget->rm_unit(name);
    if (command_widget)
        command_widget->rm_unit(name);
    if (push_widget)
        push_widget->rm_unit(name);
    if (display_widget)
        display_widget->rm_unit(name);
}

void T_UniRWWidget::help()
{
    // Without a handler no help opens at all, not even the write pages' own topics.
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    if (mode == C_RWMode_Write)
        help_w();
    else
        help_r();
}

void T_UniRWWidget::help_r()
{
    // Indexed by read tab in the order of E_Tab; a current index of -1 (no tab) or one past the
    // array opens nothing.
    static const QString* const topics[] = {&uni_information_topic, &uni_m_readings_topic, &uni_history_topic,
                                            &uni_profile_topic,     &uni_events_topic,     &uni_r_calendar_topic,
                                            &uni_r_config_topic};
    const int tab = ui->uni_tab_widget->currentIndex();
    if (tab >= 0 && tab < static_cast<int>(std::size(topics)))
        help_handler->open(*topics[tab]);
}

// Each write page opens its own topic.
void T_UniRWWidget::help_w()
{
    // The current tab is turned back into a write group, e.g. tab 6 into group 5, and that group's
    // page opens its own help; a page never built shows none.
    switch (w_tab_to_uni_tab(ui->uni_tab_widget->currentIndex())) {
    case C_WGr_Identification:
        if (identification_widget)
            identification_widget->help();
        break;
    case C_WGr_Push:
        if (push_widget)
            push_widget->help();
        break;
    case C_WGr_Display:
        if (display_widget)
            display_widget->help();
        break;
    case C_WGr_Command:
        if (command_widget)
            command_widget->help();
        break;
    case C_WGr_Calendar:
        if (calendar_w_widget)
            calendar_w_widget->help();
        break;
    case C_WGr_Config:
        if (config_w_widget)
            config_w_widget->help();
        break;
    default:
        break;
    }
}

void T_UniRWWidget::calendar_whant_to_be_changed(const QString& unit)
{
    // Carries both numbers: the read tab the request came from (5) and the write group that should
    // open (4).
    emit whant_to_be_changed(unit, C_Tab_Calendar, C_WGr_Calendar);
}

// A profile or a journal is configured on the configuration write page.
void T_UniRWWidget::profile_whant_to_be_changed(const QString& unit, const QString& profile)
{
    // The sender's type tells which read tab asked, profiles (3) or history (2), and a call from
    // any other sender emits nothing. Both requests go to the configuration write group (5)
    // together with the profile's name.
    if (qobject_cast<T_ProfileWidget*>(sender()))
        emit whant_to_be_changed(unit, C_Tab_Profiles, C_WGr_Config, profile);
    else if (qobject_cast<T_HistoryWidget*>(sender()))
        emit whant_to_be_changed(unit, C_Tab_History, C_WGr_Config, profile);
}

} // namespace Korvel::GUI
