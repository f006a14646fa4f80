#pragma once

// What the tests of the configuration pages read off a page: a named child (the shared one) and the rows of a
// table; and the data view the pages' dialogs are given.

#include "common/t_actions.h"
#include "gui_fixtures.h"

#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace gui_test {

// The table's rows, cells separated by '|'; an empty cell for a missing item.
inline QStringList table_rows(const QTableWidget* table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        rows << cells.join('|');
    }
    return rows;
}

// Energy and power in kilo units, or as the meter gives them.
inline Korvel::GUI::T_DataViewCustomStruct data_view(bool kilo)
{
    Korvel::GUI::T_DataViewCustomStruct view;
    view.val_view.e_val_view = kilo ? Korvel::GUI::T_DataViewCustomStructAction::C_ValView_Kilo
                                    : Korvel::GUI::T_DataViewCustomStructAction::C_ValView_NoConvert;
    return view;
}

} // namespace gui_test
