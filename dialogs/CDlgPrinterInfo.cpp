/*
 * Lists the USB ports and the network printers that have numeric addresses, and shows what the
 * selected one reports. Initialization builds the grid, fills the list, picks a start entry and
 * then calls the handler that a user's own selection runs. That handler restarts the clock in
 * m_readingSince and queries the printer. The result fills the fields and grid, blanks them, or
 * starts a timer that repeats the query. The list lookup, the queries and the messages button
 * share m_errors, which each query clears first.
 */
#include "dialogs/CDlgPrinterInfo.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/options/QBXOptsDb.h"
#include "core/units/UnitRegistry.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/MessageBoxes.h"
#include "printers/connections/VeltoPrinter.h"
#include "printers/connections/VeltoUSBPrinter.h"
#include "printing/PluginManager.h"
#include "printing/PluginPrint.h"

namespace {

// The state bits 2 to 7, lowest first.
constexpr const char* kFaults[] = {"End Of Ribbon",  "End Of Button", "No Button",
                                   "Invalid Button", "No Ribbon",     "Ribbon Broken"};
// Indexed by the code GetPrinterStatus returns, so the order must follow the PrinterStatus
// constants.
constexpr const char* kStatusTexts[] = {"Unknown", "Invalid printer", "Not implemented", "Offline", "Online"};
constexpr const char* kHeadings[] = {"Slot", "State", "ID", "Color", "Ribbon left"};
constexpr const char* kReading = "Reading...";
constexpr UINT_PTR kReadingTimer = 1;
constexpr UINT kReadingTickMs = 250;
constexpr auto kReadingBound = std::chrono::seconds(30);

bool IsDottedAddress(const std::string& name) {
    int a, b, c, d;
    // The first character must be a digit because %d would also accept leading blanks or a sign.
    // All four numbers must convert: "1.2.3" yields three and is refused.
    return !name.empty() && name[0] >= '0' && name[0] <= '9' &&
           std::sscanf(name.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d) == 4;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPrinterInfo, CDialogEx)
ON_CBN_SELCHANGE(CDlgPrinterInfo::kPrinter, OnSelchangePrinter)
ON_BN_CLICKED(CDlgPrinterInfo::kMessages, OnErrorMessages)
ON_WM_TIMER()
END_MESSAGE_MAP()

const char* CDlgPrinterInfo::GetChannelName(int channel) {
    constexpr const char* kNames[] = {"Read (0)", "Query (1)", "Status (2)", "Write (3)"};
    return channel >= 0 && channel < static_cast<int>(std::size(kNames)) ? kNames[channel] : "(unknown)";
}

const char* CDlgPrinterInfo::SlotStateText(int state) {
    // The tests run from strongest to weakest: 0 is an empty slot, bit 1 overrides the faults,
    // then the lowest fault bit wins. 0x41 has bit 6 set and gives kFaults[4], "No Ribbon"; 0x0C
    // has bits 2 and 3 and reports just "End Of Ribbon"; 0x01 falls through to "Present".
    if (state == 0) return "Empty";
    if (state & 0x2) return "Unknown";
    for (int bit = 2; bit <= 7; ++bit)
        if (state & (1 << bit)) return kFaults[bit - 2];
    return (state & 0xFF00) ? "Unknown" : "Present";
}

std::string CDlgPrinterInfo::FormatRibbonLength(const Ostrel::Quantity& length, bool metric) {
    // The limit is measured in inches for both systems, so the metric text changes from
    // millimetres to metres at 2540 mm.
    const bool small = length.ValueIn(Ostrel::Unit_Inch, Ostrel::Unit_None) < 100;
    const Ostrel::UnitPair shown(metric ? (small ? Ostrel::Unit_Millimeter : Ostrel::Unit_Meter)
                                        : (small ? Ostrel::Unit_Inch : Ostrel::Unit_Foot),
                                 Ostrel::Unit_None);
    std::string text = length.Format(shown, 1, true);
    if (!metric) text += " (" + length.ToString(true) + ")";
    return text;
}

void CDlgPrinterInfo::DoDataExchange(CDataExchange* dx) {
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kPrinter, m_printer);
}

BOOL CDlgPrinterInfo::OnInitDialog() {
    CRect place;
    // The template's placeholder lends the grid its rectangle and id. Its own id becomes 0 so that
    // a lookup of kGrid finds the grid and not the hidden control.
    if (CWnd* placeholder = GetDlgItem(kGrid)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->ShowWindow(SW_HIDE);
        placeholder->SetDlgCtrlID(0);
    }
    m_grid.Create(place, this, kGrid, WS_CHILD | WS_VISIBLE | WS_BORDER);
    // DoDataExchange runs inside this call and attaches m_printer, so the list cannot be filled
    // before it.
    CDialogEx::OnInitDialog();

    for (int port = 0; port < GetUSBPortCount(); ++port) {
        char name[16];
        std::snprintf(name, sizeof name, "USB%d", port + 1);
        // The text counts from 1 and the item data from 0: port 0 is listed as "USB1" with data 0.
        // Queries and probes use the data.
        m_printer.SetItemData(m_printer.AddString(name), static_cast<DWORD_PTR>(port));
    }
    std::vector<std::string> names;
    PluginManager* plugins = PluginManager::GetMain();
    if (PluginPrint* print = plugins ? plugins->FindByClass<PluginPrint>() : nullptr)
        print->GetPrinterList(names, &m_errors);
    else PluginPrint().GetPrinterList(names, &m_errors);
    // A failed lookup is reported, but the dialog goes on with the USB ports and whatever names
    // did arrive.
    if (!m_errors.IsEmpty()) m_errors.Show(GetSafeHwnd(), "Error getting printer names", MB_ICONERROR);
    for (const std::string& name : names)
        if (IsDottedAddress(name)) m_printer.AddString(name.c_str());

    QBXOptsDb main;
    // Inches and feet are used when LoadRes returns anything but 0.
    m_metric = main.LoadRes("Main.prf") == 0 && Ostrel::UnitsFromName(main.GetString("units", "")).IsMetric();

    // Row 0 holds the headings, row 1 the head, and slot index n sits in row n + 2, so kRows must
    // cover kSlotCount + 2.
    m_grid.SetRowCount(kRows);
    m_grid.SetColumnCount(kColumns);
    m_grid.SetFixedRowCount(1);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetEditable(FALSE);
    m_grid.SetBkColor(GetSysColor(COLOR_3DFACE));
    for (int column = 0; column < kColumns; ++column) m_grid.SetItemText(0, column, kHeadings[column]);
    m_grid.SetItemText(1, kSlotColumn, "Head");
    for (int slot = 0; slot < PrinterStatus::kSlotCount; ++slot)
        m_grid.SetItemText(slot + 2, kSlotColumn, std::to_string(slot + 1).c_str());
    FitColumns();

    int first = 0;
    for (int i = 0; i < m_printer.GetCount(); ++i) {
        CString text;
        m_printer.GetLBText(i, text);
        // The name test comes first because only USB entries were given a port number as item
        // data. If no port answers the probe, entry 0 stays selected.
        if (strncasecmp(text, "USB", 3) == 0 && ProbeUSBPort(static_cast<int>(m_printer.GetItemData(i)))) {
            first = i;
            break;
        }
    }
    m_printer.SetCurSel(first);
    // SetCurSel sends no selection message, so the first query has to be started by hand.
    OnSelchangePrinter();
    return TRUE;
}

void CDlgPrinterInfo::ShowSlot(int row, const PrinterStatus::Slot& slot) {
    m_grid.SetItemText(row, kStateColumn, SlotStateText(slot.state));
    // A fault still counts as known: state 0x41 shows its fault text together with ID, color and
    // ribbon length. State 0 or bit 1 blanks those three cells.
    const bool known = slot.state != 0 && !(slot.state & 0x2);
    m_grid.SetItemText(row, kIdColumn, known && slot.cassetteId >= 0 ? std::to_string(slot.cassetteId).c_str() : "");
    m_grid.SetItemText(row, kColorColumn, known ? slot.colorName.c_str() : "");
    m_grid.SetItemText(row, kRibbonColumn, known ? FormatRibbonLength(slot.ribbonLeft, m_metric).c_str() : "");
}

void CDlgPrinterInfo::OnSelchangePrinter() {
    // A timer left from the previous selection is stopped and the clock restarted before the
    // query, so the new printer gets its full 30 seconds.
    KillTimer(kReadingTimer);
    m_readingSince = std::chrono::steady_clock::now();
    ShowSelectedPrinter();
}

void CDlgPrinterInfo::OnTimer(UINT_PTR id) {
    // Calling OnSelchangePrinter here would reset m_readingSince at every tick, and the 30-second
    // bound would never be reached.
    if (id == kReadingTimer) ShowSelectedPrinter();
}

void CDlgPrinterInfo::ShowSelectedPrinter() {
    const int selected = m_printer.GetCurSel();
    if (selected == CB_ERR) return;
    CString text;
    m_printer.GetLBText(selected, text);
    std::string name = text.str(), type = "ethernet";
    // A USB printer is queried by its zero-based port, so "USB1" becomes type "USB" and name "0".
    // A network printer keeps its listed address.
    if (strncasecmp(name.c_str(), "USB", 3) == 0) {
        type = "USB";
        name = std::to_string(m_printer.GetItemData(selected));
    }
    m_errors.Clear();
    CWaitCursor wait;
    // The query waits no longer than the connection's own bounded waits.
    PrinterStatus status;
    const int code = GetPrinterStatus(status, false, type, name, &m_errors);
    // A record that no query has filled yet is no answer: another query (the start's) is
    // reading the printer and left this one the record from before it. The dialog says so and
    // asks again until that answer is in, for longer than a query may take.
    const bool reading = code == PrinterStatus::kUnknown && status.queryTime == 0 &&
                         std::chrono::steady_clock::now() - m_readingSince < kReadingBound;
    if (reading) {
        if (CWnd* messages = GetDlgItem(kMessages)) messages->ShowWindow(SW_HIDE);
        SetDlgItemText(kStatus, kReading);
        ShowNoAnswer(kReading);
        FitColumns();
        m_grid.Invalidate();
        // Setting the same timer id again replaces the running timer, so repeated ticks do not
        // pile up.
        SetTimer(kReadingTimer, kReadingTickMs);
        return;
    }
    // Reached when an answer is in or the bound has passed; either way the repetition ends.
    KillTimer(kReadingTimer);
    SetDlgItemText(kStatus,
                   code >= 0 && code < static_cast<int>(std::size(kStatusTexts)) ? kStatusTexts[code] : "Unknown");
    // An unknown status earns the button only if errors were logged and the last is not the
    // pipe-opening one. The IsEmpty test must precede GetEntry, whose index would otherwise be -1.
    // The comparison is by text, so rewording that message elsewhere changes what is shown here.
    const bool worthMessages = code == PrinterStatus::kInvalidPrinter || code == PrinterStatus::kNotImplemented ||
                               (code == PrinterStatus::kUnknown && !m_errors.IsEmpty() &&
                                std::string(m_errors.GetEntry(m_errors.GetCount() - 1).GetText()) !=
                                    "Error opening communication pipe for reading");
    if (CWnd* messages = GetDlgItem(kMessages)) messages->ShowWindow(worthMessages ? SW_SHOW : SW_HIDE);

    // Offline and online are the two codes for which the status record is displayed.
    if (code == PrinterStatus::kOffline || code == PrinterStatus::kOnline) {
        SetDlgItemText(kModel, status.model.c_str());
        SetDlgItemText(kMediaWidth, FormatRibbonLength(status.mediaSize, m_metric).c_str());
        SetDlgItemText(kQueryPipe, GetChannelName(status.queryChannel));
        std::string pipes;
        for (int channel : status.channels) pipes += (pipes.empty() ? "" : ", ") + std::string(GetChannelName(channel));
        SetDlgItemText(kOpenPipes, pipes.c_str());
        ShowSlot(1, status.head);
        for (int slot = 0; slot < PrinterStatus::kSlotCount; ++slot) ShowSlot(slot + 2, status.slots[slot]);
    } else {
        ShowNoAnswer("Unknown");
    }
    FitColumns();
    m_grid.Invalidate();
}

void CDlgPrinterInfo::ShowNoAnswer(const char* text) {
    // The loops start at 1 to leave the headings and the slot labels in place.
    for (int id : {kModel, kMediaWidth, kOpenPipes, kQueryPipe}) SetDlgItemText(id, text);
    for (int row = 1; row < kRows; ++row)
        for (int column = 1; column < kColumns; ++column) m_grid.SetItemText(row, column, "");
}

// Each column as wide as its widest text, the room left shared among the columns right of the
// first, so that no heading or value is cut.
void CDlgPrinterInfo::FitColumns() {
    m_grid.AutoSizeColumns();
    m_grid.ExpandColumnsToFit();
}

// Shows what the latest query left in m_errors; ShowSelectedPrinter decides whether the button is
// visible.
void CDlgPrinterInfo::OnErrorMessages() { m_errors.Show(GetSafeHwnd(), "Error messages", MB_ICONWARNING); }
