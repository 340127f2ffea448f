// On an X server (a private Xvfb without a display): the print plug-in opens its option sheet for
// a corpus file with the real RIP library, and the sheet is photographed as it shows, with the
// pages the program has so far. The shots are kept in the build tree's test-artefacts folder:
// print-option-sheet.png (its picture buttons must show their pictures where the sheet puts
// them), print-color-page.png and print-layout-page.png; each page as it shows
// (print-page-<caption>.png) and the Lucentra masks dialog, whose preview must show the mask's
// pattern (print-masks-dialog.png).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/base/SplitString.h"
#include "core/ui/ResourceImage.h"
#include "dialogs/CDlgPrintingMasks.h"
#include "dialogs/CPagePrintGeneral.h"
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
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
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
    // Opens the sheet for the file input (golfer.eps of the corpus when empty) through dialog;
    // the plug-in's answer.
    int Show(const std::shared_ptr<PrintOptionDialog>& dialog, const std::string& input = "") {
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
        const std::string path = input.empty() ? std::string(TESS_CORPUS) + "/golfer.eps" : input;
        plugin.SetInputFile(path.c_str());
        const int result = plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr);
        PluginPrint::SetOptionSheet(nullptr);
        for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.text;
        return result;
    }

    tess_test::TempDir temp;
    tess_test::ScopedEnv resources{"QPMResDir", temp.path()};
    tess_test::ScopedRegistry registry{temp.file("registry.sqlite")};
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
    tess_test::ScopedRegistry registry{temp.file("registry.sqlite")};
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

// The sheet as the user works it: user runs once the sheet is up, then the sheet is cancelled.
class UsedDialog : public PrintOptionDialog {
  public:
    explicit UsedDialog(std::function<void(CPrintPropertySheet&)> user) : m_user(std::move(user)) {}

  protected:
    INT_PTR RunSheet(CPrintPropertySheet& sheet) override {
        QTimer::singleShot(0, [this, &sheet] {
            m_user(sheet);
            sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        return PrintOptionDialog::RunSheet(sheet);
    }

  private:
    std::function<void(CPrintPropertySheet&)> m_user;
};

template <class Page>
Page* ShowPage(CPrintPropertySheet& sheet) {
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (auto* page = dynamic_cast<Page*>(sheet.GetPage(i))) {
            sheet.SetActivePage(i);
            return page;
        }
    return nullptr;
}

// A page of the four process inks and two spot inks that no cassette is known for.
const char* const kSpotsPage = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 200 100
%%DocumentCustomColors: (Muddy Gold) (Muddy Teal)
%%CMYKCustomColor: 0 0.2 0.8 0.1 (Muddy Gold)
%%CMYKCustomColor: 0.8 0 0.3 0 (Muddy Teal)
%%EndComments
0.2 0.4 0.6 0.1 setcmykcolor 0 0 200 50 rectfill
0 0.2 0.8 0.1 (Muddy Gold) findcmykcustomcolor 1 setcustomcolor 0 50 100 50 rectfill
0.8 0 0.3 0 (Muddy Teal) findcmykcustomcolor 1 setcustomcolor 100 50 100 50 rectfill
showpage
)";

// The middle of a grid cell, in the coordinates of the grid's window.
QPoint CellCentre(CGridCtrl& grid, int row, int column) {
    CRect cell;
    grid.GetCellRect(row, column, &cell);
    const QPoint centre((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    return grid.GetWidget()->mapTo(grid.GetWidget()->window(), centre);
}

}  // namespace

// The Color page's grid as the user edits it: a click focuses a cell, typing there edits it with
// the typed text in place of the old, Return keeps the edit and Escape takes it back; a
// double-click edits too. The page with an edit open is kept as test-artefacts/print-color-editing.png.
TEST_F(PluginSheet, TheColorGridEditsWhereTheUserClicksAndTypes) {
    std::string failures;
    auto dialog = std::make_shared<UsedDialog>([&](CPrintPropertySheet& sheet) {
        auto* page = ShowPage<CPagePrintSpotColors>(sheet);
        ASSERT_NE(page, nullptr);
        sheet.GetWidget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.GetWidget()));
        COstrelGridCtrl& grid = page->GetGrid();
        QWidget* view = grid.GetWidget();
        // The clicks go to the window, which gives them to the widget under the pointer.
        QWindow* window = view->window()->windowHandle();
        ASSERT_EQ(grid.GetRowCount(), 7) << "the page has two spot inks";
        const int spot = 5;  // the first spot ink, after the four process inks
        ASSERT_EQ(grid.GetItemText(spot, 2).str(), "Unknown");

        QTest::mouseClick(window, Qt::LeftButton, {}, CellCentre(grid, spot, 2));
        EXPECT_EQ(grid.GetFocusCell(), CPoint(spot, 2));
        EXPECT_EQ(grid.GetEditor(), nullptr) << "a click only focuses the cell";
        {
            // The focused cell is framed: its left edge is drawn darker than an unfocused one's.
            CRect focused, other;
            grid.GetCellRect(spot, 2, &focused);
            grid.GetCellRect(spot, 3, &other);
            const QImage shot = view->grab().toImage();
            const int y = (focused.top + focused.bottom) / 2;
            EXPECT_LT(qGray(shot.pixel(focused.left + 1, y)), 128);
            EXPECT_GT(qGray(shot.pixel(other.left + 1, y)), 200);
        }
        EXPECT_EQ(QApplication::focusWidget(), view) << "the click gives the grid the keyboard";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        ASSERT_NE(grid.GetEditor(), nullptr) << "typing edits the focused cell";
        QWidget* editor = grid.GetEditor()->GetWidget();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(grid.GetEditor()->GetWindowText().str(), "7");
        tess_test::Shoot(sheet.GetWidget())
            .save(QString::fromStdString(tess_test::ArtefactPath("print-color-editing")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(grid.GetEditor(), nullptr);
        EXPECT_EQ(grid.GetItemText(spot, 2).str(), "7");

        QTest::mouseDClick(window, Qt::LeftButton, {}, CellCentre(grid, spot + 1, 2));
        ASSERT_NE(grid.GetEditor(), nullptr) << "a double-click edits the cell";
        QTest::keyClicks(QApplication::focusWidget(), "12");
        EXPECT_EQ(grid.GetEditor()->GetWindowText().str().rfind("12", 0), 0u)
            << "typing replaces the old text: " << grid.GetEditor()->GetWindowText().str();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(grid.GetEditor(), nullptr);
        EXPECT_EQ(grid.GetItemText(spot + 1, 2).str(), "Unknown");

        // A spot without a cassette takes one from the list of known cassettes.
        QTest::mouseDClick(window, Qt::LeftButton, {}, CellCentre(grid, spot + 1, 2));
        auto* list = grid.GetEditor() ? qobject_cast<QComboBox*>(grid.GetEditor()->GetWidget()) : nullptr;
        ASSERT_NE(list, nullptr) << "the cassette ID edits with the cassettes' list";
        const int gold = list->findText("11 Gold");
        ASSERT_GE(gold, 0);
        list->showPopup();
        QAbstractItemView* items = list->view();
        ASSERT_TRUE(tess_test::RunEventsUntil([&] { return items->isVisible(); }, 5000));
        items->scrollTo(items->model()->index(gold, 0));
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          items->visualRect(items->model()->index(gold, 0)).center());
        ASSERT_NE(grid.GetEditor(), nullptr) << "choosing from the list keeps the edit open";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(grid.GetEditor(), nullptr);
        EXPECT_EQ(grid.GetItemText(spot + 1, 2).str(), "11");
    });
    const std::string input = temp.file("spots.eps");
    std::ofstream(input) << kSpotsPage;
    EXPECT_EQ(Show(dialog, input), 2);
}

// The General page's orientation picture at a quarter turn, chosen with the keyboard in the
// Rotate list: the letter F turned counter-clockwise, its top bar now along the left, as a page
// at 90 degrees comes out of the RIP (test-artefacts/print-general-rotate-90.png).
TEST_F(PluginSheet, TheOrientationPictureTurnsTheLetterCounterClockwise) {
    QImage picture;
    auto dialog = std::make_shared<UsedDialog>([&](CPrintPropertySheet& sheet) {
        auto* page = ShowPage<CPagePrintGeneral>(sheet);
        ASSERT_NE(page, nullptr);
        sheet.GetWidget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.GetWidget()));
        QWidget* rotate = page->GetDlgItem(IDC_GEN_ROTATE)->GetWidget();
        QWindow* window = rotate->window()->windowHandle();
        const QPoint at = rotate->mapTo(rotate->window(), rotate->rect().center());
        QTest::mouseClick(window, Qt::LeftButton, {}, at);             // the list opens ...
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // ... and closes again
        ASSERT_EQ(static_cast<CComboBox*>(page->GetDlgItem(IDC_GEN_ROTATE))->GetCurSel(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        ASSERT_EQ(static_cast<CComboBox*>(page->GetDlgItem(IDC_GEN_ROTATE))->GetCurSel(), 1);
        picture = page->GetDlgItem(IDC_GEN_PICTURE)->GetWidget()->grab().toImage();
        tess_test::Shoot(sheet.GetWidget())
            .save(QString::fromStdString(tess_test::ArtefactPath("print-general-rotate-90")));
    });
    EXPECT_EQ(Show(dialog), 2);
    ASSERT_FALSE(picture.isNull());
    // The 48-pixel picture in the middle of the control; the upright F has its top bar at rows 8
    // to 14 and its stem at columns 14 to 20.
    const QPoint cell((picture.width() - 48) / 2, (picture.height() - 48) / 2);
    auto dark = [&](int x, int y) { return qGray(picture.pixel(cell.x() + x, cell.y() + y)) < 96; };
    EXPECT_TRUE(dark(11, 20)) << "the top bar along the left";
    EXPECT_TRUE(dark(20, 30)) << "the stem along the bottom";
    EXPECT_FALSE(dark(36, 20)) << "nothing along the right, where a clockwise turn puts the bar";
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
