// Dialogs built from the resource templates, modal (DoModal) or modeless (Create), with data
// exchange between the controls and the dialog's members.
#pragma once

#include <memory>
#include <vector>

#include "platform/mfc/Controls.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/DialogUnits.h"
#include "platform/mfc/ResourceTables.h"

class QEventLoop;
class QFont;

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

namespace tess_mfc {
// The controls of a template, made as children of owner at their places in pixels, with their
// pictures and initial entries (DLGINIT). False, with the reason on the error stream, when a
// control's class is unknown or its picture missing: a dialog never opens with a hole in it.
bool BuildTemplateControls(const ResDialog& tpl, CWnd* owner, const QFont& font, const DialogBaseUnits& base,
                           std::vector<std::unique_ptr<CWnd>>& items);
// The template's font.
QFont TemplateFont(const ResDialog& tpl);
// A window of its own for a dialog: Enter presses the button DM_GETDEFID names (or the push
// button with the focus; a multi-line edit keeps its Enter), Escape presses IDCANCEL.
QWidget* NewDialogWindow();
}  // namespace tess_mfc

class CDialog : public CWnd {
  public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_idTemplate(templateId), m_parentWnd(parent) {}
    ~CDialog() override;

    // Shows the dialog and waits until EndDialog; its result, or -1 when the template is missing
    // or cannot be built. Other windows of the program take no input meanwhile.
    virtual INT_PTR DoModal();
    // A modeless dialog from a template. A WS_CHILD template makes a child window inside the
    // parent's client area (place it with MoveWindow), as pages laid over a dialog are.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    BOOL DestroyWindow() override;

    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    // save TRUE: controls to members, with validation; false when a check failed.
    BOOL UpdateData(BOOL save = TRUE);

    BOOL IsModal() const { return m_loop != nullptr; }
    int GetModalResult() const { return m_modalResult; }
    UINT GetTemplateId() const { return m_idTemplate; }

    // Builds the dialog's window from its template inside container (null: a window of its
    // own); used by property pages too.
    BOOL CreateFromTemplate(UINT templateId, CWnd* parent, QWidget* container);
    // The dialog's base units in pixels, from its template's font.
    const tess_mfc::DialogBaseUnits& BaseUnits() const { return m_base; }

    // The button Enter presses: the template's default push button, IDOK without one.
    DWORD GetDefID() const;
    void SetDefID(UINT id);

    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;

  protected:
    virtual void OnOK();
    virtual void OnCancel();
    void OnClose() override { OnCancel(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_idTemplate = 0;
    CWnd* m_parentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

  private:
    std::vector<std::unique_ptr<CWnd>> m_items;
    tess_mfc::DialogBaseUnits m_base{1, 1};
    QEventLoop* m_loop = nullptr;
    int m_modalResult = -1;
    UINT m_defId = IDOK;
};

// A dialog with a background colour of its own.
class CDialogEx : public CDialog {
  public:
    using CDialog::CDialog;
    void SetBackgroundColor(COLORREF colour, BOOL repaint = TRUE);
    COLORREF GetBackgroundColor() const { return m_background; }
    BOOL OnInitDialog() override;

  private:
    void ApplyBackground();
    COLORREF m_background = 0xFFFFFFFFu;  // none: the system's
};
