#include "platform/mfc/WindowSurface.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <optional>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/OwnerDraw.h"
#include "platform/win32/win32_gdi_objects.h"
#include "platform/win32/win32_gdi_pixels.h"

namespace {

const char kSurfaceProperty[] = "tess_mfc_surface";

QRegion RegionOf(const RECT& r) { return QRegion(r.left, r.top, r.right - r.left, r.bottom - r.top); }

RECT RectOf(const QRect& r) {
    return r.isEmpty() ? RECT{0, 0, 0, 0} : RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool OnUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The backing store of one widget, owned by the widget (as a child object).
class Surface : public QObject {
  public:
    explicit Surface(QWidget* widget) : QObject(widget), m_widget(widget) {
        m_pixels = tess_gdi::MakeSurface(0, 0, 32, true);
        m_pixels->opaqueX = true;
        widget->setProperty(kSurfaceProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
        Sync();
    }
    ~Surface() override {
        if (m_widget) m_widget->setProperty(kSurfaceProperty, QVariant());
        if (m_font) DeleteObject(m_font);
    }

    static Surface* Of(QWidget* widget, bool create) {
        if (!widget) return nullptr;
        QVariant v = widget->property(kSurfaceProperty);
        if (v.isValid()) return reinterpret_cast<Surface*>(v.value<quintptr>());
        return create ? new Surface(widget) : nullptr;
    }

    // Follows the widget's size; a new size needs a whole new paint, as the layout of what a
    // window shows often depends on its size.
    void Sync() {
        QSize size = m_widget ? m_widget->size() : QSize();
        if (size.width() == m_pixels->width && size.height() == m_pixels->height) return;
        QColor back = m_widget ? m_widget->palette().color(m_widget->backgroundRole()) : QColor(Qt::white);
        m_pixels->Resize(size.width(), size.height(),
                         tess_gdi::ColourToRaw(*m_pixels, RGB(back.red(), back.green(), back.blue())));
        m_invalid = QRegion(0, 0, size.width(), size.height());
        m_erase = true;
    }

    // A window context on the pixels, drawing only within visible.
    HDC CreateDC(const QRegion& visible) {
        Sync();
        HDC hdc = tess_gdi::CreateSurfaceDC(m_pixels, tess_gdi::DC::kWindow);
        auto dc = tess_gdi::FindDC(hdc);
        dc->systemClip = visible & QRegion(0, 0, m_pixels->width, m_pixels->height);
        QPointer<QWidget> widget = m_widget;
        dc->damaged = [widget](const QRect& r) {
            if (widget) widget->update(r);
        };
        ::SelectObject(hdc, Font());
        return hdc;
    }

    QRegion Whole() const { return QRegion(0, 0, m_pixels->width, m_pixels->height); }

    // The widget's font, as contexts of the window start with it.
    HFONT Font() {
        QFont f = m_widget ? m_widget->font() : QFont();
        if (!m_font || f != m_fontKey) {
            if (m_font) DeleteObject(m_font);
            m_font = tess_gdi::CreateFontFromQFont(f);
            m_fontKey = f;
        }
        return m_font;
    }

    QImage View() const {
        return QImage(m_pixels->bits, m_pixels->width, m_pixels->height, m_pixels->stride, QImage::Format_RGB32);
    }

    QPointer<QWidget> m_widget;
    std::shared_ptr<tess_gdi::Surface> m_pixels;
    QRegion m_invalid;
    bool m_erase = true;
    bool m_needsErase = false;          // the erase handler left the background as it was
    std::optional<QRegion> m_painting;  // the region of the paint that is running
    bool m_rendering = false;           // the widget paints itself into the pixels (DefaultPaint)
    HFONT m_font = nullptr;
    QFont m_fontKey;
};

// The screen's overlay: a transparent window over the primary screen that shows what was drawn
// on the screen's context. Its surface starts at 0; a pixel that is 0 shows the screen below,
// and the inversion of the untouched screen (white) shows black, as the screen's real pixels
// are not known.
class ScreenOverlay : public QWidget {
  public:
    ScreenOverlay()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint |
                               Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        QScreen* screen = QGuiApplication::primaryScreen();
        setGeometry(screen ? screen->geometry() : QRect(0, 0, 1920, 1080));
        m_pixels = tess_gdi::MakeSurface(width(), height(), 32, true);
    }

    static ScreenOverlay* Get() {
        static QPointer<ScreenOverlay> overlay;
        if (!overlay) overlay = new ScreenOverlay;
        return overlay;
    }

    HDC CreateDC() {
        HDC hdc = tess_gdi::CreateSurfaceDC(m_pixels, tess_gdi::DC::kWindow);
        QPointer<ScreenOverlay> self = this;
        tess_gdi::FindDC(hdc)->damaged = [self](const QRect& r) {
            if (self) self->Changed(r);
        };
        return hdc;
    }

    QImage Shown() const {
        QImage out(m_pixels->width, m_pixels->height, QImage::Format_ARGB32);
        for (int y = 0; y < m_pixels->height; ++y) {
            const uint32_t* in = reinterpret_cast<const uint32_t*>(m_pixels->Row(y));
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < m_pixels->width; ++x) {
                uint32_t v = in[x] & 0xFFFFFFu;
                line[x] = v == 0 ? 0u : v == 0xFFFFFFu ? 0xFF000000u : (0xFF000000u | v);
            }
        }
        return out;
    }

    bool m_drawn = false;

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRegion(e->region());
        painter.drawImage(QPoint(0, 0), Shown());
    }

  private:
    // Shown while anything is drawn; hidden again once all of it has gone.
    void Changed(const QRect& r) {
        bool any = false;
        for (int y = 0; y < m_pixels->height && !any; ++y) {
            const uint32_t* in = reinterpret_cast<const uint32_t*>(m_pixels->Row(y));
            for (int x = 0; x < m_pixels->width; ++x)
                if (in[x] & 0xFFFFFFu) {
                    any = true;
                    break;
                }
        }
        m_drawn = any;
        if (any && !isVisible()) show();
        else if (!any && isVisible()) hide();
        update(r);
    }

    std::shared_ptr<tess_gdi::Surface> m_pixels;
};

bool IsOwnScrollBar(HWND hwnd, const QWidget* widget) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    tess_mfc::WindowScrollBars* bars = wnd ? wnd->ScrollBars(false) : nullptr;
    return bars && bars->IsBar(widget);
}

QWidget* ClientOf(HWND hwnd) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->ClientWidget() : nullptr;
}

// The default erasing: the widget's background colour.
void EraseDefault(HDC hdc, QWidget* widget, const QRegion& region) {
    QColor c = widget->palette().color(widget->backgroundRole());
    HBRUSH brush = CreateSolidBrush(RGB(c.red(), c.green(), c.blue()));
    for (const QRect& r : region) {
        RECT rect = RectOf(r);
        FillRect(hdc, &rect, brush);
    }
    DeleteObject(brush);
}

}  // namespace

HDC WINAPI GetDC(HWND hwnd) {
    if (!OnUiThread()) return nullptr;
    if (!hwnd) return ScreenOverlay::Get()->CreateDC();
    QWidget* client = ClientOf(hwnd);
    if (!client) return nullptr;
    Surface* s = Surface::Of(client, true);
    return s->CreateDC(s->Whole());
}

HDC WINAPI GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int WINAPI ReleaseDC(HWND, HDC hdc) { return hdc && DeleteDC(hdc) ? 1 : 0; }

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    QWidget* client = OnUiThread() ? ClientOf(hwnd) : nullptr;
    if (!client || !paint) return nullptr;
    Surface* s = Surface::Of(client, true);
    s->Sync();
    QRegion region = s->m_painting ? *s->m_painting : s->m_invalid;
    if (!s->m_painting) s->m_invalid = QRegion();
    *paint = PAINTSTRUCT{};
    paint->hdc = s->CreateDC(region);
    paint->fErase = s->m_needsErase;
    paint->rcPaint = RectOf(region.boundingRect());
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint) { return paint && paint->hdc && DeleteDC(paint->hdc); }

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    QWidget* client = wnd ? wnd->ClientWidget() : nullptr;
    if (!client) return FALSE;
    if (Surface* s = Surface::Of(client, false)) {
        s->Sync();
        s->m_invalid += (rect ? RegionOf(*rect) : s->Whole()) & s->Whole();
        s->m_erase = s->m_erase || erase;
    }
    if (rect) client->update(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    else client->update();
    if (wnd->GetWidget() && wnd->GetWidget() != client) wnd->GetWidget()->update();
    return TRUE;
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    auto rgn = tess_gdi::FindAs<tess_gdi::Region>(region);
    if (!region) return InvalidateRect(hwnd, nullptr, erase);
    if (!rgn) return FALSE;
    for (const QRect& r : rgn->region) {
        RECT rect = RectOf(r);
        InvalidateRect(hwnd, &rect, erase);
    }
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    QWidget* client = ClientOf(hwnd);
    if (!client) return FALSE;
    if (Surface* s = Surface::Of(client, false)) s->m_invalid -= rect ? RegionOf(*rect) : s->Whole();
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    QWidget* client = ClientOf(hwnd);
    Surface* s = client ? Surface::Of(client, false) : nullptr;
    QRect r = s ? s->m_invalid.boundingRect() : QRect();
    if (rect) *rect = RectOf(r);
    return !r.isEmpty();
}

BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    QWidget* client = ClientOf(hwnd);
    if (!client) return FALSE;
    Surface* s = Surface::Of(client, true);
    s->Sync();
    // The client area, without the window's own scroll bars.
    CRect inside;
    CWnd::FromHandle(hwnd)->GetClientRect(inside);
    QRegion whole = s->Whole() & RegionOf(inside);
    QRegion area = (scroll ? RegionOf(*scroll) : whole) & whole;
    QRegion limit = (clip ? RegionOf(*clip) : whole) & whole;
    QRegion moved = area.translated(dx, dy) & area & limit;
    // Copied through a snapshot, so that overlapping source and target do not mix.
    tess_gdi::Surface& px = *s->m_pixels;
    std::vector<uint8_t> before(px.storage);
    tess_gdi::Surface old = px;
    old.storage.clear();
    old.bits = before.data();
    for (const QRect& r : moved)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                tess_gdi::SetRaw(px, x, y, tess_gdi::GetRaw(old, x - dx, y - dy));
    // What still needed painting moves along; what was uncovered needs painting.
    QRegion pending = s->m_invalid & area;
    s->m_invalid = (s->m_invalid - area) | (pending.translated(dx, dy) & area) | ((area & limit) - moved);
    s->m_erase = true;
    if (!scroll)
        for (QObject* o : client->children())
            if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow() && !IsOwnScrollBar(hwnd, child))
                child->move(child->pos() + QPoint(dx, dy));
    client->update();
    return TRUE;
}

namespace tess_mfc {

bool PaintWindow(CWnd* wnd, QWidget* client, QPaintEvent* event, bool erase, bool paint) {
    Surface* s = Surface::Of(client, true);
    if (s->m_rendering) return false;  // DefaultPaint: the widget's own painting, into the pixels
    s->Sync();
    // An item view's rows change by the toolkit's own updates: their paint is painted anew.
    if (auto* view = paint ? qobject_cast<QAbstractItemView*>(client) : nullptr)
        s->m_invalid += event->region() & view->viewport()->geometry();
    if (!s->m_invalid.isEmpty() && wnd->GetSafeHwnd()) {
        QRegion region = s->m_invalid;
        s->m_invalid = QRegion();
        bool eraseNow = s->m_erase;
        s->m_erase = false;
        s->m_painting = region;
        s->m_needsErase = false;
        if (eraseNow) {
            HDC hdc = s->CreateDC(region);
            {
                CDC dc;
                dc.Attach(hdc);
                if (!erase) EraseDefault(hdc, client, region);
                else s->m_needsErase = !wnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc));
            }
            DeleteDC(hdc);
        }
        if (paint) wnd->SendMessage(WM_PAINT);
        s->m_painting.reset();
    }
    QPainter painter(client);
    painter.setClipRegion(event->region());
    painter.drawImage(QPoint(0, 0), s->View());
    painter.end();
    return paint;
}

namespace {

// An item view paints its rows on its viewport. Under a window with a paint handler the
// viewport stays clear, so that the view's own pixels, where the window paints the rows with
// the rest of itself, show through it.
class ClearViewport : public QObject {
  public:
    explicit ClearViewport(QAbstractItemView* view) : QObject(view->viewport()), m_view(view) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint || watched != m_view->viewport()) return false;
        Surface* s = Surface::Of(m_view, false);
        return s && !s->m_rendering;  // while the window's default painting renders, Qt paints it
    }

  private:
    QAbstractItemView* m_view;
};

}  // namespace

void PaintInnerWidgets(CWnd* wnd) {
    auto* view = qobject_cast<QAbstractItemView*>(wnd->GetWidget());
    if (!view || !wnd->HandlesMessage(WM_PAINT) ||
        view->viewport()->findChild<ClearViewport*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    view->viewport()->setAutoFillBackground(false);
    view->viewport()->installEventFilter(new ClearViewport(view));
}

void DrawThroughDC(QWidget* widget, QPainter& painter, const std::function<void(CDC*)>& draw) {
    Surface* s = Surface::Of(widget, true);
    HDC hdc = s->CreateDC(s->Whole());
    // Only what the owner drew goes over what the toolkit painted.
    QRegion touched;
    tess_gdi::FindDC(hdc)->damaged = [&touched](const QRect& r) { touched += r; };
    {
        CDC dc;
        dc.Attach(hdc);
        draw(&dc);
    }
    DeleteDC(hdc);
    if (touched.isEmpty()) return;
    painter.save();
    painter.resetTransform();
    painter.setClipRegion(touched);
    painter.drawImage(QPoint(0, 0), s->View());
    painter.restore();
}

LRESULT DefaultPaint(CWnd* wnd) {
    QWidget* client = wnd ? wnd->ClientWidget() : nullptr;
    Surface* s = client ? Surface::Of(client, false) : nullptr;
    if (!s) return 0;
    if (!s->m_painting) {
        s->m_invalid = QRegion();
        return 0;
    }
    QImage view = s->View();
    s->m_rendering = true;
    // An item view's rows are its viewport's painting (the view itself, painting now, shows
    // only its frame: rendering it again from within its own paint would lose that paint).
    QWidget* painted = client;
    if (auto* items = qobject_cast<QAbstractItemView*>(client)) painted = items->viewport();
    const QPoint at = painted->mapTo(client, QPoint(0, 0));
    painted->render(&view, at, s->m_painting->translated(-at), QWidget::DrawWindowBackground);
    s->m_rendering = false;
    return 0;
}

QImage ScreenPixels() { return OnUiThread() ? ScreenOverlay::Get()->Shown() : QImage(); }

bool ScreenOverlayShown() { return OnUiThread() && ScreenOverlay::Get()->isVisible(); }

QImage WindowPixels(CWnd* wnd) {
    QWidget* client = wnd ? wnd->ClientWidget() : nullptr;
    Surface* s = client ? Surface::Of(client, false) : nullptr;
    return s ? s->View().copy() : QImage();
}

}  // namespace tess_mfc
