/*
 * Keeps the output size, the scale and the tile count of a job in step while any of them is
 * edited. LoadFromDb reads the options, PrepareControls fills the lists once, and the exchange
 * ends in FillControls, which picks the media and the size mode. Changes of size or medium end in
 * UpdateTiling, which counts the tiles and sets the icon and tab colour. Members hold sizes as
 * seen after rotation, the options the unrotated ones. Three flags, m_bSizeGuard, m_bTileGuard and
 * m_bExchanging, keep the page's own writes from being taken for typing.
 */
#include "dialogs/CPagePrintLayout.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/options/QBXOptsDb.h"
#include "core/ui/DialogExchange.h"
#include "core/units/UnitRegistry.h"
#include "dialogs/CPrintPropertySheet.h"
#include "jobs/ColorUsageScanner.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/win32_messagebox.h"
#include "printers/connections/PrinterStatusChecked.h"
#include "printers/models/VeltoEG.h"
#include "res/resource.h"
#include "widgets/FormattedText.h"

using Ostrel::Quantity;

namespace {

const Ostrel::UnitPair kPercent(Ostrel::Unit_Percent, Ostrel::Unit_None);
const Ostrel::UnitPair kPoints(Ostrel::Unit_Point, Ostrel::Unit_None);
const Ostrel::UnitPair kMillimetres(Ostrel::Unit_Millimeter, Ostrel::Unit_None);
const Ostrel::UnitPair kInches(Ostrel::Unit_Inch, Ostrel::Unit_None);
const COLORREF kSeveralTiles = RGB(255, 0, 0);

// The keys a loaded configuration brings to this page.
const std::initializer_list<const char*> kConfigKeys = {"saved_units",
                                                        "layScale",
                                                        "layScaleConstrain",
                                                        "layPgSzHeight",
                                                        "layPgSzWidth",
                                                        "layScaleHeight",
                                                        "layScaleWidth",
                                                        "layRotate",
                                                        "printing_tiling_width",
                                                        "printing_tiling_height",
                                                        "printing_tiling_overlap",
                                                        "printing_tiling_gap",
                                                        "printing_tiling_autotile",
                                                        "printing_tiling_tilelist",
                                                        "printing_tiling_weedbox"};

// The system's warning and information signs, 16 pixels square.
const QImage& SystemIcon(int resource) {
    // Built on the first call and not at load time, because style() needs the running application.
    // The images live on, which ShowIcon relies on when it hands out their address.
    static const QImage warning =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16).toImage();
    static const QImage information =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16).toImage();
    return resource == CPagePrintLayout::kWarningIcon ? warning : information;
}

bool IsZero(const Quantity& q) { return q == Ostrel::ZeroLength(); }

// Whole dots of a length at a resolution; nothing for what is not a positive finite size.
int Dots(const Quantity& length, const Quantity& resolution) {
    const double dots = length.ValueIn(kMillimetres) * resolution.ValueIn(Ostrel::UnitsDotsPerMillimetre());
    // The small addition lifts a product such as 299.9999999 to 300 before the cast cuts the
    // fraction. The test against 2e9 keeps the cast inside the range of int, and a result of 0
    // makes UpdateTiling report no tiles.
    return std::isfinite(dots) && dots > 0 && dots < 2e9 ? static_cast<int>(dots + 0.000001) : 0;
}

// A size read from the options, unless its text is no finite length (then the fallback).
Quantity ReadLength(const QBXOptsDb& db, const char* key, const Quantity& fallback) {
    Quantity value = db.GetQuantity(key, &fallback);
    return value.IsValid() && std::isfinite(value.GetValue()) ? value : fallback;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPagePrintLayout, CPrintPropertyPage)
ON_BN_CLICKED(IDC_LAYOUT_CONSTRAIN, OnConstrain)
ON_BN_CLICKED(IDC_LAYOUT_PERCENT, OnPercent)
ON_BN_CLICKED(IDC_LAYOUT_TO_SIZE, OnToSize)
ON_BN_CLICKED(IDC_LAYOUT_AUTOTILE, OnAutotile)
ON_BN_CLICKED(IDC_LAYOUT_ALL_TILES, OnAllTiles)
ON_BN_CLICKED(IDC_LAYOUT_ONE_TILE, OnOneTile)
ON_CONTROL(CBN_SETFOCUS, IDC_LAYOUT_PAGE_SIZE, OnPageSizeFocus)
ON_CBN_SELCHANGE(IDC_LAYOUT_PAGE_SIZE, OnPageSizeChange)
ON_CBN_SELCHANGE(IDC_LAYOUT_TILE_MEDIA, OnTileMediaChange)
ON_EN_CHANGE(IDC_LAYOUT_WIDTH, OnWidthChange)
ON_EN_CHANGE(IDC_LAYOUT_HEIGHT, OnHeightChange)
ON_EN_CHANGE(IDC_LAYOUT_TILE_WIDTH, OnTileWidthChange)
ON_EN_CHANGE(IDC_LAYOUT_TILE_HEIGHT, OnTileHeightChange)
ON_EN_CHANGE(IDC_LAYOUT_OVERLAP, OnOverlapChange)
END_MESSAGE_MAP()

CPagePrintLayout::CPagePrintLayout(const Args& args, VeltoEG* printer)
    : CPrintPropertyPage(args, IDD_PRINT_LAYOUT),
      m_pPrinter(printer),
      m_units(kInches),
      m_outputWidth(0.0, kInches),
      m_outputHeight(0.0, kInches),
      m_scaleWidth(100.0, kPercent),
      m_scaleHeight(100.0, kPercent),
      m_inputWidth(0.0, kInches),
      m_inputHeight(0.0, kInches),
      m_tileWidth(0.0, kInches),
      m_tileHeight(0.0, kInches),
      m_overlap(0.0, kInches),
      m_customEntry(188, Ostrel::Dimension(0.0, 0.0, kMillimetres), false) {}

CPagePrintLayout::~CPagePrintLayout() {
    // The model must not keep pointing at this page's custom size once the page is gone.
    if (m_pPrinter && &m_pPrinter->GetCurrentMedia() == &m_customEntry) m_pPrinter->SetMedia(nullptr);
}

// The lists are given the addresses of these entries and a selected entry is compared by address,
// so the vector is made once and must not change afterwards.
const std::vector<MediaEntry>& CPagePrintLayout::StandardPageSizes() {
    static const std::vector<MediaEntry> sizes = {
        {183, Ostrel::Dimension(8.5, 11.0, kInches), false},
        {184, Ostrel::Dimension(8.5, 14.0, kInches), false},
        {185, Ostrel::Dimension(11.0, 17.0, kInches), false},
        {186, Ostrel::Dimension(210.0, 297.0, kMillimetres), false},
        {187, Ostrel::Dimension(297.0, 420.0, kMillimetres), false},
    };
    return sizes;
}

// Only a quarter turn swaps width and height: 90, 270 and -90 are true, 0, 180 and 360 false.
bool CPagePrintLayout::Rotated() const { return m_nRotation % 180 != 0; }

// Height over width as the page is turned: 612 by 792 points gives about 1.29, after a quarter
// turn about 0.77. The result 0 means the proportions are unknown, and callers test for it before
// they divide or scale.
double CPagePrintLayout::InputAspect() const {
    const double width = RotatedInputWidth().ValueIn(kPoints), height = RotatedInputHeight().ValueIn(kPoints);
    const double aspect = width > 0 && height > 0 ? height / width : 0;
    return std::isfinite(aspect) ? aspect : 0;
}

std::string CPagePrintLayout::Length(const Quantity& q, int decimals) const {
    return q.Format(m_units, decimals, false);
}

std::string CPagePrintLayout::UnitNames() const { return Ostrel::UnitLongName(m_units, true); }

void CPagePrintLayout::ShowIcon(int icon) {
    m_nTilingIcon = icon;
    if (m_tilingIcon.GetSafeHwnd()) m_tilingIcon.SetImage(&SystemIcon(icon));
}

// --- Loading and storing -------------------------------------------------------------------

bool CPagePrintLayout::LoadFromDb(QBXOptsDb* db) {
    // The configuration goes into the job's options first and the values below are read from
    // there, except the unit, which comes from the preferences and falls back to inches when its
    // name is unknown.
    CopyOptionsFrom(db, kConfigKeys);
    CPrintPropertyPage::LoadFromDb(db);
    const QBXOptsDb& opts = *m_pJobOpts;
    if (m_pPrefs) {
        const Ostrel::UnitPair units = Ostrel::UnitsFromName(m_pPrefs->GetString("units", "inches"));
        m_units = units.IsNone() ? kInches : units;
    }
    // A missing "layScale" is a percentage, the form every job starts with.
    m_nSizeMode = std::strcmp(opts.GetString("layScale", "percentage"), "percentage") == 0 ? 0 : 1;
    m_bConstrain = opts.GetBool("layScaleConstrain");
    const Quantity noLength(0.0, m_units), whole(100.0, kPercent);
    m_outputHeight = ReadLength(opts, "layPgSzHeight", noLength);
    m_outputWidth = ReadLength(opts, "layPgSzWidth", noLength);
    m_scaleHeight = ReadLength(opts, "layScaleHeight", whole);
    m_scaleWidth = ReadLength(opts, "layScaleWidth", whole);
    m_nRotation = opts.GetInt("layRotate", 0);
    // The options hold the unrotated sizes, the members those seen after the turn: 10 wide by 20
    // high at 90 degrees becomes 20 by 10 here. SaveToDb swaps them back.
    if (Rotated()) {
        std::swap(m_outputWidth, m_outputHeight);
        std::swap(m_scaleWidth, m_scaleHeight);
    }

    m_tileWidth = ReadLength(opts, "printing_tiling_width", noLength);
    m_tileHeight = ReadLength(opts, "printing_tiling_height", noLength);
    m_overlap = ReadLength(opts, "printing_tiling_overlap", noLength);
    if (m_pPrinter) {
        if (IsZero(m_tileWidth) || m_tileWidth > m_pPrinter->GetMaxPrintWidth())
            m_tileWidth = m_pPrinter->GetMaxPrintWidth();
        if (IsZero(m_tileHeight) || m_tileHeight > m_pPrinter->GetMaxPrintLength())
            m_tileHeight = m_pPrinter->GetMaxPrintLength();
    }

    m_bAutotile = !opts.Exists("printing_tiling_autotile") || opts.GetBool("printing_tiling_autotile");
    const char* tiles = opts.GetString("printing_tiling_tilelist", "all");
    m_nTileChoice = std::strcmp(tiles, "all") == 0 ? 0 : 1;
    // The tile list is either "all" or one number: "3" gives choice 1 and tile 3.
    m_nTileNumber = m_nTileChoice ? std::atoi(tiles) : 0;
    m_bWeedBox = opts.GetBool("printing_tiling_weedbox");
    m_bScaleToCustom = opts.GetBool("scaleToCustom");

    if (GetSafeHwnd()) {
        // The sheet may load the page after its window was made.
        if (m_pageSizes.GetCount() > 0) UpdateData(FALSE);
        else PrepareControls();
        SaveToDb();  // the normalised values go back at once
    }
    return true;
}

bool CPagePrintLayout::SaveToDb() {
    if (!Validate()) return false;
    QBXOptsDb* opts = m_pJobOpts;
    const bool shown = GetSafeHwnd() != nullptr;
    if (shown) {
        if (const MediaEntry* tile = m_tileMedia.GetSelectedEntry()) {
            SetQuantityOption(opts, "layTileMediaWidth", tile->size.GetWidth());
            SetQuantityOption(opts, "layTileMediaHeight", tile->size.GetHeight());
        } else {
            opts->Remove("layTileMediaWidth");
            opts->Remove("layTileMediaHeight");
        }
    }
    SetQuantityOption(opts, "printing_tiling_width", m_tileWidth);
    SetQuantityOption(opts, "printing_tiling_height", m_tileHeight);
    SetQuantityOption(opts, "printing_tiling_overlap", m_overlap);
    SetBoolOption(opts, "printing_tiling_autotile", m_bAutotile);

    // A page never shown keeps the tile choice it loaded.
    const bool all = shown ? IsDlgButtonChecked(IDC_LAYOUT_ALL_TILES) != 0 : m_nTileChoice == 0;
    const long toPrint = all ? m_nTileCount : 1;
    SetStringOption(opts, "printing_tiling_tilelist", all ? "all" : std::to_string(m_nTileNumber).c_str());
    SetLongOption(opts, "printing_tiling_tilecount", toPrint);
    // The print count and the total differ when one tile is chosen: of 3 by 2 tiles, tile 4 stores
    // count 1 and total 6.
    SetLongOption(opts, "printing_tiling_maxtiles", m_nTileCount);
    SetBoolOption(opts, "printing_tiling_weedbox", m_bWeedBox);

    if (shown) {
        const MediaEntry* page = m_pageSizes.GetSelectedEntry();
        m_bScaleToCustom = page == &m_customEntry;
        // A custom size has no medium to store: it is kept in layPgSzWidth and layPgSzHeight with
        // scaleToCustom set, and FillControls tests that flag before the medium's size.
        if (page && !m_bScaleToCustom) {
            SetQuantityOption(opts, "layScaleMediaWidth", page->size.GetWidth());
            SetQuantityOption(opts, "layScaleMediaHeight", page->size.GetHeight());
        }
    }
    SetBoolOption(opts, "scaleToCustom", m_bScaleToCustom);
    SetStringOption(opts, "layScale", m_nSizeMode ? "pageSize" : "percentage");
    SetBoolOption(opts, "layScaleConstrain", m_bConstrain);

    // The stored frame is the unrotated one.
    const bool swap = Rotated();
    SetQuantityOption(opts, "layPgSzHeight", swap ? m_outputWidth : m_outputHeight);
    SetQuantityOption(opts, "layPgSzWidth", swap ? m_outputHeight : m_outputWidth);
    SetQuantityOption(opts, "layScaleHeight", swap ? m_scaleWidth : m_scaleHeight);
    SetQuantityOption(opts, "layScaleWidth", swap ? m_scaleHeight : m_scaleWidth);
    SetQuantityOption(opts, "ctres", Ostrel::GetDefaultRasterResolution());
    for (const char* key : {"units", "saved_units", "prefsLenUnits", "prefsResUnits", "screeningUnits"})
        opts->Remove(key);
    return true;
}

// Removes what belongs to one job and not to a reusable setup, such as the raster's dots that
// InitInputSize reads and the tile count that follows from the size.
bool CPagePrintLayout::PrepareForConfig(QBXOptsDb* db) {
    if (db)
        for (const char* key :
             {"saved_units", "printing_wpix", "printing_hpix", "printing_tiling_tilecount", "printing_filetype"})
            db->Remove(key);
    return true;
}

bool CPagePrintLayout::Validate() {
    // Without a window, or while the sheet loads, the loaded values are accepted. Otherwise the
    // controls are read first and the rotation next, since a turn changes the sizes and with them
    // the tiling.
    if (!GetSafeHwnd() || IsSheetLoading()) return true;
    if (!UpdateData(TRUE)) return false;
    RefreshRotation();
    const Quantity& zero = Ostrel::ZeroLength();
    auto refuse = [this](const std::string& text) {
        CString caption;
        caption.LoadString(809);
        MessageBoxA(GetSafeHwnd(), text.c_str(), caption, MB_ICONWARNING);
        return false;
    };
    auto text = [](UINT id) {
        CString s;
        s.LoadString(id);
        return std::string(s.GetString());
    };
    // Typed tile sizes must be positive, while automatic ones do not lead to a refusal here; an
    // overlap may be zero but not negative. The failures go into one message, so a zero width with
    // a negative overlap shows both texts.
    if ((!m_bAutotile && (m_tileWidth <= zero || m_tileHeight <= zero)) || m_overlap < zero) {
        std::string lines;
        const struct {
            bool fails;
            UINT id;
        } checks[] = {{m_tileWidth <= zero, 806}, {m_tileHeight <= zero, 807}, {m_overlap < zero, 808}};
        for (const auto& c : checks)
            if (c.fails) lines += (lines.empty() ? "" : "\n") + text(c.id);
        return refuse(lines);
    }
    // Each further tile adds its size less the overlap, so a 10 inch tile with 10 inches of
    // overlap would add nothing. This holds for automatic tiles too, whose sizes UpdateTiling
    // writes into the members.
    if (m_overlap >= m_tileWidth || m_overlap >= m_tileHeight) return refuse(text(810));
    if (m_bAutotile || !m_pPrinter) return true;
    const std::string names = UnitNames();
    const struct {
        const Quantity& tile;
        Quantity most;
        UINT id;
    } limits[] = {{m_tileWidth, m_pPrinter->GetMaxTileWidth(), 811},
                  {m_tileHeight, m_pPrinter->GetMaxTileHeight(), 812}};
    for (const auto& l : limits) {
        if (l.tile <= l.most) continue;
        const std::string most = l.most.Format(m_units, 1, false);
        return refuse(FormattedText::Format(text(l.id), {most.c_str(), names.c_str(), nullptr, nullptr, nullptr}));
    }
    return true;
}

// --- The window ----------------------------------------------------------------------------

BOOL CPagePrintLayout::OnInitDialog() {
    if (!m_textNoInput.LoadString(600) || !m_textNoOutput.LoadString(701) || !m_textNoTiles.LoadString(702))
        return FALSE;
    CPrintPropertyPage::OnInitDialog();
    m_tilingIcon.SetWindowPos(nullptr, 0, 0, 16, 16, SWP_NOMOVE | SWP_NOZORDER);
    ShowIcon(kInformationIcon);
    // Window and options may come in either order: if the options are not there yet, LoadFromDb
    // prepares the controls itself.
    if (m_bLoaded) PrepareControls();
    return TRUE;
}

void CPagePrintLayout::PrepareControls() {
    // The custom entry is added below in every case, so a filled list means the work is done and a
    // second call must not double the entries.
    if (m_pageSizes.GetCount() > 0) return;
    m_outputSize.SetWindowText(m_textNoOutput);
    m_tileMedia.SetShowBothDimensions(true);
    if (m_pPrinter)
        for (const MediaEntry& media : m_pPrinter->GetMediaList()) {
            m_pageSizes.AddEntry(&media, m_units);
            m_tileMedia.AddEntry(&media, m_units);
        }
    // The standard sizes and the custom one go into the page list only, so a page size can be
    // missing from the tile list; FillControls falls back to the default medium then.
    for (const MediaEntry& size : StandardPageSizes()) m_pageSizes.AddEntry(&size, m_units);
    m_pageSizes.AddEntry(&m_customEntry, m_units);
    const std::string names = UnitNames();
    m_tileUnit.SetFormatted(names.c_str());
    m_overlapUnit.SetFormatted(names.c_str());
    // The input size must be known before the exchange, because FillControls multiplies it by the
    // scale and needs its proportions.
    InitInputSize();
    // Now that the lists are filled the controls show the options and the sizes follow.
    UpdateData(FALSE);
}

BOOL CPagePrintLayout::OnSetActive() {
    CPrintPropertyPage::OnSetActive();
    // Another page may have stored a new rotation while this one was hidden. The tiling is
    // recomputed even without a turn.
    RefreshRotation();
    UpdateTiling();
    return TRUE;
}

void CPagePrintLayout::DoDataExchange(CDataExchange* dx) {
    CPrintPropertyPage::DoDataExchange(dx);
    const struct {
        UINT id;
        CWnd& control;
    } bound[] = {
        {IDC_LAYOUT_INPUT_SIZE, m_inputSize},         {IDC_LAYOUT_WIDTH_CAPTION, m_widthCaption},
        {IDC_LAYOUT_HEIGHT_CAPTION, m_heightCaption}, {IDC_LAYOUT_OUTPUT_SIZE, m_outputSize},
        {IDC_LAYOUT_TILE_UNIT, m_tileUnit},           {IDC_LAYOUT_OVERLAP_UNIT, m_overlapUnit},
        {IDC_LAYOUT_TILE_COUNT, m_tileCountText},     {IDC_LAYOUT_PAGE_SIZE, m_pageSizes},
        {IDC_LAYOUT_TILE_MEDIA, m_tileMedia},         {IDC_LAYOUT_TILING_ICON, m_tilingIcon},
    };
    for (const auto& b : bound) DDX_Control(dx, static_cast<int>(b.id), b.control);
    const bool filling = !dx->m_bSaveAndValidate;
    DDX_Check(dx, IDC_LAYOUT_CONSTRAIN, m_bConstrain);
    DDX_Radio(dx, IDC_LAYOUT_PERCENT, m_nSizeMode);
    // The page writes the tile edits itself here: their handlers keep out.
    m_bExchanging = filling;
    DDX_Quantity(dx, IDC_LAYOUT_TILE_HEIGHT, m_tileHeight, m_units);
    DDX_Quantity(dx, IDC_LAYOUT_OVERLAP, m_overlap, m_units);
    DDX_Quantity(dx, IDC_LAYOUT_TILE_WIDTH, m_tileWidth, m_units);
    m_bExchanging = false;
    DDX_Check(dx, IDC_LAYOUT_AUTOTILE, m_bAutotile);
    DDX_Radio(dx, IDC_LAYOUT_ALL_TILES, m_nTileChoice);
    DDX_Text(dx, IDC_LAYOUT_TILE_NUMBER, m_nTileNumber);
    if (m_nTileCount > 0 && m_nTileChoice == 1) DDV_MinMaxInt(dx, m_nTileNumber, 1, m_nTileCount);
    DDX_Check(dx, IDC_LAYOUT_WEED_BOX, m_bWeedBox);
    // Runs last, since the handlers it calls read the check boxes and radio buttons set above, and
    // only once PrepareControls has filled the lists.
    if (filling && m_pageSizes.GetCount() > 0) FillControls();
}

void CPagePrintLayout::FillControls() {
    const QBXOptsDb& opts = *m_pJobOpts;
    const char* tiles = opts.GetString("printing_tiling_tilelist", nullptr);
    GetDlgItem(IDC_LAYOUT_TILE_NUMBER)->EnableWindow(tiles && std::strcmp(tiles, "all") != 0);

    // The roll in a USB printer, as its last answer gave it.
    Quantity loaded(0.0, kMillimetres);
    const std::string type = opts.GetString("printing_printer_type", ""), name = opts.GetString("printing_printer", "");
    if (type == "usb" && !name.empty()) {
        PrinterStatus status;
        const int code = GetPrinterStatusChecked(status, name, type, true);
        if (code == PrinterStatus::kOffline || code == PrinterStatus::kOnline) loaded = status.mediaSize;
    }
    const bool rollKnown = !IsZero(loaded);
    const MediaEntry* fallback = m_pPrinter ? &m_pPrinter->GetDefaultMedia() : nullptr;

    const Quantity noLength(0.0, m_units);
    const Ostrel::Dimension stored(ReadLength(opts, "layScaleMediaWidth", noLength),
                                   ReadLength(opts, "layScaleMediaHeight", noLength));
    // The page size is looked for in order: the custom entry, the stored medium, the roll in the
    // printer, the printer's default. A negative result of a Select call means no matching entry
    // and leads to the next.
    if (m_bScaleToCustom) m_pageSizes.SelectEntry(&m_customEntry);
    else if (IsZero(stored.GetWidth()) || m_pageSizes.SelectBySize(stored) < 0) {
        if (!rollKnown || m_pageSizes.SelectByWidth(loaded) < 0) m_pageSizes.SelectEntry(fallback);
    }

    if (m_nSizeMode == 0) {
        OnPercent();
    } else {
        OnToSize();
        // ApplyPageSize leaves a custom size as it was loaded, so its proportions are restored
        // here and the edits written again.
        if (m_bConstrain && m_bScaleToCustom) {
            FitToProportions(m_outputWidth, m_outputHeight);
            ShowSizeUnits();
            RefreshSizeEdits();
        }
    }

    const Ostrel::Dimension tile(ReadLength(opts, "layTileMediaWidth", noLength),
                                 ReadLength(opts, "layTileMediaHeight", noLength));
    // The same search for the tile medium, with the chosen page size tried after the roll and
    // before the default.
    if (IsZero(tile.GetWidth()) || m_tileMedia.SelectBySize(tile) < 0)
        if (!rollKnown || m_tileMedia.SelectByWidth(loaded) < 0)
            if (m_tileMedia.SelectEntry(m_pageSizes.GetSelectedEntry()) < 0) m_tileMedia.SelectEntry(fallback);
    OnAutotile();
}

void CPagePrintLayout::InitInputSize() {
    if (m_pColorUsage && !m_pColorUsage->GetFiles().empty()) {
        double llx = 0, lly = 0, urx = 0, ury = 0;
        const PageBox* box = m_pColorUsage->GetPageBox(0);
        if (box && box->Get(llx, lly, urx, ury)) {
            // The box may start away from the origin: corners 36 36 and 648 828 give 612 by 792
            // points, and the lower corner is kept separately.
            m_inputWidth = Quantity(urx - llx, kPoints);
            m_inputHeight = Quantity(ury - lly, kPoints);
            m_originX = llx;
            m_originY = lly;
        }
        ShowSizeUnits();
        RefreshSizeEdits();
    }
    ColorUsageFile file;
    const int kind = m_pColorUsage && m_pColorUsage->GetFileInfo("", file) ? file.GetSubKind() : 0;
    if (IsZero(m_inputWidth)) {
        for (UINT id : {IDC_LAYOUT_OUTPUT_SIZE, IDC_LAYOUT_SCALE_TO, IDC_LAYOUT_PERCENT, IDC_LAYOUT_TO_SIZE,
                        IDC_LAYOUT_PAGE_SIZE, IDC_LAYOUT_WIDTH_CAPTION, IDC_LAYOUT_WIDTH, IDC_LAYOUT_HEIGHT_CAPTION,
                        IDC_LAYOUT_HEIGHT, IDC_LAYOUT_CONSTRAIN})
            GetDlgItem(static_cast<int>(id))->EnableWindow(FALSE);
        // A ripped raster: its size in dots at the printer's resolution, already rotated.
        const int wpix = m_pJobOpts->GetInt("printing_wpix", 0), hpix = m_pJobOpts->GetInt("printing_hpix", 0);
        if (kind == 0 && wpix > 0 && hpix > 0 && m_pPrinter) {
            const Ostrel::Dimension& resolution = m_pPrinter->GetResolution();
            // Dots divided by dots per millimetre give the length: 3000 dots at 300 per inch,
            // about 11.81 per millimetre, are 254 mm. Width and height have their own resolution.
            Quantity width(wpix / resolution.GetWidth().ValueIn(Ostrel::UnitsDotsPerMillimetre()), kMillimetres);
            Quantity height(hpix / resolution.GetHeight().ValueIn(Ostrel::UnitsDotsPerMillimetre()), kMillimetres);
            // The raster was turned when it was ripped, while the input members hold the unturned
            // size that a page box would give.
            if (Rotated()) std::swap(width, height);
            m_inputWidth = width;
            m_inputHeight = height;
            m_originX = m_originY = 0;
            ShowSizeUnits();
            RefreshSizeEdits();
        }
    }
    ShowInputSize();
}

// --- Sizes ---------------------------------------------------------------------------------

void CPagePrintLayout::ShowInputSize() {
    if (IsZero(RotatedInputWidth())) {
        m_inputSize.SetWindowText(m_textNoInput);
        return;
    }
    const std::string width = Length(RotatedInputWidth(), 2), height = Length(RotatedInputHeight(), 2);
    const std::string names = UnitNames();
    m_inputSize.SetFormatted(width.c_str(), names.c_str(), height.c_str(), names.c_str());
}

void CPagePrintLayout::ShowSizeUnits() {
    const std::string names = m_nSizeMode ? UnitNames() : std::string("%");
    m_widthCaption.SetFormatted(names.c_str());
    m_heightCaption.SetFormatted(names.c_str());
}

// Writing an edit sends EN_CHANGE just as typing does. Without m_bSizeGuard, OnSizeEdit would read
// the text, rounded to four decimals, back into the member and in size mode switch the page list
// to the custom entry. The proportions flag is put aside for the same time and restored
// afterwards.
void CPagePrintLayout::RefreshSizeEdits(Sides sides) {
    m_bSizeGuard = true;
    const int constrain = m_bConstrain;
    m_bConstrain = 0;
    auto text = [this](const Quantity& size, const Quantity& scale) {
        return m_nSizeMode ? Length(size, 4) : scale.Format(kPercent, 4, false);
    };
    if (sides & kWidth) SetDlgItemText(IDC_LAYOUT_WIDTH, text(m_outputWidth, m_scaleWidth).c_str());
    if (sides & kHeight) SetDlgItemText(IDC_LAYOUT_HEIGHT, text(m_outputHeight, m_scaleHeight).c_str());
    m_bSizeGuard = false;
    m_bConstrain = constrain;
    ShowOutputSize();
}

void CPagePrintLayout::ShowOutputSize() {
    // In percentage mode the output size is derived: 200 % of 8.5 by 11 inches is 17 by 22. In
    // size mode the members already hold it.
    if (m_nSizeMode == 0) {
        m_outputWidth = RotatedInputWidth() * m_scaleWidth;
        m_outputHeight = RotatedInputHeight() * m_scaleHeight;
    }
    const std::string width = Length(m_outputWidth, 2), height = Length(m_outputHeight, 2);
    const std::string names = UnitNames();
    m_outputSize.SetFormatted(width.c_str(), names.c_str(), height.c_str(), names.c_str());
    UpdateTiling();
}

void CPagePrintLayout::FitToProportions(Quantity& width, Quantity& height) const {
    const double aspect = InputAspect();
    if (aspect <= 0) return;  // an unknown page has no proportions to keep
    // Shrinks one side so that the result fits inside the given frame. With aspect 2, a frame of 4
    // by 10 becomes 4 by 8, because height 10 would need width 5; a frame of 8 by 10 becomes 5 by
    // 10.
    if (height * (1 / aspect) > width) height = width * aspect;
    else if (width * aspect > height) width = height * (1 / aspect);
}

void CPagePrintLayout::ApplyPageSize() {
    const MediaEntry* entry = m_pageSizes.GetSelectedEntry();
    // The model can go on pointing at the entry, the custom one included, which is why the
    // destructor takes that one back.
    if (m_pPrinter) m_pPrinter->SetMedia(entry);
    m_bScaleToCustom = entry == &m_customEntry;
    if (entry && !m_bScaleToCustom) {
        const double aspect = InputAspect();
        if (!entry->standard) {
            m_outputWidth = entry->size.GetWidth();
            m_outputHeight = entry->size.GetHeight();
            if (m_bConstrain) FitToProportions(m_outputWidth, m_outputHeight);
        } else if (aspect > 0) {  // a roll: its width, the length the page's proportions give
            m_outputWidth = entry->size.GetWidth();
            // A 24 inch roll with aspect 1.5 gives an output of 24 by 36 inches.
            m_outputHeight = m_outputWidth * aspect;
        }
        // In percentage mode this call computes the output size anew from the scale, so the
        // medium's size set above lasts in size mode only.
        ShowOutputSize();
    }
    RefreshSizeEdits();
    UpdateTiling();
}

void CPagePrintLayout::OnSizeEdit(bool width) {
    if (m_bSizeGuard) return;
    const UINT id = width ? IDC_LAYOUT_WIDTH : IDC_LAYOUT_HEIGHT;
    CString text;
    GetDlgItemText(static_cast<int>(id), text);
    Quantity& size = width ? m_outputWidth : m_outputHeight;
    Quantity& scale = width ? m_scaleWidth : m_scaleHeight;
    Quantity typed = m_nSizeMode ? size : scale;
    // Half-typed text that does not parse, or a value that is not finite, leaves the last good
    // value in place.
    if (typed.FromString(text.GetString(), m_nSizeMode ? m_units : kPercent) && std::isfinite(typed.GetValue()))
        (m_nSizeMode ? size : scale) = typed;
    if (m_bConstrain) {
        // Writing the other edit runs this method again for that side. With the flag cleared the
        // inner call stores its value and stops; otherwise the two edits would keep rewriting each
        // other.
        m_bConstrain = 0;
        const double aspect = InputAspect();
        const UINT other = width ? IDC_LAYOUT_HEIGHT : IDC_LAYOUT_WIDTH;
        if (m_nSizeMode && aspect > 0) {
            if (width) m_outputHeight = m_outputWidth * aspect;
            else m_outputWidth = m_outputHeight * (1 / aspect);
            SetDlgItemText(static_cast<int>(other), Length(width ? m_outputHeight : m_outputWidth, 4).c_str());
        } else {
            // Equal percentages keep the proportions, so the text is passed on as typed. The inner
            // call is what stores it in the other scale, so m_bSizeGuard must stay clear here.
            SetDlgItemText(static_cast<int>(other), text);
        }
        m_bConstrain = 1;
    }
    if (m_nSizeMode) m_pageSizes.SelectEntry(&m_customEntry);
    ShowOutputSize();
}

void CPagePrintLayout::OnConstrain() {
    m_bConstrain = IsDlgButtonChecked(IDC_LAYOUT_CONSTRAIN) ? 1 : 0;
    // Ticking the box changes no size yet; the proportions take hold at the next edit or page size
    // choice.
    RefreshSizeEdits();
}

void CPagePrintLayout::OnPercent() {
    m_nSizeMode = 0;
    // Focus on the page size list switches to size mode, so the list leaves the tab order here;
    // otherwise tabbing through the page would end percentage mode.
    GetDlgItem(IDC_LAYOUT_PAGE_SIZE)->ModifyStyle(WS_TABSTOP, 0);
    ShowSizeUnits();
    RefreshSizeEdits();
}

void CPagePrintLayout::OnToSize() {
    m_nSizeMode = 1;
    GetDlgItem(IDC_LAYOUT_PAGE_SIZE)->ModifyStyle(0, WS_TABSTOP);
    ShowSizeUnits();
    ApplyPageSize();
}

// Choosing a page size is choosing to scale to a size.
void CPagePrintLayout::OnPageSizeFocus() {
    if (!IsDlgButtonChecked(IDC_LAYOUT_PERCENT)) return;
    // CheckDlgButton neither clears the other radio button nor sends a click, so both buttons are
    // set and OnToSize is called directly.
    CheckDlgButton(IDC_LAYOUT_TO_SIZE, BST_CHECKED);
    CheckDlgButton(IDC_LAYOUT_PERCENT, BST_UNCHECKED);
    OnToSize();
}

void CPagePrintLayout::OnPageSizeChange() {
    m_tileMedia.SelectEntry(m_pageSizes.GetSelectedEntry());
    if (IsDlgButtonChecked(IDC_LAYOUT_PERCENT)) OnPageSizeFocus();
    else ApplyPageSize();
}

// --- Tiling --------------------------------------------------------------------------------

void CPagePrintLayout::UpdateTiling() {
    if (!m_pPrinter || !GetSafeHwnd()) return;
    Quantity width = m_outputWidth, height = m_outputHeight;
    if (m_nSizeMode == 0) {
        width = RotatedInputWidth() * m_scaleWidth;
        height = RotatedInputHeight() * m_scaleHeight;
    }
    const Ostrel::Dimension& resolution = m_pPrinter->GetResolution();
    const int dotsWide = Dots(width, resolution.GetWidth()), dotsHigh = Dots(height, resolution.GetHeight());

    // The tile size is chosen by rank: the typed sizes when automatic tiling is off, else the
    // selected tile medium, else the printer's largest tile.
    Quantity tileWidth = m_pPrinter->GetMaxTileWidth(), tileHeight = m_pPrinter->GetMaxTileHeight();
    if (!m_bAutotile) {
        tileWidth = m_tileWidth;
        tileHeight = m_tileHeight;
    } else {
        if (const MediaEntry* media = m_tileMedia.GetSelectedEntry()) {
            tileWidth = media->size.GetWidth();
            tileHeight = media->size.GetHeight();
        }
        // Automatic sizes are written into the tile edits for display. The guard keeps the
        // resulting change messages from starting this method again through OnTileEdit.
        m_bTileGuard = true;
        if (m_tileWidth != tileWidth) {
            SetDlgItemText(IDC_LAYOUT_TILE_WIDTH, Length(tileWidth, 4).c_str());
            m_tileWidth = tileWidth;
        }
        if (m_tileHeight != tileHeight) {
            SetDlgItemText(IDC_LAYOUT_TILE_HEIGHT, Length(tileHeight, 4).c_str());
            m_tileHeight = tileHeight;
        }
        m_bTileGuard = false;
    }

    int across = 0, down = 0;
    // A zero size, in dots or in a tile, skips the computation; across and down stay 0 and the
    // text for no tiles appears.
    if (dotsWide && dotsHigh && !IsZero(tileWidth) && !IsZero(tileHeight)) {
        Ostrel::Dimension used;
        m_pPrinter->ComputeTiling(Ostrel::Dimension(tileWidth, tileHeight), m_overlap, dotsWide, dotsHigh, used, across,
                                  down);
    }
    if (across > 0 && down > 0) {
        m_tileCountText.SetFormatted(std::to_string(across).c_str(), std::to_string(down).c_str());
        m_nTileCount = across * down;
    } else {
        m_tileCountText.SetWindowText(m_textNoTiles);
        m_nTileCount = 0;
    }

    CPrintPropertySheet* sheet = GetPrintSheet();
    // Only a single tile counts as normal. No tile at all raises the warning sign and the red tab
    // just as several tiles do.
    const bool one = m_nTileCount == 1;
    ShowIcon(one ? kInformationIcon : kWarningIcon);
    if (sheet && m_nPageIndex >= 0) {
        if (one) sheet->GetTabs().ClearTabColor(m_nPageIndex);
        else sheet->GetTabs().SetTabColor(kSeveralTiles, m_nPageIndex);
    }
}

void CPagePrintLayout::OnAutotile() {
    m_bAutotile = IsDlgButtonChecked(IDC_LAYOUT_AUTOTILE) ? 1 : 0;
    UpdateTiling();
    // Automatic tiling takes its sizes from the medium list, typed tiling from the two edits, so
    // one is locked while the other is open.
    GetDlgItem(IDC_LAYOUT_TILE_WIDTH)->EnableWindow(!m_bAutotile);
    GetDlgItem(IDC_LAYOUT_TILE_HEIGHT)->EnableWindow(!m_bAutotile);
    m_tileMedia.EnableWindow(m_bAutotile);
}

void CPagePrintLayout::OnTileMediaChange() {
    m_pageSizes.SelectEntry(m_tileMedia.GetSelectedEntry());
    UpdateTiling();
}

void CPagePrintLayout::OnTileEdit(UINT id, Quantity& value, bool guarded) {
    // m_bExchanging silences a tile field during an exchange whatever the argument; m_bTileGuard
    // counts only for fields passed as guarded, since UpdateTiling writes width and height but not
    // the overlap.
    if ((guarded && m_bTileGuard) || m_bExchanging) return;
    CString text;
    GetDlgItemText(static_cast<int>(id), text);
    Quantity typed = value;
    if (typed.FromString(text.GetString(), m_units) && std::isfinite(typed.GetValue())) value = typed;
    UpdateTiling();
}

void CPagePrintLayout::OnAllTiles() { GetDlgItem(IDC_LAYOUT_TILE_NUMBER)->EnableWindow(FALSE); }

void CPagePrintLayout::OnOneTile() {
    CWnd* number = GetDlgItem(IDC_LAYOUT_TILE_NUMBER);
    number->EnableWindow(TRUE);
    number->SetFocus();
    static_cast<CEdit*>(number)->SetSel(0, -1);
}

void CPagePrintLayout::RefreshRotation() {
    const int old = m_nRotation;
    m_nRotation = m_pJobOpts->GetInt("layRotate", 0);
    // From 0 to 180 no side changes place and nothing is redone; from 0 to 90 width and height
    // trade places, so the input text, the output size and the tiling are computed again.
    if (old % 180 != m_nRotation % 180) {
        ShowInputSize();
        ApplyPageSize();
    }
}
