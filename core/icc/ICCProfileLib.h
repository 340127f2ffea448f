#pragma once
#include <boost/noncopyable.hpp>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/icc/ICCProfileInfo.h"
#include "core/icc/Subject.h"

namespace Ostrel {

class EnvPath;

// The application's library of ICC profiles: every profile file it knows, by id, kept from one
// run to the next in "ICCProfiles.prf" in the resource folder. Observers are told of every
// profile added. One thread at a time.
class ICCProfileLib : public Subject, private boost::noncopyable {
  public:
    using Profiles = std::map<int, ICCProfileInfo>;
    using Entry = std::pair<const ICCProfileInfo*, int>;  // the stored record and its id

    static constexpr const char* kFileName = "ICCProfiles.prf";

    // The process's library, made and loaded from its file on the first call. It lives to the
    // end of the process and is never destroyed there: the program saves it at its end.
    static std::shared_ptr<ICCProfileLib> Instance();
    // Saves the process's library at the program's end, when the run made it; nothing is read
    // or written otherwise. 0, or the failure of Save.
    static int SaveInstance();

    ICCProfileLib();
    ~ICCProfileLib() override = default;

    // Reads the library's file; run once, by Instance.
    void Load();
    // Writes the library's file, unless the library is empty or its file could not be read (so
    // nothing listed there is lost). 0, or the option store's failure.
    int Save() const;

    // The profile of that file, added unless the library already holds it (the same path, or
    // the same file by another path). (null, 0) when the file is no readable profile.
    Entry Add(const std::string& path);
    // The profile bytes as a new file of the resource folder's "ICC" folder, added.
    // (null, 0) when they are no profile or cannot be stored.
    Entry Import(const void* data, std::size_t size);

    // The record of id; an empty record for an id never given.
    const ICCProfileInfo& GetProfile(int id) const;
    int GetRevision() const { return m_revision; }
    const Profiles& GetProfiles() const { return m_profiles; }

  private:
    // Marks every stored profile with the description of info, and info too when there was one.
    void MarkDuplicates(ICCProfileInfo& info);
    Entry Store(const ICCProfileInfo& info);

    int m_nextId = 0;
    int m_revision = 0;
    Profiles m_profiles;
    std::map<std::string, int> m_paths;
    std::shared_ptr<EnvPath> m_envPath;
    bool m_loadFailed = false;
};

// Imports the profile bytes into the process's library; the stored file's path, or "" on failure.
std::string ImportICCProfile(const void* data, std::size_t size);

}  // namespace Ostrel
