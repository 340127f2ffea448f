#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

#include "platform/mfc/mfc_messages.h"
#include "viewer/engine/ZoomerCache.h"
#include "viewer/engine/ZoomerRequest.h"
#include "viewer/engine/ZoomerStatus.h"

class ErrStack;
class ZImageInfo;
class ZSubImage;

// An image source: opens images and renders tiles of them for the viewer windows, one worker
// thread per request that the cache cannot answer. A finished tile goes into the cache and its
// requestor hears of it through the status broadcast (SubImageProgress, SubImageReady); a render
// that fails announces progress -1.0 with its reason instead.
class ZoomerSource : public ZoomerStatus {
  public:
    ZoomerSource();
    // Waits for the renders still running. A derived source waits in its own destructor, while
    // its renders can still reach it.
    ~ZoomerSource() override;

    // Removes the image's tiles from the cache; the derived sources then delete the record.
    virtual void CloseImage(ZImageInfo* image);
    // The cached tile (held: the caller releases it when it lets go), or null. On a miss with
    // start, a render begins and the tile arrives through the requestor's notifications. Call it
    // without holding a lock that the requestor's tile handlers take.
    virtual ZSubImage* RequestSubImage(ZoomerStatus* requestor, ZImageInfo* image, const RECT& rect, double zoom,
                                       std::uint32_t mask, bool quick, bool start);
    // 0; the main window calls it once with the program's folder.
    virtual int Initialize(const char* folder, int flags);
    virtual ZImageInfo* OpenImage(ErrStack* errors, const char* path);
    virtual ZImageInfo* OpenImageResource(UINT id, const char* name);
    // On a render thread: renders the request into a new tile, reports progress, stores the
    // tile (StoreSubImage) and announces it (DeliverSubImage). 0, or a negative value with the
    // reason in the request's m_sError.
    virtual int RenderSubImage(ZoomerRequest* request) = 0;

    // A handler that throws through a progress report gets the pipeline's message box.
    int SubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) override;

    // The tile a ready notification spoke of (held), or null when it has been evicted since.
    ZSubImage* FindPostedSubImage(const ZSubImageInfo& key);
    // Whether renders run for the requestor (any requestor for null).
    bool HasThreads(ZoomerStatus* requestor);
    // Returns once no render runs for the requestor (for null: none at all). Renders that
    // watch IsWaiting may stop early meanwhile.
    void WaitForThreads(ZoomerStatus* requestor);
    bool IsWaiting() const { return m_bWaiting.load(); }

    ZoomerCache& GetCache() { return m_cache; }
    // The number of colours the display shows, which the main window sets once it knows it.
    void SetColorCount(int colors) { m_colors = colors; }
    int GetColorCount() const { return m_colors; }

  protected:
    // For RenderSubImage: puts the tile into the cache, held by the render until it is
    // delivered. False, with the tile deleted and the reason recorded, when the cache refuses it.
    bool StoreSubImage(ZoomerRequest* request, ZSubImage* tile);
    // For RenderSubImage: sends SubImageReady for the stored tile and drops the render's hold.
    void DeliverSubImage(ZoomerRequest* request);
    // For RenderSubImage: records the reason and answers -1.
    static int FailRender(ZoomerRequest* request, const char* reason);

    void AddThread(ZoomerStatus* requestor);
    void ReleaseThread(ZoomerStatus* requestor);

  private:
    // A requestor's renders in flight.
    struct ZoomerThread {
        ZoomerStatus* requestor;
        int count;
    };

    static void RenderThreadProc(ZoomerRequest* request);
    bool RunningLocked(ZoomerStatus* requestor) const;
    // The failure announcement: progress -1.0 with the reason, to the requestor.
    void AnnounceFailure(ZoomerRequest* request);

    ZoomerCache m_cache;
    int m_colors = 0;
    std::atomic<bool> m_bWaiting{false};
    std::mutex m_lock;  // the thread registry
    std::condition_variable m_threadsChanged;
    std::list<ZoomerThread> m_threads;
};
