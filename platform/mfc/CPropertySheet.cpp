/*
 * Runs a modal dialog of tabbed pages: DoModal has Build make the window, the tabs and the
 * buttons, then waits in an event loop until EndDialog stops it. EnsurePage makes a page's window
 * when the page is first needed, so Apply and OnCancel pass over pages without one. A page is
 * asked through OnKillActive before it is left, and the next is told through OnSetActive, whether
 * the change starts in SetActivePage or at the tab control. The sheet keeps plain pointers to its
 * pages and does not delete them.
 */
#include "platform/mfc/CPropertySheet.h"

#include <QEventLoop>
#include <QWidget>
#include <algorithm>

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), m_captionId(captionId) {}

BOOL CPropertyPage::OnSetActive() {
    // The first showing has its data from OnInitDialog already.
    if (!m_firstSetActive) UpdateData(FALSE);
    m_firstSetActive = false;
    return TRUE;
}

// A FALSE from UpdateData, when the input does not pass, keeps the user on this page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    OnOK();
    // The flag is cleared without telling the sheet, because Apply calls PageChanged once after
    // the last page.
    m_modified = FALSE;
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed) {
    m_modified = changed;
    if (m_sheet && m_sheet->GetSafeHwnd())
        m_sheet->SendMessage(changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(GetSafeHwnd()));
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
    // The sheet passes the question to its pages in order, this one included, and stops at the
    // first answer that is not 0.
    return m_sheet && m_sheet->GetSafeHwnd() ? m_sheet->SendMessage(PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

CString CPropertyPage::GetCaption() const {
    CString caption;
    // The caption resource comes first, then the template's caption, then an empty text.
    if (m_captionId && caption.LoadString(m_captionId)) return caption;
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(m_idTemplate);
    return CString(tpl && tpl->caption ? tpl->caption : "");
}

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : m_caption(caption ? caption : ""), m_parentWnd(parent), m_selectPage(selectPage) {}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_parentWnd(parent), m_selectPage(selectPage) {
    CString caption;
    if (caption.LoadString(captionId)) m_caption = caption.GetString();
}

CPropertySheet::~CPropertySheet() {
    if (m_loop) m_loop->exit(IDCANCEL);
}

void CPropertySheet::SetTitle(const char* title) {
    m_caption = title ? title : "";
    // Before the window exists the title is only stored, and Build sets it.
    if (GetWidget()) SetWindowText(m_caption.c_str());
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    page->m_sheet = this;
    m_pages.push_back(page);
    // The page is already counted here, so count - 1 is its own index, the last tab.
    if (m_tabs) m_tabs->InsertItem(GetPageCount() - 1, page->GetCaption());
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    page->DestroyWindow();
    page->m_sheet = nullptr;
    m_pages.erase(m_pages.begin() + index);
    if (m_tabs) m_tabs->DeleteItem(index);
    // Removing the active page leaves none active. Removing an earlier one shifts the index: with
    // page 3 active, taking out page 1 makes it 2.
    if (m_active == index) m_active = -1;
    else if (m_active > index) --m_active;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    // An index of -1 gives null, which GetActivePage relies on when no page is active.
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_active); }

// A page lies over the tab control's display area, above the tab control.
void CPropertySheet::PlacePage(CPropertyPage* page) {
    QRect tab = m_tabs->GetWidget()->geometry();
    // The far edges are computed from width and height because QRect::right() and bottom() lie one
    // pixel short of them.
    RECT area{tab.left(), tab.top(), tab.left() + tab.width(), tab.top() + tab.height()};
    m_tabs->AdjustRect(FALSE, &area);
    page->GetWidget()->move(area.left, area.top);
    page->GetWidget()->raise();
}

// Leaves the page hidden; showing it is up to the caller. OnInitDialog runs once for each window
// made, before the page's first OnSetActive.
bool CPropertySheet::EnsurePage(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page) return false;
    if (page->GetWidget()) return true;
    auto* container = new QWidget(GetWidget());
    container->hide();
    page->SetDlgCtrlID(0);
    if (!page->CreateFromTemplate(page->GetTemplateId(), this, container)) {
        // After a failure the page has no window, so a later call tries again.
        delete container;
        return false;
    }
    PlacePage(page);
    page->OnInitDialog();
    return true;
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) return FALSE;
    if (!m_tabs) {  // not shown yet: the page to start with
        m_selectPage = static_cast<UINT>(index);
        return TRUE;
    }
    if (index == m_active) return TRUE;
    // The old page is hidden only after it agreed to go and the new one was made and accepted, so
    // a refusal at any step leaves it showing.
    if (CPropertyPage* current = GetActivePage())
        if (!current->OnKillActive()) return FALSE;
    if (!EnsurePage(index)) return FALSE;
    CPropertyPage* page = GetPage(index);
    if (!page->OnSetActive()) return FALSE;
    if (CPropertyPage* current = GetActivePage()) current->GetWidget()->hide();
    m_active = index;
    page->GetWidget()->show();
    m_tabs->SetCurSel(index);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void CPropertySheet::PageChanged() {
    CWnd* apply = GetDlgItem(ID_APPLY_NOW);
    if (!apply) return;
    bool any = false;
    // Looks at every page, so one page reporting itself unchanged does not disable Apply while
    // another is still modified.
    for (CPropertyPage* page : m_pages) any = any || page->IsModified();
    apply->EnableWindow(any);
}

BOOL CPropertySheet::Apply() {
    if (CPropertyPage* current = GetActivePage())
        if (!current->OnKillActive()) return FALSE;
    // Pages apply in tab order. The first to refuse is brought to the front and ends the run, but
    // the pages before it have already applied.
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

void CPropertySheet::OnOK() {
    if (Apply()) EndDialog(IDOK);
}

void CPropertySheet::OnApplyNow() { Apply(); }

void CPropertySheet::OnCancel() {
    // Asks the pages before any is reset, so that a single refusal leaves them untouched.
    for (CPropertyPage* page : m_pages)
        if (page->GetWidget() && !page->OnQueryCancel()) return;
    for (CPropertyPage* page : m_pages)
        if (page->GetWidget()) page->OnReset();
    EndDialog(IDCANCEL);
}

BOOL CPropertySheet::PressButton(int button) {
    static const std::pair<int, UINT> kIds[] = {
        {PSBTN_OK, IDOK}, {PSBTN_CANCEL, IDCANCEL}, {PSBTN_APPLYNOW, ID_APPLY_NOW}};
    for (auto [which, id] : kIds)
        if (which == button) {
            CWnd* control = GetDlgItem(static_cast<int>(id));
            // A disabled button cannot be pressed. A button that was not made, such as Apply under
            // PSH_NOAPPLYNOW, still has its command sent.
            if (control && !control->IsWindowEnabled()) return FALSE;
            // Goes through WM_COMMAND as a click does, so the message map and a derived sheet's
            // handlers see it.
            SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(control ? control->GetSafeHwnd() : nullptr));
            return TRUE;
        }
    return FALSE;
}

void CPropertySheet::EndDialog(int result) {
    m_result = result;
    // Tells DoModal that the sheet ended before its loop began, when there is no loop to stop. The
    // window is only hidden here; DoModal destroys it.
    m_ended = true;
    if (GetWidget()) GetWidget()->hide();
    if (m_loop) m_loop->exit(result);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case PSM_GETTABCONTROL: return reinterpret_cast<LRESULT>(m_tabs ? m_tabs->GetSafeHwnd() : nullptr);
    case PSM_GETCURRENTPAGEHWND:
        return reinterpret_cast<LRESULT>(GetActivePage() ? GetActivePage()->GetSafeHwnd() : nullptr);
    case PSM_SETCURSEL: return SetActivePage(static_cast<int>(wParam));
    case PSM_PRESSBUTTON: return PressButton(static_cast<int>(wParam) + 1);
    case PSM_CHANGED:
    case PSM_UNCHANGED: PageChanged(); return 0;
    case PSM_QUERYSIBLINGS:
        for (CPropertyPage* page : m_pages)
            if (page->GetSafeHwnd())
                if (LRESULT answer = page->SendMessage(PSM_QUERYSIBLINGS, wParam, lParam)) return answer;
        return 0;
    case DM_GETDEFID: return MAKELONG(IDOK, DC_HASDEFID);
    case WM_SETREDRAW:
        if (GetWidget()) GetWidget()->setUpdatesEnabled(wParam != 0);
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// The tab control asks before a page is left and tells when another is chosen.
BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && m_tabs && header->hwndFrom == m_tabs->GetSafeHwnd()) {
        if (CWnd::OnNotify(wParam, lParam, result)) return TRUE;  // a derived sheet's own handler
        // A result other than 0 makes the tab control stay on the current page.
        if (header->code == TCN_SELCHANGING) {
            CPropertyPage* current = GetActivePage();
            *result = current && !current->OnKillActive();
            return TRUE;
        }
        if (header->code == TCN_SELCHANGE) {
            int wanted = m_tabs->GetCurSel();
            int from = m_active;
            m_active = -1;  // the old page has been asked already
            if (CPropertyPage* old = GetPage(from)) old->GetWidget()->hide();
            if (!EnsurePage(wanted) || !GetPage(wanted)->OnSetActive()) {
                // The new page could not be made or refused, so the tab, the index and the old
                // page all go back to where they were.
                m_tabs->SetCurSel(from);
                m_active = from;
                if (CPropertyPage* old = GetPage(from)) old->GetWidget()->show();
            } else {
                m_active = wanted;
                GetPage(wanted)->GetWidget()->show();
            }
            *result = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

void CPropertySheet::Build() {
    // The sheet's size follows its largest page, in the first page's font.
    const tess_mfc::ResDialog* first = tess_mfc::FindDialog(m_pages.front()->GetTemplateId());
    QFont font = first ? tess_mfc::TemplateFont(*first) : QFont();
    tess_mfc::DialogBaseUnits base = tess_mfc::BaseUnitsOf(font);
    auto px = [&base](int units) { return tess_mfc::DialogUnitsToPixelsX(units, base); };
    auto py = [&base](int units) { return tess_mfc::DialogUnitsToPixelsY(units, base); };
    int pageWidth = 0, pageHeight = 0;
    for (CPropertyPage* page : m_pages)
        if (const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(page->GetTemplateId())) {
            // Template sizes are in dialog units, which depend on the font, so each page is
            // measured in its own; two templates with equal cx can differ in pixels.
            tess_mfc::DialogBaseUnits units = tess_mfc::BaseUnitsOf(tess_mfc::TemplateFont(*tpl));
            pageWidth = std::max(pageWidth, tess_mfc::DialogUnitsToPixelsX(tpl->cx, units));
            pageHeight = std::max(pageHeight, tess_mfc::DialogUnitsToPixelsY(tpl->cy, units));
        }

    QWidget* widget = tess_mfc::NewDialogWindow();
    if (m_parentWnd && m_parentWnd->GetWidget()) widget->setParent(m_parentWnd->GetWidget(), Qt::Dialog);
    widget->setFont(font);
    widget->setWindowTitle(QString::fromUtf8(m_caption));
    AttachWidget(widget, nullptr, 0);
    SetCreateStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0);

    int margin = px(7);
    auto tabs = CreateControl("SysTabControl32", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, this, AFX_IDC_TAB_CONTROL);
    m_tabs = static_cast<CTabCtrl*>(tabs.get());
    m_tabs->GetWidget()->setFont(font);
    for (int i = 0; i < GetPageCount(); ++i) m_tabs->InsertItem(i, m_pages[static_cast<size_t>(i)]->GetCaption());
    // Starts as the area wanted for the pages; AdjustRect then grows it by the tab row and
    // borders, which puts its corner outside the margin. With a margin of 10 and a grown left edge
    // of 6, the shift is 4.
    RECT tabRect{margin, margin, margin + pageWidth, margin + pageHeight};
    m_tabs->AdjustRect(TRUE, &tabRect);
    // The control, its tab row included, starts inside the margin.
    const int shiftX = margin - tabRect.left, shiftY = margin - tabRect.top;
    tabRect = {tabRect.left + shiftX, tabRect.top + shiftY, tabRect.right + shiftX, tabRect.bottom + shiftY};
    m_tabs->MoveWindow(tabRect.left, tabRect.top, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top);
    // m_controls owns the tab control from here on, and m_tabs only points at it.
    m_controls.push_back(std::move(tabs));

    // OK, Cancel and Apply at the bottom right, in that order.
    struct Button {
        UINT id;
        const char* text;
    };
    std::vector<Button> buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, "&Apply"});
    int width = px(50), height = py(14), gap = px(4), top = tabRect.bottom + py(7);
    // Counted back from the right edge of the tabs: with that edge at 400, three buttons 75 wide
    // and gaps of 6, the first starts at 163 and the last ends at 400.
    int x = tabRect.right - static_cast<int>(buttons.size()) * width - static_cast<int>(buttons.size() - 1) * gap;
    for (const Button& b : buttons) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        auto button = CreateControl("Button", b.text, style, this, b.id);
        button->MoveWindow(x, top, width, height);
        button->GetWidget()->setFont(font);
        // Stays disabled until a page calls SetModified and PageChanged finds it modified.
        if (b.id == ID_APPLY_NOW) button->EnableWindow(FALSE);
        x += width + gap;
        m_controls.push_back(std::move(button));
    }
    widget->setFixedSize(tabRect.right + margin, top + height + margin);
}

INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty()) return -1;
    Build();
    int first = static_cast<int>(m_selectPage) < GetPageCount() ? static_cast<int>(m_selectPage) : 0;
    m_result = IDCANCEL;
    // With no page active, SetActivePage neither returns early for the first page nor asks another
    // to leave.
    m_active = -1;
    INT_PTR answer = -1;
    // Reset before the first page is made, since that page's OnInitDialog may already end the
    // sheet.
    m_ended = false;
    if (EnsurePage(first) && SetActivePage(first)) {
        GetWidget()->setWindowModality(Qt::ApplicationModal);
        OnInitDialog();
        if (!m_ended && GetWidget()) {  // not ended during its set-up
            QEventLoop loop;
            m_loop = &loop;
            GetWidget()->show();
            loop.exec();
            m_loop = nullptr;
        }
        answer = m_result;
    }
    // Only the windows go; the page objects keep their members, so the caller can still read the
    // data after DoModal.
    for (CPropertyPage* page : m_pages) page->DestroyWindow();
    // Cleared before m_controls deletes the tab control it points at.
    m_tabs = nullptr;
    m_controls.clear();
    DestroyWindow();
    return answer;
}
