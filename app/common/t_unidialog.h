#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class T_UniDialog;
}

namespace Korvel::GUI {

// The one modal message and question dialog: a title line, a main line, a word-wrapped additional text,
// an optional check box, OK and optionally Cancel.
class T_UniDialog : public QDialog {
    Q_OBJECT

public:
    // The check box is shown only when check_text is not empty, starting in check_state.
    T_UniDialog(QWidget* parent, bool with_cancel, QString check_text, bool check_state);
    ~T_UniDialog() override;

    void set_title_txt(const QString& text);
    void set_line_txt(const QString& text);
    void set_add_txt(const QString& text);

    bool get_flag() const;

private:
    std::unique_ptr<Ui::T_UniDialog> form;
};

} // namespace Korvel::GUI
