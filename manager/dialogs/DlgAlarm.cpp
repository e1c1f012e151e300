/*
 * A controller's alarm dialog. Online it polls active alarms, warnings and the current message and
 * reads the alarm history; offline it shows a history file. SetOnlineSource or LoadAlarmFile must
 * be called before OnInitDialog, which sets up four lists, does the first reads and starts the
 * refresh timer. Every read runs between AcquireLink and ReleaseLink, and m_reading keeps the
 * timer and the button handlers from overlapping. Any time-out goes through TimedOut, which sets
 * m_stopped and ends polling. m_alarmText holds the history text that the list, saving and column
 * hiding all use.
 */
#include "manager/dialogs/DlgAlarm.h"

#include "manager/dialogs/DialogHelpers.h"

#include "controller/ControllerData.h"
#include "controller/SharedText.h"
#include "manager/app/AlarmHistory.h"
#include "manager/core/AlarmText.h"
#include "manager/core/ControllerCommands.h"

#include "resources/manager/ctrldlgs_ids.h"
#include "resources/manager/resource_ids.h"

#include "platform/core/MessageBox.h"
#include "platform/ui/Button.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/WindowApi.h"

namespace {

AlarmQuery Classify(BOOL ok, BYTE code, CControllerProtocol* protocol)
{
    // A successful query that returns code 0 still counts as Failed. A failed query is a time-out
    // only when the protocol's last error text is exactly "TimeOut".
    if (ok) return code != 0 ? AlarmQuery::Ok : AlarmQuery::Failed;
    return protocol && protocol->GetLastErrorText() == CString(u"TimeOut") ? AlarmQuery::TimedOut
                                                                            : AlarmQuery::Failed;
}

CString Hex2(int code)
{
    CString text;
    // Upper-case hex, two wide and padded with a space: 0x05 gives " 5", 0xA1 gives "A1".
    text.Format(u"%2X", code);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAlarm, CConnectableDialog)
    ON_BN_CLICKED(IDC_ALM_READ_HISTORY, &CDlgAlarm::OnReadHistory)
    ON_BN_CLICKED(IDC_ALM_SAVE, &CDlgAlarm::OnSave)
    ON_BN_CLICKED(IDC_ALM_RESET, &CDlgAlarm::OnReset)
    ON_NOTIFY(NM_CLICK, IDC_ALM_ALARM_LIST, &CDlgAlarm::OnListClick)
    ON_NOTIFY(NM_CLICK, IDC_ALM_WARNING_LIST, &CDlgAlarm::OnListClick)
    ON_NOTIFY(NM_CLICK, IDC_ALM_HISTORY_LIST, &CDlgAlarm::OnListClick)
    ON_WM_GETMINMAXINFO()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgAlarm::CDlgAlarm(CWnd* pParent) : CConnectableDialog(IDD_ALARM, pParent) {}

CDlgAlarm::~CDlgAlarm()
{
    // If the window still exists when the object is destroyed, it is destroyed first.
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
}

void CDlgAlarm::SetOnlineSource(ControllerData* pData, CCommManager* pLink, CControllerProtocol* pProtocol, int nNode,
                                const CString& controllerName, const CString& robotName)
{
    // The link, protocol and node bound here are what every later query uses.
    BindLink(pData, pLink, pProtocol, nNode);
    m_title.Format(IDS_CD_ALM_TITLE, static_cast<const char16_t*>(controllerName),
                   static_cast<const char16_t*>(robotName));
    m_online = true;
}

void CDlgAlarm::LoadAlarmFile(const CString& path)
{
    m_title = GetFileTitleOfPath(path);
    // Emptied first, so no earlier text is kept if the file adds nothing.
    m_alarmText.Empty();
    LoadAlarmHistoryFile(path, m_alarmText);
    m_online = false;
}

CString CDlgAlarm::ReadAlarmText(ControllerData* pData, CCommManager* pLink, CControllerProtocol* pProtocol, int nNode)
{
    if (!pData) return CString();
    // Static, so it uses the caller's link as it is, without AcquireLink, and queries record by
    // record through the same classifier as the dialog.
    const AlarmHistoryRead read = ReadAlarmHistoryText(*pData, [&](int index, AlarmRecord& out) {
        const BOOL ok = QueryRecord(pLink, pProtocol, nNode, index, out);
        return Classify(ok, out.code, pProtocol);
    });
    // A time-out throws away any partial text that was read.
    return read.timedOut ? CString() : read.text;
}

BOOL CDlgAlarm::SaveAlarmFile(const CString& path) const
{
    return SaveAlarmHistoryFile(path, m_alarmText) ? TRUE : FALSE;
}

void CDlgAlarm::SetupColumns(CListCtrlEx& list, bool history)
{
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // Column 0 and the two trailing columns have width 0 and are fixed. For the plain lists next
    // is 4, so the hidden columns 4 and 5 hold the long texts; the history list adds nine columns,
    // so its hidden ones are 13 and 14.
    list.InsertColumn(0, u"", LVCFMT_RIGHT, 0);
    list.InsertColumn(1, LoadText(IDS_CD_ALM_COL_NO), LVCFMT_RIGHT, 40);
    list.InsertColumn(2, LoadText(IDS_CD_ALM_COL_CODE), LVCFMT_RIGHT, 55);
    list.InsertColumn(3, LoadText(IDS_CD_ALM_COL_MESSAGE), LVCFMT_LEFT, 170);
    int next = 4;
    if (history) {
        const int widths[] = {100, 100, 80, 130, 80, 80, 80, 65, 65};
        for (int i = 0; i < 9; ++i) {
            // The headers are consecutive string IDs starting at IDS_CD_ALM_COL_TIME; only the
            // fourth (i == 3) is left-aligned.
            list.InsertColumn(next, LoadText(IDS_CD_ALM_COL_TIME + i), i == 3 ? LVCFMT_LEFT : LVCFMT_RIGHT,
                              widths[i]);
            ++next;
        }
    }
    list.InsertColumn(next, u"", LVCFMT_LEFT, 0);
    list.InsertColumn(next + 1, u"", LVCFMT_LEFT, 0);
    list.FixColumn(0);
    list.FixColumn(next);
    list.FixColumn(next + 1);
}

BOOL CDlgAlarm::OnInitDialog()
{
    CConnectableDialog::OnInitDialog();
    // The wait window stays up during the first reads and is closed explicitly after layout,
    // before the timer starts.
    ScopedWaitWindow wait(GetSafeHwnd(), IDS_CD_ALM_READING);
    SetWindowText(m_title);
    SetDlgItemText(IDC_ALM_ALARM_LABEL, LoadText(IDS_CD_ALM_ALARMS));
    SetDlgItemText(IDC_ALM_WARNING_LABEL, LoadText(IDS_CD_ALM_WARNINGS));
    SetDlgItemText(IDC_ALM_HISTORY_LABEL, LoadText(IDS_CD_ALM_HISTORY));
    SetDlgItemText(IDC_ALM_READ_HISTORY, LoadText(IDS_CD_ALM_READ));
    SetDlgItemText(IDC_ALM_SAVE, LoadText(IDS_CD_ALM_SAVE));
    SetDlgItemText(IDC_ALM_RESET, LoadText(IDS_CD_ALM_RESET));
    SetDlgItemText(IDCANCEL, LoadText(IDS_CD_ALM_CLOSE));
    SetDlgItemText(IDC_ALM_MESSAGE_LABEL, LoadText(IDS_CD_ALM_MESSAGE));

    m_alarmList.SubclassDlgItem(IDC_ALM_ALARM_LIST, this);
    m_warningList.SubclassDlgItem(IDC_ALM_WARNING_LIST, this);
    m_historyList.SubclassDlgItem(IDC_ALM_HISTORY_LIST, this);
    m_messageList.SubclassDlgItem(IDC_ALM_MESSAGE_LIST, this);
    SetupColumns(m_alarmList, false);
    SetupColumns(m_warningList, false);
    SetupColumns(m_messageList, false);
    SetupColumns(m_historyList, true);

    if (m_online) {
        const RobotParameterSet* set = m_pControllerData ? m_pControllerData->FirstParamSet() : nullptr;
        if (set && (set->K(20) & 3) == 1) GetDlgItem(IDC_ALM_RESET)->EnableWindow(FALSE);
        if (AcquireLink()) {
            // The history is read only when both lists are read without a time-out.
            if (ReadAlarmList(false) && ReadAlarmList(true)) {
                // Emptied before the read; ReadHistory fills it only on success, so a time-out
                // leaves the history empty.
                m_alarmText.Empty();
                ReadHistory();
            }
            ReleaseLink();
        }
        // This runs even when the link could not be acquired, showing whatever m_alarmText holds
        // with the current m_timeText.
        ShowHistory();
    } else {
        FillHistoryList();
    }
    // HidesNValueColumn decides from the history text whether column 8 of the history list is
    // collapsed and fixed.
    if (HidesNValueColumn(m_alarmText)) {
        m_historyList.SetColumnWidth(8, 0);
        m_historyList.FixColumn(8);
    }
    m_tooltip.Create(this, TRUE);
    m_tooltip.SetCssStyles(IDS_CD_TIP_STYLES);
    m_tooltip.SetColorBk(0xFFFFFF, 0xFFF7F0, 0xD0C0C0);
    m_tooltip.SetEffectBk(13, 5);

    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    // The starting window size becomes the minimum drag size in OnGetMinMaxInfo.
    m_initialSize = CSize(window.Width(), window.Height());
    m_bCreated = true;
    Layout(client.Width(), client.Height());
    wait.Close();

    if (m_online) {
        // A time-out during the first reads has already set m_stopped, so no timer is started.
        if (!m_stopped) SetTimer(kRefreshTimer, kRefreshPeriodMs, nullptr);
    } else {
        // Offline only the history label, its list and Close stay visible; Layout also moves the
        // history to the top.
        for (int id : {IDC_ALM_ALARM_LABEL, IDC_ALM_WARNING_LABEL, IDC_ALM_ALARM_LIST, IDC_ALM_WARNING_LIST,
                       IDC_ALM_READ_HISTORY, IDC_ALM_SAVE, IDC_ALM_RESET, IDC_ALM_MESSAGE_LABEL,
                       IDC_ALM_MESSAGE_LIST}) {
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        }
    }
    return TRUE;
}

void CDlgAlarm::TimedOut()
{
    // Nothing in this file clears m_stopped, so polling does not resume.
    m_stopped = true;
    KillTimer(kRefreshTimer);
    // The no-answer box appears at most once per dialog, however many reads time out.
    if (!m_timeoutShown) {
        m_timeoutShown = true;
        ShowMessage(GetSafeHwnd(), IDS_CD_NO_ANSWER, MB_OK | MB_ICONEXCLAMATION);
    }
}

bool CDlgAlarm::ReadAlarmList(bool warnings)
{
    // Up to kAlarmListMaxRecords entries are queried by index; the callback stores the code and
    // classifies the result.
    const AlarmCollection found = CollectAlarmRecords(kAlarmListMaxRecords, [&](int index, AlarmRecord& out) {
        BYTE code = 0;
        const BOOL ok = warnings ? QueryWarning(m_pCommManager, m_pProtocol, m_nNode, index, code)
                                 : QueryAlarm(m_pCommManager, m_pProtocol, m_nNode, index, code);
        out.code = code;
        return Classify(ok, code, m_pProtocol);
    });
    CListCtrlEx& list = warnings ? m_warningList : m_alarmList;
    // The records collected before a time-out are still listed; the time-out is handled only after
    // the list is filled.
    list.DeleteAllItems();
    int row = 0;
    for (const AlarmRecord& record : found.records) {
        AlarmTextRecord texts;
        const bool known = LoadAlarmText(record.code, texts) == kAlarmFound;
        CString number;
        number.Format(u"%d", row + 1);
        list.InsertItem(row, u"");
        list.SetItemText(row, 1, number);
        list.SetItemText(row, 2, Hex2(record.code));
        // A code missing from the alarm table leaves the text columns empty; columns 4 and 5 are
        // the hidden ones the tooltip reads.
        if (known) {
            list.SetItemText(row, 3, texts.shortText);
            list.SetItemText(row, 4, texts.longText1);
            list.SetItemText(row, 5, texts.longText2);
        }
        ++row;
    }
    if (found.timedOut) {
        TimedOut();
        return false;
    }
    return true;
}

bool CDlgAlarm::ReadCurrentMessage()
{
    BYTE code = 0;
    const BOOL ok = QueryMessage(m_pCommManager, m_pProtocol, m_nNode, code);
    m_messageList.DeleteAllItems();
    if (!ok) {
        // A failure that is not a time-out only leaves the message list empty, and polling goes
        // on.
        if (m_pProtocol->GetLastErrorText() == CString(u"TimeOut")) {
            TimedOut();
            return false;
        }
        return true;
    }
    AlarmTextRecord texts;
    // A row appears only for a code that IsShownMessageCode accepts and the alarm table knows.
    if (IsShownMessageCode(code) && LoadAlarmText(code, texts) == kAlarmFound) {
        m_messageList.InsertItem(0, u"");
        m_messageList.SetItemText(0, 1, u"1");
        m_messageList.SetItemText(0, 2, Hex2(code));
        m_messageList.SetItemText(0, 3, texts.shortText);
        m_messageList.SetItemText(0, 4, texts.longText1);
        m_messageList.SetItemText(0, 5, texts.longText2);
    }
    return true;
}

bool CDlgAlarm::ReadHistory()
{
    if (!m_pControllerData) return false;
    const AlarmHistoryRead read = ReadAlarmHistoryText(*m_pControllerData, [&](int index, AlarmRecord& out) {
        const BOOL ok = QueryRecord(m_pCommManager, m_pProtocol, m_nNode, index, out);
        return Classify(ok, out.code, m_pProtocol);
    });
    if (read.timedOut) {
        // The label keeps the time of the history it stands above.
        TimedOut();
        return false;
    }
    // The time is taken only after a successful read, so the label's time always goes with
    // m_alarmText.
    m_timeText = CurrentAlarmTimeText();
    m_alarmText = read.text;
    return true;
}

void CDlgAlarm::FillHistoryList()
{
    m_historyList.DeleteAllItems();
    int row = 0;
    for (const AlarmHistoryRow& line : ParseAlarmHistoryText(m_alarmText)) {
        CString number;
        number.Format(u"%d", row + 1);
        m_historyList.InsertItem(row, u"");
        m_historyList.SetItemText(row, 1, number);
        // Column 1 is the row number and the history fields fill the columns from 2 on; the long
        // texts go to hidden columns 13 and 14.
        for (int f = 0; f < kAlarmHistoryFields; ++f) m_historyList.SetItemText(row, 2 + f, line.fields[f]);
        AlarmTextRecord texts;
        if (line.Code() >= 0 && LoadAlarmText(line.Code(), texts) == kAlarmFound) {
            m_historyList.SetItemText(row, 13, texts.longText1);
            m_historyList.SetItemText(row, 14, texts.longText2);
        }
        ++row;
    }
}

void CDlgAlarm::RefreshLiveLists()
{
    // Skipped while another read holds the link, after a time-out, or when offline.
    if (m_reading || m_stopped || !m_online) return;
    m_reading = true;
    if (AcquireLink()) {
        // The current message is read only when both lists are read without a time-out.
        if (ReadAlarmList(false) && ReadAlarmList(true)) ReadCurrentMessage();
        ReleaseLink();
    }
    m_reading = false;
}

void CDlgAlarm::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kRefreshTimer) {
        RefreshLiveLists();
        return;
    }
    // Timers other than the refresh go to the base class.
    CConnectableDialog::OnTimer(nIDEvent);
}

void CDlgAlarm::OnReadHistory()
{
    if (!m_online || m_reading) return;
    m_reading = true;
    ScopedWaitWindow wait(GetSafeHwnd(), IDS_CD_ALM_READING);
    if (AcquireLink()) {
        // A read that times out keeps the history that was shown.
        ReadHistory();
        ReleaseLink();
    }
    // This runs even after a time-out, showing the previous text and time again.
    ShowHistory();
    m_reading = false;
}

void CDlgAlarm::ShowHistory()
{
    CString label;
    // The label reads the history word, then the read time in parentheses; with no successful read
    // the parentheses are empty.
    label.Format(u"%s ( %s )", static_cast<const char16_t*>(LoadText(IDS_CD_ALM_HISTORY)),
                 static_cast<const char16_t*>(m_timeText));
    SetDlgItemText(IDC_ALM_HISTORY_LABEL, label);
    FillHistoryList();
}

void CDlgAlarm::OnReset()
{
    if (!m_online || m_reading) return;
    m_reading = true;
    // Passing true shows the wait text in Tahoma 9.
    ScopedWaitWindow wait(GetSafeHwnd(), IDS_CD_ALM_RESETTING, true);
    if (AcquireLink()) {
        // The command's result is not checked; the refresh below shows the outcome.
        m_pProtocol->Command(kCmdReset, m_nNode);
        ReleaseLink();
    }
    // m_reading is cleared first, or RefreshLiveLists would return at once.
    m_reading = false;
    // The lists show the state after the reset at once.
    RefreshLiveLists();
}

void CDlgAlarm::OnSave()
{
    if (!m_online) return;
    const CString extension = LoadText(IDS_ALARM_FILE_EXTENSION);
    CString filter;
    filter.Format(IDS_CD_ALM_FILE_FILTER, static_cast<const char16_t*>(extension),
                  static_cast<const char16_t*>(extension));
    // The file is to be made: it need not exist yet.
    CFileDialog dialog(FALSE, extension, AlarmFileNameFromTitle(m_title),
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST, filter, this);
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    // The extension is compared as text, so a name with any other extension is refused and not
    // saved.
    if (GetFileExtensionOfPath(path) != extension) {
        ShowMessage(GetSafeHwnd(), IDS_CD_ALM_BAD_EXTENSION, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!SaveAlarmFile(path)) {
        ShowMessage(GetSafeHwnd(), IDS_CD_ALM_SAVE_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ShowMessage(GetSafeHwnd(), IDS_CD_ALM_SAVED, MB_OK | MB_ICONINFORMATION);
}

void CDlgAlarm::OnListClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // Any id other than the history or warning list is treated as the alarm list.
    CListCtrlEx* list = pNMHDR->idFrom == IDC_ALM_HISTORY_LIST ? &m_historyList
                        : pNMHDR->idFrom == IDC_ALM_WARNING_LIST ? &m_warningList
                                                                  : &m_alarmList;
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    const bool history = list == &m_historyList;
    CString first;
    // The tooltip's first part is the short text in column 3; the long texts come from hidden
    // columns 13 and 14 in the history and 4 and 5 elsewhere.
    first.Format(IDS_CD_PI_TIP_TEXT, static_cast<const char16_t*>(list->GetItemText(row, 3)));
    CString rest;
    rest.Format(IDS_CD_ALM_TIP_DETAIL, static_cast<const char16_t*>(list->GetItemText(row, history ? 13 : 4)),
                static_cast<const char16_t*>(list->GetItemText(row, history ? 14 : 5)));
    POINT point;
    ::GetCursorPos(&point);
    m_tooltip.ShowHelpTooltip(point, first + rest);
}

void CDlgAlarm::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    // Until OnInitDialog records a size (cx is 0), the system's minimum applies.
    if (m_initialSize.cx > 0) {
        lpMMI->ptMinTrackSize.x = m_initialSize.cx;
        lpMMI->ptMinTrackSize.y = m_initialSize.cy;
    }
}

bool CDlgAlarm::Layout(int w, int h)
{
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (!cancel || !m_historyList.GetSafeHwnd()) return false;
    CRect button;
    cancel->GetWindowRect(&button);
    const int bw = button.Width();
    const int bh = button.Height();
    // Two columns with a 20-pixel gap: for w = 600, c is 285, the left column starts at x = 5 and
    // the right at 600 - 285 - 5 = 310.
    const int c = w / 2 - 15;
    const auto place = [this](int id, int x, int y, int cx, int cy) {
        if (CWnd* wnd = GetDlgItem(id)) wnd->MoveWindow(x, y, cx, cy);
    };
    place(IDC_ALM_ALARM_LABEL, 5, 5, c, 20);
    place(IDC_ALM_ALARM_LIST, 5, 25, c, 150);
    place(IDC_ALM_WARNING_LABEL, w - c - 5, 5, c, 20);
    place(IDC_ALM_WARNING_LIST, w - c - 5, 25, c, 80);
    place(IDC_ALM_MESSAGE_LABEL, w - c - 5, 105, c, 20);
    place(IDC_ALM_MESSAGE_LIST, w - c - 5, 125, c, 50);
    place(IDC_ALM_HISTORY_LABEL, 5, m_online ? 180 : 5, w - 10, 20);
    // Online, for h = 500 and bh = 25, the list spans y 200 to 460 and the buttons sit at y 470.
    // Offline it starts at 25, with 180 pixels added to its height.
    place(IDC_ALM_HISTORY_LIST, 5, m_online ? 200 : 25, w - 10, h - bh - 215 + (m_online ? 0 : 180));
    place(IDC_ALM_READ_HISTORY, 5, h - bh - 5, bw, bh);
    // The buttons are 5 pixels apart: x = 5, bw + 10 and 2 * bw + 15.
    place(IDC_ALM_SAVE, bw + 10, h - bh - 5, bw, bh);
    place(IDC_ALM_RESET, 2 * bw + 15, h - bh - 5, bw, bh);
    place(IDCANCEL, w - bw - 5, h - bh - 5, bw, bh);
    Invalidate();
    return true;
}

BOOL CDlgAlarm::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip needs to see the mouse messages before normal dispatch.
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(pMsg);
    return CConnectableDialog::PreTranslateMessage(pMsg);
}

void CDlgAlarm::OnDestroy()
{
    // The timer is killed before the base OnDestroy, so no refresh runs on a window that is being
    // destroyed.
    KillTimer(kRefreshTimer);
    CConnectableDialog::OnDestroy();
}
