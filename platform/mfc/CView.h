// Views: the windows that show a document inside a frame. A view draws itself in OnDraw and
// hears its document's changes in OnUpdate; commands that reach it go on to its document.
#pragma once

#include "platform/mfc/CDC.h"
#include "platform/mfc/CEdit.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/DataExchange.h"

class CDocTemplate;
class CDocument;
class CFrameWnd;
struct CPrintInfo;

// What a frame needs to make its view: the view's class and the document it shows.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
};

class CView : public CWnd {
  public:
    ~CView() override;

    CDocument* GetDocument() const { return m_document; }
    CFrameWnd* GetParentFrame() const;

    // Makes the view's window inside parent (a frame's client area) and joins it to the
    // context's document.
    virtual BOOL Create(CWnd* parent, UINT id, CCreateContext* context);

    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    // By default the view is drawn again.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnDraw(CDC*) {}
    // Readies the device context before OnDraw (a scrolled view moves its origin).
    virtual void OnPrepareDC(CDC*, CPrintInfo* = nullptr) {}
    // The frame made this view the active one, or another.
    virtual void OnActivateView(BOOL, CView*, CView*) {}

    // Printing (platform/mfc/ViewPrinting.h): once before the pages, each page (by default as
    // on screen), once after them.
    virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
    virtual void OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
    virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
    // The print commands: through the print dialog, straight to the default printer, preview.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

    // The view first, then its document.
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;
    // Its frame (or it) is gone: the view deletes itself, as views are made by their frame.
    void PostNcDestroy() override;

  protected:
    // The view's widget; a view that is a control makes its own.
    virtual QWidget* CreateViewWidget();
    void OnPaint();

    DECLARE_MESSAGE_MAP()

  private:
    friend class CDocument;
    CDocument* m_document = nullptr;
};

// A view that is a multi-line edit control filling it.
class CEditView : public CView {
  public:
    CEdit& GetEditCtrl() const { return *m_edit; }
    BOOL Create(CWnd* parent, UINT id, CCreateContext* context) override;
    // An edit view shows its text, nothing is drawn.
    void OnUpdate(CView*, LPARAM, CObject*) override {}

  private:
    std::unique_ptr<CEdit> m_edit;
};

// A view made of a dialog template's controls, with data exchange as a dialog has.
class CFormView : public CView {
  public:
    explicit CFormView(UINT templateId) : m_idTemplate(templateId) {}
    ~CFormView() override;
    BOOL Create(CWnd* parent, UINT id, CCreateContext* context) override;
    UINT GetTemplateId() const { return m_idTemplate; }

    virtual void DoDataExchange(CDataExchange*) {}
    BOOL UpdateData(BOOL save = TRUE);
    // The controls show the members.
    void OnInitialUpdate() override { UpdateData(FALSE); }
    void OnUpdate(CView*, LPARAM, CObject*) override {}

  private:
    UINT m_idTemplate;
    std::vector<std::unique_ptr<CWnd>> m_items;
};
