// Whether the printer the job options name can take the job: its status, and for printers that
// report their cassettes, the cassettes the job needs that the printer does not hold.
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/SplitString.h"
#include "dialogs/CPrintPropertySheet.h"
#include "platform/win32/win32_messagebox.h"
#include "printers/connections/CassetteTable.h"

namespace {

// The longest the sheet waits for a printer's answer: the check runs on the user-interface
// thread, and a printer that is slow to answer counts as one that is not there.
constexpr auto kStatusWait = std::chrono::seconds(5);

// The non-empty items of a "|" list option.
std::vector<std::string> Items(QBXOptsDb& options, const char* key) {
    std::vector<std::string> items;
    SplitString(options.GetString(key, ""), items, "|");
    std::erase(items, std::string());
    return items;
}

// A cassette id written as a decimal integer with an optional sign; false for anything else,
// which cannot be checked.
bool CassetteId(const std::string& text, int& id) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || end == text.c_str() || value < INT_MIN || value > INT_MAX) return false;
    const char first = text[0];
    if (first != '+' && first != '-' && (first < '0' || first > '9')) return false;  // no leading blanks
    id = static_cast<int>(value);
    return true;
}

// Notes the ids of the items that name a cassette the printer does not hold.
void AddMissing(const PrinterStatus& status, const std::string& item, std::vector<int>& missing) {
    int id;
    if (CassetteId(item, id) && id >= 0 && !status.FindCassette(id)) missing.push_back(id);
}

}  // namespace

bool CPrintPropertySheet::CheckPrinter() {
    QBXOptsDb& options = *m_pJobOpts;
    if (options.GetBool("printing_riponly") || options.GetBool("printing_ripview")) return true;

    const HWND owner = GetSafeHwnd();
    auto invalid = [owner] {
        return MessageBoxA(owner, "Selected printer is invalid", "Invalid printer", MB_ICONWARNING | MB_OKCANCEL) ==
               IDOK;
    };
    VeltoPrinterPtr printer =
        GetPrinter(nullptr, options.GetString("printing_printer_type", ""), options.GetString("printing_printer", ""));
    if (!printer) return invalid();

    PrinterStatus status;
    const auto deadline = std::chrono::steady_clock::now() + kStatusWait;
    const int code =
        printer->GetStatus(status, false, nullptr, [deadline] { return std::chrono::steady_clock::now() > deadline; });
    const int kind = printer->GetType();
    if (kind != VeltoPrinter::kUSB && kind != VeltoPrinter::kEthernet) {
        if (code == PrinterStatus::kInvalidPrinter) return invalid();
        return true;
    }
    if (code != PrinterStatus::kOnline) {
        MessageBoxA(owner, "Printer not found", "No printer", MB_ICONERROR | MB_OK);
        return false;
    }

    std::vector<int> missing;
    const std::vector<std::string> handlings = Items(options, "chanHandling"), ids = Items(options, "printing_ink_ids");
    for (size_t i = 0; i < handlings.size() && i < ids.size(); ++i)
        if (handlings[i] == "as-is") AddMissing(status, ids[i], missing);
    if (options.GetBool("printing_mask_cutout") || options.GetBool("printing_mask_seethrough") ||
        options.GetBool("printing_mask_halftone"))
        for (const std::string& item : Items(options, "printing_mask_ink_ids")) AddMissing(status, item, missing);
    if (missing.empty()) return true;

    std::string text = "Missing cartridges:";
    for (int id : missing) {
        text += "\n   " + std::to_string(id);
        if (const char* name = FindCassetteName(id)) text += std::string(" ") + name;
    }
    return MessageBoxA(owner, text.c_str(), "Missing cartridges", MB_ICONWARNING | MB_OKCANCEL) == IDOK;
}
