#pragma once
// A PDF file read through a descriptor the caller holds open, for Poppler's
// parser. Poppler's own file stream reads 256 bytes at a time, a system call
// each: the content of a page of 54 tigers took twenty thousand of them. This
// one reads a run of the file that grows as it is read in order (from 4 KiB to
// 64 KiB), so an object fetched from here and there reads little and a
// content stream read through reads in large pieces, in bounded memory.
#include <memory>

#include <poppler/Object.h>
#include <poppler/Stream.h>

class PDFDoc;

namespace kitpdfread {

class DescriptorStream : public BaseStream {
  public:
    // `fd` stays the caller's, open while the stream and the streams made from
    // it are read; `file_size` is its size. The stream is the file's bytes from
    // `start`, `length` of them when `limited`.
    DescriptorStream(int fd, Goffset file_size, Goffset start, bool limited, Goffset length, Object&& dict);
    ~DescriptorStream() override;
    DescriptorStream(const DescriptorStream&) = delete;
    DescriptorStream& operator=(const DescriptorStream&) = delete;

    BaseStream* copy() override;
    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override;
    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    void close() override;
    int getChar() override { return (m_next >= m_end && !Fill()) ? EOF : (*m_next++ & 0xff); }
    int lookChar() override { return (m_next >= m_end && !Fill()) ? EOF : (*m_next & 0xff); }
    Goffset getPos() override { return m_buffer_pos + (m_next - m_buffer.get()); }
    // dir < 0: `pos` bytes before the end of the file.
    void setPos(Goffset pos, int dir = 0) override;
    Goffset getStart() override { return m_start; }
    void moveStart(Goffset delta) override;
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

  private:
    bool hasGetChars() override { return true; }
    int getChars(int n, unsigned char* out) override;
    // Reads the next run; false at the end of the stream or on a read error.
    bool Fill();
    // Forgets the buffer, the next read at `pos` starting small again.
    void Restart(Goffset pos);

    int m_fd;
    Goffset m_file_size;
    Goffset m_start;
    bool m_limited;
    Goffset m_offset;      // where the next run is read from
    Goffset m_buffer_pos;  // the file offset of the buffer's first byte
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity = 0;  // of m_buffer
    size_t m_run;           // bytes the next run reads
    char* m_next = nullptr;
    char* m_end = nullptr;
    Goffset m_saved_offset = 0;  // where a reset found the stream, for the close after it
    bool m_saved = false;
};

// A document read through `fd` (the caller's, open as long as the document);
// NULL when it is no plain file. The document may still not be isOk().
std::unique_ptr<PDFDoc> OpenHeldPdf(int fd);

}  // namespace kitpdfread
