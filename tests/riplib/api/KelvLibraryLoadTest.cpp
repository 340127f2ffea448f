// The shared library as the host sees it: only the API is exported, and
// unloading really unloads it, so the next load starts from a fresh state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "platform/win32/win32_version.h"
#include "riplib/api/kelv3nt.h"
#include "tests/support/TempDir.h"

namespace {

// File-wide because the library's callbacks carry no user pointer. It outlives a load, so it is
// cleared before a text that is to be compared.
std::string g_out;
int capture_out(const char* text, int length) {
    g_out.append(text, size_t(length));
    return 0;
}
int ignore_text(const char*, int) { return 0; }

// Runs the symbol lister on the library's dynamic table and keeps the last word of each line: a
// line ending in " T kelv_input" gives kelv_input. A line without a space is kept whole, because
// npos + 1 wraps to 0.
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
        // A failing tool would otherwise look like a library with no exports.
        EXPECT_EQ(pclose(pipe), 0);
    }
    return names;
}

// Equality of the sets catches a symbol too many as well as one that is missing.
TEST(KelvLibrary, ExportsNothingButItsApi) {
    const std::set<std::string> expected = {
        "DLLVERSION",
        "SVNVERSION",
        "kelv_callbacks",
        "kelv_configure",
        "kelv_finish",
        "kelv_input",
        "kelv_set_qvras_callbacks",
        "kelv_set_raster_callbacks",
        "kelv_set_raster_callbacksEx",
        "kelv_startup",
        "kelv_startup_qbxopt",
    };
    EXPECT_EQ(exported_symbols(), expected);
}

// The program checks the library's version block before it binds the exports.
TEST(KelvLibrary, CarriesTheVersionBlockTheProgramChecks) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(KELV3NT_PATH, &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(KELV3NT_PATH, handle, size, block.data()));
    // VerQueryValueA returns a pointer into block, so the text is copied out; a name that is not
    // there gives (missing) and fails the comparison with a readable message.
    auto value = [&](const char* name) {
        std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
        LPVOID text = nullptr;
        UINT length = 0;
        return VerQueryValueA(block.data(), path.c_str(), &text, &length) ? std::string(static_cast<char*>(text))
                                                                          : std::string("(missing)");
    };
    EXPECT_EQ(value("APIVersion"), "1.6");
    EXPECT_EQ(value("InternalName"), "kelv3nt");
    // The program needs at least 5.35, and 4.5 or later for the decorated export names.
    const std::string version = value("FileVersion");
    unsigned major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(version.c_str(), "%u.%u", &major, &minor), 2) << version;
    // Major and minor are compared as numbers: 5.35 and 6.0 pass, 5.4 does not, since 4 is less
    // than 35.
    EXPECT_TRUE(major > 5 || (major == 5 && minor >= 35)) << version;
}

// Owns one load of the library. Pointers from get() are valid only while it is loaded, and a name
// that is not exported gives null.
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
    // Closes the library ahead of the destructor; clearing the handle keeps the destructor from
    // closing it a second time.
    void unload() {
        dlclose(m_handle);
        m_handle = nullptr;
    }

  private:
    void* m_handle;
};

// The exports a job calls, bound by name as the host binds them.
struct Exports {
    decltype(&kelv_callbacks) callbacks;
    decltype(&kelv_startup) startup;
    decltype(&kelv_input) input;
    decltype(&kelv_finish) finish;

    explicit Exports(const LoadedLibrary& lib)
        : callbacks(lib.get<decltype(&kelv_callbacks)>("kelv_callbacks")),
          startup(lib.get<decltype(&kelv_startup)>("kelv_startup")),
          input(lib.get<decltype(&kelv_input)>("kelv_input")),
          finish(lib.get<decltype(&kelv_finish)>("kelv_finish")) {}
    bool ok() const { return callbacks && startup && input && finish; }
};

// One job's calls; the results show whether the load started fresh.
void run_job(const LoadedLibrary& lib, const char* libdir) {
    Exports api(lib);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(api.ok());
    auto callbacks = api.callbacks;
    auto startup = api.startup;
    auto finish = api.finish;

    kelv_config config{};
    config.libdir = libdir;
    config.device = KELV_DEVICE_BAND;
    EXPECT_EQ(startup(&config), 2);  // before the callbacks
    ASSERT_EQ(callbacks(capture_out, ignore_text, nullptr, nullptr, nullptr), 0);
    g_out.clear();
    // An empty library folder has no init file: start-up cannot succeed, but the
    // library counts as started.
    EXPECT_NE(startup(&config), 0);
    // Drops what the failed start-up wrote, so that the comparison below sees the sequence message
    // alone.
    g_out.clear();
    EXPECT_EQ(startup(&config), 2);
    EXPECT_EQ(g_out, "[kelv::startup] Illegal API call sequence.\n");
    EXPECT_EQ(finish(), 0);
    // After finish this load refuses new callbacks. The same call near the top of the next run_job
    // succeeds only if the library's state was really reset, which is what the reload test builds
    // on.
    EXPECT_EQ(callbacks(capture_out, ignore_text, nullptr, nullptr, nullptr), 2);
}

TEST(KelvLibrary, UnloadsAndLoadsAgainWithFreshState) {
    tess_test::TempDir libdir;
    LoadedLibrary first;
    ASSERT_TRUE(first.ok()) << dlerror();
    // The version exports are data, not functions, so the symbol's address is read through a
    // pointer.
    EXPECT_EQ(*first.get<const uint32_t*>("DLLVERSION"), 0x00000A00u);
    EXPECT_EQ(*first.get<const uint32_t*>("SVNVERSION"), 8998u);
    run_job(first, libdir.path().c_str());
    first.unload();
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so null proves that
    // it left the process.
    EXPECT_EQ(dlopen(KELV3NT_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";

    LoadedLibrary second;
    ASSERT_TRUE(second.ok()) << dlerror();
    run_job(second, libdir.path().c_str());
}

std::string g_err;
int capture_err(const char* text, int length) {
    g_err.append(text, size_t(length));
    return 0;
}

// The library's interpreter with the library's own init files.
TEST(KelvLibrary, RunsTheInterpreterWithItsInitFiles) {
    tess_test::TempDir temp;
    LoadedLibrary lib;
    ASSERT_TRUE(lib.ok()) << dlerror();
    Exports api(lib);
    ASSERT_TRUE(api.ok());
    const std::string output = temp.file("out.pdf");
    kelv_config config{};
    config.libdir = KELV_LIBDIR;
    config.tmpdir = temp.path().c_str();
    config.device = KELV_DEVICE_DISTILL;
    // The record holds plain pointers, so output and temp must live until finish has returned.
    config.ofn = output.c_str();
    g_out.clear();
    g_err.clear();
    ASSERT_EQ(api.callbacks(capture_out, capture_err, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(api.startup(&config), 0) << g_out << g_err;
    const std::string page = "%!PS\n0 0 1 0 setcmykcolor 72 72 144 144 rectfill showpage\n";
    EXPECT_EQ(api.input(page.data(), int(page.size())), 0) << g_err;
    // Null with length 0 ends the job; the output file is opened only after finish.
    EXPECT_EQ(api.input(nullptr, 0), 0);
    EXPECT_EQ(api.finish(), 0);
    FILE* pdf = std::fopen(output.c_str(), "rb");
    ASSERT_NE(pdf, nullptr) << "no distilled file";
    // The fifth byte stays 0, which makes the four bytes read a terminated string.
    char magic[5] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, pdf), 4u);
    std::fclose(pdf);
    EXPECT_STREQ(magic, "%PDF");
}

// A device that refuses its open (dual resolution without a positive contone
// resolution), and the job's page device set-up fails with configurationerror:
// start-up reports the flush.
TEST(KelvLibrary, RefusedDeviceOpenIsAConfigurationError) {
    tess_test::TempDir temp;
    LoadedLibrary lib;
    ASSERT_TRUE(lib.ok()) << dlerror();
    Exports api(lib);
    ASSERT_TRUE(api.ok());
    kelv_config config{};
    config.libdir = KELV_LIBDIR;
    config.tmpdir = temp.path().c_str();
    config.device = KELV_DEVICE_DUALRES;
    config.bits = 1;
    config.lwdpi = 300.0f;
    config.ctdpi = -1.0f;
    config.color = KELV_COLOR_CMYK;
    g_out.clear();
    g_err.clear();
    ASSERT_EQ(api.callbacks(capture_out, capture_err, nullptr, nullptr, nullptr), 0);
    // 5 is the result for a start-up that was flushed; the library still counts as started, so the
    // finish below returns 0.
    EXPECT_EQ(api.startup(&config), 5);
    EXPECT_NE(g_out.find("[kelv::startup] RIP flushed during startup. Possible error in library files?\n"),
              std::string::npos)
        << g_out;
    // The error name may come through either callback, so both texts are searched.
    EXPECT_NE((g_out + g_err).find("configurationerror"), std::string::npos) << g_out << g_err;
    EXPECT_EQ(api.finish(), 0);
}

}  // namespace
