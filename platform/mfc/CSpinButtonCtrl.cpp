/*
 * Pairs two arrow buttons with a buddy window that can show the number. Range, position and buddy
 * handle live in the arrows' widget, so the control's methods first fetch that widget and do
 * little or nothing without it. Clicks and the buddy's arrow keys both end in Step, which asks the
 * owner, moves the position, updates the buddy and then reports the scroll. With UDS_SETBUDDYINT
 * the buddy's text is also an input: reading the position takes over a valid number typed there.
 */
#include "platform/mfc/CSpinButtonCtrl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/WindowStyles.h"

namespace tess_mfc {
namespace {

// The arrows and the control's state: range, position and the buddy's handle.
class UpDown : public QWidget {
  public:
    explicit UpDown(std::uint32_t style) : m_style(style) {
        auto* layout = (style & UDS_HORZ) ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                          : static_cast<QBoxLayout*>(new QVBoxLayout(this));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bool horizontal = style & UDS_HORZ;
        for (int delta : {1, -1}) {
            auto* arrow = new QToolButton;
            arrow->setArrowType(horizontal ? (delta > 0 ? Qt::RightArrow : Qt::LeftArrow)
                                           : (delta > 0 ? Qt::UpArrow : Qt::DownArrow));
            arrow->setAutoRepeat(true);
            // Clicking an arrow leaves the keyboard focus where it was, for instance in the buddy.
            arrow->setFocusPolicy(Qt::NoFocus);
            arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // Left and down go towards the lower end of the range.
            QObject::connect(arrow, &QToolButton::clicked, this, [this, delta] {
                // The control is looked up at each click because MakeUpDown creates it only after
                // this constructor has run.
                if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromWidget(this))) spin->Step(delta);
            });
            if (horizontal) layout->insertWidget(delta > 0 ? 1 : 0, arrow);
            else layout->addWidget(arrow);
        }
    }

    // With UDS_ARROWKEYS the buddy's Up and Down keys (Right and Left with UDS_HORZ) step as
    // the arrows do.
    bool eventFilter(QObject* watched, QEvent* event) override {
        CWnd* buddyWnd = CWnd::FromHandle(buddy);
        if (event->type() != QEvent::KeyPress || !(m_style & UDS_ARROWKEYS) || !buddyWnd ||
            watched != buddyWnd->GetWidget())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool horizontal = m_style & UDS_HORZ;
        const int up = horizontal ? Qt::Key_Right : Qt::Key_Up, down = horizontal ? Qt::Key_Left : Qt::Key_Down;
        if (key != up && key != down) return false;
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromWidget(this))) spin->Step(key == up ? 1 : -1);
        // The key is used up here, so the buddy does not act on it as well.
        return true;
    }

    std::uint32_t m_style;
    int lower = 0, upper = 100;  // the system's default range runs from 100 down to 0
    int pos = 0;
    HWND buddy = nullptr;
};

}  // namespace

Made MakeUpDown(const char*, std::uint32_t style) {
    auto* arrows = new UpDown(style);
    // The lower end lies above the upper one, so until SetRange32 turns the range round, the up
    // arrow counts down: from 50 to 49.
    arrows->lower = 100;
    arrows->upper = 0;
    return {std::make_unique<CSpinButtonCtrl>(), arrows};
}

}  // namespace tess_mfc

namespace {

tess_mfc::UpDown* Arrows(const CSpinButtonCtrl* spin) { return dynamic_cast<tess_mfc::UpDown*>(spin->GetWidget()); }

void ShowInBuddy(tess_mfc::UpDown* arrows) {
    if (!(arrows->m_style & UDS_SETBUDDYINT)) return;
    if (CWnd* buddy = CWnd::FromHandle(arrows->buddy)) buddy->SetWindowText(std::to_string(arrows->pos).c_str());
}

}  // namespace

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    if (auto* arrows = Arrows(this)) {
        arrows->lower = lower;
        arrows->upper = upper;
    }
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    auto* arrows = Arrows(this);
    lower = arrows ? arrows->lower : 0;
    upper = arrows ? arrows->upper : 0;
}

int CSpinButtonCtrl::SetPos32(int pos) {
    auto* arrows = Arrows(this);
    if (!arrows) return 0;
    // Read through GetPos32, and before the buddy is rewritten, so a number the user has typed
    // there counts as the previous position.
    int previous = GetPos32();
    // The range may be upside down, and std::clamp needs its bounds in order: 150 on a range of
    // 100 to 0 becomes 100.
    arrows->pos = std::clamp(pos, std::min(arrows->lower, arrows->upper), std::max(arrows->lower, arrows->upper));
    ShowInBuddy(arrows);
    return previous;
}

int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    auto* arrows = Arrows(this);
    if (error) *error = arrows == nullptr;
    if (!arrows) return 0;
    CWnd* buddy = CWnd::FromHandle(arrows->buddy);
    // The buddy's text wins over the stored position when it is wholly a number within the range.
    // On 0 to 100, "42" is stored and returned, while "42x", "150" or an empty text leaves the old
    // position as the result and sets the error flag if one was passed.
    if (buddy && (arrows->m_style & UDS_SETBUDDYINT)) {
        CString text = buddy->GetWindowText();
        char* end = nullptr;
        long value = std::strtol(text, &end, 10);
        bool number = !text.IsEmpty() && end && *end == '\0';
        if (number && value >= std::min(arrows->lower, arrows->upper) &&
            value <= std::max(arrows->lower, arrows->upper)) {
            arrows->pos = static_cast<int>(value);
        } else if (error) {
            *error = TRUE;
        }
    }
    return arrows->pos;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    auto* arrows = Arrows(this);
    if (!arrows) return nullptr;
    CWnd* previous = CWnd::FromHandle(arrows->buddy);
    // The old buddy must lose the filter before the handle is replaced, as the handle is the only
    // way back to it.
    if (previous && previous->GetWidget()) previous->GetWidget()->removeEventFilter(arrows);
    arrows->buddy = buddy ? buddy->GetSafeHwnd() : nullptr;
    QWidget* w = buddy ? buddy->GetWidget() : nullptr;
    if (w) w->installEventFilter(arrows);
    if (w && (arrows->m_style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
        // The arrows take the buddy's edge, inside its old rectangle.
        QRect r = w->geometry();
        int width = GetWidget()->width();
        if (arrows->m_style & UDS_ALIGNRIGHT) {
            w->setGeometry(r.x(), r.y(), std::max(0, r.width() - width), r.height());
            // QRect's right() is the last column inside, hence the + 1: for a buddy at x 10, 60
            // wide, and arrows 16 wide, the buddy shrinks to 44 and the arrows start at 54.
            GetWidget()->setGeometry(r.right() + 1 - width, r.y(), width, r.height());
        } else {
            w->setGeometry(r.x() + width, r.y(), std::max(0, r.width() - width), r.height());
            GetWidget()->setGeometry(r.x(), r.y(), width, r.height());
        }
    }
    ShowInBuddy(arrows);
    return previous;
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return Arrows(this) ? CWnd::FromHandle(Arrows(this)->buddy) : nullptr; }

void CSpinButtonCtrl::AttachAutoBuddy(CWnd* previous) {
    if (auto* arrows = Arrows(this); arrows && (arrows->m_style & UDS_AUTOBUDDY) && previous) SetBuddy(previous);
}

void CSpinButtonCtrl::Step(int delta) {
    auto* arrows = Arrows(this);
    if (!arrows) return;
    int pos = GetPos32();
    // A range given upside down (the default 100 to 0) steps the other way.
    int direction = arrows->lower <= arrows->upper ? delta : -delta;
    NMUPDOWN change{{GetSafeHwnd(), static_cast<UINT_PTR>(GetDlgCtrlID()), UDN_DELTAPOS}, pos, direction};
    // The owner hears of the step before anything changes; any non-zero answer leaves position and
    // buddy as they were.
    if (tess_mfc::NotifyOwner(this, change.hdr) != 0) return;  // refused by the owner
    int low = std::min(arrows->lower, arrows->upper), high = std::max(arrows->lower, arrows->upper);
    // The step is taken from the notification, so an owner that changed iDelta there decides how
    // far the position moves.
    int next = pos + change.iDelta;
    // On 0 to 10, a step up from 10 gives 0 with UDS_WRAP; without it the position stays at 10 and
    // the owner gets no scroll message.
    if (next > high) next = (arrows->m_style & UDS_WRAP) ? low : high;
    if (next < low) next = (arrows->m_style & UDS_WRAP) ? high : low;
    if (next == pos) return;
    arrows->pos = next;
    ShowInBuddy(arrows);
    // Sent last, so an owner that reads the position or the buddy's text while handling it finds
    // the new value. The message carries only the low 16 bits: 70000 arrives as 4464, and GetPos32
    // gives the whole number.
    tess_mfc::SendToOwner(this, (arrows->m_style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                          MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(next)),
                          reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

LRESULT CSpinButtonCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case UDM_SETBUDDY: {
        CWnd* previous = SetBuddy(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return reinterpret_cast<LRESULT>(previous ? previous->GetSafeHwnd() : nullptr);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(GetBuddy() ? GetBuddy()->GetSafeHwnd() : nullptr);
    case UDM_SETRANGE32: SetRange32(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case UDM_GETRANGE32: {
        int lower = 0, upper = 0;
        GetRange32(lower, upper);
        // Either pointer may be null when the caller wants only one end of the range.
        if (wParam) *reinterpret_cast<int*>(wParam) = lower;
        if (lParam) *reinterpret_cast<int*>(lParam) = upper;
        return 0;
    }
    case UDM_SETPOS32: return SetPos32(static_cast<int>(lParam));
    case UDM_GETPOS32: return GetPos32(reinterpret_cast<BOOL*>(lParam));
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
