/*
 * Edits the printer, its model and the output folder of the print plug-in, and runs the tools
 * beside them. The printer list is filled when the dialog opens, and loading then selects the
 * stored values and adds or removes the "USB" entry to suit the model. A model is handled
 * everywhere as its row in kModels, carried as item data in the model list, and only its code is
 * stored. Checking the page can create the output folder, while saving rebuilds the database from
 * scratch. Masks, spot ids and network printers take their own paths and do not wait for the page
 * to be saved.
 */
#include "dialogs/CPagePrefsPrint.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/ASCIIPath.h"
#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/ui/DialogExchange.h"
#include "dialogs/CDlgIPPrinter.h"
#include "dialogs/CDlgPrintingMasks.h"
#include "dialogs/CPagePrefsProcess.h"
#include "dialogs/FolderState.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageBoxes.h"
#include "printers/connections/PrinterStatus.h"
#include "printers/connections/VeltoPrinter.h"
#include "printers/models/SpotCassetteTable.h"
#include "printing/PluginPrint.h"

// The code is what the preferences store and what a printer's reported model is compared with, so
// changing one orphans stored settings. Row 0 is also the fallback for an unknown model, so the
// order decides the default.
const CPagePrefsPrint::Model CPagePrefsPrint::kModels[2] = {
    {"Velto EG3", "eg3", true},
    {"Velto EG3sx", "eg3sx", true},
};

namespace {

// Null counts as an empty text, so two nulls are equal.
bool SameText(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

std::string Printf(const char* format, const std::string& text) {
    // The format holds a single %s. Its two characters are counted although they are replaced, so
    // the buffer is large enough: "'%s'" with "abc" reserves 4 + 3 + 1 = 8 bytes and uses 6.
    std::vector<char> out(std::strlen(format) + text.size() + 1);
    std::snprintf(out.data(), out.size(), format, text.c_str());
    return out.data();
}

const char* AppTitle() {
    const CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? app->m_pszAppName : "Tessaline";
}

// The viewer's unit codes as units of measure.
Ostrel::Unit UnitOf(int code) {
    // The position in the table is the unit code, so the order must not change: code 2 gives
    // Unit_Inch. Zero, negative codes and codes past the end give Unit_None.
    static constexpr Ostrel::Unit kUnits[] = {Ostrel::Unit_None,       Ostrel::Unit_Centimeter, Ostrel::Unit_Inch,
                                              Ostrel::Unit_Millimeter, Ostrel::Unit_Pica,       Ostrel::Unit_Pixel,
                                              Ostrel::Unit_Point};
    return code > 0 && code < static_cast<int>(std::size(kUnits)) ? kUnits[code] : Ostrel::Unit_None;
}

// A whole number from 0 to 239 and nothing else.
bool IsSpotId(const char* text) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol leaves end at the first character it could not use. "12 " passes once the trailing
    // blanks are skipped, "12x" fails at the x, and "240" fails the range.
    const long id = std::strtol(text, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0' && id >= CPagePrefsPrint::kMinSpotId && id <= CPagePrefsPrint::kMaxSpotId;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPagePrefsPrint, CPagePrefs)
ON_BN_CLICKED(CPagePrefsPrint::kCustomMasks, OnCustomMasks)
ON_BN_CLICKED(CPagePrefsPrint::kImportSpotIds, OnImportSpotIds)
ON_BN_CLICKED(CPagePrefsPrint::kResetSpotIds, OnResetSpotIds)
ON_BN_CLICKED(CPagePrefsPrint::kAddNetworkPrinter, OnAddNetworkPrinter)
ON_CBN_SELCHANGE(CPagePrefsPrint::kModel, OnPrinterTypeChanged)
END_MESSAGE_MAP()

PluginPrint* CPagePrefsPrint::Owner() const { return dynamic_cast<PluginPrint*>(m_pPlugin); }

void CPagePrefsPrint::DoDataExchange(CDataExchange* dx) {
    CPagePrefs::DoDataExchange(dx);
    DDX_Control(dx, kPrinter, m_printer);
    DDX_Control(dx, kModel, m_model);
    DDX_FolderControl(dx, kOutputDir, m_outputDirControl, 0, "Select RIP output directory");
    DDX_CBString(dx, kPrinter, m_strPrinter);
    // m_nModel receives the item data, a row of kModels, and not the position in the list.
    DDX_CBItemData(dx, kModel, m_nModel);
    DDX_Text(dx, kOutputDir, m_strOutputDir);
}

int CPagePrefsPrint::FindPrinter(const char* text) const {
    for (int i = 0; i < m_printer.GetCount(); ++i) {
        CString item;
        m_printer.GetLBText(i, item);
        if (SameText(item, text)) return i;
    }
    return CB_ERR;
}

BOOL CPagePrefsPrint::OnInitDialog() {
    CPagePrefs::OnInitDialog();
    std::vector<std::string> names;
    ErrStack errors;
    if (PluginPrint* owner = Owner()) owner->GetPrinterList(names, &errors);
    // An error does not stop the page: whatever names were returned are still listed below.
    if (!errors.IsEmpty()) errors.Show(GetSafeHwnd(), "Error getting printer names", MB_ICONERROR);
    for (size_t i = 0; i < names.size(); ++i) m_printer.InsertString(static_cast<int>(i), names[i].c_str());
    // A name that is not in the list gives CB_ERR, which clears the selection; the next line then
    // takes the first printer.
    if (!m_strPrinter.IsEmpty()) m_printer.SetCurSel(FindPrinter(m_strPrinter));
    if (m_printer.GetCount() > 0 && m_printer.GetCurSel() == CB_ERR) m_printer.SetCurSel(0);
    // The row travels with the entry, so it stays right even if the list orders its texts
    // differently from kModels.
    for (int row = 0; row < static_cast<int>(std::size(kModels)); ++row)
        m_model.SetItemData(m_model.AddString(kModels[row].name), static_cast<DWORD_PTR>(row));
    return TRUE;
}

// The default lengths follow the unit currently chosen on the process page, so g_prefsLengthUnit
// has to be set before this runs. A database that is not valid yet is created first.
void CPagePrefsPrint::SetDefaults(QBXOptsDb* db) {
    QBXOptsDb& target = db ? *db : m_db;
    if (!target.IsValid()) target.Create();
    PluginPrint::SetDefaults(target, g_prefsLengthUnit);
}

std::string CPagePrefsPrint::ShownPrinterName(const std::string& stored) {
    // The compared prefix is seven characters long, but only the first four, \\.\, are cut off,
    // which leaves "LPT" and the port number for the colon to follow.
    if (stored.size() >= 7 && strncasecmp(stored.c_str(), "\\\\.\\LPT", 7) == 0) return stored.substr(4) + ":";
    return stored;
}

int CPagePrefsPrint::LoadFromDb(QBXOptsDb* db) {
    m_strOutputDir = db->GetString("outputDir", "");
    // The type decides before the name: a stored type of "usb" in any case shows "USB" whatever
    // printer name is stored with it.
    m_strPrinter = SameText(db->GetString("printing_printer_type", ""), "usb")
                       ? "USB"
                       : ShownPrinterName(db->GetString("printing_printer", ""));
    const std::string model = db->GetString("printing_printer_model", "");
    // A model code that is missing or unknown leaves row 0. The comparison is exact, unlike that
    // of the printer names.
    m_nModel = 0;
    for (int row = 0; row < static_cast<int>(std::size(kModels)); ++row)
        if (model == kModels[row].code) {
            m_nModel = row;
            break;
        }
    UpdateData(FALSE);
    // Selecting an entry from code sends no CBN_SELCHANGE, so the handler is called by hand. It
    // must follow UpdateData, because it reads the model from the list's selection.
    OnPrinterTypeChanged();
    return 0;
}

void CPagePrefsPrint::OnPrinterTypeChanged() {
    const int selected = m_model.GetCurSel();
    if (selected == CB_ERR) return;
    m_nModel = static_cast<int>(m_model.GetItemData(selected));
    if (kModels[m_nModel].usb) {
        if (FindPrinter("USB") == CB_ERR) {
            m_printer.InsertString(0, "USB");
            // The exchange could not select "USB" while the list lacked it, so a loaded "USB" is
            // selected once the entry exists. Any other printer keeps its selection.
            if (m_strPrinter.str() == "USB") m_printer.SetCurSel(0);
        }
        return;
    }
    // Deleting the selected entry leaves nothing selected, so the first remaining printer takes
    // its place.
    if (const int usb = FindPrinter("USB"); usb != CB_ERR) m_printer.DeleteString(static_cast<UINT>(usb));
    if (m_printer.GetCount() > 0 && m_printer.GetCurSel() == CB_ERR) m_printer.SetCurSel(0);
}

int CPagePrefsPrint::SaveToDb(QBXOptsDb* db) {
    if (!UpdateData(TRUE)) return -1;
    // The database is emptied, so keys not written below are lost. The exchange comes first so
    // that its failure leaves the old content intact.
    db->Close();
    db->Create();
    const CString printer = m_printer.GetWindowText();
    db->SetString("outputDir", m_strOutputDir.str());
    db->SetString("printing_printer", printer.str());
    db->SetString("printing_printer_type", PluginPrint::GetDestinationType(printer));
    // m_nModel starts at -1, and the range check keeps such a value from indexing outside kModels;
    // row 0 is stored instead.
    const int row = m_nModel >= 0 && m_nModel < static_cast<int>(std::size(kModels)) ? m_nModel : 0;
    db->SetString("printing_printer_model", kModels[row].code);
    PluginPrint::SavePrinterPrefs(*db);
    return 0;
}

// Goes from the cheapest test to the folder itself: an empty name, then the characters of the
// path, then its state on disk. The first failure shows its message and returns -1.
int CPagePrefsPrint::CheckPrefs(ErrStack*) {
    if (!UpdateData(TRUE)) return -1;
    const std::string folder = m_strOutputDir.str();
    auto refuse = [this](const std::string& text) {
        MessageBoxA(GetSafeHwnd(), text.c_str(), AppTitle(), MB_OK);
        return -1;
    };
    if (folder.empty()) {
        AfxMessageBox("You must set a directory for the RIP's output files", MB_OK);
        return -1;
    }
    const std::string label = LoadStringText(211, "Velto EG1/EG2/EG2sx/EG3 RIP output directory");
    // Unlike the temporary folder's check, a false result here refuses the page.
    if (!ASCIIPath(label.c_str(), folder, true, GetSafeHwnd()).Get()) return -1;
    FolderState state = GetFolderState(folder);
    if (state == FolderState::kMissing) {
        if (MessageBoxA(GetSafeHwnd(),
                        Printf("The directory '%s' doesn't exist.\n\nWould you like to create it?", folder).c_str(),
                        "Directory doesn't exist", MB_YESNO) != IDYES)
            return -1;
        ErrStack errors;
        if (CreateFolderTree(&errors, folder.c_str(), "CPagePrefsPrint::CheckPrefs") != 0) {
            errors.Show(GetSafeHwnd(), "Directory creation failed", MB_OK);
            return -1;
        }
        // The state is read again after the creation, so the new folder passes through the same
        // tests as one that already existed.
        state = GetFolderState(folder);
        if (state == FolderState::kMissing) return refuse(Printf("The directory \"%s\" doesn't exist", folder));
    }
    if (state == FolderState::kNotAFolder) return refuse(Printf("The file \"%s\" isn't a directory", folder));
    if (state == FolderState::kReadOnly) return refuse(Printf("The directory \"%s\" is read-only", folder));
    return 0;
}

void CPagePrefsPrint::OnCustomMasks() {
    // Resolutions are pixels per chosen unit, while lengths have a single unit and nothing in the
    // second place.
    const Ostrel::UnitPair resolution(Ostrel::Unit_Pixel, UnitOf(g_prefsResolutionUnit));
    const Ostrel::UnitPair length(UnitOf(g_prefsLengthUnit), Ostrel::Unit_None);
    CDlgPrintingMasks dialog(resolution, length, this);
    // The result is not needed: the dialog changes the mask library and stores the user's masks
    // itself.
    dialog.DoModal();
}

bool CPagePrefsPrint::ReadSpotIds(const char* path, QBXOptsDb& ids, std::string& message) {
    const char* kWithText =
        "There was an error importing the spot color file (\"%1\").\n\nEach line should be a color name followed "
        "by an '=' followed by the cartridge ID number.  Case does not matter.  For example:\nCyan=1\nGlintfoil = "
        "10";
    // Emptied first, so that keys from an earlier use cannot mix with those of the file.
    ids.Close();
    ids.Create();
    std::string problem;
    if (ids.Load(path) != 0) {
        problem = ids.GetError();
    } else {
        // An id the printer cannot hold would land in the table and fail every job that uses it.
        std::shared_ptr<char*[]> keys = ids.GetKeys();
        // "SettingsVersion" is a key of the option format and no colour, so its value is not
        // tested. The loop ends at the first bad entry: Cyan=240 makes the problem text "Cyan =
        // 240".
        for (int i = 0; keys && keys[i] && problem.empty(); ++i)
            if (std::strcmp(keys[i], "SettingsVersion") != 0 && !IsSpotId(ids.GetString(keys[i], "")))
                problem = std::string(keys[i]) + " = " + ids.GetString(keys[i], "");
        if (problem.empty()) return true;
    }
    // A load can fail without giving an error text; the message without an insert serves that
    // case.
    message = problem.empty() ? LoadStringText(877,
                                               "There was an error importing the spot color file.\n\nEach line "
                                               "should be a color name followed by an '=' followed by the cartridge "
                                               "ID number.  Case does not matter.  For example:\nCyan=1\nGlintfoil = "
                                               "10")
                              : FormatStringText(878, kWithText, {problem});
    return false;
}

void CPagePrefsPrint::OnImportSpotIds() {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       "Spot color cassette ID files (*.txt)|*.txt|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() != IDOK) return;
    QBXOptsDb ids;
    std::string message;
    if (!ReadSpotIds(dialog.GetPathName(), ids, message)) {
        AfxMessageBox(message.c_str(), MB_OK);
        return;
    }
    // The key was let through by ReadSpotIds and must go before the sync, or it would be passed on
    // as a colour name.
    ids.Remove("SettingsVersion");
    SyncSpotCassetteTable(ids.GetDb(), false);
}

void CPagePrefsPrint::OnResetSpotIds() { SyncSpotCassetteTable(nullptr, true); }

INT_PTR CPagePrefsPrint::RunAddPrinter(CString& address) {
    CDlgIPPrinter dialog(this);
    const INT_PTR result = dialog.DoModal();
    // The address is copied whatever the answer was, so callers may use it only after IDOK.
    address = dialog.GetAddress();
    return result;
}

void CPagePrefsPrint::OnAddNetworkPrinter() {
    CString address;
    if (RunAddPrinter(address) != IDOK) return;
    // An address already listed is just selected, so neither the list nor the stored printers get
    // a duplicate.
    if (const int found = FindPrinter(address); found != CB_ERR) {
        m_printer.SetCurSel(found);
        return;
    }
    const int item = m_printer.AddString(address);
    // The address goes into the plug-in's own preferences now and not through SaveToDb, so it
    // stays there even if the page is never saved.
    if (PluginPrint* owner = Owner()) owner->GetPrefs().AddItem("printing_printer_list", address);
    PrinterStatus status;
    ErrStack errors;
    GetPrinterStatus(status, false, "ethernet", address.str(), &errors);
    // An empty model means that the query brought no answer to use; the chosen model then stays,
    // and the collected errors are not shown.
    if (!status.model.empty())
        for (int i = 0; i < m_model.GetCount(); ++i) {
            const int row = static_cast<int>(m_model.GetItemData(i));
            if (SameText(kModels[row].code, status.model.c_str())) {
                m_model.SetCurSel(i);
                break;
            }
        }
    // The index is still valid here, because nothing was inserted into the printer list or removed
    // from it since AddString.
    m_printer.SetCurSel(item);
}
