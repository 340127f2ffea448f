// On an X server (a private Xvfb without a display): the print plug-in opens its option sheet for
// a corpus file with the real RIP library, and the sheet is photographed as it shows, with the
// pages the program has so far. The shots are kept in the build tree's test-artefacts folder:
// print-option-sheet.png (its picture buttons must show their pictures where the sheet puts
// them), print-color-page.png and print-layout-page.png.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <map>

#include "core/base/SplitString.h"
#include "core/ui/ResourceImage.h"
#include "dialogs/CPagePrintLayout.h"
#include "dialogs/CPagePrintSpotColors.h"
#include "dialogs/CPrintPropertySheet.h"
#include "dialogs/PrintOptionDialog.h"
#include "platform/mfc/DialogScript.h"
#include "printing/PluginPrint.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

namespace {

// The program's sheet, photographed once it is up and then cancelled.
class PhotographedDialog : public PrintOptionDialog {
  public:
    QImage shot;
    std::vector<std::pair<UINT, CRect>> buttons;  // id, place in the shot
    int pages = -1;

  protected:
    INT_PTR RunSheet(CPrintPropertySheet& sheet) override {
        QTimer::singleShot(0, [this, &sheet] {
            pages = sheet.GetPageCount();
            shot = tess_test::Shoot(sheet.GetWidget());
            for (UINT id : {UINT(IDOK), UINT(IDCANCEL), UINT(ID_APPLY_NOW), CPrintPropertySheet::kLoadConfigId,
                            CPrintPropertySheet::kSaveConfigId})
                if (CWnd* button = sheet.GetDlgItem(static_cast<int>(id))) {
                    const QPoint at = button->GetWidget()->mapTo(sheet.GetWidget(), QPoint(0, 0));
                    const QSize size = button->GetWidget()->size();
                    buttons.push_back({id, CRect(at.x(), at.y(), at.x() + size.width(), at.y() + size.height())});
                }
            sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        return PrintOptionDialog::RunSheet(sheet);
    }
};

// The print plug-in with a file printer, opening its sheet for golfer.eps with the real RIP
// library; any box it would show is answered and kept.
class PluginSheet : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
        tess_mfc::RegisterResources(&TessalineResources());
    }
    // Opens the sheet through dialog; the plug-in's answer.
    int Show(const std::shared_ptr<PrintOptionDialog>& dialog) {
        // A sheet needs a page to open; until the program has its own pages a stub stands for General.
        tess_mfc::RegisterResources(&DialogsTestResources());
        if (!dialog->HasPage("General"))
            dialog->SetPageMaker("General", [](const CPrintPropertyPage::Args& args, VeltoEG*) {
                return std::unique_ptr<CPrintPropertyPage>(
                    new dialogs_test::StubPage(args.jobOpts, std::vector<std::string>{"layScale"}));
            });
        PluginPrint::SetOptionSheet(dialog);
        plugin.GetPrefs().Create();
        plugin.SetPrefsDefaults();
        plugin.DefineOptions();
        plugin.GetPrefs().SetString("printing_printer_type", "file");
        plugin.GetPrefs().SetString("printing_printer", temp.file("out.prn"));
        const std::string input = std::string(TESS_CORPUS) + "/golfer.eps";
        plugin.SetInputFile(input.c_str());
        const int result = plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr);
        PluginPrint::SetOptionSheet(nullptr);
        for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.text;
        return result;
    }

    tess_test::TempDir temp;
    tess_test::ScopedEnv resources{"QPMResDir", temp.path()};
    tess_test::ScopedEnv registry{"TESSALINE_REGISTRY_DB", temp.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", temp.file("no-cups.sock")};
    jobs_test::KelvFolder folder{KELV3NT_PATH, true, KELV3NT_FOLDER};
    tess_mfc::DialogScript script;
    PluginPrint plugin;
};

TEST_F(PluginSheet, ThePluginOpensTheSheetWithItsPictureButtons) {
    auto dialog = std::make_shared<PhotographedDialog>();
    EXPECT_EQ(Show(dialog), 2);  // cancelled

    ASSERT_FALSE(dialog->shot.isNull());
    ASSERT_TRUE(dialog->shot.save(QString::fromStdString(tess_test::ArtefactPath("print-option-sheet"))));
    EXPECT_GE(dialog->pages, 1);
    // Each picture button shows its normal picture, scaled into the place the sheet gave it.
    const std::map<UINT, UINT> pictures = {{IDOK, 888},
                                           {IDCANCEL, 876},
                                           {ID_APPLY_NOW, 894},
                                           {CPrintPropertySheet::kLoadConfigId, 879},
                                           {CPrintPropertySheet::kSaveConfigId, 891}};
    ASSERT_EQ(dialog->buttons.size(), pictures.size());
    const QImage shot = dialog->shot.convertToFormat(QImage::Format_RGB32);
    for (const auto& [id, place] : dialog->buttons) {
        SCOPED_TRACE(id);
        const std::unique_ptr<QImage> picture = LoadResourceImage(pictures.at(id), "PNG");
        ASSERT_TRUE(picture);
        EXPECT_EQ(place.Size(), CSize(picture->width(), picture->height()));
        ASSERT_TRUE(QRect(0, 0, shot.width(), shot.height())
                        .contains(QRect(place.left, place.top, place.Width(), place.Height())));
        // Beside the caption, at both ends, where the pictures are opaque.
        for (int x : {4, picture->width() - 5}) {
            const QColor want = picture->pixelColor(x, picture->height() / 2);
            const QColor got = shot.pixelColor(place.left + x, place.top + picture->height() / 2);
            ASSERT_EQ(want.alpha(), 255);
            EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) +
                          std::abs(want.blue() - got.blue()),
                      24)
                << x << ": " << want.name().toStdString() << " " << got.name().toStdString();
        }
    }
}

}  // namespace

namespace {

// Shows the Color and the Layout page in turn and photographs each as it shows.
class PagesDialog : public PrintOptionDialog {
  public:
    QImage colorShot, layoutShot;
    int gridRows = 0;
    std::vector<CRect> nameCells;  // in the Color page's shot
    std::string tiles;

  protected:
    INT_PTR RunSheet(CPrintPropertySheet& sheet) override {
        QTimer::singleShot(0, [this, &sheet] {
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                if (auto* color = dynamic_cast<CPagePrintSpotColors*>(sheet.GetPage(i))) {
                    sheet.SetActivePage(i);
                    COstrelGridCtrl& grid = color->GetGrid();
                    gridRows = grid.GetRowCount();
                    const QPoint at = grid.GetWidget()->mapTo(sheet.GetWidget(), QPoint(0, 0));
                    for (int r = 1; r < gridRows; ++r) {
                        CRect cell;
                        grid.GetCellRect(r, 0, &cell);
                        cell.OffsetRect(at.x(), at.y());
                        nameCells.push_back(cell);
                    }
                    colorShot = tess_test::Shoot(sheet.GetWidget());
                } else if (auto* layout = dynamic_cast<CPagePrintLayout*>(sheet.GetPage(i))) {
                    sheet.SetActivePage(i);
                    tiles = layout->GetDlgItem(IDC_LAYOUT_TILE_COUNT)->GetWindowText().GetString();
                    layoutShot = tess_test::Shoot(sheet.GetWidget());
                }
            }
            sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        return PrintOptionDialog::RunSheet(sheet);
    }
};

// Whether the picture holds text-dark pixels within place.
bool HasInk(const QImage& picture, const CRect& place) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = place.top; y < place.bottom && y < image.height(); ++y)
        for (int x = place.left; x < place.right && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96) return true;
    return false;
}

}  // namespace

// The Color page draws a grid row for each ink of the file and the Layout page counts the
// tiles; both are kept as artefacts (test-artefacts/print-color-page.png and
// print-layout-page.png in the build tree).
TEST_F(PluginSheet, TheColorAndLayoutPagesShowTheFilesInksAndTiles) {
    auto dialog = std::make_shared<PagesDialog>();
    EXPECT_EQ(Show(dialog), 2);
    ASSERT_FALSE(dialog->colorShot.isNull());
    ASSERT_FALSE(dialog->layoutShot.isNull());
    ASSERT_TRUE(dialog->colorShot.save(QString::fromStdString(tess_test::ArtefactPath("print-color-page"))));
    ASSERT_TRUE(dialog->layoutShot.save(QString::fromStdString(tess_test::ArtefactPath("print-layout-page"))));
    std::vector<std::string> names;
    SplitString(plugin.GetJobOptions().GetString("chanInChannelName", ""), names, "|");
    const int inks = static_cast<int>(names.size());
    ASSERT_GE(inks, 4);
    EXPECT_EQ(dialog->gridRows, inks + 1);
    for (const CRect& cell : dialog->nameCells) EXPECT_TRUE(HasInk(dialog->colorShot, cell));
    EXPECT_NE(dialog->tiles.find("tile(s) wide by"), std::string::npos) << dialog->tiles;
}
