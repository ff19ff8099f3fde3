#pragma once

#include <optional>
#include <string>

enum class ImageFormat { Png, Pbm, Svg };

const char *FormatName(ImageFormat format);
std::optional<ImageFormat> FormatFromName(const std::string &name);

// By the file name's extension, case-insensitive; none for other names.
std::optional<ImageFormat> FormatFromPath(const std::string &path);
