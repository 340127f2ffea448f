#pragma once
// Image samples of a Flate stream, inflated by zlib rather than by Poppler's
// own decoder: an image of ten thousand million samples spends most of its
// time there, and zlib takes a fraction of it. Only a Flate filter without a
// predictor or with a PNG one (what the page writer gives every image it
// compresses) is taken over; every other stream is read through Poppler.
// An inline image's data lies in the page's content stream itself, whose
// reader must go on right after it: its input is read a byte at a time, so
// that nothing past the compressed data is taken from the page.
#include <memory>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <zlib.h>

namespace kitpdf {

// While one lives, zlib's state and window go from one InflateStream to the
// next on its thread (a page of many small Flate images made and let go of
// them for each); without one, each stream makes its own.
class InflaterKeep {
  public:
    InflaterKeep();
    ~InflaterKeep();
    InflaterKeep(const InflaterKeep&) = delete;
    InflaterKeep& operator=(const InflaterKeep&) = delete;

  private:
    friend class InflateStream;
    InflaterKeep* m_outer;  // the thread's keep before this one
    z_stream* m_spare = nullptr;
};

class InflateStream : public Stream {
  public:
    // `flate` is a Flate stream of Poppler's that Takes, with its PNG
    // predictor's bytes a pixel and a row (0 bytes a row: none); its input
    // is read.
    InflateStream(Stream* flate, size_t pixel, size_t row_bytes);
    ~InflateStream() override;
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // Whether `str` is a stream this one can stand for.
    static bool Takes(Stream* str);

    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    void close() override { m_source->close(); }
    int getChar() override;
    int lookChar() override;
    bool isBinary(bool) const override { return true; }
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override;
    int getUnfilteredChar() override { return m_source->getUnfilteredChar(); }
    void unfilteredReset() override { m_source->unfilteredReset(); }
    Goffset getPos() override { return m_source->getPos(); }
    void setPos(Goffset, int) override {}
    BaseStream* getBaseStream() override { return m_source->getBaseStream(); }
    Stream* getUndecodedStream() override { return m_source->getUndecodedStream(); }
    Dict* getDict() override { return m_flate->getDict(); }
    Object* getDictObject() override { return m_flate->getDictObject(); }
    Stream* getNextStream() const override { return m_source; }

  private:
    // zlib's state set up for new data in m_z; false where it cannot be.
    bool Ready();
    // Inflates up to n bytes into `out`; the bytes that came.
    size_t Inflate(unsigned char* out, size_t n);
    // The next row of a PNG predictor's data into m_row; false when none came.
    bool NextRow();

    Stream* m_flate;          // borrowed
    Stream* m_source;         // its input, borrowed
    z_stream* m_z = nullptr;  // owned; the keep's spare once the stream is let go of
    bool m_ended = false;     // the data ended, or is broken: nothing more comes
    // As many bytes as are read from m_source at a time.
    std::vector<unsigned char> m_in;
    int m_look = -1;  // a byte lookChar read ahead, or -1
    // A PNG predictor: the bytes of a pixel (at least one) and of a row, 0
    // without one; the row before and the current one, each after as many
    // bytes of zeros as a pixel has (the samples left of the first); the
    // current row's tag and filtered bytes and the next of its bytes to give.
    size_t m_pixel = 0, m_row_bytes = 0;
    std::vector<unsigned char> m_prior, m_row, m_filtered;
    size_t m_pos = 0;
};

// The stream to read an image's samples from: `str`, or zlib over its input
// (held in `holder` for the call).
Stream* inflated(Stream* str, std::unique_ptr<InflateStream>& holder);

}  // namespace kitpdf
