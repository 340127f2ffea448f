// The printer family: one row per model with its limits and its media.
#include "core/base/StringResource.h"
#include "printers/models/VeltoEG.h"
#include "printers/models/VeltoEGModelTable.h"

namespace {

const Ostrel::UnitPair kMillimetres(Ostrel::Unit_Millimeter, Ostrel::Unit_None);

constexpr VeltoEGMedium kMediaEG[] = {{181, 1270}};
constexpr VeltoEGMedium kMediaEG1[] = {{881, 910}};
constexpr VeltoEGMedium kMediaEG2[] = {{882, 525}, {883, 672}, {884, 910}, {885, 1275}};
constexpr VeltoEGMedium kMediaEG2SX[] = {{886, 525}, {887, 672}};
constexpr VeltoEGMedium kMediaEG3[] = {{896, 420}, {892, 525}, {893, 672}, {894, 910}, {897, 1123}, {895, 1275}};
constexpr VeltoEGMedium kMediaEG3sx[] = {{900, 420}, {898, 525}, {899, 672}};

template <size_t N>
constexpr VeltoEGModelRow Row(const char* option, unsigned nameId, double width, double length, int defaultMedia,
                              const VeltoEGMedium (&media)[N]) {
    return {option, nameId, width, length, media, static_cast<int>(N), defaultMedia};
}

}  // namespace

const VeltoEGModelRow kVeltoEGModels[kVeltoEGModelCount] = {
    Row("eg0", 181, 1270, 5461, 0, kMediaEG),   Row("eg1", 875, 910, 50000, 0, kMediaEG1),
    Row("eg2", 879, 1275, 50000, 3, kMediaEG2), Row("eg2sx", 888, 672, 50000, 1, kMediaEG2SX),
    Row("eg3", 891, 1275, 50000, 5, kMediaEG3), Row("eg3sx", 891, 672, 50000, 2, kMediaEG3sx),
};

const VeltoEGModelRow& VeltoEGModel(VeltoEGModelIndex index) { return kVeltoEGModels[index]; }

void VeltoEG::ApplyModel(const VeltoEGModelRow& row) {
    // A name the string table lacks leaves the one the model had.
    if (HasStringText(row.nameId)) m_name = LoadStringText(row.nameId);
    m_maxSize.Set(Ostrel::Quantity(row.maxWidth, kMillimetres), Ostrel::Quantity(row.maxLength, kMillimetres));
    // The defaults were applied for the base model's size; a job that sets no tiling gets this one's.
    m_tileSize = m_maxSize;
}

void BuildModelMedia(const VeltoEGModelRow& row, std::vector<MediaEntry>& media, int& defaultMedia) {
    // Built once: the current medium points into the list, and a second build would only repeat it.
    if (!media.empty()) return;
    for (int i = 0; i < row.mediaCount; ++i)
        media.emplace_back(static_cast<int>(row.media[i].nameId),
                           Ostrel::Dimension(row.media[i].width, kVeltoEGMediaLength, kMillimetres), true);
    defaultMedia = row.defaultMedia;
}

VeltoEG1::VeltoEG1(ErrStack* errs) : VeltoEG(errs), m_cutter(nullptr, errs) { ApplyModel(VeltoEGModel(kModelEG1)); }
void VeltoEG1::BuildMediaList() { BuildModelMedia(VeltoEGModel(kModelEG1), m_media, m_defaultMedia); }

VeltoEG2::VeltoEG2(ErrStack* errs) : VeltoEG1(errs) { ApplyModel(VeltoEGModel(kModelEG2)); }
void VeltoEG2::BuildMediaList() { BuildModelMedia(VeltoEGModel(kModelEG2), m_media, m_defaultMedia); }

VeltoEG2SX::VeltoEG2SX(ErrStack* errs) : VeltoEG1(errs) { ApplyModel(VeltoEGModel(kModelEG2SX)); }
void VeltoEG2SX::BuildMediaList() { BuildModelMedia(VeltoEGModel(kModelEG2SX), m_media, m_defaultMedia); }

VeltoEG3::VeltoEG3(ErrStack* errs) : VeltoEG2(errs) { ApplyModel(VeltoEGModel(kModelEG3)); }
void VeltoEG3::BuildMediaList() { BuildModelMedia(VeltoEGModel(kModelEG3), m_media, m_defaultMedia); }

VeltoEG3sx::VeltoEG3sx(ErrStack* errs) : VeltoEG2(errs) { ApplyModel(VeltoEGModel(kModelEG3sx)); }
void VeltoEG3sx::BuildMediaList() { BuildModelMedia(VeltoEGModel(kModelEG3sx), m_media, m_defaultMedia); }
