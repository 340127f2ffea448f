/*
 * Brings render progress from the reporting threads to the window's own thread. OnSubImageProgress
 * posts a message with a heap record; OnProgressMessage takes the record back, shows or closes the
 * box and reports an error. While its message is queued, a record belongs to m_postedRecords,
 * which the pane's lock guards. TakeRecord passes it to the caller, and OnDestroy and the
 * destructor free the records that were not handled.
 */
#include "viewer/window/CVogZoomer.h"

#include <algorithm>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/win32/win32_messages.h"
#include "res/resource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/window/CZoomerFrame.h"
#include "viewer/window/ZoomerMessages.h"

namespace {
constexpr UINT kErrorText = 548, kErrorTextFor = 549, kErrorTitle = 550;
}

BEGIN_MESSAGE_MAP(CVogZoomer, CZoomer)
ON_MESSAGE(WM_ZOOMER_PROGRESS, OnProgressMessage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CVogZoomer::CVogZoomer(ZoomerStatusMgr* manager) : CZoomer(manager) {}

CVogZoomer::~CVogZoomer() {
    // Render threads may still report: off the bus before the dialog goes.
    Detach();
    CloseProgress();
    std::lock_guard hold(Lock());
    for (ZoomerProgressRecord* record : m_postedRecords) delete record;
    m_postedRecords.clear();
}

int CVogZoomer::OnSubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) {
    if (requestor != this || !tile) return 0;
    bool posted = false;
    {
        // The lock covers the post and the push_back together. Otherwise the window's thread could
        // handle the message before its record is listed, and TakeRecord would not know it.
        std::lock_guard hold(Lock());
        if (IsPendingLocked(*tile) && PostTarget()) {
            auto* record = new ZoomerProgressRecord{message ? message : ""};
            // The cast cuts off the fraction, so 99.9 is sent as 99 and the box does not close
            // before a full 100.
            posted = ::PostMessage(PostTarget(), WM_ZOOMER_PROGRESS, static_cast<WPARAM>(static_cast<int>(percent)),
                                   reinterpret_cast<LPARAM>(record));
            if (posted) m_postedRecords.push_back(record);
            else delete record;
        }
    }
    if (posted) return CZoomer::OnSubImageProgress(tile, percent, message, requestor);
    // A render of a request replaced or dropped since: its box goes, and so may the render.
    std::lock_guard hold(Lock());
    // -99 is negative but not -1, so the handler closes the box without showing an error.
    if (PostTarget()) ::PostMessage(PostTarget(), WM_ZOOMER_PROGRESS, static_cast<WPARAM>(-99), 0);
    return -1;
}

void CVogZoomer::OnZoom(double zoom) {
    if (m_pFrame) m_pFrame->OnZoom(zoom);
}

LRESULT CVogZoomer::OnProgressMessage(WPARAM wParam, LPARAM lParam) {
    const int percent = static_cast<int>(static_cast<INT_PTR>(wParam));
    // Holding the record here frees it on each way out of the handler.
    std::unique_ptr<ZoomerProgressRecord> record(TakeRecord(reinterpret_cast<ZoomerProgressRecord*>(lParam)));
    const std::string error = record ? record->text : std::string();
    if (percent < 0 || percent == 100) {
        // Closed first, because the error box below waits for the user and the progress box would
        // stand beside it all that time.
        CloseProgress();
        if (percent == -1) {
            CString text;
            CString format;
            if (GetImage() && format.LoadString(kErrorTextFor)) {
                text = format;
                text.Replace("%1", GetImage()->GetPath().c_str());
            } else {
                text.LoadString(kErrorText);
            }
            if (!error.empty()) text += CString(":\n   ") + error.c_str();
            CString title;
            title.LoadString(kErrorTitle);
            MessageBoxA(GetSafeHwnd(), text, title, MB_OK | MB_ICONERROR);
        }
        return 0;
    }
    if (!m_pProgress) {
        auto dialog = std::make_unique<CDialog>();
        // If the box cannot be made, m_pProgress stays empty and the next report tries again.
        if (!dialog->Create(IDD_ZOOMER_PROGRESS, this)) return 0;
        CRect r;
        dialog->GetWindowRect(r);
        dialog->MoveWindow((GetSystemMetrics(SM_CXSCREEN) - r.Width()) / 2,
                           (GetSystemMetrics(SM_CYSCREEN) - r.Height()) / 2, r.Width(), r.Height());
        dialog->ShowWindow(SW_SHOW);
        m_pProgress = std::move(dialog);
    }
    if (auto* bar = dynamic_cast<CProgressCtrl*>(m_pProgress->GetDlgItem(IDC_ZOOMER_PROGRESS))) bar->SetPos(percent);
    m_pProgress->UpdateWindow();
    return 0;
}

// The record of a handled message, no longer owned by the list of posted ones; null if unknown.
ZoomerProgressRecord* CVogZoomer::TakeRecord(ZoomerProgressRecord* record) {
    std::lock_guard hold(Lock());
    // The pointer is only compared, so an lParam that is null or not listed is never read through.
    auto it = std::find(m_postedRecords.begin(), m_postedRecords.end(), record);
    if (it == m_postedRecords.end()) return nullptr;
    m_postedRecords.erase(it);
    return record;
}

void CVogZoomer::CloseProgress() {
    if (!m_pProgress) return;
    m_pProgress->DestroyWindow();
    m_pProgress.reset();
}

void CVogZoomer::OnDestroy() {
    CZoomer::OnDestroy();
    // Progress reports still queued go with their records.
    MSG msg;
    // The window handle has to be valid still, as it selects the messages to remove. Records of
    // messages this loop misses stay listed until the destructor frees them.
    while (GetSafeHwnd() && PeekMessageA(&msg, GetSafeHwnd(), WM_ZOOMER_PROGRESS, WM_ZOOMER_PROGRESS, PM_REMOVE))
        delete TakeRecord(reinterpret_cast<ZoomerProgressRecord*>(msg.lParam));
    CloseProgress();
}
