/*
 * Walks a PNG by its chunks' length fields and copies the wanted chunks, whole and in file order,
 * into a stream for the decoder. Colour chunks are copied a second time into a buffer of their
 * own, and the resolution is read on the way. CRCs are carried along here, not checked.
 * AppendPngChunk builds chunks of the same form for streams made in memory.
 */
#include "PngChunks.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "ImageError.h"

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

namespace {

constexpr size_t kChunkHead = 8;   // length and type
constexpr size_t kChunkFrame = 12; // with the CRC after the data

// Each byte is widened before its shift: 0x80 or more moved up 24 places would overflow an int.
uint32_t BigEndian32(const uint8_t *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool Is(const uint8_t *type, const char *name) { return std::memcmp(type, name, 4) == 0; }

bool IsColourChunk(const uint8_t *type) { return Is(type, "gAMA") || Is(type, "cHRM") || Is(type, "sRGB"); }

// Bit 5 of the first letter clear: a decoder may not skip the chunk.
bool IsCritical(const uint8_t *type) { return (type[0] & 0x20) == 0; }

// tRNS and the colour chunks are ancillary, so IsCritical alone would drop them and they have to
// be named.
bool DecidesPixels(const uint8_t *type) {
    return Is(type, "IHDR") || Is(type, "PLTE") || Is(type, "tRNS") || Is(type, "IDAT") || Is(type, "IEND") ||
           IsColourChunk(type) || IsCritical(type);
}

// The type as it would be printed, for a message: letters only.
std::string TypeName(const uint8_t *type) {
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
            return "a chunk";
    return "its " + std::string(reinterpret_cast<const char *>(type), 4) + " chunk";
}

[[noreturn]] void Refuse(const std::string &why) { throw ImageError("not a readable PNG image (" + why + ")"); }

// pHYs as pixels an inch; none for an aspect ratio only.
std::optional<double> Resolution(const uint8_t *data) {
    // Needs the 9 bytes that the walk checks for. Unit 1 is the metre: 11811 pixels a metre give
    // 299.9994 an inch.
    const uint32_t x = BigEndian32(data);
    if (data[8] == 1 && x > 0)
        return x * 0.0254;
    return std::nullopt;
}

} // namespace

void AppendPngChunk(std::vector<uint8_t> &stream, const char *type, const uint8_t *data, size_t size) {
    const auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            stream.push_back(static_cast<uint8_t>(v >> shift));
    };
    put32(static_cast<uint32_t>(size));
    const size_t typeAt = stream.size();
    stream.insert(stream.end(), type, type + 4);
    stream.insert(stream.end(), data, data + size);
    // The CRC covers type and data but not the length. Its start is kept as an index because the
    // inserts may move the buffer.
    put32(static_cast<uint32_t>(crc32(0, stream.data() + typeAt, static_cast<uInt>(size + 4))));
}

PngChunks WalkPngChunks(const uint8_t *data, size_t size) {
    PngChunks chunks;
    chunks.stream.assign(data, data + sizeof kPngSignature);
    bool imageData = false, resolution = false;
    for (size_t at = sizeof kPngSignature; at < size;) {
        if (size - at < kChunkHead)
            Refuse("the file ends inside a chunk");
        const uint32_t length = BigEndian32(data + at);
        const uint8_t *type = data + at + 4, *body = type + 4;
        // The data and its CRC after the head.
        const size_t left = size - at - kChunkHead;
        // Added in 64 bits: in 32, a length of 0xFFFFFFFF plus 4 would wrap to 3 and pass.
        if (uint64_t{length} + 4 > left)
            Refuse(TypeName(type) + " claims " + std::to_string(length) + " bytes and " + std::to_string(left) +
                   " are left in the file");
        imageData = imageData || Is(type, "IDAT");
        // The first pHYs before the image data.
        if (Is(type, "pHYs") && length == 9 && !imageData && !resolution) {
            chunks.ppi = Resolution(body);
            // Set even when the chunk gave only an aspect ratio, so a later pHYs is not consulted.
            resolution = true;
        }
        if (DecidesPixels(type))
            chunks.stream.insert(chunks.stream.end(), data + at, body + length + 4);
        if (IsColourChunk(type))
            chunks.colourChunks.insert(chunks.colourChunks.end(), data + at, body + length + 4);
        // Even an empty chunk moves on by 12 bytes, and the check above keeps at from passing
        // size, so size - at cannot wrap.
        at += kChunkFrame + length;
        // Bytes after IEND are ignored. A file that stops at a chunk's end without IEND also
        // leaves the loop, and the decoder judges the stream.
        if (Is(type, "IEND"))
            break;
    }
    return chunks;
}
