#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RecordPlan.h"

class PluginEncoder;

// What the largest symbol holds at one error-correction level, as the
// plug-in answers: the longest messages of each kind it still encodes.
struct SymbolCapacity {
    int32_t level = 0;
    size_t textBytes = 0;   // upper-case letters, digits, punctuation: two to a codeword
    size_t binaryBytes = 0; // any other bytes: six to five codewords
};

// Asks the plug-in, a few dozen encodes.  Throws EncodeFailure only for
// statuses other than "does not fit".
SymbolCapacity MeasureCapacity(const PluginEncoder &encoder, int32_t level);

// "at --ecc 2 one symbol holds at most 1836 bytes of text or 1103 bytes of other data"
std::string CapacityText(const SymbolCapacity &capacity);

// What a refusal of this status says beyond the records: the limit at the
// records' level (or fallbackLevel) when the message is too big, and its length.
RecordPlan::FailureContext FailureContextFor(const PluginEncoder &encoder, const RecordPlan &plan,
                                             int32_t fallbackLevel, int32_t status, size_t messageBytes);
