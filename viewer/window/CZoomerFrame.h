#pragma once

#include <string>

#include "platform/mfc/CMDIFrameWnd.h"
#include "viewer/engine/ZoomerStatus.h"
#include "viewer/window/CVogZoomer.h"
#include "viewer/window/CZSRuler.h"

class CZSToolBar;
class ErrStack;
class ZoomerFrameHost;
class ZoomerSource;

// The child frame of one viewed file: the pane, a ruler along the top and one down the left,
// and the origin box where they meet. Its title is the file's name and the zoom; while it is
// the active child it and its windows take part in the status broadcast, and the viewer's
// tool bar and the info palettes show.
class CZoomerFrame : public CMDIChildWnd, public ZoomerStatus {
  public:
    static constexpr int kRulerSize = 20;
    static constexpr int kCascade = 22;

    CZoomerFrame(ZoomerSource* source, ZoomerStatusMgr* manager, CZSToolBar* toolBar);
    ~CZoomerFrame() override;

    // The main window, for every frame.
    static void SetHost(ZoomerFrameHost* host);
    static ZoomerFrameHost* GetHost();

    // The pane's display unit, set before an image opens (the frame's node sends no units).
    void SetUnits(int unit) override { m_wndZoomer.SetDisplayUnit(unit); }
    bool OpenFile(ErrStack* errors, const char* path);
    bool OpenResource(UINT id, const char* name);
    bool AllowSysCommand(UINT command, LPARAM lParam) const { return m_wndZoomer.AllowSysCommand(command, lParam); }
    void Activate(bool active);
    void OnZoom(double zoom) override;

    CVogZoomer& GetPane() { return m_wndZoomer; }
    CZSRuler& GetHorizontalRuler() { return m_wndHRuler; }
    CZSRuler& GetVerticalRuler() { return m_wndVRuler; }
    bool MaximizesAtFirstPaint() const { return m_bMaximizeAtFirstPaint; }
    const std::string& GetFileName() const { return m_sFileName; }

  protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    void OnSetFocus(CWnd* old);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint p);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnSysCommand(UINT command, LPARAM lParam);
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    void OnSysKeyUp(UINT key, UINT repeat, UINT flags);
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    void OnToolCommand(UINT id);
    void OnReprint();
    void OnDestroy() override;
    DECLARE_MESSAGE_MAP()

  private:
    void LayOut(int cx, int cy);
    void SavePlacement();
    bool IsActiveChild();

    double m_dLastZoom = 0.0;
    CZSToolBar* m_pToolBar;
    CVogZoomer m_wndZoomer;
    CZSRuler m_wndHRuler;
    CZSRuler m_wndVRuler;
    ZoomerSource* m_pSource;
    ZoomerStatusMgr* m_pManager;
    bool m_bMaximizeAtFirstPaint = false;
    bool m_bCreated = false;
    std::string m_sFileName;
};
