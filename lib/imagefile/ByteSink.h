#pragma once

#include <cstddef>

// Where a writer's bytes go.  Write throws whatever the destination's failure
// is; the writers pass it on unchanged.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const void *data, size_t size) = 0;
};
