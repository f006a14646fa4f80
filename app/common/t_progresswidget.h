#pragma once

#include "common/t_roundwidget.h"

#include <QString>

#include <memory>

namespace Ui {
class T_ProgressWidget;
}

namespace Korvel::GUI {

// A floating window with a title, a bar from 0 to 100, a cancel button and close and minimise buttons.
class T_ProgressWidget : public T_RoundWidget {
    Q_OBJECT

public:
    T_ProgressWidget(QWidget* parent, const QString& title);
    ~T_ProgressWidget() override;

    int value() const;
    // The title above the bar.
    void set_title(const QString& title);
    // With no share to show, the bar only says that work goes on; the next redraw shows a share again.
    void set_busy();
    bool is_busy() const;

signals:
    void cancel_clicked();
    // 100 per cent was reached; the bar starts again at 0.
    void finished();

public slots:
    void show(Korvel::GUI::E_WidgetPosition position = C_WidgetPos_BottomRight);
    void hide();
    void redraw(int val);
    void cancel_button_clicked();
    void close_button_clicked();
    void minimized_button_clicked();

private:
    std::unique_ptr<Ui::T_ProgressWidget> form;
};

} // namespace Korvel::GUI
