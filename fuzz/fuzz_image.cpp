// The image reader on any bytes: a message or an image, within the limits.
#include <cstddef>
#include <cstdint>

#include "ImageError.h"
#include "ImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ReadLimits limits;
    limits.maxSide = 4096;
    limits.maxPixels = 1 << 22;
    try {
        const GreyImage image = ReadImage(data, size, limits);
        if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
            __builtin_trap();
        (void)ToRaster(image);
    } catch (const ImageError &) {
    }
    return 0;
}
