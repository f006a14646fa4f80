/*
 * Shows the byte progress of one owner's running script. start binds the widget to an owner and
 * starts a poll timer, and redraw reads the owner's busy state and exchange statistics on each
 * tick. finish hides the widget and stops polling, whether called directly or when the owner is
 * destroyed. The cancel button only emits cancel_has_state; acting on it is left to the receiver.
 */
#include "bridge/t_scriptprogresswidget.h"

#include "common/gui_constants.h"
#include "bridge/t_elmetermanager.h"
#include "common/t_iconkeeper.h"
#include "ui_t_scriptprogresswidget.h"

#include <QDebug>

#include <algorithm>
#include <climits>

namespace Korvel::GUI {

namespace {
// The bar takes an int; a count beyond it is beyond the bar's range anyway.
int bar_value(uint64_t count)
{
    // Example: 5,000,000,000 bytes becomes INT_MAX, 2,147,483,647.
    return static_cast<int>(std::min<uint64_t>(count, INT_MAX));
}
} // namespace

T_ScriptProgressWidget::T_ScriptProgressWidget(QWidget* parent)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_ScriptProgressWidget>())
{
    form->setupUi(this);
    form->progress_bar->setMinimum(0);
    timer.setInterval(poll_interval_ms);
    connect(&timer, &QTimer::timeout, this, &T_ScriptProgressWidget::redraw);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_ScriptProgressWidget::cancel_button_clicked);
    hide();
}

T_ScriptProgressWidget::~T_ScriptProgressWidget() = default;

void T_ScriptProgressWidget::start(T_ElmeterManager* owner)
{
    if (owner == nullptr) {
        qDebug() << "Не могу получить данные о прогрессе скрипта. Переданный менеджер соединений nullptr";
        return;
    }
    // Drops the destroyed link to an earlier owner, whose end would otherwise hide the widget
    // while it shows this one.
    disconnect(manager_gone);
    manager = owner;
    // Cached so current_name still has a name after the owner is gone.
    unit_name = owner->unit_name;
    manager_gone = connect(owner, &QObject::destroyed, this, &T_ScriptProgressWidget::finish);
    form->progress_bar->setMaximum(bar_maximum);
    show();
    start_timer();
}

void T_ScriptProgressWidget::finish()
{
    hide();
    finish_timer();
}

void T_ScriptProgressWidget::start_timer()
{
    timer.start();
}

void T_ScriptProgressWidget::finish_timer()
{
    timer.stop();
}

QString T_ScriptProgressWidget::current_name()
{
    if (manager)
        unit_name = manager->unit_name;
    return unit_name;
}

void T_ScriptProgressWidget::redraw()
{
    if (!manager)
        return;
    current_name();
    // Hiding here leaves the timer running, so a later run on the same owner shows the widget
    // again.
    if (!manager->is_busy()) {
        hide();
        form->progress_bar->setValue(0);
        return;
    }
    show();
    form->cancel_button->setIcon(T_IconKeeper::close_icon);
    Korvel::Elmeter::T_MeterExchangeStatistic::T_StatElementCommon stat;
    // Without statistics the bar and label keep their last values.
    if (!manager->get_statistic(stat))
        return;

    const uint64_t sent = stat.BytesSendCurrent;
    const uint64_t received = stat.BytesReceiveCurrent;
    // Received bytes take precedence: with 120 sent and 40 received, the bar shows 40.
    if (received > 0) {
        // A count beyond the bar's maximum leaves the bar where it was.
        form->progress_bar->setValue(bar_value(received));
        QString text = progress_recv + QString::number(received);
        if (sent == 0)
            text = progress_send + QString::number(sent) + QLatin1Char(' ') + text;
        form->progress_label->setText(text);
    } else if (sent > 0) {
        form->progress_bar->setValue(bar_value(sent));
        form->progress_label->setText(progress_send + QString::number(sent));
    } else {
        // With nothing sent or received the bar is zeroed and the label is kept.
        form->progress_bar->setValue(0);
    }
}

void T_ScriptProgressWidget::cancel_button_clicked()
{
    emit cancel_has_state(current_name(), true, this);
}

} // namespace Korvel::GUI
