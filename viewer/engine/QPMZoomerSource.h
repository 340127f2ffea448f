#pragma once

#include "viewer/engine/ZoomerSource.h"

class QPMImageInfo;
class QPMSubImage;

// The source through which the viewer shows ripped raster files: 1-bit ink planes rescaled to
// coverage at the zoom and mixed to screen colours.
class QPMZoomerSource : public ZoomerSource {
  public:
    QPMZoomerSource() = default;
    ~QPMZoomerSource() override;

    // Null for no path, or when the file cannot be shown (the reasons are on errors).
    ZImageInfo* OpenImage(ErrStack* errors, const char* path) override;
    void CloseImage(ZImageInfo* image) override;
    int RenderSubImage(ZoomerRequest* request) override;

  private:
    // Steps of the render: the coverage samples, then the picture.
    bool RenderSamples(ZoomerRequest* request, const QPMImageInfo& image, QPMSubImage& tile, double conversionShare);
    bool RenderPicture(ZoomerRequest* request, const QPMImageInfo& image, QPMSubImage& tile, double progress);
};
