// On an X server (a private Xvfb without a display): the print plug-in opens its option sheet for
// a corpus file with the real RIP library, and the sheet is photographed as it shows, with the
// pages the program has so far. The shot is kept as the artefact print-option-sheet.png in the
// build tree's test-artefacts folder; its picture buttons must show their pictures where the
// sheet puts them.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <map>

#include "core/ui/ResourceImage.h"
#include "dialogs/CPrintPropertySheet.h"
#include "dialogs/PrintOptionDialog.h"
#include "platform/mfc/DialogScript.h"
#include "printing/PluginPrint.h"
#include "res/TessalineResources.h"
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

TEST(PrintSheetScreen, ThePluginOpensTheSheetWithItsPictureButtons) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());
    tess_test::TempDir temp;
    tess_test::ScopedEnv resources{"QPMResDir", temp.path()};
    tess_test::ScopedEnv registry{"TESSALINE_REGISTRY_DB", temp.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", temp.file("no-cups.sock")};
    jobs_test::KelvFolder folder{KELV3NT_PATH, true, KELV3NT_FOLDER};
    tess_mfc::DialogScript script;  // any box the plug-in would show is answered and kept

    auto dialog = std::make_shared<PhotographedDialog>();
    // A sheet needs a page to open; until the program has its own pages a stub stands for General.
    tess_mfc::RegisterResources(&DialogsTestResources());
    if (!dialog->HasPage("General"))
        dialog->SetPageMaker("General", [](const CPrintPropertyPage::Args& args, VeltoEG*) {
            return std::unique_ptr<CPrintPropertyPage>(
                new dialogs_test::StubPage(args.jobOpts, std::vector<std::string>{"layScale"}));
        });
    PluginPrint::SetOptionSheet(dialog);
    PluginPrint plugin;
    plugin.GetPrefs().Create();
    plugin.SetPrefsDefaults();
    plugin.DefineOptions();
    plugin.GetPrefs().SetString("printing_printer_type", "file");
    plugin.GetPrefs().SetString("printing_printer", temp.file("out.prn"));
    const std::string input = std::string(TESS_CORPUS) + "/golfer.eps";
    plugin.SetInputFile(input.c_str());
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), 2);  // cancelled
    PluginPrint::SetOptionSheet(nullptr);
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.text;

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
