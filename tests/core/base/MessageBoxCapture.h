/*
 * Collects message boxes through a replaced sink, so a test can check their text, caption and type
 * without a user to answer.
 */
#pragma once
#include "platform/win32/win32_messagebox.h"

#include <string>
#include <vector>

namespace tess_test {

// Records every message box shown while it lives and answers each with IDOK.
class MessageBoxCapture {
  public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned type;
    };

    MessageBoxCapture() {
        m_previous = Win32SetMessageBoxSink([this](HWND, const char* text, const char* caption, unsigned type) {
            boxes.push_back({text, caption, type});
            return IDOK;
        });
    }
    ~MessageBoxCapture() { Win32SetMessageBoxSink(m_previous); }
    // The installed sink holds this object's address, and a copy's destructor would put the
    // previous sink back a second time.
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

    std::vector<Box> boxes;

  private:
    MessageBoxSink m_previous;
};

}  // namespace tess_test
