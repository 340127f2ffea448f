#pragma once
#include <string>

#include "platform/win32/win32_registry.h"
#include "tests/support/ScopedEnv.h"

namespace tess_test {

// A test's registry database for the object's lifetime: the place of the registry calls the test
// makes, and $TESSALINE_REGISTRY_DB for the program it starts or builds in its own process, which
// names the place from it at start-up.
class ScopedRegistry {
  public:
    explicit ScopedRegistry(const std::string& database)
        : m_old(Win32RegistryLocation()), m_program("TESSALINE_REGISTRY_DB", database) {
        Win32SetRegistryLocation(database);
    }
    ~ScopedRegistry() { Win32SetRegistryLocation(m_old); }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

  private:
    std::string m_old;
    ScopedEnv m_program;
};

}  // namespace tess_test
