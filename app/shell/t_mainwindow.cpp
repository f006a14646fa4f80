/*
 * Builds the main window around a tree of connected units and hosts the common frame that shows
 * their pages, with a progress strip beneath it. A click, double click or Enter on a node goes
 * through redraw, which picks a show_* method by the node's type; that method turns the frame to
 * the matching tab and page with set_tab or set_child_tab and fills it for the unit. The frame
 * reports back through signals connected in connect_frame: new connections grow the tree, errors
 * drop the placeholder node, and script starts and stops update icons and the strip. item_map
 * (node to unit name), unit_map (name to node plus client kind, protocol and phase) and state_map
 * (name to script state and tree mark) are kept together, and has_new_one_cnct marks the one
 * "Новое соединение" placeholder. The constructor must make the log, settings menu and frame
 * before the tree and frame connections; the destructor saves the geometry and deletes the frame
 * first.
 */
#include "shell/t_mainwindow.h"

#include "common/gui_constants.h"
#include "common/t_basewidget.h"
#include "common/t_commonfcns.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/modems/t_commmodulewrite.h"
#include "shell/t_commonframe.h"
#include "pages/configuration/t_configurationwidget.h"
#include "common/t_helphandler.h"
#include "common/t_iconbuttonnames.h"
#include "common/t_iconkeeper.h"
#include "pages/modems/t_modemwritewidget.h"
#include "pages/profiles/t_profilecurvesdialog.h"
#include "pages/profiles/t_profilewidget.h"
#include "bridge/t_elmetermanager.h"
#include "bridge/t_scriptprogresswidget.h"
#include "common/t_settingsfiles.h"
#include "common/t_settingsmenu.h"
#include "shell/t_unirwwidget.h"
#include "pages/update/t_updatemanager.h"
#include "pages/update/t_updatingmenu.h"
#include "pages/update/t_versionmanager.h"
#include "shell/t_visualmenu.h"
#include "ui_t_mainwindow.h"

#include "zr_limits.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <limits>

namespace Korvel::GUI {

namespace {
// Title part before the version; members named version and title hide it, hence GUI::version below.
const QString version = QStringLiteral("Ver: ");
// set_title puts this before the connection's shown name and closes it with ')'.
const QString cnct_with = QStringLiteral(" (соединение  с ");
// The message prefix and the file prefix that init_log hands to the log.
const std::wstring mw_log_pref = L"Приложение";
const std::wstring file_log_pref = L"OvraMeter";
// The settings group under which load and save keep the four geometry values.
const QString mw_settings_key = QStringLiteral("Настройки главного окна");
// Index 0 is the menu create_add_action fills and index 2 the one create_help_action fills.
const QStringList menu_titles{"Добавить", "Настройки", "Помощь", "Обновления"};
const QStringList add_cnct_act_titles{"Новое соединение", "Группу соединений"};
const QStringList help_act_titles{"Справка F1"};
const QString add_cnct_button_tool_tip = QStringLiteral("Добавить новое соединение");
const QString add_group_button_tool_tip = QStringLiteral("Добавить группу");

// The four roots in init_tree's order: the meters root is top-level item 0, which meters_root
// relies on, and the groups root item 1, which group_cnct_act_triggered selects.
const QString su_root_tree_content = QStringLiteral("Счётчики");
const QString g_root_tree_content = QStringLiteral("Группы");
const QString gm_root_tree_content = QStringLiteral("Модем GSM (MOST)");
const QString cm_root_tree_content = QStringLiteral("Модем GSM");
// The placeholder's text is also its key in item_map, unit_map and state_map; is_connection_item
// and redraw tell the placeholder from a unit by this text.
const QString new_one_cnct_tree_content = QStringLiteral("Новое соединение");
// Built in this order under each unit, so a mode node's index under its unit equals its E_TabMode
// value, which the show_* methods cast directly.
const QStringList mode_tree_content{"Подключение", "Чтение", "Конфигурирование", "Часы и время",
                                    "Коммуникационные модули"};
// A read page's index under the read mode is the page number passed to set_child_tab and fill.
const QStringList read_content{"Информация", "Показания", "История", "Профили данных",
                               "События",    "Календарь", "Конфигурация"};
// The write mode's pages, numbered the same way as the read pages.
const QStringList config_content{"Идентификация", "PUSH", "Дисплей", "Команды", "Календарь", "Конфигурация"};
// Added first and hidden under the modules mode, so the modules КМ_1 to КМ_3 sit at indexes 1 to 3
// and modules_info_updated reveals them from index 1.
const QString cm_comm_content = QStringLiteral("КМ Info");
const QString cm_one_content = QStringLiteral("КМ_1");
const QString cm_two_content = QStringLiteral("КМ_2");
const QString cm_three_content = QStringLiteral("КМ_3");
// A module's pages by tab group from 1 (0 is the module node itself).
const QStringList cm_unit_content{"Автоподключение", "Настройки TCP", "Диагностика",   "Настройка",
                                  "События",         "PUSH",          "LTE",           "Безопасность",
                                  "Интерфейсы",      "Обновление ПО", "Автоответ"};
// The module pages built hidden.
const QStringList cm_hidden_content{"События", "LTE", "Безопасность"};
// showContextMenu recognises the chosen action by comparing its text with this title.
const QString disconnect_act_title = QStringLiteral("Отключить");

// Keys inside the mw_settings_key group; load needs all four to restore anything.
const QString geometry_x_key = QStringLiteral("x");
const QString geometry_y_key = QStringLiteral("y");
const QString geometry_width_key = QStringLiteral("width");
const QString geometry_height_key = QStringLiteral("height");

// Passed to setBaseSize in the constructor.
constexpr int base_width = 800;
constexpr int base_height = 600;
// The units tree's modes, by their index under a unit.
constexpr int connection_mode_index = C_TabMode_Cnct;
constexpr int read_mode_index = C_TabMode_Read;
constexpr int write_mode_index = C_TabMode_Write;
constexpr int cm_mode_index = C_TabMode_CM;
// The unit vector: client kind, protocol and phase.
constexpr int unit_vector_size = 3;
// modules_info_updated treats this count like 0: no module node is shown.
constexpr unsigned int no_modules = 0xFFFFFFFF;

// The node is owned by its parent; the type is the value redraw switches on.
QTreeWidgetItem* new_item(QTreeWidgetItem* parent, int type, const QString& text)
{
    auto* item = new QTreeWidgetItem(parent, type);
    item->setText(0, text);
    return item;
}

// The children of a node as the tree numbers them, -1 for a node without that parent.
int index_in(const QTreeWidgetItem* parent, QTreeWidgetItem* item)
{
    return parent ? parent->indexOfChild(item) : -1;
}

// Climbs the given number of parents and stops early at a null; since a top-level node's parent()
// is null, climbing one level from a root yields null, and 0 levels return the node itself.
QTreeWidgetItem* ancestor(QTreeWidgetItem* item, int levels)
{
    for (; item && levels > 0; --levels)
        item = item->parent();
    return item;
}
} // namespace

// ================= construction =================

T_MainWindow::T_MainWindow(QString title, QString version, QWidget* parent)
    : QMainWindow(parent)
    , version(std::move(version))
    , title(std::move(title))
    , form(std::make_unique<Ui::T_MainWindow>())
    , log(QSharedPointer<Korvel::System::TLog>::create())
    , error(QSharedPointer<Korvel::System::TError>::create())
{
    // Every button of the program that shows only an icon is named by its tool tip.
    new T_IconButtonNames(this);
    // The help is installed beside the program, not in the per-user work folder.
    const QDir program_dir(QCoreApplication::applicationDirPath());
    help_handler = new T_HelpHandler(this, program_dir.filePath(help_name + QLatin1Char('/') + help_file_name));
    // Made before setupUi and put into the status box later by place_frame_and_strip.
    progress_widget = new T_ScriptProgressWidget(this);

    // Every later step uses form's widgets, so this comes before them.
    form->setupUi(this);
    set_title(QString());

    // Before anything writes its settings there. Without the folder they are simply not written.
    T_SettingsFiles::make_private(QDir::current());
    // The log's folder lies under the current folder, which has just been prepared.
    init_log();

    // Made before the updating menu and the update manager, which both take it.
    version_manager = std::make_unique<T_VersionManager>(this);
    // The add menu is the first one in the menu bar.
    create_add_action();
    // "Вид" stands before "Настройки" in the menu bar.
    visual_menu = std::make_unique<T_VisualMenu>(this, form->menubar);
    settings_menu = std::make_unique<T_SettingsMenu>(form->menubar);
    // The pages' shared view comes from the settings menu; sett_menu_updated repeats this whenever
    // the menu changes.
    T_BaseWidget::init(settings_menu->data_view());
    connect(settings_menu.get(), &T_SettingsMenu::update, this, &T_MainWindow::sett_menu_updated);
    create_help_action();
    updating_menu = std::make_unique<T_UpdatingMenu>(this, form->menubar, version_manager.get());
    // Connected before the style manager exists, so the icons are new before the sheet is rebuilt.
    connect(visual_menu.get(), &T_VisualMenu::design_updated, this, &T_MainWindow::set_styles);
    // The update manager gets the raw log pointer even when Init failed.
    update_manager = std::make_unique<T_UpdateManager>(this, this, updating_menu.get(), this->title, log.data());
    connect(update_manager.get(), &T_UpdateManager::finishing, this, &T_MainWindow::app_finishing);

    // The frame gets the log only when Init succeeded and works without one otherwise.
    common_frame = new T_CommonFrame(this, log_ready ? log.data() : nullptr, settings_menu.get(), help_handler);

    setBaseSize(base_width, base_height);
    load();
    // Runs before init_tree, so the loops over units and roots find nothing yet; init_tree gives
    // the roots their icon itself.
    set_styles();
    name_tool_buttons();
    connect_actions();
    init_tree();
    // After init_tree and before connect_frame: the frame is placed and set to its initial tab
    // before its signals reach the tree.
    place_frame_and_strip();
    connect_frame();
    // Cancel requests from the strip go to this window's cancel_has_state slot.
    connect(progress_widget, &T_ScriptProgressWidget::cancel_has_state, this, &T_MainWindow::cancel_has_state);
}

// The top frame goes first: its engines stop while everything they may reach is whole.
T_MainWindow::~T_MainWindow()
{
    // Saved first, while the window still has its geometry.
    save();
    delete common_frame;
    common_frame = nullptr;
    delete progress_widget;
    progress_widget = nullptr;
    visual_menu.reset();
    settings_menu.reset();
    updating_menu.reset();
    update_manager.reset();
    version_manager.reset();
    form.reset();
    qDebug() << "in MW dtror";
    // Drops the shared pointers that kept the menu actions alive since they were created.
    own_actions.clear();
    // The last log line, written only into a log that Init accepted.
    if (log_ready)
        log->Mes(L"Завершение работы");
}

void T_MainWindow::init_log()
{
    using Korvel::System::TLog;
    TLog::S_InitParams params;
    params.WorkMode = TLog::C_WM_Master;
    params.Format = TLog::C_FRM_TEXTFILE_UTF8B;
    // The log folder is path_to_log under the current folder.
    params.LogPath = (QDir::currentPath() + QDir::separator() + path_to_log).toStdWString();
    params.FilePrefix = file_log_pref;
    // A new log file each hour, each capped at the default size.
    params.FileNameMode = TLog::C_FNM_EveryHour;
    params.MaxFileSizeBytes = Korvel::System::C_Log_DefMaxFileSizeBytes;
    params.MesPrefix = mw_log_pref;
    params.Parent = nullptr;
    params.HEX_ASCII_Mode = TLog::C_HL_NoASCII;
    params.HEX_ASCII_Width = Korvel::System::C_Log_DefHexWidth;
    params.HEX_MaxSize = Korvel::System::C_Log_DefHexMaxSize;
    params.BufInitialSize = Korvel::System::C_Log_DefBufInitialSize;
    params.BufMaxSize = Korvel::System::C_Log_DefBufMaxSize;
    params.DelayBINFlush = Korvel::System::C_Log_DefDelayBinFlushMs;
    params.ConsoleMode = TLog::C_CM_Enabled;
    // Without a log the frames work without one; nothing else is told.
    log_ready = log->Init(*error, params);
    // The start line names the program as the title does: title, the version part and the version.
    if (log_ready)
        log->Mes(L"Запуск " + (title + QLatin1Char(' ') + GUI::version + version).toStdWString());
}

void T_MainWindow::create_add_action()
{
    // Both actions need a title, so with fewer than two titles no add menu is made.
    if (!form->menubar || add_cnct_act_titles.size() < 2)
        return;
    QMenu* menu = form->menubar->addMenu(menu_titles.at(0));
    const auto one_cnct = QSharedPointer<QAction>::create(add_cnct_act_titles.at(0));
    const auto group_cnct = QSharedPointer<QAction>::create(add_cnct_act_titles.at(1));
    // Groups of connections cannot be added; the action is shown but disabled.
    group_cnct->setEnabled(false);
    // own_actions keeps the actions alive, since the menu only holds raw pointers.
    own_actions << one_cnct << group_cnct;
    menu->addAction(one_cnct.data());
    menu->addAction(group_cnct.data());
    connect(one_cnct.data(), &QAction::triggered, this, &T_MainWindow::one_cnct_act_triggered);
    // The same signal also reaches the toolbar button through connect_actions, so menu action and
    // button are enabled together.
    connect(this, &T_MainWindow::set_one_cnct_act_enabled, one_cnct.data(), &QAction::setEnabled);
    connect(group_cnct.data(), &QAction::triggered, this, &T_MainWindow::group_cnct_act_triggered);
}

void T_MainWindow::create_help_action()
{
    if (help_act_titles.isEmpty())
        return;
    const auto help_act = QSharedPointer<QAction>::create(help_act_titles.at(0));
    own_actions << help_act;
    // Without a menu bar the action exists but is put in no menu.
    if (form->menubar)
        form->menubar->addMenu(menu_titles.at(2))->addAction(help_act.data());
    connect(help_act.data(), &QAction::triggered, this, &T_MainWindow::about_act_triggered);
}

// Style sheets address the tool buttons by the names of their actions.
void T_MainWindow::name_tool_buttons()
{
    if (!form->toolbar)
        return;
    // Only these three toolbar actions get a named button; an action with no widget in the toolbar
    // is skipped.
    for (QAction* action : {form->one_cnct_button, form->group_cnct_button, form->rm_connection_button})
        if (QWidget* button = form->toolbar->widgetForAction(action))
            button->setObjectName(action->objectName());
    // The buttons show their text beside the icon.
    form->toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void T_MainWindow::connect_actions()
{
    connect(form->back_button, &QAction::triggered, this, &T_MainWindow::back_button_clicked);
    connect(form->forward_button, &QAction::triggered, this, &T_MainWindow::forward_button_clicked);
    connect(form->one_cnct_button, &QAction::triggered, this, &T_MainWindow::one_cnct_act_triggered);
    connect(form->rm_connection_button, &QAction::triggered, this, &T_MainWindow::rm_cnct_act_triggered);
    // Relays the add-one-connection enabling to the toolbar button.
    connect(this, &T_MainWindow::set_one_cnct_act_enabled, this, &T_MainWindow::setting_one_cnct_act_enabled);
}

void T_MainWindow::place_frame_and_strip()
{
    // The frame fills the main box; the tree sits in the splitter's other part.
    form->main_frame_box->layout()->addWidget(common_frame);
    // The tree at its narrowest and the rest to the pages, whichever pages are made yet: left to itself the
    // splitter would share the width by the size hints of those alone.
    form->splitter->setSizes({form->main_tree_box->minimumWidth(), QWIDGETSIZE_MAX});
    form->main_status_box->layout()->addWidget(progress_widget);
    progress_widget->hide();
    // The frame starts on its initial tab until a tree node is chosen.
    common_frame->set_tab(C_CFrameMode_Init);
}

void T_MainWindow::connect_frame()
{
    using F = T_CommonFrame;
    using W = T_MainWindow;
    connect(common_frame, &F::have_cnct_error, this, &W::handler_have_cnct_error);
    connect(common_frame, &F::have_new_cnct, this, &W::handler_have_new_cnct);
    // unit_in_mode and set_current_item are both overloaded, so each connection names its overload
    // explicitly.
    connect(common_frame, qOverload<const QString&, E_TabMode, uint8_t, uint8_t>(&F::unit_in_mode), this,
            qOverload<const QString&, E_TabMode, uint8_t, uint8_t>(&W::set_current_item));
    connect(common_frame,
            qOverload<const QString&, E_TabMode, uint8_t, uint8_t, const QString&, T_ConfigurationWidget::E_ConfigTab>(
                &F::unit_in_mode),
            this,
            qOverload<const QString&, E_TabMode, uint8_t, uint8_t, const QString&, T_ConfigurationWidget::E_ConfigTab>(
                &W::set_current_item));
    connect(common_frame, &F::script_stopped, this, &W::script_stopped);
    connect(common_frame, &F::script_started, this, &W::script_started);
    connect(common_frame, &F::modem_script_stopped, this, &W::modem_script_stopped);
    connect(common_frame, &F::modem_script_started, this, &W::modem_script_started);
    connect(common_frame, &F::cm_modem_script_stopped, this, &W::cm_modem_script_stopped);
    connect(common_frame, &F::cm_modem_script_started, this, &W::cm_modem_script_started);
}

// ================= window =================

void T_MainWindow::set_title(const QString& connection)
{
    // For example a title "A" and version "1.2" give "A Ver: 1.2", and a connection adds its shown
    // name in brackets.
    QString text = title + QLatin1Char(' ') + GUI::version + version;
    if (!connection.isEmpty())
        text += cnct_with + T_ElmeterManager::shown_name(connection) + QLatin1Char(')');
    setWindowTitle(text);
}

void T_MainWindow::check_updating()
{
    // A hidden check, started from outside the constructor.
    if (update_manager)
        update_manager->check(T_Checker::C_CheckType_Hidden);
}

void T_MainWindow::tell_start_notes(const T_StartNotes& notes)
{
    // Messages are logged as warnings and log lines as plain messages, but only into a working
    // log.
    if (log_ready) {
        for (const QString& line : notes.messages)
            log->Wrn(line.toStdWString());
        for (const QString& line : notes.log_lines)
            log->Mes(line.toStdWString());
    }
    // Messages are still shown without a log: all of them in one posted message, separated by
    // blank lines.
    if (!notes.messages.isEmpty())
        T_CommonFcns::post_msg(msg_title, notes.messages.join(QStringLiteral("\n\n")));
}

void T_MainWindow::setting_one_cnct_act_enabled(bool enabled)
{
    form->one_cnct_button->setEnabled(enabled);
}

void T_MainWindow::setting_group_cnct_act_enabled(bool enabled)
{
    form->group_cnct_button->setEnabled(enabled);
}

// The title named the connection being set up; it goes with it.
void T_MainWindow::back_button_clicked(bool)
{
    if (has_new_one_cnct) {
        rm_new_one_cnct();
        set_title(QString());
    }
    // Both add actions become available again whether or not a placeholder existed.
    emit set_one_cnct_act_enabled(true);
    emit set_group_cnct_act_enabled(true);
}

void T_MainWindow::forward_button_clicked(bool)
{
    // Unlike the back button, the add actions keep whatever enabling they had.
    if (has_new_one_cnct) {
        rm_new_one_cnct();
        set_title(QString());
    }
}

void T_MainWindow::about_act_triggered(bool)
{
    help();
}

void T_MainWindow::help()
{
    // The help handler is only checked here; the frame itself answers the request.
    if (!help_handler || !common_frame) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    common_frame->help();
}

void T_MainWindow::keyPressEvent(QKeyEvent* event)
{
    // The window handles the key first, then F1 opens help.
    QMainWindow::keyPressEvent(event);
    if (event->key() == Qt::Key_F1)
        help();
}

// The arrow keys only move the current node, so that no read starts while the user walks the tree; the view's
// own activation signal is left alone, as a double click, which has run redraw already, raises it too.
bool T_MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = form->main_tree;
    if (tree && watched == tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTreeWidgetItem* item = tree->currentItem();
        // Return and Enter act like a click on the current node: redraw first, then the remove
        // button's state; column -1 (no current column) becomes 0.
        if (item && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            const int column = std::max(tree->currentColumn(), 0);
            redraw(item, column);
            item_clicked(item, column);
        }
    }
    // The key press still goes on to the tree, so its own handling is kept.
    return QMainWindow::eventFilter(watched, event);
}

void T_MainWindow::app_finishing()
{
    // Passed on in order to the frame, the settings menu and the updating menu, skipping any that
    // is missing.
    if (common_frame)
        common_frame->app_finishing();
    if (settings_menu)
        settings_menu->app_finishing();
    if (updating_menu)
        updating_menu->app_finishing();
}

void T_MainWindow::v_menu_updated()
{
    emit upd_visual();
}

void T_MainWindow::sett_menu_updated(E_SettMenuActionType type)
{
    if (!settings_menu)
        return;
    // The shared view is refreshed before the signal, so receivers already see the new settings.
    T_BaseWidget::init(settings_menu->data_view());
    emit upd_settings(type);
}

void T_MainWindow::set_styles()
{
    if (!visual_menu)
        return;
    // The icons are loaded for the current design before any of them is used below.
    T_IconKeeper::init(visual_menu->get_design());
    form->back_button->setIcon(T_IconKeeper::back_icon);
    form->back_button->setVisible(false);
    form->forward_button->setIcon(T_IconKeeper::forward_icon);
    form->forward_button->setVisible(false);
    form->one_cnct_button->setIcon(T_IconKeeper::one_cnct_icon);
    form->one_cnct_button->setToolTip(add_cnct_button_tool_tip);
    form->group_cnct_button->setIcon(T_IconKeeper::group_cnct_icon);
    form->group_cnct_button->setToolTip(add_group_button_tool_tip);
    // Each restyling disables the group and remove buttons again, whatever node is current.
    form->group_cnct_button->setEnabled(false);
    form->rm_connection_button->setEnabled(false);
    form->rm_connection_button->setIcon(T_IconKeeper::rm_cnct_icon);

    // Each unit's icons are redrawn from its stored state, so a running script keeps its marks
    // under the new design.
    for (auto it = unit_map.cbegin(); it != unit_map.cend(); ++it)
        redraw_tree_icons(it.key());
    // Only the roots are top-level, and roots are never in item_map, so each of them gets the root
    // icon.
    for (int i = 0; i < form->main_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = form->main_tree->topLevelItem(i);
        if (!is_connection_item(item))
            item->setIcon(0, T_IconKeeper::tree_ch_icon);
    }
}

void T_MainWindow::dlms_ch_profiles_obj_act_triggered(bool)
{
    T_UniRWWidget* read = common_frame ? common_frame->get_read_widget() : nullptr;
    // Nothing happens without the read page, its profile page or its curve list.
    if (!read || !read->profile_widget || !read->profile_widget->curves_state)
        return;
    // Held through the dialog: the page may go meanwhile, its curves stay until written.
    const auto curves = read->profile_widget->curves_state;
    QStringList names;
    QVector<bool> shown;
    for (const QPair<QString, bool>& curve : *curves) {
        names << curve.first;
        shown << curve.second;
    }
    T_ProfileCurvesDialog dialog(this, names, shown);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QVector<bool> chosen = dialog.get_curves_visible_state();
    // The dialog's answers are written back by position, so a list of another length is ignored.
    if (chosen.size() != curves->size())
        return;
    int i = 0;
    // Only the shown flag of each curve changes; names and order stay.
    for (auto it = curves->begin(); it != curves->end(); ++it)
        it->second = chosen.at(i++);
}

// ================= geometry =================

T_MainWindow::S_StoredGeometry T_MainWindow::stored_geometry(const QRect& frame, const QRect& client)
{
    // The frame's position with the client area's size, which is what restored_frame and load
    // expect back.
    return {frame.x(), frame.y(), client.width(), client.height()};
}

// A stored size is held to the largest a window may have and a position to half the int range, so neither the
// frame nor its far corner leaves the int range; a window out there is off every screen anyway.
QRect T_MainWindow::restored_frame(const S_StoredGeometry& stored, const QMargins& frame_margins,
                                   const QVector<QRect>& screens)
{
    // far is half of the int range: a position is held within plus or minus far and a size to
    // QWIDGETSIZE_MAX, so x plus width cannot overflow.
    constexpr int far = std::numeric_limits<int>::max() / 2;
    const QRect frame(std::clamp(stored.x, -far, far), std::clamp(stored.y, -far, far),
                      std::min(stored.width, QWIDGETSIZE_MAX) + frame_margins.left() + frame_margins.right(),
                      std::min(stored.height, QWIDGETSIZE_MAX) + frame_margins.top() + frame_margins.bottom());
    // A frame touching any available screen area is taken as it is.
    const bool on_a_screen =
        std::any_of(screens.cbegin(), screens.cend(), [&frame](const QRect& area) { return area.intersects(frame); });
    // With no screen known there is nothing to place the frame against.
    if (screens.isEmpty() || on_a_screen)
        return frame;
    // A frame larger than the area keeps its top-left corner in the area's.
    const QRect& area = screens.first();
    // The frame is moved into the first area, the primary screen as load orders them. With an area
    // 0..1919 wide, a width of 800 and a stored x of 5000: min(5000, 1920 - 800) = 1120, then
    // max(0, 1120) = 1120.
    const int x = std::max(area.left(), std::min(frame.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.y(), area.bottom() + 1 - frame.height()));
    return frame.translated(x - frame.x(), y - frame.y());
}

// The frame's corner and the client area's size, as save() writes them. Every key must be there and the
// size greater than 0 and no larger than a window may be; any position is taken, the screen's edge at 0 and a
// second screen left of the first among them.
void T_MainWindow::load()
{
    QSettings settings(config_file_path(), QSettings::IniFormat);
    settings.beginGroup(mw_settings_key);
    // Any key missing or not a number returns at once, so the window keeps its base size and
    // default position.
    int values[4] = {};
    const QString keys[4] = {geometry_x_key, geometry_y_key, geometry_width_key, geometry_height_key};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        if (settings.contains(keys[i]))
            values[i] = settings.value(keys[i]).toInt(&ok);
        if (!ok)
            return;
    }
    const S_StoredGeometry stored{values[0], values[1], values[2], values[3]};
    // A size no window may have comes from a damaged file, not from a window.
    if (stored.width <= 0 || stored.height <= 0 || stored.width > QWIDGETSIZE_MAX || stored.height > QWIDGETSIZE_MAX)
        return;

    QVector<QRect> screens;
    // The primary screen's area comes first so restored_frame falls back onto it.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    const QRect frame_now = frameGeometry();
    const QRect client_now = geometry();
    // The frame's extra size on each side, taken from the window as it is now.
    const QMargins margins(client_now.left() - frame_now.left(), client_now.top() - frame_now.top(),
                           frame_now.right() - client_now.right(), frame_now.bottom() - client_now.bottom());
    const QRect frame = restored_frame(stored, margins, screens);
    // restored_frame added the margins to the stored client size; shrinking by them gives the
    // client size back.
    resize(frame.size().shrunkBy(margins));
    // A window's move places its frame.
    move(frame.topLeft());
}

void T_MainWindow::save()
{
    // The values come from the window as it is when it goes.
    const S_StoredGeometry stored = stored_geometry(frameGeometry(), geometry());
    QSettings settings(config_file_path(), QSettings::IniFormat);
    settings.beginGroup(mw_settings_key);
    settings.setValue(geometry_x_key, stored.x);
    settings.setValue(geometry_y_key, stored.y);
    settings.setValue(geometry_width_key, stored.width);
    settings.setValue(geometry_height_key, stored.height);
    settings.endGroup();
    // Written under a temporary name and renamed over the old file: the other groups survive. The window
    // goes as the program ends, when no message can show any more.
    T_SettingsFiles::save(settings, T_SettingsFiles::C_Save_AtEnd, log_ready ? log.data() : nullptr);
}

// ================= tree =================

void T_MainWindow::init_tree()
{
    QTreeWidget* tree = form->main_tree;
    if (!tree)
        return;
    // The roots are made in this order, which meters_root and group_cnct_act_triggered depend on.
    const std::pair<int, QString> roots[] = {{C_TreeItem_Meters, su_root_tree_content},
                                             {C_TreeItem_Groups, g_root_tree_content},
                                             {C_TreeItem_Most, gm_root_tree_content},
                                             {C_TreeItem_GsmModem, cm_root_tree_content}};
    for (const auto& [type, text] : roots) {
        auto* root = new QTreeWidgetItem(tree, type);
        root->setText(0, text);
        root->setIcon(0, T_IconKeeper::tree_ch_icon);
    }
    // The meters and groups roots start expanded; the two modem roots do not.
    tree->topLevelItem(0)->setExpanded(true);
    tree->topLevelItem(1)->setExpanded(true);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // redraw is connected before the click handlers, so it runs first for the same click.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &T_MainWindow::redraw);
    connect(tree, &QTreeWidget::itemClicked, this, &T_MainWindow::redraw);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &T_MainWindow::item_double_clicked);
    connect(tree, &QTreeWidget::itemClicked, this, &T_MainWindow::item_clicked);
    // Lets eventFilter see Return and Enter on the tree.
    tree->installEventFilter(this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &T_MainWindow::showContextMenu);
    // No node is current at start, so no page is shown until the user picks one.
    tree->setCurrentItem(nullptr);
}

bool T_MainWindow::is_connection_item(QTreeWidgetItem* item) const
{
    // Only unit nodes are in item_map, so mode and page nodes, the roots and the placeholder are
    // not connection items.
    return item && item_map.contains(item) && item->text(0) != new_one_cnct_tree_content;
}

QTreeWidgetItem* T_MainWindow::meters_root() const
{
    // Null when the tree is missing; init_tree made the meters root as top-level item 0.
    return form->main_tree ? form->main_tree->topLevelItem(0) : nullptr;
}

QString T_MainWindow::unit_name_of(QTreeWidgetItem* item, int levels) const
{
    // The name of the unit the given number of levels above the node, or an empty string when that
    // node is not a unit.
    return item_map.value(ancestor(item, levels));
}

void T_MainWindow::redraw(QTreeWidgetItem* item, int)
{
    // Every chosen node enables both add actions again.
    emit set_one_cnct_act_enabled(true);
    emit set_group_cnct_act_enabled(true);
    if (!item || !common_frame)
        return;
    // Choosing anything other than the placeholder drops the placeholder.
    if (has_new_one_cnct && item->text(0) != new_one_cnct_tree_content)
        rm_new_one_cnct();

    switch (item->type()) {
    // The meters root starts a new connection: one_cnct_act_triggered adds the placeholder and
    // double-clicks it, which comes back here as a unit node and ends there.
    case C_TreeItem_Meters:
        redraw_progress(QString());
        one_cnct_act_triggered();
        break;
    case C_TreeItem_Groups:
        redraw_progress(QString());
        group_cnct_act_triggered();
        break;
    // Both modem roots show the frame's connection tab with an empty unit name as configurator
    // over DLMS; each has one progress state of its own.
    case C_TreeItem_Most:
        rm_new_one_cnct();
        redraw_most_progress();
        common_frame->show();
        common_frame->set_tab(C_CFrameMode_Most);
        set_title(QString());
        common_frame->fill(QString(), C_CFrameMode_Most, C_TabMode_Cnct, C_TOC_Configurator, C_Prot_DLMS,
                           C_MPh_Phases);
        break;
    case C_TreeItem_GsmModem:
        rm_new_one_cnct();
        redraw_gsm_modem_progress();
        common_frame->show();
        common_frame->set_tab(C_CFrameMode_CM);
        set_title(QString());
        common_frame->fill(QString(), C_CFrameMode_CM, C_TabMode_Cnct, C_TOC_Configurator, C_Prot_DLMS,
                           C_MPh_Phases);
        break;
    case C_TreeItem_Unit:
        show_unit(item);
        break;
    case C_TreeItem_Mode:
        show_mode(item);
        break;
    case C_TreeItem_Page:
        show_page(item);
        break;
    case C_TreeItem_Module:
        show_module(item);
        break;
    case C_TreeItem_ModulePage:
        show_module_page(item);
        break;
    default:
        break;
    }
}

// The unit's connection page, which the unit item itself stands for.
void T_MainWindow::show_unit(QTreeWidgetItem* item)
{
    // The frame turns to the connection tab even for a node item_map does not know.
    common_frame->set_tab(C_CFrameMode_OneCnct, C_TabMode_Cnct);
    if (!item_map.contains(item))
        return;
    const QString name = item_map.value(item);
    // After redraw's removal the placeholder still exists only when it is this node, so only the
    // placeholder's own text becomes the title.
    set_title(has_new_one_cnct ? item->text(0) : QString());
    redraw_progress(name);
    // The connection page is filled as configurator over DLMS whatever the unit's stored kind.
    common_frame->fill(name, C_CFrameMode_OneCnct, C_TabMode_Cnct, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
}

// The unit a node belongs to becomes the one in the title and the progress strip.
bool T_MainWindow::enter_unit(QTreeWidgetItem* unit, QString& name)
{
    // False for a null node or one that is not a unit, so the callers stop before touching the
    // frame.
    if (!item_map.contains(unit))
        return false;
    name = item_map.value(unit);
    set_title(name);
    redraw_progress(name);
    return true;
}

void T_MainWindow::show_mode(QTreeWidgetItem* item)
{
    QTreeWidgetItem* unit = item->parent();
    QString name;
    if (!enter_unit(unit, name))
        return;
    // The mode node's index is its tab number, per the order of mode_tree_content.
    const int mode = index_in(unit, item);
    if (mode < 0)
        return;
    common_frame->set_child_tab(C_CFrameMode_OneCnct, static_cast<E_TabMode>(mode), 0);
    const QVector<int> info = unit_map.value(name).second;
    // A unit without its three values (client kind, protocol, phase) keeps the turned tab but is
    // not filled.
    if (info.size() < unit_vector_size)
        return;
    const auto kind = static_cast<E_Type_of_Clients>(info.at(0));
    // The modules tab is filled over DLMS with all phases; the other modes use the unit's stored
    // protocol and phase.
    if (mode == cm_mode_index)
        common_frame->fill(name, C_CFrameMode_OneCnct, C_TabMode_CM, kind, C_Prot_DLMS, C_MPh_Phases);
    else
        common_frame->fill(name, C_CFrameMode_OneCnct, static_cast<E_TabMode>(mode), 0, kind,
                           static_cast<E_Protocols>(info.at(1)), static_cast<E_MeterPhase>(info.at(2)));
}

void T_MainWindow::show_page(QTreeWidgetItem* item)
{
    QTreeWidgetItem* mode_item = item->parent();
    // The unit lies two levels up: page, mode, unit.
    QTreeWidgetItem* unit = ancestor(item, 2);
    QString name;
    if (!enter_unit(unit, name))
        return;
    const int mode = index_in(unit, mode_item);
    const int page = index_in(mode_item, item);
    // index_in gives -1 for a node outside its expected parent; then nothing is changed.
    if (mode < 0 || page < 0)
        return;
    common_frame->set_child_tab(C_CFrameMode_OneCnct, static_cast<E_TabMode>(mode), static_cast<uint8_t>(page));
    const QVector<int> info = unit_map.value(name).second;
    if (info.size() < unit_vector_size)
        return;
    common_frame->fill(name, C_CFrameMode_OneCnct, static_cast<E_TabMode>(mode), static_cast<uint8_t>(page),
                       static_cast<E_Type_of_Clients>(info.at(0)), static_cast<E_Protocols>(info.at(1)),
                       static_cast<E_MeterPhase>(info.at(2)));
}

void T_MainWindow::show_module(QTreeWidgetItem* item)
{
    QTreeWidgetItem* mode_item = item->parent();
    QTreeWidgetItem* unit = ancestor(item, 2);
    QString name;
    if (!enter_unit(unit, name))
        return;
    const int mode = index_in(unit, mode_item);
    const int module = index_in(mode_item, item);
    if (mode < 0 || module < 0)
        return;
    // Page 0 of the module group is the module's general page, which fill names with
    // C_CMTab_General.
    common_frame->set_child_tab(C_CFrameMode_OneCnct, static_cast<E_TabMode>(mode), static_cast<uint8_t>(module), 0);
    const QVector<int> info = unit_map.value(name).second;
    if (info.size() < unit_vector_size)
        return;
    common_frame->fill(name, C_CFrameMode_OneCnct, static_cast<E_TabMode>(mode), static_cast<uint8_t>(module),
                       C_CMTab_General, static_cast<E_Type_of_Clients>(info.at(0)));
}

// Module pages are numbered from 1: 0 is the module's general page.
void T_MainWindow::show_module_page(QTreeWidgetItem* item)
{
    QTreeWidgetItem* module_item = item->parent();
    QTreeWidgetItem* mode_item = ancestor(item, 2);
    QTreeWidgetItem* unit = ancestor(item, 3);
    QString name;
    if (!enter_unit(unit, name))
        return;
    const int mode = index_in(unit, mode_item);
    const int module = index_in(mode_item, module_item);
    // A page at child index 2 becomes group 3; a node outside its module gives index -1, group 0,
    // and is rejected by the check below.
    const int page = index_in(module_item, item) + 1;
    if (mode < 0 || module < 0 || page < 1)
        return;
    common_frame->set_child_tab(C_CFrameMode_OneCnct, static_cast<E_TabMode>(mode), static_cast<uint8_t>(module),
                                static_cast<uint8_t>(page));
    const QVector<int> info = unit_map.value(name).second;
    if (info.size() < unit_vector_size)
        return;
    common_frame->fill(name, C_CFrameMode_OneCnct, static_cast<E_TabMode>(mode), static_cast<uint8_t>(module),
                       static_cast<E_CM_TabGroup>(page), static_cast<E_Type_of_Clients>(info.at(0)));
}

void T_MainWindow::item_clicked(QTreeWidgetItem* item, int)
{
    // The remove button works only while a unit node is current.
    form->rm_connection_button->setEnabled(is_connection_item(item));
}

void T_MainWindow::item_double_clicked(QTreeWidgetItem* item, int)
{
    form->rm_connection_button->setEnabled(is_connection_item(item));
}

// ================= new connection =================

void T_MainWindow::one_cnct_act_triggered(bool)
{
    if (!common_frame || !form->main_tree)
        return;
    emit set_group_cnct_act_enabled(true);
    // This action is disabled while the placeholder stands; the group action is enabled.
    emit set_one_cnct_act_enabled(false);
    QTreeWidgetItem* item = add_new_one_cnct();
    set_title(QString());
    if (item) {
        // The placeholder is opened as a user double click would open it: redraw shows it and the
        // remove button is updated.
        emit form->main_tree->itemDoubleClicked(item, 0);
        form->main_tree->setCurrentItem(item);
    }
    // The connection page starts empty and in editing mode.
    if (T_CnctWidget* cnct = common_frame->get_cnct_widget()) {
        cnct->set_browsing_mode(false);
        cnct->clearing();
    }
}

QTreeWidgetItem* T_MainWindow::add_new_one_cnct()
{
    QTreeWidgetItem* root = meters_root();
    if (!root)
        return nullptr;
    // Any earlier placeholder goes first, so at most one exists.
    rm_new_one_cnct();
    QTreeWidgetItem* item = new_item(root, C_TreeItem_Unit, new_one_cnct_tree_content);
    // The placeholder's name is both the new and the old name, so update_maps does not ask the
    // frame to drop anything.
    update_maps(item, new_one_cnct_tree_content, new_one_cnct_tree_content, C_TOC_Other, C_Prot_Unknown);
    has_new_one_cnct = true;
    return item;
}

void T_MainWindow::rm_new_one_cnct()
{
    if (!form->main_tree)
        return;
    // Without a placeholder the lookup gives a null node, deleting it does nothing and
    // remove_from_maps only writes its debug line.
    QTreeWidgetItem* item = unit_map.value(new_one_cnct_tree_content).first;
    remove_from_maps(new_one_cnct_tree_content);
    delete item;
    has_new_one_cnct = false;
}

void T_MainWindow::remove_from_maps(const QString& name)
{
    // The node's entry goes only when the unit is known; the name's unit and state entries are
    // removed either way.
    if (unit_map.contains(name))
        item_map.remove(unit_map.value(name).first);
    else
        qDebug() << "Не могу найти устройство " + name + " в контейнере";
    unit_map.remove(name);
    state_map.remove(name);
}

void T_MainWindow::group_cnct_act_triggered(bool)
{
    if (!common_frame)
        return;
    emit set_group_cnct_act_enabled(false);
    emit set_one_cnct_act_enabled(true);
    common_frame->show();
    common_frame->set_tab(C_CFrameMode_GroupCnct);
    // The groups root becomes current so the tree matches the frame.
    if (form->main_tree)
        form->main_tree->setCurrentItem(form->main_tree->topLevelItem(1));
    if (has_new_one_cnct)
        rm_new_one_cnct();
    set_title(QString());
}

void T_MainWindow::handler_have_cnct_error()
{
    emit set_group_cnct_act_enabled(true);
    emit set_one_cnct_act_enabled(true);
    // A failed connection leaves no placeholder behind.
    rm_new_one_cnct();
}

// ================= connected units =================

void T_MainWindow::handler_have_new_cnct(const QString& device_name, const QString& old_device_name,
                                         E_Type_of_Clients mode, E_Protocols protocol, unsigned int cm_cnt)
{
    emit set_group_cnct_act_enabled(true);
    emit set_one_cnct_act_enabled(true);
    // The unit's tree is built before its modules are shown, since modules_info_updated looks the
    // unit's node up in unit_map.
    add_meter(device_name, old_device_name, mode, protocol);
    modules_info_updated(device_name, cm_cnt);
}

void T_MainWindow::add_meter(const QString& device_name, const QString& old_device_name, E_Type_of_Clients mode,
                             E_Protocols protocol)
{
    QTreeWidgetItem* unit = add_single_unit_content(device_name, old_device_name, mode);
    if (!unit)
        return;
    // Skipped when the meters root is missing, since no node was made.
    update_maps(unit, device_name, old_device_name, mode, protocol);
    // The unit's information page opens.
    if (unit->childCount() >= 2 && unit->child(read_mode_index)->childCount() >= 1) {
        QTreeWidgetItem* information = unit->child(read_mode_index)->child(0);
        emit form->main_tree->itemDoubleClicked(information, 0);
        form->main_tree->setCurrentItem(information);
    }
}

// The unit's node: the one of its name, rebuilt; else the one it was asked under, renamed; else a new one
// under "Счётчики".
QTreeWidgetItem* T_MainWindow::add_single_unit_content(const QString& device_name, const QString& old_device_name,
                                                       E_Type_of_Clients mode)
{
    QTreeWidgetItem* root = meters_root();
    if (!root)
        return nullptr;
    QTreeWidgetItem* unit = nullptr;
    // A unit connected again under its own name reuses its node; its mode tree is rebuilt from
    // scratch.
    if (QTreeWidgetItem* known = unit_map.value(device_name).first) {
        unit = known;
        remove_meter_children(unit);
        // The placeholder the connection came from is then not needed.
        rm_new_one_cnct();
    } else if (QTreeWidgetItem* asked = unit_map.value(old_device_name).first) {
        unit = asked;
        // The node asked under (such as the placeholder) takes the device's name; its old key
        // leaves unit_map here and its item_map entry is replaced in update_maps.
        unit_map.remove(old_device_name);
    } else {
        unit = new QTreeWidgetItem(root, C_TreeItem_Unit);
    }
    // The node shows the shown name and keeps the full name as its tool tip.
    unit->setText(0, T_ElmeterManager::shown_name(device_name));
    unit->setToolTip(0, device_name);
    unit->setIcon(0, T_IconKeeper::mtr_unit_pm_icon);
    unit->setExpanded(true);
    add_single_units_mode_content(unit, mode);
    return unit;
}

void T_MainWindow::add_single_units_mode_content(QTreeWidgetItem* unit, E_Type_of_Clients mode)
{
    QVector<QTreeWidgetItem*> modes;
    for (const QString& text : mode_tree_content) {
        QTreeWidgetItem* item = new_item(unit, C_TreeItem_Mode, text);
        item->setExpanded(true);
        // Every mode but the first, the hidden connection mode, gets the mode icon.
        if (modes.size() != connection_mode_index)
            item->setIcon(0, T_IconKeeper::mtr_unit_mode_pm_icon);
        modes << item;
    }
    // The unit node itself stands for the connection page, so this mode stays hidden.
    modes.at(connection_mode_index)->setHidden(true);

    for (const QString& text : read_content)
        new_item(modes.at(read_mode_index), C_TreeItem_Page, text)->setExpanded(true);

    QTreeWidgetItem* write = modes.at(write_mode_index);
    for (const QString& text : config_content)
        new_item(write, C_TreeItem_Page, text)->setExpanded(true);
    write->setExpanded(false);
    // Writing is hidden for client kinds that rank below the configurator in E_Type_of_Clients.
    write->setHidden(mode < C_TOC_Configurator);

    QTreeWidgetItem* modules = modes.at(cm_mode_index);
    // The common module node sits at index 0 but stays hidden.
    new_item(modules, C_TreeItem_Module, cm_comm_content)->setHidden(true);
    for (const QString& text : {cm_one_content, cm_two_content, cm_three_content}) {
        QTreeWidgetItem* module = new_item(modules, C_TreeItem_Module, text);
        module->setIcon(0, T_IconKeeper::cm_unit_pm_icon);
        for (const QString& page_text : cm_unit_content) {
            QTreeWidgetItem* page = new_item(module, C_TreeItem_ModulePage, page_text);
            page->setExpanded(true);
            page->setHidden(cm_hidden_content.contains(page_text));
        }
        module->setExpanded(false);
        // Each module stays hidden until modules_info_updated learns how many the unit has.
        module->setHidden(true);
    }
}

// The children go with everything below them.
void T_MainWindow::remove_meter_children(QTreeWidgetItem* unit)
{
    qDeleteAll(unit->takeChildren());
}

void T_MainWindow::update_maps(QTreeWidgetItem* item, const QString& device_name, const QString& old_device_name,
                               E_Type_of_Clients mode, E_Protocols protocol)
{
    // One node maps to one name; a renamed node loses its old name here.
    item_map.remove(item);
    item_map.insert(item, device_name);
    // The unit vector always stores all phases, whatever the connection reported.
    const QVector<int> info{mode, protocol, C_MPh_Phases};
    unit_map.insert(device_name, {item, info});
    // The unit's state starts anew with each connection.
    state_map.insert(device_name, T_UnitState());
    // The same unit connected again: the unit frame keeps its owner, the pages drop what they knew of it.
    if (old_device_name == device_name && old_device_name != new_one_cnct_tree_content && common_frame)
        common_frame->rm_unit(device_name, mode);
    qDebug() << "Карта элементов: " << item_map.size() << " карта устройств: " << unit_map.size()
             << " карта состояний: " << state_map.size();
}

void T_MainWindow::modules_info_updated(const QString& device_name, unsigned int cm_cnt)
{
    QTreeWidgetItem* unit = unit_map.value(device_name).first;
    if (!common_frame || !unit || unit->childCount() <= cm_mode_index)
        return;
    // No modules are shown for a count of 0 or for no_modules.
    if (cm_cnt == 0 || cm_cnt == no_modules)
        return;
    QTreeWidgetItem* modules = unit->child(cm_mode_index);
    // The count is held to the modules mode's child count. For 2: nodes 1 and 2 (КМ_1 and КМ_2)
    // appear; for 5: nodes 1 to 3, as the loop stops below childCount.
    const int last = static_cast<int>(std::min<unsigned int>(cm_cnt, static_cast<unsigned int>(modules->childCount())));
    for (int i = 1; i < modules->childCount() && i <= last; ++i)
        modules->child(i)->setHidden(false);
}

// ================= removing a unit =================

void T_MainWindow::rm_cnct_act_triggered(bool)
{
    // The placeholder goes first, so it can never be the node removed below.
    rm_new_one_cnct();
    QTreeWidgetItem* item = form->main_tree ? form->main_tree->currentItem() : nullptr;
    if (item && item_map.contains(item))
        rm_meter(item);
}

// The menu belongs to the current node, wherever the mouse is.
void T_MainWindow::showContextMenu(const QPoint&)
{
    rm_new_one_cnct();
    QTreeWidgetItem* item = form->main_tree ? form->main_tree->currentItem() : nullptr;
    // The menu appears only over a unit node.
    if (!item || !item_map.contains(item))
        return;
    QMenu menu(this);
    menu.addAction(disconnect_act_title);
    const QAction* chosen = menu.exec(QCursor::pos());
    // The node may have gone while the menu was open.
    if (chosen && chosen->text() == disconnect_act_title && item_map.contains(item))
        rm_meter(item);
}

void T_MainWindow::rm_meter(QTreeWidgetItem* item)
{
    // Only unit nodes can be removed; mode and page nodes are ignored.
    if (!item || item->type() != C_TreeItem_Unit)
        return;
    if (!item_map.contains(item)) {
        qDebug() << "Не могу найти ячейку главного дерева в контейнере ";
        return;
    }
    const QString name = item_map.value(item);
    // Whatever the strip showed of the unit goes with it.
    if (progress_widget)
        progress_widget->finish();
    // The frame drops the unit's owner and page data before this window forgets the unit.
    common_frame->rm_unit(name);
    unit_map.remove(name);
    item_map.remove(item);
    state_map.remove(name);
    // The children go before the node is taken out of its parent.
    remove_meter_children(item);

    // The position is read before the node leaves its parent, for choosing the node shown next.
    QTreeWidgetItem* parent = item->parent();
    const int index = index_in(parent, item);
    if (parent)
        parent->removeChild(item);
    else if (form->main_tree)
        form->main_tree->takeTopLevelItem(form->main_tree->indexOfTopLevelItem(item));
    delete item;
    if (!parent)
        return;
    // A unit at index 0 or 1 leaves no unit before it to show, so a new connection starts;
    // otherwise the node before the removed one, at index - 1, becomes current and is opened.
    if (index - 1 <= 0) {
        one_cnct_act_triggered();
        set_title(QString());
    } else {
        // Made current as well: the tree would otherwise keep the node that followed the removed one.
        QTreeWidgetItem* before = parent->child(index - 1);
        form->main_tree->setCurrentItem(before);
        emit form->main_tree->itemDoubleClicked(before, 0);
    }
}

// ================= script states =================

void T_MainWindow::set_unit_state(const QString& name, int32_t state, uint8_t mode, uint8_t sub_lvl, uint8_t cm_group)
{
    // The state keeps the tree mark of the asking page: mode, item in it, module page group.
    state_map.insert(name, {state, mode, sub_lvl, cm_group});
    redraw_progress(name);
    redraw_tree_icons(name);
}

void T_MainWindow::script_started(const QString& name, uint8_t mode, uint8_t sub_lvl, uint8_t cm_group)
{
    set_unit_state(name, C_UnitState_Script, mode, sub_lvl, cm_group);
}

void T_MainWindow::script_stopped(const QString& name, uint8_t mode, uint8_t sub_lvl, uint8_t cm_group)
{
    set_unit_state(name, C_UnitState_Idle, mode, sub_lvl, cm_group);
}

void T_MainWindow::redraw_tree_icons(const QString& name)
{
    if (!state_map.contains(name) || !unit_map.contains(name))
        return;
    QTreeWidgetItem* unit = unit_map.value(name).first;
    if (!unit)
        return;
    const T_UnitState state = state_map.value(name);
    const bool running = state.state == C_UnitState_Script;
    unit->setIcon(0, running ? T_IconKeeper::srpt_mtr_unit_pm_icon : T_IconKeeper::mtr_unit_pm_icon);
    // All mode icons are reset first, so a former mark disappears when the new one is set.
    for (int i = 0; i < unit->childCount(); ++i)
        unit->child(i)->setIcon(0, T_IconKeeper::mtr_unit_mode_pm_icon);

    // Marks outside reading, writing and modules only change the unit's icon.
    if (state.mode != read_mode_index && state.mode != write_mode_index && state.mode != cm_mode_index)
        return;
    QTreeWidgetItem* mode_item = unit->child(state.mode);
    QTreeWidgetItem* page = mode_item ? mode_item->child(state.sub_lvl) : nullptr;
    if (!page)
        return;
    if (state.mode != cm_mode_index) {
        page->setIcon(0, running ? T_IconKeeper::srpt_mtr_unit_group_pm_icon : QIcon());
        return;
    }
    page->setIcon(0, running ? T_IconKeeper::srpt_cm_unit_pm_icon : QIcon());
    // In the modules mode sub_lvl is the module and cm_group counts its pages from 1: mode 4,
    // sub_lvl 2, cm_group 3 marks КМ_2 and its child 2. A cm_group of 0 asks for child -1, which
    // is null, so only the module is marked.
    if (QTreeWidgetItem* group = page->child(state.cm_group - 1))
        group->setIcon(0, running ? T_IconKeeper::srpt_cm_unit_group_pm_icon : QIcon());
}

void T_MainWindow::redraw_progress(const QString& name)
{
    if (!progress_widget || !common_frame || !common_frame->get_frame())
        return;
    if (!state_map.contains(name)) {
        qDebug() << "Не могу найти состояние устройства " + name + " в контейнере";
        progress_widget->finish();
        return;
    }
    // The strip follows a unit only while its script runs, and only with an engine owner to watch.
    if (state_map.value(name).state != C_UnitState_Script) {
        progress_widget->finish();
        return;
    }
    // The frame's owner is taken each time, so the strip never follows a unit the frame no longer
    // keeps.
    if (T_ElmeterManager* owner = common_frame->get_frame()->get_elmeter(name)) {
        progress_widget->start(owner);
        return;
    }
    qDebug() << "Не могу получить указатель на объект менеджера соединений для устройства " + name;
    progress_widget->finish();
}

void T_MainWindow::modem_script_started(const QString&, uint8_t)
{
    // The unit name is ignored: each modem root has a single state.
    most_state = C_UnitState_Script;
    redraw_most_progress();
}

void T_MainWindow::modem_script_stopped(const QString&, uint8_t)
{
    most_state = C_UnitState_Idle;
    redraw_most_progress();
}

void T_MainWindow::cm_modem_script_started(const QString&, uint8_t)
{
    gsm_modem_state = C_UnitState_Script;
    redraw_gsm_modem_progress();
}

void T_MainWindow::cm_modem_script_stopped(const QString&, uint8_t)
{
    gsm_modem_state = C_UnitState_Idle;
    redraw_gsm_modem_progress();
}

void T_MainWindow::redraw_most_progress()
{
    if (!progress_widget || !common_frame || !common_frame->get_modem_widget())
        return;
    redraw_modem_progress(most_state, common_frame->get_modem_widget()->elmeter_manager);
}

void T_MainWindow::redraw_gsm_modem_progress()
{
    if (!progress_widget || !common_frame || !common_frame->get_cm_modem_widget())
        return;
    redraw_modem_progress(gsm_modem_state, common_frame->get_cm_modem_widget()->elmeter_manager);
}

// Same rule as redraw_progress: the strip follows the owner only while a script runs.
void T_MainWindow::redraw_modem_progress(int state, T_ElmeterManager* owner)
{
    if (state != C_UnitState_Script) {
        progress_widget->finish();
        return;
    }
    if (owner) {
        progress_widget->start(owner);
        return;
    }
    qDebug() << "Не могу получить указатель на объект менеджера соединений для устройства MOST";
    progress_widget->finish();
}

// ================= pages asking for pages =================

QTreeWidgetItem* T_MainWindow::setting_current_item(const QString& unit, int mode, int index)
{
    if (!form->main_tree || mode < 0)
        return nullptr;
    // The first unit node with that name is used; the search goes over all of item_map.
    for (auto it = item_map.cbegin(); it != item_map.cend(); ++it) {
        if (it.value() != unit)
            continue;
        QTreeWidgetItem* mode_item = it.key()->child(mode);
        QTreeWidgetItem* page = mode_item ? mode_item->child(index) : nullptr;
        if (page)
            form->main_tree->setCurrentItem(page);
        // Returns after the first match even when that node has no such mode or page.
        return page;
    }
    return nullptr;
}

void T_MainWindow::set_current_item(const QString& unit, E_TabMode mode, uint8_t, uint8_t dist_index)
{
    // The page is opened like a user double click, so redraw shows it.
    if (QTreeWidgetItem* page = setting_current_item(unit, mode, dist_index))
        emit form->main_tree->itemDoubleClicked(page, 0);
}

void T_MainWindow::set_current_item(const QString& unit, E_TabMode mode, uint8_t src_index, uint8_t dist_index,
                                    const QString& profile, T_ConfigurationWidget::E_ConfigTab)
{
    set_current_item(unit, mode, src_index, dist_index);
    T_UniRWWidget* write = common_frame ? common_frame->get_write_widget() : nullptr;
    // The write page's configuration widget is told the profile with C_CfgTab_Profiles, not with
    // the tab argument.
    if (write && write->config_w_widget)
        write->config_w_widget->set_current_profile(unit, profile, T_ConfigurationWidget::C_CfgTab_Profiles);
}

} // namespace Korvel::GUI
