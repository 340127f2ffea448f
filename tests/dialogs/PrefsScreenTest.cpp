// On an X server (a private Xvfb without a display): the preferences dialog with the program's
// print and reprint plug-ins and their pages, photographed with each kind of tree item selected.
// The shots are kept as the artefacts preferences-<item>.png in the build tree's test-artefacts
// folder; in each, the page of the item (or the empty-category text) stands in the page area.
// The printer-information dialog is photographed showing the loopback printer's head and slots
// (printer-information.png).
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <boost/make_shared.hpp>

#include "core/base/ErrStack.h"
#include "dialogs/CDlgPrefs.h"
#include "dialogs/CDlgPrinterInfo.h"
#include "dialogs/PrefsPages.h"
#include "jobs/PrefsPageKit.h"
#include "platform/mfc/DialogScript.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printing/PluginManager.h"
#include "printing/PluginReprint.h"
#include "res/TessalineResources.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/XDisplay.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

namespace {

// Selects the six items one after another in the running dialog and takes a picture of each. The
// pictures are saved and compared only after the dialog has closed.
TEST(PrefsScreen, TheDialogShowsThePageOfEachKindOfItem) {
    // The X application must be there before the first window is made, so this comes ahead of
    // everything else.
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());
    tess_mfc::RegisterResources(&DialogsTestResources());
    dialogs_test::ResourceSandbox sandbox;
    sandbox.Write("Main.prf", "temp = " + sandbox.temp.path() + "\nunits = millimeters\n");
    tess_mfc::DialogScript script;
    PluginManager plugins;
    ErrStack errors;
    // Nothing in this test creates that socket, so CUPS finds no server and the pages don't depend
    // on the printers of the machine.
    tess_test::ScopedEnv cups{"CUPS_SERVER", sandbox.temp.file("no-cups.sock")};
    InstallPrefsPages();
    plugins.Add(new PluginPrint, &errors);
    plugins.Add(new PluginReprint, &errors);
    QBXOptsDb prefs;
    prefs.Create();

    CDlgPrefs dialog(nullptr, &prefs, &plugins);
    // The page is null where the item has none or where the test holds no pointer to it; such
    // items are judged by their pictures alone.
    struct Shot {
        const char* item;
        const char* artefact;
        CPagePrefs* page;
    };
    std::vector<QImage> shots;
    std::vector<Shot> wanted;
    dialogs_test::WhenModal([&] {
        CTreeCtrl& tree = dialog.GetTree();
        HTREEITEM types = dialog.GetConfigTypesItem();
        // The RIP item is the first child here because it is the first page category the two
        // plug-ins give. Both of them stand below it, print before reprint, in the order in which
        // they were added.
        HTREEITEM rip = tree.GetChildItem(types);
        const std::pair<HTREEITEM, Shot> items[] = {
            {dialog.GetAppItem(), {"Tessaline", "preferences-application", &dialog.GetAppPage()}},
            {dialog.GetProcessItem(), {"General", "preferences-process", &dialog.GetProcessPage()}},
            {types, {"Configuration Types", "preferences-no-page", nullptr}},
            {rip, {"PostScript/PDF", "preferences-rip", nullptr}},
            {tree.GetChildItem(rip), {"Velto EG3", "preferences-print", nullptr}},
            {tree.GetNextSiblingItem(tree.GetChildItem(rip)), {"Reprint", "preferences-reprint", nullptr}},
        };
        for (const auto& [item, shot] : items) {
            tree.SelectItem(item);
            wanted.push_back(shot);
            shots.push_back(tess_test::Shoot(dialog.GetWidget()));
            EXPECT_TRUE(!shot.page || shot.page->IsWindowVisible()) << shot.item;
            // Comparing the selected text also proves that the walk through children and siblings
            // reached the intended item.
            EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()).str(), shot.item);
        }
        // Ends the dialog directly and sends no Cancel command.
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The installed page makers are shared by the whole program, so they are replaced by an empty
    // set for the tests that follow.
    PrefsPageKit::Install({});
    // The loops below index both vectors, the last one with fixed numbers up to 5.
    ASSERT_EQ(shots.size(), 6u);
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_FALSE(shots[i].isNull()) << wanted[i].item;
        EXPECT_TRUE(shots[i].save(QString::fromStdString(tess_test::ArtefactPath(wanted[i].artefact))));
    }
    // Each page differs from the empty category where it stands.
    for (size_t i : {0u, 1u, 3u, 4u, 5u}) EXPECT_NE(shots[i], shots[2]) << wanted[i].item;
}

TEST(PrefsScreen, ThePrinterInformationShowsTheLoopbackPrintersSlots) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());
    dialogs_test::ResourceSandbox sandbox;
    tess_test::ScopedEnv cups{"CUPS_SERVER", sandbox.temp.file("no-cups.sock")};
    tess_mfc::DialogScript script;
    tess_test::FakeNetworkPrinter fake(tess_test::FakeNetworkPrinter::Misbehaviour::kNone, 0, "127.0.0.33");
    fake.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg3"},
                                                          {"MEDIA_SIZE", "1275"},
                                                          {"HH_STATUS", "1"},
                                                          {"HH_COLOR", "3"},
                                                          {"HH_LENGTH", "20"},
                                                          {"RS_STATUS0", "1"},
                                                          {"RS_COLOR0", "5"},
                                                          {"RS_LENGTH0", "150"},
                                                          {"RS_STATUS1", "64"},
                                                          {"RS_COLOR1", "11"}}));
    // Static, so this object is not destroyed when the test returns.
    static PluginResources::User resources;
    resources.RegisterResource(new PrinterResource("ethernet", "127.0.0.33"));
    auto connection = boost::make_shared<VeltoIPPrinter>("127.0.0.33");
    // The connection is directed to the fake's own ports before it is registered. It is registered
    // under the same type and address as the resource, so choosing that address in the dialog
    // leads to the fake.
    connection->SetPorts(fake.QueryPort(), fake.DataPort());
    RegisterPrinter("ethernet", "127.0.0.33", connection);

    CDlgPrinterInfo dialog;
    QImage shot;
    dialogs_test::WhenModal([&] {
        auto* printers = static_cast<CComboBox*>(dialog.GetDlgItem(CDlgPrinterInfo::kPrinter));
        // AddString returns the index of the new entry, which is selected at once. Selecting in
        // code sends no notification, so the handler is called by hand on the next line.
        printers->SetCurSel(printers->AddString("127.0.0.33"));
        dialog.OnSelchangePrinter();
        shot = tess_test::Shoot(dialog.GetWidget());
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Replaces the registered connection with an empty one, since the fake printer it talks to
    // ends with this test.
    RegisterPrinter("ethernet", "127.0.0.33", {});
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString(tess_test::ArtefactPath("printer-information"))));
    // The grid belongs to the dialog object, and its text can still be read after the window has
    // closed.
    EXPECT_EQ(dialog.GetGrid().GetItemText(2, 1).str(), "Present");
}

}  // namespace
