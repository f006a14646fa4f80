/*
 * Checks the general message dialog through its constructor options, its text setters and the ways
 * a user can leave it. The second constructor argument decides whether Cancel joins Ok, the third
 * is the check box text and the fourth is its initial state. Children are found by object name.
 * The parameterized suite runs exec with an answerer that acts on the open modal dialog, and
 * checks the result code that each way of leaving gives.
 */
#include "gui_fixtures.h"
#include "common/t_unidialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

using Korvel::GUI::T_UniDialog;

namespace {

QDialogButtonBox* button_box(QDialog* dialog)
{
    return dialog->findChild<QDialogButtonBox*>("button_box");
}

TEST(UniDialog, EmptyCheckTextHidesTheBoxAndIgnoresTheState)
{
    // With an empty check text the box stays hidden, and get_flag reports false even though the
    // initial state passed is true.
    T_UniDialog dialog(nullptr, false, QString(), true);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Информация");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("flag_check_box")->isVisible());
    EXPECT_FALSE(dialog.get_flag());
    EXPECT_EQ(button_box(&dialog)->standardButtons(), QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST(UniDialog, CheckBoxCarriesTextAndStateAndCancelIsOffered)
{
    T_UniDialog dialog(nullptr, true, "Не показывать сообщение до следующего запуска", true);
    dialog.show();
    const auto* box = dialog.findChild<QCheckBox*>("flag_check_box");
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Не показывать сообщение до следующего запуска");
    EXPECT_TRUE(dialog.get_flag());
    EXPECT_EQ(button_box(&dialog)->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST(UniDialog, TextsStayWithinTheirLinesAndLongTextWraps)
{
    T_UniDialog dialog(nullptr, false, QString(), false);
    // The title text goes to title_label, not main_label. main_label stays empty but still keeps
    // at least 30 pixels of height.
    dialog.set_title_txt("Устройство: \nСчётчик");
    // Forty spaces, each replaced by the phrase, make one long paragraph. The label must wrap it
    // to stay within 100 pixels of height, and the dialog must stay within 900 pixels of width.
    dialog.set_add_txt(QString(40, QLatin1Char(' ')).replace(" ", "очень длинное пояснение "));
    dialog.show();
    const auto* main_label = dialog.findChild<QLabel*>("main_label");
    const auto* add_label = dialog.findChild<QLabel*>("add_label");
    EXPECT_TRUE(main_label->text().isEmpty());
    EXPECT_GE(main_label->height(), 30);
    EXPECT_TRUE(add_label->wordWrap());
    EXPECT_LE(add_label->height(), 100);
    EXPECT_LE(dialog.width(), 900);
    EXPECT_EQ(dialog.findChild<QLabel*>("title_label")->text(), "Устройство: \nСчётчик");
}

struct AnswerCase {
    const char* name;
    bool with_cancel;
    std::function<void(QDialog*)> answer;
    int result;
};

class UniDialogAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(UniDialogAnswer, ExecReportsHowTheUserLeft)
{
    // The check box text is set here only to show that it does not change the result code.
    T_UniDialog dialog(nullptr, GetParam().with_cancel, "флаг", false);
    gui_test::ModalAnswerer answerer(GetParam().answer);
    EXPECT_EQ(dialog.exec(), GetParam().result);
    EXPECT_TRUE(answerer.answered());
}

void click_standard(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    button_box(dialog)->button(which)->click();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UniDialogAnswer,
    ::testing::Values(
        AnswerCase{"ok", false, [](QDialog* d) { click_standard(d, QDialogButtonBox::Ok); }, QDialog::Accepted},
        AnswerCase{"cancel", true, [](QDialog* d) { click_standard(d, QDialogButtonBox::Cancel); }, QDialog::Rejected},
        AnswerCase{"close_without_cancel", false, [](QDialog* d) { d->close(); }, QDialog::Rejected}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
