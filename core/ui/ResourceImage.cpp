#include "core/ui/ResourceImage.h"

#include "platform/mfc/ResourceTables.h"

std::unique_ptr<QImage> LoadResourceImage(UINT id, const char* type, HMODULE) {
    const tess_mfc::ResData* data = tess_mfc::FindData(id, type);
    if (!data || data->size == 0 || !data->bytes) return nullptr;
    auto image = std::make_unique<QImage>();
    // The bytes are part of the binary; the image takes its own copy of the pixels.
    if (!image->loadFromData(data->bytes, static_cast<int>(data->size)) || image->isNull()) return nullptr;
    return image;
}
