#pragma once

#include "zr_error.h"
#include "zr_log.h"

#include <QByteArray>
#include <QDialog>
#include <QMap>
#include <QString>
#include <QVector>

#include <memory>

class QTableWidgetItem;

namespace Ui {
class T_CSDSettingsDialog;
}

namespace Korvel::GUI {

class T_TableWidget;

// The phone book of CSD numbers: named numbers kept in config/telephone.cfg, searched, added, renamed,
// renumbered and deleted here. Every change is written at once, whether the dialog is then accepted or not;
// accepting hands on the number of the current row.
class T_CSDSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // Name -> values; the first value is the number.
    using T_Book = QMap<QString, QVector<QString>>;

    T_CSDSettingsDialog(QWidget* parent, Korvel::System::TLog* log);
    ~T_CSDSettingsDialog() override;

    // The number of the current row; empty without one.
    QString get_settings() const;
    void save() const;

    // Connected to accepted(): hands on the current row's number, if there is a current row.
    void on_accepted();

signals:
    void have_telephone_number(const QString& number);

public slots:
    void add_empty_row();
    void rm_curent_row();
    void item_changed(QTableWidgetItem* cell);
    void search(const QString& pattern);
    void search_button_clicked();

private:
    void update_table(const T_Book& records);
    void rename(QTableWidgetItem* name_cell, QTableWidgetItem* number_cell);
    void renumber(QTableWidgetItem* name_cell, QTableWidgetItem* number_cell);
    void append_row(const QString& name, bool stored, const QString& number);
    // Sets the cell's text and what the book holds for it, without taking that for an edit.
    void commit(QTableWidgetItem* cell, const QString& text);
    void show_name_taken();
    // Logs the last list-file failure after the text saying what failed, then forgets it.
    void write_last_err(const wchar_t* failed) const;

    std::unique_ptr<Ui::T_CSDSettingsDialog> form;
    std::unique_ptr<Korvel::System::TLog> log;
    std::unique_ptr<Korvel::System::TError> error;
    T_TableWidget* table = nullptr;
    T_Book book;
    QByteArray book_path;
};

} // namespace Korvel::GUI
