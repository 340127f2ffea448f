/*
 * Lets the user browse the mask library, preview a mask cell, and add, modify, delete or import
 * sizes. The lists cascade: a chosen mask fills the mask sizes, a chosen mask size fills the shape
 * sizes, and a chosen shape size refreshes label and preview. The current numbers live in the
 * m_nMask and m_nShape members, which also serve to find the same sizes again after a refill.
 * m_nEditMode decides whether the current mask is m_pImport or a library entry. An edit passes
 * through Validate and SaveEdit before EnterMode returns to browsing, and OnOK calls SaveUserMasks
 * before closing.
 */
#include "dialogs/CDlgPrintingMasks.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/FilePath.h"
#include "core/base/RegularFile.h"
#include "core/base/StringResource.h"
#include "core/base/Win32ErrorText.h"
#include "core/units/Quantity.h"
#include "core/units/UnitRegistry.h"
#include "dialogs/MaskDisplay.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_registry.h"
#include "printers/masks/MaskLibrary.h"
#include "res/resource.h"

namespace {

// Pairs of label and pattern are separated by bars, and the double bar ends the list.
constexpr const char* kBitmapFilter = "Windows bitmap files (*.bmp)|*.bmp|All Files (*.*)|*.*||";

// The RIP plug-in's key, two levels above the mask library's own.
std::string RipPluginKey() {
    std::string key = PrintPluginRegistryKey("Masks");
    // Each pass cuts the last path component: A\B\C\D becomes A\B\C and then A\B. A key with too
    // few separators gives an empty string.
    for (int level = 0; level < 2; ++level) {
        const size_t cut = key.rfind('\\');
        if (cut == std::string::npos) return "";
        key.erase(cut);
    }
    return key;
}

std::string ReadLibDir() {
    HKEY key = nullptr;
    // Opens the key or creates it if absent, so a first run gets an empty folder name from the
    // missing value, not from a failed open.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, RipPluginKey().c_str(), 0, nullptr, 0,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return "";
    // The size passed is one less than the buffer, and strnlen bounds the copy, because a registry
    // string need not end in a null. A value longer than 524 bytes makes the query fail and the
    // folder stays empty.
    char value[525] = "";
    DWORD size = 524, type = 0;
    std::string folder;
    if (RegQueryValueExA(key, "libdir", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        folder.assign(value, strnlen(value, size));
    RegCloseKey(key);
    return folder;
}

// Why a file is not a mask bitmap: empty when it is a 1-bit monochrome Windows bitmap.
std::string RefuseBitmap(const std::string& path) {
    std::string why;
    std::FILE* file = OpenRegularFileStream(path, "rb", &why);
    if (!file) return errno == EINVAL ? why : "Unable to open as a bitmap";  // EINVAL: not a regular file
    // Thirty bytes reach just past the bit count: the 14-byte file header plus the first 16 bytes
    // of the info header.
    unsigned char header[30] = {};
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (!read || header[0] != 'B' || header[1] != 'M') return "Unable to open as a bitmap";
    // Both fields are little-endian 16-bit values, assembled from bytes so that the host's byte
    // order does not matter. Bytes 0x18 and 0x00 give 24 bits a pixel, which is refused.
    const int planes = header[26] | header[27] << 8;
    const int bits = header[28] | header[29] << 8;
    if (planes != 1 || bits != 1) return LoadStringText(327, "Must be a 1-bit monochrome bitmap");
    return "";
}

bool SafeMaskName(const std::string& name) {
    // CopyImport puts the name into a file path, so separators and ".." must not occur in it. The
    // test is on the text alone: "a..b" is refused as well.
    return name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPrintingMasks, CDialog)
ON_CBN_SELCHANGE(IDC_PM_MASK, OnMaskChosen)
ON_CBN_SELCHANGE(IDC_PM_MASK_SIZE, OnMaskSizeChosen)
ON_CBN_SELCHANGE(IDC_PM_SHAPE_SIZE, OnShapeSizeChosen)
ON_CBN_SELCHANGE(IDC_PM_MASK_WIDTH, OnMaskWidthSel)
ON_CBN_SELCHANGE(IDC_PM_MASK_HEIGHT, OnMaskHeightSel)
ON_CBN_SELCHANGE(IDC_PM_SHAPE_WIDTH, OnShapeWidthSel)
ON_CBN_SELCHANGE(IDC_PM_SHAPE_HEIGHT, OnShapeHeightSel)
ON_CBN_EDITCHANGE(IDC_PM_MASK_WIDTH, OnMaskWidthEdit)
ON_CBN_EDITCHANGE(IDC_PM_MASK_HEIGHT, OnMaskHeightEdit)
ON_CBN_EDITCHANGE(IDC_PM_SHAPE_WIDTH, OnShapeWidthEdit)
ON_CBN_EDITCHANGE(IDC_PM_SHAPE_HEIGHT, OnShapeHeightEdit)
ON_BN_CLICKED(IDC_PM_INVERT_PREVIEW, OnInvertPreview)
ON_BN_CLICKED(IDC_PM_ADD_SIZE, OnAddSize)
ON_BN_CLICKED(IDC_PM_IMPORT, OnImportShape)
ON_BN_CLICKED(IDC_PM_CANCEL, OnCancelEdit)
ON_BN_CLICKED(IDC_PM_SAVE, OnSave)
ON_BN_CLICKED(IDC_PM_MODIFY, OnModify)
ON_BN_CLICKED(IDC_PM_DELETE, OnDeleteSize)
END_MESSAGE_MAP()

CDlgPrintingMasks::CDlgPrintingMasks(const Ostrel::UnitPair& resolutionUnits, const Ostrel::UnitPair& lengthUnits,
                                     CWnd* parent)
    : CDialog(IDD_PRINTING_MASKS, parent),
      m_resolutionUnits(resolutionUnits),
      m_lengthUnits(lengthUnits),
      m_strLibDir(ReadLibDir()) {}

// The dialog owns m_pImport, which is still set if the dialog goes away during an import.
CDlgPrintingMasks::~CDlgPrintingMasks() { delete m_pImport; }

std::string CDlgPrintingMasks::MasksFolder(const std::string& libDir) {
    // The folder is a sibling of the library folder: "/data/lib" gives "/data/Masks". Without a
    // separator the result is the relative "Masks".
    const size_t cut = libDir.find_last_of("/\\");
    return cut == std::string::npos ? "Masks" : libDir.substr(0, cut + 1) + "Masks";
}

// Null or text without a leading number gives 0, which Validate refuses as a shape size; "32 px"
// gives 32.
int CDlgPrintingMasks::LeadingNumber(const char* text) { return text ? std::atoi(text) : 0; }

double CDlgPrintingMasks::PrintingArea(const MonoBitmap& cell) {
    // Bit counts for every byte value, built once on the first call.
    static const auto counts = [] {
        std::array<unsigned char, 256> table{};
        for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(__builtin_popcount(i));
        return table;
    }();
    const int width = cell.GetWidth(), height = cell.GetHeight();
    // An empty cell has no area to divide by.
    if (width <= 0 || height <= 0) return 0;
    long long set = 0;
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the stride, which can be longer than the bytes that hold pixels.
        const uint8_t* row = cell.GetBits() + static_cast<size_t>(y) * cell.GetStride();
        // Whole bytes are counted first and the partial byte is masked. With a width of 12, one
        // byte is counted whole, rest is 4, and the mask 0xFF00 >> 4 & 0xFF is 0xF0, which keeps
        // the four leftmost pixels.
        for (int x = 0; x < width / 8; ++x) set += counts[row[x]];
        // The trailing bits past the width are padding.
        if (const int rest = width % 8) set += counts[row[width / 8] & (0xFF00 >> rest & 0xFF)];
    }
    return set * 100.0 / (static_cast<double>(width) * height);
}

void CDlgPrintingMasks::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_PM_NAME, m_name);
    DDX_Control(dx, IDC_PM_AREA, m_area);
    DDX_Control(dx, IDC_PM_SHAPE_LABEL, m_shapeLabel);
    DDX_Control(dx, IDC_PM_SHAPE_HEIGHT, m_shapeHeight);
    DDX_Control(dx, IDC_PM_SHAPE_WIDTH, m_shapeWidth);
    DDX_Control(dx, IDC_PM_MASK_LABEL, m_maskLabel);
    DDX_Control(dx, IDC_PM_MASK_HEIGHT, m_maskHeight);
    DDX_Control(dx, IDC_PM_MASK_WIDTH, m_maskWidth);
    DDX_Control(dx, IDC_PM_SHAPE_SIZE, m_shapeSizes);
    DDX_Control(dx, IDC_PM_INVERT_PREVIEW, m_invert);
    DDX_Control(dx, IDC_PM_MASK, m_masks);
    DDX_Control(dx, IDC_PM_MASK_SIZE, m_maskSizes);
    DDX_Check(dx, IDC_PM_INVERT_PREVIEW, m_bInvertPreview);
}

BOOL CDlgPrintingMasks::OnInitDialog() {
    SubclassDlgItem(m_preview, IDC_PM_PREVIEW, this);
    // The controls are attached by DoDataExchange during this call, so the lists are filled after
    // it.
    CDialog::OnInitDialog();
    // One map turns library names into shown names and the other turns them back. Lookups pass the
    // name itself as the fallback, so a mask outside the maps appears under its own name.
    FillMaskNameMaps(m_shownNames, m_libraryNames, kBuiltInMaskNames, 6);
    FillMaskList();
    for (CComboBox* list : {&m_maskWidth, &m_maskHeight, &m_shapeWidth, &m_shapeHeight}) {
        const bool mask = list == &m_maskWidth || list == &m_maskHeight;
        for (int size : {16, 32, 64}) {
            // Masks are offered at 16, 32 and 64, and shapes at three quarters of that: 12, 24 and
            // 48.
            const int value = mask ? size : size * 3 / 4;
            list->SetItemData(list->AddString(std::to_string(value).c_str()), static_cast<DWORD_PTR>(value));
        }
    }
    return TRUE;
}

MaskDefinition* CDlgPrintingMasks::CurrentMask(MaskLibraryLock& library) {
    // An import is not in the library until it is saved, so it is found through m_pImport.
    // Otherwise the pointer refers into the library and is valid only while the caller holds the
    // lock. Null means the name is not there.
    if (m_nEditMode == kImport) return m_pImport;
    auto found = library->find(m_strMaskName);
    return found == library->end() ? nullptr : &found->second;
}

void CDlgPrintingMasks::FillMaskList() {
    m_masks.ResetContent();
    {
        // The lock lives only in this block, because OnMaskChosen takes its own.
        MaskLibraryLock library = GetMaskLibrary();
        for (const auto& [name, mask] : *library) {
            const int item = m_masks.AddString(m_shownNames.GetString(name.c_str(), name.c_str()));
            if (name == m_strMaskName) m_masks.SetCurSel(item);
        }
    }
    // Nothing was matched if the mask has been deleted or none was chosen yet; the first entry
    // then stands in.
    if (m_masks.GetCurSel() == CB_ERR) m_masks.SetCurSel(0);
    OnMaskChosen();
}

void CDlgPrintingMasks::OnMaskChosen() {
    const int item = m_masks.GetCurSel();
    if (item == CB_ERR) return;
    CString shown;
    m_masks.GetLBText(item, shown);
    // The list holds the shown name, while the library is searched by its own.
    m_strMaskName = m_libraryNames.GetString(shown, shown);
    m_name.SetWindowText(m_strMaskName.c_str());
    m_maskSizes.ResetContent();
    {
        MaskLibraryLock library = GetMaskLibrary();
        const MaskDefinition* mask = CurrentMask(library);
        if (!mask) return;
        for (size_t i = 0; i < mask->m_sizes.size(); ++i) {
            const MaskSize& size = mask->m_sizes[i];
            const int entry = m_maskSizes.AddString(MaskSizeText(size.width, size.height, m_lengthUnits).c_str());
            // The item data keeps the index into m_sizes, so that later lookups do not depend on
            // the list's order.
            m_maskSizes.SetItemData(entry, i);
            // Selects the size that was current before the refill, even when the mask has changed.
            // Testing for CB_ERR keeps the first match if a size occurs twice.
            if (size.width == m_nMaskWidth && size.height == m_nMaskHeight && m_maskSizes.GetCurSel() == CB_ERR)
                m_maskSizes.SetCurSel(entry);
        }
    }
    if (m_maskSizes.GetCurSel() == CB_ERR) m_maskSizes.SetCurSel(0);
    OnMaskSizeChosen();
}

void CDlgPrintingMasks::OnMaskSizeChosen() {
    const int item = m_maskSizes.GetCurSel();
    if (item == CB_ERR) return;
    m_shapeSizes.ResetContent();
    {
        MaskLibraryLock library = GetMaskLibrary();
        const MaskDefinition* mask = CurrentMask(library);
        if (!mask) return;
        // The item data must still match the vector, so a change to the sizes has to be followed
        // by a refill of the lists; at() throws on a stale index past the end.
        const MaskSize& size = mask->m_sizes.at(m_maskSizes.GetItemData(item));
        m_nMaskWidth = size.width;
        m_nMaskHeight = size.height;
        for (size_t s = 0; s < size.shapes.size(); ++s) {
            const MaskShapeSize& shape = size.shapes[s];
            const int entry = m_shapeSizes.AddString(MaskSizeText(shape.width, shape.height, m_lengthUnits).c_str());
            m_shapeSizes.SetItemData(entry, s);
            // The previous shape size is kept if the new mask size has it too; otherwise the first
            // one is selected below.
            if (shape.width == m_nShapeWidth && shape.height == m_nShapeHeight && m_shapeSizes.GetCurSel() == CB_ERR)
                m_shapeSizes.SetCurSel(entry);
        }
    }
    if (m_shapeSizes.GetCurSel() == CB_ERR) m_shapeSizes.SetCurSel(0);
    UpdateMaskSizeLabel();
    OnShapeSizeChosen();
}

void CDlgPrintingMasks::OnShapeSizeChosen() {
    const int sizeItem = m_maskSizes.GetCurSel(), shapeItem = m_shapeSizes.GetCurSel();
    if (sizeItem != CB_ERR && shapeItem != CB_ERR) {
        MaskLibraryLock library = GetMaskLibrary();
        if (const MaskDefinition* mask = CurrentMask(library)) {
            const MaskShapeSize& shape =
                mask->m_sizes.at(m_maskSizes.GetItemData(sizeItem)).shapes.at(m_shapeSizes.GetItemData(shapeItem));
            m_nShapeWidth = shape.width;
            m_nShapeHeight = shape.height;
            // Only shape sizes flagged as modified can be edited or deleted; the flag is reread at
            // each choice.
            for (int id : {IDC_PM_MODIFY, IDC_PM_DELETE}) GetDlgItem(id)->EnableWindow(shape.modified);
        }
    }
    UpdateShapeSizeLabel();
    UpdatePreview();
}

void CDlgPrintingMasks::OnSizeField(int id, bool typed) {
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(id));
    int value = 0;
    if (typed) {
        // Typed text is read from the field. A picked item is read from its item data, because the
        // selection message arrives before the field's text is updated.
        value = LeadingNumber(list->GetWindowText());
    } else if (list->GetCurSel() != CB_ERR) {
        value = static_cast<int>(list->GetItemData(list->GetCurSel()));
    }
    // The two arrays run in parallel: ids[i] names the field whose value goes to targets[i].
    int* targets[] = {&m_nMaskWidth, &m_nMaskHeight, &m_nShapeWidth, &m_nShapeHeight};
    const int ids[] = {kMaskWidth, kMaskHeight, kShapeWidth, kShapeHeight};
    for (int i = 0; i < 4; ++i)
        if (ids[i] == id) *targets[i] = value;
    if (id == kMaskWidth || id == kMaskHeight) UpdateMaskSizeLabel();
    else UpdateShapeSizeLabel();
    UpdatePreview();
}

void CDlgPrintingMasks::UpdateSizeLabel(CFormattedStatic& label, int width, int height) {
    // Pixels become a length through the default raster resolution. At 12 dots per millimetre, 48
    // pixels are 4 mm, shown as 4.0 in millimetres or 0.157 in inches.
    const double dotsPerMm = Ostrel::GetDefaultRasterResolution().ValueIn(Ostrel::UnitsDotsPerMillimetre());
    const int decimals = m_lengthUnits.numerator == Ostrel::Unit_Inch ? 3 : 1;
    auto physical = [&](int pixels) {
        return Ostrel::Quantity(pixels / dotsPerMm, Ostrel::Unit_Millimeter, Ostrel::Unit_None)
            .Format(m_lengthUnits, decimals, false);
    };
    label.SetFormatted(std::to_string(width).c_str(), std::to_string(height).c_str(), physical(width).c_str(),
                       physical(height).c_str(), Ostrel::UnitLongName(m_lengthUnits, false).c_str());
}

void CDlgPrintingMasks::UpdateMaskSizeLabel() { UpdateSizeLabel(m_maskLabel, m_nMaskWidth, m_nMaskHeight); }

void CDlgPrintingMasks::UpdateShapeSizeLabel() { UpdateSizeLabel(m_shapeLabel, m_nShapeWidth, m_nShapeHeight); }

void CDlgPrintingMasks::UpdatePreview() {
    // The lock is held to the end because mask points into the library and is used for rendering.
    MaskLibraryLock library = GetMaskLibrary();
    const MaskDefinition* mask = CurrentMask(library);
    if (!mask) return;
    // Sizes that make no cell (0, or a shape larger than its mask) show an empty preview.
    const MonoBitmap* cell = RenderMaskCell(*mask, m_nMaskWidth, m_nMaskHeight, m_nShapeWidth, m_nShapeHeight,
                                            m_bInvertPreview != 0, m_preview.m_bmMask, m_cell);
    char area[32];
    // The area is a whole percentage: a cell with half its pixels set shows 50, and a missing cell
    // shows 0.
    std::snprintf(area, sizeof area, "%.0f", cell ? PrintingArea(*cell) : 0.0);
    m_area.SetFormatted(area);
    m_preview.Refresh();
}

void CDlgPrintingMasks::OnInvertPreview() {
    const int checked = m_invert.GetCheck();
    // Nothing is rendered again when the box already matches the stored flag.
    if (checked == m_bInvertPreview) return;
    m_bInvertPreview = checked;
    UpdatePreview();
}

void CDlgPrintingMasks::Refuse(unsigned stringId, int focusId, int otherId) {
    MessageBoxA(GetSafeHwnd(), LoadStringText(stringId).c_str(), "", MB_OK);
    // A field the edit leaves alone (an import's shape size is its bitmap's) cannot take the
    // focus: the other side of the rule can.
    CWnd* item = GetDlgItem(focusId);
    if (item && !item->IsWindowEnabled()) item = GetDlgItem(otherId);
    if (item) item->SetFocus();
}

bool CDlgPrintingMasks::Validate(int id) {
    struct Failure {
        unsigned message = 0;
        int control = 0;
        int other = 0;  // the rule's other field
    } last;
    // Returns true when the rule holds or does not apply, and otherwise remembers the failure. A
    // later failure overwrites an earlier one, so the user sees a single message however many
    // rules fail.
    auto check = [&](bool applies, bool fails, unsigned message, int control, int other = 0) {
        if (applies && fails) last = {message, control, other ? other : control};
        return !(applies && fails);
    };
    // Id 0 runs all the rules, as saving needs; a field's id runs only the rules of that field,
    // and any other id passes.
    const bool all = id == 0;
    bool valid = true;
    if (m_nEditMode == kImport && (all || id == IDC_PM_NAME)) {
        const std::string name = m_name.GetWindowText().str();
        bool exists = false;
        {
            MaskLibraryLock library = GetMaskLibrary();
            exists = library->count(name) != 0;
        }
        // The && stops at the first failing name rule, while &= still lets the later groups run.
        // If name and width both fail, the width message is the one shown.
        valid &= check(true, name.empty(), 330, IDC_PM_NAME) && check(true, exists, 331, IDC_PM_NAME) &&
                 check(true, !SafeMaskName(name), 3340, IDC_PM_NAME);
    }
    valid &= check(all || id == kMaskHeight, m_nMaskHeight < m_nShapeHeight, 332, kMaskHeight);
    valid &= check(all || id == kMaskWidth, m_nMaskWidth < m_nShapeWidth, 333, kMaskWidth);
    // With a mask height of 16 and a shape height of 24, a full check fails here after having
    // failed at the mask height rule. The recorded focus is then the shape height, with the mask
    // height as the alternative when that field is disabled.
    if (all || id == kShapeHeight)
        valid &= check(true, m_nMaskHeight < m_nShapeHeight, 332, kShapeHeight, kMaskHeight) &&
                 check(true, m_nShapeHeight <= 0, 334, kShapeHeight);
    if (all || id == kShapeWidth)
        valid &= check(true, m_nMaskWidth < m_nShapeWidth, 333, kShapeWidth, kMaskWidth) &&
                 check(true, m_nShapeWidth <= 0, 335, kShapeWidth);
    if (!valid) Refuse(last.message, last.control, last.other);
    return valid;
}

BOOL CDlgPrintingMasks::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A field is checked when the user leaves it, not at every key typed into it.
    const UINT code = HIWORD(wParam);
    if (m_nEditMode != kBrowsing && (code == CBN_KILLFOCUS || code == CBN_CLOSEUP || code == EN_KILLFOCUS))
        Validate(LOWORD(wParam));
    // The result of the field check is not used here: the command goes on to the base class either
    // way.
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgPrintingMasks::EnterMode(int mode) {
    // The mode is set first because CurrentMask depends on it. For an import, m_pImport must
    // already be in place.
    m_nEditMode = mode > 0 ? mode : kBrowsing;
    const bool editing = m_nEditMode != kBrowsing;
    for (int id : {IDC_PM_MASK, IDC_PM_MASK_SIZE, IDC_PM_SHAPE_SIZE, IDC_PM_ADD_SIZE, IDC_PM_IMPORT, IDC_PM_DELETE,
                   IDC_PM_MODIFY})
        GetDlgItem(id)->EnableWindow(!editing);
    for (int id : {IDC_PM_SAVE, IDC_PM_CANCEL}) GetDlgItem(id)->EnableWindow(editing);
    // A shape mask is assumed when no current mask is found, which leaves the name locked.
    int type = MaskDefinition::kShape;
    {
        MaskLibraryLock library = GetMaskLibrary();
        if (const MaskDefinition* mask = CurrentMask(library)) type = mask->m_type;
    }
    const bool imported = type == MaskDefinition::kImported;
    // Only an imported mask can be renamed. Its shape size comes from the bitmap, so those two
    // fields stay disabled while the mask size can change.
    GetDlgItem(IDC_PM_NAME)->EnableWindow(editing && imported);
    for (int id : {kMaskWidth, kMaskHeight}) GetDlgItem(id)->EnableWindow(editing);
    for (int id : {kShapeWidth, kShapeHeight}) GetDlgItem(id)->EnableWindow(editing && !imported);
    if (editing) {
        const int values[] = {m_nMaskWidth, m_nMaskHeight, m_nShapeWidth, m_nShapeHeight};
        const int ids[] = {kMaskWidth, kMaskHeight, kShapeWidth, kShapeHeight};
        for (int i = 0; i < 4; ++i) SetDlgItemText(ids[i], std::to_string(values[i]).c_str());
        return;
    }
    // Drops an abandoned import. After a successful save the pointer is already null, and deleting
    // null does nothing.
    delete m_pImport;
    m_pImport = nullptr;
    // Rereads the numbers from the library, which undoes a cancelled edit. It also has to follow
    // the enabling above, since OnShapeSizeChosen then sets Modify and Delete by the chosen size's
    // flag.
    FillMaskList();
}

void CDlgPrintingMasks::OnImportShape() {
    // A refused file brings the chooser back; only cancelling it or a usable bitmap ends the loop.
    for (;;) {
        CFileDialog chooser(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kBitmapFilter, this);
        if (chooser.DoModal() != IDOK) return;
        const std::string path = chooser.GetPathName().str();
        std::string refusal = RefuseBitmap(path);
        MonoBitmapPtr bitmap;
        if (refusal.empty()) bitmap = LoadMonoBitmapFile(path);
        if (!bitmap) {
            MessageBoxA(GetSafeHwnd(), refusal.empty() ? "Unable to open as a bitmap" : refusal.c_str(), "", MB_OK);
            continue;
        }
        // The size is taken now because the bitmap is moved into the new definition below.
        const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
        delete m_pImport;
        m_pImport = new MaskDefinition(std::move(bitmap), path);
        // Mask and shape both start at the bitmap's size, so a 40 by 30 bitmap begins as a 40 by
        // 30 shape in a mask of the same size.
        m_nMaskWidth = m_nShapeWidth = width;
        m_nMaskHeight = m_nShapeHeight = height;
        EnterMode(kImport);
        // Replaces the name of the mask browsed before, which would fail the check for an existing
        // name.
        m_name.SetWindowText(FilePath(path).GetName().c_str());
        UpdateMaskSizeLabel();
        UpdateShapeSizeLabel();
        UpdatePreview();
        return;
    }
}

std::string CDlgPrintingMasks::CopyImport(const std::string& source, const std::string& name) {
    // The result of creating the folder is not checked: it usually exists already, and if it
    // cannot be made the copy below fails and reports it.
    const std::string folder = MasksFolder(m_strLibDir);
    ::mkdir(folder.c_str(), 0755);
    const std::string copy = folder + "/" + name + ".bmp";
    // FALSE lets the copy replace an existing file of the same name.
    if (CopyFileA(source.c_str(), copy.c_str(), FALSE)) return copy;
    // The error code is read directly after the failed copy, before another call can change it.
    // The user is told here, so the caller just stops on the empty result.
    const char* reason = GetWin32ErrorText(static_cast<int>(GetLastError()), copy.c_str());
    MessageBoxA(GetSafeHwnd(), FormatStringText(3341, "", {reason ? reason : copy.c_str()}).c_str(), "", MB_OK);
    return "";
}

bool CDlgPrintingMasks::SaveEdit() {
    const std::string name = m_name.GetWindowText().str();
    MaskLibraryLock library = GetMaskLibrary();
    if (m_nEditMode == kImport) {
        if (!m_pImport) return false;
        // The file is copied before anything else changes. If that fails, library and import are
        // as they were and the edit stays open.
        const std::string copy = CopyImport(m_pImport->m_fileName, name);
        if (copy.empty()) return false;
        m_pImport->m_name = name;
        m_pImport->m_fileName = copy;
        m_pImport->AddSize(m_nMaskWidth, m_nMaskHeight, m_nShapeWidth, m_nShapeHeight, false, false, true);
        // The content moves into the library, so the object deleted next is only the emptied
        // shell.
        library->insert_or_assign(name, std::move(*m_pImport));
        delete m_pImport;
        m_pImport = nullptr;
        // Makes FillMaskList select the new mask when browsing resumes.
        m_strMaskName = name;
        return true;
    }
    auto found = library->find(m_strMaskName);
    if (found == library->end()) return false;
    MaskDefinition& mask = found->second;
    if (m_nEditMode == kModify) {
        const int sizeItem = m_maskSizes.GetCurSel(), shapeItem = m_shapeSizes.GetCurSel();
        // The name is checked before the sizes are written, so a refused rename leaves the mask
        // unchanged.
        if (name != mask.m_name && mask.m_type != MaskDefinition::kShape) {
            // A rename takes the checks of a new mask's name: the library holds one mask a name.
            if (name.empty() || library->count(name) || !SafeMaskName(name)) {
                Refuse(name.empty() ? 330 : library->count(name) ? 331 : 3340, IDC_PM_NAME, IDC_PM_NAME);
                return false;
            }
        }
        if (sizeItem != CB_ERR && shapeItem != CB_ERR) {
            // The lists are disabled during an edit, so their selection still identifies the entry
            // being modified.
            MaskSize& size = mask.m_sizes.at(m_maskSizes.GetItemData(sizeItem));
            size.width = m_nMaskWidth;
            size.height = m_nMaskHeight;
            MaskShapeSize& shape = size.shapes.at(m_shapeSizes.GetItemData(shapeItem));
            shape.width = m_nShapeWidth;
            shape.height = m_nShapeHeight;
        }
        if (name != mask.m_name && mask.m_type != MaskDefinition::kShape) {
            // The definition is moved out before the erase, because mask refers to the element
            // that erase destroys. The library is keyed by name, so a rename means a new entry.
            MaskDefinition renamed = std::move(mask);
            library->erase(found);
            renamed.m_name = name;
            library->insert_or_assign(name, std::move(renamed));
            m_strMaskName = name;
        }
        return true;
    }
    // Every mode other than import and modify ends here and adds the size to the existing mask.
    mask.AddSize(m_nMaskWidth, m_nMaskHeight, m_nShapeWidth, m_nShapeHeight, false, false, true);
    return true;
}

void CDlgPrintingMasks::OnSave() {
    // A refused check or a failed save leaves the dialog in its edit mode with the fields as
    // typed.
    if (!Validate(0) || !SaveEdit()) return;
    EnterMode(kBrowsing);
}

void CDlgPrintingMasks::OnDeleteSize() {
    const int sizeItem = m_maskSizes.GetCurSel(), shapeItem = m_shapeSizes.GetCurSel();
    if (sizeItem != CB_ERR && shapeItem != CB_ERR) {
        MaskLibraryLock library = GetMaskLibrary();
        auto found = library->find(m_strMaskName);
        if (found != library->end()) {
            std::vector<MaskSize>& sizes = found->second.m_sizes;
            const size_t sizeIndex = m_maskSizes.GetItemData(sizeItem);
            std::vector<MaskShapeSize>& shapes = sizes.at(sizeIndex).shapes;
            shapes.erase(shapes.begin() + static_cast<long>(m_shapeSizes.GetItemData(shapeItem)));
            // Removal works upwards: a mask size without shapes goes, and then a mask without
            // sizes. Deleting the only shape of a mask's only size therefore removes the whole
            // mask.
            if (shapes.empty()) sizes.erase(sizes.begin() + static_cast<long>(sizeIndex));
            if (sizes.empty()) library->erase(found);
        }
    }
    // The mode is already browsing; the call serves to refill the lists, whose stored indexes no
    // longer fit. If the mask is gone, the first one is selected.
    EnterMode(kBrowsing);
}

void CDlgPrintingMasks::OnOK() {
    if (m_nEditMode != kBrowsing) {
        const int answer =
            MessageBoxA(GetSafeHwnd(), LoadStringText(328).c_str(), LoadStringText(329).c_str(), MB_YESNOCANCEL);
        // Cancel returns to the edit. No closes without storing the edit, and Yes closes only if
        // the edit is valid and saved.
        if (answer == IDCANCEL) return;
        if (answer == IDYES && (!Validate(0) || !SaveEdit())) return;
    }
    // Runs after SaveEdit so that the edit just accepted is already in the library.
    SaveUserMasks();
    EndDialog(IDOK);
}
