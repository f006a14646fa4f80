#pragma once

// A day schedule's id and its initial tariff, the tariff of its switch at 00:00.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class T_DailyEditDilog;
}

namespace Korvel::GUI {

class T_DailyEditDilog : public QDialog {
    Q_OBJECT

public:
    // edit is not read: adding and editing look the same. The tariff is the switch's script selector.
    T_DailyEditDilog(QWidget* parent, unsigned char id, uint16_t tariff, bool edit);
    ~T_DailyEditDilog() override;

    int get_id() const;
    // The tariff chosen; a tariff beyond the list stays as given while none is chosen.
    int get_id_tariff() const;
    QString get_identificator() const;
    QString get_tariff() const;

private:
    std::unique_ptr<Ui::T_DailyEditDilog> ui;
    int tariff;
};

} // namespace Korvel::GUI
