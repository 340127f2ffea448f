#pragma once

#include <QImage>
#include <memory>

#include "platform/win32/win32_types.h"

// The image of a resource (type "PNG", "BITMAP" or "ICON"); null when the resource is missing,
// empty or not an image. module is unused: the program is the only module with resources.
std::unique_ptr<QImage> LoadResourceImage(UINT id, const char* type, HMODULE module = nullptr);
