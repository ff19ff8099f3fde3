#pragma once

// An independent reader for the images the plug-in draws: zxing-cpp, given
// the image with a white margin of its own around it.

#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8 // the std::string form of ecLevel()
#endif
#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/PluginHost.h"

namespace testdecode {

struct Reading {
    bool found = false;
    std::vector<uint8_t> bytes;
    bool readerInit = false;
    std::string ecLevel;
};

// One byte of luminance a pixel, the image in the middle of `margin` white
// pixels on every side: the reader wants a wider quiet zone than the symbol's.
inline std::vector<uint8_t> Luminance(const testhost::Encoded &e, int margin) {
    const int w = e.width + 2 * margin;
    const int h = e.height + 2 * margin;
    std::vector<uint8_t> lum(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            if (testhost::IsBar(e, x, y))
                lum[static_cast<size_t>(y + margin) * static_cast<size_t>(w) + static_cast<size_t>(x + margin)] = 0;
    return lum;
}

inline Reading Read(const testhost::Encoded &e, int moduleWidth) {
    const int margin = 10 * moduleWidth < 20 ? 20 : 10 * moduleWidth;
    const std::vector<uint8_t> lum = Luminance(e, margin);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(lum.data(), e.width + 2 * margin, e.height + 2 * margin, ZXing::ImageFormat::Lum), hints);
    Reading reading;
    reading.found = result.isValid();
    if (reading.found) {
        reading.bytes.assign(result.bytes().begin(), result.bytes().end());
        reading.readerInit = result.readerInit();
        reading.ecLevel = result.ecLevel();
    }
    return reading;
}

} // namespace testdecode
