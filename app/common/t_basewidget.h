#pragma once

// The base classes of every page and the page protocol's shared types.

#include "common/t_actions.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>

namespace Korvel::Elmeter {
class T_MeterScript;
}

namespace Korvel::GUI {

// State of a unit as the pages see it.
enum E_UnitState : int32_t {
    C_UnitState_Script = 0, // a script is running on the unit
    C_UnitState_Idle = 1,
    C_UnitState_None = 2, // no state reported yet
};

// What a unit is connected as, from its connection parameters; the frame hands these to the pages.
// The client kind; 0 to 3 are also the entries of the connection page's client list.
enum E_Type_of_Clients : int32_t {
    C_TOC_Public = 0,
    C_TOC_Reader = 1,
    C_TOC_Configurator = 2,
    C_TOC_Initiative = 3,
    C_TOC_Other = 4, // any other DLMS client type, the communication-module client among them
    C_TOC_Custom = 5,
};

// The meter protocol; the pages treat any value but 0 and 1 as unknown.
enum E_Protocols : int32_t {
    C_Prot_DLMS = 0,
    C_Prot_GOST = 1,
    C_Prot_Unknown = 2,
};

// The security algorithm of the connection.
enum E_Algorithm : int32_t {
    C_Alg_AES128 = 0,
    C_Alg_GMAC = 1,
    C_Alg_NotSet = 2, // any other mechanism, and every unit without an engine owner
};

// The kind of device a page serves.
enum E_DeviceType : int32_t {
    C_DevType_Meter = 0,
    C_DevType_CM = 1, // a communication module of the meter
};

// Whether a meter has per-phase values; the readings pages show them only for 1.
enum E_MeterPhase : int32_t {
    C_MPh_NoPhases = 0,
    C_MPh_Phases = 1,
};

// A tab of a communication module's tab set, by its index there.
enum E_CM_TabGroup : int32_t {
    C_CMTab_General = 0,
    C_CMTab_AutoConnect = 1,
    C_CMTab_TCPUDP = 2,
    C_CMTab_Diagnostic = 3,
    C_CMTab_Settings = 4,
    C_CMTab_Events = 5,
    C_CMTab_Push = 6,
    C_CMTab_LTE = 7,
    C_CMTab_Security = 8,
    C_CMTab_Interfaces = 9,
    C_CMTab_FWUpgrade = 10,
    C_CMTab_AutoAnswer = 11,
    C_CMTab_None = 12, // the tab set keeps its current tab
};

// Put by a page into the QVariant of its script request, so that the result finds its way back through the
// pages that relay it: the page to hand the result to, what the inner page gave with its own request, and the
// relaying page's tab index (255 in a page's own record).
struct T_WaiterWidget {
    static constexpr uint8_t own_record_index = 255;

    QWidget* widget = nullptr;
    QVariant add_info;
    uint8_t index = own_record_index;
};

// Connects a signal of a page's parent to the page, when the parent offers it; signal and method as SIGNAL()
// and SLOT() write them. A page built under another parent simply does not hear of it.
bool connect_parent_signal(QObject* parent, const char* signal, QObject* receiver, const char* method);

// Holds the data view that all pages share.
class T_BaseWidget : public QWidget {
    Q_OBJECT

public:
    explicit T_BaseWidget(QWidget* parent);

    // Only the main window sets it: at start and before it tells the pages of a change.
    static void init(const T_DataViewCustomStruct& data_view);
    // Back to the starting value (kilo units). For tests.
    static void reset();

    static T_DataViewCustomStruct data_view_stat;
};

// A page that redraws itself when the data view or the design of the program changes.
class T_RedrawWidget : public T_BaseWidget {
    Q_OBJECT

public:
    // Follows the changes only when the parent's top-level window is the main window.
    explicit T_RedrawWidget(QWidget* parent);

    virtual void redraw() = 0;

protected slots:
    void upd_settings(Korvel::GUI::E_SettMenuActionType type);
    void upd_visual();
};

// A write page that serves one unit at a time.
class T_Widget : public T_RedrawWidget {
public:
    using T_RedrawWidget::T_RedrawWidget;

    virtual void fill(const QString& name, E_UnitState state) = 0;
    // True when the page holds data of the shown unit that can be written.
    virtual bool has_unit_data() = 0;
    virtual void fill_write_script(Korvel::Elmeter::T_MeterScript& script) = 0;
};

} // namespace Korvel::GUI

Q_DECLARE_METATYPE(Korvel::GUI::T_WaiterWidget)
