/*
 * Shows the about box: a picture, a text block painted below it, the RIP version and a list of
 * plug-ins. OnInitDialog attaches the controls and loads the picture, and only with a picture does
 * it call Layout, which measures the text, stores its place in m_textRect and fits the controls
 * and the window around it. OnPaint later draws into that rectangle and skips an empty one.
 */
#include "app/CAboutDlg.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/ui/ResourceImage.h"
#include "jobs/rip/KelvDLL.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/OwnerDraw.h"
#include "printing/PluginManager.h"
#include "res/resource.h"

// ---- CImageStatic ------------------------------------------------------------------------------

void CImageStatic::SetImage(std::unique_ptr<QImage> image) {
    m_image = std::move(image);
    CStatic::SetImage(m_image.get());
    if (m_image) SetWindowPos(nullptr, 0, 0, m_image->width(), m_image->height(), SWP_NOMOVE | SWP_NOZORDER);
    Invalidate();
}

void CImageStatic::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (!m_image || !draw) return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter) return;
    const CRect r(draw->rcItem);
    // Half the spare room goes on each side: a 150-pixel picture in a 200-pixel control starts 25
    // in. A larger picture gets a negative offset and is cut at both edges.
    painter->drawImage(r.left + (r.Width() - m_image->width()) / 2, r.top + (r.Height() - m_image->height()) / 2,
                       *m_image);
}

// ---- CAboutDlg ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_PAINT()
ON_LBN_DBLCLK(IDC_ABOUT_PLUGINS, OnPluginDoubleClick)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(std::string name, std::string text, PluginManager* plugins, CWnd* parent)
    : CDialog(IDD_ABOUTBOX, parent), m_name(std::move(name)), m_text(std::move(text)), m_pluginManager(plugins) {}

std::string CAboutDlg::RipVersionText() {
    KelvDLL rip;
    ErrStack errors;
    std::string text;
    // The version is asked for only once UseLevel has returned 0. The error stack is local, so a
    // failure shows only as "unknown".
    const bool known = rip.UseLevel(&errors, 3) == 0 && rip.GetFileVersion(text) != 0;
    rip.Release();
    return known && !text.empty() ? text : "unknown";
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SubclassDlgItem(m_image, IDC_ABOUT_IMAGE, this);
    SubclassDlgItem(m_plugins, IDC_ABOUT_PLUGINS, this);
    SubclassDlgItem(m_version, IDC_ABOUT_VERSION, this);
    m_ok.SetImages({{0, IDB_ABOUT_OK}, {1, IDB_ABOUT_OK_PRESSED}, {5, IDB_ABOUT_OK_HOT}}, this, IDOK);
    m_image.SetImage(LoadResourceImage(kImage, "PNG"));
    const std::string version = RipVersionText();
    m_version.SetFormatted(version.c_str());
    SetWindowText(FormatStringText(205, "About %1", {m_name}).c_str());
    if (m_image.GetImage()) Layout();
    for (Plugin* p = m_pluginManager ? m_pluginManager->GetFirst() : nullptr; p; p = PluginManager::Next(p)) {
        if (!p->ShowInAbout()) continue;
        int major = 0, minor = 0;
        p->GetVersion(&major, &minor);
        char line[256];
        // Version 1, 5 reads "v1.05"; a line too long for the buffer is cut at 255 characters.
        std::snprintf(line, sizeof line, "%s  v%d.%02d", p->GetDisplayName(), major, minor);
        m_plugins.AddString(line);
    }
    return TRUE;
}

void CAboutDlg::Layout() {
    CRect image, version, list, ok;
    auto place = [this](CWnd& control, CRect& r) {
        control.GetWindowRect(r);
        ScreenToClient(r);
    };
    place(m_image, image);
    place(m_version, version);
    place(m_plugins, list);
    place(m_ok, ok);
    const QFontMetrics metrics(m_version.GetWidget() ? m_version.GetWidget()->font() : QFont());
    int width = 0, height = 0;
    size_t start = 0;
    // npos is capped to the text's length, so the last line needs no newline and start then steps
    // past the end. An empty line is measured as one space and still adds its height.
    while (start <= m_text.size()) {
        const size_t end = std::min(m_text.find('\n', start), m_text.size());
        const std::string line = end > start ? m_text.substr(start, end - start) : " ";
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(line)));
        height += metrics.height();
        start = end + 1;
    }
    m_textRect = CRect(image.left, image.bottom, image.left + width, image.bottom + height);
    const int gap = list.top - version.bottom;
    const int right = std::max(image.right, m_textRect.right);
    m_ok.MoveWindow(right + image.left, image.top, ok.Width(), ok.Height());
    m_version.MoveWindow(image.left, m_textRect.bottom, std::max(version.Width(), right - image.left),
                         version.Height());
    const int listTop = m_textRect.bottom + version.Height() + gap;
    m_plugins.MoveWindow(image.left, listTop, std::max(list.Width(), right - image.left), list.Height());
    CRect window, client;
    GetWindowRect(window);
    GetClientRect(client);
    // With image.left 10, right 310 and a button 75 wide, the client becomes 405 wide.
    const int clientWidth = right + image.left + ok.Width() + image.left;
    const int clientHeight = listTop + list.Height() + image.top;
    // Window size minus client size is the frame and caption, which must be added to the client
    // size wanted.
    SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + clientWidth,
                 window.Height() - client.Height() + clientHeight, SWP_NOMOVE | SWP_NOZORDER);
}

void CAboutDlg::OnPaint() {
    // Built before the early return, since in MFC this object validates the update region; without
    // it WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_textRect.IsRectEmpty()) return;
    dc.SetBkMode(TRANSPARENT);
    CRect r = m_textRect;
    dc.DrawText(m_text.c_str(), r, DT_WORDBREAK);
}

// The row's index is no guide to the plug-in, because those that ShowInAbout leaves out have no
// row. The row's text is read back instead and the chain is walked again.
void CAboutDlg::OnPluginDoubleClick() {
    const int selected = m_plugins.GetCurSel();
    if (selected < 0 || !m_pluginManager) return;
    CString line;
    m_plugins.GetText(selected, line);
    for (Plugin* p = m_pluginManager->GetFirst(); p; p = PluginManager::Next(p)) {
        const std::string name = p->GetDisplayName();
        if (std::string(line.GetString()).compare(0, name.size(), name) == 0) {
            p->ShowAbout(this);
            return;
        }
    }
}
