// Scan conversion of the shapes the drawing calls draw and the regions they build: which
// device pixels a line, polygon, ellipse or rounded rectangle covers. Each pixel is reported
// once, so inverting raster operations undo themselves when a shape is drawn twice.
#pragma once

#include <QPoint>
#include <QRegion>
#include <functional>
#include <vector>

namespace tess_gdi {

using SpanFn = std::function<void(int y, int x0, int x1)>;  // pixels [x0, x1) of row y
using PixelFn = std::function<void(int x, int y)>;

// The pixels from (x0, y0) towards (x1, y1), the last one left out.
void ScanLine(int x0, int y0, int x1, int y1, const PixelFn& fn);
// Polygons given as point lists; a pixel is inside when its centre is (alternate or winding).
void ScanPolygons(const std::vector<std::vector<QPoint>>& polygons, bool winding, const SpanFn& fn);
// The ellipse that fits the box [left, right) x [top, bottom).
void ScanEllipse(int left, int top, int right, int bottom, const SpanFn& fn);
// The rectangle with corners rounded by ellipses of width x height.
void ScanRoundRect(int left, int top, int right, int bottom, int width, int height, const SpanFn& fn);
// The boundary pixels of a shape given by its spans: those with a neighbour outside, each once.
void ScanOutline(const std::vector<std::vector<int>>& rows, int top, const PixelFn& fn);

// The region of the spans a scan reports, in any order, overlapping or not.
QRegion RegionFromSpans(const std::function<void(const SpanFn&)>& scan);
QRegion RegionFromPixels(std::vector<QPoint> pixels);

}  // namespace tess_gdi
