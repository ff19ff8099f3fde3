/*
 * Decides which of three parameter schemes a host's list uses, and reads values by index through
 * that scheme's default table. DetectScheme has the tables filled and sets scheme; the six index
 * getters then hand the matching table, the list and the index to ReadByIndex, which finds the
 * name there and reads the host's record or takes the entry's default. The reader type passed as
 * template argument fixes the tag a getter accepts. DetectScheme has to come first: until then the
 * tables may be empty and scheme holds just its initial value.
 */
#include "params/EncoderGenParams.h"

#include <algorithm>

#include "params/PMPGenParamException.h"

namespace {

constexpr std::string_view kTypeName = "Type";
constexpr std::string_view kPaperMetaData = "PaperMetaData";
constexpr std::string_view kCodeWordCol = "nCodeWordCol";
constexpr std::string_view kCodeWordRow = "nCodeWordRow";

// How each index accessor reads its own tag, from a record and from a table
// entry's default.
struct ShortReader {
    static constexpr int32_t tag = PMP_TYPE_SHORT;
    static uint16_t Read(const PMPGenParamRef &v) { return v.AsShort(); }
    static uint16_t Default(const EGPDefault &d) { return static_cast<uint16_t>(d.number); }
};
struct IntReader {
    static constexpr int32_t tag = PMP_TYPE_INT;
    static int32_t Read(const PMPGenParamRef &v) { return v.AsInt(); }
    static int32_t Default(const EGPDefault &d) { return static_cast<int32_t>(d.number); }
};
struct UIntReader {
    static constexpr int32_t tag = PMP_TYPE_UINT;
    static uint32_t Read(const PMPGenParamRef &v) { return v.AsUInt(); }
    static uint32_t Default(const EGPDefault &d) { return static_cast<uint32_t>(d.number); }
};
struct DoubleReader {
    static constexpr int32_t tag = PMP_TYPE_DOUBLE;
    static double Read(const PMPGenParamRef &v) { return v.AsDouble(); }
    static double Default(const EGPDefault &d) { return d.number; }
};
struct BytesReader {
    static constexpr int32_t tag = PMP_TYPE_BYTES;
    static Bytes Read(const PMPGenParamRef &v) { return v.AsBytes(); }
    static Bytes Default(const EGPDefault &d) { return Bytes(d.text.begin(), d.text.end()); }
};
struct BytesInPlaceReader {
    static constexpr int32_t tag = PMP_TYPE_BYTES;
    static PMPGenParamRef::BytesRef Read(const PMPGenParamRef &v) { return v.BytesInPlace(); }
    // The default's text lies in constant storage.
    static PMPGenParamRef::BytesRef Default(const EGPDefault &d) {
        return {reinterpret_cast<const uint8_t *>(d.text.data()), d.text.size()};
    }
};

// A required parameter's tag is compared with the accessor's own tag; only its
// name comes from the table.  An optional one must have the accessor's tag in
// the table, and a host value of another tag gives the default.
template <typename Reader>
auto ReadByIndex(const EGPDefaultTable &table, const ParamList &params, int32_t index)
    -> decltype(Reader::Read(std::declval<const PMPGenParamRef &>())) {
    const EGPDefault *const entry = table.Find(index);
    // No entry means the scheme does not know the index itself; a separate exception type tells
    // this apart from a missing or mistyped host parameter.
    if (entry == nullptr)
        throw EncoderGenParams::EGPInternalException();
    switch (entry->presence) {
    case EGPRequired: {
        const auto found = params.Find(entry->name);
        if (found == params.end())
            throw PMPGenParamException{kParamMissing};
        // Throws reason 1 if the host's tag is not the reader's. The code word count table lists
        // Width as an int, yet GetDouble succeeds on it when the host sent a double.
        return Reader::Read(*found);
    }
    case EGPOptional: {
        // Tested before the list is searched, so the host's record cannot rescue a mismatch: in
        // the general scheme GetUInt(EGP_ROWS) throws even if dataRowCount arrived as a uint,
        // because the entry is a byte string.
        if (entry->tag != Reader::tag)
            throw PMPGenParamException{kParamWrongType};
        const auto found = params.Find(entry->name);
        if (found != params.end() && found->Type() == Reader::tag)
            return Reader::Read(*found);
        return Reader::Default(*entry);
    }
    default:
        throw EncoderGenParams::EGPInternalException();
    }
}

} // namespace

std::string BytesToText(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// Calls a virtual function, so the derived constructors run it; during the base constructor the
// derived override could not be reached yet.
void EncoderGenParams::DetectScheme() {
    EnsureDefaultsFilled();
    const auto type = params.Find(kTypeName);
    if (type != params.end()) {
        // Throws reason 1 when Type is present but is not a byte string, and the constructor that
        // called this fails with it.
        const PMPGenParamRef::BytesRef text = type->BytesInPlace();
        // Comparing sizes first keeps equal within both texts. The match is on exactly 13 bytes: a
        // value sent with a terminating zero has 14 and goes on to the name test below.
        if (text.size == kPaperMetaData.size() &&
            std::equal(text.data, text.data + text.size, kPaperMetaData.begin())) {
            scheme = EGPSchemePaperMetaData;
            return;
        }
    }
    // Both names must be present, whatever their tags; a list with nCodeWordRow alone is general.
    scheme = params.Contains(kCodeWordCol) && params.Contains(kCodeWordRow) ? EGPSchemeCodeWordCount : EGPSchemeGeneral;
}

const EGPDefaultTable &EncoderGenParams::CurrentDefaults() const {
    switch (scheme) {
    case EGPSchemePaperMetaData:
        return PaperMetaDataDefaults();
    case EGPSchemeGeneral:
        return GeneralDefaults();
    default:
        return CodeWordCountDefaults();
    }
}

double EncoderGenParams::GetDouble(int32_t index) const {
    return ReadByIndex<DoubleReader>(CurrentDefaults(), params, index);
}

uint16_t EncoderGenParams::GetShort(int32_t index) const {
    return ReadByIndex<ShortReader>(CurrentDefaults(), params, index);
}

int32_t EncoderGenParams::GetInt(int32_t index) const {
    return ReadByIndex<IntReader>(CurrentDefaults(), params, index);
}

uint32_t EncoderGenParams::GetUInt(int32_t index) const {
    return ReadByIndex<UIntReader>(CurrentDefaults(), params, index);
}

Bytes EncoderGenParams::GetBytes(int32_t index) const {
    return ReadByIndex<BytesReader>(CurrentDefaults(), params, index);
}

PMPGenParamRef::BytesRef EncoderGenParams::GetBytesInPlace(int32_t index) const {
    return ReadByIndex<BytesInPlaceReader>(CurrentDefaults(), params, index);
}

// Goes past the scheme's table, so the name must be spelled as the host sends it. A record of
// another tag gives the fallback, just as a missing one does.
uint32_t EncoderGenParams::GetUIntByName(std::string_view name, uint32_t fallback) const {
    const auto found = params.Find(name);
    return found == params.end() ? fallback : found->AsUIntOr(fallback);
}
