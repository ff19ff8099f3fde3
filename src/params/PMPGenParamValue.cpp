/*
 * Builds, copies and moves parameter records that own their byte strings. A byte string lies
 * either in inlineBytes or in heapBytes, and the record's value pointer must follow it, so the
 * operations that place or move bytes end in RepointBytes. The constructors from a name set the
 * name first and then the tag and value; those from a host record go through a checked view and
 * TakeOver. A value that has been moved from keeps its name and tag, but its byte string is empty.
 */
#include "params/PMPGenParamValue.h"

#include <cstddef>
#include <cstring>

#include "params/PMPGenParamException.h"

namespace {

// The viewed record with its name field rewritten: the name's bytes, then
// zeros, every byte written once.
PMPGenParam TakeOver(const PMPGenParamRef &record) {
    const std::string_view name = record.NameRef();
    PMPGenParam out;
    std::memcpy(out.name, name.data(), name.size());
    // At least one zero is written, since a view's name is shorter than the field.
    std::memset(out.name + name.size(), 0, sizeof out.name - name.size());
    constexpr size_t kRest = sizeof(PMPGenParam) - offsetof(PMPGenParam, type);
    // Copied as raw bytes so that the value comes across whichever type it holds. For a byte
    // string this still copies the source's pointer, which the caller has to replace.
    std::memcpy(reinterpret_cast<unsigned char *>(&out) + offsetof(PMPGenParam, type),
                reinterpret_cast<const unsigned char *>(&record.Host()) + offsetof(PMPGenParam, type), kRest);
    return out;
}

} // namespace

PMPGenParamValue::PMPGenParamValue(const PMPGenParam &record) : PMPGenParamValue(PMPGenParamRef::Checked(record)) {}

PMPGenParamValue::PMPGenParamValue(const PMPGenParamRef &record)
    : host(TakeOver(record)), nameLength(static_cast<uint32_t>(record.NameRef().size())) {
    // Until SetBytes runs, host still points at the source's bytes. An empty string arrives as
    // null and size 0, which SetBytes accepts.
    if (host.type == PMP_TYPE_BYTES) {
        const PMPGenParamRef::BytesRef bytes = record.BytesInPlace();
        SetBytes(bytes.data, bytes.size);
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

PMPGenParamValue::PMPGenParamValue(const PMPGenParamValue &other) : host(other.host), nameLength(other.nameLength) {
    CopyBytesFrom(other);
}

PMPGenParamValue::PMPGenParamValue(PMPGenParamValue &&other) noexcept
    : host(other.host), nameLength(other.nameLength), byteCount(other.byteCount),
      heapBytes(std::move(other.heapBytes)) {
    // Inline bytes cannot change owner the way the heap block does: they are copied, and the
    // pointer copied with host still addresses the other object until RepointBytes corrects it.
    std::memcpy(inlineBytes, other.inlineBytes, sizeof inlineBytes);
    other.byteCount = 0;
    RepointBytes();
    other.RepointBytes();
}

// Starts from the empty state and sets byteCount last, so the count never claims bytes that have
// not been copied yet.
void PMPGenParamValue::CopyBytesFrom(const PMPGenParamValue &other) {
    heapBytes.reset();
    byteCount = 0;
    // 16 bytes still fit inline; 17 take a heap block.
    if (other.byteCount > kInlineBytes) {
        heapBytes.reset(new uint8_t[other.byteCount]);
        std::memcpy(heapBytes.get(), other.heapBytes.get(), other.byteCount);
    } else {
        std::memcpy(inlineBytes, other.inlineBytes, sizeof inlineBytes);
    }
    byteCount = other.byteCount;
    RepointBytes();
}

PMPGenParamValue &PMPGenParamValue::operator=(const PMPGenParamValue &other) {
    if (this != &other) {
        // The copy is made first because its allocation can throw; the move that follows cannot,
        // so a failed assignment leaves this value as it was.
        PMPGenParamValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PMPGenParamValue &PMPGenParamValue::operator=(PMPGenParamValue &&other) noexcept {
    // Without this test a self-move would set its own byteCount to 0 and lose the string.
    if (this != &other) {
        host = other.host;
        nameLength = other.nameLength;
        byteCount = other.byteCount;
        heapBytes = std::move(other.heapBytes);
        std::memcpy(inlineBytes, other.inlineBytes, sizeof inlineBytes);
        other.byteCount = 0;
        RepointBytes();
        other.RepointBytes();
    }
    return *this;
}

// A PMP_TYPE_BYTES record's value always addresses its own bytes.
void PMPGenParamValue::RepointBytes() {
    // The other tags keep a number in the same value field, which a pointer written here would
    // overwrite.
    if (host.type != PMP_TYPE_BYTES)
        return;
    host.value.bytesValue = byteCount == 0 ? nullptr : OwnedData();
    host.length = byteCount;
}

void PMPGenParamValue::SetName(std::string_view name) {
    // The field must keep its terminating zero.  name may lie in the field
    // itself, so it is moved before the rest is cleared.
    const size_t n = name.size() < sizeof host.name ? name.size() : sizeof host.name - 1;
    if (n > 0)
        std::memmove(host.name, name.data(), n);
    std::memset(host.name + n, 0, sizeof host.name - n);
    nameLength = static_cast<uint32_t>(n);
}

void PMPGenParamValue::SetBytes(const uint8_t *data, size_t size) {
    // The record's length is 32 bits wide; a larger size would be cut by the cast below.
    if (size > UINT32_MAX)
        throw PMPGenParamException{kParamWrongType};
    if (size > kInlineBytes) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
        std::memcpy(copy.get(), data, size);
        // The old block is released only now, after the copy, because data may point into it. If
        // the allocation throws, the record is unchanged.
        heapBytes = std::move(copy);
    } else {
        // data may be this record's own bytes, or null when there are none.
        if (size > 0)
            std::memmove(inlineBytes, data, size);
        // Has to follow the move above for the same reason, and cannot be left out: OwnedData
        // prefers a heap block whenever there is one.
        heapBytes.reset();
    }
    byteCount = static_cast<uint32_t>(size);
    host.type = PMP_TYPE_BYTES;
    RepointBytes();
}
