/*
 * Gives the host its function table and connects each slot to the C++ objects behind it. The host
 * calls GetZephrinPMPInterface first; it then creates a world, which the display name, version and
 * description slots reach through g_world, and objects, whose handles it passes back to the object
 * slots. Bodies that can throw run inside RunGuarded, so a failure returns as a status, while the
 * two destroy functions delete directly.
 */
#include "plugin/BoundaryGuard.h"
#include "plugin/EncoderObject.h"
#include "plugin/World.h"
#include "zephrin_pmp.h"

namespace {

// Slots 4 to 7 reach the world through g_world; without one there is nothing
// to ask.
ZephrinPMPWorld &LiveWorld() {
    if (g_world == nullptr)
        throw PMPException(PMP_UNEXPECTED);
    return *g_world;
}

// The downcast is unchecked: it holds because PMPCreateObject makes nothing but encoders. A null
// handle throws, so call this only inside RunGuarded.
ZephrinPMPBaseEncoder &EncoderOf(PMPObject *object) {
    if (object == nullptr)
        throw PMPException(PMP_INVALID_ARGUMENT);
    return static_cast<ZephrinPMPBaseEncoder &>(*FromHandle(object));
}

// Reads a constant instead of the world, so it also answers before PMPCreateWorld.
int32_t PMP_CALL PMPGetSoftwareName(char *buffer, uint32_t size, uint32_t *length) {
    return RunGuarded([&] {
        CopyStringOut(identity::kSoftwareName, buffer, size, length);
        return PMP_SUCCESS;
    });
}

int32_t PMP_CALL PMPQueryLibraryStatus() {
    return RunGuarded([] { return PMP_SUCCESS; });
}

int32_t PMP_CALL PMPCreateWorld(void *hostContext) {
    return RunGuarded([&] { return CreateWorld(hostContext); });
}

// With no live world this deletes null, which does nothing, and still reports success.
int32_t PMP_CALL PMPDestroyWorld() {
    delete g_world; // its destructor clears g_world
    return PMP_SUCCESS;
}

int32_t PMP_CALL PMPGetDisplayName(char *buffer, uint32_t size, uint32_t *length) {
    return RunGuarded([&] { return LiveWorld().GetDisplayName(buffer, size, length); });
}

int32_t PMP_CALL PMPGetVersion(char *buffer, uint32_t size, uint32_t *length) {
    return RunGuarded([&] { return LiveWorld().GetVersion(buffer, size, length); });
}

int32_t PMP_CALL PMPGetDescription(char *buffer, uint32_t size, uint32_t *length) {
    return RunGuarded([&] { return LiveWorld().GetDescription(buffer, size, length); });
}

int32_t PMP_CALL PMPGetInterfaceVersion(char *buffer, uint32_t size, uint32_t *length) {
    return RunGuarded([&] { return LiveWorld().GetInterfaceVersion(buffer, size, length); });
}

int32_t PMP_CALL PMPCreateObject(void *hostContext, uint32_t typeCode, PMPObject **object, PMPHost **host) {
    return RunGuarded([&] { return CreateEncoderObject(hostContext, typeCode, object, host); });
}

int32_t PMP_CALL PMPQueryObjectStatus(PMPObject *object) {
    return RunGuarded([&] {
        if (object == nullptr)
            throw PMPException(PMP_INVALID_ARGUMENT);
        return FromHandle(object)->QueryStatus();
    });
}

// The encoder keeps a plain pointer to its wrapper and does not free it, so the host must hand
// back both handles. Either may be null.
int32_t PMP_CALL PMPDestroyObject(PMPObject *object, PMPHost *host) {
    delete FromHandle(object);
    delete FromHandle(host);
    return PMP_SUCCESS;
}

int32_t PMP_CALL PMPEncode(PMPObject *encoder, const PMPGenParam *params, uint32_t count,
                           const PMPMessageBuffer *message, PMPImageBuffer *image) {
    return RunGuarded([&] { return EncoderOf(encoder).Encode(params, count, message, image); });
}

int32_t PMP_CALL PMPFreeImage(PMPObject *encoder, PMPImageBuffer *image) {
    return RunGuarded([&] { return EncoderOf(encoder).FreeImage(image); });
}

} // namespace

extern "C" PMP_EXPORT bool PMP_CALL GetZephrinPMPInterface(uint32_t version, uint32_t /*reserved*/,
                                                           ZephrinPMPInterface *table) {
    // The version must match exactly; on refusal the table is left untouched. The entries below
    // are positional, so their order is part of the interface.
    if (version != PMP_INTERFACE_VERSION || table == nullptr)
        return false;
    *table = ZephrinPMPInterface{
        PMPGetSoftwareName, PMPQueryLibraryStatus, PMPCreateWorld,    PMPDestroyWorld,
        PMPGetDisplayName,  PMPGetVersion,         PMPGetDescription, PMPGetInterfaceVersion,
        PMPCreateObject,    PMPQueryObjectStatus,  PMPDestroyObject,  PMPEncode,
        PMPFreeImage,
    };
    return true;
}
