#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "GreyImage.h"
#include "Raster.h"

// What a reader accepts, checked from the header before any pixel is decoded.
// The grader holds five bytes a pixel: 40 Mpixels is about 200 MB.
struct ReadLimits {
    int64_t maxSide = 60000;
    int64_t maxPixels = int64_t{40} * 1000 * 1000;
    size_t maxFileBytes = size_t{256} << 20;
};

// PNG (any depth and colour type; alpha over white), binary or plain PBM and
// PGM, told apart by their first bytes.  Throws ImageError.
GreyImage ReadImage(const uint8_t *data, size_t size, const ReadLimits &limits = {});
// The whole file, refused past limits.maxFileBytes.  Throws ImageError.
GreyImage ReadImageFile(const std::string &path, const ReadLimits &limits = {});

// Below the threshold is a bar; in the plug-in's layout.
Raster ToRaster(const GreyImage &image, uint8_t threshold = 128);
