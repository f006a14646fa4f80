#pragma once

#include "common/t_basewidget.h"

#include "script/zr_scmd_push.h"
#include "values/zr_metervalue_push.h"

#include <QMap>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>

class QStandardItemModel;

namespace Ui {
class T_PushFlagWidget;
}

namespace Korvel::GUI {

// A check box drawn centred in its cell; the cell holds 1 or 0 in its edit role.
class T_CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paint_box(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   bool enabled) const;
    // The cell with its left edge moved so that a check-box indicator sits in its middle.
    static QRect box_rect(const QStyleOptionViewItem& option);
};

// The same box, shown only: it cannot be toggled.
class T_CheckBoxNEditedDelegate : public T_CheckBoxDelegate {
    Q_OBJECT

public:
    using T_CheckBoxDelegate::T_CheckBoxDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The meter's push state (shown only), event filter and push flags, one row per event; per unit it keeps what
// was last read from or written to the meter. Its container asks for the write and hands it the results.
class T_PushFlagWidget : public T_Widget {
    Q_OBJECT

public:
    enum E_PushFlagsType : int {
        C_PushState = 0,
        C_PushFilter = 1,
        C_PushFlags = 2,
    };

    T_PushFlagWidget(QWidget* parent, E_DeviceType type);
    ~T_PushFlagWidget() override;

    void redraw() override;
    void fill(const QString& unit, E_UnitState state) override;
    bool has_unit_data() override;
    void fill_write_script(Korvel::Elmeter::T_MeterScript& script) override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);

private:
    using T_Flags = Korvel::Elmeter::T_MeterValue_PushFlags;

    void fill_table();
    // Null for a unit never read.
    void fill_column(E_PushFlagsType column, const T_Flags* flags);
    void fill_flags(E_PushFlagsType column, T_Flags& flags) const;
    void store(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetPushSettings& cmd);

    std::unique_ptr<Ui::T_PushFlagWidget> form;
    E_DeviceType device_type;
    QStandardItemModel* model;
    T_CheckBoxDelegate* edit_delegate;
    T_CheckBoxNEditedDelegate* show_delegate;
    QString current_unit;
    QMap<QString, T_Flags> states;
    QMap<QString, T_Flags> filters;
    QMap<QString, T_Flags> flags;
};

} // namespace Korvel::GUI
