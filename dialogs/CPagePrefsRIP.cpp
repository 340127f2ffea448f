/*
 * Carries the RIP memory size and default page size between an option database, the page's members
 * and its controls. LoadFromDb fills the members and pushes them to the controls, and SaveToDb
 * takes the opposite path. The page size is stored in the unit given by g_prefsLengthUnit, while
 * m_nShownUnit records the unit the edit texts are in. When the two differ, the texts are
 * converted, which happens when the page is shown and before a save.
 */
#include "dialogs/CPagePrefsRIP.h"

#include <algorithm>

#include "core/base/LocaleNumber.h"
#include "core/ui/DialogExchange.h"
#include "core/ui/PUnit.h"
#include "dialogs/CPagePrefsProcess.h"
#include "jobs/rip/PluginRIP.h"
#include "jobs/rip/RIPOptions.h"
#include "platform/win32/win32_memory.h"

namespace {
constexpr long kMiB = 1048576;
constexpr char kPageSizeFormat[] = "%.13lf";
}  // namespace

BEGIN_MESSAGE_MAP(CPagePrefsRIP, CPagePrefs)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

int CPagePrefsRIP::MemoryLimitMB() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    int pageFile = kMaxMemoryMB;
    // If the query fails, the limit stays at 256. The minimum is taken in 64 bits before the cast,
    // so a huge page file can't overflow the int.
    if (GlobalMemoryStatusEx(&status))
        pageFile = static_cast<int>(std::min<DWORDLONG>(status.ullTotalPageFile >> 20, kMaxMemoryMB));
    return std::max(pageFile, kMinMemoryMB);
}

void CPagePrefsRIP::DoDataExchange(CDataExchange* dx) {
    CPagePrefs::DoDataExchange(dx);
    DDX_Control(dx, kPageGroup, m_pageGroup);
    DDX_Control(dx, kWidth, m_width);
    DDX_Control(dx, kHeight, m_height);
    DDX_Control(dx, kSpin, m_spin);
    DDX_Text(dx, kMemory, m_nMemoryMB);
    DDX_Double(dx, kWidth, m_dPageWidth);
    DDX_Double(dx, kHeight, m_dPageHeight);
    // The size fields were exchanged after the memory field, so it is made the current control
    // again; a failed range check then puts the focus on the memory edit.
    dx->PrepareEditCtrl(kMemory);
    DDV_MinMaxInt(dx, m_nMemoryMB, kMinMemoryMB, MemoryLimitMB());
}

BOOL CPagePrefsRIP::OnInitDialog() {
    m_nShownUnit = g_prefsLengthUnit;
    CPagePrefs::OnInitDialog();
    ShowUnitName();
    m_spin.SetRange32(kMinMemoryMB, MemoryLimitMB());
    return TRUE;
}

void CPagePrefsRIP::ShowUnitName() {
    PLoadUnitNames();
    m_pageGroup.SetFormatted(PUnitLongName(m_nShownUnit));
}

void CPagePrefsRIP::GetPrefsPath(char* out) {
    // Whichever RIP plug-in owns the page, it edits the one file of the RIP preferences.
    if (auto* rip = dynamic_cast<PluginRIP*>(m_pPlugin)) rip->PluginRIP::GetPrefsPath(out);
    else CPagePrefs::GetPrefsPath(out);
}

void CPagePrefsRIP::SetDefaults(QBXOptsDb* db) {
    QBXOptsDb& target = db ? *db : m_db;
    if (!target.IsValid()) target.Create();
    SetRIPPrefsDefaults(target, g_prefsLengthUnit);
}

int CPagePrefsRIP::LoadFromDb(QBXOptsDb* db) {
    // The database holds bytes: 67108864 is shown as 64. A missing key gives 0, and that, like a
    // value above 256, becomes 32.
    m_nMemoryMB = static_cast<int>(db->GetLong("totalsize", 0L) / kMiB);
    if (m_nMemoryMB < kMinMemoryMB || m_nMemoryMB > kMaxMemoryMB) m_nMemoryMB = kMinMemoryMB;
    m_dPageWidth = db->GetDouble("defPageWidth", 0.0);
    m_dPageHeight = db->GetDouble("defPageHeight", 0.0);
    UpdateData(FALSE);
    return 0;
}

void CPagePrefsRIP::OnShowWindow(BOOL show, UINT status) {
    CPagePrefs::OnShowWindow(show, status);
    if (show) ConvertPageSizeUnits();
}

void CPagePrefsRIP::ConvertPageSizeUnits() {
    if (m_nShownUnit == g_prefsLengthUnit) return;
    for (CEdit* edit : {&m_width, &m_height}) {
        // Reads the edit text and not the member, so typing that hasn't been exchanged yet is
        // converted too.
        LocaleNumber number(edit->GetWindowText().str());
        const double value = PConvertLength(g_prefsLengthUnit, m_nShownUnit, number.ToDouble());
        edit->SetWindowText(FormatLocaleNumber(value, kPageSizeFormat).c_str());
    }
    m_nShownUnit = g_prefsLengthUnit;
    ShowUnitName();
}

int CPagePrefsRIP::SaveToDb(QBXOptsDb* db) {
    // Must come before the exchange, which would otherwise read numbers still in the old unit.
    ConvertPageSizeUnits();
    if (!UpdateData(TRUE)) return -1;
    if (!db->IsValid()) db->Create();
    db->SetLong("totalsize", static_cast<long>(m_nMemoryMB) << 20);
    db->SetString("psLevel", "3");
    db->SetDouble("defPageWidth", m_dPageWidth);
    db->SetDouble("defPageHeight", m_dPageHeight);
    return 0;
}

int CPagePrefsRIP::CheckPrefs(ErrStack*) { return UpdateData(TRUE) ? 0 : -1; }
