/*
 * Checks how a watched object tells its watchers about changes and about its own end, using
 * Quantity as the watched type. Locks hold notifications back and merge them into one when the
 * last lock goes. Watcher and watched know each other, so whichever is destroyed or detached first
 * has to be unlinked on both sides. The last test runs changes, registrations and locks from two
 * threads at once.
 */
#include "core/units/Watched.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/units/Quantity.h"
#include "tests/core/units/CountingWatcher.h"

namespace {

using Ostrel::Quantity;
using Ostrel::Unit_Millimeter;
using Ostrel::Unit_None;
using QuantityWatcher = tess_test::CountingWatcher<Quantity>;

TEST(Watched, ChangeWithoutLockNotifiesAtOnce) {
    Quantity q;
    QuantityWatcher w;
    q.AddWatcher(&w);
    q.Set(1, Unit_Millimeter, Unit_None);
    EXPECT_EQ(w.changes, 1);
    q.Set(1, Unit_Millimeter, Unit_None);  // same value and pair: nothing changed
    EXPECT_EQ(w.changes, 1);
}

// NewLock gives a lock of its own while GetLock hands out the shared one, and the two nest. In the
// last part the inner lock ends first, which must not notify because the outer one still holds;
// resetting that one raises the count from 1 to 2.
TEST(Watched, LocksDeferToOneNotificationAtTheEnd) {
    Quantity q;
    QuantityWatcher w;
    q.AddWatcher(&w);
    {
        auto lock = q.NewLock();
        q.Set(1, Unit_Millimeter, Unit_None);
        q.Set(2, Unit_Millimeter, Unit_None);
        EXPECT_EQ(w.changes, 0);
    }
    EXPECT_EQ(w.changes, 1);

    { auto idle = q.GetLock(); }  // nothing changed inside
    EXPECT_EQ(w.changes, 1);

    auto first = q.NewLock();
    {
        auto second = q.GetLock();  // nested: a shared lock inside a plain one
        q.Set(3, Unit_Millimeter, Unit_None);
    }
    EXPECT_EQ(w.changes, 1);
    first.reset();
    EXPECT_EQ(w.changes, 2);
    EXPECT_EQ(q.GetLockCount(), 0);
}

// Two holders of the shared lock add only one to the count, and the pending change goes out when
// the second lets go.
TEST(Watched, SharedLockIsOneLockCountedOnce) {
    Quantity q;
    QuantityWatcher w;
    q.AddWatcher(&w);
    auto a = q.GetLock();
    auto b = q.GetLock();
    EXPECT_EQ(a, b);
    EXPECT_EQ(q.GetLockCount(), 1);
    q.Set(4, Unit_Millimeter, Unit_None);
    a.reset();
    EXPECT_EQ(w.changes, 0);  // b still holds it
    b.reset();
    EXPECT_EQ(w.changes, 1);
    EXPECT_EQ(q.GetLockCount(), 0);
    EXPECT_NE(q.GetLock(), nullptr);  // a fresh one once the old has ended
}

TEST(Watched, DestroyingTheWatchedTellsAndUnlinksEveryWatcher) {
    QuantityWatcher w1, w2;
    auto q = std::make_unique<Quantity>();
    q->AddWatcher(&w1);
    q->AddWatcher(&w2);
    // Kept only as an address to ask about after the object is gone; it must not be dereferenced.
    const Ostrel::Watched<Quantity>* source = q.get();
    q.reset();
    EXPECT_EQ(w1.destroyed, 1);
    EXPECT_EQ(w2.destroyed, 1);
    EXPECT_EQ(w1.changes, 0);
    EXPECT_FALSE(w1.IsWatching(source));
    EXPECT_FALSE(w2.IsWatching(source));
}

TEST(Watched, DestroyingTheWatcherUnregistersItEverywhere) {
    Quantity a, b;
    auto w = std::make_unique<QuantityWatcher>();
    a.AddWatcher(w.get());
    b.AddWatcher(w.get());
    EXPECT_TRUE(w->IsWatching(&a));
    // Again just an address for the look-up once the watcher has been freed.
    const QuantityWatcher* gone = w.get();
    w.reset();
    EXPECT_FALSE(a.HasWatcher(gone));
    EXPECT_FALSE(b.HasWatcher(gone));
    a.Set(1, Unit_Millimeter, Unit_None);  // must not reach the freed watcher
}

TEST(Watched, RemoveWatcherUnlinksBothSides) {
    Quantity q;
    QuantityWatcher w;
    q.AddWatcher(&w);
    q.RemoveWatcher(&w);
    EXPECT_FALSE(q.HasWatcher(&w));
    EXPECT_FALSE(w.IsWatching(&q));
    q.Set(1, Unit_Millimeter, Unit_None);
    EXPECT_EQ(w.changes, 0);
}

// The watcher and the lock belong to the source object alone. Changing or assigning the copies
// must therefore neither reach w nor leave a change pending for when the lock ends.
TEST(Watched, CopiesCarryNoWatchersOrLocks) {
    Quantity original(5.0, Unit_Millimeter, Unit_None);
    QuantityWatcher w;
    original.AddWatcher(&w);
    auto lock = original.GetLock();

    Quantity copy(original);
    EXPECT_FALSE(copy.HasWatcher(&w));
    EXPECT_EQ(copy.GetLockCount(), 0);
    copy.Set(6, Unit_Millimeter, Unit_None);

    Quantity assigned;
    assigned = original;
    EXPECT_FALSE(assigned.HasWatcher(&w));
    lock.reset();
    EXPECT_EQ(w.changes, 0);
    EXPECT_EQ(copy.GetValue(), 6);
}

// A watcher that leaves from inside its own notification must not break the
// walk over the others.
class LeavingWatcher : public Ostrel::Watcher<Quantity> {
  public:
    // Detaches while this class's Notify is still in place; after this body a virtual call would
    // no longer reach it.
    ~LeavingWatcher() override { DetachAll(); }
    void Notify(Ostrel::Watched<Quantity>* source, bool destroying) override {
        // Leaves only on an ordinary change; a source being destroyed unlinks its watchers itself.
        if (!destroying) source->RemoveWatcher(this);
    }
};

TEST(Watched, WatcherMayDetachItselfWhileBeingNotified) {
    Quantity q;
    LeavingWatcher leaving;
    QuantityWatcher staying;
    // Added first, so a walk in that order still has a watcher to reach after this one has removed
    // itself.
    q.AddWatcher(&leaving);
    q.AddWatcher(&staying);
    q.Set(1, Unit_Millimeter, Unit_None);
    EXPECT_FALSE(q.HasWatcher(&leaving));
    EXPECT_EQ(staying.changes, 1);
}

TEST(Watched, BusyGuardNestsAndRestores) {
    QuantityWatcher w;
    EXPECT_FALSE(w.IsBusy());
    {
        QuantityWatcher::BusyGuard outer(w);
        {
            QuantityWatcher::BusyGuard inner(w);
            EXPECT_TRUE(w.IsBusy());
        }
        // The end of the inner guard must not clear the state the outer one set.
        EXPECT_TRUE(w.IsBusy());
    }
    EXPECT_FALSE(w.IsBusy());
}

// One thread changes a quantity under locks while another keeps joining and
// leaving as a watcher and taking the shared lock.
TEST(Watched, ChangesAndWatchersFromTwoThreads) {
    constexpr int kRounds = 2000;
    Quantity q;
    QuantityWatcher steady;
    q.AddWatcher(&steady);

    std::thread changer([&] {
        for (int i = 1; i <= kRounds; ++i) {
            auto lock = q.GetLock();
            q.Set(i, Unit_Millimeter, Unit_None);
            q.Changed();
        }
    });
    std::thread joiner([&] {
        for (int i = 0; i < kRounds; ++i) {
            QuantityWatcher passing;
            q.AddWatcher(&passing);
            // If the other thread holds the shared lock, this is the same one, so its last
            // release, and with it the notification, can happen on either thread.
            auto lock = q.GetLock();
            lock.reset();
            if (i % 2 == 0) q.RemoveWatcher(&passing);  // else its destructor detaches it
        }
    });
    changer.join();
    joiner.join();

    // Both threads have been joined, so the counter can be read without further locking.
    EXPECT_GT(steady.changes, 0);
    // Set and Changed give at most two notifications a round, 2 * 2000 = 4000 in all; how many the
    // locks merge depends on timing.
    EXPECT_LE(steady.changes, 2 * kRounds);
    EXPECT_EQ(q.GetLockCount(), 0);
    // Only the changer writes, so its last round decides the value.
    EXPECT_EQ(q.GetValue(), kRounds);
    EXPECT_TRUE(q.HasWatcher(&steady));
}

}  // namespace
