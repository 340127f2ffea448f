#pragma once
#include "platform/mfc/CSpinButtonCtrl.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/grid/GridCtrl.h"

class CInPlaceSpinBox;

// The spin editor's edit: ends the edit on Return, Tab, Escape (which restores the text) and,
// when the edit began with a key or while Ctrl is held, on the arrow and page keys.
class CInPlaceSpinBoxEdit : public CEdit {
  public:
    explicit CInPlaceSpinBoxEdit(CInPlaceSpinBox& box) : m_box(box) {}

  protected:
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT key, UINT repeat, UINT flags);
    void OnSysChar(UINT, UINT, UINT) {}  // Alt characters are no text
    void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

  private:
    CInPlaceSpinBox& m_box;
};

class CInPlaceSpinBoxSpinner : public CSpinButtonCtrl {
  public:
    explicit CInPlaceSpinBoxSpinner(CInPlaceSpinBox& box) : m_box(box) {}

  protected:
    void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

  private:
    CInPlaceSpinBox& m_box;
};

// An in-place editor of a number within limits: an edit with up-down arrows over a grid cell.
// The edit ends, telling the owner GVN_ENDLABELEDIT with the text and the last key, when a key
// ends it or the focus leaves the editor; the editor then deletes itself.
class CInPlaceSpinBox : public CWnd {
  public:
    CInPlaceSpinBox(CWnd* parent, const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                    int minimum, int maximum, UINT firstChar);

    CEdit& GetEdit() { return m_edit; }
    CSpinButtonCtrl& GetSpinner() { return m_spinner; }
    // Whether the window belongs to this editor (the focus moving there keeps the edit going).
    bool Owns(const CWnd* window) const;
    void EndEdit(UINT lastKey);
    void Restore();
    bool BeganWithKey() const { return m_firstChar != VK_LBUTTON; }

  protected:
    void PostNcDestroy() override { delete this; }

  private:
    int m_row, m_column;
    UINT m_id;
    CString m_initial;
    UINT m_firstChar;
    UINT m_lastKey = 0;
    bool m_ended = false;
    CInPlaceSpinBoxEdit m_edit{*this};
    CInPlaceSpinBoxSpinner m_spinner{*this};
};
