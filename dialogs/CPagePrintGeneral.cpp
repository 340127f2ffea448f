/*
 * Carries the job's general settings between the option database, plain members and the controls.
 * LoadFromDb merges a configuration into the job's options and derives the members; DoDataExchange
 * shows them and then runs the control handlers so that enabling and picture match. Saving goes
 * through Validate, which reads the controls back first, and then stores the options with the
 * final output path. OnOK hands that path to the plug-in's buffer. The chosen printer is shared
 * through the sheet's m_pPrinter, which OnPrinter replaces.
 */
#include "dialogs/CPagePrintGeneral.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/ASCIIPathCheck.h"
#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "core/base/FilePath.h"
#include "core/base/PathSeparator.h"
#include "core/base/StringResource.h"
#include "core/base/Win32ErrorText.h"
#include "core/options/QBXOptsDb.h"
#include "core/ui/CStringLoader.h"
#include "dialogs/AppCaption.h"
#include "dialogs/CPrintPropertySheet.h"
#include "dialogs/PrintInputKind.h"
#include "printers/connections/PrinterStatus.h"
#include "printers/connections/VeltoPrinter.h"
#include "printing/PluginPrint.h"
#include "res/resource.h"

namespace {

// The keys a loaded configuration passes to the job; the output file stays the job's.
constexpr const char* kGeneralConfigKeys[] = {
    "layMirror",
    "layNegative",
    "layRotate",
    "forceOverprint",
    "printing_number_copies",
    "printing_riponly",
    "printing_ripview",
    "printing_deletepsfile",
    "printing_deleteprintfile",
    "outputDir",
    "printing_printer_type",
    "printing_printer",
};
constexpr const char* kRotations[] = {"0°", "90°", "180°", "270°"};
// Ports count from 0 to 3 in the members and options, while the list shows them as 1 to 4.
constexpr int kUSBPorts = 4;

// An empty folder stays empty, so a name joined to it remains relative instead of landing in the
// root folder.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && !EndsInPathSeparator(folder)) folder += kPathSeparator;
    return folder;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPagePrintGeneral, CPrintPropertyPage)
ON_BN_CLICKED(IDC_GEN_MIRROR, OnMirror)
ON_BN_CLICKED(IDC_GEN_NEGATIVE, OnNegative)
ON_CBN_SELCHANGE(IDC_GEN_DESTINATION, OnDestination)
ON_CBN_SELCHANGE(IDC_GEN_RIPPED_HANDLING, OnRippedHandling)
ON_CBN_SELCHANGE(IDC_GEN_ROTATE, OnRotate)
ON_CBN_SELCHANGE(IDC_GEN_PRINTER, OnPrinter)
ON_CBN_SELCHANGE(IDC_GEN_USB_PORT, OnUSBPort)
END_MESSAGE_MAP()

CPagePrintGeneral::CPagePrintGeneral(const Args& args)
    : CPrintPropertyPage(args, IDD_PRINT_GENERAL),
      m_bCanRip(IsPageDescriptionInput(args.colorUsage)),
      m_picture(IDB_ORIENTATION) {}

bool CPagePrintGeneral::PrepareForConfig(QBXOptsDb* db) {
    if (db) db->Remove("outputFile"), db->Remove("mru0");
    return true;
}

std::string CPagePrintGeneral::ShownPrinterName(const std::string& name) {
    if (name.size() >= 7 && strncasecmp(name.c_str(), "\\\\.\\LPT", 7) == 0) return name.substr(4) + ":";
    return name;
}

bool CPagePrintGeneral::CanWriteIn(const std::string& folder, int* error) {
    // A name of the probe's own, made exclusively: a file of the user's is never touched.
    std::string path = WithSeparator(folder) + "QBXtestXXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

// The caller's error stack stays untouched here, so OnInitDialog gives up over printer names only
// when an override reports an error.
void CPagePrintGeneral::GetPrinterNames(std::vector<std::string>& names, ErrStack*) {
    QBXOptsDb none;
    none.Create();
    // The cassette printers are reached over USB, the network or a file, never through the
    // system's spooler: a spooler that cannot be asked (no print service on the machine) only
    // leaves its queues out of the list, and the page opens with the printers that came.
    ErrStack spooler;
    PluginPrint::GetPrinterList(m_pPrefs ? *m_pPrefs : none, names, &spooler);
}

BOOL CPagePrintGeneral::OnInitDialog() {
    // LoadFromDb looks up the same ids directly. Choices travel between lists, members and flags
    // as texts, so an id changed in one place only would break the comparisons in SaveToDb.
    const CStringLoader::Entry texts[] = {{&m_strRipPrint, 736}, {&m_strRipView, 890}, {&m_strRipOnly, 737},
                                          {&m_strDelete, 763},   {&m_strSave, 764},    {&m_strOutputFile, 212}};
    if (CStringLoader::LoadTable(this, texts, static_cast<int>(std::size(texts))) != 0) return FALSE;
    SubclassDlgItem(m_picture, IDC_GEN_PICTURE, this);
    const int ids[] = {IDC_GEN_DESTINATION, IDC_GEN_INPUT_HANDLING, IDC_GEN_RIPPED_HANDLING,
                       IDC_GEN_ROTATE,      IDC_GEN_PRINTER,        IDC_GEN_USB_PORT};
    CComboBox* lists[] = {&m_destination, &m_inputHandling, &m_rippedHandling, &m_rotation, &m_printer, &m_usbPort};
    for (int i = 0; i < 6; ++i) SubclassDlgItem(*lists[i], static_cast<UINT>(ids[i]), this);
    SubclassDlgItem(m_rippedName, IDC_GEN_FILENAME, this);
    for (const CString* text : {&m_strRipPrint, &m_strRipView, &m_strRipOnly}) m_destination.AddString(*text);
    for (CComboBox* list : {&m_inputHandling, &m_rippedHandling})
        for (const CString* text : {&m_strSave, &m_strDelete}) list->AddString(*text);
    for (const char* rotation : kRotations) m_rotation.AddString(rotation);
    ErrStack errors;
    std::vector<std::string> names;
    GetPrinterNames(names, &errors);
    if (!errors.IsEmpty()) {
        MessageBoxA(GetSafeHwnd(), errors.Format("\n").c_str(), "Error getting printer names", MB_ICONERROR);
        return FALSE;
    }
    for (const std::string& name : names) m_printer.AddString(ShownPrinterName(name).c_str());
    for (int port = 1; port <= kUSBPorts; ++port) m_usbPort.AddString(std::to_string(port).c_str());
    CPrintPropertyPage::OnInitDialog();
    // Copies and the printer choice are not locked here, so a ripped file can still be printed.
    // OnDestination and OnRippedHandling test m_bCanRip as well, so a later exchange does not
    // enable these controls again.
    if (!m_bCanRip)
        for (int id : {IDC_GEN_OVERPRINT, IDC_GEN_DESTINATION, IDC_GEN_MIRROR, IDC_GEN_NEGATIVE, IDC_GEN_ROTATE,
                       IDC_GEN_PICTURE, IDC_GEN_INPUT_HANDLING, IDC_GEN_RIPPED_HANDLING, IDC_GEN_FILENAME})
            GetDlgItem(id)->EnableWindow(FALSE);
    return TRUE;
}

void CPagePrintGeneral::DoDataExchange(CDataExchange* dx) {
    if (!m_destination.GetSafeHwnd()) return;
    DDX_Text(dx, IDC_GEN_FILENAME, m_strRippedName);
    DDX_Text(dx, IDC_GEN_COPIES, m_nCopies);
    // The range check directly follows the exchange of its field, because MFC returns the focus to
    // the last exchanged control when it fails.
    DDV_MinMaxInt(dx, m_nCopies, 1, 255);
    DDX_Check(dx, IDC_GEN_MIRROR, m_bMirror);
    DDX_Check(dx, IDC_GEN_NEGATIVE, m_bNegative);
    DDX_Check(dx, IDC_GEN_OVERPRINT, m_bOverprint);
    DDX_CBString(dx, IDC_GEN_DESTINATION, m_strDestination);
    DDX_CBString(dx, IDC_GEN_INPUT_HANDLING, m_strInputHandling);
    DDX_CBString(dx, IDC_GEN_RIPPED_HANDLING, m_strRippedHandling);
    DDX_CBString(dx, IDC_GEN_PRINTER, m_strPrinterName);
    DDX_CBIndex(dx, IDC_GEN_ROTATE, m_nRotation);
    DDX_CBIndex(dx, IDC_GEN_USB_PORT, m_nUSBPort);
    if (dx->m_bSaveAndValidate) return;
    m_printer.SelectString(-1, m_strPrinterName);
    m_usbPort.SetCurSel(m_nUSBPort);
    // Selecting an entry from code sends no CBN_SELCHANGE, so the handlers are run by hand to
    // bring enabling, picture and printer in line.
    OnDestination();
    OnRippedHandling();
    OnMirror();
    OnNegative();
    OnRotate();
    // Runs even when the job is not printed, so the sheet still gets its printer. It follows
    // OnDestination because it enables the port list only while the printer list is enabled.
    OnPrinter();
}

void CPagePrintGeneral::OnPrinter() {
    CString name = m_printer.GetWindowText();
    // During a selection change the window text may still be the former choice, so the entry is
    // read by its index.
    if (m_printer.GetCurSel() != CB_ERR) m_printer.GetLBText(m_printer.GetCurSel(), name);
    CPrintPropertySheet* sheet = GetPrintSheet();
    if (name.IsEmpty()) {
        if (sheet) sheet->m_pPrinter.reset();
        return;
    }
    const std::string type = PluginPrint::GetDestinationType(name);
    const bool usb = name == "USB";
    m_usbPort.EnableWindow(usb && m_printer.IsWindowEnabled());
    VeltoPrinterPtr printer;
    if (!usb) {
        printer = GetPrinter(nullptr, type, name.str());
    } else {
        // The first port whose printer answers, trying the chosen one first.
        const int tries[] = {m_nUSBPort, 0, 1, 2, 3};
        for (int port : tries) {
            // With m_nUSBPort 2 the ports are tried as 2, 0, 1, 2, 3; a chosen port outside 0 to 3
            // is skipped.
            if (port < 0 || port >= kUSBPorts) continue;
            VeltoPrinterPtr candidate = GetPrinter(nullptr, type, std::to_string(port));
            PrinterStatus status;
            const int code = candidate ? candidate->GetStatus(status, false, nullptr) : 0;
            // A printer that reports itself offline has answered too and is taken; its port
            // becomes the chosen one.
            if (code == PrinterStatus::kOffline || code == PrinterStatus::kOnline) {
                printer = candidate;
                m_nUSBPort = port;
                break;
            }
        }
        if (!printer) {
            m_nUSBPort = 0;
            printer = GetPrinter(nullptr, type, "0");
        }
        m_usbPort.SetCurSel(m_nUSBPort);
    }
    if (sheet) sheet->m_pPrinter = printer;
}

void CPagePrintGeneral::OnDestination() {
    CString text;
    if (m_destination.GetCurSel() != CB_ERR) m_destination.GetLBText(m_destination.GetCurSel(), text);
    if (strcasecmp(text, m_strRipPrint) == 0) {
        m_rippedHandling.EnableWindow(m_bCanRip);
        m_printer.EnableWindow(TRUE);
        OnPrinter();
        return;
    }
    for (CWnd* control :
         {static_cast<CWnd*>(&m_rippedHandling), static_cast<CWnd*>(&m_printer), static_cast<CWnd*>(&m_usbPort)})
        control->EnableWindow(FALSE);
}

void CPagePrintGeneral::OnRippedHandling() {
    CString text;
    if (m_rippedHandling.GetCurSel() != CB_ERR) m_rippedHandling.GetLBText(m_rippedHandling.GetCurSel(), text);
    m_rippedName.EnableWindow(text != m_strDelete && m_bCanRip);
}

void CPagePrintGeneral::OnMirror() { m_picture.SetMirror(IsDlgButtonChecked(IDC_GEN_MIRROR) != 0); }

void CPagePrintGeneral::OnNegative() { m_picture.SetNegative(IsDlgButtonChecked(IDC_GEN_NEGATIVE) != 0); }

void CPagePrintGeneral::OnRotate() { m_picture.SetRotation(m_rotation.GetCurSel() < 0 ? 0 : m_rotation.GetCurSel()); }

// Merges the configuration's keys into the job's options first, so keys absent in db keep the
// job's values. It may run before the window exists; then only the members are set and the later
// exchange shows them.
bool CPagePrintGeneral::LoadFromDb(QBXOptsDb* db) {
    if (db)
        for (const char* key : kGeneralConfigKeys)
            if (db->Exists(key)) m_pJobOpts->SetString(key, db->GetString(key, ""));
    CPrintPropertyPage::LoadFromDb(db);
    QBXOptsDb* jobs = m_pJobOpts;
    m_bMirror = jobs->GetBool("layMirror");
    m_bNegative = jobs->GetBool("layNegative");
    m_bOverprint = jobs->GetBool("forceOverprint");
    // Any number of degrees names one of the four turns.
    const long degrees = jobs->GetLong("layRotate", 0L);
    // Adding 360 before the second remainder makes negative angles positive: -90 gives 270 and
    // index 3, 450 gives 90 and index 1. Angles between the steps round down, so 100 also gives
    // index 1 and is saved as 90.
    m_nRotation = static_cast<int>(((degrees % 360) + 360) % 360 / 90);
    m_nCopies = jobs->GetInt("printing_number_copies", 1);
    if (m_nCopies < 1 || m_nCopies > 255) m_nCopies = 1;

    // Loading may come before the page's texts are: the same texts from the table.
    m_strDestination = LoadStringText(736).c_str();
    // Rip only wins when both flags are set. Input that cannot be ripped ignores both and is
    // printed.
    if (m_bCanRip && jobs->GetBool("printing_riponly")) m_strDestination = LoadStringText(737).c_str();
    else if (m_bCanRip && jobs->GetBool("printing_ripview")) m_strDestination = LoadStringText(890).c_str();
    m_strInputHandling = LoadStringText(jobs->GetBool("printing_deletepsfile") ? 763 : 764).c_str();
    m_strRippedHandling = LoadStringText(jobs->GetBool("printing_deleteprintfile") ? 763 : 764).c_str();

    const std::string folder = WithSeparator(m_pPrefs ? m_pPrefs->GetString("outputDir", "") : "");
    const std::string file = jobs->GetString("outputFile", "");
    FilePath path;
    if (!file.empty()) {
        const FilePath given(file);
        // Only the name of a stored output file is used, its folder comes from the preferences:
        // "/old/a.qpm" with the folder "/out" becomes "/out/a.qpm".
        path = FilePath(folder + given.GetNameExt());
    } else {
        path = FilePath(folder + FilePath(m_pszInputName ? m_pszInputName : "").GetName() + ".qpm");
    }
    // Validate and SaveToDb append the file name directly, so the folder must keep its closing
    // separator.
    m_strOutputFolder = (path.GetDrive() + path.GetDir()).c_str();
    m_strRippedName = path.GetNameExt().c_str();

    auto pick = [&](const char* key) -> std::string {
        if (jobs->Exists(key)) return jobs->GetString(key, "");
        return m_pPrefs ? m_pPrefs->GetString(key, "") : "";
    };
    const std::string type = pick("printing_printer_type");
    const bool usb = strcasecmp(type.c_str(), "usb") == 0;
    if (usb) {
        m_strPrinterName = "USB";
    } else {
        std::string name = jobs->GetString("printing_printer", "");
        // A USB job stores its port number under this key, so a single character such as "2" is no
        // printer name and the preferences are asked instead.
        if (name.size() <= 1) name = m_pPrefs ? m_pPrefs->GetString("printing_printer", "") : "";
        m_strPrinterName = name.empty() ? "USB" : ShownPrinterName(name).c_str();
    }
    m_nUSBPort = usb ? std::atoi(pick("printing_printer").c_str()) : 0;
    if (m_nUSBPort < 0 || m_nUSBPort >= kUSBPorts) m_nUSBPort = 0;
    if (GetSafeHwnd()) {
        UpdateData(FALSE);
        // A saved printer that is not in the list falls back to the USB entry, and without one to
        // the first entry.
        if (m_printer.GetCurSel() == CB_ERR && m_printer.SelectString(-1, "USB") == CB_ERR) m_printer.SetCurSel(0);
    }
    return true;
}

// Probes, creates the folder tree if the probe failed, then probes again, because an existing
// folder can still refuse files. The last message reports the second probe's error. An empty
// folder passes here, since Validate refuses it beforehand.
bool CPagePrintGeneral::ValidateFolder() {
    const std::string folder = m_strOutputFolder.str();
    int error = 0;
    if (folder.empty() || CanWriteIn(folder, &error)) return true;
    ErrStack errors;
    const std::string caption = LoadStringText(805);
    if (CreateFolderTree(&errors, folder.c_str(), "") != 0) {
        MessageBoxA(GetSafeHwnd(), errors.Format("\n").c_str(), caption.c_str(), MB_ICONWARNING);
        return false;
    }
    if (CanWriteIn(folder, &error)) return true;
    const char* reason = GetWin32ErrorText(error, std::strerror(error));
    MessageBoxA(GetSafeHwnd(), FormatStringText(805, "", {reason ? reason : ""}).c_str(), AppCaption(), MB_ICONWARNING);
    return false;
}

// Without a window, or while the sheet loads, the loaded members count as valid. Otherwise
// UpdateData must come first, because the checks below read members, not controls.
bool CPagePrintGeneral::Validate() {
    if (!GetSafeHwnd() || IsSheetLoading()) return true;
    if (!UpdateData(TRUE)) return false;
    if (m_strOutputFolder.IsEmpty()) {
        MessageBoxA(GetSafeHwnd(), "Output destination may not be blank.", "Invalid", MB_ICONERROR);
        return false;
    }
    auto refuseName = [this] {
        m_rippedName.SetFocus();
        m_rippedName.SetSel(0, -1);
        return false;
    };
    if (KeepsRippedFile()) {
        const FilePath typed(m_strRippedName.str());
        if (!typed.GetDrive().empty() || !typed.GetDir().empty()) {
            MessageBoxA(GetSafeHwnd(), LoadStringText(804).c_str(), LoadStringText(800).c_str(), MB_ICONERROR);
            return refuseName();
        }
        // SaveToDb builds the path the same way, so both must change together. A typed extension
        // is dropped: "a.ps" becomes "a.qpm".
        const std::string path = m_strOutputFolder.str() + typed.GetName() + ".qpm";
        const ASCIIPathCheck check(m_strOutputFile, path, true, GetSafeHwnd());
        if (!check.Get()) return refuseName();
        // The plug-in takes the name in a buffer of a path's size: a longer one is refused,
        // never cut.
        if (path.size() > kMaxPath) {
            MessageBoxA(GetSafeHwnd(), FormatStringText(3342, "", {kMaxPath, path}).c_str(),
                        LoadStringText(800).c_str(), MB_ICONERROR);
            return refuseName();
        }
    }
    // Comes last because it may create the folder on disk, and runs only when the plug-in has a
    // buffer waiting for the name.
    if (m_pszOutputName && !ValidateFolder()) return false;
    return true;
}

std::string CPagePrintGeneral::TemporaryOutputName() const {
    const std::string folder = m_strOutputFolder.str();
    // A unique name for the RIP to create; the reserving file goes again at once.
    std::string path = WithSeparator(folder) + "QPMXXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return path;
    }
    return WithSeparator(folder) + "__temp__.qpm";
}

// Clears the error flag so that the result speaks only for the options stored below. A ripped file
// that is kept uses the typed name; one that is to be deleted gets a built name.
bool CPagePrintGeneral::SaveToDb() {
    m_bSetError = false;
    if (!Validate()) return false;
    std::string output;
    if (!KeepsRippedFile()) {
        char name[kMaxPath + 1] = "";
        m_pJobOpts->BuildOutputFileName(name, nullptr, m_strOutputFolder,
                                        FilePath(m_pszInputName ? m_pszInputName : "").GetName().c_str());
        output = name;
        const ASCIIPathCheck check(m_strOutputFile, output, false);
        // The user did not type this name, so a failed check leads to a temporary name and not to
        // a refusal.
        if (!check.Get()) output = TemporaryOutputName();
    } else {
        output = m_strOutputFolder.str() + FilePath(m_strRippedName.str()).GetName() + ".qpm";
    }
    QBXOptsDb* db = m_pJobOpts;
    SetStringOption(db, "outputFile", output.c_str());
    SetStringOption(db, "outputDir", m_strOutputFolder);
    SetBoolOption(db, "layMirror", m_bMirror);
    SetBoolOption(db, "layNegative", m_bNegative);
    SetLongOption(db, "layRotate", m_nRotation * 90L);
    SetBoolOption(db, "forceOverprint", m_bOverprint);
    SetLongOption(db, "printing_number_copies", m_nCopies);
    SetBoolOption(db, "printing_riponly", m_strDestination == m_strRipOnly);
    SetBoolOption(db, "printing_ripview", m_strDestination == m_strRipView);
    SetBoolOption(db, "printing_deletepsfile", m_strInputHandling == m_strDelete);
    SetBoolOption(db, "printing_deleteprintfile", m_strRippedHandling == m_strDelete);
    SetLongOption(db, "granularity", 1);
    SetStringOption(db, "printing_printer", m_strPrinterName);
    if (!m_strPrinterName.IsEmpty()) {
        const std::string type = PluginPrint::GetDestinationType(m_strPrinterName);
        SetStringOption(db, "printing_printer_type", type.c_str());
        // The port number replaces the name written above: port 2 is stored as type "usb" and
        // printer "2", which LoadFromDb turns back into the USB entry with index 2.
        if (type == "usb") SetStringOption(db, "printing_printer", std::to_string(m_nUSBPort).c_str());
    }
    return !m_bSetError;
}

// Reads the path back from the options, so the plug-in receives the name that was stored,
// temporary ones included.
void CPagePrintGeneral::OnOK() {
    CPrintPropertyPage::OnOK();
    if (!m_pszOutputName || !m_pJobOpts->Exists("outputFile")) return;
    const std::string output = m_pJobOpts->GetString("outputFile", "");
    // The extra byte is the closing zero: the longest accepted path of 260 characters takes up 261
    // bytes.
    if (output.size() <= kMaxPath) std::memcpy(m_pszOutputName, output.c_str(), output.size() + 1);
}
