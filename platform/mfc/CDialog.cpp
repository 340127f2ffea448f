#include "platform/mfc/CDialog.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QKeyEvent>
#include <QShortcut>

#include "platform/mfc/DialogUnits.h"

namespace tess_mfc {

std::vector<std::unique_ptr<CWnd>> BuildTemplateControls(const ResDialog& tpl, CWnd* owner, const QFont& font,
                                                         const DialogBaseUnits& base) {
    std::vector<std::unique_ptr<CWnd>> items;
    auto px = [&base](int units) { return DialogUnitsToPixelsX(units, base); };
    auto py = [&base](int units) { return DialogUnitsToPixelsY(units, base); };
    QWidget* lastRadio = nullptr;
    for (int i = 0; i < tpl.controlCount; ++i) {
        const ResControl& c = tpl.controls[i];
        auto item = CreateControl(c.windowClass, c.text, c.style, owner, c.id);
        item->GetWidget()->setGeometry(px(c.x), py(c.y), px(c.cx), py(c.cy));
        item->GetWidget()->setFont(font);
        // Radio buttons of one group (from a WS_GROUP item to the next) exclude each other.
        if (qobject_cast<QAbstractButton*>(item->GetWidget()) && ((c.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)) {
            if (!(c.style & WS_GROUP) && lastRadio)
                item->GetWidget()->setProperty("tess_radio_group", lastRadio->property("tess_radio_group"));
            else item->GetWidget()->setProperty("tess_radio_group", static_cast<int>(c.id));
            lastRadio = item->GetWidget();
            HWND self = owner->GetSafeHwnd();
            QWidget* radio = item->GetWidget();
            QObject::connect(static_cast<QAbstractButton*>(radio), &QAbstractButton::clicked, [self, radio] {
                if (!CWnd::FromHandle(self)) return;
                for (QObject* sibling : radio->parent()->children())
                    if (auto* other = qobject_cast<QAbstractButton*>(sibling))
                        if (other != radio &&
                            other->property("tess_radio_group") == radio->property("tess_radio_group"))
                            other->setChecked(false);
                static_cast<QAbstractButton*>(radio)->setChecked(true);
            });
            static_cast<QAbstractButton*>(radio)->setCheckable(true);
        } else if (c.style & WS_GROUP) {
            lastRadio = nullptr;
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace tess_mfc

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::~CDialog() {
    if (m_loop) m_loop->exit(IDCANCEL);
    m_items.clear();
}

BOOL CDialog::CreateFromTemplate(UINT templateId, CWnd* parent, QWidget* container) {
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(templateId);
    if (!tpl || GetWidget()) return FALSE;
    m_idTemplate = templateId;
    QFont font = tess_mfc::DialogFont(tpl->fontName, tpl->fontSize);
    m_base = tess_mfc::BaseUnitsOf(font);
    auto px = [this](int units) { return tess_mfc::DialogUnitsToPixelsX(units, m_base); };
    auto py = [this](int units) { return tess_mfc::DialogUnitsToPixelsY(units, m_base); };

    QWidget* widget = container ? container : new QWidget(nullptr, Qt::Dialog);
    widget->setFont(font);
    widget->setWindowTitle(QString::fromUtf8(tpl->caption ? tpl->caption : ""));
    widget->setFixedSize(px(tpl->cx), py(tpl->cy));
    AttachWidget(widget, container ? parent : nullptr, container ? GetDlgCtrlID() : 0, container == nullptr);
    m_parentWnd = parent;

    m_items = tess_mfc::BuildTemplateControls(*tpl, this, font, m_base);
    if (!container) {
        // Enter is the default button (or OK), Escape is Cancel, as in any dialog.
        HWND self = GetSafeHwnd();
        auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), widget);
        QObject::connect(enter, &QShortcut::activated, [self] {
            if (CWnd* wnd = CWnd::FromHandle(self)) wnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), widget);
        QObject::connect(escape, &QShortcut::activated, [self] {
            if (CWnd* wnd = CWnd::FromHandle(self)) wnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
    }
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (!CreateFromTemplate(m_idTemplate, m_parentWnd, nullptr)) return -1;
    m_modalResult = -1;
    if (m_parentWnd && m_parentWnd->GetWidget()) GetWidget()->setParent(m_parentWnd->GetWidget(), Qt::Dialog);
    GetWidget()->setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    if (m_modalResult == -1) {  // not ended during its set-up
        GetWidget()->show();
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    int result = m_modalResult;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    if (!CreateFromTemplate(templateId, parent, nullptr)) return FALSE;
    if (parent && parent->GetWidget()) GetWidget()->setParent(parent->GetWidget(), Qt::Dialog);
    OnInitDialog();
    return TRUE;
}

BOOL CDialog::DestroyWindow() {
    m_items.clear();  // the controls go with the window; a later Create builds them again
    return CWnd::DestroyWindow();
}

void CDialog::EndDialog(int result) {
    m_modalResult = result;
    if (m_loop) m_loop->exit(result);
    else if (GetWidget()) GetWidget()->hide();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL save) {
    return RunDataExchange(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;  // the failed check told the user; the dialog stays
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::CheckDlgButton(int id, UINT check) {
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id))) button->SetCheck(static_cast<int>(check));
}

UINT CDialog::IsDlgButtonChecked(int id) const {
    auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
    return button ? static_cast<UINT>(button->GetCheck()) : 0;
}

void CDialog::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id) CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

int CDialog::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
    return 0;
}
