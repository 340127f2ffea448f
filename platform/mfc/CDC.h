// A device context over Qt's painter: what the window code draws with in its paint handlers
// and views. CPaintDC is the painter of the paint event that is running for a window; a
// CClientDC outside a paint event answers the device's capabilities but draws nothing.
#pragma once

#include "platform/mfc/CWnd.h"

class QPainter;

#define RGB(r, g, b) (static_cast<COLORREF>(((r)&0xFF) | (((g)&0xFF) << 8) | (static_cast<COLORREF>((b)&0xFF) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c)&0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))

#define TRANSPARENT 1
#define OPAQUE 2

#define DT_LEFT 0x0000u
#define DT_CENTER 0x0001u
#define DT_RIGHT 0x0002u
#define DT_VCENTER 0x0004u
#define DT_BOTTOM 0x0008u
#define DT_WORDBREAK 0x0010u
#define DT_SINGLELINE 0x0020u
#define DT_CALCRECT 0x0400u
#define DT_NOPREFIX 0x0800u

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMRESERVED 106
#define LOGPIXELSX 88
#define LOGPIXELSY 90

class CDC {
  public:
    explicit CDC(QPainter* painter = nullptr, QWidget* device = nullptr) : m_painter(painter), m_device(device) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Null outside a paint event.
    QPainter* GetPainter() const { return m_painter; }

    int GetDeviceCaps(int index) const;
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    int SetBkMode(int mode);
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    BOOL TextOut(int x, int y, const char* text);
    // With DT_CALCRECT only measures (rect grows or shrinks to the text) and draws nothing.
    int DrawText(const char* text, LPRECT rect, UINT format);
    void MoveTo(int x, int y);
    BOOL LineTo(int x, int y);

  protected:
    QPainter* m_painter;
    QWidget* m_device;

  private:
    COLORREF m_textColour = 0;
    COLORREF m_backColour = 0xFFFFFF;
    int m_backMode = OPAQUE;
    int m_x = 0, m_y = 0;
};

class CPaintDC : public CDC {
  public:
    explicit CPaintDC(CWnd* wnd);
};

class CClientDC : public CDC {
  public:
    explicit CClientDC(CWnd* wnd);
};
