/*
 * Hands out shared resources, sorted by their dynamic class, to holders that must not use the same
 * one at once. Each kind has a list of the free ones and a list of all; Acquire moves a resource
 * from the free list into the holder's m_held, and the release methods move it back. Adding a
 * resource takes the registry's lock exclusively, the other paths take it shared and then lock the
 * one kind they touch. A Lock calls back into its User when it dies, unless Detach has cut that
 * tie.
 */
#include "jobs/PluginResources.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <algorithm>
#include <map>
#include <memory>

namespace {

struct Entry {
    boost::shared_mutex lock;
    PluginResources::Candidates free;  // in the order given back
    PluginResources::Candidates all;   // every one registered, free or held
};

struct KindOrder {
    // One class may have several type_info objects, for instance one per module, so the order
    // comes from before() and not from the addresses.
    bool operator()(const std::type_info* a, const std::type_info* b) const { return a->before(*b); }
};

struct Registry {
    boost::shared_mutex lock;
    // Entries are never removed, so a pointer to one stays valid once the registry lock is dropped.
    std::map<const std::type_info*, std::unique_ptr<Entry>, KindOrder> entries;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Under the registry's lock (shared or exclusive).
Entry* FindEntry(const std::type_info& kind) {
    auto& entries = TheRegistry().entries;
    // Uses find because operator[] would insert a missing kind, which a caller with the shared
    // lock must not do.
    auto it = entries.find(&kind);
    return it == entries.end() ? nullptr : it->second.get();
}

const std::type_info& KindOf(const PluginResources::Resource& resource) { return typeid(resource); }

}  // namespace

void PluginResources::AddResource(ResourcePtr resource) {
    if (!resource) return;
    Registry& registry = TheRegistry();
    // Exclusive, since the lookup below may insert a new kind into the map.
    boost::unique_lock<boost::shared_mutex> registryLock(registry.lock);
    std::unique_ptr<Entry>& entry = registry.entries[&KindOf(*resource)];
    if (!entry) entry = std::make_unique<Entry>();
    boost::unique_lock<boost::shared_mutex> entryLock(entry->lock);
    entry->all.push_back(resource);
    entry->free.push_back(std::move(resource));
}

PluginResources::Lock::~Lock() {
    if (m_owner) m_owner->ReleaseLock(this);
}

PluginResources::User::~User() {
    // Detach first: a copy of a lock that outlives its holder must not call back into it.
    ReleaseAll();
}

bool PluginResources::User::FilterCandidates(Candidates&, const std::type_info&) { return true; }

// The shared pointer takes over the raw one, so it must come from new and have no other owner.
// AddResource ignores a null.
void PluginResources::User::RegisterResource(Resource* resource) { AddResource(ResourcePtr(resource)); }

int PluginResources::User::Acquire(const std::type_info& kind) {
    if (FindHeld(kind)) return 2;
    Registry& registry = TheRegistry();
    boost::shared_lock<boost::shared_mutex> registryLock(registry.lock);
    Entry* entry = FindEntry(kind);
    if (!entry) return 1;
    boost::unique_lock<boost::shared_mutex> entryLock(entry->lock);
    if (entry->free.empty()) return 0;
    // The filter works on a copy and can drop candidates without changing the shared list: with A
    // and B free and A filtered out, B is taken and A stays free. Both locks are held during the
    // filter, so it must not acquire or release resources itself.
    Candidates candidates = entry->free;
    if (!FilterCandidates(candidates, kind) || candidates.empty()) return 0;
    ResourcePtr taken = candidates.front();
    // Recorded as held before it leaves the free list: if the allocation throws, the resource is
    // still free.
    m_held.push_back(boost::shared_ptr<Lock>(new Lock(this, taken)));
    entry->free.remove(taken);
    return 2;
}

bool PluginResources::User::IsAnyRegistered(const std::type_info& kind) {
    Registry& registry = TheRegistry();
    boost::shared_lock<boost::shared_mutex> registryLock(registry.lock);
    Entry* entry = FindEntry(kind);
    if (!entry) return false;
    Candidates every;
    {
        boost::shared_lock<boost::shared_mutex> entryLock(entry->lock);
        // Copied so that the filter runs without the kind's lock; resources held by others count
        // too.
        every = entry->all;
    }
    return FilterCandidates(every, kind) && !every.empty();
}

void PluginResources::User::Release(const std::type_info& kind) {
    Registry& registry = TheRegistry();
    boost::shared_lock<boost::shared_mutex> registryLock(registry.lock);
    Entry* entry = FindEntry(kind);
    if (!entry) return;
    boost::unique_lock<boost::shared_mutex> entryLock(entry->lock);
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (KindOf(*(*it)->GetResource()) == kind) {
            // Detach has to come before the erase, which may destroy the lock: with an owner still
            // set, its destructor would call ReleaseLock while this list is being changed.
            entry->free.push_back((*it)->GetResource());
            (*it)->Detach();
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
}

void PluginResources::User::ReleaseLock(Lock* lock) {
    auto it = std::find_if(m_held.begin(), m_held.end(), [lock](const LockPtr& held) { return held.get() == lock; });
    // A lock that is not in the list gives nothing back, so a resource does not enter the free
    // list twice.
    if (it == m_held.end()) return;
    LockPtr keep = *it;  // the lock may be the last copy: it dies after the lists are settled
    {
        Registry& registry = TheRegistry();
        boost::shared_lock<boost::shared_mutex> registryLock(registry.lock);
        if (Entry* entry = FindEntry(KindOf(*lock->GetResource()))) {
            boost::unique_lock<boost::shared_mutex> entryLock(entry->lock);
            entry->free.push_back(lock->GetResource());
        }
    }
    lock->Detach();
    m_held.erase(it);
}

void PluginResources::User::ReleaseAll() {
    while (!m_held.empty()) {
        const size_t before = m_held.size();
        Release(KindOf(*m_held.front()->GetResource()));
        if (m_held.size() == before) {  // a kind without an entry cannot be given back: just drop it
            m_held.front()->Detach();
            m_held.erase(m_held.begin());
        }
    }
}

const PluginResources::LockPtr& PluginResources::User::FindHeld(const std::type_info& kind) const {
    // Gives the reference something to refer to when nothing is held. A reference to a held lock
    // ends with the next change of m_held, so copy it to keep it.
    static const LockPtr none;
    for (const LockPtr& held : m_held)
        if (KindOf(*held->GetResource()) == kind) return held;
    return none;
}
