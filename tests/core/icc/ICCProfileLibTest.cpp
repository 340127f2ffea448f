/*
 * Exercises the ICC profile library: adding files, importing profiles from memory, loading and
 * saving its list file, and judging which profiles are suitable. The fixture points the resource
 * folder at a temporary folder, so the list file and the imported profiles land there. Profiles
 * are small files generated from a device class, a colour space, a description and a set of tags.
 * A library gives its profiles ids from 0 upwards and raises its revision with each one it gains,
 * which lets the tests tell a real addition from a repeated one.
 */
#include "core/icc/ICCProfileLib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/core/icc/TestProfiles.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using Ostrel::ICCProfileInfo;
using Ostrel::ICCProfileLib;

// Counts the notifications a library sends to an attached observer, so a test can compare them
// with the revision.
class Counter : public Observer {
  public:
    void Update(Subject*, bool) override { ++updates; }
    int updates = 0;
};

// Sets up the resource folder and a separate profiles folder for each test. The temporary folder
// is declared before the environment variable because the variable's value is its path; at the end
// the variable is therefore restored first and the folder removed afterwards.
class ICCProfileLibTest : public ::testing::Test {
  protected:
    ICCProfileLibTest() : m_resDir("QPMResDir", m_dir.path()) {
        mkdir(Resources().c_str(), 0700);
        mkdir(m_dir.file("profiles").c_str(), 0700);
    }
    std::string Resources() const { return m_dir.path() + "/Resources/"; }
    std::string ListFile() const { return Resources() + ICCProfileLib::kFileName; }
    // A profile file outside the resource folder.
    std::string Profile(const std::string& name, const std::string& description,
                        std::uint32_t space = ICCProfileInfo::kRGB) {
        const std::string path = m_dir.file("profiles/" + name);
        // The three curve tags belong to the default RGB profile; they are written for other
        // colour spaces as well.
        WriteProfile(path, {ICCProfileInfo::kMonitor, space, description, {kTagRedTRC, kTagGreenTRC, kTagBlueTRC}});
        return path;
    }

    tess_test::TempDir m_dir;
    tess_test::ScopedEnv m_resDir;
};

TEST_F(ICCProfileLibTest, AddKnowsAFileByItsPathAndByAnotherPath) {
    ICCProfileLib library;
    Counter counter;
    library.Attach(&counter);
    const std::string path = Profile("a.icc", "Screen A");
    const auto first = library.Add(path);
    ASSERT_NE(first.first, nullptr);
    EXPECT_EQ(first.second, 0);
    EXPECT_EQ(first.first->GetDisplayName(), "Screen A");
    EXPECT_EQ(library.GetRevision(), 1);
    EXPECT_EQ(counter.updates, 1);

    EXPECT_EQ(library.Add(path).second, 0);  // the same path: nothing added
    const std::string link = m_dir.file("profiles/link.icc");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(library.Add(link).second, 0);  // the same file by another path
    EXPECT_EQ(library.Add(m_dir.file("profiles/./a.icc")).second, 0);
    // Three further adds reached the same file by its path, by a link and by a path with "./", and
    // none counted as a change.
    EXPECT_EQ(library.GetRevision(), 1);
    EXPECT_EQ(library.GetProfiles().size(), 1u);

    EXPECT_EQ(library.Add(m_dir.file("profiles/missing.icc")).first, nullptr);
    tess_test::WriteFileBytes(m_dir.file("profiles/text.icc"), "not a profile");
    // Id 0 is also the id of the first profile, so only the null pointer tells a failure from a
    // success.
    EXPECT_EQ(library.Add(m_dir.file("profiles/text.icc")), ICCProfileLib::Entry(nullptr, 0));
    EXPECT_EQ(library.GetRevision(), 1);
    // The counter is declared after the library and destroyed before it, so it has to be detached
    // while both exist.
    library.Detach(&counter);
}

TEST_F(ICCProfileLibTest, SharedDescriptionsShowThePaths) {
    ICCProfileLib library;
    const std::string a = Profile("a.icc", "Same"), b = Profile("b.icc", "Same"), c = Profile("c.icc", "Same");
    library.Add(a);
    EXPECT_EQ(library.GetProfile(0).GetDisplayName(), "Same");
    library.Add(b);
    // The second profile with this description also relabels the first, since neither name would
    // tell them apart any more.
    EXPECT_EQ(library.GetProfile(0).GetDisplayName(), "Same   (" + a + ")");
    EXPECT_EQ(library.GetProfile(1).GetDisplayName(), "Same   (" + b + ")");
    library.Add(c);
    EXPECT_EQ(library.GetProfile(0).GetDisplayName(), "Same   (" + a + ")");  // not marked twice
    EXPECT_EQ(library.GetProfile(2).GetDisplayName(), "Same   (" + c + ")");

    // An unknown id gives an empty profile instead of failing, so callers can use the reference
    // without a check.
    const ICCProfileInfo& none = library.GetProfile(99);
    EXPECT_EQ(none.GetColorSpace(), ICCProfileInfo::kUnknown);
    EXPECT_EQ(none.GetDeviceClass(), ICCProfileInfo::kUnknown);
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(none.GetPath().empty());
}

TEST_F(ICCProfileLibTest, ImportNamesTheFileAfterTheDescription) {
    ICCProfileLib library;
    const std::vector<unsigned char> proof =
        MakeProfileBytes({ICCProfileInfo::kPrinter, ICCProfileInfo::kCMYK, "Proof", {kTagA2B0}});
    const std::string folder = Resources() + "ICC/";
    mkdir(folder.c_str(), 0700);
    // Takes the plain name with a foreign file, which Import has to leave alone; it moves on to a
    // numbered name.
    tess_test::WriteFileBytes(folder + "Proof.icc", "someone else's");
    const auto first = library.Import(proof.data(), proof.size());
    ASSERT_NE(first.first, nullptr);
    EXPECT_EQ(first.first->GetPath(), folder + "Proof - 0.icc");
    // The same bytes imported again make a second file and a second entry: Import does not look
    // for equal content, unlike Add, which recognises a file it already has.
    EXPECT_EQ(library.Import(proof.data(), proof.size()).first->GetPath(), folder + "Proof - 1.icc");
    EXPECT_EQ(tess_test::ReadFileBytes(folder + "Proof.icc"), "someone else's");
    EXPECT_EQ(library.GetProfile(0).GetDisplayName(), "Proof   (" + folder + "Proof - 0.icc)");
    EXPECT_EQ(library.GetRevision(), 2);

    // A description is no path: separators and control characters go, dots alone are no name,
    // and a long one is cut to a file name's 255 bytes on a character boundary.
    struct Case {
        std::string description;
        std::string file;
    };
    // ".icc" takes 4 of the 255 bytes and leaves 251 for the name, so 300 letters are cut to 251.
    // In the accented name byte 251 is the first half of a two-byte character, so the cut falls
    // back to 250.
    const std::string longName(300, 'e');
    const std::string accented = std::string(250, 'a') + "\xC3\xA9\xC3\xA9";
    const Case cases[] = {
        {"../../escape/x", "....escapex.icc"},      {"..", "Profile.icc"},
        {"tab\there\nnew", "tabherenew.icc"},       {longName, std::string(251, 'e') + ".icc"},
        {accented, std::string(250, 'a') + ".icc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<unsigned char> bytes =
            MakeProfileBytes({ICCProfileInfo::kPrinter, ICCProfileInfo::kCMYK, c.description, {kTagA2B0}});
        // No bytes to import gives an empty path and creates no file, so the name is still free
        // for the import below.
        EXPECT_EQ(Ostrel::ImportICCProfile(bytes.data(), 0), "");
        const auto entry = library.Import(bytes.data(), bytes.size());
        ASSERT_NE(entry.first, nullptr);
        EXPECT_EQ(entry.first->GetPath(), folder + c.file);
    }
    EXPECT_EQ(library.Import("junk", 4).first, nullptr);
}

// The program saves the process's library at its end.
TEST_F(ICCProfileLibTest, TheProcesssLibraryIsSavedAtTheProgramsEnd) {
    // This library is shared by the whole process, unlike the local ones in the other tests, and
    // SaveInstance writes that one.
    const auto library = ICCProfileLib::Instance();
    ASSERT_NE(library->Add(Profile("end.icc", "At the end")).first, nullptr);
    ASSERT_EQ(ICCProfileLib::SaveInstance(), 0);
    EXPECT_NE(tess_test::ReadFileBytes(ListFile()).find("end.icc"), std::string::npos);
}

TEST_F(ICCProfileLibTest, TheListFileLoadsInKeyOrderAndSavesWithNewIds) {
    const std::string p0 = Profile("p0.icc", "P0"), p1 = Profile("p1.icc", "P1"), p10 = Profile("p10.icc", "P10"),
                      p2 = Profile("p2.icc", "P2"), other = Profile("other.icc", "Other");
    // Keys are ordered as text, so "10" comes before "2". The key x is no number, and its line is
    // left out although the profile exists.
    tess_test::WriteFileBytes(
        ListFile(), "2 = " + p2 + "\r\n10 = " + p10 + "\r\n1 = " + p1 + "\r\n0 = " + p0 + "\r\nx = " + other + "\r\n");
    {
        ICCProfileLib library;
        library.Load();
        std::vector<std::string> paths;
        for (const auto& [id, info] : library.GetProfiles()) paths.push_back(info.GetPath());
        EXPECT_EQ(paths, (std::vector<std::string>{p0, p1, p10, p2}));
        EXPECT_EQ(library.Save(), 0);
    }
    const std::string saved = tess_test::ReadFileBytes(ListFile());
    // Saving numbers the profiles by their place after loading: p0, p1, p10 and p2 become 0 to 3,
    // so p2 changes from key 2 to 3.
    EXPECT_NE(saved.find("3 = " + p2 + "\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(other), std::string::npos);
}

TEST_F(ICCProfileLibTest, ABadLineCostsOnlyThatLine) {
    const std::string p0 = Profile("p0.icc", "P0"), p1 = Profile("p1.icc", "P1");
    tess_test::WriteFileBytes(ListFile(), "0 = " + p0 + "\r\nbroken line\r\n1 = " + p1 + "\r\n");
    ICCProfileLib library;
    library.Load();
    EXPECT_EQ(library.GetProfiles().size(), 2u);
}

TEST_F(ICCProfileLibTest, SavingNeverLosesTheListForNothing) {
    // An empty library leaves the file as it was.
    const std::string listed = "0 = " + m_dir.file("profiles/gone.icc") + "\r\n";
    // The listed profile does not exist, so loading yields an empty library. Saving that would
    // wipe an entry whose file may only be out of reach for now.
    tess_test::WriteFileBytes(ListFile(), listed);
    {
        ICCProfileLib library;
        library.Load();
        EXPECT_TRUE(library.GetProfiles().empty());
        EXPECT_EQ(library.Save(), 0);
    }
    EXPECT_EQ(tess_test::ReadFileBytes(ListFile()), listed);

    // A list that cannot be read is not replaced by what this run adds.
    unlink(ListFile().c_str());
    // A folder in place of the list file exists but cannot be read as a list.
    mkdir(ListFile().c_str(), 0700);
    ICCProfileLib library;
    library.Load();
    ASSERT_NE(library.Add(Profile("new.icc", "New")).first, nullptr);
    // Save reports success although it writes nothing, so the return value alone does not prove
    // that the list is on disk.
    EXPECT_EQ(library.Save(), 0);
    struct stat info;
    ASSERT_EQ(stat(ListFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(ICCProfileLibTest, Suitability) {
    struct Case {
        const char* what;
        TestProfile profile;
        bool suitable;
    };
    // Suitability depends on device class, colour space and tags together. A monitor profile
    // passes as RGB without any tags, while a printer profile in RGB needs a table or it fails.
    // For CMYK the table has to be A2B0, as A2B1 alone is refused, and a gray printer profile
    // needs its curve.
    const Case cases[] = {
        {"monitor RGB", {ICCProfileInfo::kMonitor, ICCProfileInfo::kRGB, "m", {}}, true},
        {"monitor CMYK", {ICCProfileInfo::kMonitor, ICCProfileInfo::kCMYK, "m", {}}, false},
        {"printer CMYK with A2B0", {ICCProfileInfo::kPrinter, ICCProfileInfo::kCMYK, "p", {kTagA2B0}}, true},
        {"printer CMYK, first A2B1", {ICCProfileInfo::kPrinter, ICCProfileInfo::kCMYK, "p", {kTagA2B1}}, false},
        {"printer gray with its curve", {ICCProfileInfo::kPrinter, ICCProfileInfo::kGray, "p", {kTagGrayTRC}}, true},
        {"printer gray without", {ICCProfileInfo::kPrinter, ICCProfileInfo::kGray, "p", {}}, false},
        {"printer RGB with A2B", {ICCProfileInfo::kPrinter, ICCProfileInfo::kRGB, "p", {kTagA2B2}}, true},
        {"printer RGB bare", {ICCProfileInfo::kPrinter, ICCProfileInfo::kRGB, "p", {}}, false},
        {"printer Lab", {ICCProfileInfo::kPrinter, kLab, "p", {}}, true},
        {"scanner gray", {ICCProfileInfo::kScanner, ICCProfileInfo::kGray, "s", {}}, true},
        {"abstract", {0x61627374, kLab, "a", {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir.file("profiles/suit.icc");
        WriteProfile(path, c.profile);
        // A fresh object for each case, since every case writes its profile to the same path.
        ICCProfileInfo info;
        // Loading succeeds for the unsuitable profiles too; being readable and being suitable are
        // separate questions.
        ASSERT_TRUE(info.Load(path));
        EXPECT_EQ(ICCProfileInfo::IsSuitable(info), c.suitable);
        // Each of these three needs both suitability and its own colour space, so the Lab printer
        // profile is suitable yet matches none of them.
        EXPECT_EQ(Ostrel::IsSuitableCMYK(info), c.suitable && c.profile.colorSpace == ICCProfileInfo::kCMYK);
        EXPECT_EQ(Ostrel::IsSuitableRGB(info), c.suitable && c.profile.colorSpace == ICCProfileInfo::kRGB);
        EXPECT_EQ(Ostrel::IsSuitableGray(info), c.suitable && c.profile.colorSpace == ICCProfileInfo::kGray);
        // Looks at the device class alone, so an unsuitable printer profile still counts as one.
        EXPECT_EQ(Ostrel::IsPrinterProfile(info), c.profile.deviceClass == ICCProfileInfo::kPrinter);
    }
}

}  // namespace
