/*
 * Decides from its first bytes whether a file holds a ready command stream. CheckPrintFile fills a
 * buffer, and CheckPrintFileBytes walks it command by command, with kCommands giving the length
 * and field test of the letters it knows. The first band command with valid fields passes the
 * file. A byte that starts no command, a field out of range or running out of bytes rejects it,
 * while an input of 1 to 20 bytes passes without a scan.
 */
#include "printers/models/PrintFileValidator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/RegularFile.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr int kMaxDots = 15600;
constexpr int kMaxPackedBytes = 2438400;
constexpr int kMaxGap = 48000;
constexpr int kTableEntries = 15;

int Get16(const uint8_t* at) { return at[0] << 8 | at[1]; }
int Get24(const uint8_t* at) { return at[0] << 16 | at[1] << 8 | at[2]; }

// One tested command: its length and whether its fields are in range; a band command ends the scan.
struct Command {
    uint8_t letter;
    size_t length;
    bool (*passes)(const uint8_t* command);
    bool endsScan;
};

// The fields are big-endian and follow ESC and the letter: 3C F0 is 15600 and passes, 3C F1 does
// not.
bool BandFields(const uint8_t* c) { return Get16(c + 2) <= kMaxDots && Get16(c + 4) <= kMaxDots; }

// Lengths count ESC and the letter, and the tests index from the ESC byte. A wrong length here
// would put the scan out of step with the stream.
const Command kCommands[] = {
    {'0', 6, BandFields, true},
    {'1', 9, [](const uint8_t* c) { return BandFields(c) && Get24(c + 6) <= kMaxPackedBytes; }, true},
    {'2', 3, [](const uint8_t* c) { return c[2] >= 1 && c[2] <= 239; }, false},
    {'4', 4, [](const uint8_t* c) { return Get16(c + 2) <= kMaxGap; }, false},
    {'5', 4, [](const uint8_t*) { return true; }, false},
    {'6', 6, [](const uint8_t* c) { return Get16(c + 2) <= kMaxGap && Get16(c + 4) <= kMaxGap; }, false},
    {'F', 17,
     [](const uint8_t* c) {
         const int width = Get16(c + 2);
         return width >= 1 && width <= kMaxDots && Get16(c + 4) != 0 && c[6] >= 1 && c[7] >= 1 && c[7] <= 8 &&
                c[8] >= 1 && c[8] <= 3;
     },
     false},
    // The table form that the models write; its ids are those of ESC '2'.
    {'o', 19,
     [](const uint8_t* c) {
         if (c[2] > 2 * kTableEntries || c[3] > 2 * kTableEntries) return false;
         for (int i = 4; i < 19; ++i)
             if (c[i] > 239) return false;
         return true;
     },
     false},
    {'O', 17,
     [](const uint8_t* c) {
         for (int i = 2; i < 17; ++i)
             if (c[i] > 31) return false;
         return true;
     },
     false},
};

PrintFileCheck Verdict(PrintFileCheck::Result result, std::string message = {}) { return {result, std::move(message)}; }

}  // namespace

PrintFileCheck CheckPrintFileBytes(const uint8_t* bytes, size_t count) {
    if (count == 0) return Verdict(PrintFileCheck::kRejected);
    if (count <= 20) return Verdict(PrintFileCheck::kPasses);
    size_t at = 0;
    while (at < count) {
        const uint8_t b = bytes[at];
        if (b == 0x00 || b == 0x0A || b == 0x0C || b == 0x0D) {
            ++at;
            continue;
        }
        if (b != ESC) return Verdict(PrintFileCheck::kRejected);
        // A command cut off by the end of the bytes read cannot be judged: no band data came.
        if (at + 1 >= count) break;
        const Command* command = nullptr;
        for (const Command& c : kCommands)
            if (c.letter == bytes[at + 1]) command = &c;
        if (!command) {
            // The length of an unlisted command is unknown, so only ESC and the letter are
            // skipped; bytes after them are judged as if a new command began there.
            at += 2;
            continue;
        }
        // Tested before the fields are read, so that passes stays within count: a 9-byte command
        // at offset 120 of 128 ends the scan.
        if (at + command->length > count) break;
        if (!command->passes(bytes + at)) return Verdict(PrintFileCheck::kRejected);
        if (command->endsScan) return Verdict(PrintFileCheck::kPasses);
        at += command->length;
    }
    return Verdict(PrintFileCheck::kRejected, "Not a print file: no band data in its first 128 bytes");
}

PrintFileCheck CheckPrintFile(const std::string& path) {
    // Only a regular file is read: a pipe would hold the job until a writer comes.
    const int file = OpenRegularFile(path, O_RDONLY);
    if (file < 0) {
        // Copied at once, since building the message may change errno.
        const int error = errno;
        return Verdict(PrintFileCheck::kCannotOpen,
                       "Problem opening input file '" + path +
                           "': " + (error == EINVAL ? "not a regular file" : std::strerror(error)));
    }
    uint8_t bytes[kPrintFileTestBytes];
    size_t count = 0;
    while (count < sizeof bytes) {
        const ssize_t n = read(file, bytes + count, sizeof bytes - count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A failed read drops what came before it, and the empty buffer is then rejected.
            if (n < 0) count = 0;
            break;
        }
        count += static_cast<size_t>(n);
    }
    close(file);
    return CheckPrintFileBytes(bytes, count);
}
