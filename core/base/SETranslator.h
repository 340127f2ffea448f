#pragma once
#include "core/base/SE_Exception.h"

// Turns processor faults on the calling thread into Ostrel::SE_Exception for as long as the
// object lives; the destructor puts back what the thread had before. A fault on a thread
// without a translator, or one that cannot be thrown (a stack overflow), writes the crash
// report at once and ends the process, and so does an SE_Exception that nobody catches.
// Throwing out of a fault is best effort: it works where the faulting code carries unwind
// information for the faulting instruction (-fnon-call-exceptions).
class SETranslator {
  public:
    using Translator = void (*)(unsigned code, const Ostrel::FaultRecord* record);

    SETranslator();
    ~SETranslator();
    SETranslator(const SETranslator&) = delete;
    SETranslator& operator=(const SETranslator&) = delete;

    // Throws Ostrel::SE_Exception{code, record}.
    [[noreturn]] static void Translate(unsigned code, const Ostrel::FaultRecord* record);

  private:
    Translator m_previous;
    void* m_altStack = nullptr;
};
