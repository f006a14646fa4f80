#pragma once

// The display pages over the profile store: a unit registered with the reference items of its two display
// lists, the store's read requests recorded and answered as the engine would answer them, and the question
// dialogs of the frame-list editor answered.

#include "gui_fixtures.h"
#include "request_fixtures.h"
#include "store_fixtures.h"

#include "common/t_unidialog.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_profilekeeper.h"

#include "script/zr_scmd_profile.h"

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace display_test {

using Korvel::Elmeter::TSPS_EditableProfileItem;

const QString unit = QStringLiteral("U");
const QString main_list = QStringLiteral("0.0.21.0.1.255");
const QString button_list = QStringLiteral("0.0.21.0.2.255");
const QString frames_profile = QStringLiteral("1.0.94.7.128.255");

// A display list of a model: at most four frames, the periods 3, 5 and 10 s, its list editable, the clock a
// frame it must keep; three of the frozen icons (not the cover-removed one), the actions 0 and 2, both
// backlight modes and the button wait.
inline TSPS_EditableProfileItem lcd_item(const QString& obis, TSPS_EditableProfileItem::E_Type type)
{
    TSPS_EditableProfileItem item;
    item.Obis = Korvel::Elmeter::TObis(obis.toStdWString());
    item.FullName = L"Список индикации";
    item.Type = type;
    item.EditAllowed_CaptureList = true;
    item.EditAllowed_Period = true;
    item.PeriodWriteAlgorithm = TSPS_EditableProfileItem::C_Direct;
    item.PossCaptPeriods_Seconds = {3, 5, 10};
    item.MeasureProfileObis = Korvel::Elmeter::TObis(frames_profile.toStdWString());
    item.MaxCaptureListSize = 4;
    item.MandatoryObjects = {Korvel::Elmeter::TObis(L"0.0.1.0.0.255")};
    item.LCD_FS_Pres_TermCover = true;
    item.LCD_FS_Pres_CaseCover = true;
    item.LCD_FS_Pres_Magnetc = true;
    item.LCD_PossibleBLPActions = {Korvel::Elmeter::C_BLP_NoAction, Korvel::Elmeter::C_BLP_AutoScroll};
    item.LCD_PossibleLightModes = {Korvel::Elmeter::C_LCDLight_OFF, Korvel::Elmeter::C_LCDLight_ON};
    item.LCD_ButtonDelayPresent = true;
    return item;
}

// The unit in the store with the items, as the unit frame registers a connected unit.
inline void register_display_unit(Korvel::GUI::T_ProfileKeeper& keeper, std::vector<TSPS_EditableProfileItem> items)
{
    gui_test::S_UnitLists lists;
    lists.editable = std::move(items);
    gui_test::register_unit(keeper, unit, lists);
}

// One capture object as the meter protocol describes it: attribute 2, the name from the reference files.
struct S_Column {
    const wchar_t* obis;
    int class_id;
    const wchar_t* name;
};

// The frames the lists may hold: the clock and the time and date objects, three energies and a voltage.
inline std::vector<S_Column> display_frames()
{
    return {{L"0.0.1.0.0.255", 8, L"Часы"},
            {L"0.0.0.9.1.255", 1, L"Время"},
            {L"0.0.0.9.2.255", 1, L"Дата"},
            {L"1.0.1.8.0.255", 3, L"Активная энергия импорт"},
            {L"1.0.2.8.0.255", 3, L"Активная энергия экспорт"},
            {L"1.0.3.8.0.255", 3, L"Реактивная энергия импорт"},
            {L"1.0.32.7.0.255", 3, L"Напряжение фазы A"}};
}

// The command's capture list as the meter gave it.
inline void set_columns(Korvel::Elmeter::T_ScriptCmd_GetProfile& command, const std::vector<S_Column>& columns)
{
    Korvel::Elmeter::T_MeterValue_ProfileColumns& list = command.Rows.ProfileColumns;
    list.Items.clear();
    for (const S_Column& column : columns) {
        list.AddCaptureObject(Korvel::Elmeter::TObis(column.obis), static_cast<unsigned short>(column.class_id), 2);
        list.Items.back().FullName = column.name;
    }
    list.SetGood();
}

// The first profile command of a recorded script.
inline Korvel::Elmeter::T_ScriptCmd_GetProfile* profile_command(Korvel::Elmeter::T_MeterScript& script)
{
    auto* command = dynamic_cast<Korvel::Elmeter::T_ScriptCmd_GetProfile*>(script.GetItemOnIndex(0));
    EXPECT_NE(command, nullptr);
    return command;
}

// The next question dialog answered with OK or Cancel; its main and additional texts kept.
class QuestionAnswer {
public:
    explicit QuestionAnswer(bool accept)
        : answerer([this, accept](QDialog* dialog) {
              if (dialog->findChild<QLabel*>("title_label")) {
                  title = dialog->findChild<QLabel*>("title_label")->text();
                  add = dialog->findChild<QLabel*>("add_label")->text();
              }
              accept ? dialog->accept() : dialog->reject();
          })
    {
    }

    bool asked() const { return answerer.answered(); }

    QString title;
    QString add;

private:
    gui_test::ModalAnswerer answerer;
};

} // namespace display_test
