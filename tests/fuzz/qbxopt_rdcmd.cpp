// Command strings arrive with ripped raster files and in alias texts. Whatever
// the text, reading must not crash or leak, and the options it set must write
// out and read back with the same values.
#include "core/options/qbxopt.h"
#include "tests/fuzz/qbxopt_fuzz_options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the boolean style, the rest is the command string.
    static const uint32_t kStyles[] = {0, QBXOPT_BOOL_DIGITS, QBXOPT_SWITCHES};
    uint32_t style = kStyles[data[0] % 3];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    QBXopt_db* db = qbxopt_initialize(qbxopt_fuzz::kOptions, 0);
    if (!db) std::abort();
    qbxopt_rdcmd(db, text.c_str(), style);
    qbxopt_fuzz::ExerciseWriters(db);

    char* written = qbxopt_mkcmd(db, 0);
    QBXopt_db* back = qbxopt_initialize(qbxopt_fuzz::kOptions, 0);
    if (!written || !back || qbxopt_rdcmd(back, written, 0) != 0) std::abort();
    qbxopt_fuzz::ExpectSameValues(db, back);
    qbxopt_xfree(written);
    qbxopt_free(back);

    // The same text as an argument vector split at blanks.
    std::vector<std::string> words{"prog"};
    for (size_t start = 0; start <= text.size();) {
        size_t blank = text.find(' ', start);
        std::string word = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!word.empty()) words.push_back(word);
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    qbxopt_parseargs(db, int(words.size()), argv.data(), 0);
    qbxopt_free(db);
    return 0;
}
