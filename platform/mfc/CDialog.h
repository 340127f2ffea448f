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

namespace tess_mfc {
// The controls of a template, made as children of owner at their places in pixels.
std::vector<std::unique_ptr<CWnd>> BuildTemplateControls(const ResDialog& tpl, CWnd* owner, const QFont& font,
                                                         const DialogBaseUnits& base);
}  // namespace tess_mfc

class CDialog : public CWnd {
  public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_idTemplate(templateId), m_parentWnd(parent) {}
    ~CDialog() override;

    // Shows the dialog and waits until EndDialog; its result, or -1 when the template is missing.
    virtual INT_PTR DoModal();
    // A modeless dialog from a template.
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

    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;

  protected:
    virtual void OnOK();
    virtual void OnCancel();
    void OnClose() override { OnCancel(); }

    UINT m_idTemplate = 0;
    CWnd* m_parentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

  private:
    std::vector<std::unique_ptr<CWnd>> m_items;
    tess_mfc::DialogBaseUnits m_base{1, 1};
    QEventLoop* m_loop = nullptr;
    int m_modalResult = -1;
};
