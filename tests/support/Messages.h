#pragma once

// The messages that the tests and the benchmarks encode.  Each generator is
// deterministic and needs no library: a message of length n is the first n
// bytes of the generator's message of any greater length.  The golden image
// hashes depend on these bytes, so a change here shows there.

#include <cstddef>
#include <cstdint>
#include <string>

namespace testmessages {

// Text with spaces, digits and punctuation, so that every text sub-mode and
// its latches occur.
inline std::string Text(size_t n) {
    static const std::string kPhrase = "The quick brown fox jumps over the lazy dog, 0123456789! (PDF417) ";
    std::string s;
    s.reserve(n + kPhrase.size());
    while (s.size() < n)
        s += kPhrase;
    s.resize(n);
    return s;
}

// Upper and lower case, digits, punctuation, spaces, tabs and line ends: the
// whole text alphabet, for the round trips through a reader.
inline std::string AllText(size_t n) {
    static const std::string kPhrase = "PDF417 reads back: The Quick brown FOX, 0123456789 & co. (tab\there) [ok]\r\n"
                                       "a@b.example ~!#$%^*_+-=?{}|<>;'\"` 42 ";
    std::string s;
    while (s.size() < n)
        s += kPhrase;
    return s.substr(0, n);
}

// A, B, ... Z, A, ...: one text sub-mode throughout.
inline std::string Upper(size_t n) {
    std::string s(n, 'A');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('A' + i % 26);
    return s;
}

inline uint32_t NextXorshift(uint32_t &x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Bytes of every value from a fixed-seed generator of its own.
inline std::string Random(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(NextXorshift(x) >> 24);
    return s;
}

// Byte i is (i * step + offset) mod 256: every value, cheaply.
inline std::string Ramp(size_t n, size_t step, size_t offset) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * step + offset) & 0xFF);
    return s;
}

// Text and byte blocks in turn, cut so that segments change mid-message.
inline std::string Mixed(size_t n) {
    std::string s;
    uint32_t seed = 7;
    while (s.size() < n) {
        s += Text(30);
        s += Random(9, seed++);
    }
    s.resize(n);
    return s;
}

// Runs of text and of bytes of every length, so that blocks change kind
// anywhere in the message.
inline std::string TextAndByteRuns(size_t n) {
    std::string s;
    uint32_t x = 12345;
    size_t offset = 0;
    while (s.size() < n) {
        const size_t textRun = 1 + NextXorshift(x) % 40;
        s += AllText(offset + textRun).substr(offset);
        offset += textRun;
        const size_t byteRun = 1 + NextXorshift(x) % 20;
        for (size_t i = 0; i < byteRun; ++i)
            s += static_cast<char>(NextXorshift(x) >> 24);
    }
    return s.substr(0, n);
}

} // namespace testmessages
