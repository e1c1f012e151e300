/*
 * Builds the manager's profile store from the registry key text in the string resources and the
 * application's name.
 */
#include "manager/app/ManagerStartup.h"

#include "manager/app/ManagerSettings.h"
#include "resources/manager/resource_ids.h"

platform::ProfileStore SetUpManagerProfile(bool iniProfile, const CString& appName)
{
    CString keyText;
    keyText.LoadString(IDS_REGISTRY_KEY);
    return MakeManagerProfileStore(iniProfile, keyText, appName);
}
