#pragma once

#include "common/t_actions.h"
#include "values/zr_metervalue_misc.h"

#include <QDialog>
#include <QString>

#include <memory>

class QDoubleSpinBox;
class QLabel;

namespace Ui {
class T_QualityDialog;
}

namespace Korvel::GUI {

// The divisor of number nearest to value within [min, max]; of two equally near the larger. 0 when there is
// none: 0 itself is never a candidate.
int get_divisor(int number, int value, int min, int max);

// Edits the minimum, maximum and pause of one power-quality threshold set. Sends nothing; the page takes the
// edited set back when the user accepts.
class T_QualityDialog : public QDialog {
    Q_OBJECT

public:
    T_QualityDialog(QWidget* parent, const Korvel::Elmeter::T_MeterValue_QualitySet& set,
                    const T_DataViewCustomStruct& view);
    ~T_QualityDialog() override;

    // The set with the editors' values, marked good as an edited set.
    Korvel::Elmeter::T_MeterValue_QualitySet get_obj() const;
    // The short name, else the full one.
    static QString get_name(const Korvel::Elmeter::T_MeterValue_QualitySet& set);

public slots:
    void min_value_changed(double value);
    void max_value_changed(double value);
    void pause_value_changed(int value);
    void min_limit_check_box_checked(bool on);
    void max_limit_check_box_checked(bool on);
    void pause_check_box_checked(bool on);

private:
    void fit_captions();
    void fill(const Korvel::Elmeter::T_MeterValue_QualitySet& set);
    void fill_min(const Korvel::Elmeter::T_MeterValue_QualitySet& set);
    void fill_max(const Korvel::Elmeter::T_MeterValue_QualitySet& set);
    void fill_pause(const Korvel::Elmeter::T_MeterValue_QualitySet& set);
    // The threshold editor's range, tool tip, decimals, value and unit.
    void fill_threshold(const Korvel::Elmeter::T_MeterValue_Scaled& value, QDoubleSpinBox* editor, QLabel* measure);
    // A 0 the set's range forbids, in a threshold the set has.
    bool forbidden_zero(const Korvel::Elmeter::T_MeterValue_Scaled& value, double shown) const;
    bool max_can_be_off() const;
    void set_ok_button();

    std::unique_ptr<Ui::T_QualityDialog> ui;
    Korvel::Elmeter::T_MeterValue_QualitySet set;
    T_DataViewCustomStruct view;
    // What the editors held before their "по умолчанию" box was ticked.
    double remembered_min = 0;
    double remembered_max = 0;
    int remembered_pause = 0;
    // What the editors showed once the dialog was open.
    double opened_min = 0;
    double opened_max = 0;
    int opened_pause = 0;
};

} // namespace Korvel::GUI
