#pragma once
#include "printers/models/MediaEntry.h"

#include <string>
#include <vector>

// The limits and media of each printer model, one row per model class.
struct VeltoEGMedium {
    unsigned nameId;  // string-table text of the medium's name
    double width;     // millimetres
};

struct VeltoEGModelRow {
    const char* option;  // the value of "printing_printer_model" that names the model
    unsigned nameId;     // string-table text of the model's name
    double maxWidth;     // millimetres
    double maxLength;
    const VeltoEGMedium* media;
    int mediaCount;
    int defaultMedia;
};

enum VeltoEGModelIndex { kModelEG, kModelEG1, kModelEG2, kModelEG2SX, kModelEG3, kModelEG3sx, kVeltoEGModelCount };

// Every listed medium is a roll of this length (millimetres).
constexpr double kVeltoEGMediaLength = 50000;

extern const VeltoEGModelRow kVeltoEGModels[kVeltoEGModelCount];
const VeltoEGModelRow& VeltoEGModel(VeltoEGModelIndex index);

// Appends the row's media and gives its default index.
void BuildModelMedia(const VeltoEGModelRow& row, std::vector<MediaEntry>& media, int& defaultMedia);
