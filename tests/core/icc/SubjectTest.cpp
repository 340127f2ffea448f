/*
 * Checks that the link between a Subject and its Observers is kept on both sides: the subject's
 * list of observers and the observer's set of subjects. A Recorder stores each Update it gets, so
 * a test can see who called and with which flag. Attach, Notify and Detach come first, then
 * copying and destruction.
 */
#include "core/icc/Subject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Call {
    // Compared as an address only; once the subject is destroyed it must not be dereferenced.
    Subject* subject;
    bool going;
};

class Recorder : public Observer {
  public:
    void Update(Subject* subject, bool going) override { calls.push_back({subject, going}); }
    std::vector<Call> calls;
};

TEST(Subject, AttachNotifyDetach) {
    Subject subject;
    Recorder observer;
    subject.Attach(&observer);
    subject.Attach(&observer);  // once only
    subject.Notify();
    ASSERT_EQ(observer.calls.size(), 1u);
    EXPECT_EQ(observer.calls[0].subject, &subject);
    EXPECT_FALSE(observer.calls[0].going);
    EXPECT_EQ(observer.GetSubjects().count(&subject), 1u);

    subject.Detach(&observer, true);  // the observer going: its own set is left alone
    EXPECT_TRUE(subject.GetObservers().empty());
    EXPECT_EQ(observer.GetSubjects().count(&subject), 1u);
    // The one-sided Detach left the subject in the observer's set; attaching again restores the
    // other side, so the plain Detach can clear both.
    subject.Attach(&observer);
    subject.Detach(&observer);
    EXPECT_TRUE(observer.GetSubjects().empty());
}

TEST(Subject, DestructionTellsEveryObserverAndUnlinksIt) {
    Recorder first, second;
    Subject* address = nullptr;
    {
        auto subject = std::make_unique<Subject>();
        address = subject.get();
        subject->Attach(&first);
        subject->Attach(&second);
        // A copy has the same observers, who now know it too.
        Subject copy(*subject);
        EXPECT_EQ(copy.GetObservers().size(), 2u);
        EXPECT_EQ(first.GetSubjects().size(), 2u);
    }
    for (Recorder* observer : {&first, &second}) {
        ASSERT_EQ(observer->calls.size(), 2u);  // the copy and the original went
        EXPECT_TRUE(observer->calls[0].going && observer->calls[1].going);
        EXPECT_TRUE(observer->GetSubjects().empty());
    }
    // Either order of the two calls is accepted.
    EXPECT_TRUE(first.calls[0].subject == address || first.calls[1].subject == address);
}

}  // namespace
