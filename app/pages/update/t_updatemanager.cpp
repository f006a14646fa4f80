/*
 * Ties the update menu, a checker, two popups and the installer together. With a menu, the
 * constructor creates the checker and wires menu actions, checker results and popup OK buttons to
 * this object's slots; without one, no checker exists and check, explicit_check and update do
 * nothing. Timer and hidden checks may raise the corner popup, while explicit checks raise the
 * modal central one. Accepting an update hides the main window and starts a download; its result
 * or a cancel shows the window again, and a ready download posts the installer's notice.
 */
#include "pages/update/t_updatemanager.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_popupwidget.h"
#include "pages/update/t_updatingmenu.h"

#include <QDebug>
#include <QDir>
#include <QMainWindow>
#include <QWidget>

namespace Korvel::GUI {

namespace {
const QString upd_widget_has_upd_txt = QStringLiteral("Доступно обновление для ");
const QString upd_widget_has_not_upd_txt = QStringLiteral("Обновления отсутствуют");
const QString upd_widget_question = QStringLiteral("Обновить приложение?");
const QString upd_widget_update_button_txt = QStringLiteral("Обновить");
const QString upd_widget_ok_button_txt = QStringLiteral("ОК");
const QString upd_man_busy_txt =
    QStringLiteral("Идёт проверка обновлений. Повторите загрузку, когда она закончится.");
// Passed to the corner popup as its last argument (60000 ms, one minute); the central popup gets
// 0.
constexpr unsigned long long corner_popup_ms = 60000;
} // namespace

// Members are initialised in declaration order, so src_path and buf_path must be declared before
// installer, which copies them; buf_path is empty when there is no menu.
T_UpdateManager::T_UpdateManager(QMainWindow* main_window, QWidget* parent, T_UpdatingMenu* menu,
                                 const QString& program, Korvel::System::TLog* log)
    : QObject(parent)
    , main_window(main_window)
    , menu(menu)
    , corner_popup(new T_PopupWidget(parent, upd_widget_has_upd_txt + program, upd_widget_question,
                                     upd_widget_update_button_txt, true, corner_popup_ms))
    , central_popup(new T_PopupWidget(parent, upd_widget_has_not_upd_txt, QString(), upd_widget_ok_button_txt,
                                      false, 0))
    , program(program)
    , src_path(QStringLiteral(".") + QDir::separator() + src_name)
    , buf_path(menu ? QStringLiteral(".") + QDir::separator() + menu->get_buffer_name() : QString())
    , installer(src_path, buf_path)
{
    corner_popup->setObjectName(QStringLiteral("corner_popup"));
    central_popup->setObjectName(QStringLiteral("central_popup"));
    // Without a menu nothing is connected and checker stays null.
    if (menu) {
        checker = new T_UpdatingChecker(main_window, parent, log, menu->get_mode(),
                                        T_UpdatingChecker::check_period_ms);
        connect(menu, &T_UpdatingMenu::update, checker, &T_UpdatingChecker::updating_mode_changed);
        connect(menu, &T_UpdatingMenu::check, this, &T_UpdateManager::explicit_check);
        connect(menu, &T_UpdatingMenu::roll_back, this, &T_UpdateManager::roll_back);
        connect(checker, &T_UpdatingChecker::has_check_result, this, &T_UpdateManager::has_check_result);
        connect(checker, &T_UpdatingChecker::has_download_result, this, &T_UpdateManager::has_download_result);
        connect(checker, &T_UpdatingChecker::cancel_clicked, this, &T_UpdateManager::cancel_clicked);
        // The corner popup's OK calls update directly; the central one goes through ok_clicked,
        // which does the same.
        connect(corner_popup, &T_PopupWidget::ok_clicked, this, &T_UpdateManager::update);
        connect(central_popup, &T_PopupWidget::ok_clicked, this, &T_UpdateManager::ok_clicked);
    }
    qDebug() << "cur path: " << QStringLiteral(".") + QDir::separator();
    qDebug() << "src path: " << src_path;
    qDebug() << "buf path: " << buf_path;
}

// The checker goes first: it stops the client's worker. The popups go unless their parent went before.
T_UpdateManager::~T_UpdateManager()
{
    delete checker.data();
    delete central_popup.data();
    delete corner_popup.data();
}

void T_UpdateManager::check(T_Checker::E_CheckType type)
{
    // Background checks are skipped in do-not-disturb mode, whereas explicit_check at 288 ignores
    // the mode and needs no menu.
    if (menu && checker && !T_UpdatingChecker::is_do_not_disturb(menu->get_mode()))
        checker->check(type);
}

void T_UpdateManager::explicit_check()
{
    if (checker)
        checker->check(T_Checker::C_CheckType_Explicit);
}

void T_UpdateManager::has_check_result(Korvel::System::E_UPD_WareState state, uint32_t count,
                                       T_Checker::E_CheckType type)
{
    // Both conditions are needed: a supported state with a count of 0 is reported as "no updates".
    const bool available = state == Korvel::System::C_WareSt_Supported && count != 0;
    qDebug() << "Тип производимой проверки: " << T_UpdatingChecker::get_check_type(type);
    qDebug() << "Кол-во файлов, доступных для обновления: " << count << " rez is " << static_cast<int>(state);
    switch (type) {
    case T_Checker::C_CheckType_Timer:
    case T_Checker::C_CheckType_Hidden:
        has_auto_updating(available);
        break;
    case T_Checker::C_CheckType_Explicit:
        has_updating(available);
        break;
    // Any other check type leaves the popups untouched.
    default:
        break;
    }
}

void T_UpdateManager::has_auto_updating(bool available)
{
    // The gates run in this order; each failure only logs and shows nothing.
    if (!available) {
        qDebug() << "Обновлений нет";
        return;
    }
    if (!menu) {
        qDebug() << "Переданный указатель на меню обновления nullptr";
        return;
    }
    if (!corner_popup) {
        qDebug() << "Не создан объект углового всплывающего окна";
        return;
    }
    if (T_UpdatingChecker::is_do_not_disturb(menu->get_mode())) {
        qDebug() << "Имеется обновление, но уведомления об обновлении отключены пользователем";
        return;
    }
    corner_popup->show(C_WidgetPos_BottomRight);
}

void T_UpdateManager::has_updating(bool available)
{
    if (!central_popup)
        return;
    // The same popup is reused, so its text and buttons are reset on every explicit check.
    if (available)
        central_popup->set_text(upd_widget_has_upd_txt + program, upd_widget_question, upd_widget_update_button_txt);
    else
        central_popup->set_text(upd_widget_has_not_upd_txt, QString(), upd_widget_ok_button_txt);
    // True exactly when nothing is available.
    central_popup->ok_only_closes = !available;
    central_popup->set_modal(true);
    qDebug() << "Вывожу на экран центральный pop-диалог";
    // Only one popup shows at a time: an open corner popup yields to the central one.
    if (corner_popup && corner_popup->is_shown)
        corner_popup->close();
    central_popup->show(C_WidgetPos_ParentCenter);
}

void T_UpdateManager::update()
{
    if (!checker)
        return;
    // While a check runs the download is refused with a posted message and the main window stays
    // visible.
    if (checker->is_busy()) {
        T_CommonFcns::post_msg(msg_title, upd_man_busy_txt);
        return;
    }
    // The window stays hidden until has_download_result or cancel_clicked shows it again; a
    // download that fails to start shows it at once.
    if (main_window)
        main_window->setVisible(false);
    if (!checker->download())
        show_main_window();
}

void T_UpdateManager::ok_clicked()
{
    update();
}

void T_UpdateManager::has_download_result(Korvel::System::E_UPD_WareState state, uint32_t count)
{
    // Same rule as at 295: a supported state with a count of 0 counts as not ready.
    const bool ready = state == Korvel::System::C_WareSt_Supported && count != 0;
    qDebug() << "Кол-во файлов, доступных для обновления: " << count << " rez is " << static_cast<int>(state);
    // The window comes back first: a box closed while no window shows would end the program.
    show_main_window();
    if (!ready) {
        qDebug() << "ПО не поддерживается или кол-во скаченных файлов не больше 0 ";
        return;
    }
    // Only lists the download folder to the debug log; nothing is moved.
    preparation();
    const T_UpdateInstaller::S_Notice notice = installer.install();
    // Taken inside the update queue's drain, where no modal box may open.
    T_CommonFcns::post_msg(notice.title, notice.text);
}

// The client leaves the folder of the last whole download as it was.
void T_UpdateManager::cancel_clicked()
{
    show_main_window();
}

void T_UpdateManager::roll_back()
{
    const T_UpdateInstaller::S_Notice notice = installer.roll_back();
    // Unlike the download notice, this box is shown modally with exec_msg, since it comes from a
    // menu action.
    T_CommonFcns::exec_msg(notice.title, notice.text);
}

void T_UpdateManager::hide_all_popup()
{
    if (central_popup)
        central_popup->close();
    if (corner_popup)
        corner_popup->close();
}

void T_UpdateManager::preparation() const
{
    qDebug() << "Вывожу директорию new после скачивания файлов: ";
    // Uses the same entry flags as the installer's emptiness check, so the log shows exactly what
    // counted.
    for (const QString& entry : QDir(src_path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                             | QDir::System,
                                                         QDir::Unsorted))
        qDebug() << entry;
}

void T_UpdateManager::show_main_window() const
{
    // A null main window is ignored, so the manager works without one.
    if (main_window)
        main_window->setVisible(true);
}

} // namespace Korvel::GUI
