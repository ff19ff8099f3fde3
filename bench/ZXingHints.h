#pragma once

#include <ZXing/DecodeHints.h>

namespace bench {

// zxing-cpp read as its example program ZXingReader reads with -format
// PDF417: the library's default hints (try harder, try rotations and
// downscaling, the local-average binarizer, not told that the image is the
// symbol alone) with PDF417 the one format, every symbol of the image asked
// for.  The peer that the grader's goals are stated against.
inline ZXing::DecodeHints ReaderPdf417Hints() {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    return hints;
}

// zxing-cpp's fastest reading of a PDF417 symbol that still returns its
// message, on an image that may hold more than the symbol (it is not told the
// image is the symbol alone, as the grader is not): the fastest-path column
// beside the peer.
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
