/*
 * Holds the bridge's phase to a fixed set of changes: GsPhaseMove asks Listed, which searches
 * kChanges, and stores the new phase only when the pair is allowed, while the three predicates
 * sort phases into groups for callers.
 */
#include "riplib/kit/gsbridge/GsPhase.h"

#include <cassert>
#include <initializer_list>

namespace gsbridge {

namespace {

using P = GsPhase;

struct Change {
    GsPhase from;
    std::initializer_list<GsPhase> to;
};

// Every phase but Ended may be shut down (Stopped); the rest is listed here.
const Change kChanges[] = {
    {P::Stopped, {P::Ready}},
    // Ready -> Stopped also when the load's start fails.
    {P::Ready, {P::StartingUp, P::Job, P::Flushed, P::Panicked}},
    {P::Stale, {P::Ready}},
    {P::StartingUp, {P::Closing, P::Flushed, P::Panicked}},
    {P::Job, {P::Feeding, P::JobClosing, P::Flushed, P::Quit, P::Panicked}},
    {P::Feeding, {P::Job, P::Flushed, P::Quit, P::Panicked}},
    {P::Closing, {P::Ready, P::Flushed, P::Panicked}},
    {P::JobClosing, {P::Ready, P::Stale, P::Flushed, P::Quit, P::Panicked}},
    {P::Flushed, {P::Ready, P::Stale, P::Panicked}},
    {P::Quit, {P::Stale, P::Finished}},
    {P::Finished, {P::Refused}},
    {P::Refused, {P::Finished}},
    {P::Panicked, {P::Ended}},
    {P::Ended, {}},
};

bool Listed(GsPhase from, GsPhase to) {
    if (to == from) return true;
    // Decided before the table is read, so a row naming Stopped would have no effect. Panicked is
    // turned down too: its one way out is Ended.
    if (to == P::Stopped) return from != P::Ended && from != P::Panicked;
    for (const Change& change : kChanges) {
        if (change.from != from) continue;
        for (GsPhase next : change.to) {
            if (next == to) return true;
        }
    }
    return false;
}

}  // namespace

bool GsPhaseMove(GsPhase& phase, GsPhase to) {
    const bool listed = Listed(phase, to);
    // With NDEBUG the assert is gone, and the caller learns of an unlisted change only from the
    // false returned.
    assert(listed && "a change of the bridge's phase that cannot happen");
    if (listed) phase = to;
    return listed;
}

bool GsRunOpen(GsPhase phase) { return phase == P::StartingUp || phase == P::Job || phase == P::Feeding; }

// JobClosing counts here but not in GsRunOpen; StartingUp is the reverse.
bool GsInJob(GsPhase phase) { return phase == P::Job || phase == P::Feeding || phase == P::JobClosing; }

// Quit is not counted, though its input is ignored as well.
bool GsJobFlushed(GsPhase phase) { return phase == P::Flushed || phase == P::Refused; }

}  // namespace gsbridge
