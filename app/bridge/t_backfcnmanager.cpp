#include "bridge/t_backfcnmanager.h"

#include "bridge/t_elmetermanager.h"

#include "values/zr_meterenums.h"
#include "zr_update_classes.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <new>

namespace Korvel::GUI {

namespace {
const std::wstring back_fcn_man_log_pref = L"Выполнение скрипта";

// Appends; a record that finds no memory is dropped, which only the debug channel hears of. The caller holds
// the queue's mutex.
template <class TItem>
void push(std::deque<TItem>& queue, const TItem& item)
{
    try {
        queue.push_back(item);
    } catch (const std::bad_alloc&) {
        qDebug() << "Переполнение очереди обратных вызовов";
        qDebug() << "размер " << queue.size();
    }
}

template <class TItem>
void append(std::mutex& mutex, std::deque<TItem>& queue, const TItem& item)
{
    const std::lock_guard<std::mutex> lock(mutex);
    push(queue, item);
}

bool is_progress(int reason)
{
    return reason == Korvel::Elmeter::C_BFReason_ProgressScript ||
           reason == Korvel::Elmeter::C_BFReason_ProgressTransport;
}

template <class TItem>
bool take_front(std::mutex& mutex, std::deque<TItem>& queue, TItem& item)
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (queue.empty()) {
        item.empty = true;
        return true;
    }
    item = queue.front();
    queue.pop_front();
    return false;
}
} // namespace

// ================= base =================

T_BackFcnManagerBase::T_BackFcnManagerBase(QObject* parent, Korvel::System::TLog* parent_log)
    : QObject(parent)
    , log(std::make_shared<Korvel::System::TLog>(parent_log, back_fcn_man_log_pref))
{
    timer.setInterval(timer_interval_ms);
}

T_BackFcnManagerBase::~T_BackFcnManagerBase() = default;

// ================= meter engines =================

T_BackFcnManager::T_BackFcnManager(QObject* parent, Korvel::System::TLog* parent_log)
    : T_BackFcnManagerBase(parent, parent_log)
{
    connect(&timer, &QTimer::timeout, this, &T_BackFcnManager::bf_timer_timeout);
    timer.start();
}

// Records still queued are dropped undelivered.
T_BackFcnManager::~T_BackFcnManager() = default;

bool T_BackFcnManager::elmeter_back_fcn(int reason, void* p_main_data, void* p_ext_data)
{
    if (reason == Korvel::Elmeter::C_BFReason_CheckCancel) {
        if (p_ext_data == nullptr) {
            qDebug() << "Elmeter.back_fcn.p_ext_data было инициализировано НЕ менеджером соединений";
            return true;
        }
        // Read and cleared in one step: a request is answered exactly once.
        return !static_cast<T_ElmeterManager*>(p_ext_data)->take_cancel_request();
    }
    if (p_main_data == nullptr) {
        qDebug() << "Не могу привести указаетль к объеку менеджера BF";
        return false;
    }
    return static_cast<T_BackFcnManager*>(p_main_data)->elmeter_back(reason, p_ext_data);
}

bool T_BackFcnManager::elmeter_back(int reason, void* p_ext_data)
{
    add_bf_timer_item({false, reason, static_cast<T_ElmeterManager*>(p_ext_data)});
    return true;
}

// The timer takes progress records without effect (the progress strip polls the statistics), so a progress
// record still waiting for the same owner stands for the new one: a run's thousands of reports leave at most
// one record per owner and kind. The records of several owners interleave, so every waiting one is looked at.
void T_BackFcnManager::add_bf_timer_item(const S_BFTimerItem& item)
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto same = [&item](const S_BFTimerItem& waiting) {
        return waiting.manager == item.manager && waiting.reason == item.reason;
    };
    if (is_progress(item.reason) && std::any_of(queue.rbegin(), queue.rend(), same))
        return;
    push(queue, item);
}

bool T_BackFcnManager::get_item(S_BFTimerItem& item)
{
    return take_front(mutex, queue, item);
}

void T_BackFcnManager::remove_items_of(const T_ElmeterManager* manager)
{
    const std::lock_guard<std::mutex> lock(mutex);
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [manager](const S_BFTimerItem& item) { return item.manager == manager; }),
                queue.end());
}

// A handler may run a nested event loop and so a nested tick; each tick only ever holds the record it has
// taken off, so the records keep their order and an owner destroyed meanwhile is never reached. A handler
// may also destroy the queue itself: the tick then ends.
void T_BackFcnManager::bf_timer_timeout()
{
    const QPointer<T_BackFcnManager> alive(this);
    S_BFTimerItem item;
    while (alive && !get_item(item)) {
        if (item.empty)
            continue;
        if (item.manager == nullptr) {
            qDebug() << "Не могу привести указатель, переданный  в BF к менеджеру соединений";
            return;
        }
        if (item.reason == Korvel::Elmeter::C_BFReason_EndScript) {
            qDebug() << "Скрипт завершён *";
            item.manager->script_finished();
        }
    }
}

// ================= update client =================

std::atomic<bool> T_UpdBackFcnManager::cancel_on{false};

T_UpdBackFcnManager::T_UpdBackFcnManager(QObject* parent, Korvel::System::TLog* parent_log)
    : T_BackFcnManagerBase(parent, parent_log)
{
    connect(&timer, &QTimer::timeout, this, &T_UpdBackFcnManager::bf_timer_timeout);
    timer.start();
}

T_UpdBackFcnManager::~T_UpdBackFcnManager() = default;

bool T_UpdBackFcnManager::upd_back_fcn(void* obj, int reason, int value)
{
    if (reason == Korvel::System::C_UPD_BFReason_CheckCancel)
        return !cancel_on.exchange(false);
    if (obj == nullptr) {
        qDebug() << "Не могу привести указатель к объеку менеджера BF";
        return false;
    }
    return static_cast<T_UpdBackFcnManager*>(obj)->upd_back(obj, reason, value);
}

void T_UpdBackFcnManager::set_cancel(bool on)
{
    cancel_on = on;
}

bool T_UpdBackFcnManager::upd_back(void* obj, int reason, int value)
{
    add_bf_timer_item({false, reason, obj, value});
    return true;
}

void T_UpdBackFcnManager::add_bf_timer_item(const S_BFTimerItemProgress& item)
{
    append(mutex, queue, item);
}

bool T_UpdBackFcnManager::get_item(S_BFTimerItemProgress& item)
{
    return take_front(mutex, queue, item);
}

void T_UpdBackFcnManager::bf_timer_timeout()
{
    const QPointer<T_UpdBackFcnManager> alive(this);
    S_BFTimerItemProgress item;
    while (alive && !get_item(item)) {
        if (item.empty)
            continue;
        QString text;
        switch (item.reason) {
        case Korvel::System::C_UPD_BFReason_Start:
            text = QStringLiteral("Старт (проверки) обновления");
            emit started();
            break;
        case Korvel::System::C_UPD_BFReason_Complete:
            text = QStringLiteral("Операция завершена");
            emit cur_progress(item.value);
            emit finished();
            break;
        case Korvel::System::C_UPD_BFReason_Progress:
            text = QStringLiteral("Прогресс (проверки) обновления");
            emit cur_progress(item.value);
            break;
        case Korvel::System::C_UPD_BFReason_CheckCancel:
            break;
        case Korvel::System::C_UPD_BFReason_StartError:
            text = QStringLiteral("Ошибка запуска");
            emit error();
            break;
        default:
            text = QStringLiteral("Сигнал API # ") + QString::number(item.reason);
            break;
        }
        if (!text.isEmpty())
            qDebug() << "Сигнал от API: " << text;
    }
}

} // namespace Korvel::GUI
