#pragma once
#include <string>
#include <vector>

#include "platform/mfc/CView.h"

// The RIP log's read-only edit view. It keeps the log's text as the edit control holds it and
// prints it page by page, the lines word-wrapped to the page's width.
class CRipLogView : public CEditView {
    DECLARE_DYNCREATE(CRipLogView)

  public:
    CRipLogView();
    const std::string& GetText() const { return m_text; }
    void ClearText();
    size_t GetLimit() const { return m_limit; }

    void OnInitialUpdate() override;
    // The appended text arrives as a CRipLogHint.
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    // One page of the printout: the lines from the print counter on, as many as fit.
    void OnDraw(CDC* dc) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    // Printing goes on while lines are left.
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;

  protected:
    // The Save As dialog, then the document is saved to the chosen file.
    void OnFileSave();
    DECLARE_MESSAGE_MAP()

  private:
    void ShowText();

    std::string m_text;
    size_t m_limit;
    std::vector<std::string> m_printLines;
    size_t m_printLine = 0;
    CRect m_page;
};
