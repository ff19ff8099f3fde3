#pragma once

#include <cstdint>
#include <string>

// The header's name of a host status, "unknown status" for numbers it lacks.
const char *StatusName(int32_t status);

// What the status means for the person who ran the tool, and what to change.
std::string StatusMeaning(int32_t status);

// "status 10 (PMP_ENCODER_IMAGE_TOO_SMALL): <meaning>"
std::string DescribeStatus(int32_t status);
