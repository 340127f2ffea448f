// The plug-in manager with the built-in print plug-ins.
#include "printing/PluginManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/ErrStack.h"
#include "printing/PluginReprint.h"
#include "tests/printing/PrintTestSupport.h"

namespace {

// Find ignores case, as "PRINT" shows, and of the two reprint variants it gives back the one with
// options; the other is on the list of three but is reached by its class. A name that matches
// nothing gives null from both Find and CreateJobPlugin.
TEST(PluginManager, FindsTheBuiltinsByNameAndMakesFreshJobs) {
    print_test::PrintSandbox sandbox;
    PluginManager manager;
    ErrStack errors;
    ASSERT_EQ(manager.CreateBuiltins(&errors), 0) << errors.Format("\n");
    ASSERT_NE(manager.GetFirst(), nullptr);
    EXPECT_EQ(manager.GetFirst()->Count(), 3);
    EXPECT_NE(dynamic_cast<PluginPrint*>(manager.Find("PRINT")), nullptr);
    Plugin* reprint = manager.Find("reprint");
    ASSERT_NE(reprint, nullptr);
    EXPECT_EQ(dynamic_cast<PluginReprintNoOpts*>(reprint), nullptr) << "the variant without options is never found";
    EXPECT_NE(dynamic_cast<PluginReprint*>(reprint), nullptr);
    EXPECT_NE(manager.FindByClass<PluginReprintNoOpts>(), nullptr);
    EXPECT_EQ(manager.Find("none"), nullptr);
    EXPECT_EQ(manager.CreateJobPlugin("none"), nullptr);

    reprint->SetCommandId(4711);
    EXPECT_EQ(manager.FindByCommand(4711), reprint);
    EXPECT_EQ(manager.FindByCommand(4712), nullptr);

    std::unique_ptr<Plugin> job(manager.CreateJobPlugin("Reprint"));
    ASSERT_NE(job, nullptr);
    EXPECT_NE(job.get(), reprint);
    EXPECT_EQ(dynamic_cast<PluginReprintNoOpts*>(job.get()), nullptr);
    EXPECT_EQ(static_cast<PluginPrint*>(job.get())->GetFlags(), PluginPrint::kPrint);

    // The job made above is still alive here, yet the count drops from 3 to 2, so a job's plug-in
    // is not counted on the manager's list. Deleting the head makes reprint the first entry, and
    // the pointer to it stays good.
    manager.DeletePlugin(manager.Find("print"));
    EXPECT_EQ(manager.GetFirst(), reprint);
    EXPECT_EQ(manager.GetFirst()->Count(), 2);
}

// A non-zero result does not mean an empty manager: the print plug-in is on the list although its
// preferences could not be read, and neither reprint variant follows it.
TEST(PluginManager, AFailingPrintPreferenceLeavesOnlyThePrintPlugin) {
    print_test::PrintSandbox sandbox;
    // A folder where the print layer's file should be cannot be read.
    ASSERT_EQ(::mkdir((sandbox.folder + "print.prf").c_str(), 0700), 0);
    PluginManager manager;
    ErrStack errors;
    EXPECT_NE(manager.CreateBuiltins(&errors), 0);
    ASSERT_NE(manager.GetFirst(), nullptr);
    EXPECT_EQ(manager.GetFirst()->Count(), 1);
    EXPECT_STREQ(manager.GetFirst()->GetName(), "print");
    EXPECT_FALSE(errors.IsEmpty());
}

TEST(PluginManager, ReprintPreferencesAreLayeredBelowThePrintOnes) {
    print_test::PrintSandbox sandbox;
    sandbox.WriteResource("print.prf", "reprintDir = /from/print\noutputDir = /print/out\n");
    sandbox.WriteResource("reprint.prf", "reprintDir = /from/reprint\n");
    PluginManager manager;
    ErrStack errors;
    ASSERT_EQ(manager.CreateBuiltins(&errors), 0) << errors.Format("\n");
    char path[512];
    manager.Find("reprint")->GetPrefsPath(path);
    EXPECT_STREQ(path, "Main\\plugins\\process\\RIP\\print\\reprint");
    QBXOptsDb& prefs = manager.Find("reprint")->GetPrefs();
    EXPECT_STREQ(prefs.GetString("reprintDir", ""), "/from/reprint");
    EXPECT_STREQ(prefs.GetString("outputDir", ""), "/print/out");
    EXPECT_TRUE(prefs.GetBool("reprintUsePrintOutDir"));
}

}  // namespace
