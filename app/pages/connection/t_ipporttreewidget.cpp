#include "pages/connection/t_ipporttreewidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_filemanager.h"
#include "pages/connection/t_settingsgroup.h"
#include "ui_t_ipporttreewidget.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QTextCodec>

#include <algorithm>
#include <limits>

namespace Korvel::GUI {

namespace {
const QString ip_connections_file_path = QStringLiteral("ip_connections.cfg");
const QString ip_connections_old_file_path = QStringLiteral("ip_connections.txt");
const QString opn_button_text = QStringLiteral("Открыть");
const QString chng_button_text = QStringLiteral("Изменить");
const QStringList ip_headers{"Название", "IP", "Порт", "8N1", "Протокол", "IMEI"};
const std::wstring ip_log_pref = L"IP-соединение";

enum E_IpColumn { C_Name = 0, C_Addr = 1, C_Port = 2, C_RS8N1 = 3, C_Protocol = 4, C_IMEI = 5, C_Columns = 6 };
// A record of the older list file: the name line and seven value lines.
constexpr int old_record_lines = 8;
const QString old_list_aside_reason = QStringLiteral("unconverted");
const QString old_list_skipped_txt =
    QStringLiteral("Старый список IP-соединений %1 перенесён не полностью: записи %2 оборваны или не читаются и "
                   "пропущены. Файл сохранён как %3.");
constexpr int record_role = Qt::UserRole;

QString ip_connections_path()
{
    return QDir::current().filePath(config_name + QLatin1Char('/') + ip_connections_file_path);
}

// Earlier versions kept the list beside the program; some installations moved it into config/.
QString old_file_path()
{
    const QString beside = QDir::current().filePath(ip_connections_old_file_path);
    if (QFile::exists(beside))
        return beside;
    return QDir::current().filePath(config_name + QLatin1Char('/') + ip_connections_old_file_path);
}

// "%%" never comes out of the escape, so it separates the counter that keeps an empty or repeated name in a
// group of its own.
QString group_name(const QString& name, QSet<QString>& used)
{
    QString group = settings_group_name(name);
    const QString base = group;
    for (int counter = 1; group.isEmpty() || used.contains(group); ++counter)
        group = base + QLatin1String("%%") + QString::number(counter);
    used.insert(group);
    return group;
}

// What the list-file reader does not say of the older file: the name of the record it marks (the key line of
// a complete record carrying the mark, the last one winning, as the reader takes it) and the key of a last
// record cut short, which the reader drops.
struct S_OldListLines {
    QString marked;
    QStringList cut;
};

S_OldListLines old_list_lines(const QString& path)
{
    S_OldListLines result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QStringList lines =
        QTextCodec::codecForName("Windows-1251")->toUnicode(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    const auto key_of = [](QString line) {
        const int mark = line.indexOf(special_elem_ident);
        return mark < 0 ? line : line.remove(mark, special_elem_ident.size());
    };
    // The last element is what follows the last LF, never a complete line.
    const int complete = lines.size() - 1;
    int line = 0;
    for (; line + old_record_lines <= complete; line += old_record_lines)
        if (lines.at(line).contains(special_elem_ident))
            result.marked = key_of(lines.at(line));
    if (line < complete || !lines.last().isEmpty())
        result.cut << key_of(lines.at(line));
    return result;
}

// Port, 8N1, protocol, time-out and pause of an older record are decimal numbers.
bool old_record_reads(const QVector<QString>& values)
{
    for (int index : {1, 2, 3, 5, 6}) {
        bool ok = false;
        values.value(index).toULongLong(&ok);
        if (!ok)
            return false;
    }
    return true;
}

QStringList cell_texts(const T_IP_Connection& connection)
{
    return {connection.name,         connection.addr,           QString::number(connection.port),
            connection.get_rs_8n1(), connection.get_protocol(), connection.imei};
}

// An address or IMEI is taken as typed; a port only when it is one.
bool apply_edit(T_IP_Connection& connection, int column, const QString& text)
{
    switch (column) {
    case C_Addr:
        connection.addr = text;
        return true;
    case C_Port: {
        bool ok = false;
        const uint port = text.toUInt(&ok);
        if (!ok || port < 1 || port > T_IP_Connection::max_port)
            return false;
        connection.port = port;
        return true;
    }
    case C_IMEI:
        connection.imei = text;
        return true;
    default:
        return true;
    }
}

uint64_t number_value(const QSettings& settings, const QString& key)
{
    return settings.value(key).toString().toUInt();
}
} // namespace

T_IPPortTreeWidget::T_IPPortTreeWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_IPPortTreeWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, ip_log_pref))
    , error(std::make_shared<Korvel::System::TError>())
{
    form->setupUi(this);
    table = new T_TableWidget(form->tree_box, 0, C_Columns, ip_headers);
    form->tree_box->layout()->addWidget(table);
    table->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Rows follow their cells: a wrapped name or the two-line relay protocol shows whole.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    no_edit = new T_TableWidget::T_NoEditDelegate(this);
    for (int column : {C_Name, C_RS8N1, C_Protocol})
        table->setItemDelegateForColumn(column, no_edit);

    set_browsing_mode(false);
    if (!old_load())
        load();

    connect(form->ip_port_add_button, &QPushButton::clicked, this, &T_IPPortTreeWidget::create_add_dialog);
    connect(form->ip_port_chng_button, &QPushButton::clicked, this, &T_IPPortTreeWidget::create_sett_dialog);
    connect(form->ip_port_rm_button, &QPushButton::clicked, this, &T_IPPortTreeWidget::rm_connection);
    connect(table, &QTableWidget::itemDoubleClicked, this, &T_IPPortTreeWidget::item_double_clicked);
    connect(table, &QTableWidget::itemChanged, this, &T_IPPortTreeWidget::item_changed);
    if (parent && parent->metaObject()->indexOfSignal("clear()") >= 0)
        connect(parent, SIGNAL(clear()), this, SLOT(clearing()));

    table->setColumnHidden(C_RS8N1, true);
}

T_IPPortTreeWidget::~T_IPPortTreeWidget()
{
    // An editor still open commits its text while the table is torn down, after this object is gone.
    table->disconnect(this);
    write_file(T_SettingsFiles::C_Save_AtEnd);
}

void T_IPPortTreeWidget::set_browsing_mode(bool browsing)
{
    table->setEnabled(!browsing);
    form->ip_port_add_button->setEnabled(!browsing);
    form->ip_port_rm_button->setEnabled(!browsing);
    form->ip_port_chng_button->setText(browsing ? opn_button_text : chng_button_text);
}

void T_IPPortTreeWidget::fill(const T_GuiConnectParams& params)
{
    const QString& wanted = params.ip_connection_name;
    int found = -1;
    for (int row = 0; row < table->rowCount() && found < 0; ++row)
        if (table->item(row, C_Name)->text() == wanted)
            found = row;
    for (int row = 0; row < table->rowCount() && found < 0; ++row)
        if (table->item(row, C_Name)->text().contains(wanted))
            found = row;
    if (found >= 0) {
        table->set_current_row(static_cast<unsigned short>(found));
        return;
    }
    connections.append(T_IP_Connection(params));
    fill_widget();
    select_record(connections.size() - 1);
}

T_IP_Connection T_IPPortTreeWidget::get_connection() const
{
    const int index = current_record();
    return index < 0 ? T_IP_Connection() : connections.at(index);
}

QString T_IPPortTreeWidget::get_name() const
{
    return get_connection().name;
}

std::string T_IPPortTreeWidget::get_ip_addr() const
{
    return get_connection().addr.toStdString();
}

uint32_t T_IPPortTreeWidget::get_port() const
{
    return static_cast<uint32_t>(get_connection().port);
}

Korvel::Elmeter::E_TransportProtocolIdent T_IPPortTreeWidget::get_protocol() const
{
    return get_connection().get_transport();
}

QString T_IPPortTreeWidget::get_imei() const
{
    return get_connection().imei;
}

uint32_t T_IPPortTreeWidget::get_cnct_timeout() const
{
    return static_cast<uint32_t>(get_connection().timeout);
}

bool T_IPPortTreeWidget::save() const
{
    return write_file(T_SettingsFiles::C_Save_Running);
}

bool T_IPPortTreeWidget::write_file(T_SettingsFiles::E_SaveMoment moment) const
{
    const int selected = std::max(current_record(), 0);
    // clear() and sync() rewrite through a temporary file renamed over the old one.
    QSettings settings(ip_connections_path(), QSettings::IniFormat);
    settings.clear();
    QSet<QString> groups;
    for (int index = 0; index < connections.size(); ++index) {
        const T_IP_Connection& connection = connections.at(index);
        settings.beginGroup(group_name(connection.name, groups));
        settings.setValue("name", connection.name);
        settings.setValue("addr", connection.addr);
        settings.setValue("port", QString::number(connection.port));
        settings.setValue("rs_8n1", connection.rs_8n1);
        settings.setValue("protocol", connection.protocol);
        settings.setValue("imei", connection.imei);
        settings.setValue("timeout", QString::number(connection.timeout));
        settings.setValue("pause", QString::number(connection.pause));
        settings.setValue("special", index == selected);
        settings.endGroup();
    }
    if (T_SettingsFiles::save(settings, moment))
        return true;
    log->Err(L"Не удалось записать список IP-соединений в " + ip_connections_path().toStdWString(), true);
    return false;
}

void T_IPPortTreeWidget::load()
{
    const int marked = read_settings();
    fill_widget();
    select_record(std::max(marked, 0));
}

int T_IPPortTreeWidget::read_settings()
{
    QSettings settings(ip_connections_path(), QSettings::IniFormat);
    connections.clear();
    int marked = -1;
    for (const QString& group : settings.childGroups()) {
        T_IP_Connection connection;
        settings.beginGroup(group);
        connection.name = settings.value("name").toString();
        connection.addr = settings.value("addr").toString();
        connection.port = std::min(number_value(settings, "port"), T_IP_Connection::max_port);
        connection.rs_8n1 = settings.value("rs_8n1").toBool();
        connection.protocol = static_cast<int>(settings.value("protocol").toUInt());
        connection.imei = settings.value("imei").toString();
        connection.timeout = number_value(settings, "timeout");
        connection.pause = number_value(settings, "pause");
        if (settings.value("special").toBool())
            marked = connections.size();
        settings.endGroup();
        connections.append(connection);
    }
    return marked;
}

// The older file's connections join those of the settings file, which all stay: one whose name is there
// already is not taken, nor one cut short or holding a number that does not read, and those two are named.
bool T_IPPortTreeWidget::old_load()
{
    const QString path = old_file_path();
    if (!QFile::exists(path))
        return false;
    T_FileManager::T_List records;
    short special = -1;
    if (!T_FileManager::load_from_file(error.get(), path.toUtf8().constData(), old_record_lines, &records,
                                       special)) {
        log->Err(L"Не удалось прочитать старый список IP-соединений " + path.toStdWString(), true);
        return false;
    }
    int selected = read_settings();
    const S_OldListLines lines = old_list_lines(path);
    QStringList skipped = lines.cut;
    for (auto record = records.cbegin(); record != records.cend(); ++record) {
        if (!old_record_reads(record.value())) {
            skipped << record.key();
            continue;
        }
        const bool known = std::any_of(connections.cbegin(), connections.cend(),
                                       [&record](const T_IP_Connection& c) { return c.name == record.key(); });
        if (known)
            continue;
        if (selected < 0 && record.key() == lines.marked)
            selected = connections.size();
        connections.append(T_IP_Connection::get_object(record.key(), record.value()));
    }
    fill_widget();
    select_record(std::max(selected, 0));
    // The older file goes only once its records are safe in the new one; with records skipped it is kept
    // aside for the user to look at.
    if (!save())
        return true;
    if (skipped.isEmpty()) {
        if (!QFile::remove(path))
            log->Err(L"Не удалось удалить старый список IP-соединений " + path.toStdWString(), true);
        return true;
    }
    const QString aside = T_SettingsFiles::move_aside(path, old_list_aside_reason);
    const QString text = old_list_skipped_txt.arg(QDir::toNativeSeparators(path), skipped.join(QStringLiteral(", ")),
                                                  QDir::toNativeSeparators(aside.isEmpty() ? path : aside));
    log->Err(text.toStdWString(), true);
    T_CommonFcns::post_msg(msg_title, text);
    return true;
}

void T_IPPortTreeWidget::fill_widget()
{
    filling = true;
    table->setRowCount(0);
    for (int index = 0; index < connections.size(); ++index) {
        const T_IP_Connection& connection = connections.at(index);
        const QStringList texts = cell_texts(connection);
        const int row = table->rowCount();
        table->insertRow(row);
        for (int column = 0; column < C_Columns; ++column) {
            auto* item = new QTableWidgetItem(texts.at(column));
            item->setData(record_role, index);
            item->setTextAlignment(Qt::AlignCenter);
            // A narrow column elides its text; the tip shows it whole.
            item->setToolTip(texts.at(column));
            if (column == C_IMEI && connection.imei == T_IP_Connection::empty_imei)
                item->setFlags(Qt::ItemIsSelectable);
            table->setItem(row, column, item);
        }
    }
    if (table->rowCount() > 0 && table->columnCount() > 0)
        table->setCurrentCell(0, 0);
    fit_columns();
    filling = false;
}

void T_IPPortTreeWidget::create_add_dialog()
{
    T_IPPortSettingsDialog dialog(this, T_IP_Connection(), false, names_except(-1));
    if (dialog.exec() != QDialog::Accepted)
        return;
    connections.append(dialog.get());
    fill_widget();
    select_record(connections.size() - 1);
    save();
}

void T_IPPortTreeWidget::create_sett_dialog()
{
    const int index = current_record();
    if (index < 0)
        return;
    T_IPPortSettingsDialog dialog(this, connections.at(index), true, names_except(index));
    dialog.setModal(true);
    dialog.set_browsing_mode(form->ip_port_chng_button->text() == opn_button_text);
    if (dialog.exec() != QDialog::Accepted)
        return;
    connections[index] = dialog.get();
    fill_widget();
    select_record(index);
    save();
}

void T_IPPortTreeWidget::rm_connection()
{
    const int index = current_record();
    if (index < 0)
        return;
    connections.remove(index);
    fill_widget();
    save();
}

void T_IPPortTreeWidget::item_double_clicked(QTableWidgetItem* item)
{
    pre_edit_text = item->text();
}

void T_IPPortTreeWidget::item_changed(QTableWidgetItem* item)
{
    if (filling)
        return;
    const int index = record_of_row(item->row());
    if (index < 0)
        return;
    const QString text = item->text();
    const bool taken = !text.isEmpty() && text != pre_edit_text && apply_edit(connections[index], item->column(), text);
    // The cell shows what the record holds: a refused text goes back, a port reads as stored.
    const QSignalBlocker blocker(table);
    item->setText(cell_texts(connections.at(index)).at(item->column()));
    item->setToolTip(item->text());
    if (taken)
        fit_columns();
}

void T_IPPortTreeWidget::clearing() {}

int T_IPPortTreeWidget::record_of_row(int row) const
{
    const QTableWidgetItem* item = table->item(row, C_Name);
    if (!item)
        return -1;
    bool ok = false;
    const int index = item->data(record_role).toInt(&ok);
    return ok && index >= 0 && index < connections.size() ? index : -1;
}

int T_IPPortTreeWidget::current_record() const
{
    return table->currentItem() ? record_of_row(table->currentRow()) : -1;
}

void T_IPPortTreeWidget::select_record(int index)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (record_of_row(row) == index) {
            table->set_current_row(static_cast<unsigned short>(row));
            return;
        }
}

QStringList T_IPPortTreeWidget::names_except(int index) const
{
    QStringList names;
    for (int other = 0; other < connections.size(); ++other)
        if (other != index)
            names.append(connections.at(other).name);
    return names;
}

// An address or port cut short is useless, so those two keep their contents' width; the other columns
// share what is left, a long name wrapping.
void T_IPPortTreeWidget::fit_columns()
{
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    for (int column : {C_Addr, C_Port})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace Korvel::GUI
