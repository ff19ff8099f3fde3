#include "SiteServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "HttpRequest.h"
#include "ToolErrors.h"

namespace {

// Enough that a few clients idling on their connections hold up no other.
constexpr int kWorkers = 16;
constexpr size_t kMaxQueued = 64;
// How long one client may take to send its request, and to take each part
// of the answer.
constexpr int kWaitMilliseconds = 10000;
constexpr size_t kChunk = 65536;
constexpr int kDrainMilliseconds = 1000;
constexpr size_t kMaxDrained = 1 << 20;

using Clock = std::chrono::steady_clock;

// Until fd is ready for events, the stop is asked for (the wake pipe is
// readable), or the deadline passes (none: no deadline); true only for the
// first.
bool WaitFor(int fd, short events, int wakeFd, std::optional<Clock::time_point> deadline) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            timeout = static_cast<int>(std::min<long long>(left, kWaitMilliseconds));
        }
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int n = poll(fds, 2, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            continue;
        if (n < 0 || (fds[1].revents & POLLIN) != 0)
            return false;
        return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

bool SendAll(int fd, const char *data, size_t size, int wakeFd) {
    while (size > 0) {
        if (!WaitFor(fd, POLLOUT, wakeFd, Clock::now() + std::chrono::milliseconds(kWaitMilliseconds)))
            return false;
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// The request head, up to its blank line; nothing when the client went
// away, took too long or the server stops; "" when it is too long.
std::optional<std::string> ReceiveHead(int fd, int wakeFd) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    std::string received;
    char buffer[4096];
    while (!RequestHeadEnd(received)) {
        if (received.size() > kMaxRequestHead)
            return std::string();
        if (!WaitFor(fd, POLLIN, wakeFd, deadline))
            return std::nullopt;
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return std::nullopt;
        received.append(buffer, static_cast<size_t>(n));
    }
    const size_t end = *RequestHeadEnd(received);
    return end > kMaxRequestHead ? std::string() : received.substr(0, end);
}

// After the answer, what the client still sends is read and dropped until
// it closes, briefly: closing on unread bytes would reset the connection and
// could lose the answer on its way.
void DrainUntilClosed(int fd, int wakeFd) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kDrainMilliseconds);
    char buffer[4096];
    for (size_t drained = 0; drained < kMaxDrained;) {
        if (!WaitFor(fd, POLLIN, wakeFd, deadline))
            return;
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return;
        drained += static_cast<size_t>(n);
    }
}

void SendStatus(int fd, int status, bool withBody, int wakeFd) {
    const std::string body = std::to_string(status) + " " + StatusReason(status) + "\n";
    const std::string reply = ResponseHead(status, "text/plain; charset=utf-8", body.size()) + (withBody ? body : "");
    SendAll(fd, reply.data(), reply.size(), wakeFd);
}

void SendFile(int fd, const std::string &path, bool withBody, int wakeFd) {
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SendStatus(fd, 404, withBody, wakeFd);
        return;
    }
    const std::string head = ResponseHead(200, ContentTypeOf(path), static_cast<size_t>(st.st_size));
    if (!SendAll(fd, head.data(), head.size(), wakeFd) || !withBody)
        return;
    std::vector<char> chunk(kChunk);
    // The length is already promised: a file that shrinks meanwhile cuts the connection short.
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t n = read(file.Get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !SendAll(fd, chunk.data(), static_cast<size_t>(std::min<off_t>(n, left)), wakeFd))
            return;
        left -= n;
    }
}

Descriptor Listen(int port) {
    Descriptor socketFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socketFd.Get() < 0)
        throw FileError("cannot make a socket", errno);
    // A restart soon after a stop finds the port free, though the last
    // connections linger; a port another server listens on is still refused.
    const int yes = 1;
    setsockopt(socketFd.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socketFd.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        if (error == EADDRINUSE)
            throw ToolError("port " + std::to_string(port) +
                            " of 127.0.0.1 is in use: stop what listens there, or give another with --port N");
        throw FileError("cannot listen on port " + std::to_string(port) + " of 127.0.0.1", error);
    }
    if (listen(socketFd.Get(), SOMAXCONN) != 0)
        throw FileError("cannot listen on port " + std::to_string(port), errno);
    return socketFd;
}

int BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw FileError("cannot tell the port listened on", errno);
    return ntohs(address.sin_port);
}

} // namespace

Descriptor::~Descriptor() {
    if (fd >= 0)
        close(fd);
}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept {
    if (this != &other) {
        if (fd >= 0)
            close(fd);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

SiteServer::SiteServer(const SiteFolder &site, int requestedPort) : site(site), listener(Listen(requestedPort)) {
    port = BoundPort(listener.Get());
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw FileError("cannot make a pipe", errno);
    wakeRead = Descriptor(ends[0]);
    wakeWrite = Descriptor(ends[1]);
}

SiteServer::~SiteServer() { Stop(); }

void SiteServer::Start() {
    acceptor = std::thread([this] { AcceptLoop(); });
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([this] { WorkerLoop(); });
}

void SiteServer::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return;
        stopping = true;
    }
    const char byte = 0;
    while (write(wakeWrite.Get(), &byte, 1) < 0 && errno == EINTR) {
    }
    queued.notify_all();
    if (acceptor.joinable())
        acceptor.join();
    for (std::thread &w : workers)
        w.join();
    workers.clear();
}

void SiteServer::AcceptLoop() {
    for (;;) {
        if (!WaitFor(listener.Get(), POLLIN, wakeRead.Get(), std::nullopt))
            return;
        Descriptor connection(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.Get() < 0) {
            // Out of descriptors or memory: the waiting connection stays
            // queued, so pause rather than spin on it.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pollfd wake{wakeRead.Get(), POLLIN, 0};
                poll(&wake, 1, 100);
            }
            continue;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        // A flood waits in the listen queue, not here.
        if (connections.size() < kMaxQueued)
            connections.push_back(std::move(connection));
        queued.notify_one();
    }
}

void SiteServer::WorkerLoop() {
    for (;;) {
        Descriptor connection;
        {
            std::unique_lock<std::mutex> lock(mutex);
            queued.wait(lock, [this] { return stopping || !connections.empty(); });
            if (stopping)
                return;
            connection = std::move(connections.front());
            connections.pop_front();
        }
        Serve(connection);
        shutdown(connection.Get(), SHUT_WR);
        DrainUntilClosed(connection.Get(), wakeRead.Get());
    }
}

void SiteServer::Serve(const Descriptor &connection) const {
    const int fd = connection.Get();
    const std::optional<std::string> head = ReceiveHead(fd, wakeRead.Get());
    if (!head)
        return;
    if (head->empty()) {
        SendStatus(fd, 431, true, wakeRead.Get());
        return;
    }
    const std::optional<HttpRequest> request = ParseRequestHead(*head);
    if (!request) {
        SendStatus(fd, 400, true, wakeRead.Get());
        return;
    }
    const bool get = request->method == "GET";
    if (!get && request->method != "HEAD") {
        SendStatus(fd, 405, true, wakeRead.Get());
        return;
    }
    const std::optional<std::string> file = site.Resolve(request->path);
    if (!file)
        SendStatus(fd, 404, get, wakeRead.Get());
    else
        SendFile(fd, *file, get, wakeRead.Get());
}
