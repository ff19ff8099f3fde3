/*
 * Finds where a request head ends, splits its first line into method and path, and builds the head
 * of the reply. The functions share no state: RequestHeadEnd is asked as bytes arrive,
 * ParseRequestHead takes the head once it is complete, and ResponseHead gets its phrase from
 * StatusReason. Header fields in the request are not looked at.
 */
#include "HttpRequest.h"

#include <cstdio>

std::optional<size_t> RequestHeadEnd(const std::string &received) {
    const size_t end = received.find("\r\n\r\n");
    // The offset counts the blank line too: "GET / HTTP/1.1\r\n\r\n" gives 14 + 4 = 18.
    if (end != std::string::npos)
        return end + 4;
    // Bare line ends, as some clients send.
    const size_t bare = received.find("\n\n");
    if (bare != std::string::npos)
        return bare + 2;
    return std::nullopt;
}

std::optional<HttpRequest> ParseRequestHead(const std::string &head) {
    const size_t lineEnd = head.find('\n');
    std::string line = head.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const size_t firstSpace = line.find(' ');
    const size_t secondSpace = firstSpace == std::string::npos ? std::string::npos : line.find(' ', firstSpace + 1);
    // Exactly two spaces are accepted, so a doubled space or a missing version is refused.
    if (secondSpace == std::string::npos || line.find(' ', secondSpace + 1) != std::string::npos)
        return std::nullopt;
    const std::string version = line.substr(secondSpace + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return std::nullopt;
    HttpRequest request;
    request.method = line.substr(0, firstSpace);
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so 4 characters, "/a?b", are taken and
    // the path becomes "/a". Percent escapes stay as sent.
    const std::string target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    request.path = target.substr(0, target.find_first_of("?#"));
    if (request.method.empty() || request.path.empty())
        return std::nullopt;
    return request;
}

const char *StatusReason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

std::string ResponseHead(int status, const char *contentType, size_t bodyLength) {
    char line[64];
    // The longest line, that of 431, is 46 characters and fits; a longer phrase must still fit in
    // 64 with its NUL.
    std::snprintf(line, sizeof line, "HTTP/1.1 %d %s\r\n", status, StatusReason(status));
    std::string head = line;
    head += std::string("Content-Type: ") + contentType + "\r\n";
    head += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
    if (status == 405)
        head += "Allow: GET, HEAD\r\n";
    // Always asked again, so that a newer install is what the page loads.
    head += "Cache-Control: no-cache\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}
