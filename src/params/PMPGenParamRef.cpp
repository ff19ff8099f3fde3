#include "params/PMPGenParamRef.h"

#include <cstring>

#include "params/PMPGenParamException.h"

PMPGenParamRef PMPGenParamRef::Checked(const PMPGenParam &record) {
    const void *nul = std::memchr(record.name, '\0', sizeof record.name);
    if (nul == nullptr)
        throw PMPGenParamException{kParamWrongType};
    if (record.type == PMP_TYPE_BYTES && record.length > 0 && record.value.bytesValue == nullptr)
        throw PMPGenParamException{kParamWrongType};
    return PMPGenParamRef(record, static_cast<uint32_t>(static_cast<const char *>(nul) - record.name));
}

void PMPGenParamRef::RequireType(int32_t tag) const {
    if (record->type != tag)
        throw PMPGenParamException{kParamWrongType};
}

PMPGenParamRef::BytesRef PMPGenParamRef::BytesInPlace() const {
    RequireType(PMP_TYPE_BYTES);
    // The pointer of an empty string is not read.
    if (record->length == 0)
        return {nullptr, 0};
    return {record->value.bytesValue, record->length};
}

uint16_t PMPGenParamRef::AsShort() const {
    RequireType(PMP_TYPE_SHORT);
    return record->value.shortValue;
}

int32_t PMPGenParamRef::AsInt() const {
    RequireType(PMP_TYPE_INT);
    return record->value.intValue;
}

uint32_t PMPGenParamRef::AsUInt() const {
    RequireType(PMP_TYPE_UINT);
    return record->value.uintValue;
}

double PMPGenParamRef::AsDouble() const {
    RequireType(PMP_TYPE_DOUBLE);
    return record->value.doubleValue;
}

Bytes PMPGenParamRef::AsBytes() const {
    const BytesRef bytes = BytesInPlace();
    return Bytes(bytes.data, bytes.data + bytes.size);
}

// The fallback readers answer the fallback wherever the typed reader would
// reject the record; no other failure is swallowed.
uint16_t PMPGenParamRef::AsShortOr(uint16_t fallback) const {
    return record->type == PMP_TYPE_SHORT ? record->value.shortValue : fallback;
}

int32_t PMPGenParamRef::AsIntOr(int32_t fallback) const {
    return record->type == PMP_TYPE_INT ? record->value.intValue : fallback;
}

uint32_t PMPGenParamRef::AsUIntOr(uint32_t fallback) const {
    return record->type == PMP_TYPE_UINT ? record->value.uintValue : fallback;
}

double PMPGenParamRef::AsDoubleOr(double fallback) const {
    return record->type == PMP_TYPE_DOUBLE ? record->value.doubleValue : fallback;
}

Bytes PMPGenParamRef::AsBytesOr(const Bytes &fallback) const {
    return record->type == PMP_TYPE_BYTES ? AsBytes() : fallback;
}
