#pragma once

#include <cstdint>

#include "zephrin_pmp.h"

class ZephrinPMPBase {
public:
    ZephrinPMPBase() = default;
    ZephrinPMPBase(const ZephrinPMPBase &) = delete;
    ZephrinPMPBase &operator=(const ZephrinPMPBase &) = delete;
    virtual ~ZephrinPMPBase() = default;
    virtual int32_t QueryStatus() = 0;
};

class ZephrinPMPBaseEncoder : public ZephrinPMPBase {
public:
    virtual int32_t Encode(const PMPGenParam *params, uint32_t count, const PMPMessageBuffer *message,
                           PMPImageBuffer *image) = 0;
    virtual int32_t FreeImage(PMPImageBuffer *image) = 0;
};

// The host's companion of an object; the library only makes and destroys it.
class PMPBaseHost {
public:
    explicit PMPBaseHost(void *hostContext) : hostContext(hostContext) {}
    PMPBaseHost(const PMPBaseHost &) = delete;
    PMPBaseHost &operator=(const PMPBaseHost &) = delete;
    virtual ~PMPBaseHost() = default;

    void *hostContext;
};

class PMPEncoderHost : public PMPBaseHost {
public:
    using PMPBaseHost::PMPBaseHost;
};

// The encoder object.  It has no mutable state, so any number of encode
// calls may run on it at once.  Encode and FreeImage throw on failure: the
// host reaches them only through PMPEncode and PMPFreeImage, whose boundary
// guard turns every failure into a status.  Every encode reads it, from every
// thread that shares it: a cache line of its own keeps the writes of
// neighbouring heap blocks (the creating thread's later allocations) from
// evicting it.
class alignas(64) OrvanePDF417PMPEncoder : public ZephrinPMPBaseEncoder {
public:
    explicit OrvanePDF417PMPEncoder(PMPEncoderHost *host) noexcept : host(host) {}

    int32_t QueryStatus() override { return PMP_SUCCESS; }
    int32_t Encode(const PMPGenParam *params, uint32_t count, const PMPMessageBuffer *message,
                   PMPImageBuffer *image) override;
    int32_t FreeImage(PMPImageBuffer *image) override;

private:
    PMPEncoderHost *host;
};

// Creates an encoder and its host wrapper: 0 or 7, or throws for the boundary
// guard (PMPException 1 when the encoder cannot be made).
int32_t CreateEncoderObject(void *hostContext, uint32_t typeCode, PMPObject **object, PMPHost **host);

// Handles as the host sees them.
inline PMPObject *ToHandle(ZephrinPMPBase *object) { return reinterpret_cast<PMPObject *>(object); }
inline ZephrinPMPBase *FromHandle(PMPObject *object) { return reinterpret_cast<ZephrinPMPBase *>(object); }
inline PMPHost *ToHandle(PMPBaseHost *host) { return reinterpret_cast<PMPHost *>(host); }
inline PMPBaseHost *FromHandle(PMPHost *host) { return reinterpret_cast<PMPBaseHost *>(host); }
