#pragma once

#include "script/zr_scmd_base.h"
#include "values/zr_connectparams.h"
#include "zr_log.h"

#include <QString>

#include <string>

class QWidget;

namespace Korvel::GUI {

class T_BackFcnManager;
class T_ElmeterManager;

// The road a page of a modem reached directly takes to its modem. The page holds at most one engine owner of
// its own (its public elmeter_manager, which the main window's progress strip reads), a Qt child of the page
// keyed by the modem name "address:port": kept while that name is read again, replaced when another is named,
// deleted when its initialisation, its parameters or the start of a script fail. The owner reports through the
// top frame's one call-back queue, and its result signal reaches the page's slot script_has_result() once.
//
// The owner only takes the parameters; the modem is reached when a script runs, so an unreachable or busy
// modem comes back as a script whose Result is false.
class T_ModemSessionRoad {
public:
    // owner is the page's own field; the road sets and clears it.
    T_ModemSessionRoad(QWidget* page, Korvel::System::TLog* page_log, T_BackFcnManager* queue,
                       T_ElmeterManager*& owner);

    // A direct session to the modem: the address in UTF-8, its port, the time-outs given in seconds.
    static Korvel::Elmeter::T_ConnectParams connect_params(const QString& address, unsigned port,
                                                           unsigned read_timeout_s, unsigned cnct_timeout_s);

    // False, with the box "Сообщение" asking for one, for an empty address: it reaches no modem, and is refused
    // before any owner is made.
    static bool has_address(const QString& address);
    // False, with the connection failure dialog naming what is missing, for port 0: it reaches no modem, and is
    // refused before any owner is made.
    bool has_port(int port) const;
    // The owner of the name, initialised on the queue and given the parameters; false, with the connection
    // failure dialog shown and no owner held, when a step fails.
    bool connect(const QString& name, const Korvel::Elmeter::T_ConnectParams& params);
    // The script started on the held owner with the page as its waiter; on a refusal the connection failure
    // dialog shows and the owner goes.
    bool start(Korvel::Elmeter::T_MeterScript& script);
    // Asks the held owner's engine to stop at its next cancel poll; the script comes back cancelled.
    void cancel() const;
    // The queue's report of a stopped script of an owner: true when it is the held owner's, whose script the
    // page started. Only the held owner counts: the queue serves every engine of the program.
    bool is_own_stop(void* stopped) const;

    // The finished script of the owner; the engine is idle again afterwards. False when none can be fetched.
    static bool take_result(T_ElmeterManager& owner, Korvel::Elmeter::T_MeterScript& result);
    // The "Ошибка" box with the script's error, posted: a result is taken inside the call-back queue's drain,
    // where no modal box may open.
    static void post_error(const Korvel::Elmeter::T_MeterScript& result);

    // "Не удалось подключиться", modal, with the engine's state and the error text where they are given.
    void connection_failed(const std::wstring& state, const std::wstring& error) const;

private:
    void fail_and_drop(const std::wstring& error);

    QWidget* page;
    Korvel::System::TLog* page_log;
    T_BackFcnManager* queue;
    T_ElmeterManager*& owner;
};

} // namespace Korvel::GUI
