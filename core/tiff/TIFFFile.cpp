// TIFFFile: the handle, its opening and closing, and the messages libtiff raises for it.
#include "core/tiff/TIFFFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>

#include "core/base/RegularFile.h"
#include "core/base/Utf8Text.h"

namespace Ostrel {

namespace {

// Messages are kept as short texts, as the file's owners show them in one line each.
constexpr std::size_t kMessageSize = 128;

// Where the messages of one TIFFFile's handles go. The handles can outlive the file (callers
// keep copies of GetTIFF), so each handle holds the route, and the file withdraws from it when
// it goes; a message that arrives later is dropped.
struct MessageRoute {
    std::recursive_mutex lock;  // a callback may raise another message for the same handle
    TIFFFile* file = nullptr;
};

enum class MessageKind { Error, Warning };

// The handler libtiff calls for a handle opened by TIFFFile::Open (and for the open itself).
// Returning 1 keeps the message away from libtiff's process-wide handlers.
template <MessageKind kind>
int RouteMessage(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* route = static_cast<MessageRoute*>(userData);
    std::lock_guard<std::recursive_mutex> hold(route->lock);
    if (route->file) {
        if (kind == MessageKind::Error) route->file->Error(module, format, args);
        else route->file->Warning(module, format, args);
    }
    return 1;
}

std::string FormatMessage(const char* format, va_list args) {
    char text[kMessageSize] = {};
    const int length = std::vsnprintf(text, sizeof text, format ? format : "", args);
    if (length < 0) return {};
    const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1);
    return std::string(text, Utf8CutLength(text, kept));
}

// To the owner's callback when it gave one, else into the list; the module is not stored.
void Deliver(TIFFErrorHandler callback, std::vector<std::string>& list, const char* module, const char* format,
             va_list args) {
    if (callback) callback(module, format, args);
    else list.push_back(FormatMessage(format, args));
}

}  // namespace

void TIFFCloseIfNotNull(TIFF* tif) {
    if (tif) TIFFClose(tif);
}

struct TIFFFile::Impl {
    Impl(TIFFErrorHandler errorCallback, TIFFErrorHandler warningCallback)
        : route(std::make_shared<MessageRoute>()), errorCallback(errorCallback), warningCallback(warningCallback) {}

    std::shared_ptr<MessageRoute> route;
    // Declared before the lists and the path so that it is released after them.
    std::shared_ptr<TIFF> handle;
    TIFFErrorHandler errorCallback;
    TIFFErrorHandler warningCallback;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::string path;
};

TIFFFile::TIFFFile(TIFFErrorHandler errorCallback, TIFFErrorHandler warningCallback)
    : m_impl(std::make_shared<Impl>(errorCallback, warningCallback)) {
    m_impl->route->file = this;
}

TIFFFile::~TIFFFile() {
    std::lock_guard<std::recursive_mutex> hold(m_impl->route->lock);
    m_impl->route->file = nullptr;
}

bool TIFFFile::Open(const std::string& path, const char* mode) {
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) throw std::bad_alloc();
    MessageRoute* route = m_impl->route.get();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), RouteMessage<MessageKind::Error>, route);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), RouteMessage<MessageKind::Warning>, route);
    TIFF* opened = nullptr;
    if (mode && mode[0] == 'r') {
        // A file to read is named by a user or a peer: only a regular file is opened (a pipe
        // would hold the reader until a writer comes).
        std::string why;
        const int fd = OpenRegularFile(path, mode[1] == '+' ? O_RDWR : O_RDONLY, &why);
        if (fd < 0) ReportError(*this, "TIFFOpen", "%s", why.c_str());
        else if (!(opened = TIFFFdOpenExt(fd, path.c_str(), mode, options.get()))) ::close(fd);
    } else {
        opened = TIFFOpenExt(path.c_str(), mode, options.get());
    }
    // The handle keeps its route alive for as long as anybody holds the handle.
    m_impl->handle.reset(opened, [keep = m_impl->route](TIFF* tif) { TIFFCloseIfNotNull(tif); });
    if (!opened) return false;
    m_impl->path = path;
    return true;
}

void TIFFFile::Close() {
    m_impl->handle.reset();
    m_impl->errors.clear();
    m_impl->warnings.clear();
}

std::shared_ptr<TIFF>& TIFFFile::GetTIFF() { return m_impl->handle; }
const std::string& TIFFFile::GetPath() const { return m_impl->path; }
const std::vector<std::string>& TIFFFile::GetErrors() const { return m_impl->errors; }
const std::vector<std::string>& TIFFFile::GetWarnings() const { return m_impl->warnings; }

void TIFFFile::Error(const char* module, const char* format, va_list args) {
    Deliver(m_impl->errorCallback, m_impl->errors, module, format, args);
}

void TIFFFile::Warning(const char* module, const char* format, va_list args) {
    Deliver(m_impl->warningCallback, m_impl->warnings, module, format, args);
}

void TIFFFile::ReportError(TIFFFile& file, const char* module, const char* format, ...) {
    va_list args;
    va_start(args, format);
    file.Error(module, format, args);
    va_end(args);
}

}  // namespace Ostrel
