/*
 * Checks a host record once, when a view of it is made, so that later reads need to test nothing
 * but the tag. Byte strings are handed out in place or copied from there.
 */
#include "params/PMPGenParamRef.h"

#include <cstring>

#include "params/PMPGenParamException.h"

PMPGenParamRef PMPGenParamRef::Checked(const PMPGenParam &record) {
    // The search is bounded by the field, so an unterminated name is rejected without reading
    // beyond it.
    const void *nul = std::memchr(record.name, '\0', sizeof record.name);
    if (nul == nullptr)
        WrongType();
    if (record.type == PMP_TYPE_BYTES && record.length > 0 && record.value.bytesValue == nullptr)
        WrongType();
    // The distance to the NUL is the name's length: 4 for "Type".
    return PMPGenParamRef(record, static_cast<uint32_t>(static_cast<const char *>(nul) - record.name));
}

void PMPGenParamRef::WrongType() { throw PMPGenParamException{kParamWrongType}; }

PMPGenParamRef::BytesRef PMPGenParamRef::BytesInPlace() const {
    RequireType(PMP_TYPE_BYTES);
    // The pointer of an empty string is not read.
    if (record->length == 0)
        return {nullptr, 0};
    return {record->value.bytesValue, record->length};
}

Bytes PMPGenParamRef::AsBytes() const {
    const BytesRef bytes = BytesInPlace();
    return Bytes(bytes.data, bytes.data + bytes.size);
}

Bytes PMPGenParamRef::AsBytesOr(const Bytes &fallback) const {
    return record->type == PMP_TYPE_BYTES ? AsBytes() : fallback;
}
