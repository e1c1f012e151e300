// Files dropped on a window. A window that accepts files (DragAcceptFiles,
// or WS_EX_ACCEPTFILES on a frame) gets WM_DROPFILES with an HDROP when
// local files are dropped on it or on a child that does not take them
// itself; DragQueryFileW reads the paths.
// The handle lives until DragFinish, and at the latest until the window's
// handler returns.
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/WindowApi.h"

#include <vector>

using HDROP = OpaqueHandle<struct DropHandleTag>;

void DragAcceptFiles(HWND hWnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. A null buffer: the path's length.
// Else copies up to size - 1 characters and a terminating zero; the number
// copied. 0 for an unknown handle or index.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size);
void DragFinish(HDROP drop);

namespace platform {

// Delivers a drop of the given paths on a window as the toolkit's drop would
// (for windows that take drops some other way, and tests).
void DeliverDroppedFiles(HWND hWnd, const std::vector<CString>& paths);

}  // namespace platform
