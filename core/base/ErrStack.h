#pragma once
#include "core/base/StackError.h"
#include "platform/win32/win32_types.h"

#include <cstddef>
#include <ostream>
#include <string>

// The error stack: operations push one message for each level at which a failure is
// noticed, innermost first, each text headed by "[Class::Method] "; whoever started the
// chain shows, logs, prints or clears them. It holds no heap memory and no lock.
class ErrStack {
  public:
    static constexpr int kCapacity = 12;

    ErrStack() = default;
    virtual ~ErrStack() = default;

    // Empties the stack.
    void Clear() { m_top = -1; }
    // 0, or -1 (changing nothing) when the stack is full. The text is cut to 255 characters.
    int Push(int code, const char* text);
    // The same with a printf-formatted text; a full stack formats nothing.
    int PushF(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Every entry, oldest first, each followed by suffix, into a buffer of size bytes;
    // cut on a character boundary rather than written past its end.
    void Format(char* buffer, std::size_t size, const char* suffix) const;
    std::string Format(const char* suffix) const;

    // Stream for Report(nullptr); not owned. Also clears the reported flag.
    void SetStream(std::ostream* stream);
    // Every entry, oldest first: "code text" (code only when shown), one line each.
    void Print(std::ostream& stream) const;
    // Every entry's text, oldest first, one line each.
    void PrintText(std::ostream& stream) const;
    // Prints to stream, or to the default stream when stream is null; then sets the
    // reported flag and clears the stack, even when there was nowhere to print.
    void Report(std::ostream* stream = nullptr);
    // Shows the text of Print in one message box. The stack is kept.
    void Show(HWND owner, const char* caption, unsigned style) const;

    int GetTop() const { return m_top; }
    int GetCount() const { return m_top + 1; }
    bool IsEmpty() const { return m_top < 0; }
    // Entry i, 0 being the oldest; i must be below GetCount().
    const StackError& GetEntry(int i) const { return m_entries[i]; }
    bool IsReported() const { return m_reported; }

  private:
    int m_top = -1;
    StackError m_entries[kCapacity];
    std::ostream* m_stream = nullptr;
    bool m_reported = false;
};
