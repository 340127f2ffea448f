/*
 * Fills the slots of a device's procedure table with functions that log each call, then forward it
 * or return a scripted result. FAKE_SLOTS is expanded twice, once for the slot names and once in
 * the constructor to fill the table. The functions find their Recorder through the device's priv
 * pointer, which Install supplies as this, so a Recorder must neither move nor die while its
 * device is in a chain.
 */
#include <cstdio>
#include <type_traits>

#include "riplib/kit/fake/FakeKit.h"

namespace fake_kit {
namespace {

void note(kit_device* device, const char* slot) {
    auto* recorder = static_cast<Recorder*>(device->priv);
    if (recorder->log != nullptr) recorder->log->push_back(recorder->tag + ":" + slot);
}

// clang-format off
#define FAKE_SLOTS(X)                                                                                    \
    X(color) X(extra2) X(extra3) X(extra4) X(path) X(shape) X(fill) X(stroke) X(clip) X(text)            \
    X(preimage) X(postimage) X(image) X(init) X(fini) X(page) X(setfont) X(glyphs) X(extra19)            \
    X(setpattern) X(linear) X(radial) X(extra24) X(extra25)
// clang-format on

#define FAKE_SLOT_NAME(slot) constexpr char k_##slot[] = #slot;
// The names are named arrays because a string literal cannot be a template argument.
FAKE_SLOTS(FAKE_SLOT_NAME)
#undef FAKE_SLOT_NAME

template <const char* Name, auto Slot, typename Proc>
struct Recording;

// Matching the slot's type yields its argument list, so call gets exactly the signature the table
// needs.
template <const char* Name, auto Slot, typename... A>
struct Recording<Name, Slot, int (*)(kit_device*, A...)> {
    static int call(kit_device* device, A... args) {
        // Logged before forwarding, so recorders in one chain appear in the log from the top down.
        note(device, Name);
        auto* recorder = static_cast<Recorder*>(device->priv);
        // Installing and removing concern this node only.
        if constexpr (Name == k_init || Name == k_fini) return recorder->result;
        return recorder->forward ? kit_forward(Slot, device, args...) : recorder->result;
    }
};

int record_user(kit_device* device, uint32_t number, void* data, int length) {
    auto* recorder = static_cast<Recorder*>(device->priv);
    char slot[32];
    std::snprintf(slot, sizeof slot, "user:0x%X", unsigned(number));
    note(device, slot);
    std::string bytes;
    if (data != nullptr && length > 0) bytes.assign(static_cast<const char*>(data), size_t(length));
    // The length is kept as received, even when it is negative or there is no data and bytes stays
    // empty.
    recorder->messages.emplace_back(number, length, bytes);
    return recorder->forward ? kit_forward_message(number, data, length, device) : recorder->result;
}

template <const char* Name, auto Slot>
void set_slot(device_procs& procs) {
    using Proc = std::remove_reference_t<decltype(procs.*Slot)>;
    procs.*Slot = &Recording<Name, Slot, Proc>::call;
}

}  // namespace

Recorder::Recorder(std::string tag_, std::vector<std::string>* log_, bool forward_)
    : tag(std::move(tag_)), log(log_), forward(forward_) {
#define FAKE_SET_SLOT(slot) set_slot<k_##slot, &device_procs::slot>(procs);
    FAKE_SLOTS(FAKE_SET_SLOT)
#undef FAKE_SET_SLOT
    procs.user = record_user;
}

int Recorder::Install(kit_chain* chain, kit_device** out) { return kit_install(chain, &procs, this, out); }

}  // namespace fake_kit
