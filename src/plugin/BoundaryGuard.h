#pragma once

#include <cstdint>

#include "plugin/Exceptions.h"
#include "zephrin_pmp.h"

// Every guarded entry point runs its body through this, so that no exception
// ever reaches the host.
template <typename Body> int32_t RunGuarded(Body &&body) noexcept {
    try {
        return body();
    } catch (const PMPException &e) {
        return e.status;
    } catch (...) {
        return PMP_UNEXPECTED;
    }
}
