/*
 * Shows image descriptions as a tree, with the file name as root line and the file type and sizes
 * beneath it. OnImageInfo and OnUnits store their input and call Rebuild, which empties the tree,
 * adds the lines from DescriptionLines, expands roots by the stored flags and fits the window. The
 * control holds only empty labels; the texts hang on its items as allocated copies, and
 * LayOutLines draws them after the control's own paint. That method also measures, so each paint
 * brings the palette's size into step with lines opened or closed by the user.
 */
#include "viewer/window/IPClientImageInfo.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/LocaleNumber.h"
#include "core/base/StringResource.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/WindowStyles.h"
#include "viewer/window/CInfoPaletteWnd.h"

namespace {

struct LineTemplates {
    std::string pageSize, resolution, pixels;
};

// Loaded by the first palette; when one is missing, all three are the built-in ones. Both are
// filled by numbered inserts, never as printf formats.
const LineTemplates& Templates() {
    static const LineTemplates t = [] {
        if (HasStringText(503) && HasStringText(504) && HasStringText(505))
            return LineTemplates{LoadStringText(503), LoadStringText(504), LoadStringText(505)};
        return LineTemplates{"PageSize  W: %1 H: %2 %3", "Resolution  W: %1 H: %2 %3", "Pixels W: %1 H: %2"};
    }();
    return t;
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string Number(double value) { return FormatLocaleNumber(value, "%1.2lf"); }

// Compares strings with their case and numbers exactly, so the smallest change in a resolution or
// size counts as a new description.
bool SameDescription(const ZImageDescription& a, const ZImageDescription& b) {
    return a.m_sPath == b.m_sPath && a.m_sTitle == b.m_sTitle && a.m_sCreator == b.m_sCreator &&
           a.m_sFormat == b.m_sFormat && a.m_sKind == b.m_sKind &&
           a.m_xResolution.GetUnit() == b.m_xResolution.GetUnit() &&
           a.m_xResolution.GetValue() == b.m_xResolution.GetValue() &&
           a.m_yResolution.GetUnit() == b.m_yResolution.GetUnit() &&
           a.m_yResolution.GetValue() == b.m_yResolution.GetValue() && a.m_dWidth == b.m_dWidth &&
           a.m_dHeight == b.m_dHeight;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTreeImageInfo, CTreeCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

HTREEITEM CTreeImageInfo::AddLine(const std::string& text, HTREEITEM parent) {
    HTREEITEM item = InsertItem("", parent, TVI_LAST);
    // The item owns this strdup copy, and RemoveAll releases it with free. When the insert fails
    // no copy is made.
    if (item) SetItemData(item, reinterpret_cast<DWORD_PTR>(strdup(text.c_str())));
    return item;
}

void CTreeImageInfo::RemoveAll() {
    if (!GetSafeHwnd()) return;
    // The texts are reachable only through the items, so they must be freed before DeleteAllItems.
    // The stack replaces recursion: each item popped pushes its children, and so every level is
    // visited.
    std::vector<HTREEITEM> stack;
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) stack.push_back(root);
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        std::free(reinterpret_cast<char*>(GetItemData(item)));
        // Cleared at once, so that the item no longer points to freed text while it still exists.
        SetItemData(item, 0);
        for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) stack.push_back(child);
    }
    DeleteAllItems();
}

void CTreeImageInfo::SetFlags(const char* flags) {
    // Four root lines keep a flag; a longer stored part is cut.
    std::snprintf(m_szFlags, sizeof m_szFlags, "%.4s", flags ? flags : "");
}

void CTreeImageInfo::ApplyFlags() {
    if (!GetSafeHwnd()) return;
    HTREEITEM root = GetRootItem();
    // Only an explicit '0' leaves a root closed; a missing flag opens it. With "10" the first root
    // opens, the second stays as it is, and the third and fourth open. Roots past the last flag
    // are left alone.
    for (size_t i = 0; root && i < kFlagCount; ++i, root = GetNextSiblingItem(root))
        if (i >= std::strlen(m_szFlags) || m_szFlags[i] != '0') Expand(root, TVE_EXPAND);
}

const char* CTreeImageInfo::ReadFlags() {
    HTREEITEM root = GetSafeHwnd() ? GetRootItem() : nullptr;
    if (!root) return m_szFlags;
    // Taken before the loop, which can overwrite the terminator. Flags of roots not present now
    // are kept, and places beyond the old length become '0': a stored "101" with a single closed
    // root becomes "0010".
    const size_t had = std::strlen(m_szFlags);
    for (size_t i = 0; i < kFlagCount; ++i) {
        if (root) {
            m_szFlags[i] = (GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED) ? '1' : '0';
            root = GetNextSiblingItem(root);
        } else if (i >= had) {
            m_szFlags[i] = '0';
        }
    }
    m_szFlags[kFlagCount] = 0;
    return m_szFlags;
}

void CTreeImageInfo::OnPaint() {
    // The control paints its lines and buttons; the texts go over its empty labels. (The paint
    // region is the one the control has just painted, so the texts cover what it covered.)
    SetBkColor(::GetSysColor(COLOR_BTNFACE));
    // Must run before CPaintDC is made, since beginning a paint validates the update region and
    // would leave the control nothing to paint.
    Default();
    CPaintDC dc(this);
    if (m_pOwner) m_pOwner->LayOutLines(dc, true);
}

void CTreeImageInfo::OnDestroy() { RemoveAll(); }

BEGIN_MESSAGE_MAP(IPClientImageInfo, IPClientWnd)
ON_WM_CREATE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

IPClientImageInfo::IPClientImageInfo(ZoomerStatusMgr* manager)
    : IPClientWnd(226, manager), m_tree(this), m_status(this, manager) {
    // A member, because Windows goes on using the brush after OnCtlColor has returned its handle.
    m_background.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    Templates();
}

IPClientImageInfo::~IPClientImageInfo() { m_tree.RemoveAll(); }

int IPClientImageInfo::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    // The size is provisional; LayOutLines moves the tree to fit its content. TVS_LINESATROOT is
    // needed for the root lines to get their expand buttons.
    CreateControlWindow(m_tree, "SysTreeView32", "",
                        WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP,
                        CRect(0, 0, 150, 150), this, kTreeId);
    m_tree.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    return 0;
}

HBRUSH IPClientImageInfo::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    if (control == &m_tree) return static_cast<HBRUSH>(m_background);
    return CWnd::OnCtlColor(dc, control, kind);
}

void IPClientImageInfo::LoadState(const char* state) {
    // The flags follow the first bar, so whatever stands ahead of it must not contain one. Without
    // a bar the present flags stay.
    const char* bar = state ? std::strchr(state, '|') : nullptr;
    if (!bar) return;
    m_tree.SetFlags(bar + 1);
    m_tree.ApplyFlags();
}

void IPClientImageInfo::SaveState(char* state) {
    if (!state) return;
    const size_t used = std::strlen(state);
    // Appends to the text already in the buffer, which must be terminated and hold kStateTextSize
    // characters. With no room for at least one character after the bar, nothing is added.
    if (used + 1 >= CInfoPaletteWnd::kStateTextSize) return;
    std::snprintf(state + used, CInfoPaletteWnd::kStateTextSize - used, "|%s", m_tree.ReadFlags());
}

void IPClientImageInfo::OnImageInfo(const std::vector<ZImageDescription>* descriptions) {
    if (descriptions && !descriptions->empty()) {
        // A repeated list is dropped because Rebuild would reset the roots to the stored flags and
        // lose what the user has opened or closed since. The sizes are compared first, as
        // std::equal does not check the end of the second list.
        if (descriptions->size() == m_descriptions.size() &&
            std::equal(descriptions->begin(), descriptions->end(), m_descriptions.begin(), SameDescription))
            return;
        m_descriptions = *descriptions;
    } else {
        m_descriptions.clear();
    }
    Rebuild();
}

void IPClientImageInfo::OnUnits(int unit) {
    m_nDisplayUnit = unit;
    Rebuild();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// Builds "creator format kind", leaving out empty parts. TIFF as creator is dropped, and most
// known kinds turn a TIFF format into TIFF/IT, though CT does not: "TIFF", "TIFF", "LW" gives
// "TIFF/IT Linework", while the same with "CT" gives "TIFF Contone".
std::string IPClientImageInfo::FileTypeLine(std::string creator, std::string format, std::string kind) {
    if (Same(creator, "TIFF")) creator.clear();
    auto itFormat = [&format] {
        if (Same(format, "TIFF")) format = "TIFF/IT";
    };
    // Tested first, so a Merge creator makes the line a final page whatever kind was given.
    if (Same(creator, "Merge") || Same(kind, "FP")) {
        kind = "Final Page";
        itFormat();
    } else if (Same(kind, "CT")) {
        kind = "Contone";
    } else if (Same(kind, "HC")) {
        kind = "Hires Contone";
        itFormat();
    } else if (Same(kind, "LW")) {
        kind = "Linework";
        itFormat();
    }
    if (creator == format) format.clear();
    std::string line;
    if (!creator.empty()) line += creator + " ";
    if (!format.empty()) line += format + " ";
    return line + kind;
}

// The first line is the file name, which Rebuild uses as the root. Without a resolution unit only
// the name and type are returned, as no size can be computed.
std::vector<std::string> IPClientImageInfo::DescriptionLines(const ZImageDescription& d, int& displayUnit) {
    const size_t slash = d.m_sPath.find_last_of("\\/");
    std::vector<std::string> lines{slash == std::string::npos ? d.m_sPath : d.m_sPath.substr(slash + 1),
                                   FileTypeLine(d.m_sCreator, d.m_sFormat, d.m_sKind)};
    const PResolution& xr = d.m_xResolution;
    const PResolution& yr = d.m_yResolution;
    if (xr.GetUnit() == PUnit_None) return lines;
    // Rebuild passes m_nDisplayUnit by reference, so the first description with a resolution
    // settles the unit for itself, for those after it and for later rebuilds, until OnUnits sets
    // another.
    if (displayUnit == PUnit_None) displayUnit = xr.GetUnit();
    const LineTemplates& t = Templates();
    // Width and height are in the unit of their resolution: 8.5 inches at 300 per inch make 2550
    // pixels. For display in millimetres the page width becomes 215.9.
    const double pixelsWide = xr.GetValue() * d.m_dWidth, pixelsHigh = yr.GetValue() * d.m_dHeight;
    double w = pixelsWide, h = pixelsHigh;
    if (displayUnit != PUnit_Pixels) {
        w = PConvertLength(displayUnit, xr.GetUnit(), d.m_dWidth);
        h = PConvertLength(displayUnit, yr.GetUnit(), d.m_dHeight);
    }
    lines.push_back(FormatInserts(t.pageSize, {Number(w), Number(h), PUnitLongName(displayUnit)}));
    lines.push_back(FormatInserts(t.resolution, {Number(xr.GetValue(displayUnit)), Number(yr.GetValue(displayUnit)),
                                                 PUnitResolutionName(displayUnit)}));
    lines.push_back(FormatInserts(t.pixels, {Number(pixelsWide), Number(pixelsHigh)}));
    return lines;
}

void IPClientImageInfo::Rebuild() {
    m_tree.RemoveAll();
    if (!m_tree.GetSafeHwnd()) return;
    for (const ZImageDescription& d : m_descriptions) {
        if (d.m_sPath.empty()) continue;
        std::vector<std::string> lines = DescriptionLines(d, m_nDisplayUnit);
        HTREEITEM root = m_tree.AddLine(lines.front(), TVI_ROOT);
        for (size_t i = 1; i < lines.size(); ++i) m_tree.AddLine(lines[i], root);
    }
    // Comes after the lines are added, since a root without children cannot be expanded, and
    // before FitContent, whose height counts the lines under open roots.
    m_tree.ApplyFlags();
    FitContent();
}

void IPClientImageInfo::FitContent() {
    if (!m_tree.GetSafeHwnd()) return;
    if (CDC* dc = m_tree.GetDC()) {
        LayOutLines(*dc, false);
        m_tree.ReleaseDC(dc);
    }
}

namespace {

// A line and, when it is expanded, the lines under it counted the same way.
int CountRows(const CTreeCtrl& tree, HTREEITEM item) {
    // An open root with four closed lines under it counts 5, a closed one counts 1.
    int rows = 1;
    if (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            rows += CountRows(tree, child);
    return rows;
}

}  // namespace

// Measures the lines and, when draw is set, paints them too; FitContent uses it only to measure.
// The width comes from the items walked here, the height from all open lines counted from the
// roots, so scrolling does not change the height.
void IPClientImageInfo::LayOutLines(CDC& dc, bool draw) {
    if (!m_tree.GetSafeHwnd()) return;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    CPen pen(PS_SOLID, 0, face);
    CFont* oldFont = dc.SelectObject(&m_font);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.SetBkColor(face);
    int widest = 0, rowHeight = 0;
    for (HTREEITEM item = m_tree.GetFirstVisibleItem(); item; item = m_tree.GetNextVisibleItem(item)) {
        CRect label;
        if (!m_tree.GetItemRect(item, label, TRUE)) continue;
        if (draw) {
            // Over the control's selection frame of the empty label; before the text, whose
            // descenders can reach the row's last line.
            dc.MoveTo(label.left, label.top);
            dc.LineTo(label.right, label.top);
            dc.MoveTo(label.left, label.bottom - 1);
            dc.LineTo(label.right, label.bottom - 1);
        }
        if (const char* text = CTreeImageInfo::ItemText(m_tree.GetItemData(item))) {
            if (draw) dc.TextOut(label.left, label.top + 1, text);
            // label.left includes the indentation, so deeper lines need more width for the same
            // text.
            widest = std::max(widest, label.left + static_cast<int>(dc.GetTextExtent(text).cx));
        }
        rowHeight = label.Height();
    }
    // The old objects go back before the pen is destroyed, as GDI cannot delete a pen that is
    // still selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    int rows = 0;
    for (HTREEITEM root = m_tree.GetRootItem(); root; root = m_tree.GetNextSiblingItem(root))
        rows += CountRows(m_tree, root);
    // Six rows of 16 pixels give a height of 6 * 16 + 3 = 99; an empty tree gets 100 x 10.
    const int width = rows ? widest + 4 : 100, height = rows ? rowHeight * rows + 3 : 10;
    // This runs within each paint, so an unchanged size must stop here; resizing every time could
    // bring on another paint and never settle.
    if (width == m_nContentWidth && height == m_nContentHeight) return;
    m_nContentWidth = width;
    m_nContentHeight = height;
    SetPaletteSize(width, height);
    m_tree.MoveWindow(0, 0, width, height, FALSE);
}
