/*
 * Passes a control's drawing, colour and notification requests up to its parent, and hands those
 * the parent leaves alone back down to the control. SendToOwner is the way up. ReflectToControl is
 * the way down: it finds the control from the message and calls its OnChildNotify, which looks for
 * a reflect entry in the control's own message map. CWnd's OnDrawItem and OnMeasureItem, and
 * DefaultControlRequest where no colour handler steps in, go through that same reflection.
 */
#include "platform/mfc/OwnerDraw.h"

#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"

namespace tess_mfc {
namespace {

// Relies on the WM_CTLCOLOR... messages having consecutive numbers, 0x0132 to 0x0138.
bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// The control a parent's message is about.
CWnd* ControlOf(CWnd* parent, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: return CWnd::FromHandle(reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY: return lParam ? CWnd::FromHandle(reinterpret_cast<const NMHDR*>(lParam)->hwndFrom) : nullptr;
    case WM_DRAWITEM:
        return lParam ? CWnd::FromHandle(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem) : nullptr;
    case WM_MEASUREITEM:
        // A measure record carries no window handle, only the control's id, so the control is
        // looked up through the parent.
        return lParam ? parent->GetDlgItem(static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID))
                      : nullptr;
    default: return IsCtlColor(message) ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
    }
}

}  // namespace

BOOL ReflectToControl(CWnd* parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    CWnd* control = ControlOf(parent, message, wParam, lParam);
    // A message about the parent itself, such as a dialog's own colour request, has no child to go
    // to and stays unhandled here.
    if (!control || control == parent) return FALSE;
    LRESULT ignored = 0;
    return control->OnChildNotify(message, wParam, lParam, result ? result : &ignored);
}

BOOL DefaultControlRequest(CWnd* parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (IsCtlColor(message)) {
        // ON_WM_CTLCOLOR stands for all the colour requests, told apart by their kind.
        if (const auto* e = FindEntry(parent->GetMessageMap(), MsgKind::Message, WM_CTLCOLOR, 0)) {
            // The kind is the distance from the first colour message: WM_CTLCOLORSTATIC gives
            // 0x0138 - 0x0132 = 6, which is CTLCOLOR_STATIC. The request lives only as long as the
            // handler call, and result must not be null on this path.
            CtlColorRequest request{reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX};
            *result = e->handler(parent, wParam, reinterpret_cast<LPARAM>(&request));
            return TRUE;
        }
    } else if (message != WM_DRAWITEM && message != WM_MEASUREITEM) {
        return FALSE;
    }
    return ReflectToControl(parent, message, wParam, lParam, result);
}

LRESULT SendToOwner(CWnd* control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CWnd* parent = control->GetParent()) return parent->SendMessage(message, wParam, lParam);
    LRESULT result = 0;  // no parent: the control answers its own request
    // When the control has no matching entry either, result keeps its 0.
    control->OnChildNotify(message, wParam, lParam, &result);
    return result;
}

LRESULT NotifyOwner(CWnd* control, NMHDR& header) {
    header.hwndFrom = control->GetSafeHwnd();
    header.idFrom = static_cast<UINT_PTR>(control->GetDlgCtrlID());
    return SendToOwner(control, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

HDC DCHandle(CDC* dc) { return dc ? dc->GetSafeHdc() : nullptr; }

CDC* DCFromHandle(HDC dc) { return CDC::FromHandle(dc); }

void DrawByOwner(CWnd* control, QWidget* widget, QPainter& painter, UINT type, UINT item, UINT state, const RECT& rect,
                 ULONG_PTR data) {
    // The record is a local of this callback, so a handler must finish drawing before it returns
    // and must not keep the record's address.
    DrawThroughDC(widget, painter, [&](CDC* dc) {
        DRAWITEMSTRUCT request{type,         static_cast<UINT>(control->GetDlgCtrlID()),
                               item,         ODA_DRAWENTIRE,
                               state,        control->GetSafeHwnd(),
                               DCHandle(dc), rect,
                               data};
        SendToOwner(control, WM_DRAWITEM, static_cast<WPARAM>(control->GetDlgCtrlID()),
                    reinterpret_cast<LPARAM>(&request));
    });
}

}  // namespace tess_mfc

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectChildNotify(message, wParam, lParam, result);
}

// The key depends on the message: the notification code for WM_COMMAND and WM_NOTIFY, otherwise
// the message moved up by WM_REFLECT_BASE, so WM_DRAWITEM is sought as 0xBC00 + 0x002B = 0xBC2B.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    using tess_mfc::MsgKind;
    const tess_mfc::MessageMapEntry* e = nullptr;
    if (message == WM_COMMAND) e = tess_mfc::FindEntry(GetMessageMap(), MsgKind::ControlReflect, HIWORD(wParam), 0);
    else if (message == WM_NOTIFY && lParam)
        e = tess_mfc::FindEntry(GetMessageMap(), MsgKind::NotifyReflect, reinterpret_cast<NMHDR*>(lParam)->code, 0);
    else e = tess_mfc::FindEntry(GetMessageMap(), MsgKind::Message, WM_REFLECT_BASE + message, 0);
    if (!e) return FALSE;
    LRESULT answer = e->handler(this, wParam, lParam);
    if (result) *result = answer;
    // Finding an entry is what counts as handled; an answer of 0 still gives TRUE.
    return TRUE;
}

void CWnd::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    tess_mfc::ReflectToControl(this, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(item), nullptr);
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
    tess_mfc::ReflectToControl(this, WM_MEASUREITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(item), nullptr);
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return nullptr; }
