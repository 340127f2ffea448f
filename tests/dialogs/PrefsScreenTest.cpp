// On an X server (a private Xvfb without a display): the preferences dialog with the plug-in
// kinds of the program, photographed with each kind of tree item selected. The shots are kept as
// the artefacts preferences-<item>.png in the build tree's test-artefacts folder; in each, the
// page of the item (or the empty-category text) stands in the page area.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "core/base/ErrStack.h"
#include "dialogs/CDlgPrefs.h"
#include "platform/mfc/DialogScript.h"
#include "printing/PluginManager.h"
#include "res/TessalineResources.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/dialogs/PrefsTestPlugins.h"
#include "tests/support/XDisplay.h"

namespace {

TEST(PrefsScreen, TheDialogShowsThePageOfEachKindOfItem) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());
    tess_mfc::RegisterResources(&DialogsTestResources());
    dialogs_test::ResourceSandbox sandbox;
    sandbox.Write("Main.prf", "temp = " + sandbox.temp.path() + "\nunits = millimeters\n");
    tess_mfc::DialogScript script;
    PluginManager plugins;
    ErrStack errors;
    plugins.Add(new dialogs_test::PageRIPPlugin("Velto EG3"), &errors);
    auto* reprint = new dialogs_test::PagePlugin("Reprint", true);
    reprint->prefsPath = "Main\\plugins\\process\\RIP\\print\\reprint";
    plugins.Add(reprint, &errors);
    QBXOptsDb prefs;
    prefs.Create();

    CDlgPrefs dialog(nullptr, &prefs, &plugins);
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
        HTREEITEM rip = tree.GetChildItem(types);
        const std::pair<HTREEITEM, Shot> items[] = {
            {dialog.GetAppItem(), {"Tessaline", "preferences-application", &dialog.GetAppPage()}},
            {dialog.GetProcessItem(), {"General", "preferences-process", &dialog.GetProcessPage()}},
            {types, {"Configuration Types", "preferences-no-page", nullptr}},
            {rip, {"PostScript/PDF", "preferences-rip", nullptr}},
            {tree.GetChildItem(rip), {"Velto EG3", "preferences-plugin", nullptr}},
        };
        for (const auto& [item, shot] : items) {
            tree.SelectItem(item);
            wanted.push_back(shot);
            shots.push_back(tess_test::Shoot(dialog.GetWidget()));
            EXPECT_TRUE(!shot.page || shot.page->IsWindowVisible()) << shot.item;
            EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()).str(), shot.item);
        }
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(shots.size(), 5u);
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_FALSE(shots[i].isNull()) << wanted[i].item;
        EXPECT_TRUE(shots[i].save(QString::fromStdString(tess_test::ArtefactPath(wanted[i].artefact))));
    }
    // Each page differs from the empty category where it stands.
    for (size_t i : {0u, 1u, 3u, 4u}) EXPECT_NE(shots[i], shots[2]) << wanted[i].item;
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.text;
}

}  // namespace
