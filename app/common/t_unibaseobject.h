#pragma once

// Value types of one table row, kept by the reading and configuration pages and the profile store in
// vectors per unit. Plain values: copied and assigned member by member, filled by direct assignment.

#include "values/zr_meterstructs.h"

#include <QString>
#include <QVariant>

namespace Korvel::GUI {

// The COSEM object a row shows.
class T_UniBaseObject {
public:
    int class_id = -1;  // interface class of the source attribute; -1 not set
    int attribute = -1; // attribute number; -1 not set
    QString logical_name; // six dotted decimal groups A to F, as TObis::GetAsDecString gives them
    QString full_name;
    QString short_name; // empty: pages that prefer it show full_name
    // 1 marks a row the configuration pages leave out of their tables and texts; any other value is ordinary.
    int row_state = 0;
};

// One register read per tariff.
class T_UniTariffObject : public T_UniBaseObject {
public:
    double tariff1 = 0;
    double tariff2 = 0;
    double tariff3 = 0;
    double tariff4 = 0;
    double total = 0;
    Korvel::Elmeter::T_DLMS_Scaler scaler; // shared by the five values
};

// One value per phase.
class T_UniThreePhasesObject : public T_UniBaseObject {
public:
    double l1 = 0;
    double l2 = 0;
    double l3 = 0;
    Korvel::Elmeter::T_DLMS_Scaler scaler;
};

// One measured value of any kind.
class T_UniValMeasureObject : public T_UniBaseObject {
public:
    // Also selects the editor of the configuration pages.
    enum E_ValueType : int {
        C_Val_Integer = 0,
        C_Val_Real = 1,
        C_Val_Text = 2,
        C_Val_Date = 3,
        C_Val_DateTime = 4,
        C_Val_Time = 5,
        C_Val_Bool = 6,
        C_Val_NotSet = 8
    };

    int value_type = C_Val_NotSet;
    QVariant value; // as read; a real value is a double
    Korvel::Elmeter::T_DLMS_Scaler scaler;
};

// A measured value the user may change and write back.
class T_UniValMeasureNVObject : public T_UniValMeasureObject {
public:
    static constexpr int read_value_source = 1;

    QVariant new_value; // as entered, to be written
    // read_value_source: the pages show and write value; any other: new_value.
    int value_source = read_value_source;
};

} // namespace Korvel::GUI
