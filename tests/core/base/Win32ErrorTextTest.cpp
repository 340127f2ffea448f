#include "core/base/Win32ErrorText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Win32ErrorText, SystemTextsLoseTheirLineEndAndFullStop) {
    const char* text = GetWin32ErrorText(2, "?");
    EXPECT_STREQ("The system cannot find the file specified", text);
    // Compares the pointers, not the characters: a second lookup has to return the same stored
    // text.
    EXPECT_EQ(text, GetWin32ErrorText(2, "?")) << "the cached text is handed out again";
    EXPECT_STREQ("Access is denied", GetWin32ErrorText(5, nullptr));
}

TEST(Win32ErrorText, UnknownCodesGiveTheFallback) {
    EXPECT_STREQ("?", GetWin32ErrorText(987654, "?"));
    EXPECT_EQ(nullptr, GetWin32ErrorText(987654, nullptr));
}

TEST(Win32ErrorText, TheLayerIsAskedOncePerKnownCode) {
    std::map<int, int> asked;
    Win32ErrorTextCache cache([&asked](int code) -> std::optional<std::string> {
        ++asked[code];
        if (code == 404) return std::nullopt;
        return "Text of " + std::to_string(code) + ".\r\n";
    });

    struct Case {
        int code;
        const char* expected;
        int timesAsked;
    };
    const Case cases[] = {
        {5, "Text of 5", 1},
        {1168, "Text of 1168", 1},
        {404, "fallback", 3},  // nothing cached: the layer is asked every time
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) EXPECT_STREQ(c.expected, cache.Get(c.code, "fallback")) << c.code;
        EXPECT_EQ(c.timesAsked, asked[c.code]) << c.code;
    }
}

TEST(Win32ErrorText, ThreadsShareOneCache) {
    int asked = 0;
    Win32ErrorTextCache cache([&asked](int) -> std::optional<std::string> {
        ++asked;  // safe only because the cache serialises its look-ups
        return std::string("shared");
    });
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and nothing is
    // reallocated.
    std::vector<const char*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&cache, &seen, i] {
            for (int n = 0; n < 1000; ++n) seen[i] = cache.Get(n % 7, nullptr);
        });
    for (std::thread& thread : threads) thread.join();
    // n % 7 gives the codes 0 to 6, so 8000 lookups by eight threads ask the layer only seven
    // times.
    EXPECT_EQ(7, asked);
    for (const char* text : seen) EXPECT_STREQ("shared", text);
}

}  // namespace
