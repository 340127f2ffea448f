// A document: the data behind one or more views, with its title, its file and the framework's
// open, save and close steps; commands that reach it go on to its template.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CString.h"

class CDocTemplate;
class CFrameWnd;
class CView;

// The byte stream a document serializes into or from.
class CArchive {
  public:
    enum Mode { load = 1, store = 0 };
    CArchive(std::FILE* file, Mode mode) : m_file(file), m_mode(mode) {}
    BOOL IsStoring() const { return m_mode == store; }
    BOOL IsLoading() const { return m_mode == load; }
    void Write(const void* bytes, UINT count);
    // The number of bytes read (fewer at the file's end).
    UINT Read(void* bytes, UINT count);
    BOOL Failed() const { return m_failed; }

  private:
    std::FILE* m_file;
    Mode m_mode;
    BOOL m_failed = FALSE;
};

class CDocument : public CCmdTarget {
  public:
    ~CDocument() override;

    const CString& GetTitle() const { return m_title; }
    virtual void SetTitle(const char* title);
    const CString& GetPathName() const { return m_path; }
    // The title follows the file's name; addToMru puts the file into the recent-file list.
    virtual void SetPathName(const char* path, BOOL addToMru = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_template; }

    virtual BOOL IsModified() { return m_modified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& pos) const;
    // Every view but sender hears OnUpdate with the hints.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const char* path);
    virtual BOOL OnSaveDocument(const char* path);
    // Destroys the views' frames and the document.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive&) {}
    // Asked before the document closes; FALSE keeps it open.
    virtual BOOL SaveModified();
    // Asked when frame closes: TRUE lets it go.
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void PreCloseFrame(CFrameWnd*) {}

    // The document first, then its template.
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

    BOOL m_bAutoDelete = TRUE;

  private:
    friend class CDocTemplate;
    CDocTemplate* m_template = nullptr;
    CString m_title;
    CString m_path;
    BOOL m_modified = FALSE;
    std::vector<CView*> m_views;
};
