/*
 * Extends the tool bar with a solid background, a frame without a close box while floating, and
 * buttons painted from full-colour pictures. Qt's signal for floating or docking leads back into
 * CalcDynamicLayout, which strips the frame. Painting arrives as custom-draw notifications: the
 * first one settles whether the image list is a PNGImageList, and only then are the buttons
 * requested one by one and handed to PaintButton.
 */
#include "widgets/CNoXToolbar.h"

#include <QPainter>
#include <QToolBar>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CMenu.h"
#include "widgets/PNGImageList.h"

BEGIN_MESSAGE_MAP(CNoXToolbar, CToolBar)
ON_WM_ERASEBKGND()
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

BOOL CNoXToolbar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, RECT borders, UINT id) {
    if (!CToolBar::CreateEx(parent, ctrlStyle, style, borders, id)) return FALSE;
    // The bar's layout changes when it floats or docks: the frame it floats in is new then.
    if (QToolBar* bar = GetQToolBar()) {
        HWND self = GetSafeHwnd();
        // The lambda holds the window handle, not this, and looks the bar up at each signal, so
        // nothing is called when the handle no longer leads to a CNoXToolbar.
        QObject::connect(bar, &QToolBar::topLevelChanged, [self](bool) {
            if (auto* me = dynamic_cast<CNoXToolbar*>(CWnd::FromHandle(self))) me->CalcDynamicLayout(-1, 0);
        });
    }
    return TRUE;
}

void CNoXToolbar::SetBackgroundColor(int red, int green, int blue) {
    m_brBackground.CreateSolidBrush(RGB(red, green, blue));
    m_bBackground = true;
    if (QToolBar* bar = GetQToolBar()) {
        QPalette palette = bar->palette();
        // The palette gives Qt's own background fill the same colour that OnEraseBkgnd paints with
        // the brush.
        palette.setColor(QPalette::Window, QColor(red, green, blue));
        bar->setPalette(palette);
        bar->setAutoFillBackground(true);
    }
}

CSize CNoXToolbar::CalcDynamicLayout(int, DWORD) {
    if (IsFloating()) {
        if (CMenu* menu = GetSystemMenu(FALSE)) menu->DeleteMenu(SC_CLOSE, MF_BYCOMMAND);
        ModifyStyle(WS_SYSMENU, 0);
    }
    QToolBar* bar = GetQToolBar();
    return bar ? CSize(bar->sizeHint().width(), bar->sizeHint().height()) : CSize();
}

BOOL CNoXToolbar::OnEraseBkgnd(CDC* dc) {
    if (!m_bBackground || !dc) return static_cast<BOOL>(Default());
    CRect client;
    GetClientRect(client);
    dc->FillRect(client, &m_brBackground);
    return TRUE;
}

void CNoXToolbar::OnCustomDraw(NMHDR* header, LRESULT* result) {
    *result = CDRF_DODEFAULT;
    // Examined once, at the first drawing notification; an image list of another kind set later
    // does not change the answer.
    if (!m_bImageListExamined) {
        m_bPNGImageList = dynamic_cast<PNGImageList*>(GetToolBarCtrl().GetImageList()) != nullptr;
        m_bImageListExamined = true;
    }
    if (!m_bPNGImageList) return;  // the standard painting, without per-button requests
    const NMCUSTOMDRAW& draw = reinterpret_cast<NMTBCUSTOMDRAW*>(header)->nmcd;
    // Item notifications come only if the reply to the bar's own prepaint stage asks for them, so
    // both stages are needed here.
    if (draw.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW | CDRF_DOERASE;
    } else if (draw.dwDrawStage == CDDS_ITEMPREPAINT) {
        PaintButton(draw);
        *result = CDRF_SKIPDEFAULT;
    }
}

void CNoXToolbar::PaintButton(const NMCUSTOMDRAW& draw) {
    auto* list = dynamic_cast<PNGImageList*>(GetToolBarCtrl().GetImageList());
    // A hot list without pictures of its own leaves the hot button its normal picture.
    if (draw.uItemState & CDIS_HOT)
        if (auto* hot = dynamic_cast<PNGImageList*>(GetToolBarCtrl().GetHotImageList())) list = hot;
    const int index = static_cast<int>(draw.lItemlParam);
    IMAGEINFO info;
    const QImage* picture = list ? list->GetBitmap(index) : nullptr;
    CDC* dc = CDC::FromHandle(draw.hdc);
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    // With no picture at the index the button stays unpainted, since OnCustomDraw skips the
    // default drawing after this call anyway.
    if (!picture || !list->GetImageInfo(index, &info) || !painter) return;
    const CRect image(info.rcImage), button(draw.rc);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // An area of the list's image size is stretched over the whole button: a 32 by 32 image in a
    // 40 by 40 button is enlarged by 1.25.
    painter->drawImage(QRectF(button.left, button.top, button.Width(), button.Height()), *picture,
                       QRectF(0, 0, image.Width(), image.Height()));
}
