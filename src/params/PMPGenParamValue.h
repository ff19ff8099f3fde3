#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zephrin_pmp.h"

using Bytes = std::vector<uint8_t>;

// One typed parameter: the host's record layout followed by storage of its
// own, so that a finished record never points into memory it does not own.
class PMPGenParamValue {
public:
    // Takes a host record over; a PMP_TYPE_BYTES value is copied from the host's
    // pointer.  Throws PMPGenParamException for a name without its NUL or a
    // byte string with a null pointer.
    explicit PMPGenParamValue(const PMPGenParam &record);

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

    std::string Name() const { return nameString; }
    const std::string &NameRef() const { return nameString; }
    int32_t Type() const { return host.type; }
    const PMPGenParam &Host() const { return host; }

    void SetName(const std::string &name);
    void SetBytes(const uint8_t *data, size_t size);
    void SetBytes(const Bytes &bytes) { SetBytes(bytes.data(), bytes.size()); }

    uint16_t AsShort() const;
    int32_t AsInt() const;
    uint32_t AsUInt() const;
    double AsDouble() const;
    Bytes AsBytes() const;

    uint16_t AsShortOr(uint16_t fallback) const;
    int32_t AsIntOr(int32_t fallback) const;
    uint32_t AsUIntOr(uint32_t fallback) const;
    double AsDoubleOr(double fallback) const;
    Bytes AsBytesOr(const Bytes &fallback) const;

private:
    void RequireType(int32_t tag) const;
    void RepointBytes();

    PMPGenParam host{};
    std::string nameString;
    Bytes ownedBytes;
};

// The parameters of one encode call, in the host's order.
class ParamList {
public:
    using Records = std::vector<PMPGenParamValue>;
    using const_iterator = Records::const_iterator;

    ParamList() = default;

    void Reserve(size_t n) { records.reserve(n); }
    void Append(PMPGenParamValue record) { records.push_back(std::move(record)); }
    // Takes a host record over in place.
    void AppendHost(const PMPGenParam &record) { records.emplace_back(record); }

    // First record with exactly this name (case-sensitive), or end().
    const_iterator Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != end(); }
    // A copy of the first record with this name; reason 2 when there is none.
    PMPGenParamValue Get(std::string_view name) const;

    size_t Size() const { return records.size(); }
    bool Empty() const { return records.empty(); }
    const PMPGenParamValue &operator[](size_t i) const { return records[i]; }
    const_iterator begin() const { return records.begin(); }
    const_iterator end() const { return records.end(); }

private:
    Records records;
};
