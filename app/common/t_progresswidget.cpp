/*
 * A floating progress window. redraw moves the bar, and set_busy switches it to a busy indicator.
 * The cancel and close buttons both emit cancel_clicked and hide the window. show sizes the cancel
 * button, places the window on its parent's screen and starts the bar at 0.
 */
#include "common/t_progresswidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "ui_t_progresswidget.h"

#include <QDebug>

namespace Korvel::GUI {

namespace {
constexpr int full = 100;
} // namespace

T_ProgressWidget::T_ProgressWidget(QWidget* parent, const QString& title)
    : T_RoundWidget(parent)
    , form(std::make_unique<Ui::T_ProgressWidget>())
{
    form->setupUi(this);
    setWindowTitle(QString());
    form->title_label->setText(title);
    paint_close_button(form->close_button);
    paint_min_button(form->minimized_button);
    form->progress_bar->setMinimum(0);
    form->cancel_button->setStyleSheet(QStringLiteral("border-radius: %1px; background-color: %2; color: white")
                                           .arg(QString::number(korvel_standard_radius), korvel_orange_color.name()));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    connect(form->close_button, &QPushButton::clicked, this, &T_ProgressWidget::close_button_clicked);
    connect(form->minimized_button, &QPushButton::clicked, this, &T_ProgressWidget::minimized_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_ProgressWidget::cancel_button_clicked);
}

T_ProgressWidget::~T_ProgressWidget()
{
    qDebug() << "~T_ProgressWidget()";
}

int T_ProgressWidget::value() const
{
    return form->progress_bar->value();
}

void T_ProgressWidget::set_title(const QString& title)
{
    form->title_label->setText(title);
}

void T_ProgressWidget::set_busy()
{
    form->progress_bar->setRange(0, 0);
}

bool T_ProgressWidget::is_busy() const
{
    return form->progress_bar->maximum() == 0;
}

void T_ProgressWidget::show(E_WidgetPosition position)
{
    // The form's button width suits a smaller font than many desktops and designs have; a cut "Отменить"
    // hides what the button does.
    form->cancel_button->ensurePolished();
    // The ensurePolished call above applies the style first, so the hint counts the font the
    // button will really use.
    const int wanted = form->cancel_button->sizeHint().width();
    // A maximum below the hint would clamp the width again, so both are checked; setFixedWidth
    // raises minimum and maximum together.
    if (form->cancel_button->width() < wanted || form->cancel_button->maximumWidth() < wanted)
        form->cancel_button->setFixedWidth(wanted);
    N_WidgetManager::set_geometry(this, position, parent_widget);
    form->progress_bar->setValue(0);
    QWidget::show();
}

void T_ProgressWidget::hide()
{
    if (!isHidden())
        QWidget::hide();
}

void T_ProgressWidget::redraw(int val)
{
    if (val == full) {
        emit finished();
        val = 0;
    }
    // Setting the maximum on every call ends the busy range 0..0 that set_busy left: after
    // set_busy, redraw(40) shows 40 of 100.
    form->progress_bar->setMaximum(full);
    form->progress_bar->setValue(val);
}

void T_ProgressWidget::cancel_button_clicked()
{
    T_CommonFcns::write_to_file(debug_app_file_name, QStringLiteral("Нажата кнопка отменить скачивание обновлений."));
    emit cancel_clicked();
    // The signal goes out first, while the window is still visible; hide then skips a window that
    // is already hidden.
    hide();
}

void T_ProgressWidget::close_button_clicked()
{
    // Closing the window goes the same way, so it also cancels and is logged as a cancel.
    cancel_button_clicked();
}

void T_ProgressWidget::minimized_button_clicked()
{
    showMinimized();
}

} // namespace Korvel::GUI
