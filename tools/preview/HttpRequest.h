#pragma once

#include <optional>
#include <string>

// The little of HTTP/1.x a static site needs: the request line of a head
// read up to a bound, and the status of anything else.

struct HttpRequest {
    std::string method;
    std::string path; // the target without its query or fragment
};

// The largest request head read; a longer one is refused.
constexpr size_t kMaxRequestHead = 16384;

// Where the head ends (just past its blank line) in what was read so far;
// nothing while it has not ended.
std::optional<size_t> RequestHeadEnd(const std::string &received);

// The request line of a complete head; nothing when it is not one.
std::optional<HttpRequest> ParseRequestHead(const std::string &head);

// The status line and headers of a response; body: its length, whether
// or not it is sent.
std::string ResponseHead(int status, const char *contentType, size_t bodyLength);

// The reason phrase of a status this server sends.
const char *StatusReason(int status);
