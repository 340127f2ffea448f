#include "riplib/kit/gsbridge/GsPdfRepair.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "riplib/kit/gsbridge/GsHeldFile.h"

namespace gsbridge {

namespace {

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool is_delimiter(char c) { return is_white(c) || std::strchr("()<>[]{}/%", c) != nullptr; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// How far into an object its dictionary is looked at for the catalog's type.
constexpr size_t kDictionaryReach = 64 * 1024;

// The file's bytes (as many as it had when the repair began) copied into the
// copy, which is then mapped for the scan: what is scanned is what the copy
// holds, and the file itself, which the job may change meanwhile, is read
// once from start to end.
class Copied {
  public:
    Copied(int fd, int copy_fd) {
        struct stat info;
        if (!CopyFileBytes(fd, copy_fd) || ::fstat(copy_fd, &info) != 0 || info.st_size <= 0) return;
        const size_t size = size_t(info.st_size);
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, copy_fd, 0);
        if (at == MAP_FAILED) return;
        m_data = static_cast<const char*>(at);
        m_size = size;
    }
    ~Copied() {
        if (m_data != nullptr) ::munmap(const_cast<char*>(m_data), m_size);
    }
    Copied(const Copied&) = delete;
    Copied& operator=(const Copied&) = delete;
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

int RepairPdf(int fd, int copy_fd, std::string* damage) {
    const Copied file(fd, copy_fd);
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
    // The copy holds the file's bytes; the new table and trailer follow them,
    // written as they are made.
    const size_t table = s.size() + 1;
    const long size = objects.rbegin()->first + 1;
    std::string tail = "\nxref\n0 " + std::to_string(size) + "\n";
    bool written = true;
    char row[32];
    for (long n = 0; written && n < size; ++n) {
        const auto found = objects.find(n);
        if (found == objects.end()) tail += n == 0 ? "0000000000 65535 f \n" : "0000000000 00000 f \n";
        else
            tail.append(row, size_t(std::snprintf(row, sizeof row, "%010zu %05d n \n", found->second.offset,
                                                  found->second.generation)));
        if (tail.size() >= (1u << 20)) {
            written = WriteAll(copy_fd, tail);
            tail.clear();
        }
    }
    tail += "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(catalog) + " " +
            std::to_string(objects[catalog].generation) + " R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    if (!written || !WriteAll(copy_fd, tail)) {
        *damage = "its cross-reference table or trailer is damaged, and no repaired copy can be written";
        return -1;
    }
    return 0;
}

}  // namespace gsbridge
