#include "riplib/kit/pdffront/KitInflateStream.h"

#include <climits>
#include <cstring>

#include <poppler/Dict.h>

#include "riplib/kit/pdffront/KitPdfConvert.h"

namespace kitpdf {

namespace {

constexpr size_t kInput = 64 * 1024;

bool is_flate_name(const Object& name) { return name.isName("FlateDecode") || name.isName("Fl"); }

// A filter's decode parameters that ask for no predictor.
bool plain_parameters(const Object& parameters) {
    if (parameters.isNull()) return true;
    if (!parameters.isDict()) return false;
    const Object predictor = parameters.dictLookup("Predictor");
    return predictor.isNull() || (predictor.isInt() && predictor.getInt() <= 1);
}

}  // namespace

bool InflateStream::Takes(Stream* str) {
    if (str == nullptr || str->getKind() != strFlate || str->getNextStream() == nullptr) return false;
    Dict* dict = str->getDict();
    if (dict == nullptr) return false;
    // The outermost filter is the last one named; its parameters go with it.
    const Object filter = dict_entry(dict, "Filter", "F");
    const Object parameters = dict_entry(dict, "DecodeParms", "DP");
    if (filter.isName()) return is_flate_name(filter) && plain_parameters(parameters);
    if (!filter.isArray() || filter.arrayGetLength() < 1) return false;
    const int last = filter.arrayGetLength() - 1;
    if (!is_flate_name(filter.arrayGet(last))) return false;
    if (parameters.isNull()) return true;
    return parameters.isArray() && parameters.arrayGetLength() > last && plain_parameters(parameters.arrayGet(last));
}

InflateStream::InflateStream(Stream* flate) : m_flate(flate), m_source(flate->getNextStream()), m_in(kInput) {}

InflateStream::~InflateStream() {
    if (m_ready) inflateEnd(&m_z);
}

void InflateStream::reset() {
    m_source->reset();
    if (m_ready) inflateEnd(&m_z);
    m_z = z_stream{};
    m_ready = inflateInit(&m_z) == Z_OK;
    m_ended = !m_ready;
    m_look = -1;
}

int InflateStream::getChars(int nChars, unsigned char* buffer) {
    int done = 0;
    if (nChars > 0 && m_look >= 0) {
        buffer[done++] = static_cast<unsigned char>(m_look);
        m_look = -1;
    }
    m_z.next_out = buffer + done;
    m_z.avail_out = unsigned(nChars - done);
    while (m_z.avail_out > 0 && !m_ended) {
        if (m_z.avail_in == 0) {
            const int got = m_source->doGetChars(int(m_in.size()), m_in.data());
            if (got <= 0) break;  // the data ends before the stream does: what came stands
            m_z.next_in = m_in.data();
            m_z.avail_in = unsigned(got);
        }
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        // Broken data ends the samples where it breaks, as Poppler's reader does.
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) m_ended = true;
    }
    return nChars - int(m_z.avail_out);
}

int InflateStream::getChar() {
    unsigned char c;
    return getChars(1, &c) == 1 ? c : EOF;
}

int InflateStream::lookChar() {
    if (m_look < 0) {
        unsigned char c;
        if (getChars(1, &c) == 1) m_look = c;
    }
    return m_look < 0 ? EOF : m_look;
}

Stream* inflated(Stream* str, std::unique_ptr<InflateStream>& holder) {
    if (!InflateStream::Takes(str)) return str;
    holder = std::make_unique<InflateStream>(str);
    return holder.get();
}

}  // namespace kitpdf
