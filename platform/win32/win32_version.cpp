/*
 * Finds the version block inside an ELF binary and answers queries on it. LocateBlock opens the
 * file, picks the 32- or 64-bit FindSection to get the section's place, then checks the block's
 * header and narrows the size to the block's own total. The size and copy functions each run that
 * search afresh, so no state is kept between calls. A caller asks for the size, provides a buffer,
 * has it filled, and then queries the buffer without touching the file again.
 */
#include "platform/win32/win32_version.h"

#include <elf.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/win32/win32_versionblock.h"

namespace {

namespace vb = win32_versionblock;

// Starts at the last byte, the most significant one: 2C 01 gives 0x01, then 0x012C, which is 300.
// More than 4 bytes would not fit the result.
std::uint32_t ReadLittleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Where the block lies in the file, or the Win32 error that explains why it cannot be found.
struct BlockPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    // 0 means that the block was found and that offset and size are valid.
    DWORD error = 0;
};

class FileReader {
  public:
    explicit FileReader(const char* path) : m_in(path, std::ios::binary) {
        if (m_in) {
            m_in.seekg(0, std::ios::end);
            m_size = static_cast<std::uint64_t>(m_in.tellg());
        }
    }
    bool IsOpen() const { return static_cast<bool>(m_in); }
    std::uint64_t Size() const { return m_size; }

    // Reads exactly count bytes at offset, refusing anything past the end of the file.
    bool Read(std::uint64_t offset, void* out, std::uint64_t count) {
        // Subtracting after the first test avoids the overflow that offset + count could have with
        // values from a damaged file.
        if (offset > m_size || count > m_size - offset) return false;
        // An earlier failed read leaves error bits set, and the seek would fail with them.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<bool>(m_in);
    }

  private:
    std::ifstream m_in;
    std::uint64_t m_size = 0;
};

// Finds the version section through the section headers of a 32- or 64-bit ELF file.
template <typename Ehdr, typename Shdr>
BlockPlace FindSection(FileReader& file) {
    BlockPlace none{0, 0, ERROR_RESOURCE_TYPE_NOT_FOUND};
    Ehdr header;
    if (!file.Read(0, &header, sizeof header) || header.e_shentsize != sizeof(Shdr)) return none;
    // Both fields have only 16 bits, so 0 here and SHN_XINDEX in the next one point to the first
    // section header for the real values.
    std::uint64_t count = header.e_shnum;
    std::uint64_t names = header.e_shstrndx;
    Shdr first;
    if (header.e_shoff == 0 || !file.Read(header.e_shoff, &first, sizeof first)) return none;
    // Files with very many sections keep the real counts in the first section header.
    if (count == 0) count = first.sh_size;
    if (names == SHN_XINDEX) names = first.sh_link;
    // Bounding count by the file size also limits the loop below and keeps i * sizeof(Shdr) from
    // overflowing.
    if (names >= count || count > file.Size() / sizeof(Shdr)) return none;

    Shdr nameTable;
    if (!file.Read(header.e_shoff + names * sizeof(Shdr), &nameTable, sizeof nameTable)) return none;
    // Comparing the NUL as well keeps a longer name that merely starts like this one from
    // matching.
    const std::size_t wanted = sizeof vb::kSectionName;  // with its NUL
    // Entry 0 is reserved by ELF and never names a real section.
    for (std::uint64_t i = 1; i < count; ++i) {
        Shdr section;
        if (!file.Read(header.e_shoff + i * sizeof(Shdr), &section, sizeof section)) return none;
        // A SHT_NOBITS section has no bytes in the file. The name offset is tested first, so the
        // subtraction cannot wrap, and a name with too little room left cannot match.
        if (section.sh_type == SHT_NOBITS || section.sh_name >= nameTable.sh_size ||
            nameTable.sh_size - section.sh_name < wanted)
            continue;
        char name[sizeof vb::kSectionName];
        if (!file.Read(nameTable.sh_offset + section.sh_name, name, wanted)) return none;
        if (std::memcmp(name, vb::kSectionName, wanted) == 0) return {section.sh_offset, section.sh_size, 0};
    }
    return none;
}

BlockPlace LocateBlock(const char* path) {
    if (!path || !*path) return {0, 0, ERROR_PATH_NOT_FOUND};
    FileReader file(path);
    if (!file.IsOpen()) {
        // errno still comes from the failed open, so no other call may be put between the open and
        // these tests.
        if (errno == ENOENT) return {0, 0, ERROR_FILE_NOT_FOUND};
        if (errno == ENOTDIR) return {0, 0, ERROR_PATH_NOT_FOUND};
        return {0, 0, ERROR_ACCESS_DENIED};
    }
    unsigned char ident[EI_NIDENT];
    // FindSection reads the headers into structs without swapping bytes, so a big-endian file is
    // turned away here.
    if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return {0, 0, ERROR_RESOURCE_TYPE_NOT_FOUND};
    BlockPlace place = ident[EI_CLASS] == ELFCLASS64   ? FindSection<Elf64_Ehdr, Elf64_Shdr>(file)
                       : ident[EI_CLASS] == ELFCLASS32 ? FindSection<Elf32_Ehdr, Elf32_Shdr>(file)
                                                       : BlockPlace{0, 0, ERROR_RESOURCE_TYPE_NOT_FOUND};
    if (place.error) return place;
    unsigned char head[vb::kHeaderSize];
    if (place.size < vb::kHeaderSize || !file.Read(place.offset, head, sizeof head) ||
        std::memcmp(head, vb::kMagic, sizeof vb::kMagic) != 0)
        return {0, 0, ERROR_INVALID_DATA};
    // The header read above succeeded, so place.offset lies within the file and the subtraction
    // below cannot wrap.
    const std::uint32_t total = ReadLittleEndian(head + 4, 4);
    // The section header may claim more than the file holds.
    if (total < vb::kHeaderSize || total > place.size || total > vb::kMaxBlockSize ||
        total > file.Size() - place.offset)
        return {0, 0, ERROR_INVALID_DATA};
    // The section may be longer than the block; callers get the block's own length.
    place.size = total;
    return place;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (handle) *handle = 0;
    const BlockPlace place = LocateBlock(fileName);
    if (place.error) {
        SetLastError(place.error);
        return 0;
    }
    // LocateBlock caps the size at kMaxBlockSize, so the cast loses nothing.
    return static_cast<DWORD>(place.size);
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD /*handle*/, DWORD len, LPVOID data) {
    const BlockPlace place = LocateBlock(fileName);
    if (place.error) {
        SetLastError(place.error);
        return FALSE;
    }
    if (!data || len < place.size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    FileReader file(fileName);
    // The file is opened anew and its size taken again, so one that has since become too short
    // fails here.
    if (!file.Read(place.offset, data, place.size)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}

// No buffer length is passed, so the block's own total sets the bounds and the buffer must hold
// that many bytes. The result points into the block and is valid only as long as the block is.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT len) {
    if (!block || !subBlock || !buffer || !len) return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (std::memcmp(bytes, vb::kMagic, sizeof vb::kMagic) != 0) return FALSE;
    const std::size_t total = ReadLittleEndian(bytes + 4, 4);
    if (total > vb::kMaxBlockSize) return FALSE;
    const std::size_t wantedLength = std::strlen(subBlock);
    std::size_t at = vb::kHeaderSize;
    // With a total of 4, total - at wraps to a huge number, and at < total then ends the loop.
    while (total - at >= vb::kEntryHeaderSize && at < total) {
        const std::size_t keyLength = ReadLittleEndian(bytes + at, 2);
        const std::size_t valueLength = ReadLittleEndian(bytes + at + 2, 2);
        const std::size_t key = at + vb::kEntryHeaderSize;
        // For an entry at 8 with a key of 3 and a value of 5 bytes, the key starts at 12, the
        // value at 16 and the next entry at 22.
        const std::size_t value = key + keyLength + 1;
        const std::size_t next = value + valueLength + 1;
        // A damaged entry: nothing behind it can be trusted.
        if (next > total || bytes[value - 1] != 0 || bytes[next - 1] != 0) return FALSE;
        // Equal lengths are required, so a prefix of a key does not match; of duplicate keys the
        // first wins.
        if (keyLength == wantedLength &&
            strncasecmp(reinterpret_cast<const char*>(bytes + key), subBlock, keyLength) == 0) {
            *buffer = const_cast<unsigned char*>(bytes + value);
            *len = valueLength ? static_cast<UINT>(valueLength + 1) : 0;
            return TRUE;
        }
        at = next;
    }
    return FALSE;
}
