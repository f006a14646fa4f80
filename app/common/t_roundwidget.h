#pragma once

#include <QFlags>
#include <QString>
#include <QVector>
#include <QWidget>

class QPushButton;
class QScreen;
class QScrollBar;
class QTableWidget;

namespace Korvel::GUI {

// Where a floating window goes on the available area of its parent's screen; its size stays.
enum E_WidgetPosition : int32_t {
    C_WidgetPos_Center = 0,
    C_WidgetPos_TopRight = 1, // 36 px from the top and right edges
    C_WidgetPos_TopLeft = 2,
    C_WidgetPos_BottomRight = 3,
    C_WidgetPos_BottomLeft = 4,
    C_WidgetPos_ParentCenter = 5, // centred on the parent widget
    // Any other value: the desktop origin.
};

enum E_SliderPosition : int32_t {
    C_SliderPos_End = 0,   // the bar's maximum
    C_SliderPos_Start = 1, // its minimum
};

// The style of the title-bar buttons of the floating windows, with the style variables substituted.
const QString& round_widget_button_style();

namespace N_WidgetManager {
// The screen of the widget's window; the primary screen without a widget or a window handle.
QScreen* get_screen(QWidget* widget);
// Places widget relative to parent; nothing without either or without a screen.
void set_geometry(QWidget* widget, E_WidgetPosition position, QWidget* parent);
void set_bar(QScrollBar* bar, E_SliderPosition position);
void set_alignment(QTableWidget* table, QVector<unsigned char> columns, QFlags<Qt::AlignmentFlag> alignment);
} // namespace N_WidgetManager

// Base of the frameless windows that float over the main window.
class T_RoundWidget : public QWidget {
public:
    explicit T_RoundWidget(QWidget* parent);

    void set_modal(bool modal);
    // The close or minimise icon of the icon keeper and the title-bar button style; a null button is ignored.
    void paint_close_button(QPushButton* button);
    void paint_min_button(QPushButton* button);
    void set_geometry(E_WidgetPosition position);
    QScreen* get_screen() const;

    // Set by a popup's user: OK then only closes the popup, without ok_clicked.
    bool ok_only_closes = false;

protected:
    void paintEvent(QPaintEvent* event) override;

    QWidget* parent_widget;
};

} // namespace Korvel::GUI
