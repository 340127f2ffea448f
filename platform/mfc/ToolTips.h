// Tool tips: as the pointer rests on a tool (a tool bar button, a window registered with a
// CToolTipCtrl), its text is asked for when it has none of its own: the owner window hears
// WM_NOTIFY TTN_NEEDTEXTW, then TTN_NEEDTEXTA while no text came back, and fills the record's
// text buffer, points lpszText at a text or names a string resource.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/mfc/CWnd.h"

class QWidget;

#define TTN_FIRST (0u - 520u)
#define TTN_GETDISPINFOA (TTN_FIRST - 0u)
#define TTN_GETDISPINFOW (TTN_FIRST - 10u)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXTW TTN_GETDISPINFOW

#define TTF_IDISHWND 0x0001u
#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(-1))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA

struct tagTOOLTIPTEXTA {
    NMHDR hdr;  // idFrom: the tool's command id, or its window's handle with TTF_IDISHWND
    LPSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
struct tagTOOLTIPTEXTW {
    NMHDR hdr;
    wchar_t* lpszText;
    wchar_t szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
typedef tagTOOLTIPTEXTA TOOLTIPTEXTA;
typedef tagTOOLTIPTEXTW TOOLTIPTEXTW;
typedef TOOLTIPTEXTA TOOLTIPTEXT;
typedef TOOLTIPTEXTA NMTTDISPINFOA;
typedef TOOLTIPTEXTW NMTTDISPINFOW;

// The tips of windows that register with it; its owner is asked for the texts given as
// LPSTR_TEXTCALLBACK. The toolkit shows a tip as the pointer rests, so RelayEvent has nothing
// left to do.
class CToolTipCtrl : public CWnd {
  public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;
    BOOL Create(CWnd* owner, DWORD style = 0);
    void Activate(BOOL activate);
    BOOL IsActive() const { return m_active; }
    // The tool is the whole window (rect and id are kept as the window's single tool).
    BOOL AddTool(CWnd* wnd, LPCSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR toolId = 0);
    BOOL AddTool(CWnd* wnd, UINT textId, LPCRECT rect = nullptr, UINT_PTR toolId = 0);
    void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
    void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR toolId = 0);
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }
    void RelayEvent(MSG*) {}
    // The text the tool would show now (asking the owner for a callback text).
    CString GetTipText(CWnd* wnd) const;

  private:
    struct Tool {
        std::string text;  // used unless callback
        bool callback = false;
    };
    CWnd* m_owner = nullptr;
    bool m_active = true;
    std::map<HWND, Tool> m_tools;
    std::set<HWND> m_watched;  // the windows whose tips this control shows
};

namespace tess_mfc {

// The text owner gives for tool id (a command id, or with TTF_IDISHWND a window handle):
// an MDI frame's active child is asked first, as commands go, then the frame. Empty: none.
QString AskToolTipText(CWnd* owner, UINT_PTR id, UINT flags, HWND from);
// Shows tips over widget: toolAt gives the tool under a point of the widget (0: none) and
// textOf its text.
void ShowToolTips(QWidget* widget, std::function<UINT_PTR(const QPoint&)> toolAt,
                  std::function<QString(UINT_PTR)> textOf);

}  // namespace tess_mfc
