// pdf417-zxing-read: zxing-cpp's reading of the PDF417 symbol of an image, the
// peer that pdf417-grade's whole-process timings are measured against.  The
// image is read as pdf417-grade reads it; zxing-cpp is asked for PDF417 alone
// on its fastest path that still returns the message.
//
//   pdf417-zxing-read IMAGE     prints the message; exit 1 when none is read

#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <exception>

#include "ImageReader.h"
#include "ZXingHints.h"

namespace {

int Read(const char *path) {
    const GreyImage grey = ReadImageFile(path);
    const ZXing::ImageView view(grey.pixels.data(), grey.width, grey.height, ZXing::ImageFormat::Lum);
    const ZXing::Result result = ZXing::ReadBarcode(view, bench::FastestPdf417Hints());
    if (!result.isValid()) {
        std::fprintf(stderr, "pdf417-zxing-read: no PDF417 symbol read\n");
        return 1;
    }
    const ZXing::ByteArray &bytes = result.bytes();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pdf417-zxing-read IMAGE\n");
        return 2;
    }
    try {
        return Read(argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-zxing-read: %s\n", e.what());
        return 1;
    }
}
