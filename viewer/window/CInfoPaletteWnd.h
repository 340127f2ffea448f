#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/mfc/GdiObjects.h"
#include "platform/mfc/ToolWindow.h"

class IPClientWnd;

// The floating frame of an info palette: its own caption drag with a frame drawn on the screen,
// edges that snap to the main window's client area and to the other palettes and stay attached
// to them, and a short state text (position and attachments) that the main window keeps.
// The palette deletes itself after its last message.
class CInfoPaletteWnd : public CToolWnd {
  public:
    static constexpr int kTableSlots = 10;
    static constexpr int kStateTextSize = 81;  // terminator included
    enum Edge { kLeft, kTop, kRight, kBottom };

    // state: the main window's buffer of kStateTextSize characters, or null.
    CInfoPaletteWnd(CWnd* mainWnd, char kind, char* state);
    ~CInfoPaletteWnd() override;

    bool Create();
    bool SetClient(IPClientWnd* client);
    void SaveState(bool closing);
    void SetClientSize(int width, int height);
    void ResolveAttachments();
    void Realign();
    static void RealignAll();
    static void SetMainClient(CWnd* window);
    static void SetMainArea(const RECT& rect);

    char GetKind() const { return m_cKind; }
    IPClientWnd* GetClient() const { return m_pClient; }
    CWnd* GetAttachment(int edge) const { return m_pAttached[edge]; }

    // One span [start, end] of a stored rectangle kept on a screen of size s: at least 15 and
    // at most 700 long, moved inside. True when it changed.
    static bool CorrectSpan(int& start, int& end, int s);
    // Whether the frame's span [s, t] and a target's [d, e] share more than 9 pixels, or one
    // contains the other.
    static bool SpansOverlap(int s, int t, int d, int e);

  protected:
    void OnNcLButtonDown(UINT hit, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMove(int x, int y);
    void OnSize(UINT type, int cx, int cy);
    void OnSysCommand(UINT command, LPARAM lParam);
    void OnDestroy() override;
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()

  private:
    // The frame rectangle at the drag point.
    CRect DragFrame() const;
    void DrawDragFrame();
    // The snapped drag point; with commit the results become the attachments.
    void Snap(bool commit);
    CWnd* FindSnap(int edge);
    char AttachmentLetter(int edge) const;
    // Every other palette forgets its attachments to this one.
    void ForgetAttachmentsTo();

    CWnd* m_pMainWnd;
    IPClientWnd* m_pClient = nullptr;
    char m_cKind;
    char* m_pState;
    CWnd* m_pAttached[4] = {nullptr, nullptr, nullptr, nullptr};
    char m_cPending[4] = {0, 0, 0, 0};
    CPoint m_dragPoint;
    CRect m_dragRect;
};
