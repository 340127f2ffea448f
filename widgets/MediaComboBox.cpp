/*
 * Fills a combo box with media entries and finds them again. AddEntry builds the label and stores
 * the entry's address as the item's data, and EntryAt turns that data back into a pointer. The
 * Find methods differ only in the test they give to FindFirst, and each Select method passes its
 * result through Select.
 */
#include "widgets/MediaComboBox.h"

#include "core/base/StringResource.h"
#include "core/units/UnitRegistry.h"

MediaComboBox::~MediaComboBox() = default;

int MediaComboBox::AddEntry(const MediaEntry* entry, const Ostrel::UnitPair& units) {
    if (!entry) return -1;
    std::string label = LoadStringText(static_cast<unsigned>(entry->nameId), "");
    const Ostrel::Quantity zero = Ostrel::ZeroLength();
    const Ostrel::Quantity& width = entry->size.GetWidth();
    const Ostrel::Quantity& length = entry->size.GetHeight();
    // An entry with width and length both zero gets no size in brackets, only its name.
    if (width != zero || length != zero) {
        // A roll's length is open: the page-size list shows its width alone.
        const std::string size = m_bShowBothDimensions || !entry->standard ? entry->size.Format(units, " x ", 1, true)
                                                                           : width.Format(units, 1, true);
        label += " (" + size + ")";
    }
    // Reached with an empty label only when there is neither a name nor a size.
    if (label.empty()) return -1;
    const int index = AddString(label.c_str());
    if (index < 0) return -1;
    SetItemData(index, reinterpret_cast<DWORD_PTR>(entry));
    return index;
}

const MediaEntry* MediaComboBox::EntryAt(int index) const {
    // A negative index covers the case of no selection, where GetCurSel gives CB_ERR, which is -1.
    return index < 0 ? nullptr : reinterpret_cast<const MediaEntry*>(GetItemData(index));
}

template <class Match>
int MediaComboBox::FindFirst(Match match) const {
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (const MediaEntry* entry = EntryAt(i); entry && match(*entry)) return i;
    return -1;
}

int MediaComboBox::Select(int index) {
    // When nothing was found the current selection stays as it is, and the caller gets the -1.
    if (index >= 0) SetCurSel(index);
    return index;
}

int MediaComboBox::FindEntry(const MediaEntry* entry) const {
    // Compares addresses, so a separate entry with equal contents does not match.
    return FindFirst([entry](const MediaEntry& e) { return &e == entry; });
}

int MediaComboBox::SelectEntry(const MediaEntry* entry) { return Select(FindEntry(entry)); }

int MediaComboBox::FindBySize(const Ostrel::Dimension& size) const {
    return FindFirst([&size](const MediaEntry& e) {
        return e.size.GetWidth() == size.GetWidth() && e.size.GetHeight() == size.GetHeight();
    });
}

int MediaComboBox::SelectBySize(const Ostrel::Dimension& size) { return Select(FindBySize(size)); }

int MediaComboBox::FindByWidth(const Ostrel::Quantity& width) const {
    // The length is ignored: among several entries of one width the first in the list is found.
    return FindFirst([&width](const MediaEntry& e) { return e.size.GetWidth() == width; });
}

int MediaComboBox::SelectByWidth(const Ostrel::Quantity& width) { return Select(FindByWidth(width)); }

const MediaEntry* MediaComboBox::GetSelectedEntry() const { return EntryAt(GetCurSel()); }
