/*
 * Turns Qt's tool tip events into the Win32 exchange in which a window is asked for a tip's text.
 * A TipFilter on the widget finds the tool under the pointer, gets its text from a callback and
 * shows it through QToolTip. CToolTipCtrl installs such filters for the windows added to it and
 * either keeps their texts or has AskToolTipText query its owner with WM_NOTIFY.
 * CFrameWnd::OnToolTipText supplies a frame's answer from the string resources.
 */
#include "platform/mfc/ToolTips.h"

#include <QChildEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <cstring>
#include <cwchar>

#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/ResourceTables.h"

namespace {

// A pointer value up to 0xFFFF is an id in disguise, as MAKEINTRESOURCE makes them. Null passes
// too, so callers test for it first.
bool IsResourceId(const void* p) { return reinterpret_cast<uintptr_t>(p) <= 0xFFFF; }

QString StringResource(uintptr_t id) {
    const char* text = tess_mfc::FindString(static_cast<UINT>(id));
    return text ? QString::fromUtf8(text) : QString();
}

QString TextOf(const TOOLTIPTEXTA& r) {
    // The buffer may be filled to its last character with no terminator, hence the bound of 80.
    if (r.lpszText == r.szText || !r.lpszText) return QString::fromUtf8(r.szText, qsizetype(strnlen(r.szText, 80)));
    // The callback marker is -1, not an address, so it must be ruled out before the text is read.
    if (r.lpszText == LPSTR_TEXTCALLBACKA) return QString();
    if (IsResourceId(r.lpszText)) return StringResource(reinterpret_cast<uintptr_t>(r.lpszText));
    return QString::fromUtf8(r.lpszText);
}

QString TextOf(const TOOLTIPTEXTW& r) {
    if (r.lpszText == r.szText || !r.lpszText)
        return QString::fromWCharArray(r.szText, qsizetype(wcsnlen(r.szText, 80)));
    if (reinterpret_cast<intptr_t>(r.lpszText) == -1) return QString();
    if (IsResourceId(r.lpszText)) return StringResource(reinterpret_cast<uintptr_t>(r.lpszText));
    return QString::fromWCharArray(r.lpszText);
}

// Sends one request and reads the reply. The pointer starts at the record's own zeroed buffer, so
// a target that ignores the message yields an empty text. A text the target points to has to last
// only until TextOf copies it.
template <class Record>
QString Ask(CWnd* target, UINT code, UINT_PTR id, UINT flags, HWND from) {
    Record r{};
    r.hdr = {from, id, code};
    r.lpszText = r.szText;
    r.uFlags = flags;
    target->SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&r));
    return TextOf(r);
}

// Shows the tips of a widget and of every widget inside it (a tool bar's buttons).
class TipFilter : public QObject {
  public:
    // The watched widget is the parent, so the filter is deleted with it.
    TipFilter(QWidget* widget, std::function<UINT_PTR(const QPoint&)> toolAt, std::function<QString(UINT_PTR)> textOf)
        : QObject(widget), m_widget(widget), m_toolAt(std::move(toolAt)), m_textOf(std::move(textOf)) {
        Watch(widget);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded) {
            // Children added later, such as new tool bar buttons, are watched as well.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) Watch(child);
            return false;
        }
        if (e->type() != QEvent::ToolTip || !m_widget) return false;
        auto* help = static_cast<QHelpEvent*>(e);
        // The event's point is relative to the child under the pointer, while toolAt expects the
        // outer widget's coordinates: (5, 3) in a button at (40, 0) becomes (45, 3).
        QPoint at = static_cast<QWidget*>(watched)->mapTo(m_widget, help->pos());
        UINT_PTR tool = m_toolAt(at);
        QString text = tool ? m_textOf(tool) : QString();
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, m_widget);
        // Handled even when the text is empty, so the widget's own tip does not appear instead.
        return true;
    }

  private:
    void Watch(QWidget* w) {
        // Qt does not double a filter installed twice on the same object, so a repeated visit is
        // harmless.
        w->installEventFilter(this);
        for (QObject* o : w->children())
            if (auto* child = qobject_cast<QWidget*>(o)) Watch(child);
    }

    QPointer<QWidget> m_widget;
    std::function<UINT_PTR(const QPoint&)> m_toolAt;
    std::function<QString(UINT_PTR)> m_textOf;
};

}  // namespace

namespace tess_mfc {

UINT NotifyId(const NMHDR* header) {
    if (!header) return 0;
    if ((header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) &&
        (reinterpret_cast<const TOOLTIPTEXTA*>(header)->uFlags & TTF_IDISHWND)) {
        CWnd* tool = CWnd::FromHandle(reinterpret_cast<HWND>(header->idFrom));
        return tool ? static_cast<UINT>(tool->GetDlgCtrlID()) : 0;
    }
    return static_cast<UINT>(header->idFrom);
}

QString AskToolTipText(CWnd* owner, UINT_PTR id, UINT flags, HWND from) {
    if (!owner) return QString();
    // The first slot stays null unless the owner is an MDI frame with an active child, and the
    // loop skips it then.
    CWnd* targets[2] = {nullptr, owner};
    if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(owner)) targets[0] = mdi->MDIGetActive();
    for (CWnd* target : targets) {
        if (!target || !target->GetSafeHwnd()) continue;
        QString text = Ask<TOOLTIPTEXTW>(target, TTN_NEEDTEXTW, id, flags, from);
        // Each target is asked in both forms before the next one gets its turn; the first
        // non-empty text wins.
        if (text.isEmpty()) text = Ask<TOOLTIPTEXTA>(target, TTN_NEEDTEXTA, id, flags, from);
        if (!text.isEmpty()) return text;
    }
    return QString();
}

void ShowToolTips(QWidget* widget, std::function<UINT_PTR(const QPoint&)> toolAt,
                  std::function<QString(UINT_PTR)> textOf) {
    // No pointer is kept, since the filter belongs to the widget.
    if (widget) new TipFilter(widget, std::move(toolAt), std::move(textOf));
}

}  // namespace tess_mfc

// The frame's default: the tip part of the command's string ("prompt\ntip"), the whole string
// when it has no second part.
BOOL CFrameWnd::OnToolTipText(UINT id, NMHDR* header, LRESULT* result) {
    // Id 0 marks a separator, which has no string. Each FALSE return leaves the record as it came.
    if (!header || id == 0) return FALSE;
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    const char* full = tess_mfc::FindString(id);
    if (!full) return FALSE;
    // "Save the file\nSave" gives the tip "Save".
    const char* cut = std::strchr(full, '\n');
    std::string text = cut ? cut + 1 : full;
    // The two records differ in the character type of their buffer, so the code decides which one
    // is written.
    if (header->code == TTN_NEEDTEXTW) {
        auto* w = reinterpret_cast<TOOLTIPTEXTW*>(header);
        std::wstring wide = QString::fromUtf8(text.c_str()).toStdWString();
        std::wcsncpy(w->szText, wide.c_str(), 79);
        // wcsncpy adds no terminator when it cuts a text at 79 characters.
        w->szText[79] = 0;
        w->lpszText = w->szText;
    } else {
        std::strncpy(tip->szText, text.c_str(), 79);
        tip->szText[79] = 0;
        tip->lpszText = tip->szText;
    }
    if (result) *result = 0;
    return TRUE;
}

CToolTipCtrl::CToolTipCtrl() = default;

CToolTipCtrl::~CToolTipCtrl() {
    // The tools' filters ask for this control through its handle: once it is gone they find
    // nothing.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CToolTipCtrl::Create(CWnd* owner, DWORD style) {
    // A control is created once; a second call is refused while it has a handle.
    if (GetSafeHwnd()) return FALSE;
    auto* widget = new QWidget;  // never shown: the toolkit draws the tips
    if (!AttachWidget(widget, nullptr, 0)) return FALSE;
    SetCreateStyle(style, 0);
    m_owner = owner;
    return TRUE;
}

// The tools stay registered; their filters test m_active each time a tip is due.
void CToolTipCtrl::Activate(BOOL activate) {
    m_active = activate;
    if (!activate) QToolTip::hideText();
}

// Adding a window again replaces its text and keeps a single entry. The rectangle and tool id are
// not used.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT, UINT_PTR) {
    if (!GetSafeHwnd() || !wnd || !wnd->GetWidget()) return FALSE;
    HWND key = wnd->GetSafeHwnd();
    Tool& tool = m_tools[key];
    // The marker is recognised first, since it is neither a resource id nor a readable text.
    tool.callback = text == LPSTR_TEXTCALLBACK;
    if (tool.callback || !text) tool.text.clear();
    else if (IsResourceId(text)) tool.text = StringResource(reinterpret_cast<uintptr_t>(text)).toStdString();
    else tool.text = text;
    // One filter per window: m_watched keeps the handle even after DelTool, so adding the window
    // again installs no second one.
    if (m_watched.insert(key).second) {
        // The filter lives as long as the tool's widget, which may be longer than this control, so
        // it holds handles and looks the objects up at each tip.
        HWND self = GetSafeHwnd();
        tess_mfc::ShowToolTips(
            wnd->GetWidget(), [key](const QPoint&) { return reinterpret_cast<UINT_PTR>(key); },
            [self, key](UINT_PTR) {
                auto* ctrl = dynamic_cast<CToolTipCtrl*>(CWnd::FromHandle(self));
                return ctrl && ctrl->m_active ? QString::fromUtf8(ctrl->GetTipText(CWnd::FromHandle(key)).GetString())
                                              : QString();
            });
    }
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR toolId) {
    // The id travels as a small pointer value, which the other overload resolves through
    // IsResourceId.
    return AddTool(wnd, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(textId)), rect, toolId);
}

// The filter stays on the window, but GetTipText then finds no entry and no tip shows.
void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR) {
    if (wnd) m_tools.erase(wnd->GetSafeHwnd());
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR toolId) {
    // A window that was not added is ignored rather than registered.
    if (wnd && m_tools.count(wnd->GetSafeHwnd())) AddTool(wnd, text, nullptr, toolId);
}

CString CToolTipCtrl::GetTipText(CWnd* wnd) const {
    auto at = wnd ? m_tools.find(wnd->GetSafeHwnd()) : m_tools.end();
    if (at == m_tools.end()) return CString();
    if (!at->second.callback) return CString(at->second.text);
    // The tool is named by its window handle, which TTF_IDISHWND tells the owner.
    return CString(tess_mfc::AskToolTipText(m_owner, reinterpret_cast<UINT_PTR>(at->first), TTF_IDISHWND, GetSafeHwnd())
                       .toStdString());
}
