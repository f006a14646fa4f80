#pragma once

// The choice of the profiles an archive page saves into a workbook: the one shown, all, all with a read
// composition, or those checked in the page's tree; and whether profiles without rows go along.

#include <QDialog>
#include <QString>
#include <QVector>

#include <memory>

namespace Ui {
class T_ExcelDialog;
}

namespace Korvel::GUI {

class T_ExcelDialog : public QDialog {
    Q_OBJECT

public:
    // One profile as the page describes it.
    struct T_GUIProfState {
        QString name;     // the caption the page shows
        QString log_name; // the key the store saves by
        bool is_current = false;
        bool is_checked = false; // in the page's tree
        bool is_updated = false; // the store holds its composition
        bool is_empty = false;   // the store holds no rows of it
    };

    T_ExcelDialog(QWidget* parent, const QVector<T_GUIProfState>& states);
    ~T_ExcelDialog() override;

    // The logical names to save, in the order of the states given.
    QVector<QString> get_profiles() const;

private slots:
    void current_profile_clicked();
    void current_profile_clicked(bool checked);
    void all_profiles_clicked();
    void all_updated_profiles_clicked();
    void checked_profiles_clicked();

private:
    // The four choices, numbered as the pages of the lists.
    enum E_Choice : int {
        C_Choice_Current = 0,
        C_Choice_All = 1,
        C_Choice_Updated = 2,
        C_Choice_Checked = 3,
    };

    static bool in_choice(const T_GUIProfState& state, E_Choice choice);
    void show_choice(E_Choice choice);

    std::unique_ptr<Ui::T_ExcelDialog> ui;
    QVector<T_GUIProfState> states;
};

} // namespace Korvel::GUI
