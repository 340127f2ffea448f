/*
 * Draws a button entirely from pictures held per state in m_images. Creating the button or taking
 * over a dialog item comes first and the pictures are loaded afterwards, because the normal
 * picture resizes the window. From then on custom-draw notifications map the item state to a
 * picture and stretch it over the face.
 */
#include "widgets/CPNGButton.h"

#include <QPainter>

#include "core/ui/ResourceImage.h"
#include "platform/mfc/CDC.h"

BEGIN_MESSAGE_MAP(CPNGButton, CButton)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_NOTIFY_REFLECT(BCN_HOTITEMCHANGE, OnHotItemChange)
END_MESSAGE_MAP()

BOOL CPNGButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        const ImageList& images) {
    // The pictures are not loaded when the window cannot be created.
    return CButton::Create(caption, style, rect, parent, id) && SetImages(images);
}

bool CPNGButton::SetImages(const ImageList& images, CWnd* parent, UINT id) {
    if (parent && !GetSafeHwnd()) SubclassDlgItem(*this, id, parent);
    for (const auto& [state, resourceId] : images)
        if (!LoadStateImage(state, resourceId)) return false;
    return true;
}

bool CPNGButton::LoadStateImage(int state, UINT resourceId) {
    // The entry is made before loading, so a failed load leaves a null picture under the state.
    // HasImage then still answers true, and drawing does not fall back to the normal picture.
    std::unique_ptr<QImage>& entry = m_images[state];
    entry = LoadResourceImage(resourceId, "PNG");
    if (!entry) return false;
    if (state == kNormal) SizeToImage();
    return true;
}

CSize CPNGButton::GetImageSize() const {
    auto normal = m_images.find(kNormal);
    if (normal == m_images.end() || !normal->second) return {0, 0};
    return {normal->second->width(), normal->second->height()};
}

void CPNGButton::SizeToImage() {
    const CSize size = GetImageSize();
    // Without a window there is nothing to resize; the picture is kept all the same.
    if (size.cx == 0 || !GetSafeHwnd()) return;
    // Where the button stands in its parent stays as it is.
    CRect rect;
    GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while MoveWindow expects those of the parent.
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&rect);
    MoveWindow(rect.left, rect.top, size.cx, size.cy, FALSE);
}

int CPNGButton::StateFor(UINT itemState) {
    // The first flag that matches decides. A button both pressed and under the mouse shows the
    // pressed picture, and a disabled one shows the disabled picture whatever else is set.
    static const std::pair<UINT, int> kOrder[] = {{CDIS_DISABLED, kDisabled},
                                                  {CDIS_SELECTED, kPressed},
                                                  {CDIS_HOT, kHot},
                                                  {CDIS_FOCUS, kFocused},
                                                  {CDIS_DEFAULT, kDefault}};
    for (auto [flag, state] : kOrder)
        if (itemState & flag) return state;
    return kNormal;
}

void CPNGButton::OnCustomDraw(NMHDR* header, LRESULT* result) {
    *result = CDRF_DODEFAULT;
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
    // Both the erase and the paint stage draw the picture and suppress the standard drawing; other
    // stages are left alone.
    if (draw->dwDrawStage != CDDS_PREPAINT && draw->dwDrawStage != CDDS_PREERASE) return;
    auto entry = m_images.find(StateFor(draw->uItemState));
    if (entry == m_images.end()) entry = m_images.find(kNormal);
    if (entry == m_images.end()) return;
    // A state whose picture failed to load paints nothing, as its picture would have covered
    // the whole face.
    if (entry->second)
        if (CDC* dc = CDC::FromHandle(draw->hdc))
            if (QPainter* painter = dc->GetPainter()) {
                const CRect r(draw->rc);
                painter->setRenderHint(QPainter::SmoothPixmapTransform);
                painter->drawImage(QRect(r.left, r.top, r.Width(), r.Height()), *entry->second);
            }
    *result = CDRF_SKIPDEFAULT;
}

void CPNGButton::OnHotItemChange(NMHDR*, LRESULT* result) {
    // Without an entry for the hot state no repaint is requested when the mouse enters or leaves.
    if (HasImage(kHot)) Invalidate(TRUE);
    *result = 0;
}
