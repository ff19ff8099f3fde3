#pragma once

#include <cstddef>
#include <cstdint>

#include "GreyImage.h"
#include "ImageReader.h"

// The readers ReadImage chooses between by the first bytes.  Each throws
// ImageError, and checks the size against the limits before any pixel is
// decoded.
GreyImage ReadPng(const uint8_t *data, size_t size, const ReadLimits &limits);
GreyImage ReadNetpbm(const uint8_t *data, size_t size, const ReadLimits &limits);

void CheckSize(int64_t width, int64_t height, const ReadLimits &limits);
