#pragma once

#include <cstdint>

// Copies a NUL-terminated string out through the host's buffer triple.
// A null buffer (or one of size 0) only reports the size needed.
void CopyStringOut(const char *source, char *buffer, uint32_t size, uint32_t *length);

class ZephrinPMPWorld {
public:
    explicit ZephrinPMPWorld(void *hostContext) noexcept;
    ZephrinPMPWorld(const ZephrinPMPWorld &) = delete;
    ZephrinPMPWorld &operator=(const ZephrinPMPWorld &) = delete;

    virtual int32_t GetDisplayName(char *buffer, uint32_t size, uint32_t *length) = 0;
    virtual int32_t GetVersion(char *buffer, uint32_t size, uint32_t *length) = 0;
    virtual int32_t GetDescription(char *buffer, uint32_t size, uint32_t *length) = 0;
    virtual int32_t GetInterfaceVersion(char *buffer, uint32_t size, uint32_t *length) = 0;
    virtual ~ZephrinPMPWorld();

    void *hostContext;
};

class OrvanePDF417World : public ZephrinPMPWorld {
public:
    explicit OrvanePDF417World(void *hostContext) noexcept : ZephrinPMPWorld(hostContext) {}

    int32_t GetDisplayName(char *buffer, uint32_t size, uint32_t *length) override;
    int32_t GetVersion(char *buffer, uint32_t size, uint32_t *length) override;
    int32_t GetDescription(char *buffer, uint32_t size, uint32_t *length) override;
    int32_t GetInterfaceVersion(char *buffer, uint32_t size, uint32_t *length) override;
};

// The live world, null while there is none.  Written only by the world's
// constructor and destructor; the host keeps creation and destruction apart
// from every other call that uses the world.
extern ZephrinPMPWorld *g_world;

namespace identity {
constexpr const char kSoftwareName[] = "vnd.orvane.swname:ORVN_PDF417_BC";
constexpr const char kDisplayName[] = "Orvane PDF417 Barcode Encoder";
constexpr const char kVersion[] = "1.0.0.0";
constexpr const char kDescription[] = "Orvane PDF417 Barcode Symbology plug-in";
constexpr const char kInterfaceVersion[] = "7.0.0.0";
} // namespace identity

// Creates the world; 0 on success, 1 when it could not be made.
int32_t CreateWorld(void *hostContext) noexcept;
