// The printing-masks dialog, headless: where an import is copied, the size labels, the field
// checks and their focus, imports of 1-bit and 24-bit bitmaps, deleting the last size of a mask,
// and OK writing the user's masks where Esc does not.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QWidget>
#include <fstream>

#include "core/units/UnitPair.h"
#include "dialogs/CDlgPrintingMasks.h"
#include "platform/mfc/DialogScript.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_registry.h"
#include "printers/masks/MaskLibrary.h"
#include "printers/masks/MaskLibraryState.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace {

using Ostrel::UnitPair;

// A Windows bitmap of width by height at bits per pixel, all pixels 0 (1-bit: the first
// palette entry, black).
void WriteBitmap(const std::string& path, int width, int height, int bits) {
    // Bitmap rows are padded to whole 32-bit words. At width 16, 1 bit gives (16 + 31) / 32 * 4 =
    // 4 bytes and 24 bits gives (384 + 31) / 32 * 4 = 48.
    const int stride = (width * bits + 31) / 32 * 4;
    const int palette = bits == 1 ? 8 : 0;
    // The file header takes 14 bytes and the info header 40, and the two 4-byte palette entries of
    // a 1-bit image follow. A 16 by 8 image thus starts at 62 and ends at 94 for 1 bit, and runs
    // from 54 to 438 for 24 bits.
    const int offset = 54 + palette, size = offset + stride * height;
    std::vector<unsigned char> file(static_cast<size_t>(size), 0);
    // Bitmap fields are little-endian whatever the host, so each value goes out low byte first.
    // Header fields that are not put stay 0, which for the compression field means uncompressed.
    auto put = [&](int at, int value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[static_cast<size_t>(at + i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put(2, size, 4), put(10, offset, 4), put(14, 40, 4), put(18, width, 4), put(22, height, 4);
    put(26, 1, 2), put(28, bits, 2);
    if (bits == 1) put(58, 0xFFFFFF, 3);  // entry 1 white
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), size);
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Each test gets its own registry value and folder from SetUp, but the mask library outlives the
// test, so TearDown takes the masks out by hand.
class PrintingMasks : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                                  "Software\\Ostrel\\Tessaline\\Current_Version\\Main\\plugins\\process\\RIP", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // An import goes to the folder that MasksFolder derives from this value: the last
        // component, kelv3, gives way to Masks, so copies land in lib/Masks under the temporary
        // folder. The fixture itself makes only lib.
        const std::string libDir = sandbox.temp.path() + "/lib/kelv3";
        // The length of a REG_SZ value includes its terminating zero, hence the extra byte.
        RegSetValueExA(key, "libdir", 0, REG_SZ, reinterpret_cast<const BYTE*>(libDir.c_str()),
                       static_cast<DWORD>(libDir.size() + 1));
        RegCloseKey(key);
        ::mkdir((sandbox.temp.path() + "/lib").c_str(), 0755);
    }
    void TearDown() override {
        MaskLibraryLock library = GetMaskLibrary();
        // A mask left behind would make its name a duplicate for a later test. Erasing a name that
        // is not there does nothing, so every test can share this list.
        for (const char* name : {"Dots", "Dots2"}) library->erase(name);
        DialogTest::TearDown();
    }
    // Runs the dialog, acting on it once it is up; OK (or Esc) closes it unless act did.
    INT_PTR Run(CDlgPrintingMasks& dialog, std::function<void()> act, bool ok = false) {
        // The action has to be registered before DoModal, which returns only once the dialog has
        // closed.
        dialogs_test::WhenModal([&dialog, act = std::move(act), ok] {
            act();
            // If the action has already ended the dialog, a second closing command must not
            // follow.
            if (!dialog.IsModal()) return;
            if (ok) dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            else dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        return dialog.DoModal();
    }
    // Stands in for the notification a control sends its parent, with id and code in wParam and
    // the control's window in lParam. Setting a text or a selection from code is followed by this
    // call, so that the dialog's handler runs as it would for a user.
    static void Command(CDlgPrintingMasks& dialog, int id, UINT code = BN_CLICKED) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->GetSafeHwnd()));
    }
    static bool HasFocus(CDlgPrintingMasks& dialog, int id) {
        QWidget* item = dialog.GetDlgItem(id)->GetWidget();
        // Asks the item's own window which child holds its focus, which also works headless, where
        // the window may never become the active one.
        return item->window()->focusWidget() == item;
    }
    static bool Stored(const char* mask) {
        HKEY key = nullptr;
        const std::string path = PrintPluginRegistryKey("Masks") + "\\" + mask;
        // Opens the key without creating it, so the check cannot bring about what it looks for.
        const bool found = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (found) RegCloseKey(key);
        return found;
    }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    const UnitPair mm{Ostrel::Unit_Millimeter, Ostrel::Unit_None};
    const UnitPair inch{Ostrel::Unit_Inch, Ostrel::Unit_None};
};

TEST(PrintingMasksRules, TheMasksFolderAndTypedSizes) {
    // The last component is replaced by Masks. After a trailing separator that component is empty,
    // so Masks is appended instead, and a path without any separator gives the bare name.
    EXPECT_EQ(CDlgPrintingMasks::MasksFolder("C:\\App\\lib\\kelv3"), "C:\\App\\lib\\Masks");
    EXPECT_EQ(CDlgPrintingMasks::MasksFolder("C:\\App\\lib\\kelv3\\"), "C:\\App\\lib\\kelv3\\Masks");
    EXPECT_EQ(CDlgPrintingMasks::MasksFolder("/opt/lib/kelv3/"), "/opt/lib/kelv3/Masks");
    EXPECT_EQ(CDlgPrintingMasks::MasksFolder(""), "Masks");
    for (const auto& [typed, value] : {std::pair{"24abc", 24}, std::pair{"abc", 0}, std::pair{"", 0}})
        EXPECT_EQ(CDlgPrintingMasks::LeadingNumber(typed), value) << typed;
}

TEST(PrintingMasksRules, ThePrintingAreaCountsOnlyTheCellsOwnPixels) {
    MonoBitmap cell(10, 2);
    cell.Fill(true);  // the row padding too
    // Of 10 x 2 = 20 pixels all are set, giving 100. Clearing five leaves 15 of 20, which is 75;
    // set padding bits that were counted would raise both figures.
    EXPECT_DOUBLE_EQ(CDlgPrintingMasks::PrintingArea(cell), 100.0);
    for (int x = 0; x < 5; ++x) cell.SetPixel(x, 0, false);
    EXPECT_DOUBLE_EQ(CDlgPrintingMasks::PrintingArea(cell), 75.0);
}

TEST_F(PrintingMasks, SizeLabelsInMillimetresAndInches) {
    for (const auto& [units, physical] : {std::pair{mm, "(1.3 x 1.3 "}, std::pair{inch, "(.052 x .052 "}}) {
        CDlgPrintingMasks dialog(Ostrel::UnitsDotsPerInch(), units);
        CString label, entry, area;
        // The texts are copied out while the dialog is up, because its controls are there to be
        // read only then.
        Run(dialog, [&] {
            label = dialog.GetDlgItem(IDC_PM_MASK_LABEL)->GetWindowText();
            area = dialog.GetDlgItem(IDC_PM_AREA)->GetWindowText();
            auto* sizes = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_PM_MASK_SIZE));
            sizes->GetLBText(sizes->GetCurSel(), entry);
        });
        EXPECT_EQ(dialog.GetMaskName(), "Circle");
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // Both units describe the same length: .052 inch is about 1.3 mm.
        EXPECT_EQ(label.str().rfind(std::string("16 x 16 pixels ") + physical, 0), 0u) << label.str();
        if (units == mm) {
            EXPECT_EQ(entry, "16 x 16 (1.3 x 1.3 mm)");
        }
        EXPECT_NE(area.str().find("Printing area "), std::string::npos);
    }
}

TEST_F(PrintingMasks, ImportingAOneBitBitmapCopiesItBesideTheLibraryAndOkStoresIt) {
    const std::string one = sandbox.temp.file("Dots.bmp"), deep = sandbox.temp.file("deep.bmp");
    // Opening such a pipe for reading would block until a writer came, so the import has to refuse
    // it by its file type or this test would hang.
    const std::string pipe = sandbox.temp.file("pipe.bmp");  // a named pipe nobody writes
    WriteBitmap(one, 16, 8, 1);
    WriteBitmap(deep, 16, 8, 24);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CDlgPrintingMasks dialog(Ostrel::UnitsDotsPerInch(), mm);
    int mode = -1;
    CString name;
    // One import command uses up all three answers in this order: after each refused file the
    // chooser is shown again, until the 1-bit file is accepted.
    script.AnswerChooser({pipe});
    script.AnswerChooser({deep});
    script.AnswerChooser({one});
    const INT_PTR result = Run(
        dialog,
        [&] {
            Command(dialog, IDC_PM_IMPORT);
            // Mode and name are read before the save, while the import is still being edited.
            mode = dialog.GetMode();
            name = dialog.GetDlgItem(IDC_PM_NAME)->GetWindowText();
            Command(dialog, IDC_PM_SAVE);
        },
        true);
    EXPECT_EQ(result, IDOK);
    // Stops the test here if fewer boxes were shown, as the next lines index the first two.
    ASSERT_GE(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[0].text, "\"" + pipe + "\" is not a regular file");
    EXPECT_EQ(script.Boxes()[1].text, "Must be a 1-bit monochrome bitmap");
    EXPECT_EQ(mode, CDlgPrintingMasks::kImport);
    EXPECT_EQ(name, "Dots");
    const std::string copy = sandbox.temp.path() + "/lib/Masks/Dots.bmp";
    EXPECT_TRUE(Exists(copy));
    {
        MaskLibraryLock library = GetMaskLibrary();
        ASSERT_EQ(library->count("Dots"), 1u);
        // The library must name the copy and not the file chosen, so the mask does not depend on
        // the user's original.
        EXPECT_EQ(library->at("Dots").m_fileName, copy);
        EXPECT_EQ(library->at("Dots").m_sizes.at(0).width, 16);
    }
    EXPECT_TRUE(Stored("Dots"));
}

TEST_F(PrintingMasks, EscapeKeepsTheRegistryAsItWas) {
    const std::string one = sandbox.temp.file("Dots2.bmp");
    WriteBitmap(one, 8, 8, 1);
    CDlgPrintingMasks dialog(Ostrel::UnitsDotsPerInch(), mm);
    script.AnswerChooser({one});
    // Run is left at its default of closing with IDCANCEL, so the mask is saved in the dialog but
    // never confirmed with OK.
    EXPECT_EQ(Run(dialog,
                  [&] {
                      Command(dialog, IDC_PM_IMPORT);
                      Command(dialog, IDC_PM_SAVE);
                  }),
              IDCANCEL);
    EXPECT_EQ(GetMaskLibrary()->count("Dots2"), 1u);  // in memory, for the next OK
    EXPECT_FALSE(Stored("Dots2"));
}

TEST_F(PrintingMasks, AnImportNameIsCheckedWithTheLastFailureShown) {
    const std::string one = sandbox.temp.file("Dots.bmp");
    WriteBitmap(one, 16, 16, 1);
    // The bitmap is 16 wide, so a mask width of 8 fails the width check. In the second case the
    // empty name fails as well, and the width message is the one expected last.
    const struct {
        const char* name;
        const char* maskWidth;
        const char* text;
        int focus;
    } cases[] = {
        {"", "16", "You must specify a mask name.", IDC_PM_NAME},
        // The shape width field it names is not editable for an import: the mask width takes the focus.
        {"", "8", "The mask width can't be smaller than the shape width.", IDC_PM_MASK_WIDTH},
        {"Circle", "16", "Mask name already exists.  Please enter a different name.", IDC_PM_NAME},
        {"../x", "16", "A mask name cannot hold \"/\", \"\\\" or \"..\".", IDC_PM_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgPrintingMasks dialog(Ostrel::UnitsDotsPerInch(), mm);
        script.AnswerChooser({one});
        bool focused = false;
        int mode = 0;
        Run(dialog, [&] {
            Command(dialog, IDC_PM_IMPORT);
            dialog.GetDlgItem(IDC_PM_NAME)->SetWindowText(c.name);
            dialog.GetDlgItem(IDC_PM_MASK_WIDTH)->SetWindowText(c.maskWidth);
            // The new width was set from code, so the dialog is told of the edit before the save
            // checks the fields.
            Command(dialog, IDC_PM_MASK_WIDTH, CBN_EDITCHANGE);
            Command(dialog, IDC_PM_SAVE);
            focused = HasFocus(dialog, c.focus);
            mode = dialog.GetMode();
        });
        ASSERT_FALSE(script.Boxes().empty());
        // The script belongs to the fixture and keeps the boxes of earlier cases, so only the last
        // one belongs to this case.
        EXPECT_EQ(script.Boxes().back().text, c.text);
        EXPECT_TRUE(focused);
        EXPECT_EQ(mode, CDlgPrintingMasks::kImport);  // the edit stays open
    }
    EXPECT_EQ(GetMaskLibrary()->count(""), 0u);
}

TEST_F(PrintingMasks, DeletingTheLastSizeOfAMaskRemovesIt) {
    {
        // The inner block gives the library lock back before the dialog is opened.
        MaskLibraryLock library = GetMaskLibrary();
        MaskDefinition dots("Dots", MaskDefinition::kShape);
        dots.m_type = MaskDefinition::kImported;
        // The mask gets this single size, so one delete command must take the whole mask out of
        // both the list and the library.
        dots.AddSize(8, 8, 8, 8, false, true, true);
        library->insert_or_assign("Dots", std::move(dots));
    }
    CDlgPrintingMasks dialog(Ostrel::UnitsDotsPerInch(), mm);
    int before = 0, after = 0;
    bool deletable = false;
    Run(dialog, [&] {
        auto* masks = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_PM_MASK));
        before = masks->GetCount();
        // Starting at -1 searches the list from its first entry.
        masks->SetCurSel(masks->FindStringExact(-1, "Dots"));
        Command(dialog, IDC_PM_MASK, CBN_SELCHANGE);
        deletable = dialog.GetDlgItem(IDC_PM_DELETE)->IsWindowEnabled();
        Command(dialog, IDC_PM_DELETE);
        after = masks->GetCount();
    });
    EXPECT_TRUE(deletable);
    EXPECT_EQ(after, before - 1);
    EXPECT_EQ(GetMaskLibrary()->count("Dots"), 0u);
}

TEST_F(PrintingMasks, SizesThatMakeNoCellShowAnEmptyPreview) {
    CDlgPrintingMasks dialog(Ostrel::UnitsDotsPerInch(), mm);
    // The flag starts true and is cleared by the last statement of the action, so a false value
    // afterwards shows that both widths were handled to the end.
    bool before = false, after = true;
    CString area;
    Run(dialog, [&] {
        Command(dialog, IDC_PM_ADD_SIZE);
        before = dialog.GetDlgItem(IDC_PM_PREVIEW) != nullptr;
        for (const char* width : {"0", "8"}) {  // none, then a shape wider than its cell
            dialog.GetDlgItem(IDC_PM_MASK_WIDTH)->SetWindowText(width);
            Command(dialog, IDC_PM_MASK_WIDTH, CBN_EDITCHANGE);
        }
        // Read after both widths were tried, so it shows the result for 8, where the shape no
        // longer fits its cell.
        area = dialog.GetDlgItem(IDC_PM_AREA)->GetWindowText();
        after = false;
    });
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
    EXPECT_EQ(area, "Printing area 0%");
}

}  // namespace
