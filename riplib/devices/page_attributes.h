#pragma once
#include "core/options/qbxopt.h"

// The page attribute database that every qvras writer hands to the host's
// NewStream: made per stream from one template of 46 keys, merged with the
// host's option store, then filled with qbxopt_put, which refuses a value outside
// a choice key's valid values and leaves the key as it was.

// A new database from the template; NULL when memory runs out. The writer frees
// it (qbxopt_free) after CloseStream or a failure.
QBXopt_db* page_attributes_new();

// "%d" and "%f" values.
void page_attributes_put_int(QBXopt_db* attributes, const char* key, int value);
void page_attributes_put_real(QBXopt_db* attributes, const char* key, double value);

// "compression" by code 300-306 ("none", "lzw", "packbits", "g3", "g4", "zip",
// "jpeg"), with "compression_params" "jpeg_quality=%d" for JPEG.
void page_attributes_put_compression(QBXopt_db* attributes, int compression, int jpeg_quality);

// "format": the host store's "rasFormat" when it is set, else the name of the
// output format code; a code without a name leaves the key as it is.
void page_attributes_put_format(QBXopt_db* attributes, const QBXopt_db* host_options, int format);

// "colorspace" and "color_names" by raster kind (100 gray, 101 RGB, 103 CMYK, 113 CMY).
void page_attributes_put_colour(QBXopt_db* attributes, int kind);

// "strip_size": the host store's "strip_size" when it is not 0, else `lines`.
void page_attributes_put_strip_size(QBXopt_db* attributes, const QBXopt_db* host_options, int lines);
