// pdf417-zxing-read: zxing-cpp's reading of the PDF417 symbols of an image, the
// peer that pdf417-grade's whole-process timings are measured against.  The
// image is read as pdf417-grade reads it; zxing-cpp is asked for PDF417 alone,
// with the hints its example reader ZXingReader uses, or with --fast on its
// fastest path that still returns the message.
//
//   pdf417-zxing-read [--fast] IMAGE   prints each message read; exit 1 when none is

#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "ImageReader.h"
#include "ZXingHints.h"

namespace {

int Read(const char *path, bool fast) {
    const GreyImage grey = ReadImageFile(path);
    const ZXing::ImageView view(grey.pixels.data(), grey.width, grey.height, ZXing::ImageFormat::Lum);
    const ZXing::Results results = ZXing::ReadBarcodes(view,
                                                       fast ? bench::FastestPdf417Hints() : bench::ReaderPdf417Hints());
    int read = 0;
    for (const ZXing::Result &result : results) {
        if (!result.isValid())
            continue;
        const ZXing::ByteArray &bytes = result.bytes();
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fputc('\n', stdout);
        ++read;
    }
    if (read == 0) {
        std::fprintf(stderr, "pdf417-zxing-read: no PDF417 symbol read\n");
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const bool fast = argc == 3 && std::strcmp(argv[1], "--fast") == 0;
    if (argc != 2 + (fast ? 1 : 0)) {
        std::fprintf(stderr, "usage: pdf417-zxing-read [--fast] IMAGE\n");
        return 2;
    }
    try {
        return Read(argv[argc - 1], fast);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-zxing-read: %s\n", e.what());
        return 1;
    }
}
