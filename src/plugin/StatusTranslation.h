#pragma once

#include <cstdint>

#include "encoder/PDF417EncoderException.h"

// Raised inside the plug-in layer to end an entry point with the status it
// carries.
class PMPException {
public:
    explicit PMPException(int32_t status) : status(status) {}
    virtual ~PMPException() = default;

    int32_t status;
};

// Host status of an encoder error; codes outside 1..13 give 8.
int32_t StatusFromEncoderError(const OrvaneException &error);
