// End to end through the print-option sheet with the real libkelv3nt.so: what the user sets on
// the pages reaches the job, its ripped plates and what the printer receives. A corpus file
// scaled to a printer's roll on the Layout page and tiled in two prints into a print file as two
// tiles of the sizes the page gave; a coarse line screen, a quarter turn and the see-through
// mask set on the Screening, General and Advanced pages reach the plates the loopback printer
// receives.
#include <gtest/gtest.h>

#include <QComboBox>
#include <boost/make_shared.hpp>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "dialogs/CPagePrintEverglaze.h"
#include "dialogs/CPagePrintLayout.h"
#include "dialogs/CPagePrintScreening.h"
#include "dialogs/CPrintPropertySheet.h"
#include "dialogs/PrintOptionDialog.h"
#include "platform/mfc/DialogScript.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/masks/MaskBitmap.h"
#include "printing/PluginPrint.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/printers/models/StreamDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

namespace {

const Ostrel::UnitPair kMm(Ostrel::Unit_Millimeter, Ostrel::Unit_None);

// What every run through the sheet stands on: the resources and the toolkit, the library's folder,
// a monitor, a script that answers message boxes, and no system spooler to ask.
struct SheetRun {
    struct Toolkit {
        Toolkit() {
            tess_mfc::RegisterResources(&TessalineResources());
            tess_mfc::RegisterResources(&DialogsTestResources());
            tess_test::EnsureQtApp();
        }
    };
    dialogs_test::ResourceSandbox sandbox;
    tess_test::ScopedEnv cups{"CUPS_SERVER", sandbox.temp.file("no-cups.sock")};
    Toolkit toolkit;
    jobs_test::KelvFolder folder{KELV3NT_PATH, true, KELV3NT_FOLDER};
    jobs_test::TestMonitor monitor;
    tess_mfc::DialogScript script;
};

// The General page offers USB and the one printer given, as no system spooler is asked.
void OfferPrinters(PrintOptionDialog& user, const std::string& printer) {
    user.SetPageMaker("General", [printer](const CPrintPropertyPage::Args& args, VeltoEG*) {
        auto page = std::make_unique<dialogs_test::FixedPrintersGeneralPage>(args);
        page->printers = {"USB", printer};
        return std::unique_ptr<CPrintPropertyPage>(std::move(page));
    });
}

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
    SheetRun run;
    auto& sandbox = run.sandbox;
    auto& monitor = run.monitor;
    auto& script = run.script;
    const std::string printFile = sandbox.temp.file("job.prn");

    auto user = std::make_shared<TilingUser>();
    OfferPrinters(*user, printFile);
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

// Acts on a page of the sheet as the user does: a text typed and left, or a list's choice.
void Type(CWnd& page, int id, const char* text) {
    page.SetDlgItemText(id, text);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(page.GetDlgItem(id)->GetSafeHwnd()));
}
void Choose(CWnd& page, int id, int index) {
    auto* list = static_cast<CComboBox*>(page.GetDlgItem(id));
    list->SetCurSel(index);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
}

// The sheet as the user plays it: every ink screened with lines of 10 per inch at 0 degrees, the
// page turned by 90 degrees, the see-through mask on; then Print.
class ScreenTurnMaskUser : public PrintOptionDialog {
  public:
    std::vector<std::string> played;  // the pages acted on

  protected:
    INT_PTR RunSheet(CPrintPropertySheet& sheet) override {
        dialogs_test::WhenModal([this, &sheet] {
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                CPropertyPage* page = sheet.GetPage(i);
                sheet.SetActivePage(i);
                if (dynamic_cast<CPagePrintScreening*>(page)) {
                    if (page->IsDlgButtonChecked(IDC_SCR_PRINTER_DEFAULT))
                        dialogs_test::Click(page->GetDlgItem(IDC_SCR_PRINTER_DEFAULT));
                    Choose(*page, IDC_SCR_FREQUENCY_UNIT, 0);  // lines per inch
                    Type(*page, IDC_SCR_FREQUENCY, "10");
                    auto* shapes = static_cast<CComboBox*>(page->GetDlgItem(IDC_SCR_SHAPE));
                    Choose(*page, IDC_SCR_SHAPE, shapes->FindStringExact(-1, "Line"));
                    if (!page->IsDlgButtonChecked(IDC_SCR_SAME_SHAPE))
                        dialogs_test::Click(page->GetDlgItem(IDC_SCR_SAME_SHAPE));
                    for (int ink = 0; ink < CPagePrintScreening::kInks; ++ink) {
                        Choose(*page, IDC_SCR_INK, ink);
                        Type(*page, IDC_SCR_ANGLE, "0");
                    }
                    played.push_back("Screening");
                } else if (dynamic_cast<CPagePrintGeneral*>(page)) {
                    Choose(*page, IDC_GEN_ROTATE, 1);
                    played.push_back("General");
                } else if (dynamic_cast<CPagePrintEverglaze*>(page)) {
                    dialogs_test::Click(page->GetDlgItem(IDC_EG_SEETHROUGH));
                    played.push_back("Advanced");
                }
            }
            sheet.PressButton(CPropertySheet::PSBTN_OK);
            if (sheet.IsWindowVisible()) sheet.PressButton(CPropertySheet::PSBTN_CANCEL);  // refused
        });
        return PrintOptionDialog::RunSheet(sheet);
    }
};

// The share of dots that differ from the dot a whole and half a screen period further down the
// plate (or, across, further right).
struct ScreenAgreement {
    double whole = 0, half = 0;
};
ScreenAgreement Agreement(const printers_test::Plane& plane, double period, bool across) {
    const int whole = static_cast<int>(period + 0.5), half = static_cast<int>(period / 2 + 0.5);
    long differWhole = 0, differHalf = 0, compared = 0;
    for (int y = 0; y + (across ? 0 : whole) < plane.height; ++y)
        for (int x = 0; x + (across ? whole : 0) < plane.width; ++x) {
            const int dx = across ? 1 : 0, dy = across ? 0 : 1;
            differWhole += plane.at(x, y) != plane.at(x + dx * whole, y + dy * whole);
            differHalf += plane.at(x, y) != plane.at(x + dx * half, y + dy * half);
            ++compared;
        }
    return {double(differWhole) / double(compared), double(differHalf) / double(compared)};
}

long Inked(const printers_test::Plane& plane) { return std::count(plane.dots.begin(), plane.dots.end(), 1); }

TEST(PrintThroughSheet, AScreenATurnAndAMaskSetOnThePagesReachThePrintersPlates) {
    SheetRun run;
    auto& sandbox = run.sandbox;
    auto& monitor = run.monitor;
    auto& script = run.script;

    // The loopback printer, an eg3 with the cassettes the job asks for, reached within seconds.
    const char* address = "127.0.0.31";
    tess_test::FakeNetworkPrinter printer(tess_test::FakeNetworkPrinter::Misbehaviour::kNone, 0, address);
    printer.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg3"},
                                                             {"RS_COLOR0", "1"},
                                                             {"RS_COLOR1", "2"},
                                                             {"RS_COLOR2", "3"},
                                                             {"RS_COLOR3", "4"},
                                                             {"RS_COLOR4", "9"}}));
    auto connection = boost::make_shared<VeltoIPPrinter>(address);
    connection->SetPorts(printer.QueryPort(), printer.DataPort());
    for (int* limit :
         {&connection->Timeouts().connectMs, &connection->Timeouts().receiveMs, &connection->Timeouts().queryMs})
        *limit = 5000;
    RegisterPrinter("ethernet", address, connection);

    auto user = std::make_shared<ScreenTurnMaskUser>();
    OfferPrinters(*user, address);
    PluginPrint::SetOptionSheet(user);
    PluginPrint job;
    ASSERT_EQ(job.Initialize(nullptr), 0);
    job.GetPrefs().Create();
    job.SetPrefsDefaults();
    job.GetPrefs().SetString("units", "mm");
    job.GetPrefs().SetString("temp", sandbox.temp.path());
    job.GetPrefs().SetString("outputDir", sandbox.temp.path());
    job.GetPrefs().SetString("printing_printer_model", "eg3");
    job.GetPrefs().SetString("printing_printer_type", "ethernet");
    job.GetPrefs().SetString("printing_printer", address);
    job.DefineOptions();
    job.GetJobOptions().SetString("outputFile", sandbox.temp.file("ripped.qpm"));
    job.GetJobOptions().SetString("temp", sandbox.temp.path());
    job.SetInputFile(tess_test::CorpusFile("golfer.eps").c_str());
    job.RegisterResource(new PrinterResource("ethernet", address));
    const int shown = job.ShowOptions(nullptr, nullptr, nullptr, nullptr);
    PluginPrint::SetOptionSheet(nullptr);
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.text;
    ASSERT_EQ(shown, 0);
    EXPECT_EQ(user->played, (std::vector<std::string>{"General", "Screening", "Advanced"}));

    // What the pages saved is the job's.
    QBXOptsDb& options = job.GetJobOptions();
    EXPECT_EQ(options.GetInt("layRotate", -1), 90);
    const std::string screening = options.GetString("screening", "");
    EXPECT_NE(screening.find("(Black) 10lpi 0 Line"), std::string::npos) << screening;
    EXPECT_TRUE(options.GetBool("printing_mask_seethrough"));
    EXPECT_STREQ(options.GetString("printing_mask_ink_ids", ""), "4|9|");
    EXPECT_STRNE(options.GetString("printing_mask_name", ""), "");  // a mask of the library

    VirtualLog log;
    ASSERT_EQ(log.Create(nullptr, sandbox.temp.path().c_str()), 0);
    job.SetJobLog(&log);
    ASSERT_TRUE(job.TryAcquireResources());
    ErrStack errors;
    ASSERT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
    // A rip and print of some seconds; the bound is ten times that and more.
    const bool finished = monitor.PumpUntilFinished(1, 240000);
    job.SetJobLog(nullptr);
    log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    ASSERT_TRUE(finished) << "the job did not end; its log:\n" << log.GetReadBackText();
    ASSERT_EQ(job.GetStatus(), Plugin::kOk) << log.GetReadBackText();
    ASSERT_NE(job.GetOutputFiles(), nullptr);
    const std::vector<printers_test::Plane> plates = printers_test::ReadRasterPlanes(job.GetOutputFiles()->GetPath());
    ASSERT_GE(plates.size(), 4u);

    // The job's data is all sent once the job ended; the printer is given seconds to take it in.
    printers_test::DecodedStream stream;
    for (int wait = 0; wait < 600; ++wait) {
        stream = printers_test::DecodeStream(printer.ReceivedData());
        if (stream.error.empty() && !stream.tiles.empty() && stream.tiles[0].jobEnd) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(stream.error, "") << printer.ReceivedSize() << " bytes received";
    ASSERT_EQ(stream.tiles.size(), 1u);
    const auto& tile = stream.tiles[0];

    // A quarter turn: golfer.eps is 570 x 695 points upright, 12 dots a millimetre.
    const double dotsPerPoint = 12 * 25.4 / 72;
    EXPECT_NEAR(plates[0].width, 695 * dotsPerPoint, 0.02 * 695 * dotsPerPoint);
    EXPECT_NEAR(plates[0].height, 570 * dotsPerPoint, 0.02 * 570 * dotsPerPoint);
    EXPECT_EQ(tile.width, plates[0].width);
    EXPECT_EQ(tile.height, plates[0].height);

    // The black plate's grays in lines of 10 per inch: lines a screen period apart agree, lines
    // half a period apart differ, one way or the other across the plate.
    const double period = 12 * 25.4 / 10;
    const ScreenAgreement rows = Agreement(plates[3], period, false), columns = Agreement(plates[3], period, true);
    EXPECT_TRUE(rows.half > 2 * rows.whole || columns.half > 2 * columns.whole)
        << "rows " << rows.half << " / " << rows.whole << ", columns " << columns.half << " / " << columns.whole;

    // The see-through mask: the mask cassettes, black and white, print the cell of the mask the
    // Advanced page chose across the tile, and the black plate prints only where the cell lets it.
    MaskBitmap cell;
    ASSERT_TRUE(
        cell.LoadFromLibrary(options.GetString("printing_mask_source", ""), options.GetString("printing_mask_name", ""),
                             options.GetInt("printing_mask_wpix", 0), options.GetInt("printing_mask_hpix", 0),
                             options.GetInt("printing_mask_shape_wpix", 0),
                             options.GetInt("printing_mask_shape_hpix", 0), options.GetBool("printing_mask_inverted")));
    printers_test::Plane pattern(tile.width, tile.height);
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            const int c = x % cell.GetWidth();
            pattern.at(x, y) = (cell.GetBits()[(y % cell.GetHeight()) * cell.GetStride() + c / 8] >> (7 - c % 8)) & 1;
        }
    printers_test::Plane maskedBlack = plates[3];
    for (size_t i = 0; i < maskedBlack.dots.size(); ++i) maskedBlack.dots[i] &= pattern.dots[i];
    EXPECT_GT(Inked(plates[3]), Inked(maskedBlack));
    ASSERT_EQ(tile.cassettes, 3) << "black and the two mask cassettes";
    std::multiset<int> cassettes;
    int patterned = 0, black = 0;
    for (int entry = 1; entry <= tile.cassettes; ++entry) {
        cassettes.insert(tile.table[3 + entry]);  // the table names entry e's cassette at 3 + e
        const printers_test::Plane plane = printers_test::TilePlane(tile, entry, false);
        patterned += plane == pattern;
        black += plane == maskedBlack;
    }
    EXPECT_EQ(cassettes, (std::multiset<int>{4, 4, 9}));
    EXPECT_EQ(patterned, 2);
    EXPECT_EQ(black, 1);
}

}  // namespace
