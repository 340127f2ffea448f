// The print plug-in's printers: the destinations offered, the configured printers, the status
// thread, and the last ripped file kept in the print preferences.
#include <cups/cups.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/win32/win32_files.h"
#include "printers/PrinterStatus.h"
#include "printers/VeltoPrinter.h"
#include "printing/PluginManager.h"
#include "printing/PluginPrint.h"
#include "printing/PrintOptionSheet.h"
#include "printing/PrintState.h"

namespace {

PluginPrint* RegisteredPrint() {
    PluginManager* manager = PluginManager::GetMain();
    return manager ? dynamic_cast<PluginPrint*>(manager->Find("print")) : nullptr;
}

// The destinations a printer can be given: USB, the temporary print-file template when the
// print settings use one, and the system's print queues.
void ListPrinterDestinations(std::vector<std::string>& names, QBXOptsDb& prefs) {
    names.push_back("USB");
    if (strcasecmp(prefs.GetString("printing_printer_type", ""), "file") == 0 &&
        std::strstr(prefs.GetString("printing_printer", ""), "qpm_out%d.prn")) {
        char temp[MAX_PATH + 1] = "";
        if (GetTempPathA(sizeof temp, temp) == 0 || std::strlen(temp) > MAX_PATH - 20) std::strcpy(temp, "/");
        std::string folder = temp;
        if (folder.back() != '/') folder += '/';
        folder += "Velto";
        mkdir(folder.c_str(), 0700);
        names.push_back(folder + "/qpm_out%d.prn");
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) names.push_back(dests[i].name);
    cupsFreeDests(count, dests);
}

}  // namespace

void PluginPrint::GetPrinterList(std::vector<std::string>& names, ErrStack*) {
    PluginPrint* registered = RegisteredPrint();
    ListPrinterDestinations(names, registered ? registered->GetPrefs() : m_prefs);
    const std::vector<std::string> configured = GetConfiguredPrinters();
    names.insert(names.end(), configured.begin(), configured.end());
}

std::vector<std::string> PluginPrint::GetConfiguredPrinters() {
    PrintState& state = GetPrintState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.printers;
}

bool PluginPrint::AddEthernetPrinter(const char* address) {
    PluginPrint* registered = RegisteredPrint();
    if (!registered || !address) return false;
    {
        PrintState& state = GetPrintState();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.printers.push_back(address);
    }
    registered->RegisterResource(new PrinterResource("ethernet", address));
    return true;
}

int PluginPrint::StatusThreadProc(std::vector<std::string>* names) {
    if (!names) return 1;
    for (const std::string& name : *names) {
        const bool network = name.size() > 1 && name.find('.', 1) != std::string::npos;
        PrinterStatus status;
        GetPrinterStatus(status, false, network ? "ethernet" : "USB", name, nullptr);
    }
    delete names;
    return 0;
}

void PluginPrint::JoinStatusThread() { GetPrintState().JoinStatusThread(); }

bool PluginPrint::IsOptionsDialogOpen() { return GetPrintState().dialogOpen; }

void PluginPrint::SetOptionSheet(std::shared_ptr<PrintOptionSheet> sheet) {
    PrintState& state = GetPrintState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sheet = std::move(sheet);
}

std::string PluginPrint::GetLastRippedFile() {
    PrintState& state = GetPrintState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.lastRippedRead) return state.lastRipped;
    }
    std::string path;
    if (PluginPrint* registered = RegisteredPrint()) {
        if (registered->GetPrefs().GetCount() <= 0) {
            ErrStack ignored;
            registered->LoadPrefs(&ignored);
        }
        path = registered->GetPrefs().GetString("lastRippedFile", "");
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.lastRippedRead) state.lastRipped = path;
    state.lastRippedRead = true;
    return state.lastRipped;
}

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
            db.Remove("printing_printer_list");
            for (int i = 0; i < count; ++i)
                db.AddItem("printing_printer_list", prefs.GetListItem("printing_printer_list", i).c_str());
        }
    }
}
