#pragma once
#include <string>

#include "platform/mfc/CDocument.h"

class CDocTemplate;
class CFrameWnd;
class CRipLogView;
class CWinApp;

// The RIP log: the text of finished jobs' logs while the program runs, shown in one edit view.
// Nothing is loaded from disk; the log can be cleared, saved as a text file and printed.
class CRipLogDoc : public CDocument {
    DECLARE_DYNCREATE(CRipLogDoc)

  public:
    // The template (resource 10) of the log's document, frame and view.
    static CDocTemplate* NewTemplate();
    // The log of app's template "RipLog". When there is none: null, or with create a new one
    // ("Log.txt") in a new frame, shown and active only with activate. An existing log's frame
    // is brought forward with activate. Null when the log's frame cannot be made.
    static CRipLogDoc* Get(CWinApp* app, bool create, bool activate);
    // The frame of the first view (no warning when there is none).
    CFrameWnd* GetLogFrame();

    // The view appends the text (its line ends made as the view needs them).
    void AppendText(const std::string& text);
    // The first view; null after a warning when there is none.
    CRipLogView* GetLogView();
    void ClearLog();
    // Appends a blank line between two appends; the first append needs none.
    void AppendSeparator();
    // Storing writes the whole log as it stands; loading does nothing.
    void Serialize(CArchive& archive) override;
    // The log is never asked to be saved.
    BOOL SaveModified() override { return TRUE; }

  private:
    bool m_nothingAppended = true;
};

// The hint that carries an appended text to the views.
class CRipLogHint : public CObject {
  public:
    explicit CRipLogHint(const std::string& text) : m_text(text) {}
    const std::string& GetText() const { return m_text; }

  private:
    const std::string& m_text;
};
