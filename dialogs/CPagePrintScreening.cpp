/*
 * Edits halftone settings (frequency, angle, dot shape) for five inks, held in one array and
 * stored as a single text in the job options. Loading splits that text into the records and saving
 * joins them again once all five pass validation. The window may be created before or after the
 * options are loaded, so whichever step comes last shows the data. Filling the controls ends in
 * selecting an ink, which copies its record to the edits, and leaving an edit or choosing from a
 * list writes back. The frequency is shared: committing it sets it for every ink.
 */
#include "dialogs/CPagePrintScreening.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/StringResource.h"
#include "core/ui/DialogExchange.h"
#include "core/units/UnitRegistry.h"
#include "dialogs/AppCaption.h"
#include "res/resource.h"

namespace {

using Ostrel::Quantity;
using Ostrel::Unit;
using Ostrel::UnitPair;

// Pairs the name kept in the ink records and the saved text with the id of the text shown in the
// list. Only the name is compared and saved, so a translated list doesn't change the stored
// options.
struct ShapeRow {
    const char* name;
    unsigned stringId;
};
constexpr ShapeRow kShapes[] = {
    {"Round", 768}, {"Square", 769},   {"Cross", 770},     {"Diamond", 771},   {"Ellipse", 772},
    {"Line", 773},  {"Rhomboid", 774}, {"DoubleDot", 775}, {"SimpleDot", 776},
};

// Written in front of each saved entry. Loading doesn't compare the ink names, but it relies on
// the closing bracket to find where the frequency starts.
constexpr const char* kInkTags[CPagePrintScreening::kInks] = {"(Cyan) ", "(Magenta) ", "(Yellow) ", "(Black) ", "(*) "};
constexpr unsigned kInkNameIds[CPagePrintScreening::kInks] = {163, 165, 167, 169, 767};
// The frequency units offered, by their length units, in the order listed.
constexpr Unit kFrequencyLengths[] = {Ostrel::Unit_Inch, Ostrel::Unit_Millimeter, Ostrel::Unit_Pica};

// True for a valid quantity counted in lines per some length. Validate tests this first, so its
// conversion to lines per inch never sees another kind of unit.
bool IsLineDensity(const Quantity& q) {
    return q.IsValid() && q.GetUnits().numerator == Ostrel::Unit_Line &&
           UnitPair::IsLengthCode(q.GetUnits().denominator);
}

std::string Lower(std::string text) {
    // The cast matters: tolower is undefined for negative values, which plain char can give for
    // accented letters.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A whole number text: a number and nothing after it but blanks.
bool IsNumberText(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    std::strtod(start, &end);
    // No digits were read, as with empty text. "45 " passes, while "45x" stops at the x and fails.
    if (end == start) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0';
}

}  // namespace

BEGIN_MESSAGE_MAP(CPagePrintScreening, CPrintPropertyPage)
ON_BN_CLICKED(IDC_SCR_PRINTER_DEFAULT, OnPrinterDefault)
ON_BN_CLICKED(IDC_SCR_SAME_SHAPE, ApplySameShape)
ON_EN_KILLFOCUS(IDC_SCR_FREQUENCY, CommitFrequency)
ON_EN_KILLFOCUS(IDC_SCR_ANGLE, NormaliseAngle)
// The lists tell a choice as it is made.
ON_CBN_SELCHANGE(IDC_SCR_INK, SelectInk)
ON_CBN_SELCHANGE(IDC_SCR_FREQUENCY_UNIT, ChangeFrequencyUnit)
ON_CBN_SELCHANGE(IDC_SCR_SHAPE, OnShapeChosen)
END_MESSAGE_MAP()

CPagePrintScreening::CPagePrintScreening(const Args& args)
    : CPrintPropertyPage(args, IDD_PRINT_SCREENING), m_frequencyUnit(Ostrel::Unit_Line, Ostrel::Unit_Inch) {
    // Gives each offered unit a plural built from the "lines/" text and the length's name. The
    // existing singular is passed back unchanged.
    const std::string lines = LoadStringText(777, "lines/");
    for (Unit length : kFrequencyLengths) {
        const UnitPair pair(Ostrel::Unit_Line, length);
        const std::string plural = lines + Ostrel::UnitLongName(UnitPair(length, Ostrel::Unit_None), false);
        Ostrel::RegisterUnitLongName(pair, Ostrel::UnitLongName(pair, false).c_str(), plural.c_str(), true);
    }
}

bool CPagePrintScreening::IsShapeName(const std::string& name) {
    for (const ShapeRow& row : kShapes)
        if (name == row.name) return true;
    return false;
}

// Brings an angle into -180 to 180, both ends included, by whole turns. Text already in range
// comes back exactly as typed, and so does text that is no number, since it reads as 0; Validate
// rejects that later.
std::string CPagePrintScreening::NormaliseAngleText(const std::string& text, double& number) {
    number = std::strtod(text.c_str(), nullptr);
    if (number >= -180 && number <= 180) return text;
    while (number < -180) number += 360;
    while (number > 180) number -= 360;
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%lf", number);
    std::string result = formatted;
    // 270 becomes -90, printed as "-90.000000" and trimmed to "-90". Without the test for a point,
    // trimming zeros could shorten a whole number such as -90 to -9.
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.') result.pop_back();
    }
    return result;
}

// Joins the records in ink order with ';' between them. The order matters, because LoadFromDb
// assigns entries by position.
std::string CPagePrintScreening::FormatScreening(const Ink (&inks)[kInks]) {
    std::string text;
    for (int i = 0; i < kInks; ++i) {
        if (i) text += ';';
        text += kInkTags[i] + inks[i].frequency.ToExactString(true) + " " + inks[i].angle + " " + inks[i].shape;
    }
    return text;
}

BOOL CPagePrintScreening::OnInitDialog() {
    // Closing first lets the tables be rebuilt when the window is created again.
    m_shapeTexts.Close();
    m_shapeNames.Close();
    m_shapeTexts.Create();
    m_shapeNames.Create();
    for (const ShapeRow& row : kShapes) {
        if (m_shapeTexts.SetStringRes(row.name, row.stringId) != 1) return FALSE;
        // The reverse table, from shown text to stored name, used whenever a list choice is
        // written to a record.
        m_shapeNames.SetString(m_shapeTexts.GetString(row.name, ""), row.name);
    }
    for (unsigned id : {760u, 761u, 762u})
        if (!HasStringText(id)) return FALSE;
    for (int i = 0; i < kInks; ++i) {
        if (!HasStringText(kInkNameIds[i])) return FALSE;
        m_inkNames[i] = LoadStringText(kInkNameIds[i]).c_str();
    }
    // A preference that is missing or isn't a length falls back to inches. The unit is settled
    // before the base call below, since a data exchange during initialisation reads it.
    UnitPair length = Ostrel::UnitsFromName(m_pPrefs ? m_pPrefs->GetString("units", "inch") : "inch");
    if (!UnitPair::IsLengthCode(length.numerator)) length = UnitPair(Ostrel::Unit_Inch, Ostrel::Unit_None);
    m_frequencyUnit = UnitPair(Ostrel::Unit_Line, length.numerator);
    m_strFrequencyUnit = Lower(Ostrel::UnitLongName(m_frequencyUnit, false)).c_str();
    CPrintPropertyPage::OnInitDialog();
    if (m_bLoaded) ShowLoaded();
    return TRUE;
}

void CPagePrintScreening::ShowLoaded() {
    auto* inks = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_INK));
    // The lists are filled once; a later load reuses them.
    if (inks->GetCount() == 0) {
        for (const CString& name : m_inkNames) inks->AddString(name);
        auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_FREQUENCY_UNIT));
        for (Unit unit : kFrequencyLengths)
            units->AddString(Ostrel::UnitLongName(UnitPair(Ostrel::Unit_Line, unit), false).c_str());
    }
    // Must come before UpdateData, whose exchange ends in SelectInk, and that reads the ink from
    // this list.
    inks->SetCurSel(0);
    UpdateData(FALSE);
}

void CPagePrintScreening::FillShapeList() {
    auto* shapes = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_SHAPE));
    if (!shapes) return;
    // Each item carries its index in kShapes, because a sorted list may place it elsewhere than in
    // table order.
    if (shapes->GetCount() == 0)
        for (int i = 0; i < static_cast<int>(std::size(kShapes)); ++i)
            shapes->SetItemData(shapes->AddString(m_shapeTexts.GetString(kShapes[i].name, kShapes[i].name)),
                                static_cast<DWORD_PTR>(i));
    // A page loaded again shows the loaded shape.
    for (int item = 0; item < shapes->GetCount(); ++item)
        if (m_strShape == kShapes[shapes->GetItemData(item)].name) shapes->SetCurSel(item);
}

void CPagePrintScreening::DoDataExchange(CDataExchange* dx) {
    if (!GetDlgItem(IDC_SCR_INK)) return;
    DDX_Double(dx, IDC_SCR_ANGLE, m_dAngle);
    DDX_Double(dx, IDC_SCR_FREQUENCY, m_dFrequency);
    DDX_CBString(dx, IDC_SCR_FREQUENCY_UNIT, m_strFrequencyUnit);
    DDX_Check(dx, IDC_SCR_PRINTER_DEFAULT, m_bPrinterDefault);
    DDX_Check(dx, IDC_SCR_SAME_SHAPE, m_bSameShape);
    if (dx->m_bSaveAndValidate) {
        DDX_CBString(dx, IDC_SCR_SHAPE, m_strShape);
        // The list gives the shown text; it is turned back into the stored name, or kept as it is
        // when no name is known for it.
        m_strShape = m_shapeNames.GetString(m_strShape, m_strShape);
        return;
    }
    auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_FREQUENCY_UNIT));
    for (int i = 0; i < units->GetCount(); ++i) {
        CString text;
        units->GetLBText(i, text);
        if (Lower(text.str()) == Lower(m_strFrequencyUnit.str())) units->SetCurSel(i);
    }
    // The shapes must be listed before SelectInk can select one by its text. OnPrinterDefault
    // comes last, reading the check box that was set above.
    FillShapeList();
    SelectInk();
    OnPrinterDefault();
}

// Shows the chosen ink's record, then commits the controls back to it. A field the record lacks
// leaves the previous ink's text in the control, so the new ink takes that value over. Choosing
// the current ink again does nothing.
void CPagePrintScreening::SelectInk() {
    auto* inks = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_INK));
    const int selected = inks ? inks->GetCurSel() : CB_ERR;
    if (selected == m_nCurrentInk || selected < 0 || selected >= kInks) return;
    const Ink& ink = m_inks[selected];
    if (ink.frequency.GetValue() != 0)
        SetDlgItemText(IDC_SCR_FREQUENCY, ink.frequency.ToExactString(m_frequencyUnit, false).c_str());
    if (!ink.angle.empty()) SetDlgItemText(IDC_SCR_ANGLE, ink.angle.c_str());
    if (!m_bSameShape && !ink.shape.empty())
        static_cast<CComboBox*>(GetDlgItem(IDC_SCR_SHAPE))
            ->SelectString(-1, m_shapeTexts.GetString(ink.shape.c_str(), ink.shape.c_str()));
    // Set before the commits below, which write to the current ink; otherwise the new values would
    // land in the previous ink's record.
    m_nCurrentInk = selected;
    CommitFrequency();
    ChangeFrequencyUnit();
    NormaliseAngle();
    CommitShape();
}

// Reads the edit in the current unit and gives the result to all five inks. Text that isn't a line
// density leaves the records alone.
void CPagePrintScreening::CommitFrequency() {
    CString text;
    GetDlgItemText(IDC_SCR_FREQUENCY, text);
    const Quantity frequency(text.str(), m_frequencyUnit);
    if (!IsLineDensity(frequency)) return;
    for (Ink& ink : m_inks) ink.frequency = frequency;
}

void CPagePrintScreening::ChangeFrequencyUnit() {
    auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_FREQUENCY_UNIT));
    if (!units || units->GetCurSel() == CB_ERR) return;
    CString text;
    units->GetLBText(units->GetCurSel(), text);
    if (text.IsEmpty()) return;
    const UnitPair pair = Ostrel::UnitsFromName(text.str());
    if (pair == m_frequencyUnit || pair.numerator != Ostrel::Unit_Line) return;
    // The shown number is converted from the stored quantity, which itself stays unrounded here:
    // 150 lines per inch shows as about 5.9055 per millimetre. The new unit is recorded
    // afterwards, so the next commit reads the edit in it.
    if (m_nCurrentInk >= 0)
        SetDlgItemText(IDC_SCR_FREQUENCY, m_inks[m_nCurrentInk].frequency.Format(pair, 4, false).c_str());
    m_frequencyUnit = pair;
    m_strFrequencyUnit = text;
}

// Keeps the angle as text in the record, so that Validate can still tell a non-number from 0.
void CPagePrintScreening::NormaliseAngle() {
    CString text;
    GetDlgItemText(IDC_SCR_ANGLE, text);
    const std::string shown = NormaliseAngleText(text.str(), m_dAngle);
    if (shown != text.str()) SetDlgItemText(IDC_SCR_ANGLE, shown.c_str());
    if (m_nCurrentInk >= 0) m_inks[m_nCurrentInk].angle = shown;
}

void CPagePrintScreening::CommitShape() {
    auto* shapes = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_SHAPE));
    if (!shapes || shapes->GetCurSel() == CB_ERR || m_nCurrentInk < 0) return;
    CString text;
    shapes->GetLBText(shapes->GetCurSel(), text);
    m_inks[m_nCurrentInk].shape = m_shapeNames.GetString(text, text);
}

void CPagePrintScreening::OnShapeChosen() {
    CommitShape();
    ApplySameShape();
}

// While the box is ticked, copies the listed shape over every ink's own. Clearing the box doesn't
// bring the earlier shapes back.
void CPagePrintScreening::ApplySameShape() {
    m_bSameShape = IsDlgButtonChecked(IDC_SCR_SAME_SHAPE) != 0;
    auto* shapes = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_SHAPE));
    if (!m_bSameShape || !shapes || shapes->GetCurSel() == CB_ERR) return;
    CString text;
    shapes->GetLBText(shapes->GetCurSel(), text);
    const std::string name = m_shapeNames.GetString(text, text);
    for (Ink& ink : m_inks) ink.shape = name;
}

// Disables the controls only; the ink records are kept, and are still validated and saved.
void CPagePrintScreening::OnPrinterDefault() {
    m_bPrinterDefault = IsDlgButtonChecked(IDC_SCR_PRINTER_DEFAULT) != 0;
    for (int id :
         {IDC_SCR_SHAPE, IDC_SCR_INK, IDC_SCR_FREQUENCY_UNIT, IDC_SCR_FREQUENCY, IDC_SCR_ANGLE, IDC_SCR_SAME_SHAPE})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(!m_bPrinterDefault);
}

bool CPagePrintScreening::LoadFromDb(QBXOptsDb* db) {
    // Copies just the keys this database has, so the others keep their value in the job options,
    // from which everything below is read.
    if (db)
        for (const char* key : {"saved_units", "usescreening", "screening", "qcf", "cf"})
            if (db->Exists(key)) m_pJobOpts->SetString(key, db->GetString(key, ""));
    CPrintPropertyPage::LoadFromDb(db);
    UnitPair parsing(Ostrel::Unit_Line, Ostrel::Unit_Inch);
    if (m_pJobOpts->Exists("saved_units")) {
        const UnitPair saved = Ostrel::UnitsFromName(m_pJobOpts->GetString("saved_units", ""));
        // The unit for frequencies written without one: with saved units of millimetres, "6" means
        // 6 lines per millimetre.
        if (UnitPair::IsLengthCode(saved.numerator)) parsing = UnitPair(Ostrel::Unit_Line, saved.numerator);
    }
    m_bPrinterDefault = !m_pJobOpts->GetBool("usescreening");
    std::string text = m_pJobOpts->GetString("screening", "");
    if (text.empty()) {
        text = kDefaultScreening;
        // The default text is read in lines per inch whatever the saved units are, and the page
        // shows that unit too.
        parsing = m_frequencyUnit = UnitPair(Ostrel::Unit_Line, Ostrel::Unit_Inch);
    }
    // Entries count by position; one that cannot be split leaves its ink as it was.
    int ink = 0;
    for (size_t start = 0; start <= text.size() && ink < kInks;) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        // Splits from the right, so the frequency may itself contain blanks. In "(Cyan) 60 15
        // Round" the last blank is at 12, the one before at 9 and the bracket at 5, giving
        // "Round", "15" and " 60". The test for 0 keeps shapeAt - 1 from wrapping round.
        const size_t shapeAt = piece.rfind(' ');
        const size_t angleAt =
            shapeAt == std::string::npos || shapeAt == 0 ? std::string::npos : piece.rfind(' ', shapeAt - 1);
        const size_t tagEnd = angleAt == std::string::npos ? std::string::npos : piece.rfind(')', angleAt);
        Ink& record = m_inks[ink++];
        if (tagEnd == std::string::npos) continue;
        record.shape = piece.substr(shapeAt + 1);
        record.angle = piece.substr(angleAt + 1, shapeAt - angleAt - 1);
        Quantity frequency;
        frequency.FromString(piece.substr(tagEnd + 1, angleAt - tagEnd - 1), parsing);
        record.frequency = frequency;
    }
    m_strShape = m_inks[0].shape.c_str();
    // One differing shape is enough to clear the option, so that showing the page doesn't
    // overwrite the inks' own shapes.
    for (int i = 1; i < kInks; ++i)
        if (m_inks[i].shape != m_inks[0].shape) m_bSameShape = 0;
    SetBoolOption(m_pJobOpts, "qcf", false);
    SetBoolOption(m_pJobOpts, "cf", false);
    // A page whose window was made before it was loaded shows its lists now.
    if (GetSafeHwnd() && !m_inkNames[0].IsEmpty()) {
        // Forgets the shown ink; otherwise SelectInk would take the first ink as already shown and
        // leave the old values in the controls.
        m_nCurrentInk = -1;
        ShowLoaded();
    }
    return true;
}

// Stops at the first ink that fails, selects it and puts the focus on the control to correct.
// Without a window, or while the sheet is loading, it accepts the records unchecked.
bool CPagePrintScreening::Validate() {
    if (!GetSafeHwnd() || IsSheetLoading()) return true;
    const UnitPair lpi(Ostrel::Unit_Line, Ostrel::Unit_Inch);
    for (int i = 0; i < kInks; ++i) {
        const Ink& ink = m_inks[i];
        unsigned message = 0;
        int focus = 0;
        // The range of 1 to 999 is in lines per inch whatever unit is shown: 40 lines per
        // millimetre is 1016 and fails.
        if (!IsLineDensity(ink.frequency) || ink.frequency.ValueIn(lpi) < 1 || ink.frequency.ValueIn(lpi) > 999)
            message = 816, focus = IDC_SCR_FREQUENCY;
        else if (ink.angle.empty() || !IsNumberText(ink.angle)) message = 818, focus = IDC_SCR_ANGLE;
        else if (!IsShapeName(ink.shape)) message = 819, focus = IDC_SCR_SHAPE;
        if (message == 0) continue;
        auto* inks = static_cast<CComboBox*>(GetDlgItem(IDC_SCR_INK));
        inks->SetCurSel(i);
        MessageBoxA(GetSafeHwnd(), FormatStringText(message, "", {m_inkNames[i].str()}).c_str(), AppCaption(),
                    MB_ICONERROR);
        // Called directly because SetCurSel sends no selection message.
        SelectInk();
        if (CWnd* item = GetDlgItem(focus)) {
            item->SetFocus();
            // Selects the whole text for retyping; the shape control is a list, so the cast gives
            // null there.
            if (auto* edit = dynamic_cast<CEdit*>(item)) edit->SetSel(0, -1);
        }
        return false;
    }
    return true;
}

bool CPagePrintScreening::SaveToDb() {
    // Checked before anything is written, so a rejected page leaves the job options unchanged.
    if (!Validate()) return false;
    SetStringOption(m_pJobOpts, "screening", FormatScreening(m_inks).c_str());
    // Stored in the opposite sense to the check box. The screening text is written in either case,
    // so the settings outlast a switch to the printer's default.
    SetBoolOption(m_pJobOpts, "usescreening", !m_bPrinterDefault);
    return !m_bSetError;
}
