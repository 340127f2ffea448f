#include "riplib/kit/gsbridge/GsPdfRepair.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

namespace gsbridge {

namespace {

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool is_delimiter(char c) { return is_white(c) || std::strchr("()<>[]{}/%", c) != nullptr; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// How far into an object its dictionary is looked at for the catalog's type.
constexpr size_t kDictionaryReach = 64 * 1024;

// A file's bytes, mapped read-only for the scan.
class Mapped {
  public:
    explicit Mapped(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            void* at = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                m_data = static_cast<const char*>(at);
                m_size = size_t(st.st_size);
            }
        }
        ::close(fd);
    }
    ~Mapped() {
        if (m_data != nullptr) ::munmap(const_cast<char*>(m_data), m_size);
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    std::string_view bytes() const { return {m_data, m_size}; }

  private:
    const char* m_data = nullptr;
    size_t m_size = 0;
};

struct Found {
    size_t offset;
    int generation;
};

// "N G obj" at `at` (a token's start): the object's number and generation, and
// the end of "obj"; false for anything else.
bool object_header(std::string_view s, size_t at, long* number, int* generation, size_t* end) {
    const auto digits = [&](size_t& i, long* value) {
        const size_t start = i;
        long v = 0;
        while (i < s.size() && is_digit(s[i]) && i - start < 10) v = v * 10 + (s[i++] - '0');
        *value = v;
        return i > start && (i >= s.size() || !is_digit(s[i]));
    };
    const auto spaces = [&](size_t& i) {
        const size_t start = i;
        while (i < s.size() && is_white(s[i])) ++i;
        return i > start;
    };
    size_t i = at;
    long gen = 0;
    if (!digits(i, number) || !spaces(i) || !digits(i, &gen) || !spaces(i)) return false;
    if (s.compare(i, 3, "obj") != 0 || (i + 3 < s.size() && !is_delimiter(s[i + 3]))) return false;
    if (gen > 65535) return false;
    *generation = int(gen);
    *end = i + 3;
    return true;
}

// Where the keyword "stream" that opens an object's data stands in its text
// (after its dictionary, before an end of line); npos for none.
size_t stream_keyword(std::string_view body) {
    for (size_t at = body.find("stream"); at != std::string_view::npos; at = body.find("stream", at + 6)) {
        const char before = at > 0 ? body[at - 1] : ' ';
        const char after = at + 6 < body.size() ? body[at + 6] : '\n';
        if ((is_white(before) || before == '>') && (after == '\r' || after == '\n')) return at;
    }
    return std::string_view::npos;
}

// Whether an object's text names itself the document catalog.
bool is_catalog(std::string_view object) {
    for (size_t at = object.find("/Type"); at != std::string_view::npos; at = object.find("/Type", at + 5)) {
        size_t i = at + 5;
        while (i < object.size() && is_white(object[i])) ++i;
        if (object.compare(i, 8, "/Catalog") == 0 && (i + 8 >= object.size() || is_delimiter(object[i + 8])))
            return true;
    }
    return false;
}

}  // namespace

int RepairPdf(const std::string& path, const std::string& copy_path, std::string* damage) {
    const Mapped file(path);
    const std::string_view s = file.bytes();
    if (s.empty()) {
        *damage = "the file is empty or cannot be read";
        return -1;
    }
    if (s.find("/Encrypt") != std::string_view::npos) {
        *damage = "the file is encrypted and its cross-reference table or trailer is damaged";
        return -1;
    }
    // Every object from the start of a token; stream data is passed over, so
    // that bytes inside it never read as objects. A later object of the same
    // number replaces an earlier one, as an update does.
    std::map<long, Found> objects;
    long catalog = -1;
    for (size_t i = 0; i < s.size();) {
        long number;
        int generation;
        size_t end;
        if (is_digit(s[i]) && (i == 0 || is_delimiter(s[i - 1])) && object_header(s, i, &number, &generation, &end)) {
            objects[number] = {i, generation};
            // The object's text: up to its end, or to the file's when it was cut short.
            const size_t close = s.find("endobj", end);
            const std::string_view body = s.substr(end, close == std::string_view::npos ? s.size() - end : close - end);
            const size_t stream = stream_keyword(body);
            // A dictionary's entries come before its data, near its start.
            if (is_catalog(body.substr(0, std::min(stream, kDictionaryReach)))) catalog = number;
            i = end;
            if (stream != std::string_view::npos) {
                const size_t data_end = s.find("endstream", end + stream + 6);
                i = data_end == std::string_view::npos ? s.size() : data_end + 9;
            }
            continue;
        }
        ++i;
    }
    if (objects.empty()) {
        *damage = "no objects can be found in it";
        return -1;
    }
    if (catalog < 0) {
        *damage = "its cross-reference table or trailer is damaged, and no document catalog can be found among its " +
                  std::to_string(objects.size()) + " objects";
        return -1;
    }
    FILE* out = std::fopen(copy_path.c_str(), "wb");
    if (out == nullptr) {
        *damage = "its cross-reference table or trailer is damaged, and no repaired copy can be written";
        return -1;
    }
    bool written = std::fwrite(s.data(), 1, s.size(), out) == s.size();
    const size_t table = s.size() + 1;
    const long size = objects.rbegin()->first + 1;
    written = written && std::fprintf(out, "\nxref\n0 %ld\n", size) > 0;
    for (long n = 0; written && n < size; ++n) {
        const auto found = objects.find(n);
        written = found == objects.end()
                      ? std::fputs(n == 0 ? "0000000000 65535 f \n" : "0000000000 00000 f \n", out) >= 0
                      : std::fprintf(out, "%010zu %05d n \n", found->second.offset, found->second.generation) > 0;
    }
    written = written && std::fprintf(out, "trailer\n<< /Size %ld /Root %ld %d R >>\nstartxref\n%zu\n%%%%EOF\n", size,
                                      catalog, objects[catalog].generation, table) > 0;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        std::remove(copy_path.c_str());
        *damage = "its cross-reference table or trailer is damaged, and no repaired copy can be written";
        return -1;
    }
    return 0;
}

}  // namespace gsbridge
