#include "ImageFiles.h"

#include "ToolErrors.h"

void WriteImage(OutputStream &out, ImageFormat format, const RasterView &image, std::optional<double> ppi) {
    switch (format) {
    case ImageFormat::Png:
        WritePng(out, image, ppi);
        break;
    case ImageFormat::Pbm:
        WritePbm(out, image);
        break;
    case ImageFormat::Svg:
        WriteSvg(out, image, ppi);
        break;
    }
}

void CheckPngSize(int64_t width, int64_t height, const std::string &what) {
    if (width <= kMaxPngSide && height <= kMaxPngSide)
        return;
    const std::string size = width > kMaxPngSide ? std::to_string(width) + " pixels wide"
                                                 : std::to_string(height) + " pixels high";
    throw ToolError(what + " is " + size + "; a PNG image from this tool is at most " + std::to_string(kMaxPngSide) +
                    " pixels on each side: use a smaller size or resolution, or write PBM or SVG");
}
