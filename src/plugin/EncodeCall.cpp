#include "encoder/PDF417Encoder.h"
#include "params/PMPGenParamException.h"
#include "plugin/EncoderObject.h"
#include "plugin/ParamIntake.h"

// Runs under the boundary guard of PMPEncode, which turns every failure into
// the host's status.  The host's record is written only after the last step
// that can fail, so a failed call leaves it as it was.
int32_t OrvanePDF417PMPEncoder::Encode(const PMPGenParam *params, uint32_t count, const PMPMessageBuffer *message,
                                       PMPImageBuffer *image) {
    if (message == nullptr || image == nullptr || (message->data == nullptr && message->length > 0))
        throw PMPGenParamException{kParamMissing};
    // The records are read in place for the length of the call, as the
    // message is: the host keeps its run valid until the call returns.
    const ParamList list = ParamListFromHost(params, count);
    const PDF417Encoder encoder;
    // The core's pixel buffer is already a new[] array of exactly the image's
    // byte count, so it is handed to the host as it is.
    PMPImageBuffer local{};
    // The message is read in place: the host's buffer outlives the call and
    // nothing keeps a pointer into it.
    encoder.EncodeSymbol(ByteView(message->data, message->length), list, local);
    *image = local;
    return PMP_SUCCESS;
}
