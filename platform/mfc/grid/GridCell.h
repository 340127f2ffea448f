// A cell of the grid kit: its text, state bits, format, colours and item data. The cell model
// lives apart from the grid's drawing, so it can be read and changed without a window.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/win32_types.h"

#define GVIS_FOCUSED 0x0001u
#define GVIS_SELECTED 0x0002u
#define GVIS_DROPHILITED 0x0004u
#define GVIS_READONLY 0x0008u
#define GVIS_FIXED 0x0010u
#define GVIS_MODIFIED 0x0020u

#ifndef CLR_DEFAULT
#define CLR_DEFAULT 0xFF000000u
#endif

class CGridCtrl;

class CGridCellBase {
  public:
    virtual ~CGridCellBase() = default;

    virtual void SetText(const char* text) { m_text = text ? text : ""; }
    virtual const char* GetText() const { return m_text; }
    virtual void SetState(DWORD state) { m_state = state; }
    virtual DWORD GetState() const { return m_state; }
    virtual void SetFormat(DWORD format) { m_format = format; }
    virtual DWORD GetFormat() const { return m_format; }
    // CLR_DEFAULT: the grid's colour for the cell's kind.
    virtual void SetBackClr(COLORREF colour) { m_back = colour; }
    virtual COLORREF GetBackClr() const { return m_back; }
    virtual void SetTextClr(COLORREF colour) { m_fore = colour; }
    virtual COLORREF GetTextClr() const { return m_fore; }
    virtual void SetData(LPARAM data) { m_data = data; }
    virtual LPARAM GetData() const { return m_data; }
    virtual void SetGrid(CGridCtrl* grid) { m_grid = grid; }
    virtual CGridCtrl* GetGrid() const { return m_grid; }
    virtual BOOL IsEditing() const { return m_editing; }
    void SetEditing(BOOL editing) { m_editing = editing; }

  private:
    CString m_text;
    DWORD m_state = 0;
    DWORD m_format = 0;
    COLORREF m_back = CLR_DEFAULT;
    COLORREF m_fore = CLR_DEFAULT;
    LPARAM m_data = 0;
    CGridCtrl* m_grid = nullptr;
    BOOL m_editing = FALSE;
};

class CGridCell : public CGridCellBase {};
