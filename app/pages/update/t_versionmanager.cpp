#include "pages/update/t_versionmanager.h"

namespace Korvel::GUI {

T_VersionManager::T_VersionManager(QWidget*)
{
    record.call("T_VersionManager");
}

} // namespace Korvel::GUI
