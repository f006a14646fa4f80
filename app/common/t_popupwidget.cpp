/*
 * Shows a floating notice built from the generated form and placed by the round-widget base. With
 * fading, show starts a one-second fade-in through the opacity property and starts the display
 * timer at the same time. The timer's timeout starts the fade-out. The animation's finished signal
 * calls hide, which only hides once opacity has reached 0. Without fading the popup stays until
 * close, the close button or OK hides it, and is_shown follows each of these paths.
 */
#include "common/t_popupwidget.h"

#include "common/gui_constants.h"
#include "ui_t_popupwidget.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace Korvel::GUI {

namespace {
constexpr int shade_alpha = 180;
constexpr int shade_margin = 5;

// The fading popup's style: the group box lets the painted shade show through, and the buttons are
// orange, with other shades for hover, disabled and pressed.
QString fading_style()
{
    const QString radius = QString::number(korvel_standard_radius);
    return QStringLiteral("QGroupBox          {background-color: transparent;}")
           + QStringLiteral("QPushButton        {border-radius: %1px; background-color: %2; color: white; "
                            "border-style: none;}")
                 .arg(radius, korvel_orange_color.name())
           + QStringLiteral("QPushButton:hover    {background-color: %1;}").arg(korvel_rich_orange_color.name())
           + QStringLiteral("QPushButton:!enabled {background-color: %1;}").arg(korvel_pure_orange_color.name())
           + QStringLiteral("QPushButton:pressed  {background-color: %1; border-style: inset; "
                            "border-width: 1px 2px 2px 1px; border-color: %2;}")
                 .arg(korvel_shadow_orange_color.name(), korvel_rich_orange_color.name());
}
} // namespace

T_PopupWidget::T_PopupWidget(QWidget* parent, const QString& text, const QString& question, const QString& ok_text,
                             bool fading, unsigned long long display_ms)
    : T_RoundWidget(parent)
    , form(std::make_unique<Ui::T_PopupWidget>())
    , fading(fading)
    , display_ms(display_ms)
{
    form->setupUi(this);
    // Taken right after setupUi, before fit_texts ever fixes the width, so it keeps the form's own
    // least width and a shorter text later can shrink the popup back to it.
    form_width = minimumWidth();
    set_text(text, question, ok_text);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    paint_close_button(form->close_button);
    // Longer times than a timer can hold wait as long as it can.
    timer.setInterval(static_cast<int>(std::min<unsigned long long>(display_ms, std::numeric_limits<int>::max())));

    // A translucent background leaves only the shaded rectangle of paintEvent visible, and showing
    // without activating leaves the focus where it was.
    if (fading) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        connect(&timer, &QTimer::timeout, this, &T_PopupWidget::hide_animation);
        animation.setTargetObject(this);
        animation.setPropertyName("opacity");
        connect(&animation, &QPropertyAnimation::finished, this, &T_PopupWidget::hide);
        setStyleSheet(fading_style());
    }
    connect(form->close_button, &QPushButton::clicked, this, &T_PopupWidget::close_button_clicked);
    connect(form->ok_button, &QPushButton::clicked, this, &T_PopupWidget::ok_button_clicked);
}

T_PopupWidget::~T_PopupWidget()
{
    qDebug() << "~T_PopupDialog()";
}

void T_PopupWidget::set_text(const QString& text, const QString& question, const QString& ok_text)
{
    form->txt_label->setText(text);
    form->question_label->setText(question);
    form->ok_button->setText(ok_text);
}

void T_PopupWidget::start_timer()
{
    timer.start();
}

void T_PopupWidget::finish_timer()
{
    timer.stop();
}

void T_PopupWidget::set_opacity(float value)
{
    opacity = value;
    setWindowOpacity(value);
    emit opacity_changed();
}

void T_PopupWidget::show(E_WidgetPosition position)
{
    // Stopping a running fade and setting opacity 0 before the window appears keeps a popup shown
    // again mid-fade from flashing at full opacity.
    if (fading) {
        animation.stop();
        set_opacity(0.0F);
        animation.setDuration(fade_ms);
        animation.setStartValue(0.0F);
        animation.setEndValue(1.0F);
    }
    fit_texts();
    set_geometry(position);
    is_shown = true;
    QWidget::show();
    // The timer starts together with the fade-in, so display_ms includes the fade-in second: with
    // 5000 ms the popup is fully shown at 1 s, starts fading at 5 s and hides at about 6 s.
    if (fading) {
        animation.start();
        timer.start();
    }
}

void T_PopupWidget::fit_texts()
{
    ensurePolished();
    // setFixedWidth from an earlier show also set the maximum; lifting it first lets the new fixed
    // width follow the current texts, never less than form_width.
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedWidth(std::max(form_width, sizeHint().width()));
}

void T_PopupWidget::close()
{
    is_shown = false;
    QWidget::hide();
}

void T_PopupWidget::hide_animation()
{
    if (!fading)
        return;
    timer.stop();
    animation.stop();
    animation.setDuration(fade_ms);
    animation.setStartValue(1.0F);
    animation.setEndValue(0.0F);
    animation.start();
}

void T_PopupWidget::close_button_clicked()
{
    // hide_animation stops the display timer, so no later timeout starts a fade on the popup that
    // is hidden below.
    if (fading)
        hide_animation();
    is_shown = false;
    QWidget::hide();
}

void T_PopupWidget::ok_button_clicked()
{
    if (!ok_only_closes)
        emit ok_clicked();
    close_button_clicked();
}

void T_PopupWidget::hide()
{
    // The exact comparison works because the fade-out ends on its end value 0.0 written through
    // set_opacity; the end of a fade-in leaves 1.0 and returns here.
    if (fading && opacity != 0.0F)
        return;
    is_shown = false;
    QWidget::hide();
}

void T_PopupWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fading) {
        QColor shade = korvel_grey_color;
        shade.setAlpha(shade_alpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(QRect(shade_margin, shade_margin, width() - 2 * shade_margin,
                                      height() - 2 * shade_margin),
                                korvel_standard_radius, korvel_standard_radius, Qt::AbsoluteSize);
    } else {
        // A 2 px pen is centred on its line, so a frame from (1, 1) to (width − 2, height − 2)
        // reaches the edges unclipped: for a width of 300 it covers columns 0–2 and 297–299.
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
    }
}

} // namespace Korvel::GUI
