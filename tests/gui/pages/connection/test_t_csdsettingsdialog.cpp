/*
 * Drives the phone-book dialog as a user does. A book file is written, the dialog is opened over
 * it, and cells are edited with the mouse and keys. After each step both the table (through
 * shown_rows) and the file bytes (through book()) are compared. The table sorts rows by name and
 * the file is written in that order. A complete change reaches the file at once, without save(),
 * and a name already in the book is refused with a message. Search filtering, deletion under
 * Cancel, unusual record forms and a failing save are covered too.
 */
#include "pages/connection/phone_book_fixture.h"

#include "pages/connection/t_csdsettingsdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using Korvel::GUI::T_CSDSettingsDialog;
using namespace phone_book_test;

namespace {

const QString ivanov_text = QStringLiteral("Иванов");
const QString petrov_text = QStringLiteral("Петров");

// Public: the table of edits drives it from outside.
class PhoneBookDialogTest : public PhoneBookTest {
public:
    // The dialog over the given file, shown as the panel shows it.
    void open(const QByteArray& file)
    {
        // The book is written first, so the dialog opens over exactly this content.
        write_book(file);
        dialog = std::make_unique<T_CSDSettingsDialog>(nullptr, &log);
        dialog->show();
        // Waiting for exposure gives the table real geometry, which the mouse clicks in edit()
        // need in order to hit cell centres.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // The first table child of the dialog is the one every helper and test works on.
        table = dialog->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
    }

    void open_two() { open(record(petrov, "111") + record(ivanov, "222")); }

    int row_of(const QString& name) const
    {
        const auto found = table->findItems(name, Qt::MatchExactly);
        // -1 when no cell text matches exactly; callers pass it on as a row.
        return found.isEmpty() ? -1 : found.first()->row();
    }

    // Double-clicks the cell, replaces its text as a user would and confirms with Return.
    void edit(int row, int column, const QString& text)
    {
        QTableWidgetItem* cell = table->item(row, column);
        ASSERT_NE(cell, nullptr);
        table->scrollToItem(cell);
        const QPoint centre = table->visualItemRect(cell).center();
        // The single click makes the cell current before the double click opens its editor.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        // The open editor is a line edit inside the viewport; finding none means the cell never
        // entered editing.
        auto* editor = table->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "no editor opened";
        // Select-all followed by Delete clears the old text through key events, so the change
        // passes through the editor just as a typed one would.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        type(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits from the event queue.
        QCoreApplication::processEvents();
        // Deleting closed editors straight away keeps the next edit() from finding a stale line
        // edit in the viewport.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void click(const char* button) { dialog->findChild<QPushButton*>(button)->click(); }

    std::unique_ptr<T_CSDSettingsDialog> dialog;
    QTableWidget* table = nullptr;
};

TEST_F(PhoneBookDialogTest, ShowsRecordsByNameAndSavesThemInThatOrder)
{
    open_two();
    EXPECT_EQ(dialog->windowTitle(), "Телефонная книжка");
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Имя");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Номер");
    // The file lists the second name first, yet the table shows its rows sorted by name.
    EXPECT_EQ(shown_rows(table), (QStringList{"Иванов|222", "Петров|111"}));

    dialog->save();
    // save() writes in table order, so the two records swap places relative to the file open_two
    // wrote; hex with spaces makes a mismatch readable byte by byte.
    EXPECT_EQ(book().toHex(' '), (record(ivanov, "222") + record(petrov, "111")).toHex(' '));
}

TEST_F(PhoneBookDialogTest, FileFormsThatReachTheTable)
{
    // A record with an empty name, a name carrying the record mark, a record cut short at the end.
    open(QByteArray("\n333\n\n\n") + QByteArray::fromHex(ivanov) + " special\n222\n\n\n" + "B\n4\n");
    // The empty-named record sorts first, the record mark is dropped from the name, and the
    // cut-short record does not appear at all.
    EXPECT_EQ(shown_rows(table), (QStringList{"|333", "Иванов|222"}));
    dialog->save();
    // Saving writes only what the table holds, so both the mark and the cut-short record are gone
    // from the file.
    EXPECT_EQ(book(), QByteArray("\n333\n\n\n") + record(ivanov, "222"));
}

TEST_F(PhoneBookDialogTest, TakenNameIsRefusedAndAFreeOneRenames)
{
    open_two();
    const QByteArray before = book();
    QString message;
    // Captures the refusal text and accepts the box, so the modal message does not block the edit.
    gui_test::ModalAnswerer answerer([&](QDialog* box) {
        message = qobject_cast<QMessageBox*>(box)->text();
        box->accept();
    });
    edit(row_of(ivanov_text), 0, petrov_text);
    // Waits until the answerer has closed the refusal box before the table and the file are
    // checked.
    ASSERT_TRUE(gui_test::wait_until([&] { return answerer.answered(); }));
    EXPECT_EQ(message, "Такое имя уже есть в записной книжке\nПовторите попытку");
    // The refused rename puts the old name back and leaves the file exactly as it was.
    EXPECT_EQ(shown_rows(table), (QStringList{"Иванов|222", "Петров|111"}));
    EXPECT_EQ(book(), before);

    edit(row_of(ivanov_text), 0, QStringLiteral("Сидоров"));
    // A free name renames the record, its row moves to its sorted place, and the file is rewritten
    // at once.
    EXPECT_EQ(shown_rows(table), (QStringList{"Петров|111", "Сидоров|222"}));
    EXPECT_EQ(book().toHex(' '), (record(petrov, "111") + record(sidorov, "222")).toHex(' '));
}

// One table edit: name becomes the test's suffix, act drives the dialog, and rows and file are the
// expected table and bytes afterwards.
struct EditCase {
    const char* name;
    std::function<void(PhoneBookDialogTest&)> act;
    QStringList rows;
    QByteArray file;
};

class PhoneBookEdits : public PhoneBookDialogTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(PhoneBookEdits, ChangeReachesTheFileAsSoonAsItIsWhole)
{
    open_two();
    // The expected bytes show whether the change was written: cases that write nothing keep
    // open_two's record order, while written books are in name order.
    GetParam().act(*this);
    EXPECT_EQ(shown_rows(table), GetParam().rows);
    EXPECT_EQ(book().toHex(' '), GetParam().file.toHex(' '));
}

// The new row is at the top: an empty name sorts first.
INSTANTIATE_TEST_SUITE_P(
    Table, PhoneBookEdits,
    ::testing::Values(
        EditCase{"emptied_name_returns", [](auto& t) { t.edit(t.row_of(ivanov_text), 0, ""); },
                 {"Иванов|222", "Петров|111"}, record(petrov, "111") + record(ivanov, "222")},
        EditCase{"emptied_number_returns", [](auto& t) { t.edit(t.row_of(ivanov_text), 1, ""); },
                 {"Иванов|222", "Петров|111"}, record(petrov, "111") + record(ivanov, "222")},
        EditCase{"new_number_saves_with_existing_name",
                 [](auto& t) { t.edit(t.row_of(ivanov_text), 1, "+7 900 000-00-01"); },
                 {"Иванов|+7 900 000-00-01", "Петров|111"},
                 record(ivanov, "+7 900 000-00-01") + record(petrov, "111")},
        EditCase{"number_first_waits_for_the_name",
                 [](auto& t) {
                     // A number without a name is kept only in the table; the file stays as
                     // open_two wrote it.
                     t.click("add_button");
                     t.edit(0, 1, "333");
                 },
                 {"|333", "Иванов|222", "Петров|111"}, record(petrov, "111") + record(ivanov, "222")},
        EditCase{"number_then_name_saves_both",
                 [](auto& t) {
                     t.click("add_button");
                     t.edit(0, 1, "333");
                     // Naming the row completes the record, so the whole book is written in name
                     // order, with the new record last.
                     t.edit(0, 0, "Сидоров");
                 },
                 {"Иванов|222", "Петров|111", "Сидоров|333"},
                 record(ivanov, "222") + record(petrov, "111") + record(sidorov, "333")},
        EditCase{"name_alone_saves_an_empty_number",
                 [](auto& t) {
                     t.click("add_button");
                     t.edit(0, 0, "Сидоров");
                 },
                 {"Иванов|222", "Петров|111", "Сидоров|"},
                 record(ivanov, "222") + record(petrov, "111") + record(sidorov, "")},
        EditCase{"name_outside_the_code_page_shows_as_stored",
                 [](auto& t) {
                     t.click("add_button");
                     // The first character cannot be stored in the file's code page and comes back
                     // as '?', and the trailing record mark is dropped; the table shows the name
                     // as the file holds it.
                     t.edit(0, 0, "Ωмега special");
                 },
                 {"?мега|", "Иванов|222", "Петров|111"},
                 QByteArray::fromHex("3f ec e5 e3 e0") + "\n\n\n\n" + record(ivanov, "222") + record(petrov, "111")},
        EditCase{"delete_is_written_at_once",
                 [](auto& t) {
                     // The current cell decides which row rm_button removes.
                     t.table->setCurrentCell(t.row_of(petrov_text), 1);
                     t.click("rm_button");
                 },
                 {"Иванов|222"}, record(ivanov, "222")},
        EditCase{"deleting_an_unnamed_row_touches_no_record",
                 [](auto& t) {
                     t.click("add_button");
                     // Adding makes the new row current, so removing takes it away again; because
                     // it had no name, no record is written or removed.
                     t.click("rm_button");
                 },
                 {"Иванов|222", "Петров|111"}, record(petrov, "111") + record(ivanov, "222")},
        EditCase{"keypad_enter_on_another_cell_changes_nothing",
                 [](auto& t) {
                     // The emptied name is reverted first; then keypad Enter over another cell
                     // must not commit anything to the file.
                     t.edit(t.row_of(ivanov_text), 0, "");
                     t.table->setCurrentCell(t.row_of(petrov_text), 0);
                     QTest::keyClick(t.table, Qt::Key_Enter, Qt::KeypadModifier);
                 },
                 {"Иванов|222", "Петров|111"}, record(petrov, "111") + record(ivanov, "222")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhoneBookDialogTest, DeleteStaysWrittenWhenTheDialogIsCancelled)
{
    open_two();
    table->setCurrentCell(row_of(ivanov_text), 0);
    click("rm_button");
    // Cancel rejects the dialog, yet the deletion was already written when it happened.
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(book(), record(petrov, "111"));
}

TEST_F(PhoneBookDialogTest, NewRowNamedBesideARecordWithAnEmptyNameLeavesThatRecord)
{
    // A record with an empty name already exists, and the new row also starts unnamed, so naming
    // it must not overwrite that record.
    open(QByteArray("\n333\n\n\n"));
    click("add_button");
    const int fresh = table->currentRow();
    ASSERT_EQ(table->item(fresh, 0)->text(), "");
    edit(fresh, 0, "Сидоров");
    EXPECT_EQ(shown_rows(table), (QStringList{"|333", "Сидоров|"}));
    EXPECT_EQ(book(), QByteArray("\n333\n\n\n") + record(sidorov, ""));
}

TEST_F(PhoneBookDialogTest, SearchShowsMatchesOfNameOrNumberInAnyCase)
{
    open(record(ivanov, "222") + record(petrov, "111") + QByteArray::fromHex("c8 e2 eb e5 e2") + "\n555\n\n\n");
    auto* pattern = dialog->findChild<QLineEdit*>("search_edit");
    const struct {
        const char* keys;
        QStringList rows;
    } steps[] = {
        {"ива", {"Иванов|222"}},
        {"\b", {"Иванов|222", "Ивлев|555"}},
        {"\b\b", {"Иванов|222", "Ивлев|555", "Петров|111"}},
        {"11", {"Петров|111"}},
        {"\b\bПЕТ", {"Петров|111"}},
    };
    // Each step adds its keys to the pattern left by the step before. "ива" keeps one row, and one
    // backspace leaves "ив", which keeps two. Two more backspaces empty the pattern and show every
    // row. "11" matches only by number, and capital "ПЕТ" still matches, so letter case is
    // ignored.
    for (const auto& step : steps) {
        // The keys are decoded from UTF-8, so each Cyrillic letter is typed as one key.
        for (const QChar key : QString::fromUtf8(step.keys)) {
            if (key == '\b')
                QTest::keyClick(pattern, Qt::Key_Backspace);
            else
                type(pattern, key);
        }
        EXPECT_EQ(shown_rows(table), step.rows) << step.keys;
    }
    const QByteArray unchanged = book();

    table->setCurrentCell(row_of(petrov_text), 0);
    pattern->setText("ива");
    // Setting the pattern hides the current row, and the dialog drops the current item along with
    // it.
    EXPECT_EQ(table->currentItem(), nullptr) << "a hidden row cannot stay the choice";
    // The search button applies the same filter again and leaves the book untouched.
    click("search_button");
    EXPECT_EQ(shown_rows(table), QStringList{"Иванов|222"});
    EXPECT_EQ(book(), unchanged);
}

TEST_F(PhoneBookDialogTest, FailedSaveKeepsTheFormerFileIsLoggedAndTold)
{
    open_two();
    const QByteArray before = book();
    gui_test::MessageAnswer message;
    {
        // The test expects saves to fail while this guard is in scope, so the rename below cannot
        // reach the file.
        gui_test::NoFileGrowth failing;
        edit(row_of(ivanov_text), 0, QStringLiteral("Сидоров"));
    }
    // The failure is reported in a message box, which MessageAnswer waits for and records.
    ASSERT_TRUE(message.wait());
    EXPECT_TRUE(message.text.startsWith("Не удалось сохранить настройки в файл "
                                        + QDir::current().filePath("config/telephone.cfg")))
        << message.text.toStdString();
    EXPECT_EQ(book(), before);
    EXPECT_EQ(shown_rows(table), (QStringList{"Петров|111", "Сидоров|222"})) << "the dialog goes on in memory";
    const std::wstring text = logged();
    // The log entry starts with the error level and then names the component, the file path and
    // the open error.
    EXPECT_EQ(text.rfind(L"[ERR] ", 0), 0u) << QString::fromStdWString(text).toStdString();
    EXPECT_NE(text.find(L" Приложение.CSD-соединение: Не удалось сохранить телефонную книжку "
                        + QDir::current().filePath("config/telephone.cfg").toStdWString() + L": Ошибка открытия"),
              std::wstring::npos)
        << QString::fromStdWString(text).toStdString();

    // With the guard gone, the next complete edit writes the whole table, including the rename
    // whose save failed earlier.
    edit(row_of(petrov_text), 1, "444");
    EXPECT_EQ(book(), record(petrov, "444") + record(sidorov, "222")) << "the next save writes what memory holds";
}

TEST_F(PhoneBookDialogTest, Picture)
{
    open(record(ivanov, "+7 912 345-67-89") + record(petrov, "8 800 100-20-30") + record(sidorov, "222"));
    table->setCurrentCell(row_of(petrov_text), 0);
    // A row is selected first, so the screenshot shows a chosen record.
    grab(dialog.get(), "phone_book.png");
}

} // namespace
