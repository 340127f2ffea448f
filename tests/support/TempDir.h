#pragma once
#include <string>

namespace tess_test {

// A fresh folder under the temporary folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    // The same under the folder base.
    explicit TempDir(const std::string& base);

    // $TMPDIR, else /tmp.
    static std::string DefaultBase();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

  private:
    std::string m_path;
};

}  // namespace tess_test
