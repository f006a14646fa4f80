/*
 * Checks the defaults of the table row records and that copying an editable measured row gives a
 * fully independent record. expect_unset holds the fields every row kind shares, so each row type
 * is passed to it through a base reference. The checks that belong to one row type come after that
 * call.
 */
#include "gui_fixtures.h"
#include "common/t_unibaseobject.h"

using namespace Korvel::GUI;

namespace {

// kind only labels the failure message, so a wrong default names the row type it came from.
void expect_unset(const T_UniBaseObject& row, const char* kind)
{
    EXPECT_EQ(row.class_id, -1) << kind;
    EXPECT_EQ(row.attribute, -1) << kind;
    EXPECT_TRUE(row.logical_name.isEmpty() && row.full_name.isEmpty() && row.short_name.isEmpty()) << kind;
    EXPECT_EQ(row.row_state, 0) << kind;
}

} // namespace

TEST(RowObjects, NewRowsAreUnset)
{
    expect_unset(T_UniBaseObject(), "base");
    expect_unset(T_UniTariffObject(), "tariff");
    expect_unset(T_UniThreePhasesObject(), "phases");
    expect_unset(T_UniValMeasureNVObject(), "new value");

    const T_UniValMeasureObject measured;
    expect_unset(measured, "measured");
    EXPECT_EQ(measured.value_type, 8);
    EXPECT_FALSE(measured.value.isValid());
    EXPECT_EQ(measured.scaler.Edizm, Korvel::Elmeter::C_COSEM_Unit_NoSpecified);
    EXPECT_EQ(measured.scaler.Scaler, 0);

    const T_UniTariffObject tariff;
    // Comparing the sum of the five tariff fields with 0.0 catches a nonzero default in any single
    // field, though not two defaults that cancel each other.
    EXPECT_EQ(tariff.tariff1 + tariff.tariff2 + tariff.tariff3 + tariff.tariff4 + tariff.total, 0.0);
    const T_UniValMeasureNVObject editable;
    EXPECT_FALSE(editable.new_value.isValid());
    EXPECT_EQ(editable.value_source, 1);
}

TEST(RowObjects, ACopyOfAnEditableValueIsIndependent)
{
    T_UniValMeasureNVObject source;
    source.class_id = 3;
    source.attribute = 2;
    source.logical_name = "1.0.81.7.10.255";
    source.full_name = "Угол";
    source.row_state = 1;
    source.value_type = T_UniValMeasureObject::C_Val_Real;
    source.value = 12.5;
    source.scaler.Scaler = -1;
    source.new_value = 13.0;
    source.value_source = 2;

    // The copy is made first and then every kind of field on it is changed. The source keeps its
    // values only if the strings and variants detach on write and scaler is held by value.
    T_UniValMeasureNVObject copy = source;
    EXPECT_EQ(copy.logical_name, source.logical_name);
    EXPECT_EQ(copy.value, QVariant(12.5));
    EXPECT_EQ(copy.new_value, QVariant(13.0));
    EXPECT_EQ(copy.value_source, 2);
    EXPECT_EQ(copy.scaler.Scaler, -1);
    EXPECT_EQ(copy.row_state, 1);

    copy.full_name += " фазы";
    copy.short_name = "φ";
    copy.value = 1.0;
    copy.new_value = QString("x");
    copy.value_source = 1;
    copy.scaler.Scaler = 2;
    EXPECT_EQ(source.full_name, "Угол");
    EXPECT_TRUE(source.short_name.isEmpty());
    EXPECT_EQ(source.value, QVariant(12.5));
    EXPECT_EQ(source.new_value, QVariant(13.0));
    EXPECT_EQ(source.value_source, 2);
    EXPECT_EQ(source.scaler.Scaler, -1);
}
