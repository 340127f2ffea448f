#pragma once
#include "core/units/UnitPair.h"
#include "platform/mfc/Controls.h"
#include "printers/models/MediaEntry.h"

// A drop-down list of media and page sizes: each item shows the name with its size and stands
// for its MediaEntry, which the control only points to (the entries' owners outlive it).
class MediaComboBox : public CComboBox {
  public:
    ~MediaComboBox() override;

    // Set: every item shows width and length; clear: a roll shows its width alone.
    void SetShowBothDimensions(bool both) { m_bShowBothDimensions = both; }

    // The new item's index; -1 when the entry has neither a name nor a size, or the list refuses.
    int AddEntry(const MediaEntry* entry, const Ostrel::UnitPair& units);
    // Each the first item, in list order, that matches; -1 when none does. The Select forms also
    // select it.
    int FindEntry(const MediaEntry* entry) const;
    int SelectEntry(const MediaEntry* entry);
    int FindBySize(const Ostrel::Dimension& size) const;
    int SelectBySize(const Ostrel::Dimension& size);
    int FindByWidth(const Ostrel::Quantity& width) const;
    int SelectByWidth(const Ostrel::Quantity& width);
    // Null when nothing is selected.
    const MediaEntry* GetSelectedEntry() const;

  private:
    const MediaEntry* EntryAt(int index) const;
    template <class Match>
    int FindFirst(Match match) const;
    int Select(int index);

    bool m_bShowBothDimensions = false;
};
