/*
 * Exercises the splitting of file names into parts and the gathering of those names into groups. A
 * grouper is cloned from a registry by name, takes paths through AddFile, and sorts them into
 * groups when Regroup is called; the groups are read only after that. Names can also go straight
 * into an NGroup, which the later tests clone, compare, empty into another and prepare for
 * display. Expected values are spelled out literally, so a change to a parsing rule shows up as a
 * changed part or group.
 */
#include "app/queue/NameGrouper.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

struct Parsed {
    std::string base, number, separation, inner, extension;
};

// Runs a single path through a fresh grouper, so the first name of the first group is that path's.
// The parts are returned as string copies because the grouper, and the names in it, are gone once
// this returns.
Parsed Parse(const char* grouper, const char* path) {
    std::unique_ptr<NameGrouper> g(NameGrouper::CloneByName(grouper));
    EXPECT_TRUE(g);
    EXPECT_EQ(g->AddFile(path), 0);
    EXPECT_EQ(g->Regroup(), 0);
    const NameGrouper::Name& n = *g->GetGroup(0)->GetFirst();
    return {n.m_base, n.m_number, n.m_separation, n.m_inner, n.m_extension};
}

TEST(NameGrouper, CommonBasenameParsesNamesIntoTheirParts) {
    // In "page3K7.eps" the K becomes "Black", the 7 after it the number and the 3 before it the
    // inner part. Case matters: "photoC" gives "Cyan", but "photoc" keeps a plain "c". In
    // "scan.tif2000" the trailing digits become the number and the extension comes out empty.
    const struct {
        const char* path;
        Parsed parsed;
    } cases[] = {
        {"/in/photoC.tif", {"photo", "", "Cyan", "", ".tif"}},
        {"/in/photo (Spot 1).tif", {"photo", "", "Spot 1", "", ".tif"}},
        {"/in/photoc.tif", {"photo", "", "c", "", ".tif"}},
        {"/in/photo_C01.tif", {"photo", "01", "Cyan", "", ".tif"}},
        {"/in/scan12.tiff", {"scan", "12", "", "", ".tiff"}},
        {"/in/scan.tif2000", {"scan", "2000", "", "", ""}},
        {"/in/page3K7.eps", {"page", "7", "Black", "3", ".eps"}},
        {"/in/(R)", {"", "", "Red", "", ""}},
        {"photoM.tif", {"photo", "", "Magenta", "", ".tif"}},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse("Common Basename", c.path);
        EXPECT_EQ(p.base, c.parsed.base) << c.path;
        EXPECT_EQ(p.number, c.parsed.number) << c.path;
        EXPECT_EQ(p.separation, c.parsed.separation) << c.path;
        EXPECT_EQ(p.inner, c.parsed.inner) << c.path;
        EXPECT_EQ(p.extension, c.parsed.extension) << c.path;
    }
}

TEST(NameGrouper, CommonBasenameGroupsTheSeparationsOfOnePicture) {
    std::unique_ptr<NameGrouper> g(NameGrouper::CloneByName("Common Basename"));
    for (const char* f : {"/in/photoC.tif", "/in/photoM.tif", "/in/photoY.tif", "/in/photoK.tif", "/in/2page1.ps",
                          "/in/2page2.ps", "/in/a.tif", "/in/apple.tif"})
        ASSERT_EQ(g->AddFile(f), 0);
    ASSERT_EQ(g->Regroup(), 0);
    EXPECT_EQ(g->CountNames(), 0);
    // Names without a number sort first; a.tif and apple.tif share their first letter.
    ASSERT_EQ(g->CountGroups(), 4);
    std::vector<std::set<std::string>> groups;
    // Paths are collected into sets because the order of members inside a group is not part of
    // what is checked, while the order of the groups is.
    for (int i = 0; i < g->CountGroups(); ++i) {
        std::set<std::string> paths;
        for (int k = 0; k < g->GetGroup(i)->GetCount(); ++k) paths.insert(g->GetGroup(i)->GetAt(k)->GetPath());
        groups.push_back(paths);
    }
    EXPECT_EQ(groups[0], (std::set<std::string>{"/in/a.tif", "/in/apple.tif"}));
    EXPECT_EQ(groups[1],
              (std::set<std::string>{"/in/photoC.tif", "/in/photoM.tif", "/in/photoY.tif", "/in/photoK.tif"}));
    // The two pages differ in number, so they stay apart, while the photo files differ only in
    // separation and share a group.
    EXPECT_EQ(groups[2], (std::set<std::string>{"/in/2page1.ps"}));
    EXPECT_EQ(groups[3], (std::set<std::string>{"/in/2page2.ps"}));
    std::set<std::string> separations;
    for (int k = 0; k < 4; ++k) separations.insert(g->GetGroup(1)->GetAt(k)->GetSeparation());
    EXPECT_EQ(separations, (std::set<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    // The number comes from the end of "2page1", not from its leading 2.
    EXPECT_EQ(g->GetGroup(2)->GetFirst()->GetNumber(), "1");
}

TEST(NameGrouper, DefaultSplitsTheCommonStartAndNoneMakesAGroupPerName) {
    std::unique_ptr<NameGrouper> d(NameGrouper::CloneByName("Default"));
    for (const char* f : {"/in/12photoC.tif", "/in/12photoM.tif", "/in/13photoC.tif"}) ASSERT_EQ(d->AddFile(f), 0);
    ASSERT_EQ(d->Regroup(), 0);
    ASSERT_EQ(d->CountGroups(), 2);
    const NGroup& first = *d->GetGroup(0);
    ASSERT_EQ(first.GetCount(), 2);
    // Here the leading digits are the number, so the 12 files form one group and the 13 file
    // another.
    EXPECT_EQ(first.GetAt(0)->m_number, "12");
    EXPECT_EQ(first.GetAt(0)->m_base, "photo");
    // The sum holds whichever of C and M comes first in the group.
    EXPECT_EQ(first.GetAt(0)->m_separation.size() + first.GetAt(1)->m_separation.size(), 2u);
    EXPECT_EQ(first.GetAt(0)->GetNumber(), "") << "the Default names answer no number";

    std::unique_ptr<NameGrouper> n(NameGrouper::CloneByName("None"));
    for (const char* f : {"/in/b.ps", "/in/a.ps", "/in/a.ps.long"}) ASSERT_EQ(n->AddFile(f), 0);
    ASSERT_EQ(n->Regroup(), 0);
    ASSERT_EQ(n->CountGroups(), 3);
    // Groups follow the order of adding: b.ps stays ahead of a.ps.
    EXPECT_EQ(n->GetGroup(0)->GetFirst()->GetPath(), "/in/b.ps");
    EXPECT_EQ(n->GetGroup(0)->GetFirst()->m_extension, ".ps");
    EXPECT_EQ(n->GetGroup(2)->GetFirst()->m_extension, ".long");
    EXPECT_EQ(n->GetDefaultFilter(), nullptr);
}

TEST(NameGrouper, TheRegistryHoldsThreePrototypesByExactName) {
    std::vector<std::string> names;
    for (NameGrouper* p : NameGrouper::GetPrototypes()) names.push_back(p->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Common Basename", "Default", "None"}));
    // Lookup is case-sensitive, and an unknown name gives null instead of a fallback.
    EXPECT_EQ(NameGrouper::CloneByName("default"), nullptr);
    EXPECT_EQ(NameGrouper::NewNameFor("/x", "none"), nullptr);
    // Constructing a grouper directly does not register it, so the count stays at three.
    DefaultGrouper another(true);
    EXPECT_EQ(NameGrouper::GetPrototypes().size(), 3u);
    std::unique_ptr<NameGrouper::Name> name(NameGrouper::NewNameFor("/in/x.tif", "Default"));
    ASSERT_TRUE(name);
    EXPECT_STREQ(name->GetGrouperName(), "Default");
}

TEST(NameGrouper, GroupsCloneCompareAndTakeMembers) {
    NGroup a;
    ASSERT_EQ(a.AddFile("/in/One.ps", "Default"), 0);
    ASSERT_EQ(a.AddFile("/in/two.ps", "Default"), 0);
    // An unknown grouper name is refused and adds no member; the clone's missing third entry below
    // confirms it.
    EXPECT_EQ(a.AddFile("/in/three.ps", "Nothing"), -1);
    std::unique_ptr<NGroup> b(a.Clone());
    ASSERT_TRUE(b);
    EXPECT_TRUE(a.SameMembers(*b));
    EXPECT_EQ(b->Find("/IN/ONE.PS"), b->GetAt(0));
    EXPECT_EQ(b->GetAt(2), nullptr);
    NGroup c;
    ASSERT_EQ(c.AddFile("/in/other.ps", "None"), 0);
    // Taking members replaces what was there: other.ps is gone from c, and b is left empty.
    c.TakeMembers(*b);
    EXPECT_EQ(b->GetCount(), 0);
    EXPECT_TRUE(c.SameMembers(a));
}

TEST(NameGrouper, PreparedNamesShowTheFileName) {
    NGroup one;
    ASSERT_EQ(one.AddFile("/in/.name.assg", "Default"), 0);
    // The leading dot does not start an extension: ".name.assg" gives "name" and ".assg".
    DefaultGrouper::PrepareNames(one);
    EXPECT_EQ(one.GetFirst()->m_base, "name");
    EXPECT_EQ(one.GetFirst()->m_extension, ".assg");
    NGroup two;
    ASSERT_EQ(two.AddFile("/in/photoC.tif", "Default"), 0);
    ASSERT_EQ(two.AddFile("/in/photoM.long.tif", "Default"), 0);
    DefaultGrouper::PrepareNames(two);
    EXPECT_EQ(two.GetAt(0)->m_base, "photoC");
    // Only the last dot splits the name, and the separation letter stays in the base.
    EXPECT_EQ(two.GetAt(1)->m_base, "photoM.long");
    EXPECT_EQ(two.GetAt(1)->m_extension, ".tif");
}

}  // namespace
