/*
 * Carries a modem page's direct session to its modem. It checks the address and the port, then
 * finds or makes the engine owner for the modem name. It initialises that owner once on the
 * call-back queue, gives it the connection parameters and starts scripts with the page as waiter.
 * A failing step goes through fail_and_drop, which deletes the owner, clears the page's pointer
 * through the held reference and shows the failure dialog. The page feeds results and stop reports
 * back through the static helpers and is_own_stop.
 */
#include "pages/modems/t_modemsessionroad.h"

#include "bridge/t_backfcnmanager.h"
#include "bridge/t_elmetermanager.h"
#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_unidialog.h"

#include <QDebug>
#include <QWidget>

#include <memory>
#include <utility>

namespace Korvel::GUI {

namespace {
const QString road_no_cnct_txt = QStringLiteral("Не удалось подключиться");
const QString road_script_status_txt = QStringLiteral("Статус выполнения задания: ");
const QString road_add_info_txt = QStringLiteral("Дополнительная информация: ");
const std::wstring road_no_port_txt = L"Не задан порт модема: укажите порт от 1 до 65535";
const QString road_no_address_txt = QStringLiteral("Введите адрес устройства");
constexpr unsigned road_ms_per_s = 1000;
} // namespace

T_ModemSessionRoad::T_ModemSessionRoad(QWidget* page, Korvel::System::TLog* page_log, T_BackFcnManager* queue,
                                       T_ElmeterManager*& owner)
    : page(page)
    , page_log(page_log)
    , queue(queue)
    , owner(owner)
{
}

Korvel::Elmeter::T_ConnectParams T_ModemSessionRoad::connect_params(const QString& address, unsigned port,
                                                                   unsigned read_timeout_s, unsigned cnct_timeout_s)
{
    Korvel::Elmeter::T_ConnectParams params;
    params.MOST_IPAddr = address.toStdString();
    params.MOST_IPPort = port;
    // The spin boxes give seconds and the engine takes milliseconds. A read time-out of 15 becomes
    // 15000 and a connect time-out of 5 becomes 5000.
    params.TimeOutRead = read_timeout_s * road_ms_per_s;
    params.TimeOutConnect = cnct_timeout_s * road_ms_per_s;
    // The script's number (100 or 101) selects the session; the meter protocol never sees these.
    params.IsMOSTOnly = true;
    return params;
}

bool T_ModemSessionRoad::has_address(const QString& address)
{
    if (!address.trimmed().isEmpty())
        return true;
    // The box is modal, so the caller's connect attempt waits until the user closes it.
    T_CommonFcns::exec_msg(msg_title, road_no_address_txt);
    return false;
}

bool T_ModemSessionRoad::has_port(int port) const
{
    if (port != 0)
        return true;
    // The state is left empty, so the dialog shows only its title and the missing-port text.
    connection_failed(std::wstring(), road_no_port_txt);
    return false;
}

bool T_ModemSessionRoad::connect(const QString& name, const Korvel::Elmeter::T_ConnectParams& params)
{
    // An owner held under another name is deleted and cleared before the new one is made, so the
    // page never holds two at once. Deleting a null owner does nothing.
    if (!owner || !owner->is_has_name(name)) {
        delete std::exchange(owner, nullptr);
        owner = new T_ElmeterManager(page, page_log, name);
    }
    qDebug() << "Менеджер содинений создан или найден";
    std::wstring err;
    if (!owner->is_init()) {
        qDebug() << "Начинаю инициализацию менеджера соединений";
        // Qt::UniqueConnection keeps the page's slot from being connected twice to the same owner,
        // so each result reaches it once.
        QObject::connect(owner, SIGNAL(script_has_result()), page, SLOT(script_has_result()), Qt::UniqueConnection);
        // The owner is passed as the call-back's context. is_own_stop later compares a stop report
        // against this same pointer.
        if (!owner->init_elmeter(err, page_log, &T_BackFcnManager::elmeter_back_fcn, queue, owner)) {
            qDebug() << "Не удалось инициализировать elmeter";
            fail_and_drop(err);
            return false;
        }
    }
    qDebug() << "Инициализирован elmeter";
    // A newly made owner and a kept one both end here with the new parameters. A kept owner of the
    // same name is reused with whatever parameters it is now given.
    if (!owner->do_connect(err, params)) {
        fail_and_drop(err);
        return false;
    }
    return true;
}

bool T_ModemSessionRoad::start(Korvel::Elmeter::T_MeterScript& script)
{
    // With no owner held (never connected, or dropped after a failure), nothing starts and no
    // dialog shows.
    if (!owner)
        return false;
    std::wstring err;
    // The page is given as waiter, and is_own_stop checks it again when a stop is reported.
    if (owner->do_script(err, &script, page))
        return true;
    fail_and_drop(err);
    return false;
}

void T_ModemSessionRoad::cancel() const
{
    // With no owner held, a cancel does nothing.
    if (owner)
        owner->set_cancel_request();
}

bool T_ModemSessionRoad::is_own_stop(void* stopped) const
{
    qDebug() << "Скрипт был остановлен у менеджера соединений  " << stopped;
    // A null report belongs to no owner, so it is not this page's stop.
    if (!stopped) {
        qDebug() << "Указатель на менеджера nullptr  ";
        return false;
    }
    // Two checks are needed: the stop must be of the held owner, and that owner must be waiting
    // for this page. A stop of another engine, or of this owner running for another waiter, is
    // ignored.
    if (stopped != owner || owner->get_waiter() != page)
        return false;
    qDebug() << "Скрипт был отменен у модема";
    return true;
}

bool T_ModemSessionRoad::take_result(T_ElmeterManager& owner, Korvel::Elmeter::T_MeterScript& result)
{
    std::wstring err;
    // Any failure to fetch returns false. The caller still marks its unit idle.
    const bool ok = owner.get_script_result(err, result);
    qDebug() << "Получение результатов: " << ok;
    if (!ok) {
        qDebug() << "Скрипт завалился у модема" << QString::fromStdWString(err);
        return false;
    }
    qDebug() << "Общий результат: " << QString::fromStdWString(result.GetFrStr_ResultSummary());
    return true;
}

void T_ModemSessionRoad::post_error(const Korvel::Elmeter::T_MeterScript& result)
{
    const QString text = QString::fromStdWString(result.ResultError.GetFrStr());
    qDebug() << "! rez ветка " << "Ошибка: " << text;
    // Posted rather than run: the call runs inside the queue's drain, where no modal box may open.
    T_CommonFcns::post_msg(err_msg_title, text);
}

void T_ModemSessionRoad::connection_failed(const std::wstring& state, const std::wstring& error) const
{
    // A local modal dialog; exec() blocks until the user closes it.
    T_UniDialog dialog(page, false, QString(), false);
    dialog.set_title_txt(road_no_cnct_txt);
    // An empty state or error drops its line, so no heading shows without text under it.
    if (!state.empty())
        dialog.set_line_txt(road_script_status_txt + "\n" + QString::fromStdWString(state));
    if (!error.empty())
        dialog.set_add_txt(road_add_info_txt + "\n" + QString::fromStdWString(error));
    dialog.exec();
}

// The state is the owner's, so it is read before the owner goes; the dialog is modal, so the owner goes first
// of all from the page's hold, and a result that arrives meanwhile finds no owner.
void T_ModemSessionRoad::fail_and_drop(const std::wstring& error)
{
    std::unique_ptr<T_ElmeterManager> failed(std::exchange(owner, nullptr));
    const std::wstring state = failed ? failed->get_state_str() : std::wstring();
    // The owner is deleted before the dialog opens, and the state string already holds a copy of
    // what the dialog shows.
    failed.reset();
    connection_failed(state, error);
}

} // namespace Korvel::GUI
