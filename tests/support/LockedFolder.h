#pragma once
#include <string>

namespace tess_test {

// A folder whose entries nobody can add, remove or rename while the object lives, a privileged
// user included: immutable for root, without write permission for anyone else. The folder is
// given back as it was when the object goes (or Unlock is called).
class LockedFolder {
  public:
    explicit LockedFolder(std::string path);
    ~LockedFolder() { Unlock(); }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // False when the system let neither be done (a test then has nothing to test).
    bool IsLocked() const { return m_locked; }
    void Unlock();

  private:
    std::string m_path;
    bool m_locked = false;
    bool m_immutable = false;
    unsigned m_mode = 0;
};

}  // namespace tess_test
