#pragma once

// One tariff switch of a day schedule: the time of day and the tariff it switches to.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class T_SwitchEditDialog;
}

namespace Korvel::GUI {

class T_SwitchEditDialog : public QDialog {
    Q_OBJECT

public:
    T_SwitchEditDialog(QWidget* parent, int hours, int minutes, int tariff);
    ~T_SwitchEditDialog() override;

    int get_hours() const;
    int get_minutes() const;
    // The tariff chosen; a tariff beyond the list stays as given while none is chosen.
    int get_id_tariff() const;
    QString get_tariff() const;

private:
    std::unique_ptr<Ui::T_SwitchEditDialog> ui;
    int tariff;
};

} // namespace Korvel::GUI
