// End to end through the print-option sheet with the real libkelv3nt.so: the user scales a
// corpus file to a printer's roll on the Layout page and tiles it in two; the job rips it and
// prints it into a print file, which holds two tiles of the sizes the page gave.
#include <gtest/gtest.h>

#include <QComboBox>
#include <fstream>

#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "dialogs/CPagePrintLayout.h"
#include "dialogs/CPrintPropertySheet.h"
#include "dialogs/PrintOptionDialog.h"
#include "platform/mfc/DialogScript.h"
#include "printers/PrinterResource.h"
#include "printing/PluginPrint.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/printers/StreamDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

const Ostrel::UnitPair kMm(Ostrel::Unit_Millimeter, Ostrel::Unit_None);

// The sheet as the user plays it: on the Layout page the first roll as the page size, tiles of
// half its width, then Print.
class TilingUser : public PrintOptionDialog {
  public:
    int tileCount = -1;
    double outputWidth = 0, outputHeight = 0;  // millimetres

  protected:
    INT_PTR RunSheet(CPrintPropertySheet& sheet) override {
        dialogs_test::WhenModal([this, &sheet] {
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                if (auto* layout = dynamic_cast<CPagePrintLayout*>(sheet.GetPage(i))) Play(sheet, i, *layout);
            sheet.PressButton(CPropertySheet::PSBTN_OK);
            if (sheet.IsWindowVisible()) sheet.PressButton(CPropertySheet::PSBTN_CANCEL);  // refused
        });
        return PrintOptionDialog::RunSheet(sheet);
    }

  private:
    void Play(CPrintPropertySheet& sheet, int index, CPagePrintLayout& page) {
        sheet.SetActivePage(index);
        dialogs_test::Click(page.GetDlgItem(IDC_LAYOUT_TO_SIZE));
        auto* sizes = qobject_cast<QComboBox*>(page.GetDlgItem(IDC_LAYOUT_PAGE_SIZE)->GetWidget());
        sizes->setCurrentIndex(0);
        Q_EMIT sizes->activated(0);
        dialogs_test::Click(page.GetDlgItem(IDC_LAYOUT_AUTOTILE));  // off: a tile size of our own
        page.GetDlgItem(IDC_LAYOUT_TILE_WIDTH)->SetWindowText("210");
        page.GetDlgItem(IDC_LAYOUT_TILE_HEIGHT)->SetWindowText("1000");
        tileCount = page.GetTileCount();
        outputWidth = page.GetOutputWidth().ValueIn(kMm);
        outputHeight = page.GetOutputHeight().ValueIn(kMm);
    }
};

TEST(PrintThroughSheet, ACorpusFileScaledToARollAndTiledInTwoPrintsTwoTiles) {
    dialogs_test::ResourceSandbox sandbox;
    tess_test::ScopedEnv cups{"CUPS_SERVER", sandbox.temp.file("no-cups.sock")};
    tess_mfc::RegisterResources(&TessalineResources());
    tess_mfc::RegisterResources(&DialogsTestResources());
    tess_test::EnsureQtApp();
    jobs_test::KelvFolder folder{KELV3NT_PATH, true, KELV3NT_FOLDER};
    jobs_test::TestMonitor monitor;
    tess_mfc::DialogScript script;
    const std::string printFile = sandbox.temp.file("job.prn");

    auto user = std::make_shared<TilingUser>();
    // No system spooler here: the General page offers USB and the print file.
    user->SetPageMaker("General", [printFile](const CPrintPropertyPage::Args& args, VeltoEG*) {
        auto page = std::make_unique<dialogs_test::FixedPrintersGeneralPage>(args);
        page->printers = {"USB", printFile};
        return std::unique_ptr<CPrintPropertyPage>(std::move(page));
    });
    PluginPrint::SetOptionSheet(user);
    PluginPrint job;
    ASSERT_EQ(job.Initialize(nullptr), 0);
    job.GetPrefs().Create();
    job.SetPrefsDefaults();
    job.GetPrefs().SetString("units", "mm");
    job.GetPrefs().SetString("temp", sandbox.temp.path());
    job.GetPrefs().SetString("printing_printer_model", "eg3");
    job.GetPrefs().SetString("printing_printer_type", "file");
    job.GetPrefs().SetString("printing_printer", printFile);
    job.DefineOptions();
    job.GetJobOptions().SetString("outputFile", sandbox.temp.file("ripped.qpm"));
    job.GetJobOptions().SetString("temp", sandbox.temp.path());
    job.GetJobOptions().SetString("printing_printer_type", "file");  // as the General page sets it
    job.GetJobOptions().SetString("printing_printer", printFile);
    job.SetInputFile(tess_test::CorpusFile("golfer.eps").c_str());
    job.RegisterResource(new PrinterResource("file", printFile));
    const int shown = job.ShowOptions(nullptr, nullptr, nullptr, nullptr);
    PluginPrint::SetOptionSheet(nullptr);
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.text;
    ASSERT_EQ(shown, 0);
    ASSERT_EQ(user->tileCount, 2);
    EXPECT_NEAR(user->outputWidth, 420, 0.01);  // eg3's first roll

    VirtualLog log;
    ASSERT_EQ(log.Create(nullptr, sandbox.temp.path().c_str()), 0);
    job.SetJobLog(&log);
    ASSERT_TRUE(job.TryAcquireResources());
    ErrStack errors;
    ASSERT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
    ASSERT_TRUE(monitor.PumpUntilFinished(1, 240000));
    job.SetJobLog(nullptr);
    log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    ASSERT_EQ(job.GetStatus(), Plugin::kOk) << log.GetReadBackText();

    std::ifstream in(printFile, std::ios::binary);
    const printers_test::DecodedStream stream =
        printers_test::DecodeStream(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(stream.error, "");
    ASSERT_EQ(stream.tiles.size(), 2u);
    // 12 dots per millimetre: half the roll across, the page's whole height down.
    for (const auto& tile : stream.tiles) {
        EXPECT_NEAR(tile.width, 210 * 12, 2);
        EXPECT_NEAR(tile.height, user->outputHeight * 12, 2);
    }
}

}  // namespace
