#pragma once
#include <string>

class DropRoad;

// A ripped raster file printed again: a fresh job of the main plug-in list's first reprint
// plug-in without options takes the road of a dropped file with the file as its input. False,
// and nothing queued, when there is no such plug-in or no file.
bool ReprintFile(DropRoad& road, const std::string& path);
