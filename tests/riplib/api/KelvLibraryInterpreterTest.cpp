// The shared library's interpreter as a host drives it: the library folder it
// finds by itself, the added operators on the live record, the PostScript writer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "riplib/api/kelv3nt.h"
#include "tests/support/TempDir.h"

namespace {

std::string g_out, g_err;
int capture_out(const char* text, int length) {
    g_out.append(text, size_t(length));
    return 0;
}
int capture_err(const char* text, int length) {
    g_err.append(text, size_t(length));
    return 0;
}

// One load of the library with the exports a job calls.
class Load {
  public:
    Load() : m_handle(dlopen(KELV3NT_PATH, RTLD_NOW | RTLD_LOCAL)) {
        g_out.clear();
        g_err.clear();
        if (m_handle == nullptr) return;
        callbacks = get<decltype(&kelv_callbacks)>("kelv_callbacks");
        startup = get<decltype(&kelv_startup)>("kelv_startup");
        configure = get<decltype(&kelv_configure)>("kelv_configure");
        input = get<decltype(&kelv_input)>("kelv_input");
        finish = get<decltype(&kelv_finish)>("kelv_finish");
    }
    ~Load() {
        if (m_handle != nullptr) dlclose(m_handle);
    }
    bool ok() const { return callbacks && startup && configure && input && finish; }
    // Starts with the record; 0 when the interpreter runs.
    int Start(const kelv_config& config) {
        if (callbacks(capture_out, capture_err, nullptr, nullptr, nullptr) != 0) return -1;
        return startup(&config);
    }
    // One job: its result, and the job ended afterwards.
    int Job(const std::string& text) {
        int rc = input(text.data(), int(text.size()));
        input(nullptr, 0);
        return rc;
    }

    decltype(&kelv_callbacks) callbacks = nullptr;
    decltype(&kelv_startup) startup = nullptr;
    decltype(&kelv_configure) configure = nullptr;
    decltype(&kelv_input) input = nullptr;
    decltype(&kelv_finish) finish = nullptr;

  private:
    template <typename T>
    T get(const char* name) const {
        return reinterpret_cast<T>(dlsym(m_handle, name));
    }
    void* m_handle;
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A record of the distill kind writing into the temporary folder.
kelv_config DistillRecord(const tess_test::TempDir& temp, const std::string& output) {
    kelv_config config{};
    config.tmpdir = temp.path().c_str();
    config.device = KELV_DEVICE_DISTILL;
    config.ofn = output.c_str();
    return config;
}

// Without a library folder in the record the library uses its own folder, where
// the build put the init files.
TEST(KelvLibraryInterpreter, FindsItsInitFilesNextToItself) {
    tess_test::TempDir temp;
    Load load;
    ASSERT_TRUE(load.ok()) << dlerror();
    const std::string output = temp.file("out.pdf");
    kelv_config config = DistillRecord(temp, output);
    ASSERT_EQ(load.Start(config), 0) << g_out << g_err;
    EXPECT_EQ(load.Job("%!PS\n72 72 144 144 rectfill showpage\n"), 0) << g_err;
    EXPECT_EQ(load.finish(), 0);
    EXPECT_EQ(ReadFile(output).substr(0, 4), "%PDF");
}

// qbxdevice answers from the record as it stands: a job after kelv_configure sees
// the new record.
TEST(KelvLibraryInterpreter, QbxdeviceAnswersWithTheLiveRecord) {
    tess_test::TempDir temp;
    Load load;
    ASSERT_TRUE(load.ok()) << dlerror();
    const std::string output = temp.file("out.pdf");
    kelv_config config = DistillRecord(temp, output);
    config.tempfn = "swap-one";
    config.libdir = KELV_LIBDIR;
    ASSERT_EQ(load.Start(config), 0) << g_out << g_err;
    const std::string job = "qbxdevice print (\\n) print flush\n";
    g_out.clear();
    EXPECT_EQ(load.Job(job), 0) << g_err;
    EXPECT_EQ(g_out, "distill;temp=swap-one;filename=" + output + "\n");

    config.tempfn = "swap-two";
    ASSERT_EQ(load.configure(&config), 0);
    g_out.clear();
    EXPECT_EQ(load.Job(job), 0) << g_err;
    EXPECT_EQ(g_out, "distill;temp=swap-two;filename=" + output + "\n");
    EXPECT_EQ(load.finish(), 0);
}

// The ps2ps kind writes PostScript through Ghostscript's writer; the record's EPS
// request gives an EPS file, otherwise a PostScript document.
TEST(KelvLibraryInterpreter, Ps2psWritesEpsWhenTheRecordAsksForIt) {
    struct Case {
        int eps;
        const char* header;
    };
    for (const Case& c : {Case{1, "%!PS-Adobe-3.0 EPSF-3.0"}, Case{0, "%!PS-Adobe-3.0\n"}}) {
        tess_test::TempDir temp;
        Load load;
        ASSERT_TRUE(load.ok()) << dlerror();
        const std::string output = temp.file("out.ps");
        kelv_config config{};
        config.libdir = KELV_LIBDIR;
        config.tmpdir = temp.path().c_str();
        config.device = KELV_DEVICE_PS2PS;
        config.ofn = output.c_str();
        config.ps2ps_pslevel = 2;
        config.ps2ps_encoding = 8;
        config.ps2ps_imagecompression = KELV_COMP_LZW;
        config.ps2ps_eps = c.eps;
        ASSERT_EQ(load.Start(config), 0) << g_out << g_err;
        EXPECT_EQ(load.Job("%!PS\n0 0 1 0 setcmykcolor 72 72 144 144 rectfill showpage\n"), 0) << g_err;
        EXPECT_EQ(load.finish(), 0);
        const std::string text = ReadFile(output);
        EXPECT_EQ(text.substr(0, std::string(c.header).size()), c.header) << text.substr(0, 80);
    }
}

// Each kind starts from its own file under its own root of the library folder
// (init.ps in lib/, distinit.ps in distlib/, xlatinit.ps in xlatlib/), also when
// the folder's name needs escaping in PostScript. An error in the start-up file
// is still a flushed start-up.
TEST(KelvLibraryInterpreter, StartsFromTheFileOfItsKindUnderItsRoot) {
    struct Case {
        int device;
        const char* file;
    };
    const Case cases[] = {{KELV_DEVICE_BAND, "lib/init.ps"},
                          {KELV_DEVICE_DISTILL, "distlib/distinit.ps"},
                          {KELV_DEVICE_PS2PS, "xlatlib/xlatinit.ps"}};
    for (const Case& c : cases) {
        for (bool broken : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (broken ? " broken" : ""));
            tess_test::TempDir temp;
            const std::string libdir = temp.file("kelv (\xc3\xa9)");
            for (const char* root : {"lib", "distlib", "xlatlib"})
                std::filesystem::create_directories(libdir + "/" + root);
            for (const Case& other : cases) {
                std::ofstream(libdir + "/" + other.file)
                    << "(started from " << other.file << ") print (\\n) print flush\n"
                    << (broken && &other == &c ? "nosuchname\n" : "");
            }
            Load load;
            ASSERT_TRUE(load.ok()) << dlerror();
            const std::string output = temp.file("out");
            kelv_config config = DistillRecord(temp, output);
            config.device = c.device;
            config.libdir = libdir.c_str();
            EXPECT_EQ(load.Start(config), broken ? 5 : 0) << g_out << g_err;
            EXPECT_NE(g_out.find(std::string("started from ") + c.file + "\n"), std::string::npos) << g_out;
            if (broken) {
                EXPECT_NE(g_out.find("[kelv::startup] RIP flushed during startup."), std::string::npos) << g_out;
                EXPECT_NE((g_out + g_err).find("undefined"), std::string::npos) << g_out << g_err;
            }
            EXPECT_EQ(load.finish(), 0);
        }
    }
}

}  // namespace
