/*
 * Runs the print page that sets offset, job name, colour options and masking for one printer
 * model. LoadFromDb first merges a configuration into the job options and then reads the members
 * from them; SaveToDb validates and writes the members back. The mask choice runs as a chain: the
 * name fills the size list, the size fills the shape list, and the shape sets the offset flag and
 * redraws the preview. The mask library is shared, so it is read under a lock held for short
 * scopes.
 */
#include "dialogs/CPagePrintEverglaze.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/FilePath.h"
#include "core/base/MessageBoxF.h"
#include "core/base/SplitString.h"
#include "core/base/StringResource.h"
#include "core/ui/DialogExchange.h"
#include "core/units/UnitRegistry.h"
#include "dialogs/CDlgPrintingMasks.h"
#include "dialogs/CPrintPropertySheet.h"
#include "dialogs/MaskCassetteIds.h"
#include "dialogs/MaskDisplay.h"
#include "dialogs/PrintInputKind.h"
#include "printers/masks/MaskLibrary.h"
#include "printers/models/VeltoEG.h"
#include "res/resource.h"

namespace {

using Ostrel::Quantity;
using Ostrel::UnitPair;

// The keys a loaded configuration passes to the job; the job name and the high-resolution mode
// stay the job's own.
constexpr const char* kEverglazeConfigKeys[] = {
    "saved_units",
    "everglaze_hoffset",
    "everglaze_jobgap",
    "everglaze_compression",
    "everglaze_ucr",
    "everglaze_CMYK_CMY",
    "everglaze_outputDir",
    "printing_tiling_tilecount",
    "printing_offset_CMYK",
    "printing_mask_cutout",
    "printing_mask_seethrough",
    "printing_mask_halftone",
    "printing_mask_id_count",
    "printing_mask_name",
    "printing_mask_wpix",
    "printing_mask_hpix",
    "printing_mask_diameter",
    "printing_mask_shape_wpix",
    "printing_mask_shape_hpix",
    "printing_mask_inverted",
    "printing_mask_ink_ids",
};

// The order matches m_strIds and the box index returned by CheckMaskCassetteIds.
constexpr int kIdBoxes[3] = {IDC_EG_MASK_ID1, IDC_EG_MASK_ID2, IDC_EG_MASK_ID3};

// The display-name table: the built-in masks and the entry that opens the masks dialog.
constexpr MaskShownName kCustom = {"Custom...", 863};

// The fallback name serves both for null preferences and for a missing key; the last argument is
// used when the name found gives no unit.
UnitPair PrefUnits(const QBXOptsDb* prefs, const char* key, const char* fallback, const UnitPair& otherwise) {
    const UnitPair units = Ostrel::UnitsFromName(prefs ? prefs->GetString(key, fallback) : fallback);
    return units.IsNone() ? otherwise : units;
}

long GetLongOption(const QBXOptsDb* db, const char* key, long def) { return db ? db->GetLong(key, def) : def; }

}  // namespace

BEGIN_MESSAGE_MAP(CPagePrintEverglaze, CPrintPropertyPage)
ON_BN_CLICKED(IDC_EG_CUTOUT, OnCutout)
ON_BN_CLICKED(IDC_EG_SEETHROUGH, OnSeeThrough)
ON_BN_CLICKED(IDC_EG_HALFTONE, OnHalftone)
ON_BN_CLICKED(IDC_EG_INVERT, OnInvert)
ON_CBN_SELCHANGE(IDC_EG_MASK_NAME, OnMaskNameChosen)
ON_CBN_SELCHANGE(IDC_EG_MASK_SIZE, OnMaskSizeChosen)
ON_CBN_SELCHANGE(IDC_EG_SHAPE_SIZE, OnShapeSizeChosen)
ON_EN_KILLFOCUS(IDC_EG_HOFFSET, OnOffsetKillFocus)
ON_BN_CLICKED(IDC_EG_CHECK_CARTRIDGES, OnCheckCartridges)
ON_BN_CLICKED(IDC_EG_CARTRIDGES, OnCartridges)
END_MESSAGE_MAP()

CPagePrintEverglaze::CPagePrintEverglaze(const Args& args, VeltoEG* model)
    : CPrintPropertyPage(args, IDD_PRINT_EVERGLAZE),
      m_pModel(model),
      m_lengthUnit(Ostrel::Unit_Inch, Ostrel::Unit_None),
      m_resolutionUnit(Ostrel::UnitsDotsPerInch()),
      m_bPageDescription(IsPageDescriptionInput(args.colorUsage)),
      m_offset(0.0, Ostrel::Unit_Inch, Ostrel::Unit_None) {
    if (m_pPrefs) {
        m_nPSLevel = std::atoi(m_pPrefs->GetString("psLevel", "3"));
        // Text that isn't a number also gives 0 and so counts as level 2, at which
        // ApplyColorSpaceRule disables the CMY box. A missing key gives 3.
        if (m_nPSLevel == 0) m_nPSLevel = 2;
    }
}

bool CPagePrintEverglaze::PrepareForConfig(QBXOptsDb* db) {
    if (db) db->Remove("everglaze_jobname");
    return true;
}

int CPagePrintEverglaze::JobNameLimit() const {
    const int full = m_pModel ? m_pModel->GetMaxJobNameLength() : kDefaultJobNameLength;
    // Two characters are held back unless there is exactly one tile, so a model limit of 8 becomes
    // 6. A count of 0, which a missing option gives, also gets the shorter limit.
    return m_nTileCount != 1 ? full - 2 : full;
}

// Builds the name from the file name up to its first dot, not its last. With a limit of 8 and
// letters among the allowed characters, "spring sale.v2.pdf" becomes "SPRING_S". Characters that
// aren't allowed are dropped and don't count towards the limit. A null path or a file name that
// starts with a dot gives an empty result.
std::string CPagePrintEverglaze::JobNameFromInput(const char* inputPath, int limit) {
    FilePath path(inputPath ? inputPath : "");
    const std::string base = path.GetNameExt();
    std::string name;
    for (char c : base) {
        if (static_cast<int>(name.size()) >= limit || c == '.') break;
        if (c == ' ') {
            name += '_';
            continue;
        }
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // strchr also finds the terminating zero of the list, so a zero character has to be ruled
        // out first.
        if (upper != '\0' && std::strchr(kJobNameChars, upper)) name += upper;
    }
    return name;
}

BOOL CPagePrintEverglaze::OnInitDialog() {
    if (!HasStringText(790)) return FALSE;
    m_strNone = LoadStringText(790).c_str();
    std::string missing;
    // The name maps must be ready before the base call below, because its data exchange fills the
    // mask list from them. They are closed first so that a reopened dialog starts with new ones.
    m_shownNames.Close();
    m_libraryNames.Close();
    const bool names = FillMaskNameMaps(m_shownNames, m_libraryNames, kBuiltInMaskNames, 6, &missing) &&
                       FillMaskNameMaps(m_shownNames, m_libraryNames, &kCustom, 1, &missing);
    if (!names) {
        MessageBoxF(GetSafeHwnd(), MB_ICONWARNING, "Resource error",
                    "Error loading resource string for \"%s\"\nPossibly old Verbapack.dll", missing.c_str());
        return FALSE;
    }
    CPrintPropertyPage::OnInitDialog();
    m_checkButton.SetColor(m_crBackground);
    m_checkButton.SetBrush(static_cast<HBRUSH>(m_brBackground.GetSafeHandle()));
    if (m_bLoaded) {
        // The members may hold an id text that counts as 0, so such boxes are overwritten with the
        // "none" text once the exchange has filled them.
        for (int box = 0; box < 3; ++box)
            if (MaskCassetteIdValue(m_strIds[box].str()) == 0) SetDlgItemText(kIdBoxes[box], m_strNone);
        m_offsetLabel.SetFormatted(Ostrel::UnitLongName(m_lengthUnit, false).c_str());
    }
    auto enable = [this](int id, bool on) {
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
    };
    if (!m_pModel) enable(IDC_EG_JOBNAME, false);
    // These settings are fixed for a print file. The disabling comes after the base
    // initialisation, whose exchange runs ApplyColorSpaceRule and could enable two of the boxes
    // again.
    if (m_pModel && m_pModel->IsPrintFile()) {
        for (int id : {IDC_EG_HOFFSET, IDC_EG_JOBNAME, IDC_EG_UCR, IDC_EG_CMYK_CMY, IDC_EG_DOUBLE_HRES})
            enable(id, false);
    } else {
        enable(IDC_EG_DOUBLE_HRES, m_bPageDescription && m_pModel && m_pModel->SupportsDoubleResolution());
    }
    // Without cutout, the see-through and halftone boxes stay usable.
    if (!m_bPageDescription) {
        // A ripped raster file keeps the masking it was ripped for.
        if (m_bCutout) enable(IDC_EG_SEETHROUGH, false), enable(IDC_EG_HALFTONE, false);
        else enable(IDC_EG_CUTOUT, false);
    }
    return TRUE;
}

BOOL CPagePrintEverglaze::OnSetActive() {
    // The controls keep what the user left in them: no refresh from the members here.
    ApplyColorSpaceRule();
    CPrintPropertySheet* sheet = GetPrintSheet();
    if (CWnd* check = GetDlgItem(IDC_EG_CHECK_CARTRIDGES))
        check->EnableWindow(sheet && sheet->m_pPrinter && sheet->m_pPrinter->CanQueryStatus());
    return TRUE;
}

// Keeps the model's horizontal resolution in step with the check box; a standard of 300 dpi would
// become 600. The vertical resolution isn't touched. It runs in both directions of the exchange,
// so the model follows a load as well as a click that is read back.
void CPagePrintEverglaze::FollowHighRes() {
    if (!m_pModel) return;
    const Quantity& standard = Ostrel::GetDefaultRasterResolution();
    m_pModel->SetXResolution(m_bHighRes ? standard * 2.0 : standard);
}

// The controls are attached first, since the later steps call methods on them. When reading from
// the dialog, the work ends once the members are set; when writing to it, the dependent lists, the
// enabled states and the preview are rebuilt from the members.
void CPagePrintEverglaze::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_EG_HOFFSET_LABEL, m_offsetLabel);
    DDX_Control(dx, IDC_EG_MASK_NAME, m_maskList);
    DDX_Control(dx, IDC_EG_MASK_SIZE, m_sizeList);
    DDX_Control(dx, IDC_EG_SHAPE_SIZE, m_shapeList);
    DDX_Control(dx, IDC_EG_PREVIEW, m_preview);
    DDX_Control(dx, IDC_EG_CHECK_CARTRIDGES, m_checkButton);
    DDX_Quantity(dx, IDC_EG_HOFFSET, m_offset, m_lengthUnit);
    DDX_Text(dx, IDC_EG_JOBNAME, m_strJobName);
    DDX_Check(dx, IDC_EG_UCR, m_bUCR);
    DDX_Check(dx, IDC_EG_CMYK_CMY, m_bCMY);
    DDX_Check(dx, IDC_EG_DOUBLE_HRES, m_bHighRes);
    DDX_Check(dx, IDC_EG_CUTOUT, m_bCutout);
    DDX_Check(dx, IDC_EG_SEETHROUGH, m_bSeeThrough);
    DDX_Check(dx, IDC_EG_HALFTONE, m_bHalftone);
    DDX_Check(dx, IDC_EG_INVERT, m_bInverted);
    // The list has to be filled before DDX_CBString selects in it, and filling also sets
    // m_strMaskText, the text to select. The "Custom..." entry keeps the count above 0 afterwards,
    // so this happens once per window.
    if (!dx->m_bSaveAndValidate && m_maskList.GetCount() == 0) FillMaskNameList();
    DDX_CBString(dx, IDC_EG_MASK_NAME, m_strMaskText);
    for (int box = 0; box < 3; ++box) DDX_Text(dx, kIdBoxes[box], m_strIds[box]);
    FollowHighRes();
    if (dx->m_bSaveAndValidate) return;
    ApplyMaskingRule();
    OnMaskNameChosen();
    ApplyColorSpaceRule();
    RedrawPreview();
}

// Works from the members, so they must be up to date before the call. The mask lists and the
// invert box matter just for see-through printing, while the cassette ids and their check button
// are needed for each of the three masking types.
void CPagePrintEverglaze::ApplyMaskingRule() {
    const bool seeThrough = m_bSeeThrough != 0;
    for (int id : {IDC_EG_MASK_NAME, IDC_EG_MASK_SIZE, IDC_EG_SHAPE_SIZE, IDC_EG_INVERT})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(seeThrough);
    if (!seeThrough) {
        m_preview.m_bmMask.DeleteObject();
        m_preview.Refresh();
    }
    const bool masking = m_bCutout || m_bSeeThrough || m_bHalftone;
    for (int id : {IDC_EG_MASK_ID1, IDC_EG_MASK_ID2, IDC_EG_MASK_ID3, IDC_EG_CHECK_CARTRIDGES})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(masking);
}

// UCR is offered for CMYK jobs and the CMY option for CMY jobs above or below level 2; a "QPM"
// file gets neither. Without job options the colour space is empty, so both are disabled. The
// comparisons ignore case.
void CPagePrintEverglaze::ApplyColorSpaceRule() {
    const char* space = m_pJobOpts ? m_pJobOpts->GetString("rasterColorSpace", "") : "";
    const bool raster = m_pJobOpts && strcasecmp(m_pJobOpts->GetString("printing_filetype", ""), "QPM") == 0;
    if (CWnd* ucr = GetDlgItem(IDC_EG_UCR)) ucr->EnableWindow(!raster && strcasecmp(space, "CMYK") == 0);
    if (CWnd* cmy = GetDlgItem(IDC_EG_CMYK_CMY))
        cmy->EnableWindow(!raster && m_nPSLevel != 2 && strcasecmp(space, "CMY") == 0);
}

// Makes the three check boxes exclusive while still allowing none: checking one clears the others,
// and clearing the checked one leaves all three off. The boxes and ids arrays must keep the same
// order.
void CPagePrintEverglaze::OnMaskingType(UINT id) {
    int* boxes[] = {&m_bCutout, &m_bSeeThrough, &m_bHalftone};
    const UINT ids[] = {kCutout, kSeeThrough, kHalftone};
    const bool checked = IsDlgButtonChecked(static_cast<int>(id)) != 0;
    for (int i = 0; i < 3; ++i) {
        *boxes[i] = ids[i] == id && checked;
        CheckDlgButton(static_cast<int>(ids[i]), static_cast<UINT>(*boxes[i]));
    }
    if (checked) {
        const bool seeThrough = id == kSeeThrough;
        // Checking a type replaces the ids with its defaults: 4, 9 and none for see-through, or 9,
        // none and none for the other two. Clearing a type keeps the ids as they are.
        m_strIds[0] = seeThrough ? "4" : "9";
        m_strIds[1] = seeThrough ? CString("9") : m_strNone;
        m_strIds[2] = m_strNone;
        for (int box = 0; box < 3; ++box) SetDlgItemText(kIdBoxes[box], m_strIds[box]);
    }
    ApplyMaskingRule();
    RedrawPreview();
}

// The result points into the library, so it may be used just as long as the caller holds the lock
// it passes in. It is null when the last chosen name wasn't in the library, even though
// m_strMaskName still holds an earlier one.
const MaskDefinition* CPagePrintEverglaze::FindMask(const MaskLibraryLock& library) const {
    if (!m_bMaskSelected) return nullptr;
    auto found = library->find(m_strMaskName);
    return found == library->end() ? nullptr : &found->second;
}

void CPagePrintEverglaze::FillMaskNameList() {
    m_maskList.ResetContent();
    int selected = CB_ERR;
    {
        MaskLibraryLock library = GetMaskLibrary();
        for (const auto& [name, mask] : *library) {
            // A mask without an entry in the name map is listed under its library name.
            const int index = m_maskList.AddString(m_shownNames.GetString(name.c_str(), name.c_str()));
            if (selected == CB_ERR && strcasecmp(name.c_str(), m_strMaskName.c_str()) == 0) selected = index;
        }
    }
    m_maskList.AddString(m_shownNames.GetString(kCustom.name, kCustom.name));
    // If the current mask isn't in the library, the first entry is taken. The text is read back
    // from the list so that m_strMaskText agrees with the selection.
    m_maskList.SetCurSel(selected == CB_ERR ? 0 : selected);
    m_maskList.GetLBText(m_maskList.GetCurSel(), m_strMaskText);
}

INT_PTR CPagePrintEverglaze::RunMasksDialog() {
    CDlgPrintingMasks dialog(m_resolutionUnit, m_lengthUnit, this);
    return dialog.DoModal();
}

// Serves both a user's choice and the data exchange. It turns the shown text into a library name,
// then passes control down to the size and shape lists.
void CPagePrintEverglaze::OnMaskNameChosen() {
    if (!m_maskList.GetSafeHwnd()) return;
    CString chosen;
    if (m_maskList.GetCurSel() != CB_ERR) m_maskList.GetLBText(m_maskList.GetCurSel(), chosen);
    if (chosen.str() == m_shownNames.GetString(kCustom.name, kCustom.name)) {
        RunMasksDialog();
        // The dialog may have changed the library, so the list is rebuilt. The selection then
        // returns to the mask in m_strMaskName, since "Custom..." itself is no mask.
        FillMaskNameList();
        chosen = m_strMaskText;
    }
    m_strMaskText = chosen;
    const std::string name = m_libraryNames.GetString(chosen, chosen);
    {
        // The lock is released at the end of this block, before FillSizeList takes its own.
        MaskLibraryLock library = GetMaskLibrary();
        m_bMaskSelected = library->count(name) != 0;
    }
    m_sizeList.ResetContent();
    m_shapeList.ResetContent();
    if (!m_bMaskSelected) return;
    m_strMaskName = name;
    FillSizeList(m_sizeList, false);
    OnMaskSizeChosen();
}

// One entry per size of the selected mask (shapes: of the chosen mask size), the entry's data
// its index there; the entry of the current size is selected, else the first.
void CPagePrintEverglaze::FillSizeList(CComboBox& list, bool shapes) {
    list.ResetContent();
    MaskLibraryLock library = GetMaskLibrary();
    const MaskDefinition* mask = FindMask(library);
    if (!mask) return;
    int selected = CB_ERR;
    // Adds one entry and remembers the first that matches the current size. The data is set
    // through the index AddString returns, so it stays with its entry wherever the list puts it.
    auto add = [&](int w, int h, size_t index, bool current) {
        const int item = list.AddString(MaskSizeText(w, h, m_lengthUnit).c_str());
        list.SetItemData(item, index);
        if (current && selected == CB_ERR) selected = item;
    };
    for (size_t i = 0; i < mask->m_sizes.size(); ++i) {
        const MaskSize& size = mask->m_sizes[i];
        if (!shapes) {
            add(size.width, size.height, i, size.width == m_nMaskWidth && size.height == m_nMaskHeight);
            continue;
        }
        if (size.width != m_nMaskWidth || size.height != m_nMaskHeight) continue;
        for (size_t s = 0; s < size.shapes.size(); ++s) {
            const MaskShapeSize& shape = size.shapes[s];
            // Packs both indices into one number: shape 5 of size 2 is stored as 2005, which
            // OnShapeSizeChosen splits again with / 1000 and % 1000. This holds while a mask size
            // has fewer than 1000 shapes.
            add(shape.width, shape.height, i * 1000 + s,
                shape.width == m_nShapeWidth && shape.height == m_nShapeHeight);
        }
        break;
    }
    list.SetCurSel(selected == CB_ERR ? 0 : selected);
}

// Takes the chosen size into the members first, because FillSizeList looks for shapes by those two
// values. The block ends the lock before the next link of the chain takes it again.
void CPagePrintEverglaze::OnMaskSizeChosen() {
    {
        MaskLibraryLock library = GetMaskLibrary();
        const MaskDefinition* mask = FindMask(library);
        const int item = m_sizeList.GetCurSel();
        if (!mask || item == CB_ERR) return;
        const MaskSize& size = mask->m_sizes.at(m_sizeList.GetItemData(item));
        m_nMaskWidth = size.width;
        m_nMaskHeight = size.height;
    }
    FillSizeList(m_shapeList, true);
    OnShapeSizeChosen();
}

// Without a mask or a selected entry, the shape members keep their values, but the flag and the
// preview are still brought up to date.
void CPagePrintEverglaze::OnShapeSizeChosen() {
    {
        MaskLibraryLock library = GetMaskLibrary();
        const MaskDefinition* mask = FindMask(library);
        const int item = m_shapeList.GetCurSel();
        if (mask && item != CB_ERR) {
            const size_t data = m_shapeList.GetItemData(item);
            const MaskShapeSize& shape = mask->m_sizes.at(data / 1000).shapes.at(data % 1000);
            m_nShapeWidth = shape.width;
            m_nShapeHeight = shape.height;
            m_bShapeOffset = shape.offset_printing;
            m_bShapeOffsetInverted = shape.offset_printing_inverted;
        }
    }
    UpdateOffsetFlag();
    RedrawPreview();
}

// A shape carries separate flags for normal and inverted printing, so this must run after a change
// of either the shape or the inversion.
void CPagePrintEverglaze::UpdateOffsetFlag() { m_bOffsetCMYK = m_bInverted ? m_bShapeOffsetInverted : m_bShapeOffset; }

void CPagePrintEverglaze::OnInvert() {
    m_bInverted = IsDlgButtonChecked(IDC_EG_INVERT) != 0;
    UpdateOffsetFlag();
    RedrawPreview();
}

void CPagePrintEverglaze::RedrawPreview() {
    if (!m_preview.GetSafeHwnd()) return;
    // The old bitmap is released before RenderMaskCell is given the same member. If see-through is
    // off or no mask is found, the preview stays without one.
    m_preview.m_bmMask.DeleteObject();
    if (m_bSeeThrough) {
        MaskLibraryLock library = GetMaskLibrary();
        if (const MaskDefinition* mask = FindMask(library))
            RenderMaskCell(*mask, m_nMaskWidth, m_nMaskHeight, m_nShapeWidth, m_nShapeHeight, m_bInverted != 0,
                           m_preview.m_bmMask, m_cell);
    }
    m_preview.Refresh();
}

void CPagePrintEverglaze::OnOffsetKillFocus() {
    if (!UpdateData(TRUE)) return;
    CheckHorizontalOffset();
}

void CPagePrintEverglaze::OnCheckCartridges() {
    if (CPrintPropertySheet* sheet = GetPrintSheet()) sheet->CheckPrinter();
}

// Returns true when offset plus page width fits the printer, or when there is no model to measure
// against.
bool CPagePrintEverglaze::CheckHorizontalOffset() {
    if (m_bOffsetMessageShown || !m_pModel) return true;
    // A layout turned by 90 or 270 degrees prints its height across the width; 0 and 180 leave a
    // remainder of 0 and use the width.
    const bool turned = GetLongOption(m_pJobOpts, "layRotate", 0) % 180 != 0;
    Quantity page = m_pJobOpts ? m_pJobOpts->GetQuantity(turned ? "layPgSzHeight" : "layPgSzWidth") : Quantity();
    const Quantity tile = m_pJobOpts ? m_pJobOpts->GetQuantity("printing_tiling_width") : Quantity();
    // With tiling, a tile narrower than the page is what counts, and it also stands in for an
    // unknown page width.
    if (tile.IsValid() && (!page.IsValid() || tile < page)) page = tile;
    const Quantity& maximum = m_pModel->GetMaxPrintWidth();
    const Quantity printed = page.IsValid() ? m_offset + page : m_offset;
    if (!(printed > maximum)) return true;
    CString shown;
    GetDlgItemText(IDC_EG_HOFFSET, shown);
    // With a maximum of 54 inches and a 36-inch page, an offset of 20 gives 56 and text 834, as
    // the offset alone would fit; an offset of 60 gives text 832.
    const UINT textId = m_offset < maximum ? 834 : 832;
    // The message box takes the focus from the edit, which can call this check again through
    // OnOffsetKillFocus. The flag makes that nested call return at once instead of opening a
    // second box.
    m_bOffsetMessageShown = true;
    MessageBoxA(GetSafeHwnd(),
                FormatStringText(textId, "", {shown.str(), Ostrel::UnitLongName(m_lengthUnit, false)}).c_str(),
                LoadStringText(833, "Invalid offset").c_str(), MB_ICONWARNING);
    m_bOffsetMessageShown = false;
    return false;
}

bool CPagePrintEverglaze::LoadFromDb(QBXOptsDb* db) {
    // Copies the listed keys that the configuration has into the job options, so everything below
    // reads from one place. A null db loads the job's own values.
    if (db)
        for (const char* key : kEverglazeConfigKeys)
            if (db->Exists(key)) m_pJobOpts->SetString(key, db->GetString(key, ""));
    CPrintPropertyPage::LoadFromDb(db);
    m_lengthUnit = PrefUnits(m_pPrefs, "units", "inch", UnitPair(Ostrel::Unit_Inch, Ostrel::Unit_None));
    m_resolutionUnit = PrefUnits(m_pPrefs, "resunits", "dpi", Ostrel::UnitsDotsPerInch());

    const Quantity zero(0.0, m_lengthUnit);
    m_offset = m_pJobOpts->GetQuantity("everglaze_hoffset", &zero);
    if (!m_offset.IsValid()) m_offset = zero;
    // An offset beyond the printer's width was stored as printer dots (a bare number is never a
    // length). Without a model there is nothing to measure it by.
    if (m_pModel && m_offset.GetValue() != 0) {
        const bool length = Ostrel::UnitPair::IsLengthCode(m_offset.GetUnits().numerator) &&
                            m_offset.GetUnits().denominator == Ostrel::Unit_None;
        if (!length || m_offset > m_pModel->GetMaxPrintWidth()) {
            // Dots divided by dots per millimetre give the length: 1200 dots at 600 dpi, about
            // 23.622 per millimetre, become 50.8 mm.
            const double dotsPerMm = m_pModel->GetXResolution().ValueIn(Ostrel::UnitsDotsPerMillimetre());
            m_offset = Quantity(m_offset.GetValue() / dotsPerMm, Ostrel::Unit_Millimeter, Ostrel::Unit_None);
        }
    }
    m_bUCR = m_pJobOpts->GetBool("everglaze_ucr");
    m_bCMY = m_pJobOpts->GetBool("everglaze_CMYK_CMY");
    m_bHighRes = m_pJobOpts->GetBool("everglaze_double_hres");
    // Must be read before the job name, because JobNameLimit depends on it.
    m_nTileCount = m_pJobOpts->GetInt("printing_tiling_tilecount", 0);
    m_strJobName = m_pJobOpts->GetString("everglaze_jobname", "");
    if (m_strJobName.IsEmpty()) m_strJobName = JobNameFromInput(m_pszInputName, JobNameLimit()).c_str();

    m_bOffsetCMYK = m_pJobOpts->GetBool("printing_offset_CMYK");
    m_bCutout = m_pJobOpts->GetBool("printing_mask_cutout");
    m_bSeeThrough = m_pJobOpts->GetBool("printing_mask_seethrough");
    m_bHalftone = m_pJobOpts->GetBool("printing_mask_halftone");
    m_nIdCount = m_pJobOpts->GetInt("printing_mask_id_count", -1);
    m_strMaskName = m_pJobOpts->GetString("printing_mask_name", "");
    m_nMaskWidth = m_pJobOpts->GetInt("printing_mask_wpix", 0);
    m_nMaskHeight = m_pJobOpts->GetInt("printing_mask_hpix", 0);
    // A single diameter stands for both sides of the shape: 40 becomes a width and a height of 40.
    // Sides that are already set win, and the key is removed so that it isn't applied again.
    if (m_pJobOpts->Exists("printing_mask_diameter")) {
        const std::string diameter = m_pJobOpts->GetString("printing_mask_diameter", "");
        for (const char* key : {"printing_mask_shape_wpix", "printing_mask_shape_hpix"})
            if (!m_pJobOpts->Exists(key)) m_pJobOpts->SetString(key, diameter);
        m_pJobOpts->Remove("printing_mask_diameter");
    }
    m_nShapeWidth = m_pJobOpts->GetInt("printing_mask_shape_wpix", 0);
    m_nShapeHeight = m_pJobOpts->GetInt("printing_mask_shape_hpix", 0);
    m_bInverted = m_pJobOpts->GetBool("printing_mask_inverted");

    const std::string ids = m_pJobOpts->GetString("printing_mask_ink_ids", "");
    std::vector<std::string> parts;
    if (!SplitString(ids, parts, "|") && !ids.empty()) return false;
    // Ids are stored by position, so "4|9" fills the first two boxes and the third gets the "none"
    // text.
    for (int box = 0; box < 3; ++box)
        m_strIds[box] =
            box < static_cast<int>(parts.size()) && !parts[box].empty() ? CString(parts[box].c_str()) : m_strNone;
    // Before the window exists the members are enough, as the exchange during initialisation shows
    // them.
    if (GetSafeHwnd()) UpdateData(FALSE);
    return true;
}

void CPagePrintEverglaze::Warn(const std::string& text, UINT captionId, UINT type, int focusId) {
    MessageBoxA(GetSafeHwnd(), text.c_str(), LoadStringText(captionId).c_str(), type);
    if (CWnd* item = GetDlgItem(focusId)) item->SetFocus();
}

// Without a window, or while the sheet is loading, the controls have nothing to check and the
// members are accepted. Otherwise it reads the controls, so it also refreshes the members that
// SaveToDb writes.
bool CPagePrintEverglaze::Validate() {
    if (!GetSafeHwnd() || IsSheetLoading()) return true;
    if (!UpdateData(TRUE) || !CheckHorizontalOffset()) return false;

    // Read again because the job options may have changed since the load, and the name limit
    // depends on it.
    m_nTileCount = m_pJobOpts->GetInt("printing_tiling_tilecount", 0);
    const int limit = JobNameLimit();
    if (m_strJobName.GetLength() > limit) {
        m_strJobName = m_strJobName.str().substr(0, static_cast<size_t>(limit)).c_str();
        SetDlgItemText(IDC_EG_JOBNAME, m_strJobName);
        const int full = m_pModel ? m_pModel->GetMaxJobNameLength() : kDefaultJobNameLength;
        Warn(FormatStringText(limit == full ? 824 : 823, "", {limit}), 825, MB_ICONWARNING, IDC_EG_JOBNAME);
        // The name has already been cut to the limit. With a tile count above 0 the user has to
        // confirm the shorter name by trying again; otherwise validation goes on with it.
        if (m_nTileCount > 0) return false;
    }

    if (m_bCutout || m_bSeeThrough || m_bHalftone) {
        const std::string texts[3] = {m_strIds[0].str(), m_strIds[1].str(), m_strIds[2].str()};
        const int maxId = m_pModel ? m_pModel->GetMaxCassetteId() : VeltoEG::kMaxCassetteId;
        // The ids are checked just while a masking type is on. The result names the box at fault,
        // which gets the focus, or gives the count that is saved as printing_mask_id_count.
        const MaskCassetteIdCheck check =
            CheckMaskCassetteIds(texts, maxId, m_pJobOpts->GetInt("output_channel_count", 0));
        if (check.message != 0) {
            Warn(FormatStringText(check.message, "", {maxId}), 826, check.message == 862 ? MB_OK : MB_ICONWARNING,
                 kIdBoxes[check.box]);
            return false;
        }
        m_nIdCount = check.count;
    }
    return true;
}

bool CPagePrintEverglaze::SaveToDb() {
    if (!Validate()) return false;
    QBXOptsDb* db = m_pJobOpts;
    const Quantity& standard = Ostrel::GetDefaultRasterResolution();
    SetQuantityOption(db, "everglaze_hoffset", m_offset);
    SetStringOption(db, "everglaze_compression", "RLE");
    SetBoolOption(db, "everglaze_ucr", m_bUCR);
    SetBoolOption(db, "everglaze_CMYK_CMY", m_bCMY);
    SetBoolOption(db, "everglaze_double_hres", m_bHighRes);
    SetQuantityOption(db, "rasterResolutionY", standard);
    // Uses the same rule as FollowHighRes, so the stored resolution agrees with the one set on the
    // model.
    SetQuantityOption(db, "rasterResolutionX", m_bHighRes ? standard * 2.0 : standard);

    std::string name = m_strJobName.str();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Lower case is accepted by converting it, but a character outside the allowed set is reported
    // and not dropped, unlike in JobNameFromInput.
    if (name.find_first_not_of(kJobNameChars) != std::string::npos) {
        Warn(FormatStringText(835, "", {kJobNameChars}), 825, MB_ICONERROR, IDC_EG_JOBNAME);
        return false;
    }
    SetStringOption(db, "everglaze_jobname", name.c_str());
    // This is false in one case: see-through printing with a shape whose flag is off. With cutout,
    // halftone or no masking it is true, whatever the flag says.
    SetBoolOption(db, "printing_offset_CMYK", !(m_bSeeThrough && !m_bOffsetCMYK));
    SetBoolOption(db, "printing_mask_cutout", m_bCutout);
    SetBoolOption(db, "printing_mask_seethrough", m_bSeeThrough);
    SetBoolOption(db, "printing_mask_halftone", m_bHalftone);
    SetLongOption(db, "printing_mask_id_count", m_nIdCount);
    {
        MaskLibraryLock library = GetMaskLibrary();
        // If no mask is found, the source and name already in the job options are left as they
        // are.
        if (const MaskDefinition* mask = FindMask(library)) {
            SetStringOption(db, "printing_mask_source",
                            mask->m_type == MaskDefinition::kShape ? "builtin" : "imported");
            SetStringOption(db, "printing_mask_name", mask->m_name.c_str());
        }
    }
    SetLongOption(db, "printing_mask_wpix", m_nMaskWidth);
    SetLongOption(db, "printing_mask_hpix", m_nMaskHeight);
    SetLongOption(db, "printing_mask_shape_wpix", m_nShapeWidth);
    SetLongOption(db, "printing_mask_shape_hpix", m_nShapeHeight);
    SetBoolOption(db, "printing_mask_inverted", m_bInverted);
    std::vector<std::string> ids;
    // The "none" text is stored as an empty string, which keeps the later ids in position;
    // LoadFromDb turns it back into the text.
    for (const CString& text : m_strIds) ids.push_back(text == m_strNone ? "" : text.str());
    std::string joined;
    JoinStrings(ids, joined, "|");
    SetStringOption(db, "printing_mask_ink_ids", joined.c_str());
    // The writes above aren't checked one by one; the result rests on m_bSetError.
    return !m_bSetError;
}
