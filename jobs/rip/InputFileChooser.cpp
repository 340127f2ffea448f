/*
 * Keeps one process-wide function pointer in an atomic, so threads can install and read it without
 * a lock.
 */
#include "jobs/rip/InputFileChooser.h"

#include <atomic>

namespace {

std::atomic<InputFileChooser>& Installed() {
    static std::atomic<InputFileChooser> chooser{nullptr};
    return chooser;
}

}  // namespace

void SetInputFileChooser(InputFileChooser chooser) { Installed().store(chooser); }

InputFileChooser GetInputFileChooser() { return Installed().load(); }
