#pragma once

#include <cstdint>

#include "params/PMPGenParamException.h"
#include "plugin/StatusTranslation.h"
#include "zephrin_pmp.h"

// The one place where exceptions become host statuses: every guarded entry
// point runs its body through this, so that no exception ever reaches the
// host.  Parameter and encoder errors only arise inside an encode call.
template <typename Body> int32_t RunGuarded(Body &&body) noexcept {
    try {
        return body();
    } catch (const PMPException &e) {
        return e.status;
    } catch (const PMPGenParamException &) {
        return PMP_INVALID_ARGUMENT;
    } catch (const PDF417EncoderException &e) {
        return StatusFromEncoderError(e);
    } catch (...) {
        return PMP_UNEXPECTED;
    }
}
