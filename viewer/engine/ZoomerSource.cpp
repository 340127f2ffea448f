/*
 * Answers tile requests from the cache, and on a miss starts a detached thread for the request.
 * RequestSubImage hands a ZoomerRequest to RenderThreadProc, which runs the derived
 * RenderSubImage; that stores and delivers its tile through the request, or the thread announces
 * the failure. The request also carries the render's holds on cached tiles, which the thread
 * releases at its end. A registry counts the running renders by requestor under its own lock, so
 * that a closing window or the destructor can wait for them.
 */
#include "viewer/engine/ZoomerSource.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/win32/win32_messagebox.h"
#include "platform/win32/win32_sync.h"
#include "viewer/engine/ZSubImage.h"

namespace {

constexpr const char* kPipelineCrash =
    "The viewer has experienced a crash in it's image pipeline.\nPlease exit and restart this application "
    "immediately.";
constexpr const char* kLogicCrash =
    "The viewer has experienced a crash in it's internal logic.\nPlease exit and restart this application "
    "immediately.";

}  // namespace

ZoomerSource::ZoomerSource() : ZoomerStatus(nullptr) {}

// Running renders still use the cache and the registry and announce through the manager, so the
// wait has to come before Detach cuts that link.
ZoomerSource::~ZoomerSource() {
    WaitForThreads(nullptr);
    Detach();
}

void ZoomerSource::CloseImage(ZImageInfo* image) {
    if (image) m_cache.RemoveImage(image);
}

int ZoomerSource::Initialize(const char*, int) { return 0; }
ZImageInfo* ZoomerSource::OpenImage(ErrStack*, const char*) { return nullptr; }
ZImageInfo* ZoomerSource::OpenImageResource(UINT, const char*) { return nullptr; }

ZSubImage* ZoomerSource::RequestSubImage(ZoomerStatus* requestor, ZImageInfo* image, const RECT& rect, double zoom,
                                         std::uint32_t mask, bool quick, bool start) {
    if (ZSubImage* hit = m_cache.Find(image, rect, zoom, mask, quick, true)) return hit;
    if (!start) return nullptr;
    auto* request = new ZoomerRequest;
    request->m_pSource = this;
    request->m_pRequestor = requestor;
    request->m_pImage = image;
    request->m_rRect = rect;
    request->m_dZoom = zoom;
    request->m_nChannelMask = mask;
    request->m_bQuick = quick;
    // A tile with more channels spares the render the reading and scaling.
    request->m_pBaseTile = m_cache.Find(image, rect, zoom, mask, quick, false);
    // Counted before the thread starts: a quick render could otherwise reach ReleaseThread first,
    // find no entry, and leave a count behind that WaitForThreads would wait on forever.
    AddThread(requestor);
    try {
        // From here the request belongs to the new thread, which may already have deleted it; only
        // a failed start leaves it to this function.
        std::thread(RenderThreadProc, request).detach();
    } catch (const std::system_error&) {
        // No thread: nothing will arrive, so the requestor hears of the failure now.
        request->m_sError = "The viewer could not start a render thread";
        AnnounceFailure(request);
        if (request->m_pBaseTile) request->m_pBaseTile->Release();
        ReleaseThread(requestor);
        delete request;
    }
    return nullptr;
}

void ZoomerSource::RenderThreadProc(ZoomerRequest* request) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    ZoomerSource* source = request->m_pSource;
    // Stays negative when the render throws, so that both catch blocks lead to the failure
    // announcement below.
    int result = -1;
    try {
        result = source->RenderSubImage(request);
    } catch (const std::exception& error) {
        MessageBoxA(nullptr, kPipelineCrash, nullptr, MB_OK);
        request->m_sError = error.what();
    } catch (...) {
        MessageBoxA(nullptr, kPipelineCrash, nullptr, MB_OK);
        request->m_sError = "Unknown exception";
    }
    if (result < 0 && !request->m_bDelivered) source->AnnounceFailure(request);
    // A render that stopped between storing and announcing its tile still lets go of it.
    if (request->m_pTile) request->m_pTile->Release();
    if (request->m_pBaseTile) request->m_pBaseTile->Release();
    // The last touch of the source: a waiting window may close the image right after.
    source->ReleaseThread(request->m_pRequestor);
    delete request;
}

void ZoomerSource::AnnounceFailure(ZoomerRequest* request) {
    ZSubImageInfo key = request->Key();
    // Covers a render that returned a negative value without recording a reason.
    const std::string reason = request->m_sError.empty() ? "The tile could not be rendered" : request->m_sError;
    try {
        SubImageProgress(&key, -1.0, reason.c_str(), request->m_pRequestor);
    } catch (...) {
        // The handler's fault was shown by SubImageProgress; the render is over either way.
    }
}

int ZoomerSource::SubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) {
    try {
        return ZoomerStatus::SubImageProgress(tile, percent, message, requestor);
    } catch (...) {
        // The exception goes on to the render after this box, and if nothing there catches it,
        // RenderThreadProc shows the pipeline box as well. AnnounceFailure swallows it instead.
        MessageBoxA(nullptr, kLogicCrash, nullptr, MB_OK);
        throw;
    }
}

bool ZoomerSource::StoreSubImage(ZoomerRequest* request, ZSubImage* tile) {
    if (!m_cache.Insert(tile)) {
        request->m_sError = "The viewer's tile cache has no room for the tile";
        return false;
    }
    // On refusal m_pTile stays null, so neither DeliverSubImage nor the thread's final clean-up
    // releases the refused tile.
    request->m_pTile = tile;
    return true;
}

void ZoomerSource::DeliverSubImage(ZoomerRequest* request) {
    ZSubImage* tile = request->m_pTile;
    if (!tile) return;
    // Set before sending: if a handler throws, the thread announces no failure for a tile that
    // observers may already have heard of. m_pTile is still set then, so the thread drops the
    // hold.
    request->m_bDelivered = true;
    SubImageReady(tile, request->m_pRequestor);
    request->m_pTile = nullptr;
    tile->Release();
}

int ZoomerSource::FailRender(ZoomerRequest* request, const char* reason) {
    request->m_sError = reason;
    return -1;
}

ZSubImage* ZoomerSource::FindPostedSubImage(const ZSubImageInfo& key) {
    return m_cache.Find(key.m_pImage, key.m_rRect, key.m_dZoom, key.m_nChannelMask, key.m_bQuick, true);
}

// Three renders for one requestor make one entry with count 3, which goes when the third is
// released.
void ZoomerSource::AddThread(ZoomerStatus* requestor) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (ZoomerThread& thread : m_threads) {
        if (thread.requestor == requestor) {
            ++thread.count;
            return;
        }
    }
    m_threads.push_back({requestor, 1});
}

void ZoomerSource::ReleaseThread(ZoomerStatus* requestor) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
        if (it->requestor == requestor) {
            if (--it->count == 0) m_threads.erase(it);
            break;
        }
    }
    // Notified with the lock held, so a waiter cannot return and destroy the condition variable
    // during this call.
    m_threadsChanged.notify_all();
}

bool ZoomerSource::RunningLocked(ZoomerStatus* requestor) const {
    if (!requestor) return !m_threads.empty();
    for (const ZoomerThread& thread : m_threads)
        if (thread.requestor == requestor) return true;
    return false;
}

bool ZoomerSource::HasThreads(ZoomerStatus* requestor) {
    std::lock_guard<std::mutex> hold(m_lock);
    return RunningLocked(requestor);
}

// Not for a render thread waiting on its own requestor, whose count cannot fall meanwhile, nor for
// a caller inside a notification: the renders need the manager's lock to announce their tiles.
void ZoomerSource::WaitForThreads(ZoomerStatus* requestor) {
    m_bWaiting = true;
    std::unique_lock<std::mutex> hold(m_lock);
    // Woken by every release; the time bound only keeps a lost wake-up from mattering.
    while (RunningLocked(requestor)) m_threadsChanged.wait_for(hold, std::chrono::milliseconds(100));
    m_bWaiting = false;
}
