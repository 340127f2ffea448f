/*
 * Gives a document's view its window, its painting and its place on the command route. Create puts
 * the view's widget into the parent's client area, attaches it and only then joins the document.
 * Paint messages run OnPrepareDC and then OnDraw on one device context, and commands the view does
 * not take go on to its document. The edit and form views build on the same Create and then fill
 * the widget with controls.
 */
#include "platform/mfc/CView.h"

#include <QVBoxLayout>
#include <QWidget>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/CDocument.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/FrameworkIds.h"
#include "platform/mfc/ViewPrinting.h"

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView() {
    // The document still lists this view, so it has to be told before the object is gone.
    if (m_document) m_document->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
    for (CWnd* wnd = GetParent(); wnd; wnd = wnd->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(wnd)) return frame;
    return nullptr;
}

QWidget* CView::CreateViewWidget() { return new QWidget; }

BOOL CView::Create(CWnd* parent, UINT id, CCreateContext* context) {
    QWidget* widget = CreateViewWidget();
    QWidget* client = parent ? parent->ClientWidget() : nullptr;
    if (client) {
        widget->setParent(client);
        // The view fills its frame's client area.
        if (!client->layout()) {
            auto* layout = new QVBoxLayout(client);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        // Later views in the same client area join the layout the first one made.
        client->layout()->addWidget(widget);
    }
    if (!AttachWidget(widget, parent, id)) {
        // A failed attach leaves the widget with the caller, so it is deleted here.
        delete widget;
        return FALSE;
    }
    // Without a context or a document in it the view is still made, and GetDocument answers null.
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    widget->show();
    return TRUE;
}

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(); }

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

BOOL CView::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (CWnd::OnCmdMsg(id, code, ui)) return TRUE;
    return m_document && m_document->OnCmdMsg(id, code, ui);
}

// DestroyWindow calls this last, so a view must be made with new and not be touched after its
// window is destroyed.
void CView::PostNcDestroy() { delete this; }

BOOL CEditView::Create(CWnd* parent, UINT id, CCreateContext* context) {
    if (!CView::Create(parent, id, context)) return FALSE;
    auto* layout = new QVBoxLayout(GetWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    std::unique_ptr<CWnd> edit =
        CreateControl("Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, this, AFX_IDW_PANE_FIRST);
    m_edit.reset(static_cast<CEdit*>(edit.release()));
    layout->addWidget(m_edit->GetWidget());
    return TRUE;
}

// The controls go here, while the view they are children of is still whole.
CFormView::~CFormView() { m_items.clear(); }

BOOL CFormView::Create(CWnd* parent, UINT id, CCreateContext* context) {
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(m_idTemplate);
    // The template is looked up first, so an unknown id fails before a window is made.
    if (!tpl || !CView::Create(parent, id, context)) return FALSE;
    QFont font = tess_mfc::TemplateFont(*tpl);
    tess_mfc::DialogBaseUnits base = tess_mfc::BaseUnitsOf(font);
    GetWidget()->setFont(font);
    GetWidget()->setMinimumSize(tess_mfc::DialogUnitsToPixelsX(tpl->cx, base),
                                tess_mfc::DialogUnitsToPixelsY(tpl->cy, base));
    return tess_mfc::BuildTemplateControls(*tpl, this, font, base, m_items);
}

BOOL CFormView::UpdateData(BOOL save) {
    return RunDataExchange(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

void CView::OnFilePrint() { tess_mfc::PrintView(*this, tess_mfc::PrintMode::kDialog); }
void CView::OnFilePrintDirect() { tess_mfc::PrintView(*this, tess_mfc::PrintMode::kDirect); }
void CView::OnFilePrintPreview() { tess_mfc::PrintView(*this, tess_mfc::PrintMode::kPreview); }
