#include "pages/connection/t_csdsettingsdialog.h"

#include "common/gui_constants.h"
#include "common/t_filemanager.h"
#include "common/t_settingsfiles.h"
#include "common/t_tablewidget.h"
#include "ui_t_csdsettingsdialog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTextCodec>
#include <QTimer>

#include <string>

namespace Korvel::GUI {

namespace {
const QStringList csd_headers{QStringLiteral("Имя"), QStringLiteral("Номер")};
const std::wstring csdd_log_pref = L"CSD-соединение";
const char* const telephone_numbers_file_path = "telephone.cfg";
const char* const name_have_alreaday_used_msg = "Такое имя уже есть в записной книжке\nПовторите попытку";
const wchar_t* const save_err_txt = L"Не удалось сохранить телефонную книжку ";
const wchar_t* const load_err_txt = L"Не удалось прочитать телефонную книжку ";

// Each record takes four lines: the name, the number and two empty lines.
constexpr int lines_per_record = 4;
constexpr short no_marked_record = -1;
constexpr int name_column = 0;
constexpr int number_column = 1;

// What the book holds for a cell: the text last applied. A name cell has none until its row has a record,
// so a new row is told apart from a record whose name is empty.
constexpr int stored_role = Qt::UserRole;

bool has_record(const QTableWidgetItem* name_cell)
{
    return name_cell->data(stored_role).isValid();
}

QString stored_text(const QTableWidgetItem* cell)
{
    return cell->data(stored_role).toString();
}

// The text as the file gives it back: characters outside Windows-1251 turn into "?".
QString as_in_file(const QString& text)
{
    const QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    return codec->toUnicode(codec->fromUnicode(text));
}

// A name as the file gives it back: the reader takes " special" in a name line for the record mark.
QString name_as_in_file(const QString& name)
{
    return as_in_file(name).remove(special_elem_ident);
}
} // namespace

T_CSDSettingsDialog::T_CSDSettingsDialog(QWidget* parent, Korvel::System::TLog* parent_log)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_CSDSettingsDialog>())
    , log(std::make_unique<Korvel::System::TLog>(parent_log, csdd_log_pref))
    , error(std::make_unique<Korvel::System::TError>())
{
    form->setupUi(this);

    table = new T_TableWidget(this, 0, csd_headers.size(), csd_headers);
    form->table_box->layout()->addWidget(table);
    table->setEditTriggers(QAbstractItemView::DoubleClicked);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setSortIndicator(name_column, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    table->setColumnWidth(name_column, form->table_box->minimumWidth() / 2);

    book_path = (QDir::currentPath() + QDir::separator() + config_name + QDir::separator()
                 + QString::fromUtf8(telephone_numbers_file_path))
                    .toUtf8();
    if (QFile::exists(QString::fromUtf8(book_path))) {
        short marked = no_marked_record;
        if (!T_FileManager::load_from_file(error.get(), book_path.constData(), lines_per_record, &book, marked))
            write_last_err(load_err_txt);
        update_table(book);
    }

    connect(this, &QDialog::accepted, this, &T_CSDSettingsDialog::on_accepted);
    connect(form->search_button, &QPushButton::clicked, this, &T_CSDSettingsDialog::search_button_clicked);
    connect(form->rm_button, &QPushButton::clicked, this, &T_CSDSettingsDialog::rm_curent_row);
    connect(form->add_button, &QPushButton::clicked, this, &T_CSDSettingsDialog::add_empty_row);
    connect(form->search_edit, &QLineEdit::textChanged, this, &T_CSDSettingsDialog::search);
    connect(table, &QTableWidget::itemChanged, this, &T_CSDSettingsDialog::item_changed);
    qDebug() << "in csd dialog ctror";
}

T_CSDSettingsDialog::~T_CSDSettingsDialog()
{
    // An editor still open commits while the children go; this part of the dialog is gone by then.
    disconnect(table, nullptr, this, nullptr);
}

QString T_CSDSettingsDialog::get_settings() const
{
    const QTableWidgetItem* number = table->item(table->currentRow(), number_column);
    return number ? number->text() : QString();
}

void T_CSDSettingsDialog::on_accepted()
{
    if (table->currentItem() && table->item(table->currentRow(), number_column))
        emit have_telephone_number(get_settings());
}

void T_CSDSettingsDialog::update_table(const T_Book& records)
{
    // Unsorted while filling, or a row would move between its name and its number.
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(0);
    table->setHorizontalHeaderLabels(csd_headers);
    for (auto record = records.cbegin(); record != records.cend(); ++record)
        if (!record.value().isEmpty())
            append_row(record.key(), true, record.value().first());
    table->setSortingEnabled(true);
}

void T_CSDSettingsDialog::append_row(const QString& name, bool stored, const QString& number)
{
    const int row = table->rowCount();
    table->insertRow(row);
    auto* name_cell = new QTableWidgetItem(name);
    if (stored)
        name_cell->setData(stored_role, name);
    auto* number_cell = new QTableWidgetItem(number);
    number_cell->setData(stored_role, number);
    table->setItem(row, name_column, name_cell);
    table->setItem(row, number_column, number_cell);
}

void T_CSDSettingsDialog::add_empty_row()
{
    table->setSortingEnabled(false);
    append_row(QString(), false, QString());
    QTableWidgetItem* name_cell = table->item(table->rowCount() - 1, name_column);
    table->setSortingEnabled(true);
    table->setCurrentItem(name_cell);
    table->scrollToItem(name_cell);
}

void T_CSDSettingsDialog::rm_curent_row()
{
    const int row = table->currentRow();
    const QTableWidgetItem* name_cell = table->item(row, name_column);
    if (!name_cell)
        return;
    const bool stored = has_record(name_cell);
    const QString name = stored_text(name_cell);
    table->removeRow(row);
    if (stored && book.remove(name) > 0)
        save();
}

void T_CSDSettingsDialog::item_changed(QTableWidgetItem* cell)
{
    if (!cell || cell->tableWidget() != table)
        return;
    QTableWidgetItem* name_cell = table->item(cell->row(), name_column);
    QTableWidgetItem* number_cell = table->item(cell->row(), number_column);
    if (!name_cell || !number_cell)
        return;
    // An emptied or unchanged cell gets back what the book holds for it.
    if (cell->text().isEmpty() || cell->text() == stored_text(cell)) {
        commit(cell, stored_text(cell));
        return;
    }
    if (cell == name_cell)
        rename(name_cell, number_cell);
    else
        renumber(name_cell, number_cell);
}

void T_CSDSettingsDialog::rename(QTableWidgetItem* name_cell, QTableWidgetItem* number_cell)
{
    const QString name = name_as_in_file(name_cell->text());
    const bool stored = has_record(name_cell);
    const QString former = stored_text(name_cell);
    if (name.isEmpty() || (stored && name == former)) {
        commit(name_cell, former);
        return;
    }
    if (book.contains(name)) {
        commit(name_cell, former);
        show_name_taken();
        return;
    }
    const QString number = stored ? book.take(former).value(0) : number_cell->text();
    book.insert(name, {number});
    commit(name_cell, name);
    save();
}

void T_CSDSettingsDialog::renumber(QTableWidgetItem* name_cell, QTableWidgetItem* number_cell)
{
    const QString number = as_in_file(number_cell->text());
    commit(number_cell, number);
    // A number typed into a row without a name waits for the name.
    if (!has_record(name_cell))
        return;
    book.insert(stored_text(name_cell), {number});
    save();
}

void T_CSDSettingsDialog::commit(QTableWidgetItem* cell, const QString& text)
{
    const QSignalBlocker quiet(table);
    cell->setText(text);
    if (cell->column() == number_column || !text.isEmpty() || has_record(cell))
        cell->setData(stored_role, text);
}

void T_CSDSettingsDialog::show_name_taken()
{
    // Posted: the refused edit is still being committed when the cell reports it.
    QTimer::singleShot(0, this, [this] {
        QMessageBox box(this);
        box.setBaseSize(300, 200);
        box.setText(QString::fromUtf8(name_have_alreaday_used_msg));
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    });
}

void T_CSDSettingsDialog::search(const QString& pattern)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* name = table->item(row, name_column);
        const QTableWidgetItem* number = table->item(row, number_column);
        if (!name || !number)
            break;
        const bool shown = pattern.isEmpty() || name->text().contains(pattern, Qt::CaseInsensitive)
                           || number->text().contains(pattern, Qt::CaseInsensitive);
        table->setRowHidden(row, !shown);
        // A hidden row is no choice: OK must not take a number the user cannot see.
        if (!shown && row == table->currentRow())
            table->setCurrentItem(nullptr);
    }
}

void T_CSDSettingsDialog::search_button_clicked()
{
    search(form->search_edit->text());
}

void T_CSDSettingsDialog::save() const
{
    if (T_FileManager::save_to_file(error.get(), book_path.constData(), lines_per_record, &book, no_marked_record))
        return;
    write_last_err(save_err_txt);
    T_SettingsFiles::report_save_failure(QString::fromUtf8(book_path), T_SettingsFiles::write_failure_reason,
                                         T_SettingsFiles::C_Save_Running);
}

void T_CSDSettingsDialog::write_last_err(const wchar_t* failed) const
{
    const Korvel::System::TError::Item* item = error->GetLastItem();
    if (!item)
        return;
    log->Err(failed + QString::fromUtf8(book_path).toStdWString() + L": " + error->GetFrStr() + item->MesRecomm
                 + item->ClassMethod,
             true);
    // Each failure is logged once; the holder would otherwise grow with every failed save.
    error->Clear();
}

} // namespace Korvel::GUI
