#pragma once

#include "common/t_popupwidget.h"
#include "pages/update/t_updateinstaller.h"
#include "pages/update/t_updatingchecker.h"
#include "zr_log.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QMainWindow;
class QWidget;

namespace Korvel::GUI {

class T_UpdatingMenu;

// Ties the update menu, the update checker and the two popups together: it tells the user what a check
// found, downloads a new version on request with the main window hidden, and names the folder of the
// download once it is there. Nothing downloaded is run or installed (see T_UpdateInstaller), so the program
// never quits for an update. GUI thread only.
class T_UpdateManager : public QObject {
    Q_OBJECT

public:
    // A child of the parent widget; the popups are the parent's. Without a menu there is no checker, and
    // nothing is checked or downloaded.
    T_UpdateManager(QMainWindow* main_window, QWidget* parent, T_UpdatingMenu* menu, const QString& program,
                    Korvel::System::TLog* log);
    ~T_UpdateManager() override;

    // Asks the checker for a check of that kind, unless the menu's mode is "Не уведомлять".
    void check(T_Checker::E_CheckType type);

    T_UpdatingChecker* get_checker() const { return checker.data(); }
    T_PopupWidget* get_corner_popup() const { return corner_popup.data(); }
    T_PopupWidget* get_central_popup() const { return central_popup.data(); }

signals:
    // The program is about to quit for an update. Nothing installs an update here, so it is never emitted;
    // the main window still listens.
    void finishing();

public slots:
    // The corner popup of a timer or start-up check, the central popup of the user's check.
    void has_auto_updating(bool available);
    void has_updating(bool available);
    // Hides the main window and downloads the new version.
    void update();
    void explicit_check();
    // After the user's Yes in the menu: names the folder of the kept version.
    void roll_back();
    // The central popup's "Обновить".
    void ok_clicked();
    void hide_all_popup();
    void has_check_result(Korvel::System::E_UPD_WareState state, uint32_t count,
                          Korvel::GUI::T_Checker::E_CheckType type);
    void has_download_result(Korvel::System::E_UPD_WareState state, uint32_t count);
    // The user cancelled the download.
    void cancel_clicked();

private:
    // Writes the download's entries to the debug output.
    void preparation() const;
    void show_main_window() const;

    QPointer<T_UpdatingChecker> checker;
    QMainWindow* main_window;
    T_UpdatingMenu* menu;
    QPointer<T_PopupWidget> corner_popup;
    QPointer<T_PopupWidget> central_popup;
    QString program;
    // Relative to the work folder.
    QString src_path;
    QString buf_path;
    T_UpdateInstaller installer;
};

} // namespace Korvel::GUI
