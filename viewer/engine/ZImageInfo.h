#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/mfc_messages.h"
#include "viewer/engine/ZChannel.h"
#include "viewer/engine/ZImageDescription.h"

// An opened image. Every record takes a serial id unique in the process; two records denote the
// same image when their ids and the paths of their first descriptions are equal. The sources
// derive their own records from it and own them until they close the image.
class ZImageInfo {
  public:
    ZImageInfo();
    ZImageInfo(const ZImageInfo&) = delete;
    ZImageInfo& operator=(const ZImageInfo&) = delete;
    virtual ~ZImageInfo() = default;

    // The process-wide empty record: serial id 0, no descriptions, no channels.
    static const ZImageInfo& Empty();

    std::int32_t GetSerialId() const { return m_nSerialId; }
    // The path of the first description; empty without one.
    const std::string& GetPath() const;
    bool IsSameImage(const ZImageInfo& other) const;
    // Null denotes the same image only as null.
    static bool SameImage(const ZImageInfo* a, const ZImageInfo* b);

    int GetWidth() const { return m_rBounds.right - m_rBounds.left + 1; }
    int GetHeight() const { return m_rBounds.bottom - m_rBounds.top + 1; }

    std::vector<ZImageDescription> m_vDescriptions;
    std::vector<ZChannel> m_vChannels;  // in plane order: channel i is sample i of a pixel
    RECT m_rBounds = {0, 0, 0, 0};      // image pixels, inclusive corners

  private:
    struct EmptyTag {};
    explicit ZImageInfo(EmptyTag) {}

    std::int32_t m_nSerialId = 0;
};
