#pragma once

#include <stdexcept>

// An image that cannot be read or written, told in words a user can act on.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
