#pragma once

// Runs a program as a child process and waits for it at most a given time, so
// that a test of something that could hang fails instead of stalling.  The
// child's output goes where the test's goes.

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "support/BesideThisProgram.h"
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Emulator.h"
extern char **environ;
#endif

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct ChildResult {
    bool timedOut = false;
    int exitCode = -1; // on Linux 128 + signal for a child killed by one
};

#if defined(_WIN32)
inline ChildResult RunChild(const std::vector<std::string> &args, std::chrono::seconds timeout) {
    // The arguments here never hold quotes or backslashes before a quote.
    std::string line;
    for (const std::string &a : args)
        line += (line.empty() ? "\"" : " \"") + a + "\"";
    const std::string program = BesideThisProgram(args.at(0));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("CreateProcessA(" + program + ") failed, error " + std::to_string(GetLastError()));
    CloseHandle(process.hThread);
    ChildResult result;
    const DWORD ms = static_cast<DWORD>(std::chrono::milliseconds(timeout).count());
    if (WaitForSingleObject(process.hProcess, ms) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        result.timedOut = true;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    result.exitCode = static_cast<int>(code);
    return result;
}
#else
inline ChildResult RunChild(const std::vector<std::string> &args, std::chrono::seconds timeout) {
    const ExecCommand command(args.at(0), {args.begin() + 1, args.end()});
    pid_t pid = 0;
    if (posix_spawn(&pid, command.Program().c_str(), nullptr, nullptr, command.Argv(), environ) != 0)
        throw std::runtime_error("posix_spawn(" + command.Program() + ") failed");
    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            throw std::runtime_error("waitpid failed");
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    return result;
}
#endif

} // namespace testsupport
