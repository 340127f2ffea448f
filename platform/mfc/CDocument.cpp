/*
 * Links a document to its views and its template, and runs the new, open, save and close
 * sequences. The data itself passes through Serialize, which a derived class overrides and which
 * gets a CArchive over a file opened and closed here. AddView and RemoveView keep m_views and each
 * view's m_document in agreement. Loops that call out to views or frames walk a copy of the list
 * and check that each view is still in it.
 */
#include "platform/mfc/CDocument.h"

#include <algorithm>

#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CView.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageBoxes.h"

void CArchive::Write(const void* bytes, UINT count) {
    // The failure flag stays set once a write falls short, so OnSaveDocument needs to ask only
    // once, after Serialize.
    if (count && std::fwrite(bytes, 1, count, m_file) != count) m_failed = TRUE;
}

UINT CArchive::Read(void* bytes, UINT count) { return static_cast<UINT>(std::fread(bytes, 1, count, m_file)); }

CDocument::~CDocument() {
    // The views can outlive the document, so their pointers to it are cleared.
    for (CView* view : m_views) view->m_document = nullptr;
    if (m_template) m_template->RemoveDocument(this);
}

void CDocument::SetTitle(const char* title) { m_title = title; }

// The title is what follows the last separator of either kind: in "C:\jobs\a.ps" it is at 7, so
// the name starts at 8, "a.ps". Without one, -1 + 1 takes the whole path.
void CDocument::SetPathName(const char* path, BOOL addToMru) {
    m_path = path;
    // Stored paths may still be in Windows form.
    CString name = m_path.Mid(std::max(m_path.ReverseFind('/'), m_path.ReverseFind('\\')) + 1);
    SetTitle(name);
    if (addToMru && AfxGetApp()) AfxGetApp()->AddToRecentFileList(path);
}

void CDocument::AddView(CView* view) {
    if (view->m_document) view->m_document->RemoveView(view);
    view->m_document = this;
    m_views.push_back(view);
}

void CDocument::RemoveView(CView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    if (view->m_document == this) view->m_document = nullptr;
}

POSITION CDocument::GetFirstViewPosition() const { return m_views.empty() ? nullptr : tess_mfc::PositionOf(0); }

CView* CDocument::GetNextView(POSITION& pos) const {
    std::size_t i = tess_mfc::IndexOf(pos);
    CView* view = i < m_views.size() ? m_views[i] : nullptr;
    pos = i + 1 < m_views.size() ? tess_mfc::PositionOf(i + 1) : nullptr;
    return view;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    std::vector<CView*> views = m_views;  // a view may go while it updates
    for (CView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_path.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        CString text;
        text.Format("Couldn't open \"%s\".", path);
        AfxMessageBox(text, MB_ICONERROR);
        return FALSE;
    }
    // The old contents go only once the file is open, so a failed open leaves them as they were.
    DeleteContents();
    CArchive archive(file, CArchive::load);
    Serialize(archive);
    std::fclose(file);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    BOOL ok = file != nullptr;
    if (file) {
        CArchive archive(file, CArchive::store);
        Serialize(archive);
        ok = !archive.Failed();
        // Closing writes out what is still buffered, so a full disk may show only here. After a
        // failure the modified flag keeps its value.
        if (std::fclose(file) != 0) ok = FALSE;
    }
    if (!ok) {
        CString text;
        text.Format("Couldn't save \"%s\".", path);
        AfxMessageBox(text, MB_ICONERROR);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // the last view's frame must not delete us meanwhile
    std::vector<CView*> views = m_views;
    for (CView* view : views)
        if (std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            if (CFrameWnd* frame = view->GetParentFrame()) {
                PreCloseFrame(frame);
                frame->DestroyWindow();
            }
    m_bAutoDelete = autoDelete;
    // Called here because a virtual call from ~CDocument would no longer reach a derived class's
    // override. Nothing may touch the object after the delete.
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

// The base agrees without looking at m_modified; asking the user is left to an override.
BOOL CDocument::SaveModified() { return TRUE; }

BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
    // Another frame still shows the document: this one may go.
    for (CView* view : m_views)
        if (view->GetParentFrame() != frame) return TRUE;
    return SaveModified();
}

BOOL CDocument::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (CCmdTarget::OnCmdMsg(id, code, ui)) return TRUE;
    return m_template && m_template->OnCmdMsg(id, code, ui);
}
