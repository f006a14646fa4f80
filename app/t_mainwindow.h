#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

namespace Ui {
class T_MainWindow;
}

namespace Korvel::GUI {

class T_HelpHandler;

// The program's only top-level window.
class T_MainWindow : public QMainWindow {
    Q_OBJECT

public:
    T_MainWindow(QString title, QString version, QWidget* parent);
    ~T_MainWindow() override;

    // Program title, "Ver: " and version; with a connection name, " (соединение  с ", the name and ")".
    void set_title(const QString& connection);

private:
    QString version;
    QString title;
    std::unique_ptr<Ui::T_MainWindow> form;
    T_HelpHandler* help_handler = nullptr; // owned as a Qt child
};

} // namespace Korvel::GUI
