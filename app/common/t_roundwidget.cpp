/*
 * Gives the floating windows their common placement, screen lookup and title-bar button look.
 * set_geometry moves a widget within its parent's screen's available area without changing its
 * size, to a corner, to the centre or to the parent's centre. T_RoundWidget keeps the parent it
 * was built with and passes it to these helpers. The close and minimise buttons take their icons
 * from T_IconKeeper, whose init must run first, and a style built once.
 */
#include "common/t_roundwidget.h"

#include "common/t_iconkeeper.h"
#include "common/t_visualmanager.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QWindow>

namespace Korvel::GUI {

namespace {
// Window edges stay this far inside the screen's edges in the corners.
constexpr int corner_gap = 36;

QString build_button_style()
{
    QString style = QStringLiteral("QPushButton {background: transparent;}"
                                   "QPushButton:hover {background: @Korvel_orange_color;}");
    T_VisualManager::apply_vars(style);
    return style;
}

void set_button(QPushButton* button, const QIcon& icon)
{
    if (!button)
        return;
    button->setIcon(icon);
    button->setStyleSheet(round_widget_button_style());
}
} // namespace

const QString& round_widget_button_style()
{
    // A function-local static: the style is built on the first call, and the same string is
    // returned after that.
    static const QString style = build_button_style();
    return style;
}

namespace N_WidgetManager {

QScreen* get_screen(QWidget* widget)
{
    if (!widget)
        return QGuiApplication::primaryScreen();
    // windowHandle is null until the top-level window has a native window, usually before its
    // first show.
    QWindow* handle = widget->window()->windowHandle();
    if (!handle) {
        qDebug() << "Не могу опеределить окно родительского виджета. Возвращаю primary screen";
        return QGuiApplication::primaryScreen();
    }
    return handle->screen();
}

void set_geometry(QWidget* widget, E_WidgetPosition position, QWidget* parent)
{
    if (!widget || !parent)
        return;
    QScreen* screen = get_screen(parent);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int w = widget->width();
    const int h = widget->height();
    // Right and bottom inclusive, as QRect gives them.
    const int left = area.left(), top = area.top(), right = area.right(), bottom = area.bottom();
    QPoint corner;
    switch (position) {
    case C_WidgetPos_Center:
        // Example on a 1920 × 1080 area from (0, 0) with a 400 × 200 widget: the centre gives
        // (760, 440).
        corner = QPoint(left + (right - left + 1) / 2 - w / 2, top + (bottom - top + 1) / 2 - h / 2);
        break;
    case C_WidgetPos_TopRight:
        // right is the last pixel column, so subtracting corner_gap − 1 leaves corner_gap columns
        // free. In the example, x = 1919 − 400 − 35 = 1484, so the widget ends at 1883 and columns
        // 1884 to 1919 stay free, 36 pixels, as on the left.
        corner = QPoint(right - w - (corner_gap - 1), top + corner_gap);
        break;
    case C_WidgetPos_TopLeft:
        corner = QPoint(left + corner_gap, top + corner_gap);
        break;
    case C_WidgetPos_BottomRight:
        corner = QPoint(right - w - (corner_gap - 1), bottom - h - (corner_gap - 1));
        break;
    case C_WidgetPos_BottomLeft:
        corner = QPoint(left + corner_gap, bottom - h - (corner_gap - 1));
        break;
    case C_WidgetPos_ParentCenter: {
        const QRect p = parent->geometry();
        corner = QPoint(p.x() + p.width() / 2 - w / 2, p.y() + p.height() / 2 - h / 2);
        break;
    }
    default:
        corner = QPoint(0, 0);
        break;
    }
    // Only the position changes; the widget's current width and height go back in.
    widget->setGeometry(QRect(corner, QSize(w, h)));
}

void set_bar(QScrollBar* bar, E_SliderPosition position)
{
    if (!bar)
        return;
    // Any other position value leaves the bar where it is.
    if (position == C_SliderPos_End) {
        qDebug() << "Try set scroll bar position: " << bar->maximum();
        qDebug() << "scroll bar min: " << bar->minimum();
        bar->setValue(bar->maximum());
    } else if (position == C_SliderPos_Start) {
        qDebug() << "Try set scroll bar position: " << bar->minimum();
        qDebug() << "scroll bar max: " << bar->maximum();
        bar->setValue(bar->minimum());
    }
    qDebug() << "Scroll bar position: " << bar->value();
}

void set_alignment(QTableWidget* table, QVector<unsigned char> columns, QFlags<Qt::AlignmentFlag> alignment)
{
    if (!table) {
        qDebug() << "Переданный указатель на виджет таблицы пуст";
        return;
    }
    for (unsigned char column : columns)
        for (int row = 0; row < table->rowCount(); ++row)
            if (QTableWidgetItem* item = table->item(row, column))
                item->setTextAlignment(static_cast<int>(alignment));
}

} // namespace N_WidgetManager

T_RoundWidget::T_RoundWidget(QWidget* parent)
    : QWidget(parent)
    , parent_widget(parent)
{
}

void T_RoundWidget::set_modal(bool modal)
{
    // ApplicationModal blocks input to every other window of the application while this one is
    // shown.
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
}

void T_RoundWidget::paint_close_button(QPushButton* button)
{
    set_button(button, T_IconKeeper::close_icon);
}

void T_RoundWidget::paint_min_button(QPushButton* button)
{
    set_button(button, T_IconKeeper::min_icon);
}

void T_RoundWidget::set_geometry(E_WidgetPosition position)
{
    N_WidgetManager::set_geometry(this, position, parent_widget);
}

QScreen* T_RoundWidget::get_screen() const
{
    return N_WidgetManager::get_screen(parent_widget);
}

// Draws nothing itself; the popup overrides this to draw its shade or frame.
void T_RoundWidget::paintEvent(QPaintEvent*) {}

} // namespace Korvel::GUI
