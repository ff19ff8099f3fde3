// A batch stopped from outside: whatever stops it, no partial file is left,
// and every image it says it placed is complete.

#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// Starts the encoder on a batch far longer than it can finish, waits until some images are in the
// folder, signals it, and inspects what is left. Running owns the child process, Look sorts the
// folder into placed images and hidden names, and ExpectComplete decodes images against the number
// in their file names. That works because MakeBatch writes "label n" on line n and the output
// pattern numbers the images alike. The last test kills repeated runs over a finished folder
// instead, then checks that one more run clears it.
constexpr int kLines = 200000;
// Enough images to show that the batch is well under way, with almost all of the 200000 lines
// still to come when the signal arrives.
constexpr size_t kPlacedBeforeTheSignal = 40;

// The tool in a process of its own, standard error to a file.
class Running {
public:
    // The command is built before the fork, so the child has only to redirect its streams and call
    // execv.
    Running(const std::vector<std::string> &args, bool namedTemporaries, const std::string &errPath) {
        const testsupport::ExecCommand command(PDF417_ENCODE_PATH, args);
        pid = fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = open("/dev/null", O_RDWR);
            // Exits with 127 if a redirection fails, so a broken setup shows up as a wrong exit
            // code in Wait and not as an exception in a second copy of the test program.
            if (err < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0)
                _exit(127);
            // Set after the fork, so it reaches the tool through execv but leaves the test
            // program's own environment alone.
            if (namedTemporaries)
                setenv("PDF417_ENCODE_NO_TMPFILE", "1", 1);
            execv(command.Program().c_str(), command.Argv());
            // Reached only when execv fails. _exit skips the exit handlers and stream buffers
            // copied from the test program, which exit would run and flush a second time.
            _exit(127);
        }
    }
    // Covers a failed ASSERT and a timeout in Wait. Tests declare the TempDir before the Running,
    // so the child is gone before its folder is removed.
    ~Running() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // The exit code, 128 + the signal for a death by signal; -1 on timeout.
    int Wait(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        // With WNOHANG, waitpid gives 0 as long as the child runs, so this polls every 5 ms and
        // can give up at the deadline. A timeout leaves reaped false, and the destructor then
        // kills the child.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reaped = true;
        // A tool that catches SIGINT and exits with 130 and one that dies of it both give 130, as
        // in a shell; SIGKILL gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Call it before Wait has returned an exit code: after that the pid is free for the system to
    // give to another process.
    void Signal(int sig) const { kill(pid, sig); }

private:
    pid_t pid = -1;
    bool reaped = false;
};

// images holds full paths, ready to be read; hidden holds bare names, used for counts and
// messages.
struct Folder {
    std::vector<std::string> images;
    std::vector<std::string> hidden;
};

Folder Look(const fs::path &dir) {
    Folder f;
    for (const auto &entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind('.', 0) == 0)
            f.hidden.push_back(name);
        else if (name.rfind("i-", 0) == 0)
            f.images.push_back(entry.path().string());
    }
    return f;
}

// Lists the folder afresh every 2 ms, and returns false if the count is not reached in time.
bool WaitForImages(const fs::path &dir, size_t count, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Look(dir).images.size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void ExpectComplete(const std::vector<std::string> &images) {
    for (const std::string &path : images) {
        const Decoded d = Decode(ParsePng(ReadFile(path)).bitmap);
        EXPECT_TRUE(d.found) << path;
        // Takes the last "i-", since the folder's own path might contain one too. The six digits
        // 000042 become 42, so the image must read "label 42".
        const std::string number = path.substr(path.rfind("i-") + 2, 6);
        EXPECT_EQ(d.bytes, "label " + std::to_string(std::stoi(number))) << path;
    }
}

std::string MakeBatch(const TempDir &labels) {
    std::string text;
    for (int i = 1; i <= kLines; ++i)
        text += "label " + std::to_string(i) + "\n";
    WriteFile(labels / "l.txt", text);
    return labels / "l.txt";
}

// name is the text looked for in the tool's message. It is separate from what because two rows can
// share a signal and differ in their temporaries.
struct Stop {
    const char *what;
    const char *name;
    int signal;
    bool namedTemporaries;
    int exitCode;
};

TEST(Interrupted, ABatchSaysWhatItPlacedAndLeavesNoPartialFile) {
    const TempDir labels;
    const std::string batch = MakeBatch(labels);
    const Stop rows[] = {
        {"SIGINT", "SIGINT", SIGINT, false, 130},
        {"SIGTERM", "SIGTERM", SIGTERM, false, 143},
        {"SIGHUP", "SIGHUP", SIGHUP, false, 129},
        {"SIGINT, named temporaries", "SIGINT", SIGINT, true, 130},
        {"SIGTERM, named temporaries", "SIGTERM", SIGTERM, true, 143},
    };
    for (const Stop &row : rows) {
        SCOPED_TRACE(row.what);
        const TempDir dir;
        // Standard error goes to the other folder, so the one under inspection holds the tool's
        // output alone.
        const std::string err = labels / "err.txt";
        Running tool({"--batch", batch, "--output-pattern", dir / "i-%06d.png"}, row.namedTemporaries, err);
        ASSERT_TRUE(WaitForImages(dir.Path(), kPlacedBeforeTheSignal, 60));
        tool.Signal(row.signal);
        EXPECT_EQ(tool.Wait(60), row.exitCode);
        const std::string said = ReadFile(err);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            said, m, std::regex(std::string("interrupted by ") + row.name + ": ([0-9]+) images placed, each complete")))
            << said;
        const Folder after = Look(dir.Path());
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(after.hidden.empty()) << after.hidden.size() << " hidden files, e.g. " << after.hidden.front();
        // The number in the message must equal the files found: an image placed but not counted
        // fails as much as one counted but not placed.
        EXPECT_EQ(after.images.size(), std::stoul(m[1]));
        ExpectComplete(after.images);
    }
}

TEST(Interrupted, EvenAKilledBatchLeavesNoPartialFile) {
    const TempDir labels;
    const std::string batch = MakeBatch(labels);
    const TempDir dir;
    Running tool({"--batch", batch, "--output-pattern", dir / "i-%06d.png"}, false, labels / "err.txt");
    ASSERT_TRUE(WaitForImages(dir.Path(), kPlacedBeforeTheSignal, 60));
    // SIGKILL can't be caught, so no cleanup of the tool's runs, and the folder must be free of
    // hidden names without it.
    tool.Signal(SIGKILL);
    EXPECT_EQ(tool.Wait(60), 128 + SIGKILL);
    const Folder after = Look(dir.Path());
    EXPECT_TRUE(after.hidden.empty()) << after.hidden.size() << " hidden files";
    ExpectComplete(after.images);
}

// Killed outright while it replaces files, again and again, a batch may leave
// a hidden name behind each time; each later run in the folder sweeps what
// the runs before it left, and the images stay whole.
TEST(Interrupted, WhatKilledRunsLeaveALaterRunSweeps) {
    constexpr int kReplaceLines = 6000;
    constexpr int kKills = 30;
    const TempDir labels;
    std::string text;
    for (int i = 1; i <= kReplaceLines; ++i)
        text += "label " + std::to_string(i) + "\n";
    WriteFile(labels / "l.txt", text);
    const TempDir dir;
    const std::vector<std::string> args = {"--batch", labels / "l.txt", "--output-pattern", dir / "i-%06d.png"};
    {
        // Runs to its end, so all 6000 images exist and each run after it replaces files and does
        // not create them.
        Running first(args, false, labels / "err.txt");
        ASSERT_EQ(first.Wait(120), 0) << ReadFile(labels / "err.txt");
    }
    // A fixed seed repeats the same delays of 5 to 64 ms on each run of the test, though where a
    // kill lands still varies with the machine.
    std::mt19937 random(20261231);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Named temporaries every third run: they too are the tool's hidden names.
        Running tool(args, kill % 3 == 2, labels / "err.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        tool.Signal(SIGKILL);
        const int code = tool.Wait(60);
        ASSERT_TRUE(code == 128 + SIGKILL || code == 0) << code; // a fast machine may finish first
    }
    // Printed and not checked, because the number of leftovers depends on timing and may be none.
    std::cout << "[  NOTE    ] " << Look(dir.Path()).hidden.size() << " hidden names left by " << kKills << " kills\n";
    // Leftovers are swept once they are a second old.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // A single line is enough: the run replaces image 1 and has the whole folder to sweep.
    WriteFile(labels / "one.txt", "label 1\n");
    Running last({"--batch", labels / "one.txt", "--output-pattern", dir / "i-%06d.png"}, false, labels / "err.txt");
    ASSERT_EQ(last.Wait(60), 0);
    const std::vector<std::string> after = Look(dir.Path()).hidden;
    EXPECT_TRUE(after.empty()) << after.size() << " left, e.g. " << after.front();
    const std::vector<std::string> images = Look(dir.Path()).images;
    // The sweep must remove hidden names only, so the count is still that of the first run.
    EXPECT_EQ(images.size(), static_cast<size_t>(kReplaceLines));
    std::vector<std::string> sample;
    // Each file must parse as a PNG, but only one in 60, 100 in all, is also decoded, which keeps
    // the test's time down.
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_NO_THROW(ParsePng(ReadFile(images[i]))) << images[i];
        if (i % 60 == 0)
            sample.push_back(images[i]);
    }
    ExpectComplete(sample);
}

} // namespace
