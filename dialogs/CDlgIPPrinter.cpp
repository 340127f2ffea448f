/*
 * Turns the four address fields into dotted text, adds the printer and then asks it for its
 * status. OnOK stores the address for GetAddress and closes the dialog only on a status of offline
 * or online; otherwise it shows the error and stays open.
 */
#include "dialogs/CDlgIPPrinter.h"

#include <cstdio>

#include "core/base/ErrStack.h"
#include "core/base/Win32ErrorText.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/MessageBoxes.h"
#include "printers/connections/PrinterStatus.h"
#include "printers/connections/VeltoPrinter.h"
#include "printing/PluginPrint.h"

namespace {
constexpr char kCaption[] = "Error Adding Printer";
// The status query's codes of a printer that answered: offline or online.
constexpr int kOffline = 3, kOnline = 4;
}  // namespace

void CDlgIPPrinter::DoDataExchange(CDataExchange* dx) {
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kAddress, m_address);
}

CString CDlgIPPrinter::FormatAddress(int filled, const BYTE (&fields)[4]) {
    if (filled != 4) return CString();
    char text[20];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", fields[0], fields[1], fields[2], fields[3]);
    return CString(text);
}

void CDlgIPPrinter::OnOK() {
    BYTE fields[4] = {};
    const CString address = FormatAddress(m_address.GetAddress(fields[0], fields[1], fields[2], fields[3]), fields);
    if (address.IsEmpty()) {
        MessageBoxA(GetSafeHwnd(), "Need full IP address", kCaption, MB_OK);
        return;
    }
    CWaitCursor wait;
    PluginPrint::AddEthernetPrinter(address);
    // The query waits at most as long as the network connection's own bounded waits.
    ErrStack errors;
    PrinterStatus status;
    const int code = GetPrinterStatus(status, false, "ethernet", address.str(), &errors);
    // Offline is accepted as well: the printer did answer at this address.
    if (code == kOffline || code == kOnline) {
        m_strAddress = address;
        EndDialog(IDOK);
        return;
    }
    std::string message = "Error trying to connect to printer";
    if (!errors.IsEmpty()) {
        // The entry at the highest index replaces the general message, followed by the system's
        // text for its code if there is one.
        const StackError& last = errors.GetEntry(errors.GetCount() - 1);
        message = last.GetText();
        if (const char* system = GetWin32ErrorText(last.GetCode(), nullptr)) message += std::string(": ") + system;
    }
    MessageBoxA(GetSafeHwnd(), message.c_str(), kCaption, MB_OK);
}
