#pragma once
#include <initializer_list>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CPropertySheet.h"

class ColorUsageScanner;
class QBXOptsDb;
namespace Ostrel {
class Quantity;
}

// The base of every page of the print-option sheet. A page reads its option keys from the job's
// options into its controls (LoadFromDb), checks them (Validate), writes them back (SaveToDb)
// and strips what describes only this job before the options are kept as a configuration or as
// the defaults (PrepareForConfig). The sheet treats all pages alike through these.
class CPrintPropertyPage : public CPropertyPage {
  public:
    // Everything a page borrows from the print plug-in, which keeps it alive until the sheet is
    // gone.
    struct Args {
        QBXOptsDb* jobOpts = nullptr;
        QBXOptsDb* prefs = nullptr;
        ColorUsageScanner* colorUsage = nullptr;
        const char* inputName = nullptr;
        char* outputName = nullptr;  // 261 characters: a path and its terminator
    };
    static constexpr COLORREF kPageColor = RGB(192, 192, 192);

    CPrintPropertyPage(QBXOptsDb* jobOpts, QBXOptsDb* prefs, ColorUsageScanner* colorUsage, const char* inputName,
                       char* outputName, UINT templateId, UINT captionId = 0);
    CPrintPropertyPage(const Args& args, UINT templateId, UINT captionId = 0)
        : CPrintPropertyPage(args.jobOpts, args.prefs, args.colorUsage, args.inputName, args.outputName, templateId,
                             captionId) {}
    ~CPrintPropertyPage() override;

    // Removes from db (a copy of the job options) the keys of this job alone; false stops
    // the storing.
    virtual bool PrepareForConfig(QBXOptsDb* db);
    // True at once while the page has no window or the sheet loads its pages; else reads the
    // controls and checks them, showing its own message and focusing the control at fault.
    virtual bool Validate() = 0;
    // Writes the page's keys into the job options through the setters below; false when the
    // page refuses to save.
    virtual bool SaveToDb() = 0;
    // Copies the page's own keys that db holds into the job options (db may be null), reads
    // them into the page and shows them; false only when they cannot be interpreted.
    virtual bool LoadFromDb(QBXOptsDb* db);
    // The answer to PSM_QUERYSIBLINGS: the page's index + 1 when another page asks (code 1)
    // and this page is not valid, else 0.
    virtual int FirstInvalidPageIndex(WPARAM code, CPrintPropertyPage* asking);

    // The sheet's colour and brush, which stays the sheet's (the page only paints with it).
    void SetColors(COLORREF colour, CBrush* brush);
    bool IsLoaded() const { return m_bLoaded; }
    bool HasSetError() const { return m_bSetError; }
    int GetPageIndex() const { return m_nPageIndex; }
    void SetPageIndex(int index) { m_nPageIndex = index; }
    // The sheet this page is on when it is a print-option sheet, else null.
    class CPrintPropertySheet* GetPrintSheet() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnApply() override;
    BOOL OnKillActive() override;

  protected:
    // Each stores one value; a refusal of the database is shown with its error text and
    // noted in m_bSetError, and the caller goes on with its next key.
    bool SetBoolOption(QBXOptsDb* db, const char* key, bool value);
    bool SetBoolOption(QBXOptsDb* db, const char* key, int checkState) {
        return SetBoolOption(db, key, checkState != 0);
    }
    bool SetLongOption(QBXOptsDb* db, const char* key, long value);
    bool SetQuantityOption(QBXOptsDb* db, const char* key, const Ostrel::Quantity& value);
    bool SetStringOption(QBXOptsDb* db, const char* key, const char* value);

    // While the sheet loads its pages every page counts as valid.
    bool IsSheetLoading() const;
    // Copies into the job options those of the keys that db holds (a configuration being
    // loaded); nothing without db.
    void CopyOptionsFrom(const QBXOptsDb* db, std::initializer_list<const char*> keys);

    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    LRESULT OnQuerySiblings(WPARAM wParam, LPARAM lParam);

    int m_nPageIndex = -1;
    bool m_bLoaded = false;
    bool m_bSetError = false;
    QBXOptsDb* m_pJobOpts;
    QBXOptsDb* m_pPrefs;
    ColorUsageScanner* m_pColorUsage;
    const char* m_pszInputName;
    char* m_pszOutputName;
    COLORREF m_crBackground = kPageColor;
    CBrush m_brBackground;  // a page's own brush, or the sheet's handle lent to it

    DECLARE_MESSAGE_MAP()

  private:
    void ShowSaveError();
    bool Stored(QBXOptsDb* db, int result);
    bool m_borrowedBrush = false;
};
