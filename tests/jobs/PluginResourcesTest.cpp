/*
 * Checks how plugins share exclusive resources that are registered by C++ type. A User asks for a
 * kind with Acquire, which moves one free resource into a lock the User holds; Release,
 * ReleaseAll, ReleaseLock or the User's destructor puts it back on the free list. Acquire answers
 * 2 when the caller holds the kind, 0 when no resource is available to it and 1 when the kind was
 * never registered. Since the registry outlives each test, what a test expects depends on its
 * having registered its own kinds first.
 */
#include "jobs/PluginResources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The registry is process-wide and never forgets a resource, so every test uses kinds of its own.
struct RipKind : PluginResources::Resource {};
struct PrinterKind : PluginResources::Resource {
    explicit PrinterKind(std::string name) : name(std::move(name)) {}
    std::string name;
};
struct NeverRegistered : PluginResources::Resource {};
// The number records the order of registration, so a test can see which resource was handed out.
struct OrderKind : PluginResources::Resource {
    explicit OrderKind(int n) : n(n) {}
    int n;
};
struct FilterKind : PluginResources::Resource {
    explicit FilterKind(std::string name) : name(std::move(name)) {}
    std::string name;
};

// A holder that keeps only the resources of one name, as the printer connections do.
class NamedUser : public PluginResources::User {
  public:
    explicit NamedUser(std::string name) : m_name(std::move(name)) {}
    // The cast is unchecked, so a NamedUser may acquire only FilterKind. It returns true even when
    // it has removed every candidate; Acquire then answers 0.
    bool FilterCandidates(PluginResources::Candidates& candidates, const std::type_info&) override {
        candidates.remove_if([this](const PluginResources::ResourcePtr& r) {
            return static_cast<const FilterKind&>(*r).name != m_name;
        });
        return true;
    }

  private:
    std::string m_name;
};

TEST(PluginResources, OneRipHolderAtATime) {
    PluginResources::User first, second, registrar;
    registrar.RegisterResource(new RipKind);
    EXPECT_EQ(first.Acquire(typeid(RipKind)), 2);
    EXPECT_EQ(second.Acquire(typeid(RipKind)), 0);
    // Held already: 2 again, and still one lock.
    EXPECT_EQ(first.Acquire(typeid(RipKind)), 2);
    // Repeated Acquire calls do not stack, so the single Release below is enough to free the RIP.
    EXPECT_EQ(first.GetHeld().size(), 1u);
    first.Release(typeid(RipKind));
    EXPECT_FALSE(first.FindHeld(typeid(RipKind)));
    EXPECT_EQ(second.Acquire(typeid(RipKind)), 2);
    EXPECT_TRUE(second.FindHeld(typeid(RipKind)));
}

TEST(PluginResources, KindNeverRegisteredGivesOne) {
    PluginResources::User user;
    // The answer 1 lets a caller tell a kind that does not exist from one that is merely busy,
    // which gives 0.
    EXPECT_EQ(user.Acquire(typeid(NeverRegistered)), 1);
    EXPECT_FALSE(user.FindHeld(typeid(NeverRegistered)));
    user.ReleaseAll();  // holds nothing: nothing happens
    EXPECT_TRUE(user.GetHeld().empty());
}

TEST(PluginResources, DuplicatePrintersBothStayFreeAndTheFirstIsTaken) {
    PluginResources::User registrar, a, b, c;
    registrar.RegisterResource(new PrinterKind("10.0.0.5"));
    registrar.RegisterResource(new PrinterKind("10.0.0.5"));
    ASSERT_EQ(a.Acquire(typeid(PrinterKind)), 2);
    ASSERT_EQ(b.Acquire(typeid(PrinterKind)), 2);
    // Resources are told apart by object, not by content: two entries with the same name can be
    // held at once, and only a third holder goes without.
    EXPECT_NE(a.FindHeld(typeid(PrinterKind))->GetResource(), b.FindHeld(typeid(PrinterKind))->GetResource());
    EXPECT_EQ(c.Acquire(typeid(PrinterKind)), 0);
}

TEST(PluginResources, ReleasedResourceGoesToTheEndOfItsFreeList) {
    PluginResources::User registrar, user;
    for (int n = 1; n <= 3; ++n) registrar.RegisterResource(new OrderKind(n));
    // Dereferences the held lock unchecked, so call it only after a successful Acquire.
    auto taken = [&] { return static_cast<const OrderKind&>(*user.FindHeld(typeid(OrderKind))->GetResource()).n; };
    ASSERT_EQ(user.Acquire(typeid(OrderKind)), 2);
    EXPECT_EQ(taken(), 1);
    user.Release(typeid(OrderKind));  // free: 2 3 1
    ASSERT_EQ(user.Acquire(typeid(OrderKind)), 2);
    EXPECT_EQ(taken(), 2);
    user.ReleaseAll();  // free: 3 1 2
    ASSERT_EQ(user.Acquire(typeid(OrderKind)), 2);
    EXPECT_EQ(taken(), 3);
    user.ReleaseAll();
}

TEST(PluginResources, FilterNarrowsTheCandidatesAndARejectionLeavesTheListAlone) {
    PluginResources::User registrar;
    registrar.RegisterResource(new FilterKind("lp0"));
    registrar.RegisterResource(new FilterKind("lp1"));
    NamedUser missing("lp9"), second("lp1"), other("lp1");
    // The filter empties the list it is given, yet the next Acquire still finds "lp1": it works on
    // a copy of the free list, not on the list itself.
    EXPECT_EQ(missing.Acquire(typeid(FilterKind)), 0);
    ASSERT_EQ(second.Acquire(typeid(FilterKind)), 2);
    EXPECT_EQ(static_cast<const FilterKind&>(*second.FindHeld(typeid(FilterKind))->GetResource()).name, "lp1");
    // "lp0" is still free, but the filter drops it and "lp1" is held, so nothing is left.
    EXPECT_EQ(other.Acquire(typeid(FilterKind)), 0);
    // Busy is not missing: "lp1" will come free, nothing of "lp9" ever will.
    EXPECT_TRUE(other.IsAnyRegistered(typeid(FilterKind)));
    EXPECT_FALSE(missing.IsAnyRegistered(typeid(FilterKind)));
}

TEST(PluginResources, DestroyedHolderAndLockCopiesGiveTheResourceBackOnce) {
    // A local type has its own typeid, so this kind cannot meet one of another test.
    struct CopyKind : PluginResources::Resource {};
    PluginResources::User registrar, later;
    registrar.RegisterResource(new CopyKind);
    PluginResources::LockPtr copy;
    {
        PluginResources::User holder;
        ASSERT_EQ(holder.Acquire(typeid(CopyKind)), 2);
        copy = holder.FindHeld(typeid(CopyKind));  // a printer model keeps a copy while it prints
    }
    // The holder's destructor has released the resource and cleared the owner, but the copied
    // pointer keeps the lock object itself alive.
    EXPECT_EQ(copy->GetOwner(), nullptr);
    copy.reset();  // a detached copy gives nothing back a second time
    PluginResources::User another;
    EXPECT_EQ(later.Acquire(typeid(CopyKind)), 2);
    // Had the copy given the resource back again, the free list would hold it twice and this
    // second holder would get it too.
    EXPECT_EQ(another.Acquire(typeid(CopyKind)), 0);
}

TEST(PluginResources, ReleaseLockGivesBackOneLock) {
    struct OneKind : PluginResources::Resource {};
    struct TwoKind : PluginResources::Resource {};
    PluginResources::User registrar, user, other;
    registrar.RegisterResource(new OneKind);
    registrar.RegisterResource(new TwoKind);
    ASSERT_EQ(user.Acquire(typeid(OneKind)), 2);
    ASSERT_EQ(user.Acquire(typeid(TwoKind)), 2);
    // Names one lock instead of a kind; the lock on TwoKind must survive, as the last check shows.
    user.ReleaseLock(user.FindHeld(typeid(OneKind)).get());
    EXPECT_EQ(user.GetHeld().size(), 1u);
    EXPECT_EQ(other.Acquire(typeid(OneKind)), 2);
    EXPECT_EQ(other.Acquire(typeid(TwoKind)), 0);
}

}  // namespace
