#pragma once

#include "common/t_basewidget.h"

#include "values/zr_connectparams.h"
#include "engine/zr_elmeter.h"
#include "zr_log.h"
#include "values/zr_meterstartinfo.h"
#include "script/zr_scmd_base.h"
#include "reference/zr_supportsys.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::GUI {

class T_BackFcnManager;

// The GUI's owner of one meter engine, one per connected unit. Everything here runs on the GUI thread; the
// engine's worker reaches the owner only through the call-back: the relay to the application's call-back
// (whose parameters are fixed before the worker starts) and the atomic cancel request.
//
// Each connection after the first gets a fresh engine (see do_connect), so a unit reconnected to another
// device never fails its first script with "Подключено другое устройство". Take the engine with
// get_elmeter() when it is needed; never keep the pointer.
class T_ElmeterManager : public QObject {
    Q_OBJECT

public:
    using T_BackFcn = bool (*)(int reason, void* main_param, void* ext_param);

    T_ElmeterManager(QObject* parent, Korvel::System::TLog* log, const QString& name);
    // Cancels and stops the engine (within about a read time-out, never the rest of a script), then takes
    // this owner's records out of the call-back queue.
    ~T_ElmeterManager() override;

    // Once; a second call on an initialised engine changes nothing and succeeds.
    bool init_elmeter(std::wstring& err_text, Korvel::System::TLog* parent_log, T_BackFcn back_fcn, void* main_param,
                      void* ext_param);
    // Refused, with the engine's text, while a script runs or its result waits. The client kind, protocol and
    // algorithm follow the parameters whatever the outcome.
    bool do_connect(std::wstring& err_text, Korvel::Elmeter::T_ConnectParams params);
    // The waiter and its extra value are stored only once the engine has accepted the start: a refused
    // start leaves the running script's waiter in place.
    bool do_script(std::wstring& err_text, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                   const QVariant& waiter_info = QVariant());
    // The executed script of the run that has ended; the engine is idle again afterwards.
    bool get_script_result(std::wstring& err_text, Korvel::Elmeter::T_MeterScript& result);

    bool is_init() const;
    // True while a script runs, false once it has ended (also before its result is fetched).
    bool is_busy() const;
    // Called by the call-back queue on the GUI thread when the engine has reported the end of a run.
    void script_finished();

    // Set on the GUI thread; the engine's next cancel poll takes it.
    void set_cancel_request() { cancel_request = true; }
    // True when a request was set; it is cleared in the same step.
    bool take_cancel_request() { return cancel_request.exchange(false); }

    bool get_start_info(Korvel::Elmeter::T_MeterStartInfo& info) const;
    bool get_statistic(Korvel::Elmeter::T_MeterExchangeStatistic::T_StatElementCommon& stat) const;
    std::wstring get_state_str() const;
    std::wstring get_protocol_str() const;
    bool is_has_name(const QString& name) const { return name == unit_name; }
    // Model sign, ", № ", serial number, ", " and maker; false, the name untouched, without start information.
    bool get_device_name_str(QString& name) const;
    // A unit's name as the window shows it: the meter's texts may be tens of thousands of characters, so a
    // name longer than shown_name_length is cut to that many, its last one "…". The unit keeps its full name
    // as its key; where it is shown, its tool tip shows it whole.
    static QString shown_name(const QString& name);
    static constexpr int shown_name_length = 64;
    // Texts of the error's last item: main code, sub-code, message, details, separated by blanks.
    static std::wstring get_err_str(const Korvel::System::TError& err);
    // The short mark of a DLMS client address.
    static QString get_client(unsigned int address);

    // The reference data of the connected model; false without an engine or reference data.
    bool get_profile_list(std::vector<Korvel::Elmeter::T_ProfileCaption>& list) const;
    bool get_archive_list(std::vector<Korvel::Elmeter::T_ProfileCaption>& list) const;
    bool get_journal_list(std::vector<Korvel::Elmeter::T_ProfileCaption>& list) const;
    bool get_push_object_list(Korvel::Elmeter::TSPS_PushSettingsReference& list) const;
    bool get_interfaces_list(Korvel::Elmeter::T_InterfacesInfo& info) const;
    bool get_editable_profiles_list(std::vector<Korvel::Elmeter::TSPS_EditableProfileItem>& list) const;
    bool get_cm_quantity(unsigned int& quantity) const;
    bool get_event_code_info(const QString& obis_text, int code,
                             Korvel::Elmeter::TSPS_EventCodeReference::S_RefItem& item) const;

    Korvel::Elmeter::TElmeter* get_elmeter() const { return elmeter.get(); }
    QWidget* get_waiter() const { return waiter; }
    const QVariant& get_waiter_info() const { return waiter_info; }
    E_Type_of_Clients get_client_kind() const { return client_kind; }
    E_Protocols get_protocol() const { return protocol; }
    E_Algorithm get_algorithm() const { return algorithm; }

    // Kept by the unit frame: whether the owner is in its units map, the names the unit goes by, and the
    // parameters of the connection asked for and of the last one that registered the unit.
    bool registered = false;
    QString unit_name;
    QString requested_name;
    Korvel::Elmeter::T_ConnectParams requested_params;
    Korvel::Elmeter::T_ConnectParams registered_params;

signals:
    void script_has_result();

private:
    // The engine's call-back: hands the reason as a number to the application's call-back.
    static bool engine_back_fcn(Korvel::Elmeter::E_BackFunReason reason, void* p_owner, void* p_unused);
    bool renew_engine(Korvel::System::TError& err);
    Korvel::Elmeter::TSupportSys* informer() const;

    std::atomic<bool> cancel_request{false};
    std::shared_ptr<Korvel::System::TLog> log;
    std::unique_ptr<Korvel::Elmeter::TElmeter> elmeter;
    // Guarded: a page destroyed while its script runs leaves no dangling waiter.
    QPointer<QWidget> waiter;
    QVariant waiter_info;
    E_Type_of_Clients client_kind = C_TOC_Other;
    E_Protocols protocol = C_Prot_Unknown;
    E_Algorithm algorithm = C_Alg_NotSet;

    // What every engine of this owner is initialised with; the call-back fields are written before any
    // worker starts and never again, so the workers read them without a lock.
    Korvel::Elmeter::TElmeter::S_InitParams init_params;
    T_BackFcn back_fcn = nullptr;
    void* back_main_param = nullptr;
    void* back_ext_param = nullptr;
    // The queue that holds this owner's records, when the call-back is the engine queue's.
    QPointer<T_BackFcnManager> queue;
    bool has_connected = false;
};

} // namespace Korvel::GUI
