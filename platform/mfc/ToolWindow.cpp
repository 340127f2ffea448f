/*
 * Floats a window made from a frameless Qt widget that paints its own border, caption and close
 * box and turns presses on them into window messages. A press travels from the frame to its
 * CToolWnd; the default handling of a caption press comes back to the frame, which grabs the mouse
 * and follows it until a button is released. A window that answers the caption message itself
 * therefore decides whether a drag starts. Plain child windows are created here too, from a class
 * registered on first use.
 */
#include "platform/mfc/ToolWindow.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowStyles.h"
#include "platform/mfc/mfc_messages.h"

namespace {

// The halves are cut to 16 bits and read back as signed shorts in CToolWnd::DefWindowProc, so
// points left of or above the origin survive: x = -5 travels as 0xFFFB and returns as -5.
LPARAM ScreenParam(QPoint p) { return MAKELPARAM(static_cast<short>(p.x()), static_cast<short>(p.y())); }

// The drawn frame: the client area lies inside it, below the caption.
class ToolFrame : public QWidget {
  public:
    ToolFrame(CToolWnd* wnd, QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_wnd(wnd) {
        m_client = new QWidget(this);
        m_client->setAutoFillBackground(false);
    }

    QWidget* Client() const { return m_client; }

    void BeginMove(QPoint screen) {
        m_moving = true;
        // Keeps the pointer's place within the frame, so the first move does not jump: a press at
        // (110, 205) on a frame at (100, 200) stores (10, 5), and a pointer at (150, 225) then
        // puts the frame at (140, 220).
        m_offset = screen - pos();
        // Without the grab, moves and the release would be lost once the pointer runs ahead of the
        // frame.
        grabMouse();
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const int b = CToolWnd::kBorder;
        // The reverse of WindowSizeForClient: a 100 x 60 frame leaves a 98 x 43 client at (1, 16).
        // Frames smaller than their border and caption give an empty client, not a negative size.
        m_client->setGeometry(b, b + CToolWnd::kCaption, std::max(width() - 2 * b, 0),
                              std::max(height() - 2 * b - CToolWnd::kCaption, 0));
    }

    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange) update();
        QWidget::changeEvent(e);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int b = CToolWnd::kBorder;
        p.fillRect(rect(), QColor(64, 64, 64));
        QRect caption(b, b, width() - 2 * b, CToolWnd::kCaption);
        p.fillRect(caption, QColor(0, 0, 128));
        QFont font = p.font();
        font.setPixelSize(CToolWnd::kCaption - 5);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        QRect close = CloseBox();
        // The text is clipped where the close box begins.
        p.drawText(caption.adjusted(3, 0, -close.width() - 2, 0), Qt::AlignVCenter | Qt::AlignLeft, windowTitle());
        p.fillRect(close, QColor(192, 192, 192));
        p.setPen(Qt::black);
        p.drawLine(close.topLeft() + QPoint(3, 3), close.bottomRight() - QPoint(3, 3));
        p.drawLine(close.topRight() + QPoint(-3, 3), close.bottomLeft() + QPoint(3, -3));
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !m_wnd->GetSafeHwnd()) return;
        QPoint local = e->position().toPoint();
        LPARAM at = ScreenParam(e->globalPosition().toPoint());
        // The close box lies within the caption strip, so it must be tested first or a press on it
        // would start a move.
        if (CloseBox().contains(local)) m_wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, at);
        else if (local.y() < CToolWnd::kBorder + CToolWnd::kCaption)
            m_wnd->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, at);
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (m_moving) move(e->globalPosition().toPoint() - m_offset);
    }

    void mouseReleaseEvent(QMouseEvent*) override {
        if (!m_moving) return;
        m_moving = false;
        releaseMouse();
    }

  private:
    QRect CloseBox() const {
        const int side = CToolWnd::kCaption - 4;
        return QRect(width() - CToolWnd::kBorder - side - 2, CToolWnd::kBorder + 2, side, side);
    }

    CToolWnd* m_wnd;
    QWidget* m_client;
    bool m_moving = false;
    QPoint m_offset;
};

}  // namespace

BOOL CToolWnd::CreateToolWindow(DWORD exStyle, const char* title, DWORD style, const RECT& rect, CWnd* owner) {
    if (GetWidget()) return FALSE;
    QWidget* ownerWidget = owner && owner->GetWidget() ? owner->GetWidget()->window() : nullptr;
    auto* frame = new ToolFrame(this, ownerWidget);
    // A frame that could not be attached is deleted here, so a failed call leaves no stray child
    // on the owner's window.
    if (!AttachWidget(frame, nullptr, 0)) {
        delete frame;
        return FALSE;
    }
    SetClientWidget(frame->Client());
    SetCreateStyle(style & ~(WS_VISIBLE | WS_DISABLED), exStyle | WS_EX_TOOLWINDOW);
    frame->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (title) SetWindowText(title);
    // Shown last, so that the window first appears with its place and title set.
    if (style & WS_VISIBLE) frame->show();
    return TRUE;
}

LRESULT CToolWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
        if (auto* frame = dynamic_cast<ToolFrame*>(GetWidget()))
            frame->BeginMove(QPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CreateChildWindow(CWnd& wnd, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The class of plain windows that register none of their own.
    static const char kDefaultClass[] = "AfxWnd";
    WNDCLASS wc{};
    // Only the first call finds the name missing; later ones reuse the registration, which
    // CreateEx looks up by name.
    if (!GetClassInfo(AfxGetInstanceHandle(), kDefaultClass, &wc)) {
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = kDefaultClass;
        AfxRegisterClass(&wc);
    }
    return wnd.CreateEx(0, kDefaultClass, title, style, rect, parent, id);
}
