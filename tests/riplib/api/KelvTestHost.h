#pragma once
// A host for the exports on the scripted kit: records every callback.
#include <string>
#include <vector>

#include "riplib/api/ink_table.h"
#include "riplib/api/kelv3nt.h"
#include "riplib/api/kelv_state.h"
#include "riplib/kit/fake/FakeKit.h"

namespace kelv_test {

struct Host {
    std::string out, err;
    std::vector<int> statuses;
    int status_reply = 0;  // the reply to every status
    int poll_reply = 0;    // the reply to status 3 only
    std::vector<std::string> progress;

    static Host*& current() {
        static Host* host = nullptr;
        return host;
    }
    static int Out(const char* text, int length) {
        current()->out.append(text, size_t(length));
        return 0;
    }
    static int Err(const char* text, int length) {
        current()->err.append(text, size_t(length));
        return 0;
    }
    static int Status(int code) {
        current()->statuses.push_back(code);
        return code == 3 && current()->poll_reply != 0 ? current()->poll_reply : current()->status_reply;
    }
    static int Progress(const char* name, int page, int percent) {
        current()->progress.push_back(std::string(name) + ":" + std::to_string(page) + ":" + std::to_string(percent));
        return 0;
    }
    int Register() { return kelv_callbacks(Out, Err, Status, nullptr, Progress); }
    std::string TakeOut() {
        std::string text = out;
        out.clear();
        return text;
    }
};

// A fresh library state on a fresh scripted kit, as after loading the library.
struct Library {
    fake_kit::FakeKit kit;
    Host host;
    Library() {
        kelv_state_reset();
        ink_table_reset();
        Host::current() = &host;
    }
    ~Library() {
        kelv_state_reset();
        ink_table_reset();
        Host::current() = nullptr;
    }
    static kelv_config BandRecord() {
        kelv_config config{};
        config.device = KELV_DEVICE_BAND;
        config.bits = 1;
        config.color = KELV_COLOR_CMYK;
        config.lwdpi = 300.0f;
        return config;
    }
};

}  // namespace kelv_test
