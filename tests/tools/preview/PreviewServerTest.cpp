// pdf417-preview run as a user runs it, over a site folder made here with a
// file of every kind, a hidden one, a folder without a page and links into
// and out of it: what it serves, what it refuses, how it stops.  Each test
// starts its own server, bounded in time, and talks to it over loopback.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/Emulator.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using testsupport::TempDir;

// Binary mode keeps the bytes as given, so a reply can be compared with the file byte for byte.
void WriteFile(const fs::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // A failed open is caught here too, since writing to a stream that never opened leaves it in a
    // failed state.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A site of every kind of file the preview has, and traps beside it.
struct Site {
    // Declared before root, whose initializer calls dir.Path(): members are initialized in the
    // order of their declaration.
    TempDir dir;
    fs::path root = dir.Path() / "site";

    Site() {
        // This makes root as well, as the parent of sub, so the files below have a folder to go
        // into.
        fs::create_directories(root / "sub");
        fs::create_directories(dir.Path() / "outside");
        WriteFile(root / "index.html", "<!doctype html><title>page</title>\n");
        WriteFile(root / "main.js", "export const a = 1;\n");
        WriteFile(root / "worker.mjs", "self.onmessage = () => {};\n");
        // The length is given because the literal starts with a NUL: without it the string would
        // end there and the file would be empty.
        WriteFile(root / "module.wasm", std::string("\0asm\1\0\0\0", 8));
        WriteFile(root / "style.css", "body { margin: 0 }\n");
        WriteFile(root / "picture.png", std::string("\x89PNG\r\n\x1a\n", 8));
        WriteFile(root / "data.json", "{\"a\": 1}\n");
        // Larger than the 65536-byte buffer of ReceiveAll, so this reply takes more than one recv
        // to collect.
        WriteFile(root / "blob.bin", std::string(100000, 'b'));
        WriteFile(root / "with space.txt", "spaced\n");
        WriteFile(root / ".hidden", "hidden\n");
        WriteFile(root / "sub" / "inner.txt", "inner\n");
        WriteFile(dir.Path() / "outside" / "secret.txt", "secret\n");
        // A relative link target counts from the folder that holds the link: this one stays in
        // root, while the two below climb out of it to dir's outside folder.
        fs::create_symlink("main.js", root / "link-in.js");
        fs::create_symlink("../outside/secret.txt", root / "link-out.txt");
        fs::create_symlink("../outside", root / "folder-out");
    }
};

// One connection's whole exchange: what was sent back, up to the close.
struct Reply {
    int status = 0;
    std::string head;
    std::string body;

    // Searches head without regard to case. The name must follow a line end, so the status line
    // and the tail of a longer header name cannot match. The name goes into the pattern as it is,
    // so a character special to a regex would act as one. An absent header gives nullopt, which
    // compares unequal to any expected text.
    std::optional<std::string> Header(const std::string &name) const {
        std::smatch m;
        if (std::regex_search(head, m, std::regex("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase)))
            return m[1].str();
        return std::nullopt;
    }
};

// Returns a connected socket that the caller must close, or -1 when the connection fails, which
// some tests expect. Close-on-exec keeps these sockets out of servers started later.
int Connect(const char *address, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the peer sends until it closes, within the time given.
std::string ReceiveAll(int fd, int seconds) {
    std::string received;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    // Waits in slices of 100 ms so that the deadline is looked at even when the peer stays silent.
    // A timeout or an interrupted poll just goes round again.
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // Zero is the peer's close. An error such as a reset ends the reading in the same way,
        // with whatever had arrived until then.
        if (n <= 0)
            return received;
        received.append(buffer, static_cast<size_t>(n));
    }
    throw std::runtime_error("the server did not close the connection in time");
}

// Sends one raw request on a connection of its own and splits the reply. It relies on the server
// closing after its answer: a connection kept open would run into the 20 seconds of ReceiveAll and
// throw.
Reply Exchange(int port, const std::string &request) {
    const int fd = Connect("127.0.0.1", port);
    if (fd < 0)
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the whole test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const std::string received = ReceiveAll(fd, 20);
    close(fd);
    Reply r;
    const size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos)
        throw std::runtime_error("no response head in: " + received);
    // The head keeps the line end of its last header, which Header needs to match that header. For
    // "HTTP/1.1 200 OK\r\nA: b\r\n\r\nhi", end is 21, the head is the first 23 bytes and the body
    // starts at 25.
    r.head = received.substr(0, end + 2);
    r.body = received.substr(end + 4);
    std::smatch m;
    // The reply must say HTTP/1.1 whatever version was asked for, so the HTTP/1.0 request below
    // expects that too.
    if (!std::regex_search(r.head, m, std::regex("^HTTP/1\\.1 ([0-9]{3}) ")))
        throw std::runtime_error("no status line: " + r.head);
    r.status = std::stoi(m[1]);
    return r;
}

// The target goes out exactly as given, neither escaped nor normalized, so that tests can send
// "..", broken escapes and doubled slashes.
Reply Get(int port, const std::string &target, const std::string &method = "GET") {
    return Exchange(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// pdf417-preview in a process of its own, killed if a test leaves it
// running; its standard output and error read through pipes.
class Server {
public:
    // Starts the program and returns without waiting for it to be ready; Port does that waiting.
    // The death signal set in the child is tied to the thread that forked, so a Server has to be
    // made on a thread that outlives it.
    explicit Server(const std::vector<std::string> &args) {
        int out[2];
        int err[2];
        // Both ends of each pipe close on exec. The copies dup2 makes as descriptors 1 and 2 do
        // not carry that flag, so they are what the server keeps.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        // Prepared before the fork, which leaves the child little to do before it execs.
        const testsupport::ExecCommand command(PDF417_PREVIEW_PATH, args);
        pid = fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            // A test that dies outright takes its server with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            dup2(err[1], 2);
            execv(command.Program().c_str(), command.Argv());
            // Reached only when execv fails. _exit skips the exit handlers and buffered output
            // copied from the test process, and Wait then reports 127.
            _exit(127);
        }
        // The parent must drop its write ends, or its reads would never see the end of output
        // after the server exits.
        close(out[1]);
        close(err[1]);
        outFd = out[0];
        errFd = err[0];
    }
    // Kills and reaps a server that is still running, so that neither a process nor a zombie is
    // left. Once Wait has reaped it the pid may belong to another process, so no signal is sent
    // then.
    ~Server() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(outFd);
        close(errFd);
    }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // The port of the address it printed.
    int Port() {
        // Takes the first output line off the pipe, waiting up to 20 seconds for it. A second call
        // would wait for another line, so a test calls this once and keeps the number.
        const std::string line = ReadLine(outFd, 20);
        std::smatch m;
        if (!std::regex_search(line, m, std::regex("at http://127\\.0\\.0\\.1:([0-9]+)/ ")))
            throw std::runtime_error("no address printed: " + line + ReadAvailable(errFd));
        return std::stoi(m[1]);
    }

    // Only for use before Wait has reaped the process, as the pid is not its own afterwards.
    void Signal(int signal) const { kill(pid, signal); }

    // The exit status, or -1 when it has not exited in time (then it is killed).
    int Wait(int seconds) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the server still runs, so this looks again every
        // 10 ms until the deadline.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // From here on the destructor must not signal the pid. A timeout leaves this false, and
        // that is how the destructor knows to kill the server.
        exited = true;
        // Death by a signal is reported as 128 plus its number, so SIGTERM (15) gives 143 and
        // cannot pass for a success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Out and Err take what is waiting in the pipe, so a later call returns only newer text. Call
    // them after Wait to get all that the server wrote.
    std::string Out() const { return ReadAvailable(outFd); }
    std::string Err() const { return ReadAvailable(errFd); }

private:
    // Reads byte by byte so that nothing past the newline is consumed and the rest stays for Out.
    // At the end of output or at the deadline it returns the part of the line it has.
    static std::string ReadLine(int fd, int seconds) {
        std::string line;
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            if (read(fd, &c, 1) != 1 || c == '\n')
                return line;
            line += c;
        }
        return line;
    }
    static std::string ReadAvailable(int fd) {
        std::string text;
        char buffer[4096];
        for (;;) {
            // A zero timeout makes this a check, not a wait. When the server is gone and the pipe
            // is drained, poll still reports the hang-up and read returns 0, which ends the loop.
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return text;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return text;
            text.append(buffer, static_cast<size_t>(n));
        }
    }

    pid_t pid = -1;
    // Set once the process has been reaped; pid must not be signalled or waited for after that.
    bool exited = false;
    int outFd = -1;
    int errFd = -1;
};

TEST(PreviewServer, ServesEachFileWithTheTypeABrowserNeeds) {
    const Site site;
    Server server({"--root", site.root.string(), "--port", "0"});
    const int port = server.Port();
    struct Case {
        const char *target;
        const char *file;
        const char *type;
    };
    // Besides the types, the cases show that "/" means index.html, that escapes are decoded, that
    // a query and fragment are ignored, that a doubled slash counts as one, and that a link
    // staying inside the folder is followed.
    const Case cases[] = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/index.html", "index.html", "text/html; charset=utf-8"},
        {"/main.js", "main.js", "text/javascript; charset=utf-8"},
        {"/worker.mjs", "worker.mjs", "text/javascript; charset=utf-8"},
        {"/module.wasm", "module.wasm", "application/wasm"},
        {"/style.css", "style.css", "text/css; charset=utf-8"},
        {"/picture.png", "picture.png", "image/png"},
        {"/data.json", "data.json", "application/json"},
        {"/blob.bin", "blob.bin", "application/octet-stream"},
        {"/with%20space.txt", "with space.txt", "text/plain; charset=utf-8"},
        {"/main.js?v=2#top", "main.js", "text/javascript; charset=utf-8"},
        {"/sub/inner.txt", "sub/inner.txt", "text/plain; charset=utf-8"},
        {"//main.js", "main.js", "text/javascript; charset=utf-8"},
        {"/link-in.js", "main.js", "text/javascript; charset=utf-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const std::string bytes = ReadFile(site.root / c.file);
        const Reply get = Get(port, c.target);
        EXPECT_EQ(get.status, 200);
        EXPECT_EQ(get.Header("Content-Type"), c.type);
        EXPECT_EQ(get.Header("Content-Length"), std::to_string(bytes.size()));
        EXPECT_EQ(get.body, bytes);
        // HEAD has to announce the same type and length as GET while sending no body.
        const Reply head = Get(port, c.target, "HEAD");
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.Header("Content-Type"), c.type);
        EXPECT_EQ(head.Header("Content-Length"), std::to_string(bytes.size()));
        EXPECT_EQ(head.body, "");
    }
}

// Each refusal is the same 404, whether the target is hidden, outside, malformed or absent, so the
// status does not tell these apart.
TEST(PreviewServer, ServesNothingOutsideTheFolderAndListsNoFolder) {
    const Site site;
    Server server({"--root", site.root.string(), "--port", "0"});
    const int port = server.Port();
    for (const char *target : {
             "/../outside/secret.txt",        // out by name
             "/%2e%2e/outside/secret.txt",    // out by escape
             "/sub/../../outside/secret.txt", // out through a folder
             "/sub/%2E%2E/%2E%2E/outside/secret.txt",
             "/link-out.txt",               // a link that leads out
             "/folder-out/secret.txt",      // through a folder link that leads out
             "/.hidden",                    // hidden
             "/sub/",                       // a folder without a page: no listing
             "/sub",                        // a folder
             "/folder-out/",                // a linked folder
             "/missing.js",                 // not there
             "/main.js%00.png",             // a NUL
             "/ma%zzin.js",                 // a broken escape
             "/.",                          // the folder itself
             "/%2F..%2Foutside/secret.txt", // a slash by escape
         }) {
        SCOPED_TRACE(target);
        const Reply r = Get(port, target);
        EXPECT_EQ(r.status, 404);
        // Several targets contain this word themselves, so a 404 page that repeated the requested
        // path would fail here as well as one that leaked the file.
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
        // A listing of sub would show this name.
        EXPECT_EQ(r.body.find("inner.txt"), std::string::npos);
    }
}

TEST(PreviewServer, AnswersGetAndHeadAloneAndRefusesWhatIsNotARequest) {
    const Site site;
    Server server({"--root", site.root.string(), "--port", "0"});
    const int port = server.Port();
    for (const char *method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE"}) {
        SCOPED_TRACE(method);
        const Reply r = Get(port, "/index.html", method);
        EXPECT_EQ(r.status, 405);
        EXPECT_EQ(r.Header("Allow"), "GET, HEAD");
    }
    // These requests are written out in full because Get can only build a well-formed one.
    struct Case {
        std::string request;
        int status;
    };
    // A malformed request line gets 400, while a well-formed one whose target is no path gets 404.
    // The POST body has to be read: closing a socket with unread bytes can reset the connection
    // and lose the reply. The 20000-byte header must exceed the server's limit.
    const Case cases[] = {
        {"GET /index.html\r\n\r\n", 400},                           // no version
        {"GET /index.html HTTP/2.0\r\n\r\n", 400},                  // another version
        {"GET  /index.html HTTP/1.1\r\n\r\n", 400},                 // two spaces
        {"GET http://example.invalid/ HTTP/1.1\r\n\r\n", 404},      // not a path
        {"GET /index.html HTTP/1.0\r\n\r\n", 200},                  // HTTP/1.0
        {"GET /index.html HTTP/1.1\n\n", 200},                      // bare line ends
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 405}, // a body, read and dropped
        {"GET / HTTP/1.1\r\nX-Long: " + std::string(20000, 'x') + "\r\n\r\n", 431},
    };
    for (const Case &c : cases) {
        // Cut short so that the long header does not flood the failure message.
        SCOPED_TRACE(c.request.substr(0, 60));
        EXPECT_EQ(Exchange(port, c.request).status, c.status);
    }
}

// The first connection shows that the server is up, so the refusal of the second cannot come from
// a server that is not running.
TEST(PreviewServer, ListensOn127001Alone) {
    const Site site;
    Server server({"--root", site.root.string(), "--port", "0"});
    const int port = server.Port();
    const int local = Connect("127.0.0.1", port);
    EXPECT_GE(local, 0);
    close(local);
    // Another loopback address reaches a server that listens on every address.
    const int other = Connect("127.0.0.2", port);
    EXPECT_LT(other, 0) << "it answers on 127.0.0.2 too";
    if (other >= 0)
        close(other);
}

// Eight silent connections are opened first, then sixteen clients ask at once. A server that took
// connections strictly in turn would wait out the idle ones and miss the time limit.
TEST(PreviewServer, AClientThatSendsNothingHoldsUpNoOther) {
    const Site site;
    Server server({"--root", site.root.string(), "--port", "0"});
    const int port = server.Port();
    std::vector<int> idle;
    idle.reserve(8);
    for (int i = 0; i < 8; ++i)
        idle.push_back(Connect("127.0.0.1", port));
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed; join makes the results visible here.
    std::vector<int> statuses(16, 0);
    for (size_t i = 0; i < statuses.size(); ++i)
        clients.emplace_back([&, i] { statuses[i] = Get(port, "/blob.bin").status; });
    for (std::thread &t : clients)
        t.join();
    for (const int s : statuses)
        EXPECT_EQ(s, 200);
    // Well inside the time an idle connection is waited for (10 s).
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
    // Held open until now, so that they were idle for the whole of the exchange.
    for (const int fd : idle)
        close(fd);
}

TEST(PreviewServer, SigintAndSigtermStopItWithSuccess) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const Site site;
        Server server({"--root", site.root.string(), "--port", "0"});
        const int port = server.Port();
        // An idle connection does not hold up the stop.
        const int idle = Connect("127.0.0.1", port);
        // A complete exchange proves that the server is running normally before the signal is
        // sent.
        EXPECT_EQ(Get(port, "/").status, 200);
        server.Signal(signal);
        // Zero means that it handled the signal and exited by itself: plain death by SIGINT would
        // give 130, by SIGTERM 143.
        EXPECT_EQ(server.Wait(5), 0) << server.Err();
        EXPECT_NE(server.Out().find("stopped"), std::string::npos);
        EXPECT_LT(Connect("127.0.0.1", port), 0) << "still listening";
        close(idle);
    }
}

// The test holds a port itself: binding port 0 lets the kernel choose a free one, and the
// listening socket stays open until the server has failed.
TEST(PreviewServer, APortInUseIsAClearError) {
    const Site site;
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    socklen_t size = sizeof address;
    // bind does not write the chosen port back into address, so it has to be asked for.
    getsockname(taken, reinterpret_cast<sockaddr *>(&address), &size);
    const std::string port = std::to_string(ntohs(address.sin_port));
    Server server({"--root", site.root.string(), "--port", port});
    EXPECT_EQ(server.Wait(10), 1);
    EXPECT_NE(server.Err().find("port " + port + " of 127.0.0.1 is in use"), std::string::npos);
    close(taken);
}

// Status 2 is for a command line that is wrong in itself, status 1 for a proper one whose folder
// cannot be served. Port 65536 is one past the highest, 65535.
TEST(PreviewServer, RefusesWhatItCannotServe) {
    const Site site;
    const TempDir empty;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *said;
    };
    const Case cases[] = {
        {{"--root", site.root.string(), "--port", "65536"}, 2, "--port"},
        {{"--root", site.root.string(), "--port", "-1"}, 2, "--port"},
        {{"--root", site.root.string(), "--port", "http"}, 2, "--port"},
        {{"--root", site.root.string(), "--port"}, 2, "--port needs a value"},
        {{"--root", site.root.string(), "extra"}, 2, "'extra'"},
        {{"--bind", "0.0.0.0"}, 2, "unknown option --bind"},
        {{"--root", (site.dir.Path() / "missing").string()}, 1, "no site folder at"},
        {{"--root", empty.Path().string()}, 1, "holds no index.html"},
        {{"--root", (site.root / "main.js").string()}, 1, "no site folder at"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        // If the server wrongly accepted the arguments it would go on running; Wait would then
        // return -1 and the destructor would end it.
        Server server(c.args);
        EXPECT_EQ(server.Wait(10), c.status);
        EXPECT_NE(server.Err().find(c.said), std::string::npos) << server.Err();
    }
}

TEST(PreviewServer, SaysItsVersion) {
    Server server({"--version"});
    EXPECT_EQ(server.Wait(10), 0);
    // Compares the whole output, so an extra line or a missing newline fails too.
    EXPECT_EQ(server.Out(), std::string("pdf417-preview ") + PDF417_VERSION + "\n");
}

} // namespace
