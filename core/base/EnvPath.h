#pragma once
#include <memory>
#include <string>

namespace Ostrel {

// Paths written into settings files start with a token in place of two well-known folders,
// so that the settings stay valid when those folders move: "%WinDir%" for the Windows folder
// and "%__LumetraResDir__%" for the resource folder. Any other token between two '%' is read
// from the environment when the path is expanded.
class EnvPath {
  public:
    // The process-wide instance, made on first use; a new reference each call.
    static std::shared_ptr<EnvPath> Instance();

    // With the system's folders, read once: the resource folder and the Windows folder.
    EnvPath();
    // With the given folders; trailing separators are cut and an empty folder never matches.
    EnvPath(const std::string& resourceFolder, const std::string& windowsFolder);

    // Rewrites a path inside one of the folders into its stored form, in place: a folder
    // matches only as a whole (up to a separator or the end), so every stored path expands
    // back to the path it came from. Always true.
    bool Collapse(std::string& path) const;
    // Rewrites a stored path into a real one, in place. False, path unchanged, when the
    // token's folder does not exist; true otherwise, also when there was nothing to expand.
    bool Expand(std::string& path) const;

  private:
    struct Impl;
    std::shared_ptr<const Impl> m_impl;
};

}  // namespace Ostrel
