#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zephrin_pmp.h"

using Bytes = std::vector<uint8_t>;

class PMPGenParamValue;
class ParamList;

// One typed parameter read where its record lies: the record and its name's
// length, nothing copied.  Every reader's rule lives here; an owned
// PMPGenParamValue is read through a view of its own record.  Valid while the
// record lives unchanged.
class PMPGenParamRef {
public:
    // A view of a record that is safe to read: throws PMPGenParamException
    // (reason 1) for a name field without its NUL or a byte string of some
    // length at a null pointer.
    static PMPGenParamRef Checked(const PMPGenParam &record);

    std::string Name() const { return std::string(NameRef()); }
    std::string_view NameRef() const { return std::string_view(record->name, nameLength); }
    int32_t Type() const { return record->type; }
    // The record itself; in a host's record the bytes after the name's NUL
    // are whatever the host left there.
    const PMPGenParam &Host() const { return *record; }

    // A PMP_TYPE_BYTES value's bytes in place (reason 1 for another tag); an
    // empty one is null, whatever the record's pointer.
    struct BytesRef {
        const uint8_t *data;
        size_t size;
    };
    BytesRef BytesInPlace() const;

    uint16_t AsShort() const {
        RequireType(PMP_TYPE_SHORT);
        return record->value.shortValue;
    }
    int32_t AsInt() const {
        RequireType(PMP_TYPE_INT);
        return record->value.intValue;
    }
    uint32_t AsUInt() const {
        RequireType(PMP_TYPE_UINT);
        return record->value.uintValue;
    }
    double AsDouble() const {
        RequireType(PMP_TYPE_DOUBLE);
        return record->value.doubleValue;
    }
    Bytes AsBytes() const;

    // The fallback readers answer the fallback wherever the typed reader
    // would reject the record; no other failure is swallowed.
    uint16_t AsShortOr(uint16_t fallback) const {
        return record->type == PMP_TYPE_SHORT ? record->value.shortValue : fallback;
    }
    int32_t AsIntOr(int32_t fallback) const { return record->type == PMP_TYPE_INT ? record->value.intValue : fallback; }
    uint32_t AsUIntOr(uint32_t fallback) const {
        return record->type == PMP_TYPE_UINT ? record->value.uintValue : fallback;
    }
    double AsDoubleOr(double fallback) const {
        return record->type == PMP_TYPE_DOUBLE ? record->value.doubleValue : fallback;
    }
    Bytes AsBytesOr(const Bytes &fallback) const;

private:
    friend class PMPGenParamValue;
    friend class ParamList;
    // Uninitialised, for a list's unused slots.
    PMPGenParamRef() = default;
    PMPGenParamRef(const PMPGenParam &r, uint32_t length) : record(&r), nameLength(length) {}

    void RequireType(int32_t tag) const {
        if (record->type != tag)
            WrongType();
    }
    [[noreturn]] static void WrongType();

    const PMPGenParam *record;
    uint32_t nameLength;
};
