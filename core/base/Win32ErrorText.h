#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The system's text for a Win32 error code, without its trailing line end and full stop,
// or fallback (which may be null) when the system has none. Texts are cached for the
// life of the process, so the pointer stays valid; any thread may call this.
const char* GetWin32ErrorText(int code, const char* fallback);

// The cache behind GetWin32ErrorText, with the system look-up as a parameter. A code
// the look-up knows is asked once; one it does not know is asked again on every call.
class Win32ErrorTextCache {
  public:
    using Lookup = std::function<std::optional<std::string>(int code)>;

    explicit Win32ErrorTextCache(Lookup lookup);

    const char* Get(int code, const char* fallback);

  private:
    std::mutex m_lock;
    std::map<int, std::string> m_texts;
    Lookup m_lookup;
};
