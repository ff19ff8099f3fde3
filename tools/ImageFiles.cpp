#include "ImageFiles.h"

#include <cerrno>
#include <cstring>

#include "ToolErrors.h"

void WriteImage(std::FILE *out, ImageFormat format, const RasterView &image, std::optional<double> ppi) {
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

void WriteImageFile(const std::string &path, ImageFormat format, const RasterView &image,
                    std::optional<double> ppi) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        throw ToolError("cannot write " + path + ": " + std::strerror(errno));
    try {
        WriteImage(out, format, image, ppi);
    } catch (...) {
        std::fclose(out);
        std::remove(path.c_str());
        throw;
    }
    if (std::fclose(out) != 0) {
        const int error = errno;
        std::remove(path.c_str());
        throw ToolError("cannot write " + path + ": " + std::strerror(error));
    }
}
