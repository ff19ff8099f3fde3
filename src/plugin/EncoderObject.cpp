#include "plugin/EncoderObject.h"

#include "plugin/BoundaryGuard.h"
#include "plugin/Exceptions.h"

int32_t OrvanePDF417PMPEncoder::FreeImage(PMPImageBuffer *image) {
    if (image == nullptr)
        throw PMPException(PMP_INVALID_ARGUMENT);
    // A record freed twice then holds null data, which frees nothing.
    delete[] image->data;
    image->data = nullptr;
    return PMP_SUCCESS;
}

namespace {

ZephrinPMPBase *MakeEncoder(PMPEncoderHost *host) noexcept {
    try {
        return new OrvanePDF417PMPEncoder(host);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

int32_t CreateEncoderObject(void *hostContext, uint32_t typeCode, PMPObject **object, PMPHost **host) noexcept {
    if (typeCode != PMP_OBJECT_TYPE_ENCODER || object == nullptr || host == nullptr)
        return PMP_INVALID_ARGUMENT;
    PMPEncoderHost *wrapper = nullptr;
    const int32_t status = RunGuarded([&] {
        *host = nullptr;
        // Running out of memory throws and ends in the guard as 23, as it
        // does everywhere else.
        wrapper = new PMPEncoderHost(hostContext);
        *host = ToHandle(wrapper);
        ZephrinPMPBase *encoder = MakeEncoder(wrapper);
        *object = ToHandle(encoder);
        if (encoder == nullptr)
            throw PMPException(PMP_CREATE_FAILED);
        return PMP_SUCCESS;
    });
    // Nothing survives a failed creation, and the host is not left holding the
    // address of a destroyed wrapper.
    if (status != PMP_SUCCESS) {
        delete wrapper;
        *host = nullptr;
    }
    return status;
}
