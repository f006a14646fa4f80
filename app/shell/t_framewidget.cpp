/*
 * Holds the application's working pages (connection, reading, writing, clock and communication
 * module) in a tab widget whose bar is hidden, and keeps for each connected unit a shared engine
 * owner keyed by device name, plus one pending owner for a connection still being made. A
 * connection request creates or reuses an owner, connects it and runs a test script whose result
 * names the device; that name then registers the unit with every page and keeper. Page script
 * requests go through try_script. Results and cancels come back from the owner and are routed by
 * the waiting page's type through a fixed table, which also chooses the tree items marked started
 * or stopped. Failures end in a queued message dialog.
 */
#include "shell/t_framewidget.h"

#include "bridge/t_backfcnmanager.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "pages/readings/t_clockwidget.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/configuration/t_commandwidget.h"
#include "pages/modules/t_commmodulewidget.h"
#include "pages/modules/t_commoncmwidget.h"
#include "pages/configuration/t_configurationreadwidget.h"
#include "pages/identification/t_displaycadrewidget.h"
#include "pages/identification/t_displaywidget.h"
#include "bridge/t_elmetermanager.h"
#include "pages/profiles/t_eventwidget.h"
#include "pages/profiles/t_historywidget.h"
#include "pages/identification/t_identificationcommonwidget.h"
#include "pages/readings/t_informationwidget.h"
#include "pages/interfaces/t_interfaceskeeper.h"
#include "pages/readings/t_meterrdwidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "pages/configuration/t_profilewritewidget.h"
#include "pages/push/t_pushcommonwidget.h"
#include "pages/push/t_pushkeeper.h"
#include "common/t_unidialog.h"
#include "shell/t_unirwwidget.h"
#include "ui_t_framewidget.h"

#include <QDebug>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QTabBar>

#include <algorithm>
#include <iterator>
#include <new>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {
const std::wstring frame_log_pref = L"Текущие подключения";
const QString device_txt = QStringLiteral("Устройство: ");
const QString script_status_txt = QStringLiteral("Статус выполнения задания: ");
const QString add_info_txt = QStringLiteral("Дополнительная информация: ");
const std::wstring bad_alloc_msg = L"Недостаточно памяти для осуществления операции. ";
const std::wstring no_owner_msg = L"Не удалось создать менеджера соединений: ";
const std::wstring no_name_msg = L"Не указано имя подключения.";
const std::wstring busy_unit_msg =
    L"Устройство занято выполнением скрипта. Дождитесь его окончания или отмените его и повторите подключение.";
const std::wstring registered_device_msg = L"Это устройство уже подключено под именем «%1». Выберите его в "
                                           L"дереве подключений; оба подключения оставлены без изменений.";

// qobject_cast also matches subclasses, so a page derived from a routed type matches its base's
// row as well; a null waiter matches no row.
template <class T>
bool is_of(const QWidget* waiter)
{
    return qobject_cast<const T*>(waiter) != nullptr;
}

// The record a relaying page put into the request's extra value, when there is one.
std::optional<T_WaiterWidget> waiter_record(const QVariant& info)
{
    // An empty info, or one holding any other type, gives no record.
    if (info.userType() != qMetaTypeId<T_WaiterWidget>())
        return std::nullopt;
    return info.value<T_WaiterWidget>();
}

template <class TPage>
void cancel_page(TPage* page, const QString& unit)
{
    // true reports the cancel as done; a null page, such as a container page that is not built, is
    // skipped.
    if (page)
        page->cancel_has_result(unit, true);
}

// A page of a reading or writing container, none while the container is not there.
template <class TPage>
TPage* page_in(const T_UniRWWidget* container, TPage* T_UniRWWidget::*page)
{
    // Reads a page through a member pointer: page_in(read_widget, &T_UniRWWidget::inf_widget) is
    // read_widget->inf_widget, or null when read_widget is null.
    return container ? container->*page : nullptr;
}

// The module tree items of a communication module's journals and push settings.
constexpr uint8_t cm_events_group = C_CMTab_Events;
constexpr uint8_t cm_push_group = C_CMTab_Push;
} // namespace

// What the receiver of a result is handed.
struct T_FrameWidget::S_Delivery {
    // Every member is a reference or a borrowed pointer, so a delivery is only valid for the one
    // deliver call that script_has_no_cnct_result builds it for.
    T_FrameWidget& frame;
    T_ElmeterManager& owner;
    const QString& unit;
    T_MeterScript& script;
    QWidget* waiter;
    const QVariant& info;
};

// One row per page type that can wait on a script: is_of picks the row, mark or state_op gives the
// tree item marked started or stopped, deliver hands on a result and cancelled reports a cancel.
struct T_FrameWidget::S_Route {
    bool (*is_of)(const QWidget* waiter);
    // Mode, sub level and module group of the tree item, e.g. {C_TabMode_Read, 1, 0} for the meter
    // reading page; left empty in rows that use state_op.
    S_TreeMark mark;
    // Where the tree item depends on the page and its request, in place of the fixed numbers.
    std::optional<S_TreeMark> (*state_op)(const T_FrameWidget& frame, QWidget* waiter, const QVariant& info);
    void (*deliver)(const S_Delivery& to);
    // The cancel report: the page that learns its script was cancelled.
    void (*cancelled)(T_FrameWidget& frame, QWidget* waiter, const QString& unit);
};

// Built once on first use and shared by every call. Row order matters: a result is delivered to
// the first matching row only, while marks_of and script_stopped use every matching row.
const std::vector<T_FrameWidget::S_Route>& T_FrameWidget::routes()
{
    using F = T_FrameWidget;
    static const std::vector<S_Route> table{
        {is_of<T_ClockWidget>,
         {C_TabMode_Clock, 0, 0},
         nullptr,
         [](const S_Delivery& to) {
             // The frame's page pointers can be null, so each deliver checks the page before
             // handing on the result.
             if (to.frame.clock_widget)
                 to.frame.clock_widget->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget*, const QString& unit) { cancel_page(frame.clock_widget, unit); }},
        {is_of<T_CommonCMWidget>,
         {},
         [](const F& frame, QWidget* waiter, const QVariant& info) {
             // The waiter already matched this row, so the cast succeeds; the frame then works out
             // the module tree item from the request record, or gives none.
             return frame.common_cm_script_has_state(qobject_cast<T_CommonCMWidget*>(waiter), info);
         },
         [](const S_Delivery& to) {
             if (to.frame.cm_widget)
                 to.frame.cm_widget->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F&, QWidget* waiter, const QString& unit) { cancel_page(qobject_cast<T_CommonCMWidget*>(waiter), unit); }},
        {is_of<T_InformationWidget>,
         {C_TabMode_Read, 0, 0},
         nullptr,
         [](const S_Delivery& to) {
             // Empty when the engine has none.
             Korvel::Elmeter::T_MeterStartInfo start_info;
             // Taken from the owner at delivery time and handed to the information page together
             // with the script.
             to.owner.get_start_info(start_info);
             if (auto* page = page_in(to.frame.read_widget, &T_UniRWWidget::inf_widget))
                 page->script_has_result(to.unit, to.script, start_info, to.waiter);
         },
         [](F& frame, QWidget*, const QString& unit) {
             cancel_page(page_in(frame.read_widget, &T_UniRWWidget::inf_widget), unit);
         }},
        {is_of<T_MeterRdWidget>,
         {C_TabMode_Read, 1, 0},
         nullptr,
         [](const S_Delivery& to) {
             if (auto* page = page_in(to.frame.read_widget, &T_UniRWWidget::mtr_rd_widget))
                 page->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget*, const QString& unit) {
             cancel_page(page_in(frame.read_widget, &T_UniRWWidget::mtr_rd_widget), unit);
         }},
        {is_of<T_HistoryWidget>,
         {C_TabMode_Read, 2, 0},
         nullptr,
         [](const S_Delivery& to) {
             // History, profile and profile-writing results go to the profile keeper rather than
             // to a page; the keeper is created in the constructor and is used here without a
             // check.
             to.frame.profile_keeper->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget*, const QString& unit) {
             // The keeper is told its request failed before the page hears of the cancel.
             frame.profile_keeper->script_failed();
             cancel_page(page_in(frame.read_widget, &T_UniRWWidget::history_widget), unit);
         }},
        {is_of<T_CalendarWriteWidget>,
         {C_TabMode_Write, 4, 0},
         nullptr,
         [](const S_Delivery& to) { to.frame.calendar_keeper->script_has_result(to.unit, to.script, to.waiter); },
         [](F& frame, QWidget*, const QString& unit) {
             // Calendar results go through the calendar keeper; only the cancel report reaches the
             // writing page directly.
             cancel_page(page_in(frame.write_widget, &T_UniRWWidget::calendar_w_widget), unit);
         }},
        {is_of<T_CalendarReadWidget>,
         {C_TabMode_Read, 5, 0},
         nullptr,
         [](const S_Delivery& to) { to.frame.calendar_keeper->script_has_result(to.unit, to.script, to.waiter); },
         [](F& frame, QWidget*, const QString& unit) {
             cancel_page(page_in(frame.read_widget, &T_UniRWWidget::calendar_r_widget), unit);
         }},
        // A reading page: its item is the seventh under "Чтение".
        {is_of<T_ConfigurationReadWidget>,
         {C_TabMode_Read, 6, 0},
         nullptr,
         [](const S_Delivery& to) {
             // A reading page that is not there drops the result.
             if (auto* page = page_in(to.frame.read_widget, &T_UniRWWidget::config_r_widget))
                 page->script_has_result(to.unit, to.script, to.waiter);
         },
         [](F& frame, QWidget*, const QString& unit) {
             cancel_page(page_in(frame.read_widget, &T_UniRWWidget::config_r_widget), unit);
         }},
        {is_of<T_ConfigurationWidget>,
         {C_TabMode_Write, 5, 0},
         nullptr,
         [](const S_Delivery& to) {
             if (auto* page = page_in(to.frame.write_widget, &T_UniRWWidget::config_w_widget))
                 page->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget*, const QString& unit) {
             cancel_page(page_in(frame.write_widget, &T_UniRWWidget::config_w_widget), unit);
         }},
        {is_of<T_ProfileWidget>,
         {C_TabMode_Read, 3, 0},
         nullptr,
         [](const S_Delivery& to) {
             to.frame.profile_keeper->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget*, const QString& unit) {
             frame.profile_keeper->script_failed();
             cancel_page(page_in(frame.read_widget, &T_UniRWWidget::profile_widget), unit);
         }},
        {is_of<T_ProfileWriteWidget>,
         {C_TabMode_Write, 5, 0},
         nullptr,
         [](const S_Delivery& to) {
             to.frame.profile_keeper->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget*, const QString& unit) {
             frame.profile_keeper->script_failed();
             // Profile-writing requests share the writing configuration page, so the cancel report
             // goes to that page.
             cancel_page(page_in(frame.write_widget, &T_UniRWWidget::config_w_widget), unit);
         }},
        {is_of<T_EventWidget>,
         {},
         [](const F& frame, QWidget* waiter, const QVariant& info) {
             return frame.event_script_has_state(qobject_cast<T_EventWidget*>(waiter), info);
         },
         [](const S_Delivery& to) {
             // Held in a QPointer so that the events page is reached only if the reading container
             // still exists after the keeper has handled the result.
             const QPointer<T_UniRWWidget> read(to.frame.read_widget);
             to.frame.profile_keeper->script_has_result(to.unit, to.script, to.waiter, to.info);
             if (read && read->events_widget)
                 read->events_widget->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget* waiter, const QString& unit) {
             frame.profile_keeper->script_failed();
             cancel_page(qobject_cast<T_EventWidget*>(waiter), unit);
         }},
        {is_of<T_IdentificationCommonWidget>,
         {C_TabMode_Write, 0, 0},
         nullptr,
         [](const S_Delivery& to) {
             if (auto* page = page_in(to.frame.write_widget, &T_UniRWWidget::identification_widget))
                 page->script_has_result(to.unit, to.script, to.waiter,
                                                                                 to.info);
         },
         [](F& frame, QWidget*, const QString& unit) {
             cancel_page(page_in(frame.write_widget, &T_UniRWWidget::identification_widget), unit);
         }},
        {is_of<T_CommandWidget>,
         {C_TabMode_Write, 3, 0},
         nullptr,
         [](const S_Delivery& to) {
             if (auto* page = page_in(to.frame.write_widget, &T_UniRWWidget::command_widget))
                 page->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget*, const QString& unit) {
             cancel_page(page_in(frame.write_widget, &T_UniRWWidget::command_widget), unit);
         }},
        {is_of<T_PushCommonWidget>,
         {},
         [](const F& frame, QWidget* waiter, const QVariant& info) {
             return frame.push_script_has_state(qobject_cast<T_PushCommonWidget*>(waiter), info);
         },
         [](const S_Delivery& to) {
             // The push page is reached through the waiter itself rather than through a fixed
             // container page, since this row serves module and meter push pages alike.
             if (auto* page = qobject_cast<T_PushCommonWidget*>(to.waiter))
                 page->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F&, QWidget* waiter, const QString& unit) {
             cancel_page(qobject_cast<T_PushCommonWidget*>(waiter), unit);
         }},
        {is_of<T_DisplayWidget>,
         {C_TabMode_Write, 2, 0},
         nullptr,
         [](const S_Delivery& to) {
             if (auto* page = page_in(to.frame.write_widget, &T_UniRWWidget::display_widget))
                 page->script_has_result(to.unit, to.script, to.waiter, to.info);
         },
         [](F& frame, QWidget*, const QString& unit) {
             cancel_page(page_in(frame.write_widget, &T_UniRWWidget::display_widget), unit);
         }},
        {is_of<T_DisplayCadreWidget>,
         {C_TabMode_Write, 2, 0},
         nullptr,
         [](const S_Delivery& to) {
             // Same guard as for the events page: after the keeper has the result, the display
             // page refreshes its list only if the writing container is still there.
             const QPointer<T_UniRWWidget> write(to.frame.write_widget);
             to.frame.profile_keeper->script_has_result(to.unit, to.script, to.waiter, to.info);
             if (write && write->display_widget)
                 write->display_widget->list_has_result(to.unit, to.script);
         },
         [](F& frame, QWidget*, const QString& unit) {
             frame.profile_keeper->script_failed();
             cancel_page(page_in(frame.write_widget, &T_UniRWWidget::display_widget), unit);
         }},
    };
    return table;
}

// ================= construction =================

T_FrameWidget::T_FrameWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_BackFcnManager* back_fcn_manager,
                             T_SettingsMenu* settings_menu, T_HelpHandler* help_handler)
    : T_BaseWidget(parent)
    , ui(std::make_unique<Ui::T_FrameWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, frame_log_pref))
    , settings_menu(settings_menu)
    , help_handler(help_handler)
    , back_fcn_manager(back_fcn_manager)
{
    // setupUi must come first: build_pages puts the pages into the form's tab layouts.
    ui->setupUi(this);
    // The stores and pages get the log the frame was given; the frame's own log is the engines' parent.
    calendar_keeper = std::make_unique<T_CalendarKeeper>(this, parent_log);
    // The keepers are made before build_pages because the containers take their raw pointers; as
    // unique_ptr members they outlive the pages, which the destructor deletes in its body.
    profile_keeper = std::make_unique<T_ProfileKeeper>(this);
    push_keeper = std::make_unique<T_PushKeeper>();
    cm_push_keeper = std::make_unique<T_PushKeeper>();
    interfaces_keeper = std::make_unique<T_InterfacesKeeper>(this);
    // The pages must exist before connect_pages wires them to the frame.
    build_pages(parent_log);
    connect_pages();
    // Tabs are switched only from code, through set_tab_visible and fill.
    ui->mode_tab_widget->tabBar()->hide();
    qDebug() << "in frame ctror";
}

// Each page is made inside its tab and shows with it: a page moved into its tab afterwards would be styled and
// polished again, the reading and writing containers with their style sheet most of all.
void T_FrameWidget::build_pages(Korvel::System::TLog* parent_log)
{
    cnct_widget = new T_CnctWidget(ui->cnct_tab, parent_log, settings_menu, help_handler);
    ui->cnct_tab->layout()->addWidget(cnct_widget);
    read_widget = new T_UniRWWidget(ui->read_tab, parent_log, C_RWMode_Read, calendar_keeper.get(),
                                    profile_keeper.get(), push_keeper.get(), interfaces_keeper.get(), help_handler);
    ui->read_tab->layout()->addWidget(read_widget);
    write_widget = new T_UniRWWidget(ui->write_tab, parent_log, C_RWMode_Write, calendar_keeper.get(),
                                     profile_keeper.get(), push_keeper.get(), interfaces_keeper.get(), help_handler);
    ui->write_tab->layout()->addWidget(write_widget);
    // The frame starts on the connection tab.
    ui->mode_tab_widget->setCurrentIndex(C_TabMode_Cnct);
    clock_widget = new T_ClockWidget(ui->clock_tab, parent_log, help_handler);
    ui->clock_tab->layout()->addWidget(clock_widget);
    cm_widget = new T_CommonCMWidget(ui->comm_module_tab, parent_log, profile_keeper.get(), cm_push_keeper.get(),
                                     help_handler);
    ui->comm_module_tab->layout()->addWidget(cm_widget);
}

void T_FrameWidget::connect_pages()
{
    // What the pages take from a parent that has it: their tabs have not, the frame hands it to them.
    connect(this, SIGNAL(clear()), cnct_widget, SLOT(clearing()));
    connect(this, SIGNAL(connection_failed(QString, std::wstring, std::wstring)), cnct_widget,
            SLOT(connection_failed(QString, std::wstring, std::wstring)));
    // Each unit state change goes to the reading, writing, clock and module pages; the connection
    // page is not connected to it.
    connect(this, &T_FrameWidget::unit_has_state, read_widget, &T_UniRWWidget::unit_has_state);
    connect(this, &T_FrameWidget::unit_has_state, write_widget, &T_UniRWWidget::unit_has_state);
    connect(this, &T_FrameWidget::unit_has_state, clock_widget, &T_ClockWidget::unit_has_state);
    connect(this, &T_FrameWidget::unit_has_state, cm_widget, &T_CommonCMWidget::unit_has_new_state);

    // qOverload picks one of two signals of the same name; the four-argument one carries a profile
    // name.
    connect(read_widget, qOverload<const QString&, uint8_t, uint8_t>(&T_UniRWWidget::whant_to_be_changed), this,
            qOverload<const QString&, uint8_t, uint8_t>(&T_FrameWidget::widget_whant_to_be_changed));
    connect(read_widget,
            qOverload<const QString&, uint8_t, uint8_t, const QString&>(&T_UniRWWidget::whant_to_be_changed), this,
            qOverload<const QString&, uint8_t, uint8_t, const QString&>(&T_FrameWidget::widget_whant_to_be_changed));

    // Every page and keeper sends its script requests into try_script.
    connect(read_widget, &T_UniRWWidget::has_script_request, this, &T_FrameWidget::try_script);
    connect(write_widget, &T_UniRWWidget::has_script_request, this, &T_FrameWidget::try_script);
    connect(clock_widget, &T_ClockWidget::has_script_request, this, &T_FrameWidget::try_script);
    connect(calendar_keeper.get(), &T_CalendarKeeper::has_script_request, this, &T_FrameWidget::try_script);
    connect(profile_keeper.get(), &T_ProfileKeeper::has_script_request, this, &T_FrameWidget::try_script);
    connect(cm_widget, &T_CommonCMWidget::has_script_request, this, &T_FrameWidget::try_script);

    connect(cnct_widget, &T_CnctWidget::has_cnct_request, this, &T_FrameWidget::try_connect);
    connect(cnct_widget, &T_CnctWidget::cancel_has_state, this, &T_FrameWidget::cancel_has_state);
    connect_parent_signal(parentWidget(), SIGNAL(clear()), this, SIGNAL(clear()));
    // Without a manager, engine stops are never reported; the lambda calls script_stopped with the
    // owner pointer alone.
    if (back_fcn_manager)
        connect(back_fcn_manager, &T_BackFcnManagerBase::back_fcn_stopped, this,
                [this](void* owner) { script_stopped(owner); });

    connect(read_widget, &T_UniRWWidget::cancel_has_state, this, &T_FrameWidget::cancel_has_state);
    connect(write_widget, &T_UniRWWidget::cancel_has_state, this, &T_FrameWidget::cancel_has_state);
    connect(cm_widget, &T_CommonCMWidget::cancel_has_state, this, &T_FrameWidget::cancel_has_state);
    connect(clock_widget, &T_ClockWidget::cancel_has_state, this, &T_FrameWidget::cancel_has_state);
    connect(calendar_keeper.get(), &T_CalendarKeeper::cancel_has_state, this, &T_FrameWidget::cancel_has_state);

    // Pages that need a new connection ask through the frame, which passes the request on to the
    // connection page.
    connect(write_widget, &T_UniRWWidget::need_connection, this, &T_FrameWidget::need_connection);
    connect(cm_widget, &T_CommonCMWidget::need_connection, this, &T_FrameWidget::need_connection);
}

// The pages go first, while the stores and the owners they may reach are whole; the owners (each stopping
// its engine) go before the log they write into.
T_FrameWidget::~T_FrameWidget()
{
    delete cnct_widget;
    delete write_widget;
    delete read_widget;
    delete clock_widget;
    delete cm_widget;
    // The pending owner may also be held in units; an owner is destroyed only when its last shared
    // reference goes.
    pending_manager.reset();
    retired.clear();
    qDebug() << "in frame dtror";
    // Clearing units drops the last references to the registered owners while the log is still
    // alive.
    unit_states.clear();
    units.clear();
}

// ================= tabs and pages =================

void T_FrameWidget::set_tab_visible(E_TabMode tab, bool)
{
    // A tab outside the tab widget's range is ignored; showing a tab means making it current.
    if (tab >= 0 && tab < ui->mode_tab_widget->count())
        ui->mode_tab_widget->setCurrentIndex(tab);
}

void T_FrameWidget::set_child_tab_visible(E_TabMode tab, uint8_t page, bool visible)
{
    // Only the reading and writing containers have child tabs here; other tabs do nothing.
    if (tab == C_TabMode_Read)
        read_widget->set_tab(page, visible);
    else if (tab == C_TabMode_Write)
        write_widget->set_tab(page, visible);
}

void T_FrameWidget::set_child_tab_visible(E_TabMode tab, uint8_t page, uint8_t group, bool)
{
    // Only the module tab takes a page and a group; the group number is cast to the module tab
    // group.
    if (tab == C_TabMode_CM)
        cm_widget->set_current_tab(page, static_cast<E_CM_TabGroup>(group));
}

// The connection page always shows a registered unit in browsing mode, as the configurator on DLMS.
void T_FrameWidget::fill(const QString& unit, E_TabMode tab, E_Type_of_Clients client_kind, E_Protocols, E_MeterPhase)
{
    // A unit with no stored state reads as C_UnitState_None.
    const E_UnitState state = state_of(unit);
    if (tab == C_TabMode_Cnct)
        cnct_widget->fill(unit, state, true, C_TOC_Configurator, C_Prot_DLMS);
    else if (tab == C_TabMode_Clock)
        clock_widget->fill(unit, state, client_kind);
    else if (tab == C_TabMode_CM)
        cm_widget->fill(unit, state, 0, C_CMTab_None, client_kind);
}

void T_FrameWidget::fill(const QString& unit, E_TabMode tab, uint8_t page, E_CM_TabGroup group,
                         E_Type_of_Clients client_kind)
{
    // Negative tabs do nothing; a tab beyond the tab count is not made current, but the clock or
    // module fill below still runs.
    if (tab < 0)
        return;
    if (tab < ui->mode_tab_widget->count())
        ui->mode_tab_widget->setCurrentIndex(tab);
    const E_UnitState state = state_of(unit);
    if (tab == C_TabMode_Clock)
        clock_widget->fill(unit, state, client_kind);
    else if (tab == C_TabMode_CM)
        cm_widget->fill(unit, state, page, group, client_kind);
}

void T_FrameWidget::fill(const QString& unit, E_TabMode tab, uint8_t page, E_Type_of_Clients client_kind,
                         E_Protocols protocol, E_MeterPhase phase)
{
    const E_UnitState state = state_of(unit);
    // The algorithm comes from the unit's owner, or is C_Alg_NotSet while the name has no
    // registered owner.
    const T_ElmeterManager* owner = get_elmeter(unit);
    const E_Algorithm algorithm = owner ? owner->get_algorithm() : C_Alg_NotSet;
    switch (tab) {
    case C_TabMode_Read:
        read_widget->fill(unit, state, page, client_kind, protocol, phase, algorithm);
        break;
    case C_TabMode_Write:
        write_widget->fill(unit, state, page, client_kind, protocol, phase, algorithm);
        break;
    case C_TabMode_Clock:
        clock_widget->fill(unit, state, client_kind);
        break;
    case C_TabMode_CM:
        // For the module tab this overload only switches the module page.
        cm_widget->set_current_tab(page, C_CMTab_None);
        break;
    default:
        break;
    }
}

void T_FrameWidget::help()
{
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    // Help goes to the page of the visible tab.
    switch (ui->mode_tab_widget->currentIndex()) {
    case C_TabMode_Cnct:
        cnct_widget->help();
        break;
    case C_TabMode_Read:
        read_widget->help();
        break;
    case C_TabMode_Write:
        write_widget->help();
        break;
    case C_TabMode_Clock:
        clock_widget->help();
        break;
    case C_TabMode_CM:
        cm_widget->help();
        break;
    default:
        break;
    }
}

void T_FrameWidget::app_finishing()
{
    cnct_widget->app_finishing();
}

void T_FrameWidget::need_connection(const QString& name, uint16_t new_addr)
{
    cnct_widget->need_connection(name, new_addr);
}

void T_FrameWidget::widget_whant_to_be_changed(const QString& unit, uint8_t src_index, uint8_t dist_index)
{
    // Both overloads ask for the writing mode with the given indexes; the profile overload also
    // names the profile tab of the configuration page.
    emit unit_in_mode(unit, C_TabMode_Write, src_index, dist_index);
}

void T_FrameWidget::widget_whant_to_be_changed(const QString& unit, uint8_t src_index, uint8_t dist_index,
                                               const QString& profile)
{
    emit unit_in_mode(unit, C_TabMode_Write, src_index, dist_index, profile, T_ConfigurationWidget::C_CfgTab_Profiles);
}

// ================= units =================

T_ElmeterManager* T_FrameWidget::get_elmeter(const QString& unit) const
{
    // value() of an unknown name gives a null shared pointer, so the result is nullptr; the owner
    // stays held by the map.
    return units.value(unit).data();
}

E_UnitState T_FrameWidget::get_unit_state(const QString& unit) const
{
    return state_of(unit);
}

E_UnitState T_FrameWidget::state_of(const QString& unit) const
{
    // A unit never given a state reads as C_UnitState_None.
    return unit_states.value(unit, C_UnitState_None);
}

void T_FrameWidget::set_state(const QString& unit, E_UnitState state)
{
    // Stored before the signal, so slots that call state_of see the new state.
    unit_states[unit] = state;
    emit unit_has_state(unit, state);
}

void T_FrameWidget::rm_unit(QString unit)
{
    qDebug() << "Вызван метод очистки для режима подключения, грохаю все";
    {
        // Released here: the owner cancels its script and stops its engine.
        const QSharedPointer<T_ElmeterManager> owner = units.take(unit);
        // A pending owner that is this unit's own is released too, so leaving the block drops the
        // last reference.
        if (owner && pending_manager == owner)
            pending_manager.reset();
    }
    qDebug() << "after remove frame ";
    // Then every page and keeper forgets the unit.
    cnct_widget->rm_unit(unit);
    read_widget->rm_unit(unit);
    write_widget->rm_unit(unit);
    clock_widget->rm_unit(unit);
    profile_keeper->rm_unit(unit);
    push_keeper->rm_unit(unit);
    cm_push_keeper->rm_unit(unit);
    interfaces_keeper->rm_unit(unit);
    calendar_keeper->rm_unit(unit);
    cm_widget->rm_unit(unit);
}

void T_FrameWidget::rm_unit(const QString& unit, E_Type_of_Clients client_kind)
{
    // Only these client kinds clear the writing, profile, push and interface data here; the owner
    // stays for the reconnect.
    if (client_kind == C_TOC_Public || client_kind == C_TOC_Reader || client_kind == C_TOC_Initiative) {
        write_widget->rm_unit(unit);
        profile_keeper->rm_unit(unit);
        push_keeper->rm_unit(unit);
        interfaces_keeper->rm_unit(unit);
    }
    qDebug() << "Вызван метод очистки для режима переподключения, грохаю только контейнеры, elmeter оставляю";
}

// ================= connection road =================

void T_FrameWidget::try_connect(const QString& name, Korvel::Elmeter::T_ConnectParams cnct_params)
{
    if (name.isEmpty()) {
        // An unnamed request fails at once, with no engine state text.
        emit connection_failed(name, std::wstring(), no_name_msg);
        return;
    }
    // A busy unit keeps everything: the engine would refuse the parameters only after taking the client
    // kind and protocol from them.
    if (const QSharedPointer<T_ElmeterManager> busy = units.value(name); busy && !is_idle(*busy)) {
        emit connection_failed(name, busy->get_state_str(), busy_unit_msg);
        return;
    }
    qDebug() << "Пытаюсь создать Менеджер соединений";
    // One attempt at a time: an earlier attempt that registered nothing goes now.
    drop_pending();
    std::wstring err;
    // owner_for gives the unit's registered owner, or a new one; a new owner is held only by
    // pending_manager until the test script names its device.
    pending_manager = owner_for(name, err);
    if (!pending_manager) {
        emit connection_failed(name, std::wstring(), err);
        return;
    }
    T_ElmeterManager* owner = pending_manager.data();
    // requested_name keeps the name asked for; unit_name becomes the device name once
    // script_has_cnct_result names it.
    owner->requested_name = name;
    owner->unit_name = name;
    // The parameters become registered_params only after a named test result, so a reconnect that
    // is refused can return to the last good ones.
    owner->requested_params = cnct_params;

    // An owner already initialised is reused as it is; the result connection is made here, and
    // UniqueConnection keeps it single.
    if (!owner->is_init()) {
        connect(owner, &T_ElmeterManager::script_has_result, this, &T_FrameWidget::script_has_result,
                Qt::UniqueConnection);
        // The owner is also handed to the engine's callback with the manager; script_stopped later
        // gets the same owner back as a void pointer.
        if (!owner->init_elmeter(err, log.get(), &T_BackFcnManager::elmeter_back_fcn, back_fcn_manager, owner)) {
            emit connection_failed(name, owner->get_state_str(), err);
            // For a registered owner this only drops the pending reference; its unit keeps it.
            drop_pending();
            return;
        }
    }
    if (!owner->do_connect(err, cnct_params)) {
        qDebug() << "Подключение НЕ состоялось";
        emit connection_failed(name, owner->get_state_str(), err);
        drop_pending();
        return;
    }
    // The engine runs its own copy; this one is done with once it has started.
    T_MeterScript script;
    // The test script's result gives the device name, which becomes the unit's name.
    script.AddNewItem(Korvel::Elmeter::C_SCTag_Test);
    // The connection page as waiter is what tells script_has_result that this run is the
    // connection test.
    if (!owner->do_script(err, &script, cnct_widget)) {
        emit connection_failed(name, owner->get_state_str(), err);
        drop_pending();
    }
}

// A registered unit's own owner, or a new one; none, with the reason, when none can be made.
QSharedPointer<T_ElmeterManager> T_FrameWidget::owner_for(const QString& name, std::wstring& err)
{
    // A registered name always reuses its owner, so a reconnect keeps the same engine.
    const QSharedPointer<T_ElmeterManager> found = units.value(name);
    if (found)
        return found;
    try {
        return new_owner(name);
    } catch (const std::bad_alloc&) {
        err = bad_alloc_msg;
    } catch (const std::exception& e) {
        // The exception text is read as local 8-bit text and added to the reason.
        err = no_owner_msg + QString::fromLocal8Bit(e.what()).toStdWString();
    }
    return {};
}

QSharedPointer<T_ElmeterManager> T_FrameWidget::new_owner(const QString& name)
{
    // No Qt parent: the owner's lifetime follows its shared pointers alone.
    return QSharedPointer<T_ElmeterManager>::create(nullptr, log.get(), name);
}

bool T_FrameWidget::is_idle(const T_ElmeterManager& owner)
{
    const Korvel::Elmeter::TElmeter* engine = owner.get_elmeter();
    // An owner with no engine yet counts as idle.
    return !engine || engine->GetState() == Korvel::Elmeter::C_MetState_Idle;
}

// A registered owner stays with its unit; any other goes with the reference.
void T_FrameWidget::drop_pending()
{
    pending_manager.reset();
}

void T_FrameWidget::script_has_cnct_result(T_ElmeterManager* owner, T_CnctWidget* cnct, T_MeterScript& script)
{
    qDebug() << "Получен результат тестового скрипта";
    // The code checks this QPointer after have_new_cnct is emitted, and stops there if the owner
    // no longer exists.
    const QPointer<T_ElmeterManager> alive(owner);
    const QString old_name = owner->requested_name;
    QString device;
    // A name counts only after a successful script. Example: a request named A whose device
    // reports X leads to a unit stored under X, with A's state entry removed.
    const bool named = script.Result && owner->get_device_name_str(device);
    if (named && takes_registered_device(owner, old_name, device))
        return;
    if (named) {
        owner->unit_name = device;
        unsigned int cm_count = 0;
        // A failed query counts as zero modules.
        if (!owner->get_cm_quantity(cm_count))
            cm_count = 0;
        emit have_new_cnct(device, old_name, owner->get_client_kind(), owner->get_protocol(), cm_count);
        if (!alive)
            return;
        // A unit that keeps its name keeps its state.
        if (old_name != device)
            unit_states.remove(old_name);
        // The parameters that worked become the ones a refused reconnect returns to.
        owner->registered_params = owner->requested_params;
        store_owner(owner, device);
        register_unit(owner, device);
        // Now held by units, the owner no longer needs the pending reference.
        if (pending_manager == owner)
            pending_manager.reset();
    } else if (!units.contains(old_name)) {
        unit_states.remove(old_name);
    }
    // Read before the connection page is told, since what that page does may remove the owner.
    const bool unregistered = !owner->registered;
    cnct->script_has_result(old_name, device, script, cnct);
    if (named || !alive)
        return;
    // A unit that failed to reconnect keeps its owner; an owner that connected nothing goes.
    if (unregistered)
        retire(alive.data());
    else if (pending_manager == alive.data())
        pending_manager.reset();
}

// A registered unit reconnected to the device of another registered unit would leave one node without an
// engine: refused, both units kept as they were (the reconnected one on its former parameters again).
bool T_FrameWidget::takes_registered_device(T_ElmeterManager* owner, const QString& old_name, const QString& device)
{
    const QSharedPointer<T_ElmeterManager> holder = units.value(device);
    // Allowed, with false returned, when the owner was never registered, keeps its name, the
    // device has no holder, or the holder is this owner.
    if (!owner->registered || device == old_name || !holder || holder.data() == owner)
        return false;
    std::wstring err;
    // The owner connects again with the parameters of its last named test.
    if (!owner->do_connect(err, owner->registered_params))
        qDebug() << "Прежние параметры не восстановлены: " << QString::fromStdWString(err);
    if (pending_manager == owner)
        pending_manager.reset();
    emit connection_failed(old_name, owner->get_state_str(),
                           QString::fromStdWString(registered_device_msg).arg(device).toStdWString());
    return true;
}

// The test script ended without a result: the request ends in a failure, and an owner that connected
// nothing goes.
void T_FrameWidget::cnct_result_lost(T_ElmeterManager* owner, const std::wstring& error)
{
    // Read before retire, which may release the owner.
    const QString name = owner->requested_name;
    if (!owner->registered) {
        unit_states.remove(name);
        retire(owner);
    } else if (pending_manager == owner) {
        pending_manager.reset();
    }
    emit connection_failed(name, owner->get_state_str(), error);
}

// Into the units map under the device name; a unit that reconnected under another name moves there.
void T_FrameWidget::store_owner(T_ElmeterManager* owner, const QString& device)
{
    // Only an owner the frame holds, pending or registered, can be stored; others are ignored.
    const QSharedPointer<T_ElmeterManager> shared = shared_of(owner);
    if (!shared)
        return;
    if (owner->registered) {
        qDebug() << "Менеджер соединений уже зарегистрирован: " << device;
        // Example: an owner registered as A that now reports device X loses its A entry, and the
        // insert below adds X.
        for (auto it = units.begin(); it != units.end();)
            it = it.value() == shared && it.key() != device ? units.erase(it) : std::next(it);
    }
    owner->registered = true;
    // A unit of the same name with another owner is replaced; that owner goes.
    units.insert(device, shared);
}

void T_FrameWidget::register_unit(T_ElmeterManager* owner, const QString& unit)
{
    // Profiles, archives and journals go to the profile keeper before any page learns of the unit.
    std::vector<Korvel::Elmeter::T_ProfileCaption> profiles;
    std::vector<Korvel::Elmeter::T_ProfileCaption> archives;
    std::vector<Korvel::Elmeter::T_ProfileCaption> journals;
    owner->get_profile_list(profiles);
    owner->get_archive_list(archives);
    owner->get_journal_list(journals);
    qDebug() << "Профили: " << profiles.size() << " архивы: " << archives.size() << " журналы: " << journals.size();
    profile_keeper->add_unit_profiles(unit, profiles);
    profile_keeper->add_unit_archives(unit, archives);
    profile_keeper->add_unit_journals(unit, journals);

    Korvel::Elmeter::TSPS_PushSettingsReference push_objects;
    owner->get_push_object_list(push_objects);
    push_keeper->add_unit(unit, push_objects);
    // The meter's and the modules' push keepers get the same push object list.
    cm_push_keeper->add_unit(unit, push_objects);

    Korvel::Elmeter::T_InterfacesInfo interfaces;
    owner->get_interfaces_list(interfaces);
    unsigned int cm_count = 0;
    // A failed query counts as zero modules.
    if (!owner->get_cm_quantity(cm_count))
        cm_count = 0;
    interfaces_keeper->add_unit(unit, interfaces, static_cast<uint8_t>(cm_count));

    std::vector<Korvel::Elmeter::TSPS_EditableProfileItem> editable;
    owner->get_editable_profiles_list(editable);
    profile_keeper->add_unit_editabe_profiles(unit, editable);
    profile_keeper->add_unit_lcd_main(unit);
    profile_keeper->add_unit_lcd_btn(unit);

    read_widget->add_unit(unit);
    write_widget->add_unit(unit);
    cm_widget->add_unit(unit, cm_count);
    clock_widget->add_unit(unit);
    calendar_keeper->add_unit(unit);
    // Idle comes last, after every page and keeper knows the unit.
    set_state(unit, C_UnitState_Idle);
}

void T_FrameWidget::retire(T_ElmeterManager* owner)
{
    // Clears pending_manager when it holds this owner, before the null check below.
    const QSharedPointer<T_ElmeterManager> shared = shared_of(owner);
    if (pending_manager == shared)
        pending_manager.reset();
    if (!shared)
        return;
    // Kept alive until the queued call runs, so the caller, still inside the owner's signal, can
    // finish with it; that call then releases every retired owner.
    retired.push_back(shared);
    QMetaObject::invokeMethod(
        this, [this] { retired.clear(); }, Qt::QueuedConnection);
}

// The shared pointer that holds a raw owner: the pending one first, then each unit's; null when
// neither holds it.
QSharedPointer<T_ElmeterManager> T_FrameWidget::shared_of(const T_ElmeterManager* owner) const
{
    if (pending_manager.data() == owner)
        return pending_manager;
    for (const QSharedPointer<T_ElmeterManager>& unit_owner : units)
        if (unit_owner.data() == owner)
            return unit_owner;
    return {};
}

// ================= script road =================

void T_FrameWidget::try_script(const QString& name, T_MeterScript* script, QWidget* waiter, QVariant add_info)
{
    qDebug() << "try_script от " << sender() << " для " << waiter;
    // The summary is taken before the checks, so the failure dialog can show it.
    const std::wstring summary = script ? script->GetFrStr_ResultSummary() : std::wstring();
    if (name.isEmpty()) {
        qDebug() << "try_script  name  is empty";
        script_failed(name, summary, std::wstring());
        return;
    }
    if (!waiter) {
        qDebug() << "try_script  waiter  == nullptr";
        script_failed(name, summary, std::wstring());
        return;
    }
    if (!script) {
        qDebug() << "try_script  скрипт  == nullptr";
        // A null script returns with no failure report, unlike an empty name or a null waiter.
        return;
    }
    const QSharedPointer<T_ElmeterManager> owner = units.value(name);
    // A name with no registered owner is ignored.
    if (!owner)
        return;

    // The previous state and whether a script was already running are kept so that a refused start
    // can be undone.
    const E_UnitState previous = state_of(name);
    const bool was_busy = owner->is_busy();
    // The tree items are marked started before do_script, so the unit shows busy while the request
    // is made.
    mark_tree(name, waiter, add_info, C_ScriptState_Started);
    set_state(name, C_UnitState_Script);

    std::wstring err;
    // On success the result arrives later through script_has_result.
    if (owner->do_script(err, script, waiter, add_info)) {
        qDebug() << "do_script not failed";
        return;
    }
    qDebug() << "! status ветка";
    // Nothing started: the unit is as it was, and the tree items of a script still running keep their mark.
    set_state(name, previous);
    const std::vector<S_TreeMark> running =
        was_busy ? marks_of(owner->get_waiter(), owner->get_waiter_info()) : std::vector<S_TreeMark>();
    bool cleared = false;
    // Example: the running script marks {Read, 1, 0} and the refused one {Write, 3, 0}: {Write, 3,
    // 0} is stopped, then {Read, 1, 0} is sent as started again. If both mark {Read, 1, 0},
    // nothing is sent.
    for (const S_TreeMark& mark : marks_of(waiter, add_info))
        if (std::find(running.begin(), running.end(), mark) == running.end()) {
            emit_mark(name, mark, C_ScriptState_Stopped);
            cleared = true;
        }
    // The tree keeps one script state per unit: the running script's must be the last it hears, or the unit
    // shows idle and the progress strip with its cancel button goes while that script runs on.
    if (cleared)
        for (const S_TreeMark& mark : running)
            emit_mark(name, mark, C_ScriptState_Started);
    script_failed(name, summary, err);
}

// ================= result road =================

void T_FrameWidget::script_has_result()
{
    auto* owner = qobject_cast<T_ElmeterManager*>(sender());
    // Only owners connected in try_connect send this signal; a sender without an engine is
    // ignored.
    if (!owner || !owner->get_elmeter())
        return;
    // unit_name is the device name for a registered unit, or the requested name while the
    // connection test runs.
    const QString unit = owner->unit_name;
    T_MeterScript script;
    std::wstring err;
    const bool fetched = owner->get_script_result(err, script);
    qDebug() << "Получение результатов: " << (fetched ? "true" : "false");
    const std::wstring summary = script.GetFrStr_ResultSummary();
    QWidget* waiter = owner->get_waiter();
    auto* cnct = qobject_cast<T_CnctWidget*>(waiter);
    if (!fetched) {
        // The run has ended without a result to hand on: the unit is no longer busy.
        if (!cnct && !owner->is_busy()) {
            mark_tree(unit, waiter, owner->get_waiter_info(), C_ScriptState_Stopped);
            set_state(unit, C_UnitState_Idle);
        }
        const std::wstring error = script.ResultError.GetFrStr();
        // The script's own error text wins over the fetch error when it has any.
        script_failed(unit, summary, error.empty() ? err : error);
        if (cnct)
            cnct_result_lost(owner, error.empty() ? err : error);
        return;
    }
    qDebug() << "Общий результат: " << QString::fromStdWString(summary);
    if (cnct) {
        // The connection test never reaches the page routes; it only names or fails the unit.
        script_has_cnct_result(owner, cnct, script);
        return;
    }
    // Taken before the routing: a receiver may change the script.
    const bool failed = !script.Result;
    const std::wstring error = script.ResultError.GetFrStr();
    // Routed to the waiting page's row, after which a failed script also opens the failure dialog.
    script_has_no_cnct_result(owner, waiter, script);
    if (failed)
        script_failed(unit, summary, error);
}

void T_FrameWidget::script_has_no_cnct_result(T_ElmeterManager* owner, QWidget* waiter, T_MeterScript& script)
{
    qDebug() << "Получен результат скрипта";
    if (!owner)
        return;
    const QString unit = owner->unit_name;
    const QVariant info = owner->get_waiter_info();
    // Idle and the stopped marks come before delivery, so a page that starts another script on
    // receipt finds the unit free.
    set_state(unit, C_UnitState_Idle);
    mark_tree(unit, waiter, info, C_ScriptState_Stopped);
    for (const S_Route& route : routes()) {
        // Only the first matching row gets the result.
        if (route.is_of(waiter)) {
            route.deliver({*this, *owner, unit, script, waiter, info});
            return;
        }
    }
    qDebug() << "Результат скрипта некому передать: " << waiter;
}

std::vector<T_FrameWidget::S_TreeMark> T_FrameWidget::marks_of(QWidget* waiter, const QVariant& info) const
{
    std::vector<S_TreeMark> marks;
    for (const S_Route& route : routes()) {
        if (!route.is_of(waiter))
            continue;
        // A row with state_op takes its item from the page and the request, any other its fixed
        // mark; a nullopt item adds nothing.
        if (const std::optional<S_TreeMark> mark = route.state_op ? route.state_op(*this, waiter, info) : route.mark)
            marks.push_back(*mark);
    }
    return marks;
}

void T_FrameWidget::mark_tree(const QString& unit, QWidget* waiter, const QVariant& info, E_ScriptState state)
{
    for (const S_TreeMark& mark : marks_of(waiter, info))
        emit_mark(unit, mark, state);
}

void T_FrameWidget::emit_mark(const QString& unit, const S_TreeMark& mark, E_ScriptState state)
{
    // Any other state emits nothing.
    if (state == C_ScriptState_Started)
        emit script_started(unit, mark.mode, mark.sub_lvl, mark.cm_group);
    else if (state == C_ScriptState_Stopped)
        emit script_stopped(unit, mark.mode, mark.sub_lvl, mark.cm_group);
}

std::optional<T_FrameWidget::S_TreeMark> T_FrameWidget::push_script_has_state(T_PushCommonWidget* page,
                                                                              const QVariant& info) const
{
    // Without a page or the module page there is no tree item.
    if (!page || !cm_widget)
        return std::nullopt;
    // Example: a module push page whose record has index 2 gives {C_TabMode_CM, 2, cm_push_group};
    // a meter push page is the second item under writing.
    if (page->get_device_type() == C_DevType_CM) {
        if (const std::optional<T_WaiterWidget> record = waiter_record(info))
            return S_TreeMark{C_TabMode_CM, record->index, cm_push_group};
        return std::nullopt;
    }
    return S_TreeMark{C_TabMode_Write, 1, 0};
}

std::optional<T_FrameWidget::S_TreeMark> T_FrameWidget::event_script_has_state(T_EventWidget* page,
                                                                               const QVariant& info) const
{
    if (!page || !cm_widget)
        return std::nullopt;
    // A module journal page takes its item from the record as push pages do; a meter event page is
    // the fifth reading item; any other device type gives none.
    switch (page->get_device_type()) {
    case C_DevType_CM:
        if (const std::optional<T_WaiterWidget> record = waiter_record(info))
            return S_TreeMark{C_TabMode_CM, record->index, cm_events_group};
        return std::nullopt;
    case C_DevType_Meter:
        return S_TreeMark{C_TabMode_Read, 4, 0};
    default:
        return std::nullopt;
    }
}

// A module page's request comes in two records: the module page's around the page's own.
std::optional<T_FrameWidget::S_TreeMark> T_FrameWidget::common_cm_script_has_state(T_CommonCMWidget* page,
                                                                                   const QVariant& info) const
{
    if (!page || !cm_widget)
        return std::nullopt;
    const std::optional<T_WaiterWidget> outer = waiter_record(info);
    if (!outer) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return std::nullopt;
    }
    // Example: an outer record with index 1 wrapping a module page's record with index 3 gives
    // {C_TabMode_CM, 1, 3}; a wrapped record of any other widget gives none.
    if (const std::optional<T_WaiterWidget> inner = waiter_record(outer->add_info)) {
        if (qobject_cast<T_CommModuleWidget*>(inner->widget))
            return S_TreeMark{C_TabMode_CM, outer->index, inner->index};
        return std::nullopt;
    }
    // A record with nothing inside from the module page itself marks the module tree's top item.
    if (qobject_cast<T_CommonCMWidget*>(outer->widget))
        return S_TreeMark{C_TabMode_CM, 0, 0};
    return std::nullopt;
}

// ================= cancel road =================

void T_FrameWidget::cancel_has_state(const QString& name, bool cancel_state, QWidget*)
{
    if (cancel_state)
        qDebug() << "Получен запрос на отмену скрипта у устройства " << name;
    // A new connection's owner is not registered yet: it is the pending one under the requested name.
    QSharedPointer<T_ElmeterManager> owner = units.value(name);
    if (!owner && pending_manager && pending_manager->requested_name == name)
        owner = pending_manager;
    if (!owner) {
        qDebug() << "Отмена: устройство не найдено " << name;
        return;
    }
    // A false cancel_state only looks up the owner and asks for nothing.
    if (cancel_state)
        owner->set_cancel_request();
}

void T_FrameWidget::script_stopped(void* obj, bool)
{
    // The engine hands the owner back as a void pointer; only an owner the frame still holds is
    // used.
    const QSharedPointer<T_ElmeterManager> owner = shared_of(static_cast<T_ElmeterManager*>(obj));
    if (!obj || !owner) {
        qDebug() << "Отмена без менеджера соединений";
        return;
    }
    const QString unit = owner->unit_name;
    QWidget* waiter = owner->get_waiter();
    if (auto* cnct = qobject_cast<T_CnctWidget*>(waiter)) {
        // A cancelled connection test is only reported to the connection page; the unit's state
        // and tree items stay as they are.
        cnct->cancel_has_result(unit, true);
        return;
    }
    mark_tree(unit, waiter, owner->get_waiter_info(), C_ScriptState_Stopped);
    // Every matching row reports the cancel, unlike delivery.
    for (const S_Route& route : routes())
        if (route.is_of(waiter))
            route.cancelled(*this, waiter, unit);
    set_state(unit, C_UnitState_Idle);
}

// ================= failure dialog =================

void T_FrameWidget::script_failed(const QString& name, std::wstring cnct_rez, std::wstring add_info)
{
    // Texts only cross into the dialog's own event loop, which other units' results pass through.
    QMetaObject::invokeMethod(
        this,
        [this, name, line = QString::fromStdWString(cnct_rez), add = QString::fromStdWString(add_info)] {
            // The texts are captured as copies, so each queued call shows its own failure with no
            // reference to the caller's strings.
            exec_msg(name, line, add);
        },
        Qt::QueuedConnection);
    qDebug() << "Скрипт был остановлен у менеджера соединений  ";
    qDebug() << "Указатель на менеджера nullptr  ";
}

void T_FrameWidget::exec_msg(const QString& name, const QString& line, const QString& add)
{
    // The frame may go while the dialog runs; the dialog then goes with it.
    const QPointer<T_UniDialog> dialog = new T_UniDialog(this, false, QString(), false);
    // Empty parts are left out of the dialog.
    if (!name.isEmpty())
        dialog->set_title_txt(device_txt + QLatin1Char('\n') + T_ElmeterManager::shown_name(name));
    if (!line.isEmpty())
        dialog->set_line_txt(script_status_txt + QLatin1Char('\n') + line);
    if (!add.isEmpty())
        dialog->set_add_txt(add_info_txt + QLatin1Char('\n') + add);
    dialog->exec();
    // When the frame's destruction has already taken the dialog, data() is null and deleting it
    // does nothing.
    delete dialog.data();
}

} // namespace Korvel::GUI
