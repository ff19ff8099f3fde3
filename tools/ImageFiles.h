#pragma once

#include <optional>
#include <string>

#include "ImageFormat.h"
#include "OutputFile.h"
#include "Raster.h"

// Writers: the image as it is, one pixel per pixel; ppi, when known, gives the
// physical size.  All throw ToolError (FileError for the system's failures).

// 1-bit grayscale, with pHYs.
void WritePng(OutputStream &out, const RasterView &image, std::optional<double> ppi);
// Binary P4; its set bit is black, the opposite of the plug-in's.
void WritePbm(OutputStream &out, const RasterView &image);
// One rect per run of bar pixels, identical rows merged, sized in inches.
void WriteSvg(OutputStream &out, const RasterView &image, std::optional<double> ppi);

void WriteImage(OutputStream &out, ImageFormat format, const RasterView &image, std::optional<double> ppi);

// The largest width and height the PNG writer takes, in pixels.
constexpr int64_t kMaxPngSide = 1000000;

// Throws ToolError, in the tool's words, for a PNG the writer cannot make;
// what names where the size came from.
void CheckPngSize(int64_t width, int64_t height, const std::string &what);

// Readers of what the writers make, to check a written file.
Raster ReadPngFile(const std::string &path);
Raster ReadPbmFile(const std::string &path);
