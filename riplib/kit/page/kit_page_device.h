#pragma once

// The kit's whole-page devices (kit_create_page_device). Such a device records
// and renders its pages as the banded device does; the bands are gathered into
// one page buffer, laid out as the device asked with the raster-format message,
// and the finished page goes to the device's output procedure.

// Registers the whole-page services with the kit (once per load).
void kit_page_device_register();
