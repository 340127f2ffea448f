/*
 * Shows a resource picture in a centred popup window. DoCreate loads the image, registers the
 * window class when it is not yet known, creates the window and starts a timer if a display time
 * is given. In modal use it then runs a local event loop, which a click, the timeout or the
 * window's destruction ends through EndModal. Failures leave a message on m_errors and return -1.
 */
#include "app/CBitmapWnd.h"

#include <QEventLoop>
#include <QPainter>

#include "core/ui/ResourceImage.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowStyles.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/win32_errors.h"

namespace {

constexpr char kClassName[] = "BitmapWnd";
constexpr UINT_PTR kTimer = 1;
constexpr UINT kTick = 100;

// The error the system reports for an image it cannot load: none of that id, or bytes that are
// no picture.
DWORD ImageError(UINT id) {
    const tess_mfc::ResData* data = tess_mfc::FindData(id, "PNG");
    return data && data->size ? ERROR_INVALID_DATA : ERROR_RESOURCE_NAME_NOT_FOUND;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBitmapWnd, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBitmapWnd::CBitmapWnd(CWnd* owner, UINT imageId)
    : m_owner(owner), m_imageId(imageId), m_style(WS_POPUP | WS_VISIBLE) {}

CBitmapWnd::~CBitmapWnd() {
    // A loop still running is told to end before the window goes. DestroyWindow is called here,
    // while this class's members still exist for its handlers.
    EndModal();
    DestroyWindow();
}

int CBitmapWnd::DoCreate(bool modal, int displayTime) {
    m_errors.Clear();
    m_image = LoadResourceImage(m_imageId, "PNG");
    if (!m_image) {
        SetLastError(ImageError(m_imageId));
        m_errors.PushF(-1, "[CBitmapWnd::DoCreate] Error(%d) loading bitmap %d.", static_cast<int>(GetLastError()),
                       static_cast<int>(m_imageId));
        return -1;
    }
    WNDCLASS wc{};
    if (!GetClassInfo(AfxGetInstanceHandle(), kClassName, &wc)) {
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = kClassName;
        // Another window may have registered the class in the meantime.
        if (!AfxRegisterClass(&wc) && !GetClassInfo(AfxGetInstanceHandle(), kClassName, &wc)) {
            m_errors.PushF(-1, "[CBitmapWnd::DoCreate] Error(%d) registering window class.",
                           static_cast<int>(GetLastError()));
            return -1;
        }
    }
    const int width = m_image->width(), height = m_image->height();
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    if (!CreateEx(m_exStyle, kClassName, nullptr, m_style, CRect(left, top, left + width, top + height), m_owner, 0)) {
        SetLastError(GetSafeHwnd() ? ERROR_ALREADY_EXISTS : ERROR_INVALID_WINDOW_HANDLE);
        m_errors.PushF(-1, "[CBitmapWnd::DoCreate] Error(%d) creating window.", static_cast<int>(GetLastError()));
        return -1;
    }
    UpdateWindow();
    m_displayTime = displayTime;
    // A negative time starts no timer, and OnTimer tests for it as well.
    if (displayTime >= 0) {
        SetTimer(kTimer, kTick);
        m_startTick = GetTickCount();
    }
    if (modal) {
        QEventLoop loop;
        // The loop lives on this stack frame, so m_loop may point to it only while exec runs;
        // EndModal relies on null meaning that there is no loop.
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    return 0;
}

void CBitmapWnd::EndModal() {
    if (m_loop) m_loop->exit();
}

void CBitmapWnd::OnPaint() {
    CPaintDC dc(this);
    if (QPainter* painter = m_image ? dc.GetPainter() : nullptr) painter->drawImage(0, 0, *m_image);
    DrawText(dc);
}

void CBitmapWnd::OnLButtonDown(UINT, CPoint) { EndModal(); }

void CBitmapWnd::OnTimer(UINT_PTR id) {
    // The time is checked only once per tick: with 250 ms the window goes at the first tick after
    // that, at about 300 ms. The unsigned subtraction stays right when the tick count wraps round.
    if (id != kTimer || m_displayTime < 0 || GetTickCount() - m_startTick <= static_cast<DWORD>(m_displayTime)) return;
    KillTimer(kTimer);
    DestroyWindow();
}

void CBitmapWnd::OnDestroy() {
    // A modal picture that times out ends its loop with its window, else the loop would wait
    // for a click on a window that is gone.
    EndModal();
}
