#pragma once
#include <cstdint>

#include "riplib/kit/api/kit_device.h"

// The text-extraction filter: writes the text a job shows into an XML file, one
// text element per text run, grouped in one page element per page. The file
// name, the root element and the flag word come as device messages
// (KIT_MSG_TEXT_*); the file is opened at the first write of a job.

enum xmldv_flag : uint32_t {
    XMLDV_DECLARATION = 0x1,   // the XML declaration at the top of the file
    XMLDV_CDATA = 0x2,         // text as CDATA sections, else entity-escaped
    XMLDV_PAGE_AT_TEXT = 0x4,  // a page element opens at the page's first text run
    XMLDV_X = 0x8,
    XMLDV_Y = 0x10,
    XMLDV_FONT = 0x40,  // font, encoding, point size, angle and colour attributes
    XMLDV_EXTRACT = 0x80,
    XMLDV_PAINT = 0x100,  // text calls go on down the chain: the text is painted
};

// The character code a glyph name extracts as; -1 for a name the table lacks.
int xmldv_glyph_code(const char* name);

// Installs the device on top of the chain; its init resets the extraction
// state (flag word 0x3CF, page 1, no file).
int xmldv_install(kit_chain* chain, kit_device** out = nullptr);
