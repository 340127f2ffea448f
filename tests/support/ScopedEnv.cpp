/*
 * Changes one environment variable and puts its former state back on destruction, where a variable
 * that was unset is unset again.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace tess_test {

static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
    // Copied before the change, as setenv may invalidate the pointer getenv gave.
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    apply(m_name, value);
}

ScopedEnv::~ScopedEnv() { apply(m_name, m_old); }

}  // namespace tess_test
