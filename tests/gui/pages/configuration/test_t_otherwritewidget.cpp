#include "pages/configuration/configuration_page_fixtures.h"

#include "gui_fixtures.h"
#include "pages/configuration/t_otherwritewidget.h"
#include "test_paths.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

using namespace Korvel::GUI;
using gui_test::child;
using Korvel::Elmeter::T_MeterScript;

namespace {

T_UniValMeasureNVObject object_of(const QString& name, const QString& obis, int kind, const QVariant& value)
{
    T_UniValMeasureNVObject object;
    object.full_name = name;
    object.logical_name = obis;
    object.value_type = kind;
    object.value = value;
    return object;
}

class OtherObjectsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        T_BaseWidget::reset();
        T_UniValMeasureNVObject energy = object_of("Энергия", "1.0.1.8.0.255", 0, 12345.0);
        energy.scaler.Edizm = Korvel::Elmeter::C_COSEM_Unit_WattHour;
        page.set_objects("U", {energy, object_of("Адрес", "0.0.96.1.0.255", 2, "Цех 3")});
        page.fill("U", C_UnitState_Idle);
        page.redraw();
    }

    QStringList rows() { return gui_test::table_rows(table()); }
    QTableWidget* table() { return child<QTableWidget>(&page, "other_objects_table"); }

    void select(int row) { table()->setCurrentCell(row, 0); }

    // Opens the dialog on the selected row; answer sets its editor and accepts, or rejects without it.
    bool edit(const std::function<void(QDialog*)>& answer)
    {
        gui_test::ModalAnswerer answerer([&](QDialog* dialog) {
            if (answer) {
                answer(dialog);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        child<QPushButton>(&page, "edit_button")->click();
        return answerer.answered();
    }

    T_OtherWriteWidget page{nullptr};
};

// The table shows each object once, its unit and values in the data view's units, however often it is
// redrawn.
TEST_F(OtherObjectsPage, TheTableShowsTheUnitsObjects)
{
    const QStringList headers = {"Параметр", "ОБИС-код", "Единицы", "Текущее", "Новое"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(table()->horizontalHeaderItem(column)->text(), headers[column]);
    page.redraw();
    EXPECT_EQ(rows(), (QStringList{"Энергия|1.0.1.8.0.255|кВт·ч|12.345|", "Адрес|0.0.96.1.0.255|||"}));
    EXPECT_EQ(table()->currentRow(), 0);
    page.resize(712, 552);
    EXPECT_TRUE(page.grab().save(QDir(TestPath_ShotDir()).filePath("ovra-other-objects.png")));
}

// Edit takes the dialog's value on accept; a cancel keeps the object; reset empties the new value; a row
// whose name matches no object, or no row, opens nothing.
TEST_F(OtherObjectsPage, EditAndReset)
{
    select(0);
    ASSERT_TRUE(edit([](QDialog* dialog) { dialog->findChild<QSpinBox*>()->setValue(20); }));
    EXPECT_EQ(rows()[0], "Энергия|1.0.1.8.0.255|кВт·ч|12.345|20.000");
    // Kept in the meter's units, as the current value is.
    EXPECT_EQ(page.objects_of("U")[0].new_value, QVariant(qlonglong(20000)));

    select(0);
    ASSERT_TRUE(edit({}));
    EXPECT_EQ(page.objects_of("U")[0].new_value, QVariant(qlonglong(20000)));

    select(0);
    child<QPushButton>(&page, "reset_button")->click();
    EXPECT_EQ(rows()[0], "Энергия|1.0.1.8.0.255|кВт·ч|12.345|");
    EXPECT_FALSE(page.objects_of("U")[0].new_value.isValid());
    select(1);
    ASSERT_TRUE(edit([](QDialog*) {}));
    EXPECT_EQ(page.objects_of("U")[1].new_value, QVariant("Цех 3"));
    select(1);
    child<QPushButton>(&page, "reset_button")->click();
    EXPECT_EQ(rows()[1], "Адрес|0.0.96.1.0.255|||");
    EXPECT_FALSE(page.objects_of("U")[1].new_value.isValid());

    table()->item(1, 0)->setText("Чужой");
    select(1);
    EXPECT_FALSE(edit({}));
    table()->setCurrentItem(nullptr);
    EXPECT_FALSE(edit({}));
}

// A removed unit's rows still shown: edit and reset tell the user to read first and change nothing.
TEST_F(OtherObjectsPage, ARemovedUnitAsksForAReading)
{
    page.rm_unit("U");
    EXPECT_FALSE(page.has_unit_data());
    for (const char* button : {"edit_button", "reset_button"}) {
        SCOPED_TRACE(button);
        select(0);
        gui_test::MessageAnswer message;
        child<QPushButton>(&page, button)->click();
        ASSERT_TRUE(message.wait());
        EXPECT_EQ(message.text, "Требуется сначала прочитать данные из устройства.");
    }
    EXPECT_TRUE(page.objects_of("U").empty());
}

// Another unit empties the table until the next refill; a unit keeps its list when added again; update,
// write and results send nothing; a successful result refills the shown unit.
TEST_F(OtherObjectsPage, UnitsAndTheExchangeThatIsNot)
{
    int requests = 0;
    QObject::connect(&page, &T_OtherWriteWidget::has_script_request, [&requests] { ++requests; });
    page.fill("V", C_UnitState_Idle);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(page.has_unit_data());
    page.add_unit("U");
    page.fill("U", C_UnitState_Idle);
    EXPECT_TRUE(rows().isEmpty());
    T_MeterScript failed;
    failed.Result = false;
    page.script_has_result("U", failed, &page);
    EXPECT_TRUE(rows().isEmpty());
    T_MeterScript done;
    done.Result = true;
    page.script_has_result("U", done, &page);
    EXPECT_EQ(rows().size(), 2);
    page.update();
    page.write();
    page.cancel_has_result("U", true);
    EXPECT_EQ(requests, 0);
}

} // namespace
