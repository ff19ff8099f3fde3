#include "plugin/EncoderObject.h"

#include <memory>
#include <new>

#include "plugin/StatusTranslation.h"

int32_t OrvanePDF417PMPEncoder::FreeImage(PMPImageBuffer *image) {
    if (image == nullptr)
        throw PMPException(PMP_INVALID_ARGUMENT);
    // A record freed twice then holds null data, which frees nothing.
    delete[] image->data;
    image->data = nullptr;
    return PMP_SUCCESS;
}

int32_t CreateEncoderObject(void *hostContext, uint32_t typeCode, PMPObject **object, PMPHost **host) {
    if (typeCode != PMP_OBJECT_TYPE_ENCODER || object == nullptr || host == nullptr)
        return PMP_INVALID_ARGUMENT;
    // The host is never left holding the address of a destroyed wrapper.
    *host = nullptr;
    // Running out of memory here throws and ends as 23, as it does everywhere
    // else: the wrapper is only the host's companion record.
    auto wrapper = std::make_unique<PMPEncoderHost>(hostContext);
    // An encoder that cannot be made is the failure the host knows as "create
    // failed" (1).  Its constructor cannot throw, so a null from the
    // non-throwing new is the only way it fails; the wrapper goes with it.
    ZephrinPMPBase *encoder = new (std::nothrow) OrvanePDF417PMPEncoder(wrapper.get());
    *object = ToHandle(encoder);
    if (encoder == nullptr)
        throw PMPException(PMP_CREATE_FAILED);
    *host = ToHandle(wrapper.release());
    return PMP_SUCCESS;
}
