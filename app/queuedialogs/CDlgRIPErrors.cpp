/*
 * Moves a fixed set of job options between the options store and check boxes. One table drives
 * both directions: opening the dialog reads each option into its box, and OK writes the boxes
 * back, so a new condition takes one more table row and its box in the template.
 */
#include "app/queuedialogs/CDlgRIPErrors.h"

#include "core/options/QBXOptsDb.h"
#include "res/resource.h"

namespace {

// Each check box and the job option it stands for.
struct Condition {
    int id;
    const char* key;
};
constexpr Condition kConditions[] = {
    {IDC_PFE_RGB_COLORS, "PFE_RGBColors"},        {IDC_PFE_TRUETYPE_FONTS, "PFE_TrueTypeFonts"},
    {IDC_PFE_SPOT_COLORS, "PFE_SpotColors"},      {IDC_PFE_RGB_IMAGES, "PFE_RGBImages"},
    {IDC_PFE_PRESEP_PS_FILE, "PFE_PresepPSFile"}, {IDC_PFE_MISSING_FONTS, "PFE_MissingFonts"},
    {IDC_PFE_LOW_RES_IMAGES, "PFE_LowResImages"}, {IDC_PFE_JPEG_IMAGES, "PFE_JPEGCompImages"},
};

}  // namespace

// The options are borrowed, and they must live until OK has written to them.
CDlgRIPErrors::CDlgRIPErrors(CWnd* parent, QBXOptsDb* options) : CDialog(IDD_RIP_ERRORS, parent), m_options(options) {}

BOOL CDlgRIPErrors::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const Condition& c : kConditions)
        CheckDlgButton(c.id, m_options->GetBool(c.key) ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgRIPErrors::OnOK() {
    for (const Condition& c : kConditions) m_options->SetBool(c.key, IsDlgButtonChecked(c.id) == BST_CHECKED);
    CDialog::OnOK();
}
