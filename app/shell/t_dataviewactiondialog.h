#pragma once

#include "common/t_actions.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class T_DataViewActionDialog;
}

namespace Korvel::GUI {

// Chooses how energy and power values are shown.
class T_DataViewActionDialog : public QDialog {
    Q_OBJECT

public:
    T_DataViewActionDialog(QWidget* parent, const T_DataViewCustomStruct& current, const QString& title);
    ~T_DataViewActionDialog() override;

    // The chosen entry's index as the view.
    T_DataViewCustomStruct get_data_view() const;

private:
    std::unique_ptr<Ui::T_DataViewActionDialog> form;
};

} // namespace Korvel::GUI
