#pragma once

namespace gsbridge {

// Where the interpreter of a load stands, between the host's calls and inside
// them. The phase changes only through GsPhaseMove, whose table lists every
// change that can happen.
enum class GsPhase {
    Stopped,     // before Start, after Shutdown
    Ready,       // an interpreter waits for the next job
    Stale,       // no job; the next gets a new interpreter (the last failed, quit or may have changed it)
    StartingUp,  // the load's start-up files run, outside the job procedure
    Job,         // a job runs in the job procedure, between its pieces of input
    Feeding,     // the interpreter works on a piece of the job's input
    Closing,     // the start-up's run is being ended
    JobClosing,  // the job's run is being ended: its procedure checks how it went
    Flushed,     // the job failed: its input is ignored until its end
    Quit,        // the job ended itself with quit: the rest of its input is ignored until its end
    Finished,    // a writer's document was ended by a job's quit: every later job is refused
    Refused,     // a job refused for that, until its end
    Panicked,    // the interpreter cannot go on: only Shutdown is left
    Ended,       // shut down after a panic: nothing is left
};

// Moves phase to `to` where the table has that change (or `to` is the phase);
// false, the phase left as it was, for a change that cannot happen.
bool GsPhaseMove(GsPhase& phase, GsPhase to);

// A run of the interpreter is open (begun and not yet being ended).
bool GsRunOpen(GsPhase phase);
// The open run, or the one being ended, is a job in the job procedure.
bool GsInJob(GsPhase phase);
// The current job failed or was refused and says so no more until its end.
bool GsJobFlushed(GsPhase phase);

}  // namespace gsbridge
