#pragma once

#include "common/t_basewidget.h"
#include "pages/configuration/t_configurationwidget.h"
#include "shell/t_framewidget.h"

#include "zr_log.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QGraphicsScene;

namespace Ui {
class T_CommonFrame;
}

namespace Korvel::GUI {

class T_BackFcnManager;
class T_CnctWidget;
class T_CommModuleWrite;
class T_CommonCMWidget;
class T_HelpHandler;
class T_ModemWriteWidget;
class T_SettingsMenu;
class T_UniRWWidget;

// The top frame's tabs, in tab order.
enum E_CFrameMode : int32_t {
    C_CFrameMode_OneCnct = 0,   // the connected meters
    C_CFrameMode_GroupCnct = 1, // the group poll: an empty page
    C_CFrameMode_Most = 2,      // a MOST modem reached directly
    C_CFrameMode_CM = 3,        // an AT-command modem reached directly
    C_CFrameMode_Init = 4,      // the start page with the logo
};

// The right side of the main window: the frame of the connected meters, the group poll's page, the pages of
// the two modems reached directly and the start page. The tab bar is hidden: the units tree alone switches
// the tabs. The frame owns the one call-back queue that every engine of these pages reports through, and
// passes their signals on to the main window.
//
// Its parent must be the main window, whose cancel_has_state reaches the unit frame.
class T_CommonFrame : public T_BaseWidget {
    Q_OBJECT

public:
    // Without a log every part works without logging.
    T_CommonFrame(QWidget* parent, Korvel::System::TLog* log, T_SettingsMenu* settings_menu,
                  T_HelpHandler* help_handler);
    ~T_CommonFrame() override;

    // A mode outside the tabs changes nothing.
    void set_tab(E_CFrameMode mode);
    // Only mode 0: the unit frame's tab.
    void set_tab(E_CFrameMode mode, E_TabMode tab);
    // Only mode 0: the unit frame's tab and the page in it.
    void set_child_tab(E_CFrameMode mode, E_TabMode tab, uint8_t page);
    // Any mode of a tab becomes current; for mode 0 the unit frame shows the sub-page of the tab's page.
    void set_child_tab(E_CFrameMode mode, E_TabMode tab, uint8_t page, uint8_t sub);

    // Mode 0 shows the unit on the unit frame, modes 2 and 3 the modem on its page; other modes nothing.
    void fill(const QString& unit, E_CFrameMode mode, E_TabMode tab, uint8_t page, E_Type_of_Clients client_kind,
              E_Protocols protocol, E_MeterPhase phase);
    void fill(const QString& unit, E_CFrameMode mode, E_TabMode tab, E_Type_of_Clients client_kind,
              E_Protocols protocol, E_MeterPhase phase);
    void fill(const QString& unit, E_CFrameMode mode, E_TabMode tab, uint8_t page, E_CM_TabGroup group,
              E_Type_of_Clients client_kind);

    // The unit's owner goes and every page and store forgets the unit.
    void rm_unit(const QString& unit);
    // Before a reconnection: the owner stays; a unit that cannot write loses its write data.
    void rm_unit(const QString& unit, E_Type_of_Clients client_kind);
    void rm_modem(const QString& unit);

    // The current tab, its page's help: the start page's own topic, the group poll none.
    void help();

    E_CFrameMode get_tab() const;
    T_FrameWidget* get_frame() const { return frame; }
    T_CnctWidget* get_cnct_widget() const;
    T_UniRWWidget* get_read_widget() const;
    T_UniRWWidget* get_write_widget() const;
    T_CommonCMWidget* get_common_cm_widget() const;
    T_ModemWriteWidget* get_modem_widget() const { return modem_widget; }
    T_CommModuleWrite* get_cm_modem_widget() const { return cm_modem_widget; }
    T_BackFcnManager* get_back_fcn_manager() const { return back_fcn_manager.get(); }

signals:
    void have_cnct_error();
    void have_new_cnct(const QString& device_name, const QString& old_device_name,
                       Korvel::GUI::E_Type_of_Clients mode, Korvel::GUI::E_Protocols protocol, unsigned int cm_cnt);
    void unit_in_mode(const QString& unit, Korvel::GUI::E_TabMode mode, uint8_t src_index, uint8_t dist_index);
    void unit_in_mode(const QString& unit, Korvel::GUI::E_TabMode mode, uint8_t src_index, uint8_t dist_index,
                      const QString& profile,
                      Korvel::GUI::T_ConfigurationWidget::E_ConfigTab tab = T_ConfigurationWidget::C_CfgTab_Profiles);
    void script_stopped(const QString& name, uint8_t mode, uint8_t sub_lvl = 0, uint8_t cm_group = 0);
    void script_started(const QString& name, uint8_t mode, uint8_t sub_lvl = 0, uint8_t cm_group = 0);
    void modem_script_stopped(const QString& name, uint8_t mode);
    void modem_script_started(const QString& name, uint8_t mode);
    void cm_modem_script_stopped(const QString& name, uint8_t mode);
    void cm_modem_script_started(const QString& name, uint8_t mode);

public slots:
    void app_finishing();

private:
    void place(QWidget* page, QWidget* tab);
    void connect_relays();
    void show_logo();

    std::unique_ptr<Ui::T_CommonFrame> form;
    std::shared_ptr<Korvel::System::TLog> log;
    // Every engine of the pages below reports here; reset in the destructor after the pages, whose engines it
    // must outlive.
    std::unique_ptr<T_BackFcnManager> back_fcn_manager;
    T_HelpHandler* help_handler = nullptr;
    // Qt children, deleted in the destructor.
    T_FrameWidget* frame = nullptr;
    T_ModemWriteWidget* modem_widget = nullptr;
    T_CommModuleWrite* cm_modem_widget = nullptr;
    QGraphicsScene* scene = nullptr; // a Qt child
};

} // namespace Korvel::GUI
