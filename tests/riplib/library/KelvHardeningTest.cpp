// The library and its interpreter process are built hardened as Debian builds
// its packages: full RELRO, immediate binding, the stack protector and, where
// the optimiser runs, fortified libc calls.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_sanitizer.h"

namespace {

struct ElfFacts {
    bool relro = false;
    bool bindNow = false;
    bool stackProtector = false;
    bool fortified = false;
};

ElfFacts Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ElfFacts facts;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return facts;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* segments = reinterpret_cast<const Elf64_Phdr*>(bytes.data() + header->e_phoff);
    for (int i = 0; i < header->e_phnum; ++i) {
        if (segments[i].p_type == PT_GNU_RELRO) facts.relro = true;
        if (segments[i].p_type != PT_DYNAMIC) continue;
        const auto* entry = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + segments[i].p_offset);
        for (; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_BIND_NOW || (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_BIND_NOW)) ||
                (entry->d_tag == DT_FLAGS_1 && (entry->d_un.d_val & DF_1_NOW)))
                facts.bindNow = true;
        }
    }
    // The imported names tell the rest: the protector's failure handler and the
    // checking variants of the string and memory calls.
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const char* names = bytes.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        for (size_t s = 0; s < sections[i].sh_size / sizeof(Elf64_Sym); ++s) {
            const std::string name = names + symbols[s].st_name;
            if (name == "__stack_chk_fail") facts.stackProtector = true;
            if (name.size() > 6 && name.compare(0, 2, "__") == 0 && name.compare(name.size() - 4, 4, "_chk") == 0 &&
                name != "__stack_chk_fail")
                facts.fortified = true;
        }
    }
    return facts;
}

TEST(KelvHardening, LibraryAndInterpreterAreBuiltHardened) {
    for (const char* path : {KELV3NT_PATH, KELV3NT_GS_PATH}) {
        SCOPED_TRACE(path);
        const ElfFacts facts = Read(path);
        EXPECT_TRUE(facts.relro);
        EXPECT_TRUE(facts.bindNow);
        EXPECT_TRUE(facts.stackProtector);
    }
#if defined(__OPTIMIZE__) && !defined(TESS_ADDRESS_SANITIZER)
    // The interpreter process only starts Ghostscript and calls no checked libc function; the
    // library does.
    EXPECT_TRUE(Read(KELV3NT_PATH).fortified);
#endif
}

}  // namespace
