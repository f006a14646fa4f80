#pragma once

#include "common/t_basewidget.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class T_UniRWWidget;
}

namespace Korvel::GUI {

class T_CalendarKeeper;
class T_CalendarReadWidget;
class T_CalendarWriteWidget;
class T_CommandWidget;
class T_ConfigurationReadWidget;
class T_ConfigurationWidget;
class T_DisplayWidget;
class T_EventWidget;
class T_HelpHandler;
class T_HistoryWidget;
class T_IdentificationCommonWidget;
class T_InformationWidget;
class T_InterfacesKeeper;
class T_MeterRdWidget;
class T_ProfileKeeper;
class T_ProfileWidget;
class T_PushCommonWidget;
class T_PushKeeper;

// What a container is for: the pages that read a unit, or those that write to it.
enum E_RWMode : int32_t {
    C_RWMode_Read = 0,
    C_RWMode_Write = 1,
};

// The tab container of the reading pages (read mode) or of the writing pages (write mode). The units tree
// names a page by its group; in read mode the group is the tab, in write mode the empty profiles tab is
// skipped. The tab bar is hidden: the tree is the only switch. Requests of the pages pass through unchanged,
// so the unit frame sees the asking page itself as the waiter.
class T_UniRWWidget : public T_BaseWidget {
    Q_OBJECT

public:
    T_UniRWWidget(QWidget* parent, Korvel::System::TLog* log, E_RWMode mode, T_CalendarKeeper* calendar_keeper,
                  T_ProfileKeeper* profile_keeper, T_PushKeeper* push_keeper, T_InterfacesKeeper* interfaces_keeper,
                  T_HelpHandler* help_handler);
    ~T_UniRWWidget() override;

    // Group to write-mode tab and back: 0, 1 and 2 stay, the rest move past the profiles tab.
    static int uni_tab_to_w_tab(int group);
    static int w_tab_to_uni_tab(int tab);

    // Shows the group's tab; a group out of range keeps the current one.
    void set_tab(uint8_t group, bool visible);
    // Hands the unit to the page or pages of the group only.
    void fill(const QString& name, E_UnitState state, uint8_t group, E_Type_of_Clients client_kind,
              E_Protocols protocol, E_MeterPhase phase, E_Algorithm algorithm);
    void add_unit(const QString& name);
    void rm_unit(const QString& name);
    E_RWMode get_mode() const { return mode; }

    // The pages; null where the mode builds none and until the page's tab is first shown. Owned as Qt
    // children, deleted with the container.
    T_InformationWidget* inf_widget = nullptr;
    T_MeterRdWidget* mtr_rd_widget = nullptr;
    T_CalendarKeeper* calendar_keeper = nullptr; // not owned
    T_CalendarReadWidget* calendar_r_widget = nullptr;
    T_CalendarWriteWidget* calendar_w_widget = nullptr;
    T_EventWidget* events_widget = nullptr;
    T_ConfigurationWidget* config_w_widget = nullptr;
    T_ConfigurationReadWidget* config_r_widget = nullptr;
    T_IdentificationCommonWidget* identification_widget = nullptr;
    T_HistoryWidget* history_widget = nullptr;
    T_ProfileWidget* profile_widget = nullptr;
    T_CommandWidget* command_widget = nullptr;
    T_PushCommonWidget* push_widget = nullptr;
    T_DisplayWidget* display_widget = nullptr;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
    void need_connection(const QString& name, uint16_t new_addr);
    void whant_to_be_changed(const QString& name, uint8_t src_index, uint8_t dist_index);
    void whant_to_be_changed(const QString& name, uint8_t src_index, uint8_t dist_index, const QString& profile);

public slots:
    // Read mode opens the current tab's topic; write mode hands help to the current page.
    void help();

private slots:
    void calendar_whant_to_be_changed(const QString& unit);
    void profile_whant_to_be_changed(const QString& unit, const QString& profile);

private:
    // Makes the tab's page on first use and puts it into the tab's layout; a tab without a page stays empty.
    void make_page(int tab);
    QWidget* page_of_tab(int tab) const;
    QWidget* make_read_page(int tab);
    QWidget* make_write_page(int tab);
    template <class TPage>
    TPage* adopt(TPage* page);
    template <class TPage>
    void learn_units(TPage* page) const;
    void fill_read(int tab, const QString& name, E_UnitState state, E_Type_of_Clients client_kind,
                   E_Protocols protocol);
    void fill_write(int tab, const QString& name, E_UnitState state, E_Type_of_Clients client_kind,
                    E_Protocols protocol, E_MeterPhase phase, E_Algorithm algorithm);
    void help_w();
    void help_r();

    std::unique_ptr<Ui::T_UniRWWidget> ui;
    Korvel::System::TLog* log = nullptr;
    E_RWMode mode;
    T_HelpHandler* help_handler = nullptr;
    T_ProfileKeeper* profile_keeper = nullptr;
    T_PushKeeper* push_keeper = nullptr;
    T_InterfacesKeeper* interfaces_keeper = nullptr;
    QStringList units;
};

} // namespace Korvel::GUI
