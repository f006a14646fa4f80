#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class T_ScriptProgressWidget;
}

namespace Korvel::GUI {

class T_ElmeterManager;

// The main window's strip for the running script of one unit: the bytes its engine has sent or received
// since the script started, polled once a second, and a button that asks to cancel the script.
//
// The watched owner is held by a guarded pointer: when it goes, the strip hides and stops polling, and its
// button still names the unit as it was last known.
class T_ScriptProgressWidget : public QWidget {
    Q_OBJECT

public:
    explicit T_ScriptProgressWidget(QWidget* parent);
    ~T_ScriptProgressWidget() override;

    // Watches the owner: shows the strip and polls from now on. A null owner changes nothing.
    void start(T_ElmeterManager* manager);
    // Hides the strip and stops polling; the owner and the name stay.
    void finish();

signals:
    void cancel_has_state(const QString& name, bool cansel_state, QWidget* widget);

public slots:
    void start_timer();
    void finish_timer();
    void redraw();
    void cancel_button_clicked();

private:
    // The owner's current name while it lives, else the last one seen.
    QString current_name();

    static constexpr int poll_interval_ms = 1000;
    static constexpr int bar_maximum = 200;

    std::unique_ptr<Ui::T_ScriptProgressWidget> form;
    QTimer timer;
    QPointer<T_ElmeterManager> manager;
    QString unit_name;
    QMetaObject::Connection manager_gone;
};

} // namespace Korvel::GUI
