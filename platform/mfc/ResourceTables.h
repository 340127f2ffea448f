// The program's resources as the resource compiler lays them out: plain tables linked into the
// binary and registered once at start-up. Every look-up answers null when the id is unknown.
#pragma once

#include <cstddef>
#include <cstdint>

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
    int x, y, cx, cy;
    std::uint32_t style;
    std::uint32_t exStyle;
};

struct ResDialog {
    unsigned id;
    const char* caption;
    int x, y, cx, cy;
    std::uint32_t style;
    const char* fontName;
    int fontSize;
    const ResControl* controls;
    int controlCount;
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

// PNG, BITMAP and ICON resources: the file's bytes.
struct ResData {
    unsigned id;
    const char* type;  // "PNG", "BITMAP", "ICON"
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
};

// Adds a module's tables; look-ups search the modules in the order they were added.
void RegisterResources(const ResourceTables* tables);
void UnregisterResources(const ResourceTables* tables);

const char* FindString(unsigned id);
const ResMenu* FindMenu(unsigned id);
const ResDialog* FindDialog(unsigned id);
const ResAcceleratorTable* FindAccelerators(unsigned id);
const ResData* FindData(unsigned id, const char* type);
const ResToolBar* FindToolBar(unsigned id);

}  // namespace tess_mfc

#define MF_STRING 0x0000u
#define MF_GRAYED 0x0001u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_SEPARATOR 0x0800u

#define FVIRTKEY 0x01u
#define FSHIFT 0x04u
#define FCONTROL 0x08u
#define FALT 0x10u
