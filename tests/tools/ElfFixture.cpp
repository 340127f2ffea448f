/*
 * Builds a small ELF image in memory and writes it in one go. The offsets are worked out first,
 * because the file header and the section records refer to them; the pieces are then appended in
 * the same order, so a change to the layout has to be made in both places.
 */
#include "tests/tools/ElfFixture.h"

#include <elf.h>

#include <cstring>

#include "tests/support/FileBytes.h"

namespace tess_test {

void WriteElfWithSection(const std::string& path, const std::string& sectionName, const std::string& bytes) {
    // The explicit length 11 keeps the NULs: offset 0 is the empty name, 1 is .shstrtab and 11 is
    // sectionName.
    const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
    const std::size_t namesOffset = sizeof(Elf64_Ehdr);
    const std::size_t dataOffset = namesOffset + names.size();
    // Rounded up to a multiple of 8 for the section headers: 101 becomes 104.
    const std::size_t headersOffset = (dataOffset + bytes.size() + 7) & ~std::size_t{7};

    Elf64_Ehdr header = {};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_REL;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_shoff = headersOffset;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;

    // Entry 0 stays zeroed, as ELF reserves it.
    Elf64_Shdr sections[3] = {};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesOffset;
    sections[1].sh_size = names.size();
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = dataOffset;
    sections[2].sh_size = bytes.size();

    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file += names;
    file += bytes;
    file.resize(headersOffset, '\0');
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    WriteFileBytes(path, file);
}

}  // namespace tess_test
