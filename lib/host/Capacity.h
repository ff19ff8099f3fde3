#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RecordPlan.h"

class PluginEncoder;

// What the largest symbol holds at one error-correction level, as the
// plug-in answers: the longest messages of each kind it still encodes.
struct SymbolCapacity {
    int32_t level = 0;
    size_t textBytes = 0;   // upper-case letters, or digits: two to a codeword
    size_t binaryBytes = 0; // bytes outside text: six to five codewords
};

// Asks the plug-in, a few dozen encodes.  Throws EncodeFailure only for
// statuses other than "does not fit".
SymbolCapacity MeasureCapacity(const PluginEncoder &encoder, int32_t level);

// "at --ecc 2 one symbol holds up to 1836 bytes of upper-case text or digits, or up to 1101 bytes of other
// data; text that switches ... takes more room"; levelNote follows the level.
std::string CapacityText(const SymbolCapacity &capacity, const std::string &levelNote = {});

// How many of the message's first bytes these records still encode, found by
// bisection with real encodes (a dozen for the longest message the tool
// reads): a prefix that encodes, one byte more that does not.  None when not
// even the empty message encodes, or the plug-in cannot be asked.
std::optional<size_t> FittingPrefix(const PluginEncoder &encoder, const std::vector<PMPGenParam> &records,
                                    const std::string &message);

// What a refusal of this status says beyond the records: when the message is
// too big, the limit at the records' level (or fallbackLevel) and how much of
// the message fits; its length.
RecordPlan::FailureContext FailureContextFor(const PluginEncoder &encoder, const RecordPlan &plan,
                                             int32_t fallbackLevel, int32_t status, const std::string &message);
