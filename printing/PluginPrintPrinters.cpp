// The print plug-in's printers: the destinations offered, the configured printers, the status
// thread, and the last ripped file kept in the print preferences.
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/win32/win32_files.h"
#include "printers/connections/PrinterStatus.h"
#include "printers/connections/VeltoPrinter.h"
#include "printers/connections/VeltoWindowsPrinter.h"
#include "printing/PluginManager.h"
#include "printing/PluginPrint.h"
#include "printing/PrintOptionSheet.h"
#include "printing/PrintState.h"

namespace {

// Null without a manager, without a plug-in named "print", or when that plug-in is of another
// class. Callers test for it, since the lists and preferences are also used before registration.
PluginPrint* RegisteredPrint() {
    PluginManager* manager = PluginManager::GetMain();
    return manager ? dynamic_cast<PluginPrint*>(manager->Find("print")) : nullptr;
}

// The destinations a printer can be given: USB, the temporary print-file template when the
// print settings use one, and the system's print queues (a spooler that cannot be asked is
// reported onto errs).
void ListPrinterDestinations(std::vector<std::string>& names, QBXOptsDb& prefs, ErrStack* errs) {
    names.push_back("USB");
    // Both must hold: the type is "file" and the printer name contains the template. A print file
    // the user named himself does not bring the temporary one into the list.
    if (strcasecmp(prefs.GetString("printing_printer_type", ""), "file") == 0 &&
        std::strstr(prefs.GetString("printing_printer", ""), "qpm_out%d.prn")) {
        char temp[MAX_PATH + 1] = "";
        // The 20 characters kept free are for a slash, "Velto" and "/qpm_out%d.prn" (1 + 5 + 14),
        // so the finished template has at most MAX_PATH characters. A longer or unknown temporary
        // folder is replaced by the root.
        if (GetTempPathA(sizeof temp, temp) == 0 || std::strlen(temp) > MAX_PATH - 20) std::strcpy(temp, "/");
        std::string folder = temp;
        if (folder.back() != '/') folder += '/';
        folder += "Velto";
        // The folder usually exists after the first time, which makes mkdir fail, so the result is
        // not looked at. A new folder is open to its owner only.
        mkdir(folder.c_str(), 0700);
        names.push_back(folder + "/qpm_out%d.prn");
    }
    ListSystemPrintQueues(names, errs);
}

}  // namespace

// The plug-in's own preferences are only the fallback here: a registered print plug-in's go first
// even when another instance asks.
void PluginPrint::GetPrinterList(std::vector<std::string>& names, ErrStack* errors) {
    GetPrinterList(m_prefs, names, errors);
}

// Appends to names without clearing it, so a caller that refreshes a list empties it first.
void PluginPrint::GetPrinterList(QBXOptsDb& prefs, std::vector<std::string>& names, ErrStack* errors) {
    PluginPrint* registered = RegisteredPrint();
    ListPrinterDestinations(names, registered ? registered->GetPrefs() : prefs, errors);
    const std::vector<std::string> configured = GetConfiguredPrinters();
    names.insert(names.end(), configured.begin(), configured.end());
}

// Returns a copy made under the lock, so the caller can walk it while AddEthernetPrinter extends
// the original.
std::vector<std::string> PluginPrint::GetConfiguredPrinters() {
    PrintState& state = GetPrintState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.printers;
}

bool PluginPrint::AddEthernetPrinter(const char* address) {
    PluginPrint* registered = RegisteredPrint();
    if (!registered || !address) return false;
    {
        // The block ends the lock before the resource is registered, so the mutex is not held
        // during calls into the plug-in.
        PrintState& state = GetPrintState();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.printers.push_back(address);
    }
    registered->RegisterResource(new PrinterResource("ethernet", address));
    return true;
}

// Takes over the list and deletes it at the end, also after a stop. It must come from new, and the
// caller must not touch it once the thread runs.
int PluginPrint::StatusThreadProc(std::vector<std::string>* names) {
    if (!names) return 1;
    // Each query holds its printer only within the connection's time limits, and a stop ends
    // the running one at its next wait.
    PrintState& state = GetPrintState();
    auto stopped = [&state] { return state.stopStatus.load(); };
    for (const std::string& name : *names) {
        if (stopped()) break;
        // A dot after the first character marks a network printer: "a.b" is asked over ethernet,
        // "USB" and ".x" as USB ports.
        const bool network = name.size() > 1 && name.find('.', 1) != std::string::npos;
        PrinterStatus status;
        GetPrinterStatus(status, false, network ? "ethernet" : "USB", name, nullptr, stopped);
    }
    delete names;
    return 0;
}

void PluginPrint::JoinStatusThread() { GetPrintState().JoinStatusThread(); }

// The flag belongs to the process, so an instance also reports a sheet that another instance has
// open.
bool PluginPrint::IsOptionsDialogOpen() { return GetPrintState().dialogOpen; }

void PluginPrint::SetOptionSheet(std::shared_ptr<PrintOptionSheet> sheet) {
    PrintState& state = GetPrintState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sheet = std::move(sheet);
}

// Reads the preference once and answers from memory afterwards. The mutex is released while the
// preferences load, so file access does not block the other users of the state.
std::string PluginPrint::GetLastRippedFile() {
    PrintState& state = GetPrintState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.lastRippedRead) return state.lastRipped;
    }
    std::string path;
    if (PluginPrint* registered = RegisteredPrint()) {
        // Preferences not loaded yet are loaded now. A failure is not reported; the path then
        // comes out as the empty default.
        if (registered->GetPrefs().GetCount() <= 0) {
            ErrStack ignored;
            registered->LoadPrefs(&ignored);
        }
        path = registered->GetPrefs().GetString("lastRippedFile", "");
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    // Tested again because RecordLastRippedFile may have run while the lock was released; its
    // newer path must not be overwritten by the one just read.
    if (!state.lastRippedRead) state.lastRipped = path;
    state.lastRippedRead = true;
    return state.lastRipped;
}

// Updates the memory first, so GetLastRippedFile answers correctly even when no plug-in is
// registered and nothing is written. A null path clears the entry.
void PluginPrint::RecordLastRippedFile(const char* path) {
    PrintState& state = GetPrintState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.lastRipped = path ? path : "";
        state.lastRippedRead = true;
    }
    PluginPrint* registered = RegisteredPrint();
    if (!registered) return;
    QBXOptsDb db;
    db.Create();
    // The stored file is read back and only this entry changed, so unsaved edits in the live
    // preferences are not written along. If it cannot be read, the database is started afresh from
    // the live preferences, without their two unit settings.
    if (db.LoadRes("print.prf") != 0) {
        db.Close();
        db.Create();
        db.CopyFrom(registered->GetPrefs().GetDb());
        db.Remove("units");
        db.Remove("resunits");
    }
    db.SetString("lastRippedFile", path ? path : "");
    db.SaveRes("print.prf");
}

void PluginPrint::SavePrinterPrefs(QBXOptsDb& db) {
    db.SetString("lastRippedFile", GetLastRippedFile());
    if (PluginPrint* registered = RegisteredPrint()) {
        QBXOptsDb& prefs = registered->GetPrefs();
        if (prefs.Exists("printing_printer_list")) {
            const int count = prefs.GetListCount("printing_printer_list");
            // The old list goes first, since AddItem appends and the printers would otherwise be
            // listed twice. Without a list in the registered preferences, the one in db stays.
            db.Remove("printing_printer_list");
            for (int i = 0; i < count; ++i)
                db.AddItem("printing_printer_list", prefs.GetListItem("printing_printer_list", i).c_str());
        }
    }
}
