#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/mfc/GdiObjects.h"
#include "viewer/engine/ZoomerStatus.h"

class CDC;
class CInfoPaletteWnd;

// The content of an info palette: a child window filling the palette's frame, with a title, the
// palettes' font and a node on the status broadcast. It deletes itself after its last message.
class IPClientWnd : public CWnd {
  public:
    // The node of a palette's content; it tells which palette it belongs to.
    class IPZoomerStatus : public ZoomerStatus {
      public:
        using ZoomerStatus::ZoomerStatus;
        // 0 image info, 1 cursor position, 2 channel values.
        virtual int GetPaletteKind() = 0;
        void PaletteClosed(int kind) override { ZoomerStatus::PaletteClosed(kind); }
    };

    IPClientWnd(UINT titleId, ZoomerStatusMgr* manager);

    // The content's own part of the palette's state text: read from it, appended to it.
    virtual void LoadState(const char* state);
    virtual void SaveState(char* state);
    virtual IPZoomerStatus* GetZoomerStatus() = 0;

    // Announces the palette's closing on the bus, then destroys the window.
    BOOL DestroyWindow() override;

    const char* GetTitle() const { return m_szTitle; }
    CInfoPaletteWnd* GetPaletteFrame() const { return m_pPalette; }
    void SetPaletteFrame(CInfoPaletteWnd* palette) { m_pPalette = palette; }
    // Sizes the palette frame's client area (nothing without a frame).
    void SetPaletteSize(int width, int height);
    // Right-aligned text ending at x, its top at y.
    static void TextRightAt(CDC& dc, int x, int y, const char* text);

  protected:
    void OnPaint();
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()

  protected:
    char m_szTitle[52];
    CInfoPaletteWnd* m_pPalette = nullptr;
    CFont m_font;
};
