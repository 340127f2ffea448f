// On an X server (a private Xvfb without a display): the print plug-in opens its option sheet for
// a corpus file with the real RIP library, and the sheet is photographed as it shows, with the
// pages the program has so far. The shots are kept in the build tree's test-artefacts folder:
// print-option-sheet.png (its picture buttons must show their pictures where the sheet puts
// them), print-color-page.png and print-layout-page.png; each page as it shows
// (print-page-<caption>.png) and the Lucentra masks dialog, whose preview must show the mask's
// pattern (print-masks-dialog.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <set>

#include "core/base/SplitString.h"
#include "core/ui/ResourceImage.h"
#include "dialogs/CDlgPrintingMasks.h"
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
    std::vector<std::pair<std::string, QImage>> pageShots;  // caption, shot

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
            for (int page = 0; page < pages; ++page) {
                sheet.SetActivePage(page);
                CPropertyPage* shown = sheet.GetActivePage();
                // The sheet is on the screen already; a page is a child of it.
                pageShots.push_back({shown->GetCaption().str(), shown->GetWidget()->grab().toImage()});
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
        // No system spooler here: the General page offers a fixed list of printers.
        tess_mfc::RegisterResources(&DialogsTestResources());
        dialog->SetPageMaker("General", [](const CPrintPropertyPage::Args& args, VeltoEG*) {
            return std::unique_ptr<CPrintPropertyPage>(new dialogs_test::FixedPrintersGeneralPage(args));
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
    EXPECT_GE(dialog->pages, 3);  // General, Screening and Advanced at least
    std::set<std::string> captions;
    for (const auto& [caption, page] : dialog->pageShots) {
        SCOPED_TRACE(caption);
        captions.insert(caption);
        ASSERT_FALSE(page.isNull());
        ASSERT_TRUE(page.save(QString::fromStdString(tess_test::ArtefactPath("print-page-" + caption))));
        // The page is painted in its light grey.
        EXPECT_EQ(page.convertToFormat(QImage::Format_RGB32).pixel(2, page.height() - 3), qRgb(192, 192, 192));
    }
    for (const char* caption : {"General", "Screening", "Advanced"}) EXPECT_EQ(captions.count(caption), 1u) << caption;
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

// Clicks each tab in turn as the user does and photographs the sheet with that page up: the
// tabs' places in the sheet and, per click, the shot.
class TabsDialog : public PrintOptionDialog {
  public:
    std::vector<QRect> tabs;                            // in the sheet's coordinates
    std::vector<std::pair<std::string, QImage>> shots;  // the clicked tab's caption, the sheet

  protected:
    INT_PTR RunSheet(CPrintPropertySheet& sheet) override {
        QTimer::singleShot(0, [this, &sheet] {
            CTabCtrl* control = sheet.GetTabControl();
            QWidget* strip = control->GetWidget();
            tess_test::Shoot(sheet.GetWidget());
            for (int i = 0; i < control->GetItemCount(); ++i) {
                CRect item;
                control->GetItemRect(i, &item);
                const QPoint at = strip->mapTo(sheet.GetWidget(), QPoint(item.left, item.top));
                tabs.push_back(QRect(at, QSize(item.Width(), item.Height())));
            }
            for (int i = 0; i < control->GetItemCount(); ++i) {
                CRect item;
                control->GetItemRect(i, &item);
                const QPoint centre((item.left + item.right) / 2, (item.top + item.bottom) / 2);
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QMouseEvent click(type, centre, strip->mapToGlobal(centre), Qt::LeftButton,
                                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(strip, &click);
                }
                shots.push_back({sheet.GetActivePage()->GetCaption().str(), tess_test::Shoot(sheet.GetWidget())});
            }
            sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        return PrintOptionDialog::RunSheet(sheet);
    }
};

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

TEST(PrintMasksScreen, TheMasksDialogShowsItsPreview) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());
    tess_test::TempDir temp;
    tess_test::ScopedEnv registry{"TESSALINE_REGISTRY_DB", temp.file("registry.sqlite")};
    tess_mfc::DialogScript script;
    CDlgPrintingMasks masks(Ostrel::UnitsDotsPerInch(), Ostrel::UnitPair(Ostrel::Unit_Millimeter, Ostrel::Unit_None));
    QImage shot, preview;
    QTimer::singleShot(0, [&] {
        shot = tess_test::Shoot(masks.GetWidget());
        preview = masks.GetDlgItem(IDC_PM_PREVIEW)->GetWidget()->grab().toImage();
        masks.EndDialog(IDCANCEL);
    });
    masks.DoModal();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QString::fromStdString(tess_test::ArtefactPath("print-masks-dialog"))));
    // The first mask (a circle) repeats across the preview: dark and light pixels both.
    int dark = 0, light = 0;
    const QImage rgb = preview.convertToFormat(QImage::Format_RGB32);
    for (int y = 4; y < rgb.height() - 4; ++y)
        for (int x = 4; x < rgb.width() - 4; ++x) (qGray(rgb.pixel(x, y)) < 64 ? dark : light) += 1;
    EXPECT_GT(dark, 0);
    EXPECT_GT(light, 0);
}

namespace {

TEST_F(PluginSheet, EachTabShowsWholeAndTheActiveOneOpensOntoItsPage) {
    auto dialog = std::make_shared<TabsDialog>();
    EXPECT_EQ(Show(dialog), 2);  // cancelled
    ASSERT_GE(dialog->tabs.size(), 3u);
    ASSERT_EQ(dialog->shots.size(), dialog->tabs.size());
    for (const QRect& tab : dialog->tabs) EXPECT_GE(tab.top(), 0) << "a tab runs out of the sheet";
    for (size_t clicked = 0; clicked < dialog->shots.size(); ++clicked) {
        const auto& [caption, shot] = dialog->shots[clicked];
        SCOPED_TRACE(caption);
        ASSERT_TRUE(shot.save(QString::fromStdString(tess_test::ArtefactPath("print-sheet-tab-" + caption))));
        const QImage image = shot.convertToFormat(QImage::Format_RGB32);
        // The active tab opens onto its page in the page's grey, with no edge between them; the
        // others keep their darker face.
        const QRgb page = qRgb(192, 192, 192);
        for (size_t i = 0; i < dialog->tabs.size(); ++i) {
            const QRect& tab = dialog->tabs[i];
            const int x = tab.center().x();
            if (i != clicked) {
                EXPECT_NE(image.pixel(x, tab.bottom()), page) << i;  // in its darker face
                continue;
            }
            for (int y = tab.bottom(); y <= tab.bottom() + 4; ++y) EXPECT_EQ(image.pixel(x, y), page) << y;
        }
    }
}

}  // namespace
