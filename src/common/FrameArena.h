#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

// Bytes of a caller's buffer handed out in order and given back only with
// the buffer, with the heap behind it once the buffer is used up: an
// encode's working arrays stay off the heap, whose every block costs several
// times more under some hosts (Wine's) than under glibc.
class FrameArena {
public:
    FrameArena(void *buffer, size_t size)
        : begin(static_cast<unsigned char *>(buffer)), next(begin), end(begin + size) {}
    FrameArena(const FrameArena &) = delete;
    FrameArena &operator=(const FrameArena &) = delete;

    void *Allocate(size_t bytes, size_t align) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(next) + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
        if (at <= reinterpret_cast<uintptr_t>(end) && bytes <= reinterpret_cast<uintptr_t>(end) - at) {
            next = reinterpret_cast<unsigned char *>(at + bytes);
            return reinterpret_cast<void *>(at);
        }
        return ::operator new(bytes);
    }

    void Deallocate(void *p) noexcept {
        if (!Owns(p))
            ::operator delete(p);
    }

private:
    bool Owns(const void *p) const {
        const auto at = reinterpret_cast<uintptr_t>(p);
        return at >= reinterpret_cast<uintptr_t>(begin) && at < reinterpret_cast<uintptr_t>(end);
    }

    unsigned char *begin;
    unsigned char *next;
    unsigned char *end;
};

// A container's memory from a FrameArena, or from the heap without one.  A
// copy of the container takes the heap: it may outlive the arena.
template <typename T> class ArenaAllocator {
public:
    using value_type = T;

    ArenaAllocator() noexcept = default;
    explicit ArenaAllocator(FrameArena *arena) noexcept : arena(arena) {}
    template <typename U> ArenaAllocator(const ArenaAllocator<U> &other) noexcept : arena(other.Arena()) {}

    T *allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        return static_cast<T *>(arena != nullptr ? arena->Allocate(bytes, alignof(T)) : ::operator new(bytes));
    }
    void deallocate(T *p, size_t) noexcept {
        if (arena != nullptr)
            arena->Deallocate(p);
        else
            ::operator delete(p);
    }

    ArenaAllocator select_on_container_copy_construction() const noexcept { return ArenaAllocator(); }
    FrameArena *Arena() const noexcept { return arena; }

    friend bool operator==(const ArenaAllocator &a, const ArenaAllocator &b) noexcept { return a.arena == b.arena; }
    friend bool operator!=(const ArenaAllocator &a, const ArenaAllocator &b) noexcept { return a.arena != b.arena; }

private:
    FrameArena *arena = nullptr;
};
