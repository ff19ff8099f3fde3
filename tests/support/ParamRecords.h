/*
 * Builds parameter records from plain values and compares the library's default tables with a
 * hand-written copy. The small builders make typed values, which List strings into a ParamList and
 * ExpectedDefaults uses for its rows. TableMismatches walks those rows, finds each one in the
 * table TableOf picks, and describes differences through Show and SchemeName. Values are compared
 * in their printed form, so Show must give different text for different values.
 */
#pragma once

// Short spellings for the parameter records that the unit tests build, a
// printable form of a record's value, and the default tables as the library
// must hold them.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "params/EncoderGenParams.h"
#include "params/PMPGenParamException.h"
#include "params/PMPGenParamValue.h"
#include "params/ParamList.h"

namespace paramtest {

// Copies exactly the characters of the string, with no terminating NUL; a NUL inside it is kept.
inline Bytes B(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The constructor, and with it the record's tag, follows from the C++ type of v, so the parameter
// types of these helpers matter: widening uint16_t here would build another kind of record.
inline PMPGenParamValue Short(const std::string &name, uint16_t v) { return PMPGenParamValue(name, v); }
inline PMPGenParamValue Int(const std::string &name, int32_t v) { return PMPGenParamValue(name, v); }
inline PMPGenParamValue UInt(const std::string &name, uint32_t v) {
    // The extra argument selects the unsigned constructor.
    return PMPGenParamValue(name, v, PMPGenParamValue::UIntTag{});
}
inline PMPGenParamValue Double(const std::string &name, double v) { return PMPGenParamValue(name, v); }
// Text is stored as a byte string, so "0" becomes the single byte 30 hex, not a number.
inline PMPGenParamValue Text(const std::string &name, const std::string &v) { return PMPGenParamValue(name, B(v)); }

// Keeps the order given and does not look for repeated names itself.
inline ParamList List(std::initializer_list<PMPGenParamValue> records) {
    ParamList list;
    for (const PMPGenParamValue &r : records)
        list.Append(r);
    return list;
}

// A host record with the given tag and an all-zero value area.
inline PMPGenParam HostRecord(const std::string &name, int32_t tag) {
    PMPGenParam r{};
    // std::string::copy writes no terminator. The zeroed record supplies it, because at most
    // sizeof r.name - 1 characters are copied; a longer name is cut.
    name.copy(r.name, sizeof r.name - 1);
    // The tag is a plain integer, so a test can also pass one that no type has.
    r.type = tag;
    return r;
}

inline std::string ShowDouble(double v) {
    char text[40];
    // Seventeen significant digits tell any two different finite doubles apart; 0.1 shows as
    // 0.10000000000000001. The longest such text has 24 characters, which fits after the prefix.
    std::snprintf(text, sizeof text, "double %.17g", v);
    return text;
}

inline std::string ShowBytes(const Bytes &bytes) {
    std::string out = "bytes[" + std::to_string(bytes.size()) + "]";
    for (const uint8_t b : bytes) {
        // Room for a space, two digits and the terminator. The one-byte string "0" shows as
        // "bytes[1] 30".
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", b);
        out += hex;
    }
    return out;
}

// The value as the reader of its own tag gives it.
inline std::string Show(const PMPGenParamRef &v) {
    // Only the reader that matches the tag is called. For an unknown tag the value is not read,
    // and the number of the tag is shown instead.
    switch (v.Type()) {
    case PMP_TYPE_SHORT:
        return "short " + std::to_string(v.AsShort());
    case PMP_TYPE_INT:
        return "int " + std::to_string(v.AsInt());
    case PMP_TYPE_UINT:
        return "uint " + std::to_string(v.AsUInt());
    case PMP_TYPE_DOUBLE:
        return ShowDouble(v.AsDouble());
    case PMP_TYPE_BYTES:
        return ShowBytes(v.AsBytes());
    default:
        return "tag " + std::to_string(v.Type());
    }
}

// Takes an integer rather than the enum, so that a value outside the three schemes can be printed
// too.
inline std::string SchemeName(int32_t scheme) {
    switch (scheme) {
    case EGPSchemePaperMetaData:
        return "EGPSchemePaperMetaData";
    case EGPSchemeGeneral:
        return "EGPSchemeGeneral";
    case EGPSchemeCodeWordCount:
        return "EGPSchemeCodeWordCount";
    default:
        return "scheme " + std::to_string(scheme);
    }
}

inline std::string ShowReason(const PMPGenParamException &e) { return "reason " + std::to_string(e.reason); }

// The twelve rows of each scheme's table.  A required row's value is never
// read, so only its name and tag count.
struct DefaultRow {
    EGPScheme scheme;
    // The key for EGPDefaultTable::Find. The same twelve indices occur in each scheme, though
    // names and types differ.
    int32_t index;
    // Carries the expected name, tag and default value in one record.
    PMPGenParamValue prototype;
    EGPPresence presence;
};

inline const std::vector<DefaultRow> &ExpectedDefaults() {
    constexpr EGPPresence req = EGPRequired;
    constexpr EGPPresence opt = EGPOptional;
    constexpr EGPScheme s0 = EGPSchemePaperMetaData;
    constexpr EGPScheme s1 = EGPSchemeGeneral;
    constexpr EGPScheme s2 = EGPSchemeCodeWordCount;
    // Built on the first call and shared afterwards. The tag is part of what is expected: the row
    // count is a UInt for paper metadata, Text for general and a Short for code word count.
    // Spelling counts as well, as the general scheme has "type" where the other two have "Type".
    static const std::vector<DefaultRow> rows = {
        {s0, EGP_SYMBOLOGY, Text("Symbology", ""), opt},
        {s0, EGP_TYPE, Text("Type", ""), opt},
        {s0, EGP_VERSION, UInt("Version", 1), opt},
        {s0, EGP_WIDTH, Double("Width", 0), req},
        {s0, EGP_HEIGHT, Double("Height", 0), req},
        {s0, EGP_RESOLUTION, Double("Resolution", 0), req},
        {s0, EGP_ROWS, UInt("nCodeWordRow", 0), opt},
        {s0, EGP_COLUMNS, UInt("nCodeWordCol", 0), opt},
        {s0, EGP_MODULE_WIDTH, UInt("XSymWidth", 0), req},
        {s0, EGP_MODULE_HEIGHT, UInt("XSymHeight", 0), req},
        {s0, EGP_ECC_LEVEL, UInt("ECC", 0), req},
        {s0, EGP_MODEL_NUMBER, UInt("modelNumber", 2), opt},

        {s1, EGP_SYMBOLOGY, Text("Symbology", ""), opt},
        {s1, EGP_TYPE, Text("type", ""), opt},
        {s1, EGP_VERSION, UInt("Version", 1), opt},
        {s1, EGP_WIDTH, Double("Width", 0), req},
        {s1, EGP_HEIGHT, Double("Height", 0), req},
        {s1, EGP_RESOLUTION, Double("Resolution", 0), req},
        {s1, EGP_ROWS, Text("dataRowCount", "0"), opt},
        {s1, EGP_COLUMNS, Text("dataColumnCount", "0"), opt},
        {s1, EGP_MODULE_WIDTH, Double("moduleWidth", 0.01333333), opt},
        {s1, EGP_MODULE_HEIGHT, Double("moduleHeight", 0.02666667), opt},
        {s1, EGP_ECC_LEVEL, Text("errorCorrectionLevel", "0"), opt},
        {s1, EGP_MODEL_NUMBER, UInt("modelNumber", 2), opt},

        {s2, EGP_SYMBOLOGY, Text("Symbology", ""), opt},
        {s2, EGP_TYPE, Text("Type", ""), opt},
        {s2, EGP_VERSION, UInt("Version", 1), opt},
        {s2, EGP_WIDTH, Int("Width", 0), req},
        {s2, EGP_HEIGHT, Int("Height", 0), req},
        {s2, EGP_RESOLUTION, Double("Resolution", 300.0), opt},
        {s2, EGP_ROWS, Short("nCodeWordRow", 0), opt},
        {s2, EGP_COLUMNS, Short("nCodeWordCol", 0), opt},
        {s2, EGP_MODULE_WIDTH, Short("XSymWidth", 0), req},
        {s2, EGP_MODULE_HEIGHT, Short("XSymHeight", 0), req},
        {s2, EGP_ECC_LEVEL, Short("ECC", 0), req},
        {s2, EGP_MODEL_NUMBER, UInt("modelNumber", 2), opt},
    };
    return rows;
}

inline const EGPDefaultTable &TableOf(const EncoderGenParams &p, EGPScheme scheme) {
    switch (scheme) {
    case EGPSchemePaperMetaData:
        return p.PaperMetaDataDefaults();
    case EGPSchemeGeneral:
        return p.GeneralDefaults();
    // Any value other than the first two schemes ends up here, so a new scheme needs its own case.
    default:
        return p.CodeWordCountDefaults();
    }
}

// Every difference between the three tables and the expected rows, one line
// each; empty when they agree entry for entry.
inline std::string TableMismatches(const EncoderGenParams &p) {
    std::string out;
    const auto note = [&out](const DefaultRow &row, const std::string &what) {
        out += SchemeName(row.scheme) + " index " + std::to_string(row.index) + ": " + what + "\n";
    };
    // The loop over the rows below looks up only what is expected and would not notice an extra
    // entry; the size does.
    for (const EGPScheme scheme : {EGPSchemePaperMetaData, EGPSchemeGeneral, EGPSchemeCodeWordCount})
        if (TableOf(p, scheme).Size() != 12)
            out += SchemeName(scheme) + " has " + std::to_string(TableOf(p, scheme).Size()) + " entries\n";
    for (const DefaultRow &row : ExpectedDefaults()) {
        const EGPDefault *const entry = TableOf(p, row.scheme).Find(row.index);
        if (entry == nullptr) {
            note(row, "missing");
            // With no entry there is nothing to compare. The checks further down do not exclude
            // each other, so one entry can add several lines.
            continue;
        }
        const PMPGenParamValue got = entry->Prototype();
        if (got.Name() != row.prototype.Name())
            note(row, "name \"" + got.Name() + "\", expected \"" + row.prototype.Name() + "\"");
        if (got.Type() != row.prototype.Type())
            note(row, "tag " + std::to_string(got.Type()) + ", expected " + std::to_string(row.prototype.Type()));
        if (entry->presence != row.presence)
            note(row, "presence " + std::to_string(entry->presence));
        // A required row's value is left out. When the tags differ, the line about the tag already
        // tells it, and the values would be of different kinds.
        if (row.presence == EGPOptional && got.Type() == row.prototype.Type() && Show(got) != Show(row.prototype))
            note(row, "default " + Show(got) + ", expected " + Show(row.prototype));
    }
    return out;
}

} // namespace paramtest
