#pragma once

#include "common/t_actions.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class T_DesignMenuDialog;
}

namespace Korvel::GUI {

// Chooses the platform's style or the maker's style with a dark or a light theme.
class T_DesignMenuDialog : public QDialog {
    Q_OBJECT

public:
    // The dialog's title, also the text of the menu action that opens it.
    static inline const QString title = QStringLiteral("Внешний вид");

    T_DesignMenuDialog(QWidget* parent, const T_DesignCustomStruct& current);
    ~T_DesignMenuDialog() override;

    // The maker's style with the checked theme (2 when none is checked); anything else is the platform's.
    T_DesignCustomStruct get_design() const;

public slots:
    // The chosen style family shows its page.
    void style_button_clicked();

private:
    std::unique_ptr<Ui::T_DesignMenuDialog> form;
};

} // namespace Korvel::GUI
