/*
 * Checks the CSD connection panel as its page uses it. The panel is made a child of PageHost,
 * whose clear() signal resets it, and it is reached through the named child widgets it creates.
 * The tests cover its start values, the page reset, browsing and enabling, and picking a number
 * from the phone book opened by its button. In that last test ModalAnswerer acts inside the modal
 * book dialog.
 */
#include "pages/connection/phone_book_fixture.h"

#include "pages/connection/t_csdsettingswidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

using Korvel::GUI::T_CSDSettingsWidget;
using namespace phone_book_test;

// The connection page as the panel sees it: a parent with clear().
class PageHost : public QWidget {
    Q_OBJECT

signals:
    // Only the signal is needed; the test emits it to show that the panel resets on the page's
    // clear().
    void clear();
};

namespace {

class CsdPanelTest : public PhoneBookTest {
protected:
    void SetUp() override
    {
        PhoneBookTest::SetUp();
        // The page is the Qt parent, so it owns the panel and deletes it along with the fixture.
        panel = new T_CSDSettingsWidget(&page, &log);
    }

    template <class T>
    T* find(const char* name) const
    {
        T* widget = panel->findChild<T*>(name);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // pointer; a missing child is reported by its name.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QLineEdit* number() const { return find<QLineEdit>("number_edit"); }
    QComboBox* modem() const { return find<QComboBox>("type_combo_box"); }
    QSpinBox* wait() const { return find<QSpinBox>("wait_spin_box"); }
    QCheckBox* convert() const { return find<QCheckBox>("converted_check_box"); }

    // The five inputs that browsing mode and set_enabling switch together.
    QList<QWidget*> inputs() const
    {
        return {number(), find<QPushButton>("open_button"), modem(), wait(), convert()};
    }

    PageHost page;
    T_CSDSettingsWidget* panel = nullptr;
};

TEST_F(CsdPanelTest, StartsWithTenMinutesAndTheStandardModem)
{
    // 600000 ms, ten minutes, is both the start value and the wait box's maximum.
    EXPECT_EQ(panel->get_time_out_wait(), 600000);
    EXPECT_EQ(wait()->minimum(), 0);
    EXPECT_EQ(wait()->maximum(), 600000);
    EXPECT_EQ(modem()->count(), 1);
    EXPECT_EQ(modem()->currentText(), "Стандартный");
    EXPECT_TRUE(number()->text().isEmpty());
    EXPECT_FALSE(convert()->isChecked());
    EXPECT_EQ(convert()->text(), "8N <-> 7E");
    for (QWidget* input : inputs())
        EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();
}

TEST_F(CsdPanelTest, PageClearReturnsToTheStartValues)
{
    number()->setText("+7 900 000-00-01");
    wait()->setValue(1500);
    convert()->setChecked(true);
    emit page.clear();
    EXPECT_EQ(panel->get_time_out_wait(), 600000) << "a new connection never dials with a zero wait";
    EXPECT_TRUE(number()->text().isEmpty());
    EXPECT_EQ(modem()->currentIndex(), 0);
    EXPECT_FALSE(convert()->isChecked());
}

TEST_F(CsdPanelTest, BrowsingDisablesEveryInputAndLeavingItEnablesThem)
{
    panel->set_browsing_mode(true);
    for (QWidget* input : inputs())
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    panel->set_browsing_mode(false);
    for (QWidget* input : inputs())
        EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();
    // set_enabling(false) disables the same inputs outside browsing mode.
    panel->set_enabling(false);
    for (QWidget* input : inputs())
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
}

struct PickCase {
    const char* name;
    bool choose_row;
    QDialogButtonBox::StandardButton button;
    QString number;
};

class CsdPanelPick : public CsdPanelTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(CsdPanelPick, OnlyAnAcceptedCurrentRowGivesTheNumber)
{
    write_book(record(ivanov, "222") + record(petrov, "111"));
    number()->setText("555");
    // Starts true, so the check below fails if the answerer never ran.
    bool had_current_row = true;
    gui_test::ModalAnswerer answerer([&](QDialog* book) {
        auto* table = book->findChild<QTableWidget*>();
        had_current_row = table->currentItem() != nullptr;
        // The book table sorts by name, so row 1 is the record with number 111.
        if (GetParam().choose_row)
            table->setCurrentCell(1, 0);
        book->findChild<QDialogButtonBox*>()->button(GetParam().button)->click();
    });
    find<QPushButton>("open_button")->click();
    EXPECT_TRUE(answerer.answered());
    EXPECT_FALSE(had_current_row) << "the book opens without a choice";
    // Only Ok with a chosen row replaces the number; otherwise the preset 555 remains.
    EXPECT_EQ(number()->text(), GetParam().number);
}

// Ok with a row, Ok without one, and Cancel with a row.
INSTANTIATE_TEST_SUITE_P(Ways, CsdPanelPick,
                         ::testing::Values(PickCase{"ok_with_row", true, QDialogButtonBox::Ok, "111"},
                                           PickCase{"ok_without_row", false, QDialogButtonBox::Ok, "555"},
                                           PickCase{"cancel_with_row", true, QDialogButtonBox::Cancel, "555"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CsdPanelTest, Picture)
{
    // The page and the panel get the same size, so the panel fills the grabbed page.
    page.resize(420, 160);
    panel->resize(420, 160);
    number()->setText("+7 912 345-67-89");
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    grab(&page, "csd_settings_panel.png");
}

} // namespace

#include "test_t_csdsettingswidget.moc"
