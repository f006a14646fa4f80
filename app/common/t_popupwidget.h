#pragma once

#include "common/t_roundwidget.h"

#include <QPropertyAnimation>
#include <QString>
#include <QTimer>

#include <memory>

namespace Ui {
class T_PopupWidget;
}

namespace Korvel::GUI {

// A notice with two lines of text, a close button and an OK button. With fading it fades in, stays for the
// display time (counted from show) and fades out by itself; without, it stays until a button closes it.
class T_PopupWidget : public T_RoundWidget {
    Q_OBJECT
    Q_PROPERTY(float opacity READ get_opacity WRITE set_opacity NOTIFY opacity_changed)

public:
    static constexpr int fade_ms = 1000;

    T_PopupWidget(QWidget* parent, const QString& text, const QString& question, const QString& ok_text,
                  bool fading, unsigned long long display_ms);
    ~T_PopupWidget() override;

    void set_text(const QString& text, const QString& question, const QString& ok_text);
    void start_timer();
    void finish_timer();

    float get_opacity() const { return opacity; }
    void set_opacity(float value);

    // True from show until the popup is hidden.
    bool is_shown = false;

signals:
    void opacity_changed();
    void ok_clicked();

public slots:
    void show(Korvel::GUI::E_WidgetPosition position = C_WidgetPos_BottomRight);
    // Hidden at once, without fading.
    void close();
    void hide_animation();
    void close_button_clicked();
    void ok_button_clicked();
    // With fading only once fully transparent, so the end of the fade-in leaves it shown.
    void hide();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The form's width is the least; a longer text widens the popup, so that no text is cut.
    void fit_texts();

    std::unique_ptr<Ui::T_PopupWidget> form;
    int form_width = 0;
    bool fading;
    QPropertyAnimation animation;
    unsigned long long display_ms;
    QTimer timer;
    float opacity = 1.0F;
};

} // namespace Korvel::GUI
