/*
 * Wraps one meter engine for the GUI thread. init_elmeter builds the engine settings once and
 * installs a relay call-back. do_connect applies connection parameters, replacing an idle engine
 * after the first connection. do_script starts a run and records who waits for it, and
 * get_script_result fetches the outcome once the queue has called script_finished. The engine's
 * worker reaches the owner only through engine_back_fcn, which forwards to the application's
 * call-back with the parameters fixed at init; init_params is kept so a replacement engine starts
 * like the first, and the queue pointer lets the owner purge its own records whenever an engine is
 * dropped.
 */
#include "bridge/t_elmetermanager.h"

#include "bridge/t_backfcnmanager.h"

#include <QDebug>
#include <QDir>

namespace Korvel::GUI {

using Korvel::Elmeter::TElmeter;
using Korvel::System::TError;

namespace {
const std::wstring el_mag_log_pref = L"Соединение со счётчиком";
const std::wstring el_mag_informer_path = L"/informer/";

// Maps the engine's client type to the GUI's kind; any type not listed becomes C_TOC_Other, and
// do_connect stores whatever the parameters carry.
E_Type_of_Clients to_client_kind(Korvel::Elmeter::E_DLMSClientType type)
{
    switch (type) {
    case Korvel::Elmeter::C_DLMSCln_Public:
        return C_TOC_Public;
    case Korvel::Elmeter::C_DLMSCln_Reader:
        return C_TOC_Reader;
    case Korvel::Elmeter::C_DLMSCln_Configurator:
        return C_TOC_Configurator;
    case Korvel::Elmeter::C_DLMSCln_Initiative:
        return C_TOC_Initiative;
    case Korvel::Elmeter::C_DLMSCln_Custom:
        return C_TOC_Custom;
    default:
        return C_TOC_Other;
    }
}

// Only the SPODES and 61107 engine protocols have GUI counterparts; every other ident is reported
// as unknown.
E_Protocols to_protocol(Korvel::Elmeter::E_MeterProtocolIdent ident)
{
    switch (ident) {
    case Korvel::Elmeter::C_MetPr_SPODES:
        return C_Prot_DLMS;
    case Korvel::Elmeter::C_MetPr_61107:
        return C_Prot_GOST;
    default:
        return C_Prot_Unknown;
    }
}

// Any mechanism other than AES128 and GMAC maps to C_Alg_NotSet.
E_Algorithm to_algorithm(Korvel::Elmeter::E_SecurityMechanism mechanism)
{
    switch (mechanism) {
    case Korvel::Elmeter::C_SecMech_AES128:
        return C_Alg_AES128;
    case Korvel::Elmeter::C_SecMech_GMAC:
        return C_Alg_GMAC;
    default:
        return C_Alg_NotSet;
    }
}
} // namespace

T_ElmeterManager::T_ElmeterManager(QObject* parent, Korvel::System::TLog* parent_log, const QString& name)
    : QObject(parent)
    , unit_name(name)
    , requested_name(name)
    , log(std::make_shared<Korvel::System::TLog>(parent_log, el_mag_log_pref))
    , elmeter(std::make_unique<TElmeter>())
{
    qDebug() << "T_ElmeterManager" << name;
}

T_ElmeterManager::~T_ElmeterManager()
{
    // Raised before the engine goes, so that a cancel poll made while it stops finds a request
    // waiting.
    cancel_request = true;
    // The engine answers "stop" to every call-back from here on and joins its worker: no call-back comes
    // after this line, so the records that name this owner can go.
    elmeter.reset();
    // Null when the call-back was not the engine queue's or the queue is already gone, and then
    // there is nothing to purge.
    if (queue)
        queue->remove_items_of(this);
    qDebug() << "~T_ElmeterManager" << unit_name;
}

bool T_ElmeterManager::engine_back_fcn(Korvel::Elmeter::E_BackFunReason reason, void* p_owner, void*)
{
    // p_owner is the this pointer that init_elmeter put in BackFunMainParam; the relay is
    // installed only when a call-back was given, so back_fcn is set whenever the engine calls
    // here.
    const auto* owner = static_cast<const T_ElmeterManager*>(p_owner);
    return owner->back_fcn(static_cast<int>(reason), owner->back_main_param, owner->back_ext_param);
}

bool T_ElmeterManager::init_elmeter(std::wstring& err_text, Korvel::System::TLog* parent_log, T_BackFcn back,
                                    void* main_param, void* ext_param)
{
    if (!elmeter)
        return false;
    if (is_init())
        return true;
    // No worker runs before a successful Init, so nothing reads these meanwhile.
    back_fcn = back;
    back_main_param = main_param;
    back_ext_param = ext_param;
    // Any other call-back leaves queue null, so the destructor and renew_engine skip the purge;
    // with the queue's own call-back the main parameter is that queue.
    queue = back == &T_BackFcnManager::elmeter_back_fcn ? static_cast<T_BackFcnManager*>(main_param) : nullptr;

    // Rebuilt from defaults and kept, so renew_engine starts each later engine with the same
    // settings and relay.
    init_params = TElmeter::S_InitParams();
    init_params.LogMode = TElmeter::S_InitParams::C_LM_Parent;
    // Reference data is looked for in an informer folder under the process's working directory.
    init_params.InformerPath = QDir::currentPath().toStdWString() + el_mag_informer_path;
    init_params.LogPrefix = el_mag_log_pref;
    init_params.ParentLog = parent_log;
    // Without a call-back the engine gets no relay at all and reports nothing to the queue.
    if (back != nullptr) {
        init_params.BackFun = &T_ElmeterManager::engine_back_fcn;
        init_params.BackFunMainParam = this;
    }
    TError err;
    const bool ok = elmeter->Init(err, init_params);
    if (!ok)
        err_text = err.GetFrStr();
    return ok;
}

// A fresh engine for every connection after the first: an engine remembers the device it was last connected
// to, and its next script would fail once with "Подключено другое устройство" if the unit now reaches
// another one. Only an idle engine is replaced; a busy one, or one whose result waits, refuses the
// parameters itself.
bool T_ElmeterManager::do_connect(std::wstring& err_text, Korvel::Elmeter::T_ConnectParams params)
{
    if (!elmeter) {
        qDebug() << "do_connect: нет объекта счётчика";
        return false;
    }
    TError err;
    // Example: the first call finds has_connected false and configures the engine made by init;
    // after it succeeds, a second call on an idle engine builds a fresh one first.
    const bool renew = has_connected && elmeter->GetState() == Korvel::Elmeter::C_MetState_Idle;
    // If the fresh engine fails to initialise, SetConnectParams is skipped, the current engine
    // stays in place and err holds the Init error.
    const bool ok = (!renew || renew_engine(err)) && elmeter->SetConnectParams(err, params);
    // Stays true once any connection has succeeded; a failed first attempt leaves the next one on
    // the same engine.
    has_connected = has_connected || ok;
    // Written on success too, from whatever err holds.
    err_text = err.GetFrStr();

    client_kind = to_client_kind(params.DLMS_ClientType);
    protocol = to_protocol(params.MeterProtocol);
    algorithm = to_algorithm(params.SecMech);

    qDebug() << "do_connect:" << ok << "состояние" << static_cast<int>(elmeter->GetState())
             << QString::fromStdWString(elmeter->GetFrStr_ConnectString())
             << QString::fromStdWString(elmeter->GetFrStr_StateName());
    return ok;
}

bool T_ElmeterManager::renew_engine(TError& err)
{
    // Built and initialised beside the current engine, so a failure leaves that engine untouched.
    auto fresh = std::make_unique<TElmeter>();
    if (!fresh->Init(err, init_params))
        return false;
    // The old engine is idle: its worker stops at once. Whatever it queued is stale.
    elmeter = std::move(fresh);
    if (queue)
        queue->remove_items_of(this);
    return true;
}

bool T_ElmeterManager::do_script(std::wstring& err_text, Korvel::Elmeter::T_MeterScript* script,
                                 QWidget* waiter_widget, const QVariant& info)
{
    if (script == nullptr) {
        qDebug() << "do_script: скрипт == nullptr";
        return false;
    }
    // An empty script or a missing engine fails without setting err_text.
    if (!elmeter || script->GetCount() == 0)
        return false;
    // A request set after the last run's final poll would cancel this one at its first poll. While a script
    // runs the request is that script's, and the start is refused anyway.
    if (!is_busy())
        cancel_request = false;
    TError err;
    const bool ok = elmeter->StartScript(err, *script);
    if (ok) {
        waiter = waiter_widget;
        waiter_info = info;
    } else {
        err_text = err.GetFrStr();
    }
    qDebug() << "do_script:" << ok << QString::fromStdWString(elmeter->GetFrStr_StateName());
    return ok;
}

bool T_ElmeterManager::get_script_result(std::wstring& err_text, Korvel::Elmeter::T_MeterScript& result)
{
    if (!elmeter)
        return false;
    TError err;
    const bool ok = elmeter->GetScriptResult(err, result);
    if (!ok)
        err_text = err.GetFrStr();
    return ok;
}

bool T_ElmeterManager::is_init() const
{
    TError err;
    // False without an engine; the engine's check writes into a local error that is discarded.
    return elmeter && elmeter->CheckInit(err, std::wstring());
}

bool T_ElmeterManager::is_busy() const
{
    TError err;
    return elmeter && !elmeter->CheckBusy(err, std::wstring());
}

void T_ElmeterManager::script_finished()
{
    qDebug() << "Скрипт завершен";
    // This signal is how waiting pages learn that get_script_result now has something to fetch.
    emit script_has_result();
}

bool T_ElmeterManager::get_start_info(Korvel::Elmeter::T_MeterStartInfo& info) const
{
    return elmeter && elmeter->GetStartInfo(info);
}

bool T_ElmeterManager::get_statistic(Korvel::Elmeter::T_MeterExchangeStatistic::T_StatElementCommon& stat) const
{
    return elmeter && elmeter->CurStat.GetCurStatCommon(stat);
}

std::wstring T_ElmeterManager::get_state_str() const
{
    return elmeter ? elmeter->GetFrStr_StateName() : std::wstring();
}

std::wstring T_ElmeterManager::get_protocol_str() const
{
    return elmeter ? elmeter->GetFrStr_ConnectString() : std::wstring();
}

bool T_ElmeterManager::get_device_name_str(QString& name) const
{
    Korvel::Elmeter::T_MeterStartInfo info;
    // A missing engine, or start information that is there but empty, gives false.
    if (!get_start_info(info) || info.IsEmpty())
        return false;
    name = QString::fromStdWString(info.GetModelSign() + L", № " + info.GetSerial() + L", " +
                                   info.GetManufactureName());
    return true;
}

QString T_ElmeterManager::shown_name(const QString& name)
{
    // Example: a 70-character name becomes its first 63 characters plus "…", 64 in all; a name of
    // 64 or fewer characters is returned as it is.
    if (name.size() <= shown_name_length)
        return name;
    return name.left(shown_name_length - 1) + QChar(0x2026);
}

std::wstring T_ElmeterManager::get_err_str(const TError& err)
{
    const TError::Item* item = err.GetLastItem();
    // An error with no items gives an empty string.
    if (item == nullptr)
        return std::wstring();
    return TError::GetErrText(item->MainCode) + L" " + TError::GetErrText(item->SubCode) + L" " + item->MesMain +
           L" " + item->MesDetails;
}

QString T_ElmeterManager::get_client(unsigned int address)
{
    switch (address) {
    case 16:
        return QStringLiteral("(P)");
    case 32:
        return QStringLiteral("(R)");
    case 48:
        return QStringLiteral("(C)");
    case 64:
        return QStringLiteral("(I)");
    case 80:
        return QStringLiteral("(CM)");
    default:
        // Any address not listed gets "(-)".
        return QStringLiteral("(-)");
    }
}

Korvel::Elmeter::TSupportSys* T_ElmeterManager::informer() const
{
    return elmeter ? elmeter->Informer() : nullptr;
}

// The lists' errors are not the caller's business: only whether a list came.
bool T_ElmeterManager::get_profile_list(std::vector<Korvel::Elmeter::T_ProfileCaption>& list) const
{
    TError err;
    auto* ref = informer();
    return ref && ref->Get_ProfilesList(err, list);
}

bool T_ElmeterManager::get_archive_list(std::vector<Korvel::Elmeter::T_ProfileCaption>& list) const
{
    TError err;
    auto* ref = informer();
    return ref && ref->Get_ArchiveList(err, list);
}

bool T_ElmeterManager::get_journal_list(std::vector<Korvel::Elmeter::T_ProfileCaption>& list) const
{
    TError err;
    auto* ref = informer();
    return ref && ref->Get_JournalList(err, list);
}

bool T_ElmeterManager::get_push_object_list(Korvel::Elmeter::TSPS_PushSettingsReference& list) const
{
    TError err;
    auto* ref = informer();
    return ref && ref->Get_ObjectList_GetPushSettings(err, list);
}

bool T_ElmeterManager::get_interfaces_list(Korvel::Elmeter::T_InterfacesInfo& info) const
{
    TError err;
    auto* ref = informer();
    return ref && ref->Get_Info_Interfaces(err, info);
}

bool T_ElmeterManager::get_editable_profiles_list(std::vector<Korvel::Elmeter::TSPS_EditableProfileItem>& list) const
{
    TError err;
    auto* ref = informer();
    return ref && ref->Get_Info_EditableProfiles(err, list);
}

bool T_ElmeterManager::get_cm_quantity(unsigned int& quantity) const
{
    TError err;
    auto* ref = informer();
    return ref && ref->Get_Info_MeterCMQuantity(err, quantity);
}

bool T_ElmeterManager::get_event_code_info(const QString& obis_text, int code,
                                           Korvel::Elmeter::TSPS_EventCodeReference::S_RefItem& item) const
{
    auto* ref = informer();
    if (!ref)
        return false;
    Korvel::Elmeter::TObis obis;
    // A text that does not parse as a decimal OBIS code gives false without asking the reference
    // data.
    return obis.SetFromDecString(obis_text.toStdWString()) && ref->Get_EventCodeInfo(obis, code, item);
}

} // namespace Korvel::GUI
