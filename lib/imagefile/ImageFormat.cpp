/*
 * Maps image formats to their names and back. FormatName holds the only spellings: FormatFromName
 * compares against them, and FormatFromPath passes it the lowercased extension.
 */
#include "ImageFormat.h"

#include <cctype>

const char *FormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::Pbm:
        return "pbm";
    case ImageFormat::Svg:
        return "svg";
    case ImageFormat::Png:
        break;
    }
    return "png";
}

std::optional<ImageFormat> FormatFromName(const std::string &name) {
    for (const ImageFormat f : {ImageFormat::Png, ImageFormat::Pbm, ImageFormat::Svg})
        if (name == FormatName(f))
            return f;
    return std::nullopt;
}

std::optional<ImageFormat> FormatFromPath(const std::string &path) {
    const size_t dot = path.rfind('.');
    // A slash after the last dot means that the dot belongs to a folder: out.d/scan has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string extension = path.substr(dot + 1);
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return FormatFromName(extension);
}
