#pragma once

// The firmware page's form as a user reaches it, its requests, the image file chosen through its chooser and
// a firmware read as the engine hands it back.

#include "gui_fixtures.h"
#include "request_fixtures.h"

#include "script/zr_scmd_fwupgrade.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

namespace gui_test {

// The text of the page's line edit of that name.
inline QString edit_text(QWidget* page, const char* name)
{
    auto* edit = page->findChild<QLineEdit*>(name);
    EXPECT_NE(edit, nullptr) << name;
    return edit ? edit->text() : QString();
}

// A message box's step: its text added to texts, then OK.
inline ModalSteps::Step read_message(QStringList& texts)
{
    return [&texts](QDialog* open) {
        if (auto* box = qobject_cast<QMessageBox*>(open))
            texts << box->text();
        open->accept();
    };
}

// A firmware read as the engine hands it back: every value read good (version 2.4 of 15.11.2024, block size
// 256, 3 blocks, status 1, no lock, one image whose signature is "123456789"), then changed by set.
Korvel::Elmeter::T_MeterScript firmware_read(
    const std::function<void(Korvel::Elmeter::T_ScriptCmd_GetFWUpgrade&)>& set = {});

} // namespace gui_test
