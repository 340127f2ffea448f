#pragma once

#include <QImage>
#include <memory>

#include "core/base/ErrStack.h"
#include "platform/mfc/CWnd.h"

class QEventLoop;

// A picture of the resources in a window of its own, without frame, centred on the screen: shown
// until clicked or for a time, modal or not. Derived windows draw a text over the picture.
class CBitmapWnd : public CWnd {
  public:
    CBitmapWnd(CWnd* owner, UINT imageId);
    ~CBitmapWnd() override;

    // Shows the picture; displayTime -1 keeps it until it is clicked, else it goes after that
    // many milliseconds. modal returns only once it has gone (clicked or timed out). 0, or -1
    // with the reason on the error stack.
    int DoCreate(bool modal, int displayTime);
    const ErrStack& GetErrors() const { return m_errors; }
    const QImage* GetImage() const { return m_image.get(); }
    void SetExStyle(DWORD exStyle) { m_exStyle = exStyle; }

  protected:
    // Drawn over the picture; the picture alone by default.
    virtual void DrawText(CDC&) {}

    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    DECLARE_MESSAGE_MAP()

  private:
    void EndModal();

    CWnd* m_owner;
    UINT m_imageId;
    ErrStack m_errors;
    DWORD m_style;
    DWORD m_exStyle = 0;
    int m_displayTime = -1;
    DWORD m_startTick = 0;
    std::unique_ptr<QImage> m_image;
    QEventLoop* m_loop = nullptr;
};
