#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/ModuleRows.h"
#include "render/PmpImage.h"

// What the image builder draws: sizes in pixels.
struct ImageLayout {
    int32_t moduleWidth;
    int32_t moduleHeight;
    // Pixels off each side of every bar (negative values widen it).
    int32_t xShave;
    int32_t yShave;
    int32_t columns;
    int32_t rows;
    int32_t imageWidth;
    int32_t imageHeight;
};

// Draws an X-sequence, centred with its quiet zone, into a new image;
// whatever falls outside the image is not drawn.
class PDF417ImageBuilder {
public:
    virtual ~PDF417ImageBuilder() = default;

    std::unique_ptr<PmpImage> BuildImage(const std::string &xsequence, const ImageLayout &layout) const;
    // The same drawing from the rows as module bits.
    std::unique_ptr<PmpImage> BuildImage(const ModuleRows &symbol, const ImageLayout &layout) const;
    // The same image as a value, for a caller that keeps only its pixels.
    PmpImage Draw(const ModuleRows &symbol, const ImageLayout &layout) const;
};
