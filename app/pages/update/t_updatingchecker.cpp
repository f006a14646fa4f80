#include "pages/update/t_updatingchecker.h"

#include "bridge/t_backfcnmanager.h"
#include "common/gui_constants.h"
#include "common/t_actions.h"
#include "common/t_commonfcns.h"
#include "common/t_progresswidget.h"
#include "zr_limits.h"
#include "zr_log.h"
#include "zr_update_client.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <climits>

namespace Korvel::GUI {

using Korvel::System::T_UPD_InitParams;
using Korvel::System::T_UPD_Result;
using Korvel::System::TError;

namespace {
const QString checker_err_title = QStringLiteral("Ошибка");
const QString upd_progress_title = QStringLiteral("Загрузка обновлений");
const std::wstring checker_log_pref = L"Проверка обновлений";

// The update server and the client's login, in "config.cfg".
const QString upd_server_group = QStringLiteral("update_server");
const QString upd_address_key = QStringLiteral("address");
const QString upd_port_key = QStringLiteral("port");
const QString upd_login_key = QStringLiteral("login");
const QString upd_password_key = QStringLiteral("password");
const QString upd_sign_key = QStringLiteral("sign");
// The folder of the installed program the server's list is compared with; the program's own by default.
const QString upd_ware_folder_key = QStringLiteral("ware_folder");
constexpr uint16_t upd_default_port = 81;

constexpr uint32_t upd_connect_timeout_ms = 5000;
constexpr uint32_t upd_read_timeout_ms = 65000;
constexpr uint32_t upd_log_level = 2;
constexpr int result_retry_ms = 250; // the update queue's drain period

const QString upd_no_server_txt =
    QStringLiteral("Сервер обновлений не задан.\nУкажите его числовой IP-адрес в файле настроек\n%1\n"
                   "в группе [update_server], ключ address (порт: ключ port, по умолчанию 81).");
const QString upd_bad_port_txt = QStringLiteral("Неверный порт сервера обновлений в файле настроек\n%1\n"
                                                "(группа [update_server], ключ port): нужно число от 1 до 65535.");
const QString upd_bad_sign_txt =
    QStringLiteral("Неверная подпись клиента обновлений в файле настроек\n%1\n"
                   "(группа [update_server], ключ sign): нужно 16 шестнадцатеричных цифр.");
const QString upd_bad_address_txt =
    QStringLiteral("Адрес сервера обновлений «%2» в файле настроек\n%1\n(группа [update_server], ключ address) "
                   "должен быть числовым IPv4- или IPv6-адресом, например 192.0.2.10: имена узлов не "
                   "используются.");
const QString upd_check_server_txt =
    QStringLiteral("\nПроверьте адрес и порт сервера обновлений в файле настроек\n%1\n(группа [update_server], "
                   "ключи address и port) и доступен ли сервер по сети.");
const QString upd_retry_txt =
    QStringLiteral("\nПовторите проверку позже. Если так будет снова, проверьте адрес и порт сервера обновлений в "
                   "файле настроек\n%1\n(группа [update_server]).");
const QString upd_check_title = QStringLiteral("Проверка обновлений");
const QString upd_downloading_txt =
    QStringLiteral("Идёт загрузка обновлений. Проверить их наличие можно, когда она закончится.");
const QString upd_no_answer_txt = QStringLiteral("Сервер обновлений не ответил на запрос (%1)");
const QString upd_no_result_txt = QStringLiteral("Клиент обновлений не вернул результат команды.");

// What keeps a command from starting before any connection: its title and text for the user.
struct S_UpdSettingsProblem {
    QString title;
    QString text;
};

// A text setting; QSettings reads an unquoted value with commas as a list.
QString upd_ini_text(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    return value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
}

QString upd_config_shown_path()
{
    return QDir::toNativeSeparators(QFileInfo(config_file_path()).absoluteFilePath());
}

std::wstring upd_work_folder(const QString& name)
{
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(name)).toStdWString();
}

// The client's settings for this program; false with the problem when the file names no usable server.
bool upd_read_settings(T_UPD_InitParams& params, S_UpdSettingsProblem& problem)
{
    QSettings settings(config_file_path(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(upd_server_group);
    const QString address = upd_ini_text(settings, upd_address_key).trimmed();
    if (address.isEmpty()) {
        problem = {msg_title, upd_no_server_txt.arg(upd_config_shown_path())};
        return false;
    }
    if (!Korvel::System::T_UPD_Client::IsAddressLiteral(address.toStdString())) {
        problem = {checker_err_title, upd_bad_address_txt.arg(upd_config_shown_path(), address)};
        return false;
    }
    bool port_ok = true;
    const unsigned port = settings.contains(upd_port_key)
                              ? upd_ini_text(settings, upd_port_key).trimmed().toUInt(&port_ok)
                              : upd_default_port;
    if (!port_ok || port == 0 || port > UINT16_MAX) {
        problem = {checker_err_title, upd_bad_port_txt.arg(upd_config_shown_path())};
        return false;
    }
    params.HelloSign = Korvel::System::C_UPD_DefHelloSign;
    if (settings.contains(upd_sign_key)) {
        static const QRegularExpression sign_form(QStringLiteral("^[0-9A-Fa-f]{16}$"));
        const QString sign = upd_ini_text(settings, upd_sign_key).trimmed();
        if (!sign_form.match(sign).hasMatch()) {
            problem = {checker_err_title, upd_bad_sign_txt.arg(upd_config_shown_path())};
            return false;
        }
        const QByteArray bytes = QByteArray::fromHex(sign.toLatin1());
        std::copy(bytes.begin(), bytes.end(), params.HelloSign.begin());
    }
    const QString ware_folder = upd_ini_text(settings, upd_ware_folder_key);
    params.Address = address.toStdString();
    params.Port = static_cast<uint16_t>(port);
    params.Login = upd_ini_text(settings, upd_login_key).toStdString();
    params.Password = upd_ini_text(settings, upd_password_key).toStdString();
    params.WareFolder =
        QDir::toNativeSeparators(ware_folder.isEmpty() ? QCoreApplication::applicationDirPath() : ware_folder)
            .toStdWString();
    return true;
}

// What failed and, where the user can do something about it, what to do. The box is titled "Ошибка" already.
QString upd_failure_text(const T_UPD_Result& result)
{
    if (result.CmdResult)
        return upd_no_answer_txt.arg(QString::fromStdWString(result.GetFrStr_ServerState()));
    const QString text = QString::fromStdWString(result.CmdError.GetFrStr());
    switch (result.CmdError.GetLastCode()) {
    case Korvel::System::C_ERC_CommonOpen:
        return text + upd_check_server_txt.arg(upd_config_shown_path());
    case Korvel::System::C_ERC_TimeOut:
        return text + upd_retry_txt.arg(upd_config_shown_path());
    default:
        return text;
    }
}
} // namespace

// ================= the timer =================

T_Checker::T_Checker(QObject* parent, bool timer_on, unsigned long long period)
    : QObject(parent)
    , period(period)
{
    if (timer_on)
        start_timer();
}

T_Checker::~T_Checker() = default;

void T_Checker::start_timer()
{
    timer.setInterval(static_cast<int>(std::min<unsigned long long>(period, INT_MAX)));
    connect(&timer, &QTimer::timeout, this, &T_Checker::check_timer_timeout, Qt::UniqueConnection);
    timer.start();
}

void T_Checker::finish_timer()
{
    timer.stop();
    disconnect(&timer, &QTimer::timeout, this, &T_Checker::check_timer_timeout);
}

void T_Checker::check_timer_timeout()
{
    run_check(C_CheckType_Timer);
}

bool T_Checker::run_check(E_CheckType type)
{
    requested_type = type;
    const bool taken = do_check();
    requested_type = C_CheckType_None;
    if (taken)
        check_type = type;
    return taken;
}

// ================= the checker =================

T_UpdatingChecker::T_UpdatingChecker(QMainWindow* main_window, QWidget* parent, Korvel::System::TLog* log,
                                     E_UpdatingCheckMode mode, unsigned long long period)
    : T_Checker(parent, mode != C_UpdCheckMode_Start && mode != C_UpdCheckMode_Never, period)
    , log(log)
    , parent(parent)
    , main_window(main_window)
    , own_log(std::make_shared<Korvel::System::TLog>(log, checker_log_pref))
    , progress(new T_ProgressWidget(parent, upd_progress_title))
{
    connect(progress, &T_ProgressWidget::cancel_clicked, this, &T_UpdatingChecker::progress_cancel_clicked);
    queue = new T_UpdBackFcnManager(this, log);
    connect(queue, &T_UpdBackFcnManager::cur_progress, this, &T_UpdatingChecker::progress_share);
    connect(queue, &T_UpdBackFcnManager::started, this, &T_UpdatingChecker::progress_started);
    connect(queue, &T_UpdBackFcnManager::finished, this, &T_UpdatingChecker::progress_finished);
    connect(queue, &T_UpdBackFcnManager::error, this, &T_UpdatingChecker::progress_error);
    result_retry.setInterval(result_retry_ms);
    connect(&result_retry, &QTimer::timeout, this, &T_UpdatingChecker::retry_result);
}

// The client goes first: it stops its worker, the only caller of the queue.
T_UpdatingChecker::~T_UpdatingChecker()
{
    client.reset();
    delete progress.data();
}

void T_UpdatingChecker::check(E_CheckType type)
{
    run_check(type);
}

bool T_UpdatingChecker::do_check()
{
    return start_command(C_Work_Check);
}

bool T_UpdatingChecker::download()
{
    return start_command(C_Work_Download);
}

bool T_UpdatingChecker::is_do_not_disturb(E_UpdatingCheckMode mode)
{
    return mode == C_UpdCheckMode_Never || static_cast<uint32_t>(mode) > C_UpdCheckMode_NotSet;
}

QString T_UpdatingChecker::get_check_type(E_CheckType type)
{
    switch (type) {
    case C_CheckType_Timer:
        return QStringLiteral("Автоматическая проверка по таймеру.");
    case C_CheckType_Explicit:
        return QStringLiteral("Явная проерка по запросу от пользователя.");
    case C_CheckType_Hidden:
        return QStringLiteral("Скрытая проверка, скорее всего вызвана сразу после запуска программы.");
    default:
        return QStringLiteral("Не знаю тип проверки.");
    }
}

// A later change to C_UpdCheckMode_NotSet leaves the timer as it is.
void T_UpdatingChecker::updating_mode_changed(E_UpdatingCheckMode mode)
{
    switch (mode) {
    case C_UpdCheckMode_Timer:
        check(C_CheckType_Timer);
        start_timer();
        break;
    case C_UpdCheckMode_Start:
    case C_UpdCheckMode_Never:
        finish_timer();
        break;
    case C_UpdCheckMode_NotSet:
        qDebug() << "Не выбран режим обновления приложения";
        break;
    default:
        break;
    }
}

bool T_UpdatingChecker::user_asked(E_WorkKind kind, E_CheckType type) const
{
    return kind == C_Work_Download || type == C_CheckType_Explicit;
}

bool T_UpdatingChecker::start_command(E_WorkKind kind)
{
    const bool download = kind == C_Work_Download;
    const bool tell = user_asked(kind, requested_type);
    if (busy)
        return join_running(kind, tell);
    T_UPD_InitParams params;
    S_UpdSettingsProblem problem;
    if (!upd_read_settings(params, problem)) {
        own_log->Mes(L"Проверка обновлений не проводится: "
                     + QString(problem.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdWString());
        if (tell)
            T_CommonFcns::post_msg(problem.title, problem.text);
        return false;
    }
    if (!init_client(params)) {
        if (download)
            qDebug() << "Не смог инициализирвоать клиента";
        return false;
    }
    busy = true;
    work = kind;
    cancel_asked = false;
    shown = false;
    // A cancel asked for after the last command ended must not end this one.
    T_UpdBackFcnManager::set_cancel(false);
    qDebug() << (download ? "Инициирую процесс скачивания файлов..." : "Начинаю проверку наличия обновлений ");
    TError error;
    const bool started = client->CheckUpdates(error, download, &T_UpdBackFcnManager::upd_back_fcn, queue);
    qDebug() << (download ? "Метод вернул: " : "Метод проверки соединений вернул ") << (started ? 1 : 0);
    if ((!started || error.IsError()) && tell)
        T_CommonFcns::post_msg(checker_err_title, QString::fromStdWString(error.GetFrStr()));
    if (!started)
        finish();
    else if (tell)
        show_progress(kind);
    return started;
}

bool T_UpdatingChecker::init_client(const T_UPD_InitParams& settings)
{
    client.reset();
    T_UPD_InitParams params = settings;
    params.TO_Connect = upd_connect_timeout_ms;
    params.TO_Read = upd_read_timeout_ms;
    params.Log = log;
    params.LogLevel = upd_log_level;
    params.Ware_ID = Korvel::System::C_SoftWare_OvraMeter;
    params.Ware_OS = Korvel::System::C_UPD_OS_LinuxAstra;
    params.NewFolder = upd_work_folder(src_name);
    params.UpdWorkFolder = upd_work_folder(upd_work_path);
    auto made = std::make_unique<Korvel::System::T_UPD_Client>();
    TError error;
    if (!made->Init(error, params)) {
        qDebug() << "Ошибка инициализации клиента СО" << QString::fromStdWString(error.GetFrStr());
        return false;
    }
    client = std::move(made);
    qDebug() << "Клиент CO успешно иницииализирован";
    return true;
}

// The user's check takes a running check over: its outcome is told to the user, who sees it run and can cancel
// it. Asked while a cancelled command winds down, it starts once that has ended, shown as running from now. The
// user's check during a download is told to wait for it. Any other request is refused, and the running command
// keeps its kind.
bool T_UpdatingChecker::join_running(E_WorkKind kind, bool tell)
{
    const bool users_check = kind == C_Work_Check && tell;
    if (users_check && cancel_asked) {
        qDebug() << "Отменённая команда завершается, проверка начнётся следом";
        check_waits = true;
        show_progress(C_Work_Check);
        return false;
    }
    if (users_check && work == C_Work_Check) {
        qDebug() << "Проверка уже идёт, её результат будет показан";
        show_progress(C_Work_Check);
        return true;
    }
    qDebug() << "Клиент занят";
    if (kind == C_Work_Download)
        qDebug() << "Не смог инициализирвоать клиента";
    else if (tell && work == C_Work_Download)
        T_CommonFcns::post_msg(msg_title, upd_downloading_txt);
    return false;
}

// A download shows its share of the bytes once it knows their size; until then, and through a check, the bar
// only says that it runs.
void T_UpdatingChecker::show_progress(E_WorkKind kind)
{
    if (!progress)
        return;
    shown = true;
    progress->set_title(kind == C_Work_Download ? upd_progress_title : upd_check_title);
    if (!progress->isVisible())
        progress->show(C_WidgetPos_Center);
    progress->set_busy();
}

// The client reports 1 once connected and 100 at its end, whatever the command: only a download's share of its
// bytes in between is a share to show.
void T_UpdatingChecker::progress_share(int value)
{
    if (progress && work == C_Work_Download && !check_waits && value > 1 && value < 100)
        progress->redraw(value);
}

// The progress window of the user's command is up from its start already.
void T_UpdatingChecker::progress_started()
{
    qDebug() << "Команда обновления начата";
}

void T_UpdatingChecker::progress_finished()
{
    command_ended();
}

void T_UpdatingChecker::progress_error()
{
    command_ended();
}

void T_UpdatingChecker::progress_cancel_clicked()
{
    T_UpdBackFcnManager::set_cancel(true);
    cancel_asked = busy;
    check_waits = false;
    shown = false;
    emit cancel_clicked();
}

// The worker reports its end just before it has finished: a result not there yet is asked for again on the
// next drain ticks, for a while.
void T_UpdatingChecker::command_ended()
{
    if (!busy) {
        qDebug() << "Конец команды обновления без команды";
        return;
    }
    if (check_result()) {
        result_retry.stop();
        finish();
        return;
    }
    if (!result_retry.isActive()) {
        result_deadline.setRemainingTime(result_wait_ms);
        result_retry.start();
    }
}

void T_UpdatingChecker::retry_result()
{
    if (check_result()) {
        result_retry.stop();
        finish();
    } else if (result_deadline.hasExpired()) {
        result_retry.stop();
        give_up();
        finish();
    }
}

bool T_UpdatingChecker::check_result()
{
    if (!client) {
        qDebug() << "Клиент СО не инициализирвоан";
        return true;
    }
    TError error;
    T_UPD_Result result;
    if (!client->GetResult(error, result)) {
        qDebug() << "Результаты проверки не вывожу - т.к. они отсутствуют";
        return false;
    }
    qDebug() << "Имеются результаты проверки наличия обновлений";
    last_result = result;
    deliver(result);
    check_type = C_CheckType_None;
    return true;
}

// Only an answer of the server counts as one: a failure, a busy server or a farewell is never "no updates",
// and a failed download is never ready for installing.
void T_UpdatingChecker::deliver(const T_UPD_Result& result)
{
    const bool answered = result.CmdResult && result.ServerState == Korvel::System::C_ServSt_Running;
    const bool tell = user_asked(work, check_type) && !cancel_asked;
    if (!answered) {
        own_log->Mes(L"Команда обновления не выполнена: " + upd_failure_text(result).toStdWString());
        if (tell)
            T_CommonFcns::post_msg(checker_err_title, upd_failure_text(result));
    }
    switch (work) {
    case C_Work_Check:
        if (answered)
            emit has_check_result(result.WareState, result.NewFilesQuantity, check_type);
        break;
    case C_Work_Download:
        emit has_download_result(result.WareState, answered ? result.NewFilesQuantity : 0);
        break;
    default:
        qDebug() << "Причина работы клиента обновления ПО не приводится ни к проверке, ни к скачиванию ";
        break;
    }
}

void T_UpdatingChecker::give_up()
{
    own_log->Mes(upd_no_result_txt.toStdWString());
    if (user_asked(work, check_type))
        T_CommonFcns::post_msg(checker_err_title, upd_no_result_txt);
    if (work == C_Work_Download)
        emit has_download_result(Korvel::System::C_WareSt_Unknown, 0);
    check_type = C_CheckType_None;
}

// The progress window goes with the command, whichever way it ended; a user's check that waited for it starts
// once the ended command's signals are handled.
void T_UpdatingChecker::finish()
{
    busy = false;
    work = C_Work_Idle;
    if (shown && progress)
        progress->hide();
    shown = false;
    if (check_waits) {
        check_waits = false;
        QTimer::singleShot(0, this, [this] { check(C_CheckType_Explicit); });
    }
}

} // namespace Korvel::GUI
