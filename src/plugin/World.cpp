#include "plugin/World.h"

#include <cstring>
#include <new>

#include "plugin/StatusTranslation.h"
#include "zephrin_pmp.h"

ZephrinPMPWorld *g_world = nullptr;

void CopyStringOut(const char *source, char *buffer, uint32_t size, uint32_t *length) {
    if (length == nullptr)
        throw PMPException(PMP_INVALID_ARGUMENT);
    const uint32_t len = static_cast<uint32_t>(std::strlen(source));
    // Size 0 would wrap "size - 1" into a full, unbounded copy.
    if (buffer == nullptr || size == 0) {
        *length = len + 1;
        return;
    }
    const uint32_t n = len < size - 1 ? len : size - 1;
    std::memcpy(buffer, source, n);
    buffer[n] = '\0';
    *length = n + 1;
}

ZephrinPMPWorld::ZephrinPMPWorld(void *hostContext) noexcept : hostContext(hostContext) { g_world = this; }

// A world replaced by a newer one leaves the newer one live.
ZephrinPMPWorld::~ZephrinPMPWorld() {
    if (g_world == this)
        g_world = nullptr;
}

int32_t OrvanePDF417World::GetDisplayName(char *buffer, uint32_t size, uint32_t *length) {
    CopyStringOut(identity::kDisplayName, buffer, size, length);
    return PMP_SUCCESS;
}

int32_t OrvanePDF417World::GetVersion(char *buffer, uint32_t size, uint32_t *length) {
    CopyStringOut(identity::kVersion, buffer, size, length);
    return PMP_SUCCESS;
}

int32_t OrvanePDF417World::GetDescription(char *buffer, uint32_t size, uint32_t *length) {
    CopyStringOut(identity::kDescription, buffer, size, length);
    return PMP_SUCCESS;
}

int32_t OrvanePDF417World::GetInterfaceVersion(char *buffer, uint32_t size, uint32_t *length) {
    CopyStringOut(identity::kInterfaceVersion, buffer, size, length);
    return PMP_SUCCESS;
}

int32_t CreateWorld(void *hostContext) noexcept {
    ZephrinPMPWorld *const previous = g_world;
    // Running out of memory is "create failed" (1) and leaves the live world
    // as it was.  The host destroys the new world through PMPDestroyWorld;
    // its constructor, which cannot throw, registers it in g_world.
    if (new (std::nothrow) OrvanePDF417World(hostContext) == nullptr)
        return PMP_CREATE_FAILED;
    // The host holds no pointer to a world, so nothing could reach the earlier
    // one again.
    delete previous;
    return PMP_SUCCESS;
}
