// Start-up steps of the manager. The application runs them in its order and
// tells the user of each failure itself: resource module
// (ManagerResources.h), language (Language.h), required files
// (RequiredFiles.h), the toolkit, the single instance (SingleInstanceGuard.h),
// the application font and the splash, the command line (StartupOptions.h),
// the profile, the frames, the parameter tables.
#pragma once

#include "platform/core/AppProfile.h"
#include "platform/core/CString.h"

// The profile: the ini file beside the program with "/ini", else the
// registry key of string 57004 and the application's name.
platform::ProfileStore SetUpManagerProfile(bool iniProfile, const CString& appName);
