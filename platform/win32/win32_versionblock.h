#pragma once
// Layout of the version block that the build embeds into every binary (tools/versionblock writes
// it, GetFileVersionInfoA reads it back). It stands in for the version resource of a Windows file.
//
//   offset 0  4 bytes   magic "TVB1"
//   offset 4  uint32    total size of the block in bytes, header included (little-endian)
//   offset 8  entries, packed, up to the total size, each:
//             uint16 key length, uint16 value length (little-endian),
//             key bytes, NUL, value bytes, NUL
//
// A key is the full query path of VerQueryValueA, such as "\StringFileInfo\040904E4\FileVersion".
#include <cstddef>
#include <cstdint>

namespace win32_versionblock {

inline constexpr char kSectionName[] = ".tess_version";
inline constexpr char kMagic[4] = {'T', 'V', 'B', '1'};
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kEntryHeaderSize = 4;
// Keeps a damaged file from making the reader allocate without bound.
inline constexpr std::size_t kMaxBlockSize = 1 << 20;

}  // namespace win32_versionblock
