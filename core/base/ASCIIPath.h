#pragma once
#include "platform/win32/win32_types.h"

#include <optional>
#include <string>

// An owned copy of a path for code that hands paths on as plain narrow text (the RIP,
// generated PostScript). Narrow text is UTF-8 here: every well-formed path converts; one
// that is not well-formed UTF-8 is refused, leaving no copy and a message that names the
// path by its kind. Callers test Get() before using the copy.
class ASCIIPath {
  public:
    explicit ASCIIPath(const char* path = nullptr);
    ASCIIPath(const char* kind, const char* path, bool show, HWND owner = nullptr);
    ASCIIPath(const char* kind, const std::string& path, bool show, HWND owner = nullptr);
    virtual ~ASCIIPath() = default;

    // Replaces the copy. A null path leaves none and succeeds; a refused one leaves none,
    // sets the message and, with show, shows it with the warning icon over owner.
    bool Set(const char* kind, const char* path, bool show, HWND owner = nullptr);
    bool Set(const char* kind, const std::string& path, bool show, HWND owner = nullptr);

    // The copy, or null.
    const char* Get() const { return m_path ? m_path->c_str() : nullptr; }
    // Why the path was refused; empty otherwise.
    const std::string& GetMessage() const { return m_message; }

  private:
    std::optional<std::string> m_path;
    std::string m_message;
};
