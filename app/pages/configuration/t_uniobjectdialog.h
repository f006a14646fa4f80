#pragma once

#include "common/t_actions.h"
#include "common/t_unibaseobject.h"

#include <QDialog>
#include <QWidget>

#include <memory>

namespace Ui {
class T_UniObjectDialog;
}

namespace Korvel::GUI {

// Sets the new value of one writable value in an editor chosen by the value's kind, started from its current
// value; the caller takes the object back with the new value when the user accepts.
class T_UniObjectDialog : public QDialog {
    Q_OBJECT

public:
    T_UniObjectDialog(QWidget* parent, T_UniValMeasureNVObject object, const T_DataViewCustomStruct& data_view);
    ~T_UniObjectDialog() override;

    // The object as given, its new value taken from the editor when there is one.
    T_UniValMeasureNVObject get_object() const;
    // Makes the editor of the object's kind, or none for a kind without one.
    void init_val_widget(const T_UniValMeasureNVObject& object);

private:
    std::unique_ptr<Ui::T_UniObjectDialog> ui;
    T_UniValMeasureNVObject object;
    T_DataViewCustomStruct data_view;
    QWidget* value_editor = nullptr;
};

} // namespace Korvel::GUI
