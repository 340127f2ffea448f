/*
 * Describes a bitmap handed over by its opener as an image with three channels and a nominal
 * resolution of 100 pixels per inch, and deletes it with the object.
 */
#include "viewer/engine/DIBImageInfo.h"

#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_gdi.h"

DIBImageInfo::DIBImageInfo(const char* name, CBitmap* bitmap) : m_pBitmap(bitmap) {
    BITMAP size{};
    if (m_pBitmap) m_pBitmap->GetBitmap(&size);
    ZImageDescription description;
    description.m_sPath = name ? name : "";
    description.m_sTitle = "Test bitmap";
    description.m_sCreator = "Microsoft";
    description.m_sFormat = "DDB";
    description.m_sKind = "8-bit";
    description.m_xResolution = PResolution(100, PUnit_Inches);
    description.m_yResolution = PResolution(100, PUnit_Inches);
    description.m_dWidth = size.bmWidth / 100.0;
    description.m_dHeight = size.bmHeight / 100.0;
    m_vDescriptions.push_back(description);
    for (const char* colour : {"Red", "Green", "Blue"})
        m_vChannels.emplace_back(colour, std::string(1, colour[0]), 0, 255);
    // Inclusive corners: an 800 x 600 bitmap gives 0 to 799 and 0 to 599, a missing one right and
    // bottom of -1.
    m_rBounds = {0, 0, size.bmWidth - 1, size.bmHeight - 1};
}

DIBImageInfo::~DIBImageInfo() { delete m_pBitmap; }
