/*
 * Converts between packed one-bit rasters, 8-bit grey images and float reflectance, and cuts boxes
 * out of a reflectance image. Pixels are stored row by row without padding, so the conversions can
 * run straight through the vector whatever the width.
 */
#include "Reflectance.h"

#include <algorithm>
#include <cmath>

namespace grading {

ReflectanceImage FromGrey(const GreyImage &grey) {
    ReflectanceImage image;
    image.width = grey.width;
    image.height = grey.height;
    image.r.resize(grey.pixels.size());
    for (size_t i = 0; i < grey.pixels.size(); ++i)
        image.r[i] = grey.pixels[i] / 255.0f;
    return image;
}

ReflectanceImage FromRaster(const RasterView &raster) {
    ReflectanceImage image;
    image.width = raster.width;
    image.height = raster.height;
    image.r.resize(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height));
    float *out = image.r.data();
    for (int32_t y = 0; y < raster.height; ++y) {
        const uint8_t *row = raster.Row(y);
        // The leftmost pixel is a byte's highest bit: x = 10 reads byte 1 shifted right by 5. A
        // set bit becomes white.
        for (int32_t x = 0; x < raster.width; ++x)
            *out++ = (row[x / 8] >> (7 - x % 8)) & 1u ? 1.0f : 0.0f;
    }
    return image;
}

// Nothing is clamped here: the box must lie inside the image with x0 <= x1 and y0 <= y1, or the
// row iterators leave the vector.
ReflectanceImage Crop(const ReflectanceImage &image, const PixelBox &box) {
    ReflectanceImage part;
    part.width = box.x1 - box.x0;
    part.height = box.y1 - box.y0;
    part.r.reserve(static_cast<size_t>(part.width) * static_cast<size_t>(part.height));
    for (int32_t y = box.y0; y < box.y1; ++y) {
        const auto row = image.r.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        part.r.insert(part.r.end(), row + box.x0, row + box.x1);
    }
    return part;
}

GreyImage ToGrey(const ReflectanceImage &image) {
    GreyImage grey;
    grey.width = image.width;
    grey.height = image.height;
    grey.pixels.resize(image.r.size());
    for (size_t i = 0; i < image.r.size(); ++i)
        grey.pixels[i] = GreyOf(image.r[i]);
    return grey;
}

} // namespace grading
