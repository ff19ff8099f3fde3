#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "params/PMPGenParamRef.h"

// One typed parameter: the host's record layout followed by storage of its
// own, so that a finished record never points into memory it does not own.
// Read through a view of that record, with the view's rules.
class PMPGenParamValue {
public:
    // Takes a host record over; a PMP_TYPE_BYTES value is copied from the host's
    // pointer.  Throws as PMPGenParamRef::Checked does.
    explicit PMPGenParamValue(const PMPGenParam &record);
    // A deep copy of the viewed record.
    explicit PMPGenParamValue(const PMPGenParamRef &record);

    PMPGenParamValue(const std::string &name, uint16_t value);
    PMPGenParamValue(const std::string &name, int32_t value);
    PMPGenParamValue(const std::string &name, double value);
    PMPGenParamValue(const std::string &name, const Bytes &value);
    // PMP_TYPE_UINT has a constructor of its own, distinct from PMP_TYPE_INT.
    struct UIntTag {};
    PMPGenParamValue(const std::string &name, uint32_t value, UIntTag);

    PMPGenParamValue(const PMPGenParamValue &other);
    PMPGenParamValue(PMPGenParamValue &&other) noexcept;
    PMPGenParamValue &operator=(const PMPGenParamValue &other);
    PMPGenParamValue &operator=(PMPGenParamValue &&other) noexcept;
    virtual ~PMPGenParamValue() = default;

    // A view of this record, valid while it lives unchanged.
    PMPGenParamRef Ref() const { return PMPGenParamRef(host, nameLength); }
    operator PMPGenParamRef() const { return Ref(); }

    std::string Name() const { return Ref().Name(); }
    std::string_view NameRef() const { return Ref().NameRef(); }
    int32_t Type() const { return host.type; }
    const PMPGenParam &Host() const { return host; }

    void SetName(std::string_view name);
    void SetBytes(const uint8_t *data, size_t size);
    void SetBytes(const Bytes &bytes) { SetBytes(bytes.data(), bytes.size()); }

    PMPGenParamRef::BytesRef BytesInPlace() const { return Ref().BytesInPlace(); }

    uint16_t AsShort() const { return Ref().AsShort(); }
    int32_t AsInt() const { return Ref().AsInt(); }
    uint32_t AsUInt() const { return Ref().AsUInt(); }
    double AsDouble() const { return Ref().AsDouble(); }
    Bytes AsBytes() const { return Ref().AsBytes(); }

    uint16_t AsShortOr(uint16_t fallback) const { return Ref().AsShortOr(fallback); }
    int32_t AsIntOr(int32_t fallback) const { return Ref().AsIntOr(fallback); }
    uint32_t AsUIntOr(uint32_t fallback) const { return Ref().AsUIntOr(fallback); }
    double AsDoubleOr(double fallback) const { return Ref().AsDoubleOr(fallback); }
    Bytes AsBytesOr(const Bytes &fallback) const { return Ref().AsBytesOr(fallback); }

private:
    void CopyBytesFrom(const PMPGenParamValue &other);
    void RepointBytes();
    const uint8_t *OwnedData() const { return heapBytes ? heapBytes.get() : inlineBytes; }

    // The name lives in the record's own name field; this is its length.
    PMPGenParam host{};
    uint32_t nameLength = 0;
    // A byte string's copy: short ones in the record itself, longer ones on
    // the heap.
    uint32_t byteCount = 0;
    std::unique_ptr<uint8_t[]> heapBytes;
    static constexpr size_t kInlineBytes = 16;
    uint8_t inlineBytes[kInlineBytes] = {};
};
