#pragma once

#include <ZXing/DecodeHints.h>

namespace bench {

// zxing-cpp's fastest reading of a PDF417 symbol that still returns its
// message, on an image that may hold more than the symbol (it is not told the
// image is the symbol alone, as the grader is not): the peer of the grader's
// timings.
inline ZXing::DecodeHints FastestPdf417Hints() {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(false);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    hints.setMaxNumberOfSymbols(1);
    hints.setBinarizer(ZXing::Binarizer::FixedThreshold);
    return hints;
}

} // namespace bench
