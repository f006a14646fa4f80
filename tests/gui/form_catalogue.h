#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace gui_test {

// One form of the program: its .ui file and a widget built by its generated class alone.
struct S_Form {
    QString source;
    std::unique_ptr<QWidget> (*build)();
};

// Every form of app/, in the order of their files; made by the build from the .ui files it finds.
const std::vector<S_Form>& all_forms();

} // namespace gui_test
