#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/ModuleRows.h"
#include "render/PmpImage.h"

// Draws an X-sequence, centred with its quiet zone, into a new image.
class PDF417ImageBuilder {
public:
    virtual ~PDF417ImageBuilder() = default;

    // Shaves take pixels off each side of every bar (negative values widen
    // it); whatever falls outside the image is not drawn.
    std::unique_ptr<PmpImage> BuildImage(const std::string &xsequence, int32_t moduleWidth, int32_t moduleHeight,
                                         int32_t xShave, int32_t yShave, int32_t columns, int32_t rows,
                                         int32_t imageWidth, int32_t imageHeight) const;
    // The same drawing from the rows as module bits.
    std::unique_ptr<PmpImage> BuildImage(const ModuleRows &symbol, int32_t moduleWidth, int32_t moduleHeight,
                                         int32_t xShave, int32_t yShave, int32_t columns, int32_t rows,
                                         int32_t imageWidth, int32_t imageHeight) const;
};
