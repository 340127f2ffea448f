#pragma once
#include <boost/shared_ptr.hpp>

#include <list>
#include <typeinfo>
#include <vector>

// The process-wide registry of exclusive resources: the RIP (one interpreter per process) and
// each printer. A resource's dynamic class is its kind. Holders take a free resource of a kind
// without ever blocking and give it back later; a job that gets nothing retries later.
// Locks nest in one order: the registry's lock, then the lock of one kind.
class PluginResources {
  public:
    class Resource {
      public:
        virtual ~Resource() = default;
        // The order of the two objects' addresses.
        virtual bool Less(const Resource& other) const { return this < &other; }
    };
    using ResourcePtr = boost::shared_ptr<Resource>;
    using Candidates = std::list<ResourcePtr>;

    class User;

    // One held resource. Copies may outlive the holder's list (a printer model keeps one while it
    // prints); the last copy that still has an owner gives the resource back.
    class Lock {
      public:
        Lock(User* owner, ResourcePtr resource) : m_owner(owner), m_resource(std::move(resource)) {}
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        User* GetOwner() const { return m_owner; }
        const ResourcePtr& GetResource() const { return m_resource; }
        // Forgets the owner, so that destruction gives nothing back a second time.
        void Detach() { m_owner = nullptr; }

      private:
        User* m_owner;
        ResourcePtr m_resource;
    };
    using LockPtr = boost::shared_ptr<Lock>;

    // A holder of resources. Touched only by the thread that runs its owner's code at the moment.
    class User {
      public:
        User() = default;
        // Gives every held resource back.
        virtual ~User();
        User(const User&) = delete;
        User& operator=(const User&) = delete;

        // Narrows the free resources offered to this holder; true to take the first that remains.
        // The base keeps them all.
        virtual bool FilterCandidates(Candidates& candidates, const std::type_info& kind);

        // Takes ownership of a new resource and makes it free for every holder.
        void RegisterResource(Resource* resource);
        // 2 held (already, or taken now), 0 nothing free passed the filter, 1 no resource of the
        // kind was ever registered. Never waits.
        int Acquire(const std::type_info& kind);
        // Whether any resource of the kind that passes the filter was registered, free or held:
        // false when waiting for one would be for ever.
        bool IsAnyRegistered(const std::type_info& kind);
        // Gives back every held resource of the kind, each to the end of its free list.
        void Release(const std::type_info& kind);
        void ReleaseLock(Lock* lock);
        void ReleaseAll();
        // The held lock of the kind, or an empty pointer.
        const LockPtr& FindHeld(const std::type_info& kind) const;

        const std::vector<LockPtr>& GetHeld() const { return m_held; }

      private:
        std::vector<LockPtr> m_held;
    };

    static void AddResource(ResourcePtr resource);
};
