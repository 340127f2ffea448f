#pragma once
#include <QImage>
#include <map>
#include <memory>

#include "platform/mfc/Controls.h"

// A push button whose whole face is a picture, one per state: the picture shows caption,
// frame and focus itself. A state without a picture of its own shows the normal one; a button
// without any picture is drawn as a standard button.
class CPNGButton : public CButton {
  public:
    // The states, in the order they are chosen from a drawing request's item state.
    enum State { kNormal = 0, kPressed = 1, kDisabled = 2, kDefault = 3, kFocused = 4, kHot = 5 };
    // State -> PNG resource.
    using ImageList = std::map<int, UINT>;

    CPNGButton() = default;

    // The button window, then its pictures; true only when both succeed.
    virtual BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        const ImageList& images);
    using CButton::Create;
    // With a parent and no window yet, takes over the parent's item id first. Loads the
    // pictures in state order and stops at the first that fails (false).
    bool SetImages(const ImageList& images, CWnd* parent = nullptr, UINT id = 0);
    // The PNG resource as the state's picture (kept, without picture, also when it cannot be
    // loaded); the normal picture resizes the button to itself. True when it loaded.
    bool LoadStateImage(int state, UINT resourceId);
    void SizeToImage();
    // The normal picture's size; 0 by 0 without one.
    CSize GetImageSize() const;

    // The state whose picture a drawing request with these item states shows (before the
    // fallback to the normal picture).
    static int StateFor(UINT itemState);
    bool HasImage(int state) const { return m_images.count(state) != 0; }

  protected:
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    void OnHotItemChange(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

  private:
    std::map<int, std::unique_ptr<QImage>> m_images;
};
