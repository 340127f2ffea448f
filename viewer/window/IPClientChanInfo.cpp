/*
 * Keeps one row for each named channel of the shown image: a child check box, the name and the
 * last reported value. Calls arrive through m_status, which forwards them here: OnChannels builds
 * the list, creates the check boxes and computes the column edges, then OnChannelValue fills in
 * values by position in that list, so the list must come first. Neither draws; they invalidate,
 * and OnPaint writes the stored state through Rows and ValueText. In the other direction, OnCheck
 * reads a clicked box and passes its state on through m_status.
 */
#include "viewer/window/IPClientChanInfo.h"

#include <algorithm>
#include <cstdio>

#include "core/base/StringResource.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/WindowStyles.h"

namespace {

struct ChanTexts {
    std::string noValue, values, percent;
};

// Loaded by the first palette; when one text is missing, all three are the built-in ones.
const ChanTexts& Texts() {
    static const ChanTexts texts = [] {
        if (HasStringText(224) && HasStringText(227) && HasStringText(228))
            return ChanTexts{LoadStringText(224), LoadStringText(227), LoadStringText(228)};
        return ChanTexts{"  n/a", "&Values", "&Percentages"};
    }();
    return texts;
}

constexpr int kRowHeight = 16;
constexpr int kTop = 5;

}  // namespace

// The two menu commands, 200 and 201, also lie inside the range 100 to 1100. MFC takes the first
// entry that matches, so they must stay ahead of the range or OnCheck would receive them.
BEGIN_MESSAGE_MAP(IPClientChanInfo, IPClientWnd)
ON_COMMAND(IPClientChanInfo::kValuesCommand, OnValues)
ON_COMMAND(IPClientChanInfo::kPercentCommand, OnPercent)
ON_COMMAND_RANGE(100, 1100, OnCheck)
ON_WM_CONTEXTMENU()
ON_WM_RBUTTONUP()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

IPClientChanInfo::IPClientChanInfo(ZoomerStatusMgr* manager) : IPClientWnd(223, manager), m_status(this, manager) {
    Texts();
}

void IPClientChanInfo::OnChannels(const std::vector<ZChannel>* channels) {
    m_nNameWidth = 6;
    CDC* dc = GetSafeHwnd() ? GetDC() : nullptr;
    int named = 0;
    if (!channels || channels->empty()) {
        m_channels.clear();
    } else {
        const size_t count = std::min(channels->size(), static_cast<size_t>(kMaxChannels));
        m_channels.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const ZChannel& in = (*channels)[i];
            IPChannel& entry = m_channels[i];
            const int y = kTop + kRowHeight * static_cast<int>(i);
            if (!in.m_sName.empty()) {
                // Assigns only the ZChannel part, so a check box already made for this position
                // survives the new list. The value returns to "no value" and the box to unchecked
                // until OnChannelValue reports again.
                static_cast<ZChannel&>(entry) = in;
                entry.m_nValue = kZoomerNoPosition;
                entry.m_bShown = false;
                // The place and the id depend only on the position, so an existing box fits
                // whatever channel now stands there. The third channel, i = 2, has y = 5 + 16 * 2
                // = 37 and id 102.
                if (!entry.m_pCheck || !entry.m_pCheck->GetSafeHwnd()) {
                    entry.m_pCheck = std::make_shared<CButton>();
                    entry.m_pCheck->Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                                           CRect(m_nLeftMargin, y, m_nLeftMargin + m_nCheckWidth, y + kRowHeight), this,
                                           kFirstCheckId + static_cast<UINT>(i));
                }
                ++named;
            } else if (entry.m_pCheck && entry.m_pCheck->GetSafeHwnd()) {
                entry.m_pCheck->DestroyWindow();
            }
            if (dc)
                m_nNameWidth = std::max(m_nNameWidth, static_cast<int>(dc->GetTextExtent(entry.m_sName.c_str()).cx));
        }
    }
    m_nNameWidth += 6;
    // With a widest name of 40 pixels the name width is 46, the name edge 46 + 5 + 16 = 67, the
    // value edge 99 and the unit starts at 102; the palette is then 116 wide with percentages, 104
    // without.
    m_nNameEdge = m_nNameWidth + m_nLeftMargin + m_nCheckWidth;
    m_nValueEdge = m_nNameEdge + m_nValueWidth;
    m_nUnitX = m_nValueEdge + 3;
    if (named > 0) SetPaletteSize(m_nValueEdge + (m_nDisplayMode == kPercent ? 17 : 5), kRowHeight * named + 10);
    else SetPaletteSize(100, 10);
    if (dc) ReleaseDC(dc);
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void IPClientChanInfo::OnChannelValue(int channel, int value, int shown) {
    // Only positions of the list last received mean anything.
    if (channel < 0 || channel >= static_cast<int>(m_channels.size())) return;
    m_channels[channel].m_nValue = value;
    m_channels[channel].m_bShown = shown != 0;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

std::string IPClientChanInfo::ValueText(const IPChannel& channel) const {
    if (channel.m_nValue == kZoomerNoPosition) return Texts().noValue;
    int number = channel.m_nValue;
    if (m_nDisplayMode == kPercent) {
        // A channel without a range has no share of it.
        const double range = static_cast<double>(channel.m_nMax) - channel.m_nMin;
        // The added 0.5 rounds to the nearest whole percent for values from m_nMin up: 128 in a
        // range of 0 to 255 gives 50.196 + 0.5, cut to 50.
        number = range == 0 ? 0 : static_cast<int>((channel.m_nValue - channel.m_nMin) / range * 100 + 0.5);
    }
    char text[32];
    std::snprintf(text, sizeof text, "     %d", number);
    return text;
}

std::vector<IPClientChanInfo::Row> IPClientChanInfo::Rows() const {
    std::vector<Row> rows;
    int y = kTop;
    for (const IPChannel& entry : m_channels) {
        if (entry.m_pCheck && entry.m_pCheck->GetSafeHwnd())
            rows.push_back({y, entry.m_sName + " :", ValueText(entry), m_nDisplayMode == kPercent ? "%   " : "    "});
        // Advances past channels without a check box too, because OnChannels places each box by
        // its position in the list; otherwise later texts would slip away from their boxes.
        y += kRowHeight;
    }
    return rows;
}

void IPClientChanInfo::OnPaint() {
    CPaintDC dc(this);
    dc.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    CFont* old = dc.SelectObject(&m_font);
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i].m_pCheck && m_channels[i].m_pCheck->GetSafeHwnd())
            m_channels[i].m_pCheck->SetCheck(m_channels[i].m_bShown ? BST_CHECKED : BST_UNCHECKED);
    for (const Row& row : Rows()) {
        // Values go before labels: the leading spaces of a value are painted as well and could
        // cover the end of a label.
        TextRightAt(dc, m_nValueEdge, row.y, row.value.c_str());
        TextRightAt(dc, m_nNameEdge, row.y, row.label.c_str());
        dc.TextOut(m_nUnitX, row.y, row.unit);
    }
    dc.SelectObject(old);
}

BOOL IPClientChanInfo::OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(r);
    dc->FillSolidRect(r, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void IPClientChanInfo::OnCheck(UINT id) {
    const size_t i = id - kFirstCheckId;
    if (i >= m_channels.size()) return;
    IPChannel& entry = m_channels[i];
    if (!entry.m_pCheck || !entry.m_pCheck->GetSafeHwnd()) {
        entry.m_bShown = false;
        return;
    }
    // An auto check box has already toggled itself when its click arrives, so this reads the new
    // state.
    entry.m_bShown = entry.m_pCheck->GetCheck() != 0;
    m_status.SetChannelValue(static_cast<int>(i), entry.m_nValue, entry.m_bShown);
}

void IPClientChanInfo::SetDisplayMode(int mode) {
    if (mode == m_nDisplayMode) return;
    m_nDisplayMode = mode;
    // No erase is needed for the unit: in values mode Rows supplies spaces, which paint over the
    // percent sign.
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void IPClientChanInfo::OnContextMenu(CWnd*, CPoint point) {
    CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    menu.AppendMenu(MF_STRING | (m_nDisplayMode == kValues ? MF_CHECKED : 0u), kValuesCommand, Texts().values.c_str());
    menu.AppendMenu(MF_STRING | (m_nDisplayMode == kPercent ? MF_CHECKED : 0u), kPercentCommand,
                    Texts().percent.c_str());
    // The point is in screen coordinates, as TrackPopupMenu expects. The choice comes back to this
    // window as a command and ends in OnValues or OnPercent.
    menu.TrackPopupMenu(TPM_LEFTBUTTON, point.x, point.y, this);
}
