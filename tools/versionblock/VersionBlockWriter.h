#pragma once
// Builds the version block of a binary and the C source that puts it into the binary's own
// ELF section (layout: platform/win32/win32_versionblock.h).
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace versionblock {

// A string value under one language and code-page table, such as {"FileVersion", "5.40.0.0"}.
using VersionValue = std::pair<std::string, std::string>;

// The block bytes: every value under "\StringFileInfo\<table>\<name>" (table: eight hex digits,
// language then code page, such as "040904E4"). Throws std::invalid_argument for a bad table,
// an empty or over-long name or value, or a block that would exceed the reader's limit.
std::string EncodeVersionBlock(const std::string& table, const std::vector<VersionValue>& values);

// A C translation unit that assembles the block into its own non-loaded ELF section.
std::string VersionBlockSource(const std::string& block);

// "Name=Value" as given on the tool's command line; throws std::invalid_argument without '='.
VersionValue ParseVersionValue(const std::string& argument);

}  // namespace versionblock
