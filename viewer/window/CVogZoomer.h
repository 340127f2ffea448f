#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/window/CZoomer.h"

struct ZoomerProgressRecord;

class CDialog;
class CZoomerFrame;

// The pane of a viewer frame: a CZoomer that shows a render's progress in a small box while
// its tile is made, tells of a failed render in an error box, and gives each shown zoom to its
// frame's title.
class CVogZoomer : public CZoomer {
  public:
    explicit CVogZoomer(ZoomerStatusMgr* manager);
    ~CVogZoomer() override;

    void SetOwnerFrame(CZoomerFrame* frame) { m_pFrame = frame; }
    CDialog* GetProgressDialog() const { return m_pProgress.get(); }

    int OnSubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) override;
    void OnZoom(double zoom) override;

  protected:
    LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam);
    void OnDestroy() override;
    DECLARE_MESSAGE_MAP()

  private:
    void CloseProgress();
    ZoomerProgressRecord* TakeRecord(ZoomerProgressRecord* record);
    std::unique_ptr<CDialog> m_pProgress;
    CZoomerFrame* m_pFrame = nullptr;
    // Records of progress messages posted and not yet handled (under the pane's lock): a message
    // the queue drops with its window must not take its record with it.
    std::vector<ZoomerProgressRecord*> m_postedRecords;
};

// What a progress message carries: the render's error text.
struct ZoomerProgressRecord {
    std::string text;
};
