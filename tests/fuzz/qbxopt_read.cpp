// Option files come from the resource folder, hot folders and saved
// configurations. Whatever the bytes, reading must not crash or leak, and what
// was read must write out and read back with the same values.
#include "core/options/qbxopt.h"
#include "tests/fuzz/qbxopt_fuzz_options.h"

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One temporary file for the whole run: qbxopt_read takes a path.
const std::string& InputPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/qbxopt_read_XXXXXX";
        int fd = mkstemp(name.data());
        if (fd < 0) std::abort();
        close(fd);
        return name;
    }();
    return path;
}

std::string Written(QBXopt_db* db) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    if (!out || qbxopt_write(db, out, 0) != 0) std::abort();
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();

    QBXopt_db* db = qbxopt_initialize(qbxopt_fuzz::kOptions, QBXOPT_KEEP_COMMENTS);
    if (!db) std::abort();
    int firstBadLine = qbxopt_read(db, InputPath().c_str());
    qbxopt_fuzz::ExerciseWriters(db);

    std::string text = Written(db);
    QBXopt_db* back = qbxopt_initialize(qbxopt_fuzz::kOptions, QBXOPT_KEEP_COMMENTS);
    FILE* in = fmemopen(text.data(), text.size(), "r");
    if (!back || (in && qbxopt_readfp(back, in) != 0)) std::abort();
    if (in) std::fclose(in);
    qbxopt_fuzz::ExpectSameValues(db, back);
    qbxopt_free(back);

    // qbxopt_init reports every refused text on the standard error stream; texts
    // that read cleanly keep the log small.
    if (firstBadLine == 0) {
        std::string whole(reinterpret_cast<const char*>(data), size);
        qbxopt_free(qbxopt_init(whole.c_str(), QBXOPT_CLOSED));
    }
    qbxopt_free(db);
    return 0;
}
