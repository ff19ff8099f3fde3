#pragma once

// PNG and netpbm files of any depth, colour type and interlace, written with
// libpng's own writer, for the reader's tests.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PngChunks.h"

namespace imagetest {

struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 8;
    int colour = PNG_COLOR_TYPE_GRAY;
    bool interlaced = false;
    std::vector<uint16_t> samples; // row by row, channels interleaved (palette indices for a palette)
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha; // tRNS for a palette
    std::optional<png_color_16> key;   // tRNS for grey or RGB
    std::optional<double> gamma;       // gAMA
};

inline int Channels(int colour) {
    switch (colour) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

namespace detail {

inline void Append(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), size);
}
inline void Flush(png_structp) {}

// Samples packed at the picture's depth, most significant first.
inline std::vector<uint8_t> PackedRows(const PngPicture &p, size_t &rowBytes) {
    const size_t perRow = p.width * static_cast<size_t>(Channels(p.colour));
    rowBytes = (perRow * p.depth + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * p.height, 0);
    for (size_t y = 0; y < p.height; ++y)
        for (size_t i = 0; i < perRow; ++i) {
            const uint16_t v = p.samples[y * perRow + i];
            uint8_t *row = rows.data() + y * rowBytes;
            if (p.depth == 16) {
                row[2 * i] = static_cast<uint8_t>(v >> 8);
                row[2 * i + 1] = static_cast<uint8_t>(v);
            } else {
                const size_t bit = i * p.depth;
                row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | v << (8 - p.depth - bit % 8));
            }
        }
    return rows;
}

// libpng reports errors by longjmp: nothing here has a destructor.
inline bool Write(const PngPicture &p, std::vector<png_bytep> &rows, std::string &out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, p.width, p.height, p.depth, p.colour,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    if (!p.paletteAlpha.empty())
        png_set_tRNS(png, info, p.paletteAlpha.data(), static_cast<int>(p.paletteAlpha.size()), nullptr);
    if (p.key)
        png_set_tRNS(png, info, nullptr, 0, &*p.key);
    if (p.gamma)
        png_set_gAMA(png, info, *p.gamma);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace detail

inline std::string PngBytes(const PngPicture &p) {
    size_t rowBytes = 0;
    std::vector<uint8_t> packed = detail::PackedRows(p, rowBytes);
    std::vector<png_bytep> rows(p.height);
    for (size_t y = 0; y < p.height; ++y)
        rows[y] = packed.data() + y * rowBytes;
    std::string out;
    if (!detail::Write(p, rows, out))
        throw std::runtime_error("libpng could not write the test picture");
    return out;
}

// A chunk put in after IHDR (or before IEND), as a file from elsewhere may carry it.
inline std::string WithChunk(std::string png, const char *type, const std::string &data, bool afterImage = false) {
    std::vector<uint8_t> chunk;
    AppendPngChunk(chunk, type, reinterpret_cast<const uint8_t *>(data.data()), data.size());
    const size_t at = afterImage ? png.size() - 12 : 33; // IEND's 12 bytes; the signature and IHDR's 25
    png.insert(at, reinterpret_cast<const char *>(chunk.data()), chunk.size());
    return png;
}

// Binary or plain PGM of the given samples, one row.
inline std::string Pgm(bool plain, int maxval, const std::vector<int> &samples, int width = 0) {
    const size_t w = width > 0 ? static_cast<size_t>(width) : samples.size();
    std::string out = std::string(plain ? "P2" : "P5") + "\n" + std::to_string(w) + " " +
                      std::to_string(samples.size() / w) + "\n" + std::to_string(maxval) + "\n";
    for (const int v : samples) {
        if (plain)
            out += std::to_string(v) + " ";
        else if (maxval > 255)
            out += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        else
            out += static_cast<char>(v);
    }
    return out;
}

} // namespace imagetest
