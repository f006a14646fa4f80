#pragma once

// Small builders shared by the update protocol tests.

#include <string>

#include "zr_update_filelist.h"

namespace UpdTest {

using namespace Korvel::System;

// Every field of a date-time that a ZRS date-time carries, as one comparable text.
inline std::wstring DateText(const TDateTime& pDate) { return pDate.GetFrStr_YYMMDDhhmmss(true); }

// A descriptor of a file found as /src/<name> with every field but the bookkeeping set.
inline T_UPD_FileInfo SampleFile(uint32_t pID, const wchar_t* pRelPath, const wchar_t* pName)
{
    T_UPD_FileInfo file;
    file.ID = pID;
    file.FileName_Src = pName;
    file.GenericPath = UnicodeString(L"/src/") + pName;
    file.GenericWString = file.GenericPath;
    file.TimeEdit = 1700000000;
    file.DT_Edit = static_cast<time_t>(file.TimeEdit);
    file.Size = 1234;
    file.TrgRelPath = pRelPath;
    file.TrgName = pName;
    return file;
}

} // namespace UpdTest
