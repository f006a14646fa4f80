#pragma once

#include "common/t_actions.h"
#include "common/t_basewidget.h"
#include "pages/configuration/t_configurationwidget.h"
#include "shell/t_framewidget.h"

#include "zr_error.h"
#include "zr_log.h"

#include <QMainWindow>
#include <QMap>
#include <QMargins>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

class QAction;
class QKeyEvent;
class QTreeWidgetItem;

namespace Ui {
class T_MainWindow;
}

namespace Korvel::GUI {

class T_CommonFrame;
class T_HelpHandler;
class T_ScriptProgressWidget;
class T_SettingsMenu;
class T_UpdateManager;
class T_UpdatingMenu;
class T_VersionManager;
class T_VisualMenu;

// The program's only top-level window: the units tree on the left, the top frame on the right, the script
// progress strip below, the menus, the application log and the help.
//
// The tree is the only switch of the top frame's tabs. A node's type says what it is; a unit's node is known
// by its name through three maps: item → name, name → (item, client kind, protocol, phase) and name → the
// last script state reported for the unit.
class T_MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Types of the tree's nodes.
    enum E_TreeItemType : int32_t {
        C_TreeItem_Meters = 1000,     // root of the connected meters
        C_TreeItem_Unit = 1100,       // a unit, or the connection being set up
        C_TreeItem_Mode = 1200,       // a tab of the unit frame under a unit
        C_TreeItem_Page = 1300,       // a reading or configuration page
        C_TreeItem_Module = 1600,     // a communication module
        C_TreeItem_ModulePage = 1700, // a page of a communication module
        C_TreeItem_Groups = 2000,     // root of the group poll
        C_TreeItem_Most = 3000,       // root of the MOST modem page
        C_TreeItem_GsmModem = 3500,   // root of the AT-command modem page
    };

    // The last script reported for a unit: state 0 running, 1 stopped, 2 none yet; the page's tree numbers,
    // 0xFF for none.
    struct T_UnitState {
        int32_t state = C_UnitState_None;
        uint8_t mode = 0xFF;
        uint8_t sub_lvl = 0xFF;
        uint8_t cm_group = 0xFF;
    };

    // The window's place as "config.cfg" keeps it: the frame's top-left corner and the client area's size.
    struct S_StoredGeometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    T_MainWindow(QString title, QString version, QWidget* parent);
    ~T_MainWindow() override;

    // Program title, "Ver: " and version; with a connection name, " (соединение  с ", the name and ")".
    void set_title(const QString& connection);
    // The hidden update check after start-up.
    void check_updating();
    // What the start found wrong in the work folder: written to the log, the messages told in one posted box.
    void tell_start_notes(const T_StartNotes& notes);
    // The four roots and the tree's signals.
    void init_tree();
    // A registered unit's node, not the connection being set up.
    bool is_connection_item(QTreeWidgetItem* item) const;

    // What is kept of a window whose frame and client area are these.
    static S_StoredGeometry stored_geometry(const QRect& frame, const QRect& client);
    // The frame a stored place gives when the frame adds these margins to the client area; a frame that
    // meets none of the screens' areas is moved into the first, as near as it fits to where it was.
    static QRect restored_frame(const S_StoredGeometry& stored, const QMargins& frame_margins,
                                const QVector<QRect>& screens);

    T_VisualMenu* get_visual_menu() const { return visual_menu.get(); }
    T_SettingsMenu* get_settings_menu() const { return settings_menu.get(); }
    T_UpdatingMenu* get_updating_menu() const { return updating_menu.get(); }
    T_UpdateManager* get_update_manager() const { return update_manager.get(); }
    T_VersionManager* get_version_manager() const { return version_manager.get(); }
    T_CommonFrame* get_common_frame() const { return common_frame; }
    T_ScriptProgressWidget* get_progress_widget() const { return progress_widget; }
    T_HelpHandler* get_help_handler() const { return help_handler; }
    // The last script state of the unit; state 2 for a name the tree does not know.
    T_UnitState get_unit_state(const QString& name) const { return state_map.value(name); }

    // The style manager has set a new style sheet: the pages repaint.
    void v_menu_updated();

signals:
    void set_one_cnct_act_enabled(bool enabled);
    void set_group_cnct_act_enabled(bool enabled);
    // The progress strip's cancel button, on its way to the unit frame.
    void cancel_has_state(const QString& name, bool cancel_on, QWidget* widget);
    // Every T_RedrawWidget follows these two.
    void upd_settings(Korvel::GUI::E_SettMenuActionType type);
    void upd_visual();

public slots:
    void setting_one_cnct_act_enabled(bool enabled);
    void setting_group_cnct_act_enabled(bool enabled);
    void back_button_clicked(bool);
    void forward_button_clicked(bool);
    void about_act_triggered(bool);
    // The help of the top frame's current tab.
    void help();
    // The external updater has started: the parts store what they keep.
    void app_finishing();
    // The settings menu has saved a change: its data view becomes the pages' one, then the pages hear of it.
    void sett_menu_updated(Korvel::GUI::E_SettMenuActionType type);
    // The icons of the design chosen in the menu "Вид".
    void set_styles();
    void save();
    void load();
    // Which curves the load profile page plots.
    void dlms_ch_profiles_obj_act_triggered(bool);

    // From the top frame.
    void handler_have_cnct_error();
    void handler_have_new_cnct(const QString& device_name, const QString& old_device_name,
                               Korvel::GUI::E_Type_of_Clients mode, Korvel::GUI::E_Protocols protocol,
                               unsigned int cm_cnt);
    void script_started(const QString& name, uint8_t mode, uint8_t sub_lvl = 0, uint8_t cm_group = 0);
    void script_stopped(const QString& name, uint8_t mode, uint8_t sub_lvl = 0, uint8_t cm_group = 0);
    void modem_script_started(const QString& name, uint8_t mode);
    void modem_script_stopped(const QString& name, uint8_t mode);
    void cm_modem_script_started(const QString& name, uint8_t mode);
    void cm_modem_script_stopped(const QString& name, uint8_t mode);
    // A page asks for another page of the unit.
    void set_current_item(const QString& unit, Korvel::GUI::E_TabMode mode, uint8_t src_index, uint8_t dist_index);
    void set_current_item(const QString& unit, Korvel::GUI::E_TabMode mode, uint8_t src_index, uint8_t dist_index,
                          const QString& profile, Korvel::GUI::T_ConfigurationWidget::E_ConfigTab tab);

    // The tree and the actions.
    void redraw(QTreeWidgetItem* item, int column);
    void item_clicked(QTreeWidgetItem* item, int column);
    void item_double_clicked(QTreeWidgetItem* item, int column);
    void showContextMenu(const QPoint& point);
    void one_cnct_act_triggered(bool = false);
    void group_cnct_act_triggered(bool = false);
    void rm_cnct_act_triggered(bool = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Enter or Return on the tree's current node opens it as a click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_log();
    void create_add_action();
    void create_help_action();
    void name_tool_buttons();
    void connect_actions();
    void place_frame_and_strip();
    void connect_frame();

    // Tree.
    QTreeWidgetItem* add_new_one_cnct();
    void rm_new_one_cnct();
    void remove_from_maps(const QString& name);
    void add_meter(const QString& device_name, const QString& old_device_name, E_Type_of_Clients mode,
                   E_Protocols protocol);
    QTreeWidgetItem* add_single_unit_content(const QString& device_name, const QString& old_device_name,
                                             E_Type_of_Clients mode);
    void add_single_units_mode_content(QTreeWidgetItem* unit, E_Type_of_Clients mode);
    void remove_meter_children(QTreeWidgetItem* unit);
    void update_maps(QTreeWidgetItem* item, const QString& device_name, const QString& old_device_name,
                     E_Type_of_Clients mode, E_Protocols protocol);
    void modules_info_updated(const QString& device_name, unsigned int cm_cnt);
    void rm_meter(QTreeWidgetItem* item);
    void redraw_tree_icons(const QString& name);
    void redraw_progress(const QString& name);
    void redraw_most_progress();
    void redraw_gsm_modem_progress();
    void redraw_modem_progress(int state, T_ElmeterManager* owner);
    QTreeWidgetItem* setting_current_item(const QString& unit, int mode, int index);
    // The name of the unit the node belongs to (levels up from it); empty when it has none.
    QString unit_name_of(QTreeWidgetItem* item, int levels) const;
    QTreeWidgetItem* meters_root() const;
    void show_unit(QTreeWidgetItem* item);
    bool enter_unit(QTreeWidgetItem* unit, QString& name);
    void show_mode(QTreeWidgetItem* item);
    void show_page(QTreeWidgetItem* item);
    void show_module(QTreeWidgetItem* item);
    void show_module_page(QTreeWidgetItem* item);
    void set_unit_state(const QString& name, int32_t state, uint8_t mode, uint8_t sub_lvl, uint8_t cm_group);

    QString version;
    QString title;
    std::unique_ptr<Ui::T_MainWindow> form;
    QSharedPointer<Korvel::System::TLog> log;
    QSharedPointer<Korvel::System::TError> error;
    bool log_ready = false;
    T_HelpHandler* help_handler = nullptr; // a Qt child
    T_ScriptProgressWidget* progress_widget = nullptr;
    // True while the tree holds the item "Новое соединение".
    bool has_new_one_cnct = false;
    QMap<QTreeWidgetItem*, QString> item_map;
    QMap<QString, QPair<QTreeWidgetItem*, QVector<int>>> unit_map;
    QMap<QString, T_UnitState> state_map;
    int most_state = C_UnitState_None;
    int gsm_modem_state = C_UnitState_None;
    T_CommonFrame* common_frame = nullptr;
    QVector<QSharedPointer<QAction>> own_actions;
    std::unique_ptr<T_VisualMenu> visual_menu;
    std::unique_ptr<T_SettingsMenu> settings_menu;
    std::unique_ptr<T_UpdatingMenu> updating_menu;
    std::unique_ptr<T_UpdateManager> update_manager;
    std::unique_ptr<T_VersionManager> version_manager;
};

} // namespace Korvel::GUI
