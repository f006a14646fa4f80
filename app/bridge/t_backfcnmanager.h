#pragma once

// The call-back queues between the library's worker threads and the GUI thread.
//
// A worker never touches a GUI object: its call-back only appends a small record under the queue's mutex
// and answers at once, and a 250 ms timer on the GUI thread takes the records off and turns them into calls
// and signals. A cancel poll takes the opposite road: it is answered on the worker from an atomic request
// that the GUI sets, and never queued.
//
// Lifetimes: a queue must outlive every worker that can call into it; an engine owner that goes away takes
// its records out of the queue after its engine has stopped (T_ElmeterManager's destructor), so no record
// ever names a dead owner.

#include "zr_log.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace Korvel::GUI {

class T_ElmeterManager;

// One call-back of a meter engine.
struct S_BFTimerItem {
    bool empty = true; // no call-back: what get_item gives for an empty queue
    int reason = 0;    // E_BackFunReason
    T_ElmeterManager* manager = nullptr;
};

// One call-back of the update client.
struct S_BFTimerItemProgress {
    bool empty = true;
    int reason = 0;          // E_UPD_BackFunReason
    void* object = nullptr;  // the queue the client was given
    int value = 0;           // progress in per cent
};

class T_BackFcnManagerBase : public QObject {
    Q_OBJECT

public:
    T_BackFcnManagerBase(QObject* parent, Korvel::System::TLog* log);
    ~T_BackFcnManagerBase() override;

signals:
    void back_fcn_stopped(void* owner);

protected:
    static constexpr int timer_interval_ms = 250;

    QTimer timer;
    // Guards the derived class's queue; never held while a record is handled.
    std::mutex mutex;
    std::shared_ptr<Korvel::System::TLog> log;
};

// The queue of the meter engines: one for the whole top frame, shared by every engine owner.
class T_BackFcnManager : public T_BackFcnManagerBase {
    Q_OBJECT

public:
    T_BackFcnManager(QObject* parent, Korvel::System::TLog* log);
    ~T_BackFcnManager() override;

    // The engine call-back, on the engine's worker (once on the GUI thread inside a start): the main
    // parameter is the queue, the extra one the engine owner.
    static bool elmeter_back_fcn(int reason, void* p_main_data, void* p_ext_data);

    bool elmeter_back(int reason, void* p_ext_data);
    // Appends, except a progress record while one of the same owner and reason still waits.
    void add_bf_timer_item(const S_BFTimerItem& item);
    // True (the record marked empty) when the queue is empty; else false with the front record taken off.
    bool get_item(S_BFTimerItem& item);
    // Drops every record that names the owner.
    void remove_items_of(const T_ElmeterManager* manager);

public slots:
    void bf_timer_timeout();

private:
    std::deque<S_BFTimerItem> queue;
};

// The queue of the update client.
class T_UpdBackFcnManager : public T_BackFcnManagerBase {
    Q_OBJECT

public:
    T_UpdBackFcnManager(QObject* parent, Korvel::System::TLog* log);
    ~T_UpdBackFcnManager() override;

    // The update client's progress call-back, on its worker; obj is the queue.
    static bool upd_back_fcn(void* obj, int reason, int value);
    // The cancel request of every update command: the next cancel poll of any queue takes it.
    static void set_cancel(bool on);

    bool upd_back(void* obj, int reason, int value);
    void add_bf_timer_item(const S_BFTimerItemProgress& item);
    bool get_item(S_BFTimerItemProgress& item);

    static std::atomic<bool> cancel_on;

signals:
    void started();
    void finished();
    void error();
    void cur_progress(int value);

public slots:
    void bf_timer_timeout();

private:
    std::deque<S_BFTimerItemProgress> queue;
};

} // namespace Korvel::GUI
