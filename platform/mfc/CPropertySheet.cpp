#include "platform/mfc/CPropertySheet.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), m_captionId(captionId) {}

BOOL CPropertyPage::OnSetActive() {
    // The first showing has its data from OnInitDialog already.
    if (!m_firstSetActive) UpdateData(FALSE);
    m_firstSetActive = false;
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    OnOK();
    m_modified = FALSE;
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed) {
    m_modified = changed;
    if (m_sheet) m_sheet->PageChanged();
}

CString CPropertyPage::GetCaption() const {
    CString caption;
    if (m_captionId && caption.LoadString(m_captionId)) return caption;
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(m_idTemplate);
    return CString(tpl && tpl->caption ? tpl->caption : "");
}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : m_caption(caption ? caption : ""), m_parentWnd(parent), m_selectPage(selectPage) {}

CPropertySheet::~CPropertySheet() {
    if (m_loop) m_loop->exit(IDCANCEL);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    page->m_sheet = this;
    m_pages.push_back(page);
    if (m_tabs) m_tabs->addTab(QString::fromUtf8(page->GetCaption().GetString()));
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    page->DestroyWindow();
    page->m_sheet = nullptr;
    m_pages.erase(m_pages.begin() + index);
    if (m_tabs) {
        QSignalBlocker quiet(m_tabs);
        m_tabs->removeTab(index);
    }
    if (m_active == index) m_active = -1;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_active); }

bool CPropertySheet::EnsurePage(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page) return false;
    if (page->GetWidget()) return true;
    auto* container = new QWidget;
    page->SetDlgCtrlID(0);
    if (!page->CreateFromTemplate(page->GetTemplateId(), this, container)) {
        delete container;
        return false;
    }
    m_stack->addWidget(container);
    page->OnInitDialog();
    return true;
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) return FALSE;
    if (!m_stack) {  // not shown yet: the page to start with
        m_selectPage = static_cast<UINT>(index);
        return TRUE;
    }
    if (index == m_active) return TRUE;
    if (CPropertyPage* current = GetActivePage())
        if (!current->OnKillActive()) return FALSE;
    if (!EnsurePage(index)) return FALSE;
    CPropertyPage* page = GetPage(index);
    if (!page->OnSetActive()) return FALSE;
    m_active = index;
    m_stack->setCurrentWidget(page->GetWidget());
    QSignalBlocker quiet(m_tabs);
    m_tabs->setCurrentIndex(index);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[static_cast<size_t>(i)] == page) return SetActivePage(i);
    return FALSE;
}

void CPropertySheet::PageChanged() {
    if (!m_apply) return;
    bool any = false;
    for (CPropertyPage* page : m_pages) any = any || page->IsModified();
    m_apply->setEnabled(any);
}

// Every page that has been built applies; the first that refuses is shown and stops the rest.
BOOL CPropertySheet::Apply() {
    if (CPropertyPage* current = GetActivePage())
        if (!current->OnKillActive()) return FALSE;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[static_cast<size_t>(i)];
        if (!page->GetWidget()) continue;
        if (!page->OnApply()) {
            SetActivePage(i);
            return FALSE;
        }
    }
    PageChanged();
    return TRUE;
}

BOOL CPropertySheet::PressButton(int button) {
    switch (button) {
    case PSBTN_OK:
        if (!Apply()) return FALSE;
        EndDialog(IDOK);
        return TRUE;
    case PSBTN_APPLYNOW: return Apply();
    case PSBTN_CANCEL:
        for (CPropertyPage* page : m_pages)
            if (page->GetWidget() && !page->OnQueryCancel()) return FALSE;
        for (CPropertyPage* page : m_pages)
            if (page->GetWidget()) page->OnReset();
        EndDialog(IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

void CPropertySheet::EndDialog(int result) {
    m_result = result;
    if (m_loop) m_loop->exit(result);
}

void CPropertySheet::Build() {
    auto* widget = new QWidget(m_parentWnd ? m_parentWnd->GetWidget() : nullptr, Qt::Dialog);
    widget->setWindowTitle(QString::fromUtf8(m_caption));
    AttachWidget(widget, nullptr, 0);
    auto* layout = new QVBoxLayout(widget);
    m_tabs = new QTabBar;
    m_stack = new QStackedWidget;
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK");
    auto* cancel = new QPushButton("Cancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) {
        m_apply = new QPushButton("&Apply");
        m_apply->setEnabled(false);
        buttons->addWidget(m_apply);
        QObject::connect(m_apply, &QPushButton::clicked, [this] { PressButton(PSBTN_APPLYNOW); });
    }
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, [this] { PressButton(PSBTN_OK); });
    QObject::connect(cancel, &QPushButton::clicked, [this] { PressButton(PSBTN_CANCEL); });
    for (CPropertyPage* page : m_pages) m_tabs->addTab(QString::fromUtf8(page->GetCaption().GetString()));
    QObject::connect(m_tabs, &QTabBar::currentChanged, [this](int index) {
        // A refused change puts the tab back on the page that stays.
        if (!SetActivePage(index)) {
            QSignalBlocker quiet(m_tabs);
            m_tabs->setCurrentIndex(m_active);
        }
    });
}

INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty()) return -1;
    Build();
    int first = static_cast<int>(m_selectPage) < GetPageCount() ? static_cast<int>(m_selectPage) : 0;
    if (!EnsurePage(first)) return -1;
    m_active = -1;
    SetActivePage(first);
    m_result = IDCANCEL;
    GetWidget()->setWindowModality(Qt::ApplicationModal);
    GetWidget()->show();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    for (CPropertyPage* page : m_pages) page->DestroyWindow();
    m_tabs = nullptr;
    m_stack = nullptr;
    m_apply = nullptr;
    DestroyWindow();
    return m_result;
}
