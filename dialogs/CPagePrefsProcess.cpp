/*
 * Edits the units, the job log switch and two job limits, and publishes the chosen units in two
 * globals that other pages read. The lists are filled when the dialog opens, loading selects the
 * stored units, and each later choice updates its global at once. Saving takes the units from the
 * globals and the other values from the members, so list and global must always be changed
 * together.
 */
#include "dialogs/CPagePrefsProcess.h"

#include <climits>

#include "core/options/BoundedSetting.h"
#include "core/ui/PUnit.h"

int g_prefsLengthUnit = 0;
int g_prefsResolutionUnit = 0;

namespace {

// The two flags tell which of the lists offers the unit.
struct OfferedUnit {
    int unit;
    bool length;
    bool resolution;
};
// Picas measure lengths only: there are no dots per pica.
constexpr OfferedUnit kOfferedUnits[] = {
    {PUnit_Inches, true, true},
    {PUnit_Millimeters, true, true},
    {PUnit_Picas, true, false},
};

}  // namespace

BEGIN_MESSAGE_MAP(CPagePrefsProcess, CPagePrefs)
ON_CONTROL(CBN_SELENDOK, CPagePrefsProcess::kLengthUnit, OnLengthUnitChosen)
ON_CONTROL(CBN_SELENDOK, CPagePrefsProcess::kResolutionUnit, OnResolutionUnitChosen)
END_MESSAGE_MAP()

void CPagePrefsProcess::DoDataExchange(CDataExchange* dx) {
    CPagePrefs::DoDataExchange(dx);
    DDX_Control(dx, kResolutionUnit, m_resolutionUnit);
    DDX_Control(dx, kLengthUnit, m_lengthUnit);
    DDX_Check(dx, kWriteLog, m_bWriteHFLog);
    DDX_Text(dx, kMaxJobs, m_nMaxHFJobs);
    DDX_Text(dx, kMaxJobsInLog, m_nMaxHFJobsInLog);
}

BOOL CPagePrefsProcess::OnInitDialog() {
    CPagePrefs::OnInitDialog();
    PLoadUnitNames();
    for (const OfferedUnit& offered : kOfferedUnits) {
        if (offered.length) {
            const int index = m_lengthUnit.AddString(PUnitLongName(offered.unit));
            m_lengthUnit.SetItemData(index, static_cast<DWORD_PTR>(offered.unit));
            // Holds only for the first unit added, which becomes the selection. The global is set
            // with it, so it has a usable code even before LoadFromDb runs.
            if (m_lengthUnit.GetCurSel() == CB_ERR) {
                m_lengthUnit.SetCurSel(index);
                g_prefsLengthUnit = offered.unit;
            }
        }
        if (offered.resolution) {
            const int index = m_resolutionUnit.AddString(PUnitResolutionName(offered.unit));
            m_resolutionUnit.SetItemData(index, static_cast<DWORD_PTR>(offered.unit));
            if (m_resolutionUnit.GetCurSel() == CB_ERR) {
                m_resolutionUnit.SetCurSel(index);
                g_prefsResolutionUnit = offered.unit;
            }
        }
    }
    return TRUE;
}

int CPagePrefsProcess::SelectedUnit(const CComboBox& combo) {
    const int selected = combo.GetCurSel();
    return selected == CB_ERR ? 0 : static_cast<int>(combo.GetItemData(selected));
}

int CPagePrefsProcess::SelectUnit(CComboBox& combo, int unit) {
    // Position 0 is the fallback for a unit the list does not offer, such as PUnit_Picas among the
    // resolutions. The returned code is that of the entry really selected, so the caller's global
    // matches what the user sees.
    int found = 0;
    for (int i = combo.GetCount() - 1; i >= 0; --i)
        if (static_cast<int>(combo.GetItemData(i)) == unit) {
            found = i;
            break;
        }
    combo.SetCurSel(found);
    return SelectedUnit(combo);
}

void CPagePrefsProcess::OnLengthUnitChosen() { g_prefsLengthUnit = SelectedUnit(m_lengthUnit); }

void CPagePrefsProcess::OnResolutionUnitChosen() { g_prefsResolutionUnit = SelectedUnit(m_resolutionUnit); }

int CPagePrefsProcess::LoadFromDb(QBXOptsDb* db) {
    m_bWriteHFLog = db->GetBool("writeHFLog") ? 1 : 0;
    // Read whole, not through an int, which would wrap a value past it into the page's range.
    m_nMaxHFJobs = int(BoundedSetting(*db, "maxHFJobs", 0, INT_MIN, INT_MAX, "the preferences"));
    // A value outside the range is replaced and not clamped: 12 becomes 1, not 9.
    if (m_nMaxHFJobs < kMinJobs || m_nMaxHFJobs > kMaxJobsLimit) m_nMaxHFJobs = kJobsFallback;
    m_nMaxHFJobsInLog = int(BoundedSetting(*db, "maxHFJobsInLog", 0, INT_MIN, INT_MAX, "the preferences"));
    // By the same rule 50 becomes 500, not 100.
    if (m_nMaxHFJobsInLog < kMinLog || m_nMaxHFJobsInLog > kMaxLog) m_nMaxHFJobsInLog = kLogFallback;
    const std::string units = db->GetString("units", "inches");
    g_prefsLengthUnit = SelectUnit(m_lengthUnit, PUnitFromName(units.c_str()));
    // Without a "resunits" key the resolution follows the length unit, and without either key both
    // ask for inches.
    g_prefsResolutionUnit = SelectUnit(m_resolutionUnit, PUnitFromName(db->GetString("resunits", units.c_str())));
    UpdateData(FALSE);
    return 0;
}

int CPagePrefsProcess::SaveToDb(QBXOptsDb* db) {
    UpdateData(TRUE);  // a field that is no number keeps the member's value
    db->SetBool("writeHFLog", m_bWriteHFLog != 0);
    // Out of range is neither refused nor stored: the stored value stays.
    if (m_nMaxHFJobs >= kMinJobs && m_nMaxHFJobs <= kMaxJobsLimit) db->SetInt("maxHFJobs", m_nMaxHFJobs);
    if (m_nMaxHFJobsInLog >= kMinLog && m_nMaxHFJobsInLog <= kMaxLog) db->SetInt("maxHFJobsInLog", m_nMaxHFJobsInLog);
    // The units come from the globals, not from the lists, which is why the two selection handlers
    // must keep them current.
    db->SetString("units", PUnitName(g_prefsLengthUnit));
    db->SetString("resunits", PUnitName(g_prefsResolutionUnit));
    return 0;
}

// Input that fails the exchange is refused here, since SaveToDb goes on regardless of the result.
int CPagePrefsProcess::CheckPrefs(ErrStack*) { return UpdateData(TRUE) ? 0 : 1; }
