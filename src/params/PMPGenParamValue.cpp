#include "params/PMPGenParamValue.h"

#include <cstring>

#include "params/PMPGenParamException.h"

PMPGenParamValue::PMPGenParamValue(const PMPGenParam &record) : host(record) {
    const void *nul = std::memchr(record.name, '\0', sizeof record.name);
    if (nul == nullptr)
        throw PMPGenParamException{kParamWrongType};
    SetName(std::string(record.name, static_cast<const char *>(nul)));
    if (record.type == PMP_TYPE_BYTES) {
        if (record.length > 0 && record.value.bytesValue == nullptr)
            throw PMPGenParamException{kParamWrongType};
        SetBytes(record.value.bytesValue, record.length);
    }
}

PMPGenParamValue::PMPGenParamValue(const std::string &name, uint16_t value) {
    SetName(name);
    host.type = PMP_TYPE_SHORT;
    host.value.shortValue = value;
}

PMPGenParamValue::PMPGenParamValue(const std::string &name, int32_t value) {
    SetName(name);
    host.type = PMP_TYPE_INT;
    host.value.intValue = value;
}

PMPGenParamValue::PMPGenParamValue(const std::string &name, uint32_t value, UIntTag) {
    SetName(name);
    host.type = PMP_TYPE_UINT;
    host.value.uintValue = value;
}

PMPGenParamValue::PMPGenParamValue(const std::string &name, double value) {
    SetName(name);
    host.type = PMP_TYPE_DOUBLE;
    host.value.doubleValue = value;
}

PMPGenParamValue::PMPGenParamValue(const std::string &name, const Bytes &value) {
    SetName(name);
    SetBytes(value);
}

PMPGenParamValue::PMPGenParamValue(const PMPGenParamValue &other)
    : host(other.host), nameString(other.nameString), ownedBytes(other.ownedBytes) {
    RepointBytes();
}

PMPGenParamValue::PMPGenParamValue(PMPGenParamValue &&other) noexcept
    : host(other.host), nameString(std::move(other.nameString)), ownedBytes(std::move(other.ownedBytes)) {
    RepointBytes();
    other.RepointBytes();
}

PMPGenParamValue &PMPGenParamValue::operator=(const PMPGenParamValue &other) {
    if (this != &other) {
        PMPGenParamValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PMPGenParamValue &PMPGenParamValue::operator=(PMPGenParamValue &&other) noexcept {
    if (this != &other) {
        host = other.host;
        nameString = std::move(other.nameString);
        ownedBytes = std::move(other.ownedBytes);
        RepointBytes();
        other.RepointBytes();
    }
    return *this;
}

// A PMP_TYPE_BYTES record's value always addresses its own bytes.
void PMPGenParamValue::RepointBytes() {
    if (host.type != PMP_TYPE_BYTES)
        return;
    host.value.bytesValue = ownedBytes.empty() ? nullptr : ownedBytes.data();
    host.length = static_cast<uint32_t>(ownedBytes.size());
}

void PMPGenParamValue::SetName(const std::string &name) {
    // The field must keep its terminating zero.
    const size_t n = name.size() < sizeof host.name ? name.size() : sizeof host.name - 1;
    nameString.assign(name, 0, n);
    std::memset(host.name, 0, sizeof host.name);
    std::memcpy(host.name, nameString.data(), n);
}

void PMPGenParamValue::SetBytes(const uint8_t *data, size_t size) {
    if (size > UINT32_MAX)
        throw PMPGenParamException{kParamWrongType};
    ownedBytes.assign(data, data + size);
    host.type = PMP_TYPE_BYTES;
    RepointBytes();
}

void PMPGenParamValue::RequireType(int32_t tag) const {
    if (host.type != tag)
        throw PMPGenParamException{kParamWrongType};
}

uint16_t PMPGenParamValue::AsShort() const {
    RequireType(PMP_TYPE_SHORT);
    return host.value.shortValue;
}

int32_t PMPGenParamValue::AsInt() const {
    RequireType(PMP_TYPE_INT);
    return host.value.intValue;
}

uint32_t PMPGenParamValue::AsUInt() const {
    RequireType(PMP_TYPE_UINT);
    return host.value.uintValue;
}

double PMPGenParamValue::AsDouble() const {
    RequireType(PMP_TYPE_DOUBLE);
    return host.value.doubleValue;
}

Bytes PMPGenParamValue::AsBytes() const {
    RequireType(PMP_TYPE_BYTES);
    return ownedBytes;
}

// The fallback readers answer the fallback wherever the typed reader would
// reject the record; no other failure is swallowed.
uint16_t PMPGenParamValue::AsShortOr(uint16_t fallback) const {
    return host.type == PMP_TYPE_SHORT ? host.value.shortValue : fallback;
}

int32_t PMPGenParamValue::AsIntOr(int32_t fallback) const {
    return host.type == PMP_TYPE_INT ? host.value.intValue : fallback;
}

uint32_t PMPGenParamValue::AsUIntOr(uint32_t fallback) const {
    return host.type == PMP_TYPE_UINT ? host.value.uintValue : fallback;
}

double PMPGenParamValue::AsDoubleOr(double fallback) const {
    return host.type == PMP_TYPE_DOUBLE ? host.value.doubleValue : fallback;
}

Bytes PMPGenParamValue::AsBytesOr(const Bytes &fallback) const {
    return host.type == PMP_TYPE_BYTES ? ownedBytes : fallback;
}

ParamList::const_iterator ParamList::Find(std::string_view name) const {
    for (auto it = records.begin(); it != records.end(); ++it)
        if (it->NameRef() == name)
            return it;
    return records.end();
}

PMPGenParamValue ParamList::Get(std::string_view name) const {
    const auto it = Find(name);
    if (it == end())
        throw PMPGenParamException{kParamMissing};
    return *it;
}
