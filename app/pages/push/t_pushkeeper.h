#pragma once

#include "reference/zr_supportsys_pushref.h"
#include "values/zr_meterenums.h"

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>

namespace Korvel::GUI {

// One object a push setup of the unit's model may carry, as its reference data describes it.
class T_PushPossibleObject {
public:
    uint16_t class_id = 0;
    QString class_name;
    QString full_name;
    QString short_name;
    QString logical_name; // dotted decimal, groups A to F
    uint8_t attribute = 0;
    bool is_mandatory = false;
    uint32_t lookup_state = 0; // 1 only in the empty object of a failed keeper lookup

    // Every field but lookup_state; false for null.
    bool is_equal(const T_PushPossibleObject* other) const;
};

// One entry of a push setup's object list as the pages hold it.
class T_PushObject : public T_PushPossibleObject {
public:
    class T_Restriction {
    public:
        class T_RestrictionByDate {
        public:
            QDateTime from;
            QDateTime to;

            static bool is_equal(const T_RestrictionByDate& a, const T_RestrictionByDate& b);
            bool operator==(const T_RestrictionByDate& other) const { return is_equal(*this, other); }
        };
        class T_RestrictionByEntry {
        public:
            uint32_t from = 0;
            uint32_t to = 0;

            static bool is_equal(const T_RestrictionByEntry& a, const T_RestrictionByEntry& b);
        };

        int32_t kind = Korvel::Elmeter::C_Restriction_None; // E_PushRestrictionType
        QVariant value; // a T_RestrictionByDate for kind 1, invalid for kind 0

        static bool is_equal(const T_Restriction& a, const T_Restriction& b);
    };

    uint16_t data_index = 0;
    T_Restriction restriction;
    bool is_scaled = false; // a register value whose own scaler entry follows it

    using T_PushPossibleObject::is_equal;

    // Takes over what the object is; data index, restriction and scaled flag stay.
    void set(const T_PushPossibleObject& possible);
    // The scaler_unit entry that follows a scaled register value.
    static T_PushObject create_scaler_object(const T_PushObject& src);
    static bool is_equal(const T_PushObject& a, const T_PushObject& b);
};

// Per unit, the objects each of the three meter push setups may carry.
class T_PushKeeper {
public:
    enum E_PushReasons : int32_t {
        C_PushReasons_Emergency = 0,
        C_PushReasons_LastBreath = 1,
        C_PushReasons_LongDown = 2,
    };
    using T_PushContainer = QMap<QString, QVector<T_PushPossibleObject>>;

    void add_unit(const QString& unit, const Korvel::Elmeter::TSPS_PushSettingsReference& list);
    void rm_unit(const QString& unit);

    QVector<T_PushPossibleObject> get_all(QString unit, E_PushReasons reason) const;
    QVector<T_PushPossibleObject> get_mandatories(QString unit, E_PushReasons reason) const;
    QVector<T_PushPossibleObject> get_not_mandatories(QString unit, E_PushReasons reason) const;
    // The first object listed under the logical name; the empty object with lookup_state 1 when none is.
    T_PushPossibleObject get_object(QString unit, QString logical_name, E_PushReasons reason) const;
    bool is_mandatory(QString unit, QString logical_name, E_PushReasons reason) const;
    // Null for a reason outside 0..2.
    const T_PushContainer* cget_container(E_PushReasons reason) const;

    static T_PushPossibleObject
    to_push_possible_object(const Korvel::Elmeter::TSPS_PushSettingsReference::S_PossibleObject& src);

private:
    QVector<T_PushPossibleObject> filtered(const QString& unit, E_PushReasons reason, bool mandatory) const;

    T_PushContainer emergency;
    T_PushContainer last_breath;
    T_PushContainer long_down;
};

} // namespace Korvel::GUI

Q_DECLARE_METATYPE(Korvel::GUI::T_PushObject::T_Restriction::T_RestrictionByDate)
