/*
 * Keeps devices in a singly linked chain, top first, and creates, initialises, finalises and frees
 * its nodes. Installing and both kinds of insertion differ only in the link they hand to
 * link_and_init. A message enters at the current chain or is forwarded from a device.
 * Continuations queued meanwhile run in order once a reply of KIT_REPLY_AGAIN reaches
 * kit_complete_call. The current chain and the queue are process-wide; kit_chain_reset drops both
 * without freeing any device.
 */
#include <new>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/core/kit_core_state.h"

namespace {

kit_chain* g_current = nullptr;

struct Continuation {
    kit_continuation_proc proc;
    void* data;
};
std::vector<Continuation> g_continuations;

kit_device* new_node(const device_procs* procs, void* priv) {
    auto* node = static_cast<kit_device*>(kit_zalloc(sizeof(kit_device)));
    if (node == nullptr) return nullptr;
    node->priv = priv;
    node->procs = procs;
    return node;
}

// Links are made before init so that init may already talk to the devices below.
int link_and_init(kit_chain* chain, kit_device** link, const device_procs* procs, void* priv, kit_device** out) {
    if (out != nullptr) *out = nullptr;
    kit_device* node = new_node(procs, priv);
    if (node == nullptr) return KIT_E_VMerror;
    node->next = *link;
    *link = node;
    int rc = procs->init != nullptr ? procs->init(node) : 0;
    // A non-zero init result undoes the installation: the node is unlinked and freed without a
    // call to fini, so init must release what it had acquired itself.
    if (rc != 0) {
        // Unlink wherever the node is now; init may have installed devices above it.
        for (kit_device** p = &chain->top; *p != nullptr; p = &(*p)->next) {
            if (*p == node) {
                *p = node->next;
                break;
            }
        }
        kit_free(node);
        return rc;
    }
    // Set only on success; on every failure path the caller's pointer stays NULL.
    if (out != nullptr) *out = node;
    return 0;
}

}  // namespace

int kit_install(kit_chain* chain, const device_procs* procs, void* priv, kit_device** out) {
    return link_and_init(chain, &chain->top, procs, priv, out);
}

int kit_insert_after(kit_chain* chain, kit_device* after, const device_procs* procs, void* priv, kit_device** out) {
    for (kit_device* d = chain->top; d != nullptr; d = d->next) {
        if (d == after) return link_and_init(chain, &after->next, procs, priv, out);
    }
    if (out != nullptr) *out = nullptr;
    return KIT_E_rangecheck;
}

int kit_insert_above(kit_chain* chain, kit_device* below, const device_procs* procs, void* priv, kit_device** out) {
    for (kit_device** p = &chain->top; *p != nullptr; p = &(*p)->next) {
        // p is the link that points at `below`, either the chain's top or the next field of the
        // device above, so the new node lands directly over it.
        if (*p == below) return link_and_init(chain, p, procs, priv, out);
    }
    if (out != nullptr) *out = nullptr;
    return KIT_E_rangecheck;
}

int kit_remove(kit_chain* chain, kit_device* device) {
    for (kit_device** p = &chain->top; *p != nullptr; p = &(*p)->next) {
        if (*p != device) continue;
        // A failing fini does not keep the device: it is still unlinked and freed, and the code is
        // only passed back.
        int rc = device->procs->fini != nullptr ? device->procs->fini(device) : 0;
        // fini may have changed the chain; unlink from wherever the device is now.
        for (kit_device** q = &chain->top; *q != nullptr; q = &(*q)->next) {
            if (*q == device) {
                *q = device->next;
                break;
            }
        }
        kit_free(device);
        return rc;
    }
    return KIT_E_rangecheck;
}

void kit_remove_all(kit_chain* chain) {
    while (chain->top != nullptr) kit_remove(chain, chain->top);
}

kit_chain* kit_current_chain() { return g_current; }
void kit_set_current_chain(kit_chain* chain) { g_current = chain; }

int kit_forward_message(uint32_t number, void* data, int length, kit_device* device) {
    return kit_forward(&device_procs::user, device, number, data, length);
}

int kit_send_message(uint32_t number, void* data, int length) {
    // With no current chain a message counts as answered with 0.
    if (g_current == nullptr) return 0;
    return kit_call(&device_procs::user, g_current, number, data, length);
}

int kit_schedule_continuation(kit_continuation_proc proc, void* data) {
    try {
        g_continuations.push_back({proc, data});
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    return 0;
}

int kit_run_continuations() {
    int first = 0;
    // A continuation may schedule another; those run in the same pass.
    for (size_t i = 0; i < g_continuations.size(); ++i) {
        // Copied because the procedure may schedule another continuation, and the vector's growth
        // would invalidate a reference.
        Continuation c = g_continuations[i];
        int rc = c.proc(c.data);
        // Later continuations still run after a failure; results 0, 5, 7 return 5.
        if (first == 0) first = rc;
    }
    g_continuations.clear();
    return first;
}

int kit_complete_call(int reply) { return reply == KIT_REPLY_AGAIN ? kit_run_continuations() : reply; }

void kit_chain_reset() {
    g_current = nullptr;
    g_continuations.clear();
}
