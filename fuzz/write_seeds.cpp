// Writes the seed corpus of both fuzzers:
//   fuzz_write_seeds fuzz/corpus/encode fuzz/corpus/intake
// Each seed is one request a host might make (or get wrong), named after it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzFormat.h"
#include "zephrin_pmp.h"

namespace {

using namespace fuzzformat;

// The position is returned as one byte, so the result is exact only for tables of at most 256
// entries.
template <typename T> uint8_t IndexOf(const std::vector<T> &table, const T &value) {
    const auto it = std::find(table.begin(), table.end(), value);
    if (it == table.end())
        throw std::logic_error("seed value not in its table");
    return static_cast<uint8_t>(it - table.begin());
}

// Where a double is in the table of special values (NaN matches NaN), or -1.
int SpecialIndex(double v) {
    const auto &table = DoubleSpecials();
    // Comparing the bits keeps 0.0 and -0.0 apart, which == would not. NaN needs the separate test
    // because its payload bits may differ from those in the table.
    for (size_t i = 0; i < table.size(); ++i)
        if (std::isnan(v) ? std::isnan(table[i]) : std::memcmp(&v, &table[i], sizeof v) == 0)
            return static_cast<int>(i);
    return -1;
}

// One fuzz_encode input, built record by record.
class EncodeSeed {
public:
    // The shape byte comes first in the input. Finish relies on it being there, since it inserts
    // the record count right behind it.
    explicit EncodeSeed(uint8_t shape = 0) { w.Byte(shape); }

    // Picks the first encoding that fits: an index into the special values, then a 16-bit count of
    // sixteenths, then a 32-bit count of 2^-24 steps. The first two are exact, the last rounds:
    // 1.5 becomes 24 sixteenths, while 0.01 is no whole number of sixteenths and becomes 167772
    // steps. The limit of 2048 keeps the sixteenths within int16_t (2047.9375 * 16 = 32767). A
    // value that fits none of them throws, which ends the whole run.
    EncodeSeed &Double(const std::string &name, double v) {
        Name(name).Tag(PMP_TYPE_DOUBLE);
        const int special = SpecialIndex(v);
        if (special >= 0)
            w.Byte(static_cast<uint8_t>(DoubleClass::Special)).Byte(static_cast<uint8_t>(special));
        else if (std::abs(v) < 2048.0 && v * 16.0 == std::floor(v * 16.0))
            w.Byte(static_cast<uint8_t>(DoubleClass::Fixed4))
                .U16(static_cast<uint16_t>(static_cast<int16_t>(v * 16.0)));
        else if (std::abs(v) < 128.0)
            w.Byte(static_cast<uint8_t>(DoubleClass::Fixed24))
                .U32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 16777216.0))));
        else
            throw std::logic_error("seed double out of range");
        return *this;
    }
    // The value takes four bytes whatever the tag, for PMP_TYPE_SHORT too.
    EncodeSeed &Int(const std::string &name, int32_t tag, uint32_t v) {
        Name(name).Tag(tag);
        w.Byte(static_cast<uint8_t>(IntClass::Raw)).U32(v);
        return *this;
    }
    // The length is a single byte, so v may have at most 255 bytes. A longer one would store a
    // wrapped length and its remaining bytes would be taken for the next record.
    EncodeSeed &Text(const std::string &name, const std::string &v) {
        Name(name).Tag(PMP_TYPE_BYTES);
        w.Byte(static_cast<uint8_t>(BytesClass::Short)).Byte(static_cast<uint8_t>(v.size())).Bytes(v);
        return *this;
    }
    // Only a length is written and no content follows it.
    EncodeSeed &NullText(const std::string &name, uint8_t length) {
        Name(name).Tag(PMP_TYPE_BYTES);
        w.Byte(static_cast<uint8_t>(BytesClass::NullPointer)).Byte(length);
        return *this;
    }
    // Bypasses Tag, which can only express entries of kTags. After the escape byte come the tag
    // itself, eight fixed value bytes and a length of 5.
    EncodeSeed &UnknownTag(const std::string &name, int32_t tag) {
        Name(name);
        w.Byte(kTagRaw).U32(static_cast<uint32_t>(tag)).U64(0x0123456789ABCDEFull).U32(5);
        return *this;
    }
    // Does not go through Name, so it has to count its record itself. The 256 characters are
    // written without a length byte.
    EncodeSeed &NameWithoutNul() {
        ++records;
        w.Byte(kNameNoNul).Bytes(std::string(256, 'N'));
        Tag(PMP_TYPE_UINT);
        w.Byte(static_cast<uint8_t>(IntClass::Small)).Byte(1);
        return *this;
    }
    // Records are counted when the seed is finished.
    std::vector<uint8_t> Finish(const std::string &message) const {
        // Works on a copy, so the builder is left as it was. The count goes to index 1, behind the
        // shape byte, and the message follows the last record with no length of its own. A seed
        // without records is thus two header bytes and the message.
        std::vector<uint8_t> out = w.Data();
        out.insert(out.begin() + 1, static_cast<uint8_t>(records));
        out.insert(out.end(), message.begin(), message.end());
        return out;
    }

private:
    // Each record must pass through here once, or count itself, or the count byte will not match
    // the records written. A name in KnownNames costs one byte; any other is spelled out behind an
    // escape byte and a length byte, which limits it to 255 characters.
    EncodeSeed &Name(const std::string &name) {
        ++records;
        const auto &names = KnownNames();
        if (std::find(names.begin(), names.end(), name) != names.end())
            w.Byte(IndexOf(names, name));
        else
            w.Byte(kNameFromInput).Byte(static_cast<uint8_t>(name.size())).Bytes(name);
        return *this;
    }
    EncodeSeed &Tag(int32_t tag) {
        // Writes the tag's position in kTags, not its value. A tag missing from the table would
        // give the table's length, so callers must pass listed tags.
        w.Byte(static_cast<uint8_t>(std::find(std::begin(kTags), std::end(kTags), tag) - std::begin(kTags)));
        return *this;
    }

    Writer w;
    int records = 0;
};

// Has neither a Type record nor the two code word counts, so the scheme stays the general one.
EncodeSeed General(const std::string &ecc = "2", double width = 0.0, double height = 0.0) {
    EncodeSeed s;
    s.Double("Resolution", 300.0).Double("Width", width).Double("Height", height).Text("errorCorrectionLevel", ecc);
    return s;
}

// The Type record selects the scheme. Sizes are doubles here, while the symbol settings are
// unsigned integers.
EncodeSeed PaperMetaData(double width, double height, uint32_t moduleHeight = 9) {
    EncodeSeed s;
    s.Text("Type", "PaperMetaData")
        .Double("Width", width)
        .Double("Height", height)
        .Double("Resolution", 300.0)
        .Int("XSymWidth", PMP_TYPE_UINT, 3)
        .Int("XSymHeight", PMP_TYPE_UINT, moduleHeight)
        .Int("ECC", PMP_TYPE_UINT, 2);
    return s;
}

// The mere presence of nCodeWordRow and nCodeWordCol selects this scheme, so their value of 0 does
// not matter for that. Width and Height are integers here, unlike in the other two builders.
EncodeSeed CodeWordCount(uint32_t width, uint32_t height, uint32_t moduleWidth = 2, uint32_t moduleHeight = 6) {
    EncodeSeed s;
    s.Int("Width", PMP_TYPE_INT, width)
        .Int("Height", PMP_TYPE_INT, height)
        .Int("nCodeWordRow", PMP_TYPE_SHORT, 0)
        .Int("nCodeWordCol", PMP_TYPE_SHORT, 0)
        .Int("XSymWidth", PMP_TYPE_SHORT, moduleWidth)
        .Int("XSymHeight", PMP_TYPE_SHORT, moduleHeight)
        .Int("ECC", PMP_TYPE_SHORT, 3);
    return s;
}

// The explicit length is needed because the text starts with a zero byte: without it the string
// would be empty. The 19 bytes include the literal's own terminating zero.
const std::string kBinary("\x00\x01\x02\xFF\xFE\x80 binary\x00tail", 19);

// One fuzz_intake input: a count byte, the records, then the pool.
class IntakeSeed {
public:
    IntakeSeed &Record(const std::string &name, int32_t type, uint64_t value, uint32_t length = 0) {
        PMPGenParam r;
        // Finish dumps the records as raw memory, so reserved fields and the rest of the name must
        // be zeroed to give the same file on each run. A name as long as the field leaves no NUL.
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
        r.type = type;
        std::memcpy(r.value.raw, &value, sizeof value);
        r.length = length;
        records.push_back(r);
        return *this;
    }
    IntakeSeed &Double(const std::string &name, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return Record(name, PMP_TYPE_DOUBLE, bits);
    }
    // A byte string cut from the pool: selector 1, then the offset.
    IntakeSeed &Text(const std::string &name, const std::string &v) {
        // The offset is taken before the text is appended. On a little-endian machine the selector
        // lands in the first value byte and the offset in the next two, where fuzz_intake reads
        // them, so offsets must stay below 65536. Folding into the final pool changes nothing, as
        // the slice lies inside it: "any" in a pool of 3 has offset 0 % 4 = 0 and length 3 % 4 =
        // 3.
        const uint64_t value = 1u | static_cast<uint64_t>(pool.size()) << 8;
        pool += v;
        return Record(name, PMP_TYPE_BYTES, value, static_cast<uint32_t>(v.size()));
    }
    // A zero value means selector 0, which fuzz_intake turns into a null pointer while keeping the
    // length.
    IntakeSeed &NullText(const std::string &name, uint32_t length) { return Record(name, PMP_TYPE_BYTES, 0, length); }
    // The field may hold zero bytes and text after them. The value is fixed at 7.
    IntakeSeed &RawName(const std::string &field, int32_t type) {
        Record("", type, 7);
        std::memcpy(records.back().name, field.data(), std::min(field.size(), sizeof records.back().name));
        return *this;
    }
    // fuzz_intake takes the count byte modulo 17, so a seed must have at most 16 records to be
    // read as built. The records are in this machine's layout and byte order.
    std::vector<uint8_t> Finish() const {
        std::vector<uint8_t> out{static_cast<uint8_t>(records.size())};
        const auto *bytes = reinterpret_cast<const uint8_t *>(records.data());
        out.insert(out.end(), bytes, bytes + records.size() * sizeof(PMPGenParam));
        out.insert(out.end(), pool.begin(), pool.end());
        return out;
    }

private:
    std::vector<PMPGenParam> records;
    std::string pool;
};

// The directory must already exist. A failed open leaves the stream in a failed state, so the one
// test after writing catches it as well.
void Write(const std::string &dir, const std::string &name, const std::vector<uint8_t> &bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + dir + "/" + name);
}

void WriteEncodeSeeds(const std::string &dir) {
    Write(dir, "general-open-size", General().Finish("Hello, world"));
    Write(dir, "general-empty-message", General().Finish(""));
    Write(dir, "general-binary", General("8").Finish(kBinary));
    Write(dir, "general-level-text", General("  +7x").Finish("0123456789012345678901234567890123456789"));
    Write(dir, "general-fixed-size-shaved",
          General("5", 2.0, 1.0)
              .Double("moduleWidth", 0.01)
              .Double("moduleHeight", 0.2)
              .Int("XShave", PMP_TYPE_UINT, 1)
              .Int("YShave", PMP_TYPE_UINT, 0xFFFFFFFF)
              .Int("ReaderInitialization", PMP_TYPE_UINT, 1)
              .Finish("Shaved and initialised"));
    // Starts from a bare seed because lookup takes the first record of a name: a Width or
    // Resolution added after General would be ignored.
    Write(dir, "general-fixed-width",
          EncodeSeed()
              .Double("Resolution", 200.0)
              .Double("Width", 1.5)
              .Double("Height", -1.0)
              .Text("errorCorrectionLevel", "3")
              .Finish("fixed width only"));
    Write(dir, "general-row-and-column-requests",
          General().Text("dataRowCount", "12").Text("dataColumnCount", "4").Finish("rows and columns"));
    Write(dir, "papermetadata-open", PaperMetaData(0.0, 0.0).Finish("PaperMetaData scheme"));
    Write(dir, "papermetadata-fixed", PaperMetaData(1.8, 0.6).Finish(kBinary + "mixed Text 123"));
    Write(dir, "codewordcount-open", CodeWordCount(0, 0).Finish("code word counts"));
    Write(dir, "codewordcount-fixed-height", CodeWordCount(0, 120).Finish("fixed height"));
    Write(dir, "codewordcount-fixed-image", CodeWordCount(400, 200).Finish(std::string(200, 'A')));
    // The two sides multiply to almost 2^55, far more than 32 bits can hold.
    Write(dir, "image-over-4gib", CodeWordCount(0x7FFFFFFF, 0x01000000, 0xFFFF, 0xFFFF).Finish("huge"));
    Write(dir, "modules-too-wide-for-any-image", CodeWordCount(0, 0, 0xFFFF, 6).Finish("wide modules"));
    Write(dir, "rows-too-high-for-any-image", PaperMetaData(0.0, 0.0, 0x7FFFFFFF).Finish("high rows"));
    Write(dir, "message-too-big", General("8").Finish(std::string(1500, '\xE9')));
    Write(dir, "resolution-below-one", EncodeSeed().Double("Resolution", 0.999).Finish("x"));
    Write(dir, "resolution-nan", EncodeSeed().Double("Resolution", std::nan("")).Finish("x"));
    // 1e300 is beyond both fixed-point ranges, so this seed can be written only while
    // DoubleSpecials contains it.
    Write(dir, "width-huge", General("2", 1e300).Finish("too wide"));
    Write(dir, "type-as-integer", General().Int("Type", PMP_TYPE_INT, 1).Finish("x"));
    // Names are matched whole and with case, so neither record counts as Type and the scheme stays
    // general.
    Write(dir, "type-near-miss", General().Text("type", "PaperMetaData").Text("Types", "PaperMetaData").Finish("x"));
    Write(dir, "name-without-nul", General().NameWithoutNul().Finish("x"));
    Write(dir, "bytes-null-with-length", General().NullText("Symbology", 5).Finish("x"));
    Write(dir, "bytes-null-empty", General().NullText("Symbology", 0).Finish("x"));
    Write(dir, "unknown-tag", General().UnknownTag("XShave", 5).UnknownTag("junk", -1).Finish("x"));
    Write(dir, "module-width-zero", General().Double("moduleWidth", 0.0016).Finish("x"));
    // These are the two sides of the signed 32-bit limit: 0x80000000 turns negative when read as
    // int32_t, 0x7FFFFFFF is the largest positive value.
    Write(dir, "shave-wider-than-quiet-zone",
          General().Int("XShave", PMP_TYPE_UINT, 0x80000000).Int("YShave", PMP_TYPE_UINT, 0x7FFFFFFF).Finish("x"));
    Write(dir, "no-records", EncodeSeed().Finish("nothing"));
    const std::pair<const char *, CallShape> shapes[] = {
        {"shape-null-message", CallShape::NullMessage}, {"shape-null-image", CallShape::NullImage},
        {"shape-null-records", CallShape::NullRecords}, {"shape-null-data", CallShape::NullDataWithLength},
        {"shape-null-encoder", CallShape::NullEncoder}, {"shape-null-data-empty", CallShape::NullDataEmpty},
    };
    // Records and message are the same for each shape, so these files differ only in their first
    // byte.
    for (const auto &[name, shape] : shapes) {
        EncodeSeed s(static_cast<uint8_t>(shape));
        s.Double("Resolution", 300.0).Double("Width", 0.0).Double("Height", 0.0);
        Write(dir, name, s.Finish("shape"));
    }
}

void WriteIntakeSeeds(const std::string &dir) {
    Write(dir, "empty", IntakeSeed().Finish());
    Write(dir, "general",
          IntakeSeed()
              .Double("Resolution", 300.0)
              .Double("Width", 0.0)
              .Double("Height", 0.0)
              .Text("errorCorrectionLevel", "4")
              .Record("XShave", PMP_TYPE_UINT, 1)
              .Finish());
    // Also carries both code word counts: Type is checked first and must win over them.
    Write(dir, "papermetadata",
          IntakeSeed()
              .Text("Type", "PaperMetaData")
              .Double("Width", 1.0)
              .Double("Height", 1.0)
              .Double("Resolution", 300.0)
              .Record("XSymWidth", PMP_TYPE_UINT, 3)
              .Record("XSymHeight", PMP_TYPE_UINT, 9)
              .Record("ECC", PMP_TYPE_UINT, 2)
              .Record("nCodeWordCol", PMP_TYPE_UINT, 2)
              .Record("nCodeWordRow", PMP_TYPE_UINT, 2)
              .Finish());
    // nCodeWordRow is deliberately a byte string: the scheme goes by the names present, not by
    // their types.
    Write(dir, "codewordcount",
          IntakeSeed()
              .Record("Width", PMP_TYPE_INT, 400)
              .Record("Height", PMP_TYPE_INT, 0)
              .Record("nCodeWordCol", PMP_TYPE_SHORT, 0xFFFF)
              .Text("nCodeWordRow", "any")
              .Record("XSymWidth", PMP_TYPE_SHORT, 2)
              .Record("XSymHeight", PMP_TYPE_SHORT, 6)
              .Record("ECC", PMP_TYPE_SHORT, 3)
              .Finish());
    Write(dir, "type-not-bytes", IntakeSeed().Record("Type", PMP_TYPE_INT, 1).Finish());
    // Length 14 keeps the trailing zero, so the value differs from the 13-byte "PaperMetaData" and
    // does not select that scheme.
    Write(dir, "type-with-zero-byte", IntakeSeed().Text("Type", std::string("PaperMetaData\0", 14)).Finish());
    // The first Resolution, 300.0, must be the one read, and the second Symbology has a type and
    // length that must not hide the first.
    Write(dir, "duplicates-first-wins",
          IntakeSeed()
              .Double("Resolution", 300.0)
              .Double("Resolution", 0.5)
              .Text("Symbology", std::string("a\0b", 3))
              .Record("Symbology", 99, 0xFFFFFFFFFFFFFFFFull, 1000)
              .Finish());
    Write(dir, "name-without-nul", IntakeSeed().RawName(std::string(256, 'Z'), PMP_TYPE_UINT).Finish());
    // The name ends at the first NUL and reads as "Width". An owning copy must have zeros where
    // the leftover text was.
    Write(dir, "name-with-leftovers",
          IntakeSeed().RawName(std::string("Width\0leftover", 14), PMP_TYPE_DOUBLE).Finish());
    Write(dir, "bytes-null-with-length", IntakeSeed().NullText("Symbology", 3).Finish());
    // Sets a null pointer beside a non-null one, both with length 0. Both must come out as empty
    // byte strings.
    Write(dir, "bytes-null-empty", IntakeSeed().NullText("Symbology", 0).Text("type", "").Finish());
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: fuzz_write_seeds <encode-corpus-dir> <intake-corpus-dir>\n";
        return 2;
    }
    // The first failure stops the run, and seeds written before it stay on disk. Exit code 1 means
    // such a failure, 2 a wrong call.
    try {
        WriteEncodeSeeds(argv[1]);
        WriteIntakeSeeds(argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "fuzz_write_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
