/*
 * A frameless, always-on-top tool panel that lists versions in a two-column table. Both the
 * constructor and show run fill, which sets the OK caption, paints the close button and rebuilds
 * the table from the given list, so each show replaces the previous rows. OK emits ok_clicked and
 * then hides the panel; close only hides it.
 */
#include "pages/update/t_versionwidget.h"

#include "ui_t_versionwidget.h"

#include <QDebug>
#include <QPainter>
#include <QPen>
#include <QTableWidgetItem>

namespace Korvel::GUI {

namespace {
const QStringList version_table_headers{QStringLiteral("Версия"), QStringLiteral("Описание")};
constexpr int version_column = 0;
constexpr int date_column = 1;
constexpr int frame_pen_width = 2;

QTableWidgetItem* centred_item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return item;
}
} // namespace

T_VersionWidget::T_VersionWidget(QWidget* parent, const QVector<T_Version>& versions, const QString& ok_text)
    : T_RoundWidget(parent)
    , form(std::make_unique<Ui::T_VersionWidget>())
{
    form->setupUi(this);
    fill(versions, ok_text);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    connect(form->close_button, &QPushButton::clicked, this, &T_VersionWidget::close_button_clicked);
    connect(form->ok_button, &QPushButton::clicked, this, &T_VersionWidget::ok_button_clicked);
}

T_VersionWidget::~T_VersionWidget() = default;

void T_VersionWidget::show(E_WidgetPosition position, const QVector<T_Version>& versions, const QString& ok_text)
{
    qDebug() << "T_VersionWidget show";
    set_geometry(position);
    fill(versions, ok_text);
    QWidget::show();
}

void T_VersionWidget::fill(const QVector<T_Version>& versions, const QString& ok_text)
{
    form->ok_button->setText(ok_text);
    paint_close_button(form->close_button);
    fill_table(versions);
}

void T_VersionWidget::fill_table(const QVector<T_Version>& versions)
{
    QTableWidget* table = form->table;
    // Rows are removed from the last one down so the remaining indices stay valid; the headers are
    // set again once the table is empty.
    for (int row = table->rowCount() - 1; row >= 0; --row)
        table->removeRow(row);
    table->setHorizontalHeaderLabels(version_table_headers);
    for (const T_Version& version : versions) {
        const int row = table->rowCount();
        table->insertRow(row);
        // Example: 1.3.1 with description fix gives "1.3.1 (fix)"; an empty description leaves
        // "1.3.1".
        QString text = version.get_version(true);
        if (!version.description.isEmpty())
            text += QStringLiteral(" (") + version.description + QLatin1Char(')');
        table->setItem(row, version_column, centred_item(text));
        table->setItem(row, date_column, centred_item(version.date));
    }
}

void T_VersionWidget::close_button_clicked()
{
    hide();
}

void T_VersionWidget::ok_button_clicked()
{
    // ok_clicked is emitted first, and the panel is hidden afterwards.
    emit ok_clicked();
    hide();
}

// A white frame just inside the panel's edge.
void T_VersionWidget::paintEvent(QPaintEvent* event)
{
    // The base class paints the rounded panel first, and the frame is drawn over it.
    T_RoundWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, frame_pen_width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The 2-pixel pen straddles its path, so starting at 1 and shrinking by 2 keeps the stroke
    // inside. On a 100-wide panel the lines run at x 1 and 99 and cover pixels 0 to 100.
    painter.drawRect(1, 1, width() - frame_pen_width, height() - frame_pen_width);
}

} // namespace Korvel::GUI
