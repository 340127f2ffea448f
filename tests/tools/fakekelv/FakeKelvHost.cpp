/*
 * Keeps one host object for the whole program and exports it.
 */
#include "tests/tools/fakekelv/FakeKelvHost.h"

extern "C" __attribute__((visibility("default"))) FakeKelvHost* fake_kelv_host() {
    static FakeKelvHost host;
    return &host;
}
