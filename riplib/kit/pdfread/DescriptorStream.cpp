/*
 * Serves Poppler's parser the bytes of an open file through a buffer refilled with positioned
 * reads. OpenHeldPdf wraps a descriptor in a stream over the whole file, and the streams made from
 * it share that descriptor but keep their own buffer and position. Reads drain the buffer and call
 * Fill when it is empty; every seek goes through Restart, which keeps m_offset and m_buffer_pos
 * equal whenever the buffer is empty.
 */
#include "riplib/kit/pdfread/DescriptorStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <poppler/PDFDoc.h>

namespace kitpdfread {

namespace {
constexpr size_t kFirstRun = size_t(4) << 10;
constexpr size_t kLargestRun = size_t(64) << 10;
}  // namespace

DescriptorStream::DescriptorStream(int fd, Goffset file_size, Goffset start, bool limited, Goffset length,
                                   Object&& dict)
    : BaseStream(std::move(dict), length),
      m_fd(fd),
      m_file_size(file_size),
      m_start(start),
      m_limited(limited),
      m_offset(start),
      m_buffer_pos(start),
      m_run(kFirstRun) {}

DescriptorStream::~DescriptorStream() = default;

// The copy begins at m_start with an empty buffer, not at this stream's current position.
BaseStream* DescriptorStream::copy() {
    return new DescriptorStream(m_fd, m_file_size, m_start, m_limited, length, dict.copy());
}

Stream* DescriptorStream::makeSubStream(Goffset start, bool limited, Goffset sub_length, Object&& sub_dict) {
    return new DescriptorStream(m_fd, m_file_size, start, limited, sub_length, std::move(sub_dict));
}

void DescriptorStream::Restart(Goffset pos) {
    m_offset = m_buffer_pos = pos;
    m_next = m_end = m_buffer.get();
    m_run = kFirstRun;
}

// A reset reads from the start again; the close after it puts back where the
// stream was, so a reader of the whole file can read an object in between.
void DescriptorStream::reset() {
    // Taken before Restart overwrites the position; a second reset without a close replaces the
    // saved offset.
    m_saved_offset = getPos();
    m_saved = true;
    Restart(m_start);
}

void DescriptorStream::close() {
    if (!m_saved) return;
    m_saved = false;
    Restart(m_saved_offset);
}

void DescriptorStream::setPos(Goffset pos, int dir) {
    // A distance longer than the file is cut to its size, so 1024 back in a 1000-byte file lands
    // on 0.
    if (dir < 0) pos = m_file_size - std::min(pos, m_file_size);
    Restart(pos);
}

void DescriptorStream::moveStart(Goffset delta) {
    m_start += delta;
    Restart(m_start);
}

bool DescriptorStream::Fill() {
    // Steps past the run just used up, so it must come before the pointers are reset or the buffer
    // replaced.
    m_buffer_pos += m_end - m_buffer.get();
    size_t want = m_run;
    if (m_limited) {
        const Goffset end = m_start + length;
        if (m_buffer_pos >= end) {
            m_next = m_end = m_buffer.get();
            return false;
        }
        // With start 1000 and length 5000, the first run takes 4096 bytes and the second only the
        // remaining 904.
        want = size_t(std::min<Goffset>(Goffset(want), end - m_buffer_pos));
    }
    if (m_capacity < want) {
        m_buffer.reset(new char[want]);
        m_capacity = want;
    }
    m_next = m_end = m_buffer.get();
    // The buffer holds the bytes from m_buffer_pos, which a seek made the next offset.
    ssize_t got;
    do {
        // pread leaves the descriptor's own file position alone, so streams sharing it do not
        // disturb each other.
        got = ::pread(m_fd, m_buffer.get(), want, off_t(m_offset));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    m_offset += got;
    m_end = m_buffer.get() + got;
    m_run = std::min(m_run * 2, kLargestRun);
    return true;
}

int DescriptorStream::getChars(int n, unsigned char* out) {
    int done = 0;
    while (done < n) {
        if (m_next >= m_end && !Fill()) break;
        const int m = int(std::min<ptrdiff_t>(m_end - m_next, n - done));
        std::memcpy(out + done, m_next, size_t(m));
        m_next += m;
        done += m;
    }
    // Less than n only when Fill met the end or a read error.
    return done;
}

std::unique_ptr<PDFDoc> OpenHeldPdf(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    const Goffset size = Goffset(info.st_size);
    // The document deletes its stream; the descriptor stays the caller's.
    return std::make_unique<PDFDoc>(new DescriptorStream(fd, size, 0, false, size, Object(objNull)));
}

}  // namespace kitpdfread
