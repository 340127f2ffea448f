#pragma once
#include <cstddef>

#include "platform/mfc/Controls.h"

// A free-floating window that shows text in one read-only, multi-line edit filling it: a log
// file loaded, or text handed over. It keeps its place on the screen in the owner's placement
// text, "left,top,width,height", rewritten whenever it moves or is resized.
class CEditWnd : public CWnd {
  public:
    static constexpr UINT kEditId = 1;
    // Room for four numbers with their signs, the commas and the terminator.
    static constexpr size_t kPlacementChars = 48;
    // The longest piece of a file that becomes one line.
    static constexpr int kPieceChars = 300;

    CEditWnd() = default;

    // Registers the window class "CEditWnd" the first time, then creates the window, visible,
    // where placement says (null or empty: the right half of the screen's upper half). placement,
    // when given, holds size characters (at least kPlacementChars) and stays the caller's; the
    // window writes into it. 0, or -1 when the class or the window cannot be made.
    int Create(const char* title, char* placement, CWnd* parent, size_t size = kPlacementChars);
    // Replaces the text by the file's, each piece of at most kPieceChars characters of a line
    // one line of the window; a file that cannot be read leaves the window empty. Always 0.
    int LoadFile(const char* path);
    // Inserts text at the caret, in place of the selection. Always 0.
    int AppendText(const char* text);

    // The window's rectangle on a screen of width by height for the placement text.
    static CRect PlacementRect(const char* placement, int width, int height);
    CEdit& GetEdit() { return m_edit; }

  protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void SavePlacement();

    DECLARE_MESSAGE_MAP()

  private:
    CEdit m_edit;
    char* m_placement = nullptr;
    size_t m_placementSize = 0;
};
