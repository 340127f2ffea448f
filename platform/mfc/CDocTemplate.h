// Document templates: a document class, the frame class that shows it and the view class
// inside that frame, with the resource (menu, document strings) they share. A multiple-
// document template keeps every document it made.
#pragma once

#include <vector>

#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CString.h"

class CDocument;
class CFrameWnd;
class CWinApp;

class CDocTemplate : public CCmdTarget {
  public:
    // The parts of the document string (resource id: "\n"-separated).
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_resourceId; }
    virtual BOOL GetDocString(CString& text, DocStringIndex index) const;

    virtual CDocument* CreateNewDocument();
    // A frame of the template's class loaded from its resource, with a view on doc.
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    // A new document (path null) or the file opened as one, in a new frame; null on failure.
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE);

    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    POSITION GetFirstDocPosition() const;
    CDocument* GetNextDoc(POSITION& pos) const;

    // Asks each document; FALSE when one refuses.
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);

  protected:
    UINT m_resourceId;
    const CRuntimeClass* m_docClass;
    const CRuntimeClass* m_frameClass;
    const CRuntimeClass* m_viewClass;
    std::vector<CDocument*> m_docs;
};

class CMultiDocTemplate : public CDocTemplate {
  public:
    using CDocTemplate::CDocTemplate;
};

// The template of app whose document name (docName part of its string) is docName; null when
// there is none.
CDocTemplate* FindDocTemplate(CWinApp* app, const char* docName);
