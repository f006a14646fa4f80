#pragma once

#include "pages/update/t_updatingmenu.h"
#include "zr_update_classes.h"
#include "zr_update_params.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>

class QMainWindow;
class QWidget;

namespace Korvel::System {
class TLog;
class T_UPD_Client;
} // namespace Korvel::System

namespace Korvel::GUI {

class T_ProgressWidget;
class T_UpdBackFcnManager;

// The periodic timer of the update checks and the kind of the check under way.
class T_Checker : public QObject {
    Q_OBJECT

public:
    enum E_CheckType : int32_t {
        C_CheckType_Timer = 0,
        C_CheckType_Explicit = 1, // asked by the user from the menu
        C_CheckType_Hidden = 2,   // the check right after the program has started
        C_CheckType_None = 3,
    };

    // With timer_on the timer runs at once: the first periodic check comes one period (ms) later.
    T_Checker(QObject* parent, bool timer_on, unsigned long long period);
    ~T_Checker() override;

    // Starts a check of that kind.
    virtual void check(T_Checker::E_CheckType type) = 0;
    // Starts a check; true when the client took the command.
    virtual bool do_check() = 0;

    void start_timer();
    void finish_timer();
    bool is_timer_active() const { return timer.isActive(); }
    // The kind of the running check; C_CheckType_None when none runs or its result was delivered.
    E_CheckType get_current_type() const { return check_type; }

public slots:
    // A periodic check.
    virtual void check_timer_timeout();

protected:
    // Starts a check of that kind through do_check; the kind becomes the current one only when the check
    // was taken, so a request refused while a check runs never relabels that check.
    bool run_check(E_CheckType type);

    QTimer timer;
    unsigned long long period;
    E_CheckType check_type = C_CheckType_None;
    // The kind being started, while do_check runs.
    E_CheckType requested_type = C_CheckType_None;
};

// Runs the update checks and downloads: a fresh update client per command, its reports through the update
// call-back queue, a progress window during a download, and the outcome handed on by signal once the
// command has ended. The server and the client's login come from "config.cfg", group "update_server".
//
// A failed check the user asked for, and a failed download, are told in a box "Ошибка" (never as "no
// updates"); a failed periodic or start-up check stays silent. The user's check always answers: asked while a
// check runs, it takes that check over; asked while a cancelled command winds down, it starts once that has ended.
// While the user's check or download runs, the progress window shows it and can cancel it; it is hidden when the
// command ends, whatever the road. Everything runs on the GUI thread.
class T_UpdatingChecker : public T_Checker {
    Q_OBJECT

public:
    // The check period of the program: four days.
    static constexpr unsigned long long check_period_ms = 345600000ULL;

    // The timer runs unless the mode is C_UpdCheckMode_Start or C_UpdCheckMode_Never. The main window is
    // kept for the owner; the progress window is a child of the parent.
    T_UpdatingChecker(QMainWindow* main_window, QWidget* parent, Korvel::System::TLog* log,
                      Korvel::GUI::E_UpdatingCheckMode mode, unsigned long long period);
    ~T_UpdatingChecker() override;

    void check(T_Checker::E_CheckType type) override;
    bool do_check() override;
    // A check that downloads the new files into "new" under the work folder, with the progress window.
    bool download();

    static bool is_do_not_disturb(Korvel::GUI::E_UpdatingCheckMode mode);
    static QString get_check_type(T_Checker::E_CheckType type);

    // True from the start of a command until its outcome was handed on.
    bool is_busy() const { return busy; }
    // The outcome of the last command that ended.
    const Korvel::System::T_UPD_Result& get_last_result() const { return last_result; }
    QMainWindow* get_main_window() const { return main_window; }

    // How long the end of a command waits for its result when the end was reported first (tests shorten it).
    int result_wait_ms = 5000;

signals:
    // A check has ended with an answer of the server: the ware state, the number of new files and the kind.
    void has_check_result(Korvel::System::E_UPD_WareState state, uint32_t count,
                          Korvel::GUI::T_Checker::E_CheckType type);
    // A download has ended, also a failed or cancelled one: the count is then 0.
    void has_download_result(Korvel::System::E_UPD_WareState state, uint32_t count);
    // The user cancelled the download in the progress window.
    void cancel_clicked();

public slots:
    void updating_mode_changed(Korvel::GUI::E_UpdatingCheckMode mode);
    void progress_finished();
    void progress_started();
    void progress_error();
    void progress_cancel_clicked();
    // A share of the download from the update queue.
    void progress_share(int value);

private:
    enum E_WorkKind : int32_t {
        C_Work_Check = 0,
        C_Work_Download = 1,
        C_Work_Idle = 2,
    };

    Korvel::System::TLog* log;
    QWidget* parent;
    QMainWindow* main_window;
    // The checker's own lines in the application log.
    std::shared_ptr<Korvel::System::TLog> own_log;
    T_UpdBackFcnManager* queue; // a child
    std::unique_ptr<Korvel::System::T_UPD_Client> client;
    bool busy = false;
    E_WorkKind work = C_Work_Idle;
    // A child of the parent when there is one, so it is deleted here unless the parent went first.
    QPointer<T_ProgressWidget> progress;
    // The user cancelled the running command.
    bool cancel_asked = false;
    // The progress window shows the running command.
    bool shown = false;
    // The user's check asked for while a cancelled command winds down; it starts once that has ended.
    bool check_waits = false;
    // Asks again for a result that was not ready when the end was reported.
    QTimer result_retry;
    QDeadlineTimer result_deadline;
    Korvel::System::T_UPD_Result last_result;

    bool start_command(E_WorkKind kind);
    bool join_running(E_WorkKind kind, bool tell);
    void show_progress(E_WorkKind kind);
    bool init_client(const Korvel::System::T_UPD_InitParams& params);
    // Whether the outcome of the command being started or run is told to the user.
    bool user_asked(E_WorkKind kind, E_CheckType type) const;
    void command_ended();
    void retry_result();
    // True when the result was taken (or there is no client to wait for).
    bool check_result();
    void deliver(const Korvel::System::T_UPD_Result& result);
    void give_up();
    void finish();
};

} // namespace Korvel::GUI
