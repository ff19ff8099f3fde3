#pragma once

#include <cstdint>
#include <optional>

#include "ByteSink.h"
#include "GreyImage.h"
#include "ImageFormat.h"
#include "Raster.h"

// Writers: the image as it is, one pixel per pixel; ppi, when known, gives the
// physical size.  They throw ImageError for an image they cannot make, and
// pass on what the sink throws.

// The largest width and height the PNG writers take, in pixels.
constexpr int64_t kMaxPngSide = 1000000;

// 1-bit grayscale, with pHYs.
void WritePng(ByteSink &out, const RasterView &image, std::optional<double> ppi);
// Binary P4; its set bit is black, the opposite of the plug-in's.
void WritePbm(ByteSink &out, const RasterView &image);
// One rect per run of bar pixels, identical rows merged, sized in inches.
void WriteSvg(ByteSink &out, const RasterView &image, std::optional<double> ppi);

void WriteImage(ByteSink &out, ImageFormat format, const RasterView &image, std::optional<double> ppi);

// 8-bit grey, and 8-bit RGB from rows of width * 3 bytes.
void WriteGreyPng(ByteSink &out, const GreyImage &image);
void WriteRgbPng(ByteSink &out, int32_t width, int32_t height, const uint8_t *rgb, std::optional<double> ppi);
