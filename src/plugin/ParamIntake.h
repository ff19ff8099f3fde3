#pragma once

#include <cstdint>

#include "params/ParamList.h"

// The host's run of records as a list, in the host's order, each checked and
// then read where it lies: the list is for the encode call that was given the
// records, and must not outlive it.
ParamList ParamListFromHost(const PMPGenParam *records, uint32_t count);
