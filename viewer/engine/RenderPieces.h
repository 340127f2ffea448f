#pragma once

#include <functional>

// Runs the pieces of one render on several threads: work(i, thread) for every i below count, each
// once, on up to threads threads numbered from 0, the caller's; the others end before it returns. Only
// the caller's thread reports: progress(done) after each piece it finishes and once at the end
// with count, so that a render's progress keeps coming from its own thread. A piece that fails
// (work answers false) stops the pieces not yet begun; the answer is then false.
bool RunRenderPieces(int count, int threads, const std::function<bool(int piece, int thread)>& work,
                     const std::function<void(int done)>& progress);

// The threads a render may use: one per core.
int RenderThreadCount();
