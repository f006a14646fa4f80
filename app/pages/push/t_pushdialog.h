#pragma once

#include "pages/push/t_pushkeeper.h"

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

namespace Ui {
class T_PushDialog;
}

namespace Korvel::GUI {

// Adds an object to a push setup's list, or changes the attribute of one already in it. The possible objects
// are offered by their class only; the logical name is typed and must read as an OBIS code.
class T_PushDialog : public QDialog {
    Q_OBJECT

public:
    T_PushDialog(QWidget* parent, const QVector<T_PushPossibleObject>& possible, bool edit, T_PushObject object);
    ~T_PushDialog() override;

    // The object the form describes, its logical name in the canonical dotted form once it reads.
    T_PushObject get_push_object() const;
    // "[class id] class name"
    static QString get_combo_box_row(const T_PushPossibleObject& object);

private slots:
    void cosem_spin_box_value_changed(int value);
    void cosem_combo_box_index_changed(int row);
    void obis_edit_edited(const QString& text);

private:
    std::unique_ptr<Ui::T_PushDialog> form;
    // Combo row -> class id and class name.
    QMap<int, QPair<unsigned short, QString>> class_rows;
};

} // namespace Korvel::GUI
