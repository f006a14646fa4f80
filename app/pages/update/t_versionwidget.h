#pragma once

#include "common/t_roundwidget.h"
#include "pages/update/t_versionmanager.h"

#include <QString>
#include <QVector>

#include <memory>

namespace Ui {
class T_VersionWidget;
}

namespace Korvel::GUI {

// A frameless panel with the version history: version and release date per row, oldest first.
class T_VersionWidget : public T_RoundWidget {
    Q_OBJECT

public:
    T_VersionWidget(QWidget* parent, const QVector<T_Version>& versions, const QString& ok_text);
    ~T_VersionWidget() override;

    // Places, fills and shows the panel.
    void show(Korvel::GUI::E_WidgetPosition position, const QVector<T_Version>& versions, const QString& ok_text);
    // Fills the panel without showing it.
    void fill(const QVector<T_Version>& versions, const QString& ok_text);
    void fill_table(const QVector<T_Version>& versions);

signals:
    void ok_clicked();

public slots:
    void close_button_clicked();
    void ok_button_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::T_VersionWidget> form;
};

} // namespace Korvel::GUI
