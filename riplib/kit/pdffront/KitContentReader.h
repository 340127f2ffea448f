#pragma once
// The content stream of a distilled page, read by a reader fitted to what the
// kit's page writer writes for paths and device colours: numbers and the
// path, painting, clipping, line, device-colour and save/restore operators,
// one token after another. A page of a million small fills spent most of its
// host time in Poppler's general lexer and parser (an object allocated and
// freed for every number and operator, each operator looked up by name).
//
// The reader makes the same calls on the output device, in the same order and
// with the same graphics state, as Poppler's content interpreter does for
// those operators, so the plates are the same. A page with anything else
// (text, images, named resources, annotations, a number or operator written
// otherwise, default colour spaces in its resources) is read whole by
// Poppler, as every page was before; so is every page when the environment
// variable KELV_CONTENT_READER is "poppler", which compares the two.
#include <cstddef>

class KitOutputDev;
class PDFDoc;

namespace kitpdf {

enum class ContentRoute { Fitted, Poppler };

// The stream is read through once to see whether the reader takes it; what
// it read is kept for running it, up to this many bytes (8 a number), past
// which the stream is read a second time, a few pieces ahead of the run on a
// thread of its own.
constexpr size_t kKeptOperatorBytes = size_t(8) << 20;

// Displays page 1 of `document` on `out` as PDFDoc::displayPage does at 72
// dpi, unrotated, on the media box, for printing; `abort_check` is polled
// while the page is read. Which reader read it.
ContentRoute display_page(PDFDoc& document, KitOutputDev& out, bool (*abort_check)(void*),
                          size_t kept_bytes = kKeptOperatorBytes);

}  // namespace kitpdf
