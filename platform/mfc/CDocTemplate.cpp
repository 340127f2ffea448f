/*
 * Builds a document together with its frame and view from the runtime classes given to the
 * constructor, and keeps a list of the documents made. OpenDocumentFile runs the whole sequence:
 * document, frame, load or reset, title, first update, undoing the earlier steps when one fails.
 * AddDocument and RemoveDocument keep m_docs and each document's m_template in agreement, and the
 * document's destructor relies on that link to leave the list. FindDocTemplate picks a template by
 * one part of its resource string.
 */
#include "platform/mfc/CDocTemplate.h"

#include <algorithm>

#include "platform/mfc/CDocument.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CView.h"
#include "platform/mfc/CWinApp.h"

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_resourceId(resourceId), m_docClass(docClass), m_frameClass(frameClass), m_viewClass(viewClass) {}

CDocTemplate::~CDocTemplate() {
    // The list is emptied and each back pointer cleared before the delete, so that ~CDocument does
    // not call RemoveDocument on a template being destroyed.
    std::vector<CDocument*> docs = m_docs;
    m_docs.clear();
    for (CDocument* doc : docs) {
        doc->m_template = nullptr;
        delete doc;
    }
}

BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const {
    text.Empty();
    CString all;
    if (!all.LoadString(m_resourceId)) return FALSE;
    int start = 0;
    // Each pass steps over one newline: for "A\nB\nC" and index 1, start becomes 2 and end 3,
    // which gives "B". Too few parts give FALSE, with text left empty.
    for (int i = 0; i < index; ++i) {
        start = all.Find('\n', start);
        if (start < 0) return FALSE;
        ++start;
    }
    int end = all.Find('\n', start);
    text = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
    return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument() {
    auto* doc = m_docClass ? dynamic_cast<CDocument*>(m_docClass->CreateObject()) : nullptr;
    if (doc) AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*) {
    CObject* object = m_frameClass ? m_frameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_viewClass;
    context.m_pNewDocTemplate = this;
    frame->m_autoDelete = true;
    if (!frame->LoadFrame(m_resourceId, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // A frame that never got a window is ours to delete; one that did deleted itself.
        if (frame->m_autoDelete) delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
    frame->InitialUpdateFrame(doc, makeVisible);
}

CDocument* CDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    CDocument* doc = CreateNewDocument();
    if (!doc) return nullptr;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
        // The document's destructor also takes it off m_docs.
        delete doc;
        return nullptr;
    }
    // Only a null path means a new document; an empty string is still tried as a file.
    if (path ? !doc->OnOpenDocument(path) : !doc->OnNewDocument()) {
        frame->DestroyWindow();
        delete doc;
        return nullptr;
    }
    if (path) {
        doc->SetPathName(path);
    } else {
        CString name;
        // The result can be ignored: on failure name stays empty and gets the fallback.
        GetDocString(name, fileNewName);
        if (name.IsEmpty()) name = "Untitled";
        doc->SetTitle(name);
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CDocTemplate::AddDocument(CDocument* doc) {
    // A document belongs to one template at a time. Adding it again to the same one moves it to
    // the end and makes no duplicate.
    if (doc->m_template) doc->m_template->RemoveDocument(doc);
    doc->m_template = this;
    m_docs.push_back(doc);
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
    if (doc->m_template == this) doc->m_template = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const { return m_docs.empty() ? nullptr : tess_mfc::PositionOf(0); }

CDocument* CDocTemplate::GetNextDoc(POSITION& pos) const {
    std::size_t i = tess_mfc::IndexOf(pos);
    CDocument* doc = i < m_docs.size() ? m_docs[i] : nullptr;
    pos = i + 1 < m_docs.size() ? tess_mfc::PositionOf(i + 1) : nullptr;
    return doc;
}

BOOL CDocTemplate::SaveAllModified() {
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* doc : docs)
        if (!doc->SaveModified()) return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // A closing document may leave m_docs, so a copy is walked and each entry is looked up again
    // before it is touched.
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* doc : docs)
        if (std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end()) doc->OnCloseDocument();
}

CDocTemplate* FindDocTemplate(CWinApp* app, const char* docName) {
    if (!app || !docName) return nullptr;
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = app->GetNextDocTemplate(pos);
        CString name;
        if (t && t->GetDocString(name, CDocTemplate::docName) && name == docName) return t;
    }
    return nullptr;
}
