// The program's resources as the resource compiler lays them out: plain tables linked into the
// binary and registered once at start-up. Every look-up answers null when the id is unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess_mfc {

struct ResString {
    unsigned id;
    const char* text;
};

// One item of a menu: a popup (with children), a command or a separator (id 0, no text).
struct ResMenuItem {
    const char* text;
    unsigned id;
    unsigned flags;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED
    const ResMenuItem* children;
    int childCount;
};

struct ResMenu {
    unsigned id;
    const ResMenuItem* items;
    int count;
};

// A control of a dialog template, in dialog units.
struct ResControl {
    const char* windowClass;  // "Button", "Edit", "ComboBox", "Static", "SysListView32", ...
    const char* text;
    unsigned id;
    int x, y, cx, cy;  // cx and cy 0 for a picture that takes its own size
    std::uint32_t style;
    std::uint32_t exStyle;
    unsigned pictureId;  // the ICON, BITMAP or PNG resource a picture control shows; 0 for none
};

struct ResDialog {
    unsigned id;
    const char* caption;
    int x, y, cx, cy;
    std::uint32_t style;
    std::uint32_t exStyle;
    const char* fontName;
    int fontSize;    // points
    int fontWeight;  // 0 for the normal weight, else 100 (thin) to 900 (heavy)
    bool fontItalic;
    const ResControl* controls;
    int controlCount;
};

// A message a dialog sends one of its controls as it is made (DLGINIT): combo and list box
// entries, in the order given.
struct ResDlgInit {
    unsigned dialogId;
    unsigned controlId;
    unsigned message;  // CB_ADDSTRING or LB_ADDSTRING
    const char* text;
};

// A version resource: the numbers and the string values of each language block.
struct ResVersionValue {
    const char* block;  // language and code page, as "040904b0"
    const char* key;
    const char* value;
};

struct ResVersionInfo {
    unsigned id;
    unsigned fileVersion[4];
    unsigned productVersion[4];
    const ResVersionValue* values;
    int count;
};

struct ResAccelerator {
    unsigned key;  // a character or a virtual-key code
    unsigned id;
    unsigned flags;  // FVIRTKEY, FCONTROL, FSHIFT, FALT
};

struct ResAcceleratorTable {
    unsigned id;
    const ResAccelerator* entries;
    int count;
};

// PNG, BITMAP, ICON and CURSOR resources: the file's bytes.
struct ResData {
    unsigned id;
    const char* type;  // "PNG", "BITMAP", "ICON", "CURSOR"
    const unsigned char* bytes;
    std::size_t size;
};

// A tool bar: its buttons' commands in order (0 for a separator), with images cx by cy in the
// bitmap of the same id.
struct ResToolBar {
    unsigned id;
    int cx, cy;
    const unsigned* ids;
    int count;
};

struct ResourceTables {
    const ResString* strings;
    int stringCount;
    const ResMenu* menus;
    int menuCount;
    const ResDialog* dialogs;
    int dialogCount;
    const ResAcceleratorTable* accelerators;
    int acceleratorCount;
    const ResData* data;
    int dataCount;
    const ResToolBar* toolBars;
    int toolBarCount;
    const ResDlgInit* dlgInits;
    int dlgInitCount;
    const ResVersionInfo* versions;
    int versionCount;
};

// Adds a module's tables; look-ups search the modules in the order they were added, a module
// added first (a language library's, standing in for the program's own) before all others.
void RegisterResources(const ResourceTables* tables, bool first = false);
void UnregisterResources(const ResourceTables* tables);

const char* FindString(unsigned id);
const ResMenu* FindMenu(unsigned id);
const ResDialog* FindDialog(unsigned id);
const ResAcceleratorTable* FindAccelerators(unsigned id);
const ResData* FindData(unsigned id, const char* type);
const ResToolBar* FindToolBar(unsigned id);
const ResVersionInfo* FindVersionInfo(unsigned id);
// The initial messages of a dialog's controls, in the order the script gives them.
std::vector<const ResDlgInit*> FindDlgInit(unsigned dialogId);
// The picture a template's control names: the first of its BITMAP, PNG and ICON resources.
const ResData* FindPicture(unsigned id);

}  // namespace tess_mfc

#define MF_STRING 0x0000u
#define MF_GRAYED 0x0001u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_SEPARATOR 0x0800u

// MENUEX items: a type and a state instead of the flags.
#define MFT_STRING 0x0000u
#define MFT_SEPARATOR 0x0800u
#define MFT_RIGHTJUSTIFY 0x4000u
#define MFS_ENABLED 0x0000u
#define MFS_GRAYED 0x0003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED 0x0008u
#define MFS_DEFAULT 0x1000u

namespace tess_mfc {
constexpr unsigned MenuExFlags(unsigned type, unsigned state) {
    return ((type & MFT_SEPARATOR) ? MF_SEPARATOR : 0u) | ((state & MFS_GRAYED) ? MF_GRAYED : 0u) |
           ((state & MFS_CHECKED) ? MF_CHECKED : 0u);
}
}  // namespace tess_mfc

#define CB_ADDSTRING 0x0143u
#define LB_ADDSTRING 0x0180u

#define FVIRTKEY 0x01u
#define FSHIFT 0x04u
#define FCONTROL 0x08u
#define FALT 0x10u
