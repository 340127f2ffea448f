/*
 * Loads a test library through the Win32 module calls and checks name lookup, load counting and
 * error codes. Bind turns looked-up addresses into typed function pointers, which may be called
 * only while the module is loaded. The library's own call counter tells a load that is still alive
 * from a fresh one.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32.h"

namespace {

using Function = int (*)(int);
using Counter = int (*)();

// A failed lookup stays null through both casts, so callers can test the result before calling it.
template <class T>
T Bind(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(Modules, StdcallNamesAreUndecorated) {
    HMODULE module = LoadLibraryA(TESS_TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    auto plain = Bind<Function>(module, "f");
    // A stdcall name is decorated with a leading underscore and the argument bytes after the @,
    // here 4 for one int. It must lead to the same address as the plain name.
    auto decorated = Bind<Function>(module, "_f@4");
    ASSERT_NE(decorated, nullptr);
    EXPECT_EQ(decorated, plain);
    EXPECT_EQ(decorated(41), 42);
    // Unknown names fail with or without decoration, and so do malformed ones: no digits after the
    // @, a letter in their place, or no leading underscore.
    for (const char* missing : {"g", "_g@4", "_f@", "_f@x", "f@4"}) {
        EXPECT_EQ(GetProcAddress(module, missing), nullptr) << missing;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);

    char path[4096];
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(path, length), TESS_TEST_MODULE_PATH);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, FreeLibraryUnloadsSoTheNextLoadStartsFresh) {
    HMODULE module = LoadLibraryA(TESS_TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    auto calls = Bind<Counter>(module, "tess_test_module_calls");
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(calls(), 2);
    HMODULE again = LoadLibraryA(TESS_TEST_MODULE_PATH);  // counted, same module
    EXPECT_EQ(again, module);
    // Two loads need two frees. This one leaves a load in place, so the counter goes on to 3
    // instead of starting again.
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(Bind<Counter>(module, "tess_test_module_calls")(), 3);  // still loaded
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetProcAddress(module, "f"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    module = LoadLibraryA(TESS_TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    // A count of 1 shows that the library's static data was set up anew, so the last free really
    // unloaded it.
    EXPECT_EQ(Bind<Counter>(module, "tess_test_module_calls")(), 1);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, BadArgumentsFail) {
    EXPECT_EQ(LoadLibraryA("/no/such/libary.so"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x5555)));
    EXPECT_EQ(GetProcAddress(nullptr, "f"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
