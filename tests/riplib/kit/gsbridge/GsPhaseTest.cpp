// The changes of the bridge's phase that cannot happen are refused, the phase
// left as it was (and a build with assertions stops there).
#include "riplib/kit/gsbridge/GsPhase.h"

#include <gtest/gtest.h>

namespace {

using gsbridge::GsPhase;

TEST(GsPhase, AChangeThatCannotHappenIsRefused) {
    struct Case {
        GsPhase from, to;
    };
    const Case refused[] = {
        {GsPhase::Ended, GsPhase::Ready},       // nothing follows a shut-down panic
        {GsPhase::Panicked, GsPhase::Stopped},  // a panic stays one after Shutdown
        {GsPhase::Stopped, GsPhase::Job},       // no job before the load's start
        {GsPhase::Stale, GsPhase::Job},         // a stale interpreter takes no job
        {GsPhase::Finished, GsPhase::Flushed},  // a job after the document's end is refused
        {GsPhase::Quit, GsPhase::Feeding},      // a job that quit reads no more input
        {GsPhase::StartingUp, GsPhase::Quit},   // the start-up's quit is a panic
    };
    for (const Case& change : refused) {
        SCOPED_TRACE(int(change.from) * 100 + int(change.to));
        GsPhase phase = change.from;
        EXPECT_DEBUG_DEATH(EXPECT_FALSE(gsbridge::GsPhaseMove(phase, change.to)), "cannot happen");
        EXPECT_EQ(phase, change.from);
    }
}

TEST(GsPhase, AJobRunsFromItsBeginToTheNextInterpreter) {
    const GsPhase path[] = {GsPhase::Stopped, GsPhase::Ready,      GsPhase::Job,   GsPhase::Feeding,
                            GsPhase::Job,     GsPhase::JobClosing, GsPhase::Stale, GsPhase::Ready,
                            GsPhase::Job,     GsPhase::Flushed,    GsPhase::Stale, GsPhase::Stopped};
    GsPhase phase = path[0];
    for (GsPhase next : path) {
        EXPECT_TRUE(gsbridge::GsPhaseMove(phase, next)) << int(phase) << " -> " << int(next);
        EXPECT_EQ(phase, next);
    }
}

}  // namespace
