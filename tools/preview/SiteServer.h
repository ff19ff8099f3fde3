#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "SiteFiles.h"

// A file descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor();
    Descriptor(Descriptor &&other) noexcept : fd(other.fd) { other.fd = -1; }
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int Get() const { return fd; }

private:
    int fd = -1;
};

// The site served over HTTP on 127.0.0.1 alone: GET and HEAD of its files,
// one request a connection, on a few threads, each wait bounded in time.
class SiteServer {
public:
    // Listens on port (0: any free one).  Throws ToolError when it cannot,
    // saying so plainly when the port is in use.
    SiteServer(const SiteFolder &site, int port);
    ~SiteServer();
    SiteServer(const SiteServer &) = delete;
    SiteServer &operator=(const SiteServer &) = delete;

    int Port() const { return port; }

    void Start();
    // Returns once every thread has ended; a connection in progress is cut.
    void Stop();

private:
    void AcceptLoop();
    void WorkerLoop();
    void Serve(const Descriptor &connection) const;

    const SiteFolder &site;
    Descriptor listener;
    Descriptor wakeRead, wakeWrite; // written once to stop every wait
    int port = 0;

    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Descriptor> connections;
    bool stopping = false;
    std::thread acceptor;
    std::vector<std::thread> workers;
};
