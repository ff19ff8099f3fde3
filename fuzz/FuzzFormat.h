#pragma once

// The byte format that fuzz_encode reads and fuzz_write_seeds writes.  Every
// choice is one selector byte followed by what it selects, so that a mutated
// byte changes one thing and a seed can say exactly what it means.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace fuzzformat {

// Names the three schemes and the named extras read, then near-misses that
// must never be taken for them.
inline const std::vector<std::string> &KnownNames() {
    // clang-format off
    static const std::vector<std::string> names = {
        "Symbology", "Type", "type", "Version", "Width", "Height", "Resolution",
        "nCodeWordRow", "nCodeWordCol", "dataRowCount", "dataColumnCount", "XSymWidth", "XSymHeight",
        "moduleWidth", "moduleHeight", "ECC", "errorCorrectionLevel", "modelNumber", "XShave", "YShave",
        "ReaderInitialization",
        // near-misses
        "XShave ", " Width", "width", "TYPE", "Types", "Typ", "xshave", "Resolution ", "ECC ", "ecc",
        "nCodeWordRo", "nCodeWordRows", "ReaderInitialisation", "moduleWidth2", "PaperMetaData", "",
        std::string(255, 'W'),
    };
    // clang-format on
    return names;
}

// The first byte of an input: below kShapeNormalEnd an ordinary call,
// otherwise one of the host's mistakes.
enum class CallShape : uint8_t {
    NullMessage = 0xF8,        // no message record
    NullImage = 0xF9,          // no image record
    NullRecords = 0xFA,        // records pointer null, count as given
    NullDataWithLength = 0xFB, // message data null, length = the message's length
    NullEncoder = 0xFC,        // encoder handle null
    NullDataEmpty = 0xFD,      // message data null, length 0: a valid empty message
};
constexpr uint8_t kShapeNormalEnd = 0xF8;
constexpr uint8_t kMaxRecords = 32; // count byte modulo kMaxRecords + 1

// Selector ranges of a record's name.
constexpr uint8_t kNameFromInput = 0xE0; // then a length byte and the bytes
constexpr uint8_t kNameNoNul = 0xFE;     // then 256 bytes, none of them zero
constexpr uint8_t kNameRaw = 0xFF;       // then 256 bytes as they are

// Tags: below kTagRaw the selector picks one of these, otherwise four bytes
// give the tag.
constexpr int32_t kTags[] = {2, 3, 7, 9, 11};
constexpr uint8_t kTagRaw = 0xF0;

// Value classes (selector modulo the count).
// Fixed4: a 16-bit integer in sixteenths; Fixed24: a 32-bit integer in
// 2^-24 steps.
enum class DoubleClass : uint8_t { Raw, Special, Fixed4, Fixed24, Count };
enum class IntClass : uint8_t { Raw, Special, Small, Count };
enum class BytesClass : uint8_t { Short, Special, NullPointer, Long, Count };

inline const std::vector<double> &DoubleSpecials() {
    using L = std::numeric_limits<double>;
    // clang-format off
    static const std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.5, 0.999, 300.0, 72.0, 1200.0, 0.01, 0.2, 0.0016, 0.00167, 0.01333333,
        0.02666667, 2.0, 4.0,
        L::quiet_NaN(), -L::quiet_NaN(), L::infinity(), -L::infinity(), L::denorm_min(), -L::denorm_min(),
        L::min(), 1e-310, L::max(), -L::max(), 1e300, -1e300, 2147483647.5, 2147483648.0, -2147483649.0,
        4294967296.0, 1e20,
    };
    // clang-format on
    return values;
}

inline const std::vector<uint32_t> &IntSpecials() {
    // clang-format off
    static const std::vector<uint32_t> values = {
        0, 1, 2, 3, 4, 8, 9, 59, 60, 61, 100, 300, 600, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF,
        0x80000000, 0xFFFFFFFF, 0xFFFFFFFE,
    };
    // clang-format on
    return values;
}

inline const std::vector<std::string> &TextSpecials() {
    // clang-format off
    static const std::vector<std::string> values = {
        "PaperMetaData", std::string("PaperMetaData\0", 14), "papermetadata", "PaperMetaDataX", "PaperMetaDat",
        "0", "1", "2", "8", "9", "-1", "+3", " 8", "\t\n\v\f\r 4", "99999999999999999999", "-99999999999999999999",
        "abc", "", std::string("8\0", 2), std::string(1, '\0'), "4x", "--1", "+", " ",
    };
    // clang-format on
    return values;
}

// Sizes the harness keeps below, so that no valid request draws an image of
// more than a few megabytes (see fuzz_encode.cpp).
constexpr double kMaxImagePixels = 4096.0;
constexpr double kMaxModuleWidthPixels = 16.0;
constexpr double kMaxModuleHeightPixels = 64.0;
constexpr double kMaxResolution = 1200.0;

// Reads the input front to back; past the end every read gives zeros.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data(data), size(size) {}

    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
    uint64_t U64() { return U32() | static_cast<uint64_t>(U32()) << 32; }
    std::vector<uint8_t> Take(size_t n) {
        const size_t k = n < size - pos ? n : size - pos;
        std::vector<uint8_t> out(data + pos, data + pos + k);
        pos += k;
        out.resize(n, 0);
        return out;
    }
    std::vector<uint8_t> Rest() { return Take(size - pos); }

private:
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
};

// The mirror image, for the seed writer.
class Writer {
public:
    Writer &Byte(uint8_t b) {
        out.push_back(b);
        return *this;
    }
    Writer &U16(uint16_t v) { return Byte(static_cast<uint8_t>(v)).Byte(static_cast<uint8_t>(v >> 8)); }
    Writer &U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    Writer &U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    Writer &Bytes(const std::string &s) {
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
    const std::vector<uint8_t> &Data() const { return out; }

private:
    std::vector<uint8_t> out;
};

} // namespace fuzzformat
