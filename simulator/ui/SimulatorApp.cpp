/*
 * Runs the simulator as a single instance: InitInstance holds a named mutex while Start reads the
 * command line, checks for handed-over data in exchange mode, sets up the number locale and runs
 * the parent dialog modally. Start returns FALSE, so the framework goes on to ExitInstance, which
 * turns the stored dialog result into the exit code. The parent shows the caution notice, whose
 * switch-off lives in the user's registry, then runs the main dialog.
 */
#include "simulator/ui/SimulatorApp.h"

#include "controller/NumberText.h"
#include "controller/SharedMemoryLink.h"
#include "manager/widgets/ProgressWaitWnd.h"
#include "platform/core/LastError.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/core/ResourceModule.h"
#include "platform/core/Synchronization.h"
#include "platform/core/VersionInfo.h"
#include "platform/core/WinError.h"
#include "platform/ui/Button.h"
#include "platform/ui/Static.h"
#include "resources/simulator/pellarun_ids.h"
#include "simulator/ui/SimulatorDlg.h"

#include <fstream>
#include <iterator>

namespace {

constexpr REGSAM kCautionKeyAccess = 0x2001F;

// The arguments of the process after its name.
std::vector<CString> ProcessArguments()
{
    std::vector<CString> out;
    // Splits the NUL-separated command line into entries decoded from UTF-8. The final NUL ends
    // the loop without adding an empty entry, and a file that cannot be read gives no entries.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 0;
    while (pos < all.size()) {
        const std::size_t end = all.find('\0', pos);
        const std::size_t stop = end == std::string::npos ? all.size() : end;
        out.push_back(CString::FromUtf8(all.substr(pos, stop - pos)));
        pos = stop + 1;
    }
    return out;
}

CString ProgramCompanyName()
{
    platform::VersionRecord record;
    // Empty when the program file has no version record.
    if (!platform::ReadVersionRecord(platform::GetProgramPath(), record)) return CString();
    return record.Text(u"CompanyName");
}

// "/ES" is the manager's: it writes the controller's data into the shared
// block before it starts the simulator. Without a manager the block is empty,
// no controller named in it, and there is nothing to work on. A block that
// cannot be reached at all is the main dialog's to report.
bool ExchangeDataHandedOver()
{
    CSharedMemoryLink link;
    // A failed read also passes. Only a successful read that names no controller fails the check,
    // and one parameter set is made ready before the read.
    if (!link.Load()) return true;
    ControllerData data;
    data.paramSets.resize(1);
    return !link.ReadController(data) || !data.controller.IsEmpty();
}

}  // namespace

CSimulatorApp::CSimulatorApp() : CWinApp(u"Pellarun") {}

// Null when the running application is not this class, so the callers here check for it.
CSimulatorApp* SimulatorApp() { return dynamic_cast<CSimulatorApp*>(AfxGetApp()); }

UINT CSimulatorApp::AppIconId() const { return m_bOldSystem ? IDI_APP_OLD : IDI_APP; }

void CSimulatorApp::ReadCommandLine(const std::vector<CString>& arguments)
{
    const SimulatorCommandLine line = ParseSimulatorArguments(arguments);
    m_bExchange = line.exchange ? 1 : 0;
    m_strTitle = line.title;
    m_nCurrentFeature = 0;
    m_nCurrentLibrary = 0;
}

BOOL CSimulatorApp::InitInstance()
{
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kSingleInstanceMutexName);
    // A second instance finds the mutex already there, shows the message and quits. The mutex is
    // held for the whole of Start and released after it.
    if (!mutex || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ShowMessageById(IDS_ALREADY_RUNNING, MB_ICONERROR);
        if (mutex) ::CloseHandle(mutex);
        return FALSE;
    }
    const BOOL result = Start(ProcessArguments());
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    return result;
}

BOOL CSimulatorApp::Start(const std::vector<CString>& arguments)
{
    ReadCommandLine(arguments);
    if (m_bExchange && !ExchangeDataHandedOver()) {
        ShowMessageById(IDS_NO_EXCHANGE_DATA, MB_ICONERROR);
        // ExitInstance reads m_nMainResult, so the exit code records the missing data.
        m_nMainResult = kExitNoExchangeLibrary;
        return FALSE;
    }
    m_bOldSystem = 0;
    InitNumberLocale();
    // The separator is cached for PreTranslateMessage, which runs on every key.
    m_chDecimalSeparator = GetNumberLocale().decimalSeparator;

    CParentDlg parent;
    m_pMainWnd = &parent;
    // m_pMainWnd points at the parent only while it runs, since the object lives on this stack
    // frame.
    m_nMainResult = static_cast<int>(parent.DoModal());
    m_pMainWnd = nullptr;
    return FALSE;
}

int CSimulatorApp::ExitInstance()
{
    const int frameworkResult = CWinApp::ExitInstance();
    SimulatorCommandLine line;
    line.exchange = m_bExchange != 0;
    return SimulatorExitCode(line, m_nMainResult, frameworkResult);
}

BOOL CSimulatorApp::PreTranslateMessage(MSG* pMsg)
{
    // The keypad's decimal key types the user's separator; the main
    // keyboard's full stop stays a full stop.
    if (pMsg->message == WM_KEYDOWN) {
        // WM_KEYDOWN arrives before the WM_CHAR it produces, so m_keys already knows which key
        // typed the character.
        m_keys.OnKeyDown(static_cast<UINT>(pMsg->wParam));
    } else if (pMsg->message == WM_CHAR) {
        pMsg->wParam = m_keys.TranslateChar(static_cast<char16_t>(pMsg->wParam), m_chDecimalSeparator);
    }
    return CWinApp::PreTranslateMessage(pMsg);
}

int ShowMessageText(const CString& text, UINT type)
{
    // A wait window must not stand over the box.
    CloseActiveProgressWaitWnd();
    CString caption;
    caption.LoadString(IDS_APP_CAPTION);
    HWND owner{};
    // The box is owned by the main dialog while that dialog runs; otherwise it has no owner.
    if (CSimulatorApp* app = SimulatorApp(); app && app->m_pRunningDialog) owner = app->m_pRunningDialog->GetSafeHwnd();
    return ::MessageBoxW(owner, text, caption, type);
}

int ShowMessageById(UINT stringId, UINT type)
{
    CString text;
    text.LoadString(stringId);
    return ShowMessageText(text, type);
}

// ---------------------------------------------------------------- CParentDlg

CParentDlg::CParentDlg() : CDialog(IDD_PARENT) {}

BOOL CParentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CSimulatorApp* app = SimulatorApp();
    m_hIcon = AfxGetApp()->LoadIcon(app ? app->AppIconId() : IDI_APP);
    SendMessage(WM_SETICON, 1, m_hIcon.ToLParam());

    // 0 means not shown on request, so the notice closes at once when the user switched it off.
    CCautionDlg caution(0);
    caution.DoModal();

    CSimulatorDlg dlg(this);
    if (app) app->m_pRunningDialog = &dlg;
    // The main dialog runs inside the parent's initialisation. The parent then ends with its
    // result, which DoModal in Start returns.
    const INT_PTR result = dlg.DoModal();
    if (app) app->m_pRunningDialog = nullptr;
    EndDialog(static_cast<int>(result));
    return TRUE;
}

// ---------------------------------------------------------------- CCautionDlg

CCautionDlg::CCautionDlg(int shownOnRequest, CWnd* pParent)
    : CDialog(IDD_CAUTION, pParent),
      m_bShownOnRequest(shownOnRequest),
      m_strKeyPath(CautionNoticeKeyPath(ProgramCompanyName())),
      m_strValueName(kCautionValueName)
{
}

bool CCautionDlg::IsSwitchedOff() const
{
    HKEY key{};
    // A missing key or a value that does not match means the notice is still on.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, m_strKeyPath, 0, kCautionKeyAccess, &key) != ERROR_SUCCESS) return false;
    char16_t buffer[128] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    const LSTATUS status =
        ::RegQueryValueExW(key, m_strValueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    ::RegCloseKey(key);
    // The last character is forced to a terminator in case the stored value filled the buffer
    // without one.
    buffer[127] = 0;
    return status == ERROR_SUCCESS && CString(buffer) == CString(kCautionSwitchedOff);
}

BOOL CCautionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* icon = static_cast<CStatic*>(GetDlgItem(IDC_CAUTION_ICON)))
        icon->SetIcon(::LoadIconW(HINSTANCE(), IDI_WARNING));
    const bool off = IsSwitchedOff();
    CheckDlgButton(IDC_CAUTION_DONT_SHOW, off ? BST_CHECKED : BST_UNCHECKED);
    // On request the notice always shows, and the box shows the current setting.
    if (!m_bShownOnRequest && off) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CenterWindow();
    return TRUE;
}

void CCautionDlg::OnOK()
{
    HKEY key{};
    // When checked, the value is written including its terminating NUL, (length + 1) × 2 bytes.
    // When unchecked, the value is removed, so IsSwitchedOff reads the notice as on again.
    if (IsDlgButtonChecked(IDC_CAUTION_DONT_SHOW) == BST_CHECKED) {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_strKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, kCautionKeyAccess,
                              nullptr, &key, nullptr) == ERROR_SUCCESS) {
            const CString value(kCautionSwitchedOff);
            ::RegSetValueExW(key, m_strValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                             static_cast<DWORD>((value.GetLength() + 1) * sizeof(char16_t)));
            ::RegCloseKey(key);
        }
    } else if (::RegOpenKeyExW(HKEY_CURRENT_USER, m_strKeyPath, 0, kCautionKeyAccess, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueW(key, m_strValueName);
        ::RegCloseKey(key);
    }
    EndDialog(IDOK);
}
