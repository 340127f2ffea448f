// The shared library as the host sees it: only the API is exported, and
// unloading really unloads it, so the next load starts from a fresh state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "riplib/api/kelv3nt.h"
#include "tests/support/TempDir.h"

namespace {

std::string g_out;
int capture_out(const char* text, int length) {
    g_out.append(text, size_t(length));
    return 0;
}
int ignore_text(const char*, int) { return 0; }

std::set<std::string> exported_symbols() {
    std::string command = std::string(KELV_NM) + " -D --defined-only " + KELV3NT_PATH;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        size_t last_space = text.find_last_of(' ');
        std::string name = text.substr(last_space + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        names.insert(name);
    }
    if (pipe != nullptr) {
        EXPECT_EQ(pclose(pipe), 0);
    }
    return names;
}

TEST(KelvLibrary, ExportsNothingButItsApi) {
    const std::set<std::string> expected = {
        "DLLVERSION",          "SVNVERSION",          "kelv_callbacks",
        "kelv_configure",      "kelv_finish",         "kelv_input",
        "kelv_set_qvras_callbacks", "kelv_set_raster_callbacks", "kelv_set_raster_callbacksEx",
        "kelv_startup",        "kelv_startup_qbxopt",
    };
    EXPECT_EQ(exported_symbols(), expected);
}

class LoadedLibrary {
public:
    LoadedLibrary() : m_handle(dlopen(KELV3NT_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() {
        if (m_handle != nullptr) dlclose(m_handle);
    }
    bool ok() const { return m_handle != nullptr; }
    template <typename T>
    T get(const char* name) const {
        return reinterpret_cast<T>(dlsym(m_handle, name));
    }
    void unload() {
        dlclose(m_handle);
        m_handle = nullptr;
    }

private:
    void* m_handle;
};

// One job's calls; the results show whether the load started fresh.
void run_job(const LoadedLibrary& lib, const char* libdir) {
    auto callbacks = lib.get<decltype(&kelv_callbacks)>("kelv_callbacks");
    auto startup = lib.get<decltype(&kelv_startup)>("kelv_startup");
    auto finish = lib.get<decltype(&kelv_finish)>("kelv_finish");
    ASSERT_NE(callbacks, nullptr);
    ASSERT_NE(startup, nullptr);
    ASSERT_NE(finish, nullptr);

    kelv_config config{};
    config.libdir = libdir;
    config.device = KELV_DEVICE_BAND;
    EXPECT_EQ(startup(&config), 2);  // before the callbacks
    ASSERT_EQ(callbacks(capture_out, ignore_text, nullptr, nullptr, nullptr), 0);
    g_out.clear();
    // An empty library folder has no init file: start-up cannot succeed, but the
    // library counts as started.
    EXPECT_NE(startup(&config), 0);
    g_out.clear();
    EXPECT_EQ(startup(&config), 2);
    EXPECT_EQ(g_out, "[kelv::startup] Illegal API call sequence.\n");
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(callbacks(capture_out, ignore_text, nullptr, nullptr, nullptr), 2);
}

TEST(KelvLibrary, UnloadsAndLoadsAgainWithFreshState) {
    tess_test::TempDir libdir;
    LoadedLibrary first;
    ASSERT_TRUE(first.ok()) << dlerror();
    EXPECT_EQ(*first.get<const uint32_t*>("DLLVERSION"), 0x00000A00u);
    EXPECT_EQ(*first.get<const uint32_t*>("SVNVERSION"), 8998u);
    run_job(first, libdir.path().c_str());
    first.unload();
    EXPECT_EQ(dlopen(KELV3NT_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";

    LoadedLibrary second;
    ASSERT_TRUE(second.ok()) << dlerror();
    run_job(second, libdir.path().c_str());
}

}  // namespace
