#pragma once
#include "app/queue/HotFolderMgr.h"
#include "core/options/QBXOptsDb.h"
#include "platform/mfc/CDocument.h"

class CDlgHFMonitor;
class DropRoad;

// The processing queue's document: the queue (its hot folders and job lists) and the copy of
// the main preferences that the monitor reads. Modified while a job runs; closing it while
// jobs run asks whether to stop them.
class CQueueDoc : public CDocument {
    DECLARE_DYNCREATE(CQueueDoc)

  public:
    CQueueDoc();
    ~CQueueDoc() override;

    HotFolderMgr& GetManager() { return m_manager; }
    QBXOptsDb& GetPrefs() { return m_prefs; }
    // The monitor, the document's first view; null before it exists.
    CDlgHFMonitor* GetMonitor() const;
    // The main frame's road of dropped files: files dropped onto the monitor and reprints of
    // completed jobs take it. Null (the default) leaves both without effect.
    void SetDropRoad(DropRoad* road) { m_road = road; }
    DropRoad* GetDropRoad() const { return m_road; }

    BOOL IsModified() override;
    BOOL SaveModified() override;
    BOOL CanCloseFrame(CFrameWnd* frame) override;

  private:
    HotFolderMgr m_manager;
    QBXOptsDb m_prefs;
    DropRoad* m_road = nullptr;
};
