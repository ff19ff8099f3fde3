#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The message bytes of a symbol's data codewords (length descriptor first):
// text, byte and numeric compaction, shifts and latches, reader
// initialisation.  What it cannot read throws MessageError.
namespace grading {

class MessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Message {
    std::vector<uint8_t> bytes;
    bool readerInit = false;
};

Message DecodeMessage(const std::vector<int> &dataCodewords);

} // namespace grading
