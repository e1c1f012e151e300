// A window's placement kept in one of the library's ini files (the file's
// side is tools/PlacementFile.h).
#pragma once

#include "tools/PlacementFile.h"

class CWnd;

// The window's normal rectangle and whether it is maximised.
void SaveWindowPlacement(CWnd* pWnd, LPCWSTR section, LPCWSTR file);
// Applies the saved rectangle over the window's current placement and
// maximises it when it was saved maximised; otherwise the show state stays.
// A saved rectangle that is empty or lies wholly off the screen is not
// applied, so a window never comes back where nobody can reach it.
void RestoreWindowPlacement(CWnd* pWnd, LPCWSTR section, LPCWSTR file);
