#pragma once
#include <string>

namespace tess_test {

// Writes a minimal 64-bit relocatable ELF file whose only section besides the name table is
// sectionName with the given bytes: a stand-in for a binary with a chosen version block.
void WriteElfWithSection(const std::string& path, const std::string& sectionName, const std::string& bytes);

}  // namespace tess_test
