/*
 * Hosts the three working pages in tabs whose bar is hidden and relays their signals to the main
 * window. The constructor builds the shared call-back manager first, then the unit frame, the MOST
 * modem page and the AT modem page; each page gets that manager and goes into its tab's layout.
 * connect_relays forwards their signals as this class's own. set_tab, set_child_tab, fill and
 * rm_unit route by E_CFrameMode to the matching page, help picks a topic by the current tab, and
 * the destructor tears down the pages before the manager.
 */
#include "shell/t_commonframe.h"

#include "bridge/t_backfcnmanager.h"
#include "pages/modems/t_commmodulewrite.h"
#include "common/t_helphandler.h"
#include "common/t_iconkeeper.h"
#include "pages/modems/t_modemwritewidget.h"
#include "ui_t_commonframe.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QLayout>
#include <QPixmap>
#include <QTabBar>

namespace Korvel::GUI {

namespace {
const std::wstring common_frame_log_pref = L"CommonFrame";
const QString common_frame_topic = QStringLiteral("Main_window");
} // namespace

T_CommonFrame::T_CommonFrame(QWidget* parent, Korvel::System::TLog* parent_log, T_SettingsMenu* settings_menu,
                             T_HelpHandler* help_handler)
    : T_BaseWidget(parent)
    , form(std::make_unique<Ui::T_CommonFrame>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, common_frame_log_pref))
    , help_handler(help_handler)
{
    form->setupUi(this);
    // Created before the pages, which receive its pointer, and kept alive until after they are
    // deleted.
    back_fcn_manager = std::make_unique<T_BackFcnManager>(nullptr, nullptr);

    frame = new T_FrameWidget(this, parent_log, back_fcn_manager.get(), settings_menu, help_handler);
    // Each tab in the form needs a layout, because the page is added to it.
    place(frame, form->one_cnct_tab);
    modem_widget = new T_ModemWriteWidget(this, parent_log, back_fcn_manager.get(), help_handler);
    place(modem_widget, form->most_tab);
    cm_modem_widget = new T_CommModuleWrite(this, parent_log, back_fcn_manager.get(), help_handler);
    place(cm_modem_widget, form->cm_tab);

    connect_relays();
    // The main window passes the progress strip's cancel button on.
    connect_parent_signal(parent, SIGNAL(cancel_has_state(QString, bool, QWidget*)), frame,
                          SLOT(cancel_has_state(QString, bool, QWidget*)));
    // With the bar hidden the user cannot switch tabs; only the set_tab and set_child_tab calls
    // change the current page.
    form->common_tab_widget->tabBar()->hide();
    show_logo();
}

// The engines stop with the pages that own them, before the queue they report to.
T_CommonFrame::~T_CommonFrame()
{
    // form holds only pointers into the widget tree, so resetting it first frees no widget.
    form.reset();
    delete frame;
    delete modem_widget;
    delete cm_modem_widget;
    back_fcn_manager.reset();
    // The scene is a Qt child, deleted here ahead of the base class; it is null when the form had
    // no graphics view.
    delete scene;
}

void T_CommonFrame::place(QWidget* page, QWidget* tab)
{
    tab->layout()->addWidget(page);
}

void T_CommonFrame::connect_relays()
{
    connect(frame, &T_FrameWidget::have_cnct_error, this, &T_CommonFrame::have_cnct_error);
    connect(frame, &T_FrameWidget::have_new_cnct, this, &T_CommonFrame::have_new_cnct);
    // unit_in_mode is overloaded on both sides, so qOverload picks the four-argument pair here and
    // the six-argument pair below, and each relay keeps its own signature.
    connect(frame, qOverload<const QString&, E_TabMode, uint8_t, uint8_t>(&T_FrameWidget::unit_in_mode), this,
            qOverload<const QString&, E_TabMode, uint8_t, uint8_t>(&T_CommonFrame::unit_in_mode));
    connect(frame,
            qOverload<const QString&, E_TabMode, uint8_t, uint8_t, const QString&, T_ConfigurationWidget::E_ConfigTab>(
                &T_FrameWidget::unit_in_mode),
            this,
            qOverload<const QString&, E_TabMode, uint8_t, uint8_t, const QString&, T_ConfigurationWidget::E_ConfigTab>(
                &T_CommonFrame::unit_in_mode));
    // Only the sender needs qOverload, because the frame's script_stopped is overloaded; the
    // chosen four-argument form matches this class's signal.
    connect(frame, qOverload<const QString&, uint8_t, uint8_t, uint8_t>(&T_FrameWidget::script_stopped), this,
            &T_CommonFrame::script_stopped);
    connect(frame, &T_FrameWidget::script_started, this, &T_CommonFrame::script_started);
    // The modem pages' stop signals carry only a name and a mode, matching the modem_ and
    // cm_modem_ relay signals.
    connect(modem_widget, qOverload<const QString&, uint8_t>(&T_ModemWriteWidget::script_stopped), this,
            &T_CommonFrame::modem_script_stopped);
    connect(modem_widget, &T_ModemWriteWidget::script_started, this, &T_CommonFrame::modem_script_started);
    connect(cm_modem_widget, qOverload<const QString&, uint8_t>(&T_CommModuleWrite::script_stopped), this,
            &T_CommonFrame::cm_modem_script_stopped);
    connect(cm_modem_widget, &T_CommModuleWrite::script_started, this, &T_CommonFrame::cm_modem_script_started);
}

void T_CommonFrame::show_logo()
{
    if (!form->graphics_view)
        return;
    // The scene is made only when the form has a graphics view, so it may stay null.
    scene = new QGraphicsScene(this);
    scene->addPixmap(QPixmap(T_IconKeeper::logo_path));
    form->graphics_view->setScene(scene);
}

// ================= tabs =================

void T_CommonFrame::set_tab(E_CFrameMode mode)
{
    // The range is checked against the actual tab count: with five tabs, 4 selects the start page,
    // while 5 and -1 are ignored.
    if (mode >= 0 && mode < form->common_tab_widget->count())
        form->common_tab_widget->setCurrentIndex(mode);
}

void T_CommonFrame::set_tab(E_CFrameMode mode, E_TabMode tab)
{
    // Only the unit frame has inner tabs. Other modes, or a form without tabs, return before the
    // current tab changes.
    if (mode != C_CFrameMode_OneCnct || form->common_tab_widget->count() == 0)
        return;
    form->common_tab_widget->setCurrentIndex(C_CFrameMode_OneCnct);
    frame->set_tab_visible(tab, true);
}

void T_CommonFrame::set_child_tab(E_CFrameMode mode, E_TabMode tab, uint8_t page)
{
    if (mode != C_CFrameMode_OneCnct || form->common_tab_widget->count() == 0)
        return;
    form->common_tab_widget->setCurrentIndex(C_CFrameMode_OneCnct);
    frame->set_tab_visible(tab, true);
    frame->set_child_tab_visible(tab, page, true);
}

void T_CommonFrame::set_child_tab(E_CFrameMode mode, E_TabMode tab, uint8_t page, uint8_t sub)
{
    // Unlike the overloads above, any mode in range becomes current, but only mode 0 passes the
    // sub-page on to the frame. With no tabs, mode 0 still reaches the frame.
    if (mode < 0)
        return;
    if (mode < form->common_tab_widget->count())
        form->common_tab_widget->setCurrentIndex(mode);
    if (mode == C_CFrameMode_OneCnct)
        frame->set_child_tab_visible(tab, page, sub, true);
}

E_CFrameMode T_CommonFrame::get_tab() const
{
    return static_cast<E_CFrameMode>(form->common_tab_widget->currentIndex());
}

// ================= units =================

void T_CommonFrame::fill(const QString& unit, E_CFrameMode mode, E_TabMode tab, uint8_t page,
                         E_Type_of_Clients client_kind, E_Protocols protocol, E_MeterPhase phase)
{
    qDebug() << "метод fill 1  общего виджета рамки вызвался";
    // GroupCnct and Init match no branch, so such a fill does nothing; the modem pages take only
    // the unit name.
    if (mode == C_CFrameMode_OneCnct)
        frame->fill(unit, tab, page, client_kind, protocol, phase);
    else if (mode == C_CFrameMode_Most)
        modem_widget->fill(unit);
    else if (mode == C_CFrameMode_CM)
        cm_modem_widget->fill(unit);
}

void T_CommonFrame::fill(const QString& unit, E_CFrameMode mode, E_TabMode tab, E_Type_of_Clients client_kind,
                         E_Protocols protocol, E_MeterPhase phase)
{
    qDebug() << "метод fill 2  общего виджета рамки вызвался";
    if (mode == C_CFrameMode_OneCnct)
        frame->fill(unit, tab, client_kind, protocol, phase);
    else if (mode == C_CFrameMode_Most)
        modem_widget->fill(unit);
    else if (mode == C_CFrameMode_CM)
        cm_modem_widget->fill(unit);
}

void T_CommonFrame::fill(const QString& unit, E_CFrameMode mode, E_TabMode tab, uint8_t page, E_CM_TabGroup group,
                         E_Type_of_Clients client_kind)
{
    qDebug() << "метод fill 3  общего виджета рамки вызвался";
    if (mode == C_CFrameMode_OneCnct)
        frame->fill(unit, tab, page, group, client_kind);
    else if (mode == C_CFrameMode_Most)
        modem_widget->fill(unit);
    else if (mode == C_CFrameMode_CM)
        cm_modem_widget->fill(unit);
}

void T_CommonFrame::rm_unit(const QString& unit)
{
    frame->rm_unit(unit);
}

void T_CommonFrame::rm_unit(const QString& unit, E_Type_of_Clients client_kind)
{
    frame->rm_unit(unit, client_kind);
}

void T_CommonFrame::rm_modem(const QString& unit)
{
    // The name is removed from both modem pages, so the caller need not say which page holds it.
    modem_widget->rm_unit(unit);
    cm_modem_widget->rm_unit(unit);
}

// ================= help and the end =================

void T_CommonFrame::help()
{
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    // GroupCnct falls through to default, so the group poll's page opens no help.
    switch (get_tab()) {
    case C_CFrameMode_OneCnct:
        frame->help();
        break;
    case C_CFrameMode_Most:
        modem_widget->help();
        break;
    case C_CFrameMode_CM:
        cm_modem_widget->help();
        break;
    case C_CFrameMode_Init:
        help_handler->open(common_frame_topic);
        break;
    default:
        break;
    }
}

void T_CommonFrame::app_finishing()
{
    // Only the unit frame is told; the modem pages get no finishing call here.
    frame->app_finishing();
}

T_CnctWidget* T_CommonFrame::get_cnct_widget() const
{
    // Each of these getters passes on a page of the unit frame, or null when there is no frame.
    return frame ? frame->get_cnct_widget() : nullptr;
}

T_UniRWWidget* T_CommonFrame::get_read_widget() const
{
    return frame ? frame->get_read_widget() : nullptr;
}

T_UniRWWidget* T_CommonFrame::get_write_widget() const
{
    return frame ? frame->get_write_widget() : nullptr;
}

T_CommonCMWidget* T_CommonFrame::get_common_cm_widget() const
{
    return frame ? frame->get_cm_widget() : nullptr;
}

} // namespace Korvel::GUI
