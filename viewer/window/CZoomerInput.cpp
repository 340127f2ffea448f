// The viewer window's input: the mouse gate in front of the tool mode, the keys that switch
// tools, the mode switch itself and the measuring rectangles the measuring tool keeps there.
#include <cctype>

#include "platform/mfc/CDC.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/VirtualKeys.h"
#include "viewer/window/CZoomer.h"
#include "viewer/window/ZCropRect.h"
#include "viewer/window/ZoomerMode.h"
#include "viewer/window/ZoomerModes.h"

// Replaces the current tool. The old one is destroyed before the new one is made, so the two never
// hold the window at the same time. A value without a case leaves the window with no tool.
void CZoomer::SetMode(ZoomerModeType mode) {
    switch (mode) {
    case ZoomerMode_Measure:
    case ZoomerMode_Dropper:
    case ZoomerMode_Pan:
    case ZoomerMode_Zoom:
        m_pMode.reset();
        m_pMode = MakeZoomerMode(mode, *this);
        break;
    case ZoomerMode_SetOrigin:
        // Read before the reset below destroys the tool, so that TakeReturnMode can later give
        // back the one that was interrupted.
        if (m_pMode) m_nReturnMode = m_pMode->GetType();
        m_pMode.reset();
        m_pMode = MakeZoomerMode(mode, *this);
        break;
    default:
        m_pMode.reset();
        mode = ZoomerMode_None;
        break;
    }
    if (m_pMode && m_pMode->Init() != 0) {
        AfxMessageBox("[CZoomer] Error loading cursor.", MB_ICONERROR);
        m_pMode.reset();
        mode = ZoomerMode_None;
    }
    // Reports the mode really in effect, which is ZoomerMode_None if Init failed. The base class
    // must be named, or the call would come back to this method.
    ZoomerStatus::SetMode(mode);
}

ZoomerModeType CZoomer::GetModeType() const { return m_pMode ? m_pMode->GetType() : ZoomerMode_None; }

// Reading the mode also clears it, so a second call gives ZoomerMode_None. The origin tool and the
// temporary pan share this one field.
ZoomerModeType CZoomer::TakeReturnMode() {
    const ZoomerModeType mode = m_nReturnMode;
    m_nReturnMode = ZoomerMode_None;
    return mode;
}

// Decides whether a mouse message reaches the tool. A press opens the gate even when no image or
// tool is there yet, but not while the window is disabled; moves and releases never open it.
// Callers use m_pMode without a test of their own, so true must imply that a tool exists.
bool CZoomer::PassMouse(bool press) {
    if (!m_bEnabled) return false;
    if (press) m_bPressedSinceEnabled = true;
    return m_pShown && m_pMode && m_bPressedSinceEnabled;
}

void CZoomer::OnLButtonDown(UINT flags, CPoint p) {
    CWnd::OnLButtonDown(flags, p);
    if (PassMouse(true)) m_pMode->OnLButtonDown(flags, p.x, p.y);
}

void CZoomer::OnLButtonUp(UINT flags, CPoint p) {
    CWnd::OnLButtonUp(flags, p);
    if (PassMouse(false)) m_pMode->OnLButtonUp(flags, p.x, p.y);
}

void CZoomer::OnLButtonDblClk(UINT flags, CPoint p) {
    CWnd::OnLButtonDblClk(flags, p);
    // Windows sends a normal press before the double click, so the gate is already open and this
    // need not count as a press.
    if (PassMouse(false)) m_pMode->OnLButtonDblClk(flags, p.x, p.y);
}

void CZoomer::OnMouseMove(UINT flags, CPoint p) {
    CWnd::OnMouseMove(flags, p);
    if (PassMouse(false)) m_pMode->OnMouseMove(flags, p.x, p.y);
}

void CZoomer::OnRButtonDown(UINT flags, CPoint p) {
    CWnd::OnRButtonDown(flags, p);
    if (PassMouse(true)) m_pMode->OnRButtonDown(flags, p.x, p.y);
}

void CZoomer::OnRButtonUp(UINT flags, CPoint p) {
    CWnd::OnRButtonUp(flags, p);
    if (PassMouse(false)) m_pMode->OnRButtonUp(flags, p.x, p.y);
}

BOOL CZoomer::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
    // The tool chooses the cursor only over the client area; scroll bars and borders keep the
    // standard ones.
    if (wnd == this && hit == HTCLIENT && m_pMode && m_pMode->OnSetCursor(this, hit)) return TRUE;
    return CWnd::OnSetCursor(wnd, hit, message);
}

void CZoomer::OnChar(UINT key, UINT, UINT) {
    struct Shortcut {
        char letter;
        ZoomerModeType mode;
    };
    static constexpr Shortcut kShortcuts[] = {
        {'Z', ZoomerMode_Zoom}, {'P', ZoomerMode_Pan}, {'S', ZoomerMode_Measure}, {'D', ZoomerMode_Dropper}};
    // The mask keeps the value in the range toupper accepts, and both cases of a letter work. A
    // letter for the tool already in use does nothing, so that tool keeps its state.
    const int letter = std::toupper(static_cast<int>(key & 0xFF));
    for (const Shortcut& s : kShortcuts)
        if (s.letter == letter && GetModeType() != s.mode) {
            SetMode(s.mode);
            RefreshCursor();
        }
}

void CZoomer::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (!m_pShown || !m_pMode) return;
    const ZoomerModeType type = m_pMode->GetType();
    // Holding Space borrows the pan tool. From Measure, the press stores Measure and switches to
    // Pan, and the release in OnKeyUp brings Measure back. The flag keeps the key's auto-repeat
    // from storing Pan as the tool to return to; those repeats go to the pan tool as ordinary
    // keys.
    if (key == VK_SPACE && !m_bTemporaryPan &&
        (type == ZoomerMode_Measure || type == ZoomerMode_Dropper || type == ZoomerMode_Zoom)) {
        m_nReturnMode = type;
        m_bTemporaryPan = true;
        SetMode(ZoomerMode_Pan);
        RefreshCursor();
        return;
    }
    m_pMode->OnKeyDown(key, repeat, flags);
}

void CZoomer::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    if (!m_pShown || !m_pMode) return;
    if (key == VK_SPACE && m_bTemporaryPan) {
        m_bTemporaryPan = false;
        SetMode(TakeReturnMode());
        RefreshCursor();
        return;
    }
    m_pMode->OnKeyUp(key, repeat, flags);
}

// ---------------------------------------------------------------------------------------------
// Measuring rectangles

ZCropRect* CZoomer::GetCrop(int index) const { return index >= 0 && index < m_nCrops ? m_crops[index].get() : nullptr; }

// Takes ownership in every case: a rectangle refused because the array is full is destroyed on
// return. Used slots stay packed from 0 to m_nCrops - 1.
bool CZoomer::AddCrop(std::unique_ptr<ZCropRect> crop) {
    if (m_nCrops >= kMaxCrops || !crop) return false;
    m_crops[m_nCrops++] = std::move(crop);
    return true;
}

void CZoomer::SelectCrop(int index) {
    if (ZCropRect* old = GetCrop(m_nSelected)) {
        CRect r = old->m_rClient;
        // The margin of 5 pixels also clears what is drawn just outside the rectangle's edge.
        r.InflateRect(5, 5);
        InvalidateRect(r, TRUE);
        KillTimer(kBlinkTimer);
    }
    // An index out of range, such as -1, is the way to deselect: the old rectangle is repainted,
    // its blinking stops and an empty selection is reported.
    m_nSelected = GetCrop(index) ? index : -1;
    ZCropRect* crop = GetCrop(m_nSelected);
    if (!crop) {
        ZoomerStatus::SetSelection(kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection);
        return;
    }
    {
        CClientDC dc(this);
        // Drawn at once, so the user need not wait for the first tick of the blink timer. The
        // braces release the DC before the selection is reported.
        crop->Draw(dc, true);
    }
    SetTimer(kBlinkTimer, 150);
    const CRect& r = crop->m_rImage;
    ZoomerStatus::SetSelection(r.left, r.top, r.right, r.bottom);
}

void CZoomer::DeleteCrop(int index) {
    if (index < 0 || index >= m_nCrops) return;
    if (index == m_nSelected) KillTimer(kBlinkTimer);
    // Closes the gap so the slots stay packed. Deleting 0 of three moves 1 to 0 and 2 to 1 and
    // leaves a count of two, so indexes held elsewhere are no longer valid.
    for (int i = index; i + 1 < m_nCrops; ++i) m_crops[i] = std::move(m_crops[i + 1]);
    m_crops[--m_nCrops].reset();
    m_nSelected = -1;
}

// Derives the scaled and client rectangles from m_rImage, which stays the reference. The results
// hold for the current zoom and scroll position only and must be computed again when either
// changes.
void CZoomer::UpdateCropCoords(ZCropRect& crop) const {
    const Reference r = GetReference();
    const CPoint tl = ImageToScaled(crop.m_rImage.TopLeft());
    CPoint br = crop.m_rImage.BottomRight();
    // When enlarged, one image pixel covers several screen pixels, so the corner is the start of
    // the next pixel less one. At zoom 4, with the image starting at 0, a right edge at pixel 9
    // gives 40 - 1 = 39 and not 36.
    if (r.zoom > 1) br = ImageToScaled(br + CSize(1, 1)) - CSize(1, 1);
    else br = ImageToScaled(br);
    crop.m_rScaled = CRect(tl, br);
    crop.m_rClient = CRect(ScaledToClient(tl), ScaledToClient(br));
}
