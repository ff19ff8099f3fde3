// The host's raw 280-byte records straight into the intake, then through a
// parameter set and every accessor.
//
// Input: a count byte (modulo 17), that many 280-byte records as they are,
// and the rest as a pool of host bytes.  PMP_TYPE_BYTES records are the only ones
// whose value the library follows, so the harness makes their pointer honest:
// the first value byte picks a null pointer (length as given) or a slice of
// the pool (offset from the next two bytes, length folded into the pool).
//
// Checked: the intake fails exactly for a name without NUL or a null byte
// string with a length; otherwise the list reads every host record in place,
// and a copy of it is faithful and self-owned, survives the host's memory
// being overwritten and freed, and survives moves; the scheme is the one the
// names select, whether the parameter set reads the host's records in place
// or its own copy; the accessors throw only the library's two parameter
// exceptions, an index outside the table gives the internal one, and a value
// read back is the host's first record of that name or the table's default.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "params/EncoderGenParams.h"
#include "params/PMPGenParamException.h"
#include "plugin/ParamIntake.h"

namespace {

[[noreturn]] void Finding() { std::abort(); }

void Require(bool condition) {
    if (!condition)
        Finding();
}

constexpr size_t kRecordSize = sizeof(PMPGenParam);
constexpr uint8_t kMaxRecords = 16;

// What one host record should become.
struct Expected {
    bool nameHasNul = false;
    std::string name;
    PMPGenParam host{};
    std::vector<uint8_t> bytes; // PMP_TYPE_BYTES only
};

bool SameValue(const PMPGenParamRef &v, const Expected &e) {
    const PMPGenParam &h = v.Host();
    if (v.Name() != e.name || h.type != e.host.type || h.reserved1 != e.host.reserved1 ||
        h.reserved2 != e.host.reserved2)
        return false;
    if (h.type != PMP_TYPE_BYTES)
        return std::memcmp(&h.value, &e.host.value, sizeof h.value) == 0 && h.length == e.host.length;
    const PMPGenParamRef::BytesRef bytes = v.BytesInPlace();
    if (h.length != e.bytes.size() || bytes.size != e.bytes.size() || (bytes.data == nullptr) != e.bytes.empty())
        return false;
    return v.AsBytes() == e.bytes && (e.bytes.empty() || std::memcmp(bytes.data, e.bytes.data(), e.bytes.size()) == 0);
}

// A record of its own: the name field is the name followed only by zeros,
// and a byte string lies in its own storage, never in the host's.
bool OwnsItself(const PMPGenParamRef &v, const Expected &e) {
    const PMPGenParam &h = v.Host();
    for (size_t i = 0; i < sizeof h.name; ++i)
        if (h.name[i] != (i < e.name.size() ? e.name[i] : '\0'))
            return false;
    return h.type != PMP_TYPE_BYTES || ((h.value.bytesValue == nullptr) == e.bytes.empty() &&
                                        (e.bytes.empty() || h.value.bytesValue != e.host.value.bytesValue));
}

void RequireFaithful(const ParamList &list, const std::vector<Expected> &expected) {
    Require(list.Size() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        Require(SameValue(list[i], expected[i]));
}

void RequireOwned(const ParamList &list, const std::vector<Expected> &expected) {
    RequireFaithful(list, expected);
    for (size_t i = 0; i < expected.size(); ++i)
        Require(OwnsItself(list[i], expected[i]));
}

// The first record of a name, the way the library looks names up.
const Expected *FirstNamed(const std::vector<Expected> &expected, const std::string &name) {
    for (const Expected &e : expected)
        if (e.name == name)
            return &e;
    return nullptr;
}

EGPScheme ExpectedScheme(const std::vector<Expected> &expected) {
    const Expected *type = FirstNamed(expected, "Type");
    if (type != nullptr &&
        type->bytes == std::vector<uint8_t>{'P', 'a', 'p', 'e', 'r', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a'})
        return EGPSchemePaperMetaData;
    if (FirstNamed(expected, "nCodeWordCol") != nullptr && FirstNamed(expected, "nCodeWordRow") != nullptr)
        return EGPSchemeCodeWordCount;
    return EGPSchemeGeneral;
}

// Runs one accessor at one index: it either answers or throws one of the
// library's parameter exceptions; the answer is the host's value when the
// host sent one of the accessor's tag, else the table's default.
template <typename Read, typename Pick>
void CheckAccessor(const EncoderGenParams &gp, const std::vector<Expected> &expected, int32_t index, int32_t tag,
                   Read read, Pick pick) {
    const EGPDefaultTable &table = gp.CurrentDefaults();
    const EGPDefault *const entry = table.Find(index);
    try {
        const auto value = read(index);
        Require(entry != nullptr);
        const Expected *sent = FirstNamed(expected, std::string(entry->name));
        if (sent != nullptr && sent->host.type == tag)
            Require(value == pick(*sent));
        else
            Require(entry->presence == EGPOptional && value == read.Default(entry->Prototype()));
    } catch (const PMPGenParamException &e) {
        Require(entry != nullptr && (e.reason == kParamWrongType || e.reason == kParamMissing));
    } catch (const EncoderGenParams::EGPInternalException &) {
        Require(entry == nullptr);
    }
}

template <typename Fn, typename DefaultFn> struct Accessor {
    Fn fn;
    DefaultFn defaultFn;
    auto operator()(int32_t index) const { return fn(index); }
    auto Default(const PMPGenParamValue &prototype) const { return defaultFn(prototype); }
};
template <typename Fn, typename DefaultFn> Accessor<Fn, DefaultFn> MakeAccessor(Fn fn, DefaultFn d) { return {fn, d}; }

// Doubles compare by their bits, so that NaN equals itself.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Assignment between records, and the fallback readers, which answer the
// record's value for their own tag and the fallback for any other.
void CheckValues(const ParamList &list, const std::vector<Expected> &expected) {
    const size_t n = list.Size();
    for (size_t i = 0; i < n; ++i) {
        const Expected &e = expected[i];
        PMPGenParamValue copy(list[(i + 1) % n]);
        const PMPGenParamValue source(list[i]);
        copy = source;
        Require(SameValue(copy, e) && OwnsItself(copy, e));
        PMPGenParamValue target(list[(i + n - 1) % n]);
        target = std::move(copy);
        Require(SameValue(target, e));
        const PMPGenParamValue &self = target;
        target = self;
        Require(SameValue(target, e));

        const int32_t tag = e.host.type;
        const Bytes fallback{'f', 'b'};
        Require(target.AsShortOr(0xBEEF) == (tag == PMP_TYPE_SHORT ? e.host.value.shortValue : 0xBEEF));
        Require(target.AsIntOr(-5) == (tag == PMP_TYPE_INT ? e.host.value.intValue : -5));
        Require(target.AsUIntOr(7u) == (tag == PMP_TYPE_UINT ? e.host.value.uintValue : 7u));
        Require(Bits(target.AsDoubleOr(0.25)) ==
                (tag == PMP_TYPE_DOUBLE ? Bits(e.host.value.doubleValue) : Bits(0.25)));
        const Bytes bytes = target.AsBytesOr(fallback);
        Require(bytes == (tag == PMP_TYPE_BYTES ? e.bytes : fallback));
        Require(BytesToText(bytes) == std::string(bytes.begin(), bytes.end()));
    }
}

void CheckParameterSet(const ParamList &list, bool inPlace, const std::vector<Expected> &expected) {
    const Expected *type = FirstNamed(expected, "Type");
    const bool typeRejected = type != nullptr && type->host.type != PMP_TYPE_BYTES;
    std::unique_ptr<DefaultEncoderGenParams> gp;
    try {
        gp = inPlace ? std::make_unique<DefaultEncoderGenParams>(list, EncoderGenParams::InPlace{})
                     : std::make_unique<DefaultEncoderGenParams>(list);
    } catch (const PMPGenParamException &e) {
        Require(typeRejected && e.reason == kParamWrongType);
        return;
    }
    Require(!typeRejected);
    Require(gp->Scheme() == ExpectedScheme(expected));

    const auto dbl = MakeAccessor([&](int32_t i) { return Bits(gp->GetDouble(i)); },
                                  [](const PMPGenParamValue &p) { return Bits(p.AsDouble()); });
    const auto sht = MakeAccessor([&](int32_t i) { return gp->GetShort(i); },
                                  [](const PMPGenParamValue &p) { return p.AsShort(); });
    const auto int32 = MakeAccessor([&](int32_t i) { return gp->GetInt(i); },
                                    [](const PMPGenParamValue &p) { return p.AsInt(); });
    const auto uint32 = MakeAccessor([&](int32_t i) { return gp->GetUInt(i); },
                                     [](const PMPGenParamValue &p) { return p.AsUInt(); });
    const auto bytes = MakeAccessor([&](int32_t i) { return gp->GetBytes(i); },
                                    [](const PMPGenParamValue &p) { return p.AsBytes(); });
    for (int32_t index = -1; index <= 12; ++index) {
        CheckAccessor(*gp, expected, index, PMP_TYPE_DOUBLE, dbl,
                      [](const Expected &e) { return Bits(e.host.value.doubleValue); });
        CheckAccessor(*gp, expected, index, PMP_TYPE_SHORT, sht,
                      [](const Expected &e) { return e.host.value.shortValue; });
        CheckAccessor(*gp, expected, index, PMP_TYPE_INT, int32,
                      [](const Expected &e) { return e.host.value.intValue; });
        CheckAccessor(*gp, expected, index, PMP_TYPE_UINT, uint32,
                      [](const Expected &e) { return e.host.value.uintValue; });
        CheckAccessor(*gp, expected, index, PMP_TYPE_BYTES, bytes, [](const Expected &e) { return e.bytes; });
    }
    for (const char *name : {"XShave", "YShave", "ReaderInitialization"}) {
        const Expected *sent = FirstNamed(expected, name);
        const uint32_t value = gp->GetUIntByName(name, 0xFEEDu);
        Require(value == (sent != nullptr && sent->host.type == PMP_TYPE_UINT ? sent->host.value.uintValue : 0xFEEDu));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t count = data[0] % (kMaxRecords + 1u);
    const size_t recordBytes = count * kRecordSize;
    if (size < 1 + recordBytes)
        return 0;

    // Host memory, each part in an allocation of its exact size.
    const size_t poolSize = size - 1 - recordBytes;
    std::unique_ptr<unsigned char[]> pool(new unsigned char[poolSize]);
    std::memcpy(pool.get(), data + 1 + recordBytes, poolSize);
    std::unique_ptr<PMPGenParam[]> records(new PMPGenParam[count]);
    std::memcpy(static_cast<void *>(records.get()), data + 1, recordBytes);

    std::vector<Expected> expected(count);
    bool intakeMustFail = false;
    for (size_t i = 0; i < count; ++i) {
        PMPGenParam &r = records[i];
        Expected &e = expected[i];
        if (r.type == PMP_TYPE_BYTES) {
            const uint8_t sel = r.value.raw[0];
            const size_t offset = (r.value.raw[1] | r.value.raw[2] << 8) % (poolSize + 1);
            if (sel % 4 == 0) {
                r.value.bytesValue = nullptr;
                intakeMustFail |= r.length > 0;
            } else {
                r.value.bytesValue = pool.get() + offset;
                r.length = static_cast<uint32_t>(r.length % (poolSize - offset + 1));
                e.bytes.assign(r.value.bytesValue, r.value.bytesValue + r.length);
            }
        }
        const void *nul = std::memchr(r.name, 0, sizeof r.name);
        e.nameHasNul = nul != nullptr;
        intakeMustFail |= !e.nameHasNul;
        if (e.nameHasNul)
            e.name.assign(static_cast<const char *>(r.name), static_cast<const char *>(nul));
        e.host = r;
    }

    std::unique_ptr<ParamList> list;
    try {
        // With no records the pointer addresses an empty block: any read of
        // it is caught.
        list = std::make_unique<ParamList>(ParamListFromHost(records.get(), static_cast<uint32_t>(count)));
    } catch (const PMPGenParamException &) {
        Require(intakeMustFail);
        return 0;
    }
    Require(!intakeMustFail);
    RequireFaithful(*list, expected);
    for (size_t i = 0; i < count; ++i)
        Require(&(*list)[i].Host() == &records[i]);
    CheckParameterSet(*list, true, expected);

    // A copy owns its records, and the source is unchanged.
    ParamList copy = *list;
    RequireOwned(copy, expected);
    RequireFaithful(*list, expected);

    // The host may scribble over its memory and free it once the list that
    // reads it is gone: the copy does not change.
    list.reset();
    std::memset(pool.get(), 0x5A, poolSize);
    std::memset(static_cast<void *>(records.get()), 0x5A, recordBytes);
    pool.reset();
    records.reset();
    RequireOwned(copy, expected);

    ParamList moved = std::move(copy);
    RequireOwned(moved, expected);

    CheckValues(moved, expected);
    CheckParameterSet(moved, false, expected);
    return 0;
}
