/*
 * Lets the user give the channels of a print job their type, cassette and print order, and choose
 * the colour space that decides which process inks have a row. Loading turns the "|" lists of the
 * job options into parallel member lists, with the four process inks first; BuildGrid makes a row
 * for each channel, and OnColorSpaceChange then takes out or puts back process rows. Rows count
 * from 1 below the header, so m_order[r - 1] belongs to row r. The grid holds display texts, and
 * SaveToDb translates them back, adds the hidden process inks again and writes lists in the same
 * channel order.
 */
#include "dialogs/CPagePrintSpotColors.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/base/SplitString.h"
#include "core/options/QBXOptsDb.h"
#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/win32_messagebox.h"
#include "printers/connections/CassetteTable.h"
#include "printers/models/VeltoEG.h"
#include "res/resource.h"
#include "widgets/FormattedText.h"

namespace {

// The names the options hold and the string-table texts the grid shows for them.
const struct {
    // The key used throughout the code; types and ink names are compared and stored under it,
    // while the grid cells carry the text of the ID beside it.
    const char* internal;
    UINT id;
} kTranslations[] = {
    {"Color name", 791}, {"Type", 792},      {"Cassette", 793}, {"Print order", 794}, {"Cyan", 163},
    {"Magenta", 165},    {"Yellow", 167},    {"Black", 169},    {"Process", 795},     {"As process", 796},
    {"Cut line", 873},   {"Trimweave", 889}, {"Spot", 797},     {"Unknown", 798},
};

// The order matters: an ink's index here is also its channel index in the loaded lists, so Black
// is channel 3 wherever a single process row is shown.
const char* const kProcessInks[] = {"Cyan", "Magenta", "Yellow", "Black"};
constexpr int kProcessCount = 4;
constexpr int kUnprinted = 1000;  // sorts the rows without a cassette of their own last

// Ignores case, so "CMYK" and "cmyk" in the options choose the same branch.
bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Compares with the internal names, not the display texts; -1 means the name is not a process ink.
int ProcessIndex(const std::string& name) {
    for (int i = 0; i < kProcessCount; ++i)
        if (Same(name, kProcessInks[i])) return i;
    return -1;
}

std::string Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text.GetString();
}

// The items of a "|" list; false when it does not split or has not count items (count < 0: any).
bool Items(const QBXOptsDb& db, const char* key, std::vector<std::string>& items, int count) {
    // A list of the wrong length still leaves its items behind, so callers must go by the result
    // and not by whether items is empty.
    items.clear();
    return SplitString(db.GetString(key, ""), items, "|") && (count < 0 || static_cast<int>(items.size()) == count);
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    JoinStrings(items, text, "|");
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPagePrintSpotColors, CPrintPropertyPage)
ON_CBN_SELCHANGE(IDC_COLOR_SPACE, OnColorSpaceChange)
ON_NOTIFY(GVN_ENDLABELEDIT, IDC_COLOR_GRID, OnGridEndEdit)
ON_BN_CLICKED(IDC_COLOR_CHECK_CARTRIDGES, OnCheckCartridges)
END_MESSAGE_MAP()

CPagePrintSpotColors::CPagePrintSpotColors(const Args& args, VeltoEG* printer)
    : CPrintPropertyPage(args, IDD_PRINT_COLOR), m_pPrinter(printer) {
    // Fills both directions of the translation at once. The loop ends at the first text that
    // cannot be loaded, and the names after it then have no display text.
    for (const auto& t : kTranslations) {
        CString display;
        if (!display.LoadString(t.id)) break;
        m_displayByName[t.internal] = display.GetString();
        m_nameByDisplay[display.GetString()] = t.internal;
    }
    // The colour space is held as its shown text, not as a code, so these four members are what
    // every later comparison of m_colorSpace relies on.
    m_text3Color.LoadString(757);
    m_text4Color.LoadString(758);
    m_textMono.LoadString(759);
    m_textSpotsOnly.LoadString(860);
    m_colorSpace = m_text3Color;
}

CPagePrintSpotColors::~CPagePrintSpotColors() = default;

// An empty result means the name has no translation; ReadChannelTable uses that to leave the names
// of spot inks as they are.
std::string CPagePrintSpotColors::Display(const std::string& internal) const {
    auto it = m_displayByName.find(internal);
    return it == m_displayByName.end() ? std::string() : it->second;
}

// A text without a translation comes back unchanged, so a spot ink's own name passes through to
// the stored table.
std::string CPagePrintSpotColors::Internal(const std::string& display) const {
    auto it = m_nameByDisplay.find(display);
    return it == m_nameByDisplay.end() ? display : it->second;
}

// Compares the cell with the translated type, ignoring case; internal must be one of the names in
// kTranslations.
bool CPagePrintSpotColors::IsType(int row, const char* internal) const {
    return Same(m_grid.GetItemText(row, kType).GetString(), Display(internal).c_str());
}

// Puts the number first so that atoi can read the ID back from the chosen text: 12 gives "12 " and
// the cassette's name. An ID without a name gives an empty string.
std::string CPagePrintSpotColors::CassetteChoice(int id) {
    const char* name = FindCassetteName(id);
    return name ? std::to_string(id) + " " + name : std::string();
}

std::vector<CString> CPagePrintSpotColors::CassetteChoices(int maxId) {
    std::vector<CString> choices;
    // Several table entries may share a cassette ID; the set lets an ID into the list at its first
    // entry and drops the repeats.
    std::set<int> listed;
    for (int i = 0; i < CassetteTableCount; ++i) {
        const int id = CassetteTable[i].cassetteId;
        if (id >= 1 && id <= maxId && listed.insert(id).second) choices.emplace_back(CassetteChoice(id).c_str());
    }
    return choices;
}

// Without a printer the limit is the constant of VeltoEG, so the range checks work in either case.
int CPagePrintSpotColors::MaxCassetteId() const {
    return m_pPrinter ? m_pPrinter->GetMaxCassetteId() : VeltoEG::kMaxCassetteId;
}

// The four results 0, 1, 3 and 4 differ for each colour space, which lets OnColorSpaceChange tell
// from the row count alone whether anything changes. A text that matches none of the three tests
// counts as four rows.
int CPagePrintSpotColors::ProcessRowsFor(const CString& colorSpace) const {
    if (colorSpace == m_textMono) return 1;
    if (colorSpace == m_textSpotsOnly) return 0;
    if (colorSpace == m_text3Color) return 3;
    return kProcessCount;
}

// --- Loading -------------------------------------------------------------------------------

bool CPagePrintSpotColors::LoadFromDb(QBXOptsDb* db) {
    CopyOptionsFrom(db, {"rasterColorSpace", "spots_only", "printing_reverse_colors"});
    CPrintPropertyPage::LoadFromDb(db);
    const QBXOptsDb& opts = *m_pJobOpts;
    // A missing psLevel counts as 3. Both flags must be set before ReadChannelTable runs, because
    // it uses them to choose and to correct the handlings.
    const int psLevel = m_pPrefs ? std::atoi(m_pPrefs->GetString("psLevel", "3")) : 3;
    m_bCutLineAllowed = m_bTrimweaveAllowed = m_pPrinter && m_pPrinter->SupportsCutPath() && psLevel >= 3;

    m_bSpotsOnly = opts.GetBool("spots_only");
    const std::string space = opts.GetString("rasterColorSpace", "");
    // The spots_only flag wins over rasterColorSpace. A space that is empty or not recognised
    // becomes three colours, which also covers the "cmy" that SaveToDb writes.
    if (m_bSpotsOnly) m_colorSpace = m_textSpotsOnly;
    else if (Same(space, "cmyk")) m_colorSpace = m_text4Color;
    else if (Same(space, "gray") || Same(space, "grey")) m_colorSpace = m_textMono;
    else m_colorSpace = m_text3Color;

    // The channel table is read once per page; a configuration loaded later brings none.
    if (m_inNames.empty() && !ReadChannelTable()) {
        // An empty m_inNames is the mark of a table not yet read; clearing it after a failure lets
        // the next load try again.
        m_inNames.clear();
        return false;
    }
    m_bReverse = opts.GetBool("printing_reverse_colors") ? 1 : 0;
    if (GetSafeHwnd()) {
        // The sheet may load the page after its window was made.
        if (m_grid.GetSafeHwnd() && m_grid.GetRowCount() == 0) BuildGrid();
        // The grid has to be built first: showing the members ends in OnColorSpaceChange, which
        // does nothing while the grid has no rows.
        UpdateData(FALSE);
    }
    return true;
}

// The names set the channel count, and every other list must match it. Names, cassette IDs and
// orders are required; output names, print counts and handlings may be absent, but fail the load
// when present with another length.
bool CPagePrintSpotColors::ReadChannelTable() {
    const QBXOptsDb& opts = *m_pJobOpts;
    if (!Items(opts, "chanInChannelName", m_inNames, -1)) return false;
    const int count = static_cast<int>(m_inNames.size());
    if (!Items(opts, "printing_ink_ids", m_ids, count) || !Items(opts, "output_channel_order", m_orders, count))
        return false;
    m_outNames.clear();
    if (*opts.GetString("chanOutChannelName", "") && !Items(opts, "chanOutChannelName", m_outNames, count))
        return false;
    m_bTwoPass = false;
    m_printCounts.clear();
    if (*opts.GetString("output_channel_print_count", "")) {
        if (!Items(opts, "output_channel_print_count", m_printCounts, count)) return false;
        // The first channel's count stands for the whole job.
        m_bTwoPass = std::atoi(m_printCounts[0].c_str()) == 2;
    }
    m_handlings.clear();
    if (*opts.GetString("chanHandling", "") && opts.Exists("output_channel_order")) {
        if (!Items(opts, "chanHandling", m_handlings, count)) return false;
        // "as-is" says no more than that the ink has its own cassette, so the position decides:
        // the first four channels are process inks and later ones are spots.
        for (int i = 0; i < count; ++i)
            if (m_handlings[static_cast<size_t>(i)] == "as-is")
                m_handlings[static_cast<size_t>(i)] = i < kProcessCount ? "Process" : "Spot";
    }

    if (count < kProcessCount) {
        // A table of fewer inks than the four process inks (named by its inks alone): the
        // process inks it lacks are there but not printed, so that every row has its ink.
        std::vector<size_t> slot(kProcessCount, SIZE_MAX);
        // Takes the names that are not process inks, and also a process ink named a second time,
        // since its slot is already filled.
        std::vector<size_t> spots;
        for (size_t i = 0; i < m_inNames.size(); ++i) {
            const int at = ProcessIndex(m_inNames[i]);
            if (at >= 0 && slot[static_cast<size_t>(at)] == SIZE_MAX) slot[static_cast<size_t>(at)] = i;
            else spots.push_back(i);
        }
        // Reorders one list to Cyan, Magenta, Yellow, Black and then the spots, with absent(p)
        // filling the gaps. For the names "Black|Gold", slot 3 is 0 and spots holds 1, so the IDs
        // "5|9" become -1, -1, -1, 5, 9. An empty optional list stays empty.
        auto rebuild = [&](std::vector<std::string>& list, auto absent) {
            if (list.empty()) return;
            std::vector<std::string> full;
            for (int p = 0; p < kProcessCount; ++p)
                full.push_back(slot[static_cast<size_t>(p)] == SIZE_MAX ? absent(p)
                                                                        : list[slot[static_cast<size_t>(p)]]);
            for (size_t s : spots) full.push_back(list[s]);
            list = std::move(full);
        };
        auto name = [](int p) { return std::string(kProcessInks[p]); };
        // -1 as an ID is shown as the "Unknown" text, and -1 as an order makes BuildGrid look for
        // a free number.
        auto none = [](int) { return std::string("-1"); };
        rebuild(m_inNames, name);
        rebuild(m_outNames, name);
        rebuild(m_ids, none);
        rebuild(m_orders, none);
        rebuild(m_handlings, [](int) { return std::string("Process"); });
        rebuild(m_printCounts, [this](int) { return std::string(m_bTwoPass ? "2" : "1"); });
    }
    m_nChannels = static_cast<int>(m_inNames.size());
    // Not negative, because a table of fewer than four channels has been filled up to at least
    // four above.
    m_nSpots = m_nChannels - kProcessCount;

    if (m_handlings.empty())
        for (int i = 0; i < m_nChannels; ++i) {
            // With no stored handling, a spot's type comes from its name: "contour" and
            // "trimweave" get their special types where the printer and PostScript level allow
            // them, and otherwise count as plain spots.
            const std::string& n = m_inNames[static_cast<size_t>(i)];
            m_handlings.push_back(i < kProcessCount                             ? "Process"
                                  : Same(n, "contour") && m_bCutLineAllowed     ? "Cut line"
                                  : Same(n, "trimweave") && m_bTrimweaveAllowed ? "Trimweave"
                                                                                : "Spot");
        }
    const bool ripped = Same(opts.GetString("printing_filetype", ""), "QPM");
    for (int i = 0; i < m_nChannels; ++i) {
        std::string& n = m_inNames[static_cast<size_t>(i)];
        // From this loop on, process ink names and all handlings are display texts, ready for the
        // cells; later comparisons with m_handlings must therefore go through Display.
        if (const std::string shown = Display(n); !shown.empty()) n = shown;
        std::string& h = m_handlings[static_cast<size_t>(i)];
        // A ripped raster keeps the handling it was ripped with.
        if (!ripped && ((h == "Cut line" && !m_bCutLineAllowed) || (h == "Trimweave" && !m_bTrimweaveAllowed)))
            h = "Spot";
        h = Display(h);
    }
    return true;
}

bool CPagePrintSpotColors::PrepareForConfig(QBXOptsDb* db) {
    // Takes the keys of the ink table out of db itself; a null db is accepted and counts as
    // success.
    if (db)
        for (const char* key :
             {"chanInChannelName", "chanInChannelNamePS", "input_channel_simulations", "printing_ink_ids",
              "output_channel_order", "chanOutChannelName", "chanHandling", "chanSimulation", "output_channel_count"})
            db->Remove(key);
    return true;
}

// --- The window ----------------------------------------------------------------------------

BOOL CPagePrintSpotColors::OnInitDialog() {
    if (CWnd* placeholder = GetDlgItem(IDC_COLOR_GRID)) {
        // The placeholder only marks the place. Its rectangle comes in screen coordinates and must
        // be made relative to the page before the grid is created there.
        CRect place;
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        // Destroyed before the grid is created, since the grid takes over the same control ID; the
        // message map receives the grid's end-of-edit notice under that ID.
        placeholder->DestroyWindow();
        m_grid.Create(place, this, IDC_COLOR_GRID, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER);
    }
    CPrintPropertyPage::OnInitDialog();
    m_btnCheckCartridges.SetColor(m_crBackground);
    m_btnCheckCartridges.SetBrush(static_cast<HBRUSH>(m_brBackground.GetSafeHandle()));
    // When the options come after the window, LoadFromDb builds the grid itself once it finds one
    // without rows.
    if (!m_bLoaded) return TRUE;
    // A second try at a table that could not be read; if it fails again the page stays without
    // data rows.
    if (m_inNames.empty() && !LoadFromDb(nullptr)) return TRUE;
    BuildGrid();
    return TRUE;
}

void CPagePrintSpotColors::BuildGrid() {
    m_grid.SetBkColor(m_crBackground);
    m_grid.SetFixedBkColor(m_crBackground);
    m_grid.SetListMode(FALSE);
    m_grid.EnableSelection(FALSE);
    m_grid.SetRowResize(FALSE);
    m_grid.SetColumnResize(FALSE);
    m_grid.EnableTitleTips(TRUE);

    m_grid.SetColumnCount(4);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetRowCount(1);
    const char* headers[] = {"Color name", "Type", "Cassette", "Print order"};
    for (int c = 0; c < 4; ++c) {
        m_grid.SetItemText(0, c, Display(headers[c]).c_str());
        m_grid.SetItemFormat(0, c, DT_VCENTER | DT_SINGLELINE);
    }
    // Every channel gets a row here, all four process inks included, whatever the colour space.
    // The call of OnColorSpaceChange near the end removes the rows that are not wanted.
    m_grid.SetRowCount(m_nChannels + 1);
    m_grid.SetFixedRowCount(1);

    m_processNames.clear();
    for (const char* ink : kProcessInks) m_processNames.emplace_back(Display(ink).c_str());
    m_typeChoices = {Display("As process").c_str(), Display("Spot").c_str()};
    if (m_bCutLineAllowed) m_typeChoices.emplace_back(Display("Cut line").c_str());
    if (m_bTrimweaveAllowed) m_typeChoices.emplace_back(Display("Trimweave").c_str());
    m_orderChoices.clear();
    for (int i = 1; i <= m_nChannels; ++i) m_orderChoices.emplace_back(std::to_string(i).c_str());
    COstrelGridCell::Attributes name, type, id, order;
    name.kind = COstrelGridCell::Attributes::kDropDownCombo;
    name.choices = m_processNames;
    type.kind = COstrelGridCell::Attributes::kDropDownList;
    type.choices = m_typeChoices;
    // A typed cassette ID, or one of the known cassettes chosen from the list.
    id.kind = COstrelGridCell::Attributes::kDropDownCombo;
    id.choices = CassetteChoices(MaxCassetteId());
    id.minimum = 1;
    id.maximum = MaxCassetteId();
    order.kind = COstrelGridCell::Attributes::kDropDownList;
    order.choices = m_orderChoices;
    m_grid.SetColumnAttributes(kName, name);
    m_grid.SetColumnAttributes(kType, type);
    m_grid.SetColumnAttributes(kId, id);
    m_grid.SetColumnAttributes(kOrder, order);

    m_order.assign(static_cast<size_t>(m_nChannels), -1);
    for (int i = 0; i < m_nChannels; ++i) {
        const int row = i + 1;
        const std::string& n = m_inNames[static_cast<size_t>(i)];
        const int process = ProcessIndex(n);
        m_grid.SetItemText(row, kName, process >= 0 && n == kProcessInks[process] ? Display(n).c_str() : n.c_str());
        m_grid.SetItemText(row, kType, m_handlings[static_cast<size_t>(i)].c_str());
        // The first four rows are process inks, whose type is fixed.
        SetReadOnly(row, kType, row <= kProcessCount);
        ShowId(row, i);
        if (i >= kProcessCount) {
            // Only a spot has a cassette and print order of its own to edit; the other types lock
            // both cells. OnGridEndEdit applies the same rule when the type changes.
            const bool spot = m_handlings[static_cast<size_t>(i)] == Display("Spot");
            SetReadOnly(row, kId, !spot);
            SetReadOnly(row, kOrder, !spot);
        }
        m_order[static_cast<size_t>(i)] = std::atoi(m_orders[static_cast<size_t>(i)].c_str());
    }
    // Channels without an order take the lowest numbers no other channel holds.
    int candidate = 1;
    // The search covers numbers given out in this same loop, so none is given twice: orders 2, -1,
    // -1, 5 become 2, 1, 3, 5.
    for (int& o : m_order) {
        if (o != -1) continue;
        while (std::find(m_order.begin(), m_order.end(), candidate) != m_order.end()) ++candidate;
        o = candidate++;
    }
    ShowOrders();
    m_grid.AutoSize();
    m_grid.ExpandColumnsToFit();

    m_colorSpaceCombo.ResetContent();
    for (const CString* text : {&m_text3Color, &m_text4Color, &m_textMono}) m_colorSpaceCombo.AddString(*text);
    if (m_bOfferSpotsOnly) m_colorSpaceCombo.AddString(m_textSpotsOnly);
    // A colour space the list does not offer, such as spots only when that is not on offer, falls
    // back to three colours. OnColorSpaceChange then reads the selection back into m_colorSpace.
    if (m_colorSpaceCombo.SelectString(-1, m_colorSpace) < 0) m_colorSpaceCombo.SelectString(-1, m_text3Color);
    OnColorSpaceChange();
    if (Same(m_pJobOpts->GetString("printing_filetype", ""), "QPM")) {
        // A ripped raster's inks are what they were ripped as.
        m_grid.SetFixedColumnCount(2);
        m_colorSpaceCombo.EnableWindow(FALSE);
    }
    m_bTwoPass = false;
}

BOOL CPagePrintSpotColors::OnSetActive() {
    CPrintPropertySheet* sheet = GetPrintSheet();
    // The button needs a sheet, a printer and a printer that can report its status; lacking one of
    // them disables it.
    m_btnCheckCartridges.EnableWindow(sheet && sheet->m_pPrinter && sheet->m_pPrinter->CanQueryStatus());
    return TRUE;
}

void CPagePrintSpotColors::DoDataExchange(CDataExchange* dx) {
    CPrintPropertyPage::DoDataExchange(dx);
    // The combo box must be attached before the call below, because OnColorSpaceChange returns
    // early while it has no window.
    DDX_Control(dx, IDC_COLOR_SPACE, m_colorSpaceCombo);
    DDX_CBString(dx, IDC_COLOR_SPACE, m_colorSpace);
    DDX_Check(dx, IDC_COLOR_REVERSE, m_bReverse);
    // On the way to the screen the rows must follow the colour space just selected; on the way
    // back the grid is left alone.
    if (!dx->m_bSaveAndValidate) OnColorSpaceChange();
    DDX_Control(dx, IDC_COLOR_CHECK_CARTRIDGES, m_btnCheckCartridges);
}

void CPagePrintSpotColors::OnCheckCartridges() {
    if (CPrintPropertySheet* sheet = GetPrintSheet()) sheet->CheckPrinter();
}

void CPagePrintSpotColors::SetReadOnly(int row, int column, bool readOnly) {
    const UINT state = m_grid.GetItemState(row, column);
    // Changes the one bit and keeps the cell's other state flags.
    m_grid.SetItemState(row, column, readOnly ? state | GVIS_READONLY : state & ~GVIS_READONLY);
}

void CPagePrintSpotColors::ShowId(int row, int channel) {
    const std::string& id = m_ids[static_cast<size_t>(channel)];
    // SaveToDb makes the reverse change, from the "Unknown" text to -1.
    m_grid.SetItemText(row, kId, std::atoi(id.c_str()) == -1 ? Display("Unknown").c_str() : id.c_str());
}

void CPagePrintSpotColors::ShowOrders() {
    for (size_t r = 0; r < m_order.size(); ++r)
        m_grid.SetItemText(static_cast<int>(r) + 1, kOrder, std::to_string(m_order[r]).c_str());
}

void CPagePrintSpotColors::NormaliseOrders(std::vector<int>& orders, bool skipUnprinted) {
    // rows remembers where each sorted value came from, so that the results can go back to their
    // own places.
    std::vector<size_t> rows(orders.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    std::vector<int> values = orders;
    // A bubble sort that swaps only strictly smaller values keeps equal orders in row order.
    for (size_t pass = 0; pass + 1 < values.size(); ++pass)
        for (size_t i = 0; i + 1 < values.size() - pass; ++i)
            if (values[i + 1] < values[i]) {
                std::swap(values[i], values[i + 1]);
                std::swap(rows[i], rows[i + 1]);
            }
    // With skipUnprinted the leading -1 entries keep their value and the numbering begins after
    // them.
    size_t first = 0;
    if (skipUnprinted)
        while (first < values.size() && values[first] == -1) ++first;
    if (first < values.size()) {
        // Closes gaps by lowering values, never raising them: orders 3, 7, 3 sort to 3, 3, 7,
        // become 1, 2, 3 and go back as 1, 3, 2. Equal values can stay equal, as 1, 1, 5 gives 1,
        // 1, 2.
        values[first] = std::min(values[first], 1);
        for (size_t i = first + 1; i < values.size(); ++i) values[i] = std::min(values[i], values[i - 1] + 1);
    }
    for (size_t i = 0; i < values.size(); ++i) orders[rows[i]] = values[i];
}

void CPagePrintSpotColors::OnColorSpaceChange() {
    if (DataRows() <= 0 || !m_colorSpaceCombo.GetSafeHwnd()) return;
    // Taken before any row is inserted or deleted; the spots' old places in m_order are found from
    // it.
    const int shown = ShownProcessRows();
    CString text;
    if (int at = m_colorSpaceCombo.GetCurSel(); at >= 0) m_colorSpaceCombo.GetLBText(at, text);
    m_colorSpace = text;
    const int wanted = ProcessRowsFor(text);
    m_bSpotsOnly = wanted == 0;
    // Leaves the orders as the user set them when the rows already fit the colour space.
    if (wanted == shown) return;

    m_orderChoices.clear();
    for (int i = 1; i <= wanted + m_nSpots; ++i) m_orderChoices.emplace_back(std::to_string(i).c_str());
    COstrelGridCell::Attributes order;
    order.kind = COstrelGridCell::Attributes::kDropDownList;
    order.choices = m_orderChoices;
    m_grid.SetColumnAttributes(kOrder, order);

    // The process entries start as -1 and are filled in below. The spots keep their orders but
    // move with the rows: from three to four colours, the first spot goes from index 3 to index 4.
    std::vector<int> orders(static_cast<size_t>(wanted + m_nSpots), -1);
    for (int k = 0; k < m_nSpots; ++k)
        orders[static_cast<size_t>(wanted + k)] = m_order[static_cast<size_t>(shown + k)];

    // The process rows shown go from one colour space's to the other's.
    auto insert = [this](int ink, int row) { m_grid.InsertRow(Display(kProcessInks[ink]).c_str(), row); };
    auto insertCmy = [&] {
        for (int i = 0; i < 3; ++i) insert(i, i + 1);
    };
    switch (shown) {
    case 0:
        // Black goes in first at row 1; for four colours the three inserts that follow push it
        // down to row 4.
        if (wanted == 1 || wanted == 4) insert(3, 1);
        if (wanted >= 3) insertCmy();
        break;
    case 1:
        // The single row shown is Black. It goes for three colours or spots only, and for four
        // colours it stays and is pushed down to row 4.
        if (wanted == 3 || wanted == 0) m_grid.DeleteRow(1);
        if (wanted >= 3) insertCmy();
        break;
    case 3:
        // Rows are deleted from the bottom up, so the numbers of those still to go do not shift.
        if (wanted <= 1)
            for (int r : {3, 2, 1}) m_grid.DeleteRow(r);
        if (wanted == 1) insert(3, 1);
        if (wanted == 4) insert(3, 4);
        break;
    default:
        // Black in row 4 goes before the others; for one colour it stays and moves up to row 1
        // once the three above it are gone.
        if (wanted == 3 || wanted == 0) m_grid.DeleteRow(4);
        if (wanted <= 1)
            for (int r : {3, 2, 1}) m_grid.DeleteRow(r);
        break;
    }
    for (int r = 1; r <= wanted; ++r) {
        // A single process row is Black, channel 3; otherwise row and channel run in step.
        // Cassette and order come from the loaded table again, so edits made to process rows
        // before the switch are not kept.
        const int channel = wanted == 1 ? 3 : r - 1;
        m_grid.SetItemText(r, kType, Display("Process").c_str());
        SetReadOnly(r, kType, true);
        ShowId(r, channel);
        orders[static_cast<size_t>(r - 1)] = std::atoi(m_orders[static_cast<size_t>(channel)].c_str());
    }
    // Spots print after the process inks.
    int highestProcess = -1, lowestSpot = 100;
    for (int r = 0; r < wanted; ++r) highestProcess = std::max(highestProcess, orders[static_cast<size_t>(r)]);
    // A spot without an order must not count as the lowest; 100 is the starting value when no spot
    // has one.
    for (int k = 0; k < m_nSpots; ++k)
        if (const int o = orders[static_cast<size_t>(wanted + k)]; o != -1) lowestSpot = std::min(lowestSpot, o);
    // Moves all spots by the same amount and so keeps their sequence: with process inks up to 4
    // and spots at 3 and 5, the shift is 4 - 3 + 1 = 2 and they become 5 and 7.
    if (lowestSpot <= highestProcess)
        for (int k = 0; k < m_nSpots; ++k) orders[static_cast<size_t>(wanted + k)] += highestProcess - lowestSpot + 1;
    // Numbers freed by rows that went are taken up: spots at 5 and 6 become 1 and 2 when only
    // spots remain.
    NormaliseOrders(orders, true);
    m_order = orders;
    ShowOrders();
    m_grid.AutoSizeRows();
    m_grid.Refresh();
}

void CPagePrintSpotColors::Refuse(const std::string& text, int row, int column) {
    MessageBoxA(GetSafeHwnd(), text.c_str(), Text(800).c_str(), MB_OK);
    // Puts the user on the cell at fault; its text is left as typed.
    m_grid.SetFocusCell(row, column);
}

void CPagePrintSpotColors::OnGridEndEdit(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* item = reinterpret_cast<const NM_GRIDVIEW*>(header);
    const int row = item->iRow, column = item->iColumn;
    // Ending an edit without a change needs no checks and must not disturb the orders.
    if (!m_grid.GetModified(row, column)) return;
    const std::string text = m_grid.GetItemText(row, column).GetString();
    if (column == kType && row > ShownProcessRows()) {
        const bool spot = IsType(row, "Spot");
        SetReadOnly(row, kId, !spot);
        SetReadOnly(row, kOrder, !spot);
    } else if (column == kId) {
        // Reads the number at the front, so a plain ID and a choice from the list both work; other
        // text gives 0 and is refused below.
        const int id = std::atoi(text.c_str());
        // A cassette chosen from the list keeps its ID alone.
        if (id >= 1 && text != std::to_string(id) && text == CassetteChoice(id))
            m_grid.SetItemText(row, column, std::to_string(id).c_str());
        if (id < 1 || id > MaxCassetteId()) {
            std::string message = Text(862);
            const std::string most = std::to_string(MaxCassetteId());
            // The string-table text carries a FormatMessage-style placeholder of five characters,
            // which is replaced by hand.
            if (size_t at = message.find("%1!d!"); at != std::string::npos) message.replace(at, 5, most);
            Refuse(message, row, column);
        }
    } else if (column == kOrder && !text.empty() && row - 1 < static_cast<int>(m_order.size())) {
        // Swaps rather than overwrites: if this row has 2 and another has 5, choosing 5 here gives
        // the other row 2, so that the two do not share a number.
        const int wanted = std::atoi(text.c_str());
        const int old = m_order[static_cast<size_t>(row - 1)];
        auto holder = std::find(m_order.begin(), m_order.end(), wanted);
        if (holder != m_order.end()) {
            *holder = old;
            m_grid.SetItemText(static_cast<int>(holder - m_order.begin()) + 1, kOrder, std::to_string(old).c_str());
            m_order[static_cast<size_t>(row - 1)] = wanted;
        }
    }
}

// --- Checking and storing ------------------------------------------------------------------

bool CPagePrintSpotColors::Validate() {
    // Without a window, or while the sheet is still loading, nothing has been entered that needs
    // checking.
    if (!GetSafeHwnd() || IsSheetLoading()) return true;
    m_grid.SetFocus();
    if (m_colorSpace == m_textSpotsOnly) {
        bool anySpot = false;
        // With spots only there are no process rows, so the spots begin at row 1. At least one
        // must be of type "Spot", or the job would have no ink to print.
        for (int r = 1; r <= m_nSpots && r <= DataRows(); ++r) anySpot = anySpot || IsType(r, "Spot");
        if (!anySpot) {
            const std::string asProcess = Display("As process");
            MessageBoxA(GetSafeHwnd(),
                        FormattedText::Format(
                            Text(861), {m_textSpotsOnly.GetString(), asProcess.c_str(), nullptr, nullptr, nullptr})
                            .c_str(),
                        Text(800).c_str(), MB_OK);
            return false;
        }
    }
    int cutLines = 0;
    for (int r = 1; r <= DataRows(); ++r) {
        // Only spots need a valid cassette here; process rows may show "Unknown" and still pass.
        if (IsType(r, "Spot")) {
            const std::string id = m_grid.GetItemText(r, kId).GetString();
            // Tested before the number is read, so that an unknown cassette gets its own message
            // and not the one about the range.
            if (id == Display("Unknown")) {
                Refuse(Text(802), r, kId);
                return false;
            }
            const int value = std::atoi(id.c_str());
            if (value < 1 || value > MaxCassetteId()) {
                std::string message = Text(862);
                if (size_t at = message.find("%1!d!"); at != std::string::npos)
                    message.replace(at, 5, std::to_string(MaxCassetteId()));
                Refuse(message, r, kId);
                return false;
            }
        }
        // One cut line is allowed; the second one found is refused at its own row.
        if (IsType(r, "Cut line") && ++cutLines == 2) {
            Refuse(Text(874), r, kType);
            return false;
        }
    }
    return true;
}

bool CPagePrintSpotColors::SaveToDb() {
    // The colour space and the reverse setting must come from the controls first, since Validate
    // and the choice of space below use the members.
    if (GetSafeHwnd() && !UpdateData(TRUE)) return false;
    if (!Validate()) return false;
    QBXOptsDb* opts = m_pJobOpts;
    // Spots only is stored as "multiink", but LoadFromDb recognises it by the spots_only flag
    // written along with it.
    const char* space = m_colorSpace == m_text4Color      ? "cmyk"
                        : m_colorSpace == m_textMono      ? "gray"
                        : m_colorSpace == m_textSpotsOnly ? "multiink"
                                                          : "cmy";
    if (DataRows() <= 0) {
        // A page never shown has no grid: the channel table stays as the job has it.
        SetStringOption(opts, "rasterColorSpace", space);
        SetBoolOption(opts, "spots_only", m_colorSpace == m_textSpotsOnly);
        SetBoolOption(opts, "printing_reverse_colors", m_bReverse);
        return true;
    }

    const int rows = DataRows();
    std::vector<int> orders(static_cast<size_t>(rows));
    // Rows printed by no cassette of their own get 1000, so they sort last and leave no gap: 1, 3,
    // a cut line and 4 become 1, 2, 4 and 3, and the cut line's 4 is then stored as -1.
    for (int r = 1; r <= rows; ++r)
        orders[static_cast<size_t>(r - 1)] = IsType(r, "Process") || IsType(r, "Spot")
                                                 ? std::atoi(m_grid.GetItemText(r, kOrder).GetString())
                                                 : kUnprinted;
    NormaliseOrders(orders, false);

    // Five lists in step, one entry per channel; anything added to one must be added to the others
    // at the same place.
    std::vector<std::string> names, handlings, ids, outOrders, counts;
    const std::string passes = m_bTwoPass ? "2" : "1";
    bool hasSpots = false;
    for (int r = 1; r <= rows; ++r) {
        const bool own = IsType(r, "Process") || IsType(r, "Spot");
        names.push_back(Internal(m_grid.GetItemText(r, kName).GetString()));
        handlings.push_back(own ? "as-is" : Internal(m_grid.GetItemText(r, kType).GetString()));
        outOrders.push_back(own ? std::to_string(orders[static_cast<size_t>(r - 1)]) : "-1");
        const std::string id = m_grid.GetItemText(r, kId).GetString();
        ids.push_back(id == Display("Unknown") ? "-1" : id);
        counts.push_back(passes);
        // The spots are the last m_nSpots rows, so a row with its own cassette there is a spot
        // that really prints.
        if (own && r > rows - m_nSpots) hasSpots = true;
    }
    // The process inks the colour space hides are in the table, printed by no cassette.
    const int shown = ShownProcessRows();
    // Inserts at the same index in all five lists, which keeps names, IDs and orders lined up.
    auto hidden = [&](size_t at, int ink) {
        names.insert(names.begin() + static_cast<long>(at), kProcessInks[ink]);
        handlings.insert(handlings.begin() + static_cast<long>(at), "as-is");
        outOrders.insert(outOrders.begin() + static_cast<long>(at), "-1");
        ids.insert(ids.begin() + static_cast<long>(at), "-1");
        counts.insert(counts.begin() + static_cast<long>(at), passes);
    };
    // Three colours lack only Black, which goes in at index 3. One colour lacks the first three
    // inks, and putting them at 0, 1 and 2 moves Black to index 3; spots only lacks all four.
    if (shown == 3) hidden(3, 3);
    else if (shown <= 1)
        for (int ink = 0; ink < kProcessCount - shown; ++ink) hidden(static_cast<size_t>(ink), ink);

    SetStringOption(opts, "chanOutChannelName", Join(names).c_str());
    SetStringOption(opts, "chanHandling", Join(handlings).c_str());
    const std::string simulation = opts->GetString("input_channel_simulations", "");
    SetStringOption(opts, "chanSimulation", simulation.c_str());
    SetBoolOption(opts, "chanConvertHasSpots", hasSpots);
    SetStringOption(opts, "printing_ink_ids", Join(ids).c_str());
    SetStringOption(opts, "output_channel_order", Join(outOrders).c_str());
    SetStringOption(opts, "output_channel_print_count", Join(counts).c_str());
    SetStringOption(opts, "rasterColorSpace", space);
    SetBoolOption(opts, "spots_only", m_bSpotsOnly);

    // Counts the channels that print; hidden inks, cut lines and other rows with order -1 take up
    // no cassette.
    long cassettes = 0;
    for (size_t i = 0; i < outOrders.size(); ++i)
        if (outOrders[i] != "-1" && handlings[i] != Display("As process")) ++cassettes;
    // The limit is enforced only while the page is on screen and the sheet has finished loading.
    if (GetSafeHwnd() && !IsSheetLoading() && cassettes > kMaxCassettes) {
        MessageBoxA(GetSafeHwnd(), Text(859).c_str(), "", MB_ICONWARNING);
        return false;
    }
    SetLongOption(opts, "output_channel_count", cassettes);
    SetBoolOption(opts, "printing_reverse_colors", m_bReverse);
    return true;
}
