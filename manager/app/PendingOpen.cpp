/*
 * Builds pending requests to open a controller window (an offline data file, new unnamed data or a
 * serial port) and carries one request through opening it. OpenPendingWindow refuses when the
 * opener allows no further window. It activates a frame the registry already holds for the same
 * key, or it asks the opener to create one. A created frame is registered and activated only when
 * the opener both reports it opened and set the frame. The request is reset after every attempt,
 * whatever the outcome.
 */
#include "manager/app/PendingOpen.h"

#include "controller/SharedText.h"
#include "resources/manager/resource_ids.h"

PendingOpenRequest MakeDataFileRequest(const CString& path)
{
    PendingOpenRequest r;
    r.entry.kind = kOpenWindowOffline;
    r.entry.name = path;
    r.displayName = GetFileTitleOfPath(path);
    r.addToRegistry = true;
    return r;
}

PendingOpenRequest MakeNewDataRequest(const CString& dataName)
{
    PendingOpenRequest r;
    r.entry.kind = kOpenWindowOffline;
    // No entry name is set, so Open skips the registry lookup unless fromFile is true or the port
    // or address is non-zero.
    r.displayName = dataName;
    r.addToRegistry = false;
    return r;
}

PendingOpenRequest MakeSerialRequest(int comPort, const CString& displayName)
{
    PendingOpenRequest r;
    r.entry.kind = kOpenWindowSerial;
    r.entry.comPort = static_cast<std::int16_t>(comPort);
    r.displayName = displayName;
    r.addToRegistry = true;
    return r;
}

namespace {

OpenOutcome Open(COpenWindowRegistry& registry, PendingOpenRequest& request, bool fromFile, IWindowOpener& opener)
{
    if (!opener.CanOpenAnotherWindow()) {
        opener.ShowMessage(IDS_TOO_MANY_WINDOWS);
        return OpenOutcome::Refused;
    }
    // The window-limit check comes first, so even an empty request gets the too-many-windows
    // message when the limit is reached.
    if (request.entry.kind == kOpenWindowNone) return OpenOutcome::Nothing;
    const OpenWindowEntry& key = request.entry;
    // A request with no name, port or address, and not from a file, is never looked up: each such
    // request creates a new window instead of activating one.
    if (fromFile || !key.name.IsEmpty() || key.comPort != 0 || key.address != 0) {
        if (CWnd* frame = registry.Find(key)) {
            opener.Activate(frame);
            return OpenOutcome::Activated;
        }
    }
    // Both are cleared before the call, so the test below sees only what CreateWindow itself sets.
    request.opened = false;
    request.entry.frame = nullptr;
    opener.CreateWindow(request, fromFile);
    if (request.opened && request.entry.frame != nullptr) {
        registry.Add(request.entry);
        opener.Activate(request.entry.frame);
        return OpenOutcome::Opened;
    }
    // A frame created without the opened flag is closed, so it is not left open without a registry
    // entry.
    if (request.entry.frame != nullptr) opener.CloseFrame(request.entry.frame);
    return OpenOutcome::Failed;
}

}  // namespace

OpenOutcome OpenPendingWindow(COpenWindowRegistry& registry, PendingOpenRequest& request, bool fromFile,
                              IWindowOpener& opener)
{
    const OpenOutcome outcome = Open(registry, request, fromFile, opener);
    // Reset runs on every outcome, including Refused and Nothing, so a request is used up once it
    // has been tried.
    request.Reset();
    return outcome;
}
