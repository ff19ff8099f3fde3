#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "ImageFormat.h"
#include "Raster.h"

// Writers: the image as it is, one pixel per pixel; ppi, when known, gives the
// physical size.  All throw ToolError.

// 1-bit grayscale, with pHYs.
void WritePng(std::FILE *out, const RasterView &image, std::optional<double> ppi);
// Binary P4; its set bit is black, the opposite of the plug-in's.
void WritePbm(std::FILE *out, const RasterView &image);
// One rect per run of bar pixels, identical rows merged, sized in inches.
void WriteSvg(std::FILE *out, const RasterView &image, std::optional<double> ppi);

void WriteImage(std::FILE *out, ImageFormat format, const RasterView &image, std::optional<double> ppi);

// Writes the file, or leaves none behind.
void WriteImageFile(const std::string &path, ImageFormat format, const RasterView &image,
                    std::optional<double> ppi);

// Readers of what the writers make, to check a written file.
Raster ReadPngFile(const std::string &path);
Raster ReadPbmFile(const std::string &path);
