/*
 * Implements document templates, which create documents and their frames from run-time class
 * records, keep the list of their open documents, and read fields from the template's
 * newline-separated resource string. An open runs OpenDocumentFile, then CreateNewDocument (which
 * registers the document), then CreateNewFrame (whose CCreateContext lets the frame make views for
 * that document), then OnNewDocument or OnOpenDocument, and finally InitialUpdateFrame. The
 * multi-document template makes a new document and frame on every call and numbers untitled
 * documents. The single-document template reuses its first document and that document's frame,
 * asking to save changes first. Templates and documents point at each other, and AddDocument,
 * RemoveDocument and the destructors keep both sides in step.
 */
#include "platform/ui/DocTemplate.h"

#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/FrameIds.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass), m_nIDResource(nIDResource)
{
}

// Clearing the back-pointers means a document that outlives its template skips RemoveDocument in
// its own destructor instead of reaching a destroyed template.
CDocTemplate::~CDocTemplate()
{
    // Documents still open forget their template.
    for (CDocument* doc : m_docs) doc->m_pDocTemplate = nullptr;
}

void CDocTemplate::LoadTemplate()
{
    // Loads the string only while it is empty, so a string already set is kept.
    if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

// Skips `index` newlines to find where the field starts, then takes the text up to the next
// newline or the end. With "App\nDoc\n\nDoc Files\n.doc", docName skips the newline at 3 and gives
// Mid(4, 3) = "Doc". filterExt skips four newlines and gives ".doc", since no newline follows.
// fileNewName gives "" with TRUE. regFileTypeId runs out of newlines and gives FALSE with rString
// empty.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    int start = 0;
    for (int i = 0; i < static_cast<int>(index); ++i) {
        const int nl = m_strDocStrings.Find(u'\n', start);
        if (nl < 0) return FALSE;
        start = nl + 1;
    }
    const int end = m_strDocStrings.Find(u'\n', start);
    rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    // Null and duplicate documents are ignored, so each document appears once and its back-pointer
    // names this template.
    if (!pDoc || std::find(m_docs.begin(), m_docs.end(), pDoc) != m_docs.end()) return;
    m_docs.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // A document not in the list is left alone, including its template pointer.
    const auto it = std::find(m_docs.begin(), m_docs.end(), pDoc);
    if (it == m_docs.end()) return;
    m_docs.erase(it);
    pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass) return nullptr;
    // If the class record makes something other than a CDocument, the object is deleted and the
    // result is null.
    CObject* object = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(object);
    if (!doc) {
        delete object;
        return nullptr;
    }
    // Registering the document lets MatchDocType, SaveAllModified, CloseAllDocuments and the
    // single-document reuse see it.
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass) return nullptr;
    // The frame reads this context when it makes its views: the view class to create, the document
    // to attach them to, and this template.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    // A frame that fails to load deletes itself (its window's end).
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    // A null frame is ignored.
    if (pFrame) pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// An open document whose nonempty path equals the given one wins, and is returned through
// rpDocMatch. Otherwise the filterExt field is compared without regard to case against the path's
// extension, with a dot added when missing, so "txt" is compared as ".txt". Any other path gives
// yesAttemptForeign, and the lower levels are never returned.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch)
{
    rpDocMatch = nullptr;
    const CString path(lpszPathName ? lpszPathName : u"");
    for (CDocument* doc : m_docs) {
        if (!doc->GetPathName().IsEmpty() && doc->GetPathName() == path) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        const CString fileExt = platform::ExtensionOf(path);
        const CString want = ext.Left(1) == u"." ? ext : CString(u".") + ext;
        if (fileExt.CompareNoCase(want.GetString()) == 0) return yesAttemptNative;
    }
    return yesAttemptForeign;
}

BOOL CDocTemplate::SaveAllModified()
{
    // Walks a copy so the loop does not depend on the list during saves. The first refusal (Cancel
    // in a prompt, or a failed save) returns FALSE, and later documents are not asked.
    const std::vector<CDocument*> docs = m_docs;
    for (CDocument* doc : docs) {
        if (!doc->SaveModified()) return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // OnCloseDocument may delete a document, whose destructor removes it from m_docs. The copy
    // keeps the loop valid, and the find skips documents that have already left the list.
    const std::vector<CDocument*> docs = m_docs;
    for (CDocument* doc : docs) {
        if (std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end()) doc->OnCloseDocument();
    }
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title;
    // The title comes from the docName field, else the AFX_IDS_UNTITLED string, else "Untitled".
    if (!GetDocString(title, docName) || title.IsEmpty()) {
        if (!title.LoadString(AFX_IDS_UNTITLED) || title.IsEmpty()) title = u"Untitled";
    }
    pDocument->SetTitle(title.GetString());
}

// ---------------------------------------------------------------- multi

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
}

void CMultiDocTemplate::LoadTemplate()
{
    CDocTemplate::LoadTemplate();
    // The menu and accelerators share the template's resource id and are loaded only while unset;
    // the menu is destroyed with the template.
    if (!m_hMenuShared) m_hMenuShared = ::LoadMenuW(HMODULE(), MAKEINTRESOURCEW(m_nIDResource));
    if (!m_hAccelTable) m_hAccelTable = ::LoadAcceleratorsW(HMODULE(), MAKEINTRESOURCEW(m_nIDResource));
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc) return nullptr;
    // The document lives through the frame's failures; it is deleted below.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        // Auto-delete was off, so the document survived the failed frame creation; deleting it
        // here also unregisters it through its destructor.
        delete doc;
        return nullptr;
    }
    // The handle is kept because loading can destroy the frame. IsWindow on the handle then checks
    // for that without touching the frame object.
    const HWND frameHwnd = frame->GetSafeHwnd();
    if (!lpszPathName) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            // The frame goes, and with its views the document.
            if (::IsWindow(frameHwnd)) frame->DestroyWindow();
            return nullptr;
        }
        // The counter advances only after a successful new document, so a failure leaves the
        // number for the next one.
        ++m_nUntitledCount;
    } else {
        BeginWaitCursor();
        const BOOL opened = doc->OnOpenDocument(lpszPathName);
        EndWaitCursor();
        if (!opened) {
            if (::IsWindow(frameHwnd)) frame->DestroyWindow();
            return nullptr;
        }
        // A successful open sets the path, which also retitles the document from the file name.
        doc->SetPathName(lpszPathName);
    }
    // If the frame vanished while the document was loading, the open ends with null.
    if (!::IsWindow(frameHwnd)) return nullptr;
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) {
        if (!name.LoadString(AFX_IDS_UNTITLED) || name.IsEmpty()) name = u"Untitled";
    }
    CString title;
    // The number follows the name directly: docName "Sheet" with a count of 2 gives "Sheet3".
    title.Format(u"%s%u", name.GetString(), m_nUntitledCount + 1);
    pDocument->SetTitle(title.GetString());
}

// ---------------------------------------------------------------- single

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    // The template's first document is reused, and its frame is found through its first view.
    CDocument* doc = m_docs.empty() ? nullptr : m_docs.front();
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc) {
        // Cancel at the save prompt aborts before anything changes.
        if (!doc->SaveModified()) return nullptr;
        POSITION pos = doc->GetFirstViewPosition();
        // A document without views leaves frame null; only a frame created here is ever destroyed
        // or given its initial update.
        if (CView* view = doc->GetNextView(pos)) frame = view->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (!doc) return nullptr;
        created = true;
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = autoDelete;
        if (!frame) {
            delete doc;
            return nullptr;
        }
    }
    // The document is reinitialized in place. On failure only a frame made in this call is
    // destroyed, and a reused document and its frame stay.
    const BOOL ok = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
    if (!ok) {
        if (created && frame && ::IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
        return nullptr;
    }
    if (lpszPathName) {
        doc->SetPathName(lpszPathName);
    } else {
        SetDefaultTitle(doc);
    }
    if (created) {
        // A newly made frame becomes the application's main window if none is set yet, then gets
        // its initial update; a reused frame is not updated here.
        if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd) app->m_pMainWnd = frame;
        InitialUpdateFrame(frame, doc, bMakeVisible);
    }
    return doc;
}
