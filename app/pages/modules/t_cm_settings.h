#pragma once

// The per-unit records of a module's SIM pages: the settings and the diagnostics of one SIM card, with the
// name tables of their values.

#include "common/t_basewidget.h"
#include "pages/modules/t_cmpassportdata.h"
#include "values/zr_metervalue_simple.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <optional>

namespace Korvel::Elmeter {
class T_MeterValueBase;
class T_MeterValue_ExtGSMDiagnostic;
class T_MeterValue_ExtGSMSettings;
class T_MeterValue_GPRSSettings;
class T_MeterValue_GSMDiagnostic;
class T_MeterScript;
class T_ScriptCmd_CM_GetSettings;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

// The network type of the extended diagnostics, numbered as the module numbers it.
enum E_GPSNetType : int32_t {
    C_GPSNet_NotSet = 0,
    C_GPSNet_2G = 1,
    C_GPSNet_3G = 2,
    C_GPSNet_4G = 3,
    C_GPSNet_5G = 4,
    C_GPSNet_NBIoT = 5,
};

// The SIM card in use.
enum E_SIM : int32_t {
    C_SIM_NotSet = 0,
    C_SIM_1 = 1,
    C_SIM_2 = 2,
};

// What a SIM diagnostics page shows of one SIM card of a module. Each part says how it was filled.
class T_CMDiagnostic {
public:
    enum E_State : int32_t {
        C_State_Filled = 0,  // from a result
        C_State_NoValue = 1, // the result gave no value
        C_State_Never = 2,   // not filled since the record was made
    };

    // One base station.
    struct T_CellInfo {
        uint32_t cell_id = 0;
        uint8_t signal_quality = 0; // as the module reports it
        int32_t state = C_State_Never;
    };

    // The serving base station.
    struct T_ServingCellInfo : T_CellInfo {
        uint16_t location_id = 0;
        uint8_t ber = 0; // as the module reports it
        uint16_t mcc = 0;
        uint16_t mnc = 0;
        uint32_t channel_number = 0;
    };

    struct T_CMExtendedDiagnostic {
        // A one-character code of E_GPSNetType, or a text to show as it is.
        QString net_type;
        // An E_SIM; 255 when no value was given.
        uint8_t sim = 0;
        QString msisdn;
        QString iccid;
        QString imsi;
        QString imei;
        QString sw_version;
        int32_t state = C_State_Never;

        T_CMExtendedDiagnostic() = default;
        T_CMExtendedDiagnostic(E_GPSNetType net, E_SIM sim, QString msisdn, QString iccid, QString imsi,
                               QString imei, QString sw_version);

        // The text of the held code; empty for a text that is no code of the table.
        QString get_net_type() const;
        // Empty for a number that is no E_SIM.
        QString get_sim() const;
        static QStringList get_sims();
        static QStringList get_net_types();
    };

    QString operator_name;
    // One-character codes of the tables below, or texts to show as they are.
    QString reg_status;
    QString csd_status;
    QString ps_status;
    T_ServingCellInfo serving_cell;
    QVector<T_CellInfo> adjacent_cells;
    Korvel::Elmeter::T_MeterValue_DateTime capture_time;
    T_CMExtendedDiagnostic ext_diag;
    int32_t state = C_State_Never;

    // The serving cell of a diagnostics value; a cell the module did not deliver (or none) gives no value.
    static T_ServingCellInfo get_sell_info(const Korvel::Elmeter::T_MeterValue_GSMDiagnostic* value);
    // The extended diagnostics as the library shows each value; none gives "Нет данных" throughout.
    static T_CMExtendedDiagnostic get_ext_diag(const Korvel::Elmeter::T_MeterValue_ExtGSMDiagnostic* value);

    // The texts of the held codes; empty for a text that is no code of its table.
    QString get_reg_status() const;
    QString get_csd_status() const;
    QString get_ps_status() const;
    static QStringList get_reg_statuses();
    static QStringList get_csd_statuses();
    static QStringList get_ps_statuses();
};

// The settings of one SIM card in brief, each member taken from the module's value whatever its status.
struct T_CMSettings {
    struct T_CMExtendedSettings {
        QString apn_login;
        QString apn_password;
        Korvel::Elmeter::T_MeterValue_SIntWithDict pref_net;
        // An E_SIM.
        uint8_t pref_sim = 0;
        // Seconds.
        uint16_t sim_timeout = 0;
        uint16_t cnct_check_timeout = 0;
        uint16_t cnct_break_timeout = 0;

        // Empty for a number that is no E_SIM.
        QString get_pref_sim() const;
        static QStringList get_sims();
        static QStringList get_net_types();
    };

    QString apn_addr;
    uint16_t pin = 0;
    T_CMExtendedSettings ext;

    static T_CMSettings of(const Korvel::Elmeter::T_MeterValue_GPRSSettings& gprs,
                           const Korvel::Elmeter::T_MeterValue_ExtGSMSettings& ext_gsm);
};

// A value as a SIM page shows it: "Нет данных" when the module did not give it, else the library's text of the
// value or of its status.
QString cm_shown_text(const Korvel::Elmeter::T_MeterValueBase& value);

// Marks a read command for the settings (GPRS and extended GSM) or for the diagnostics of the SIM card (1 or 2)
// alone: nothing else of the module is read.
void set_sim_read_mode(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& cmd, unsigned char sim, bool diagnostics);

// Marks a read command for the module's six passport values alone.
void set_passport_read_mode(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& cmd);

// The passport texts and date a module-settings read brought: a value the module did not give is empty (an
// invalid date); the slot and its connection stay.
void take_passport(T_CMPassportData& passport, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& cmd);

// The record a module's container put around its page's request, from the finished script's waiter: none,
// with a trace, for a script that failed entirely or a waiter of another kind.
std::optional<T_WaiterWidget> cm_sim_container_record(const Korvel::Elmeter::T_MeterScript& script,
                                                      const QVariant& waiter);

} // namespace Korvel::GUI
