#pragma once

// A cross build's test programs run under an emulator (qemu-user); a child a
// test starts needs it as well, since the kernel may not start foreign
// programs by itself (no binfmt_misc in a container).  PDF417_TEST_EMULATOR
// names it in such a build only.

#include <string>
#include <vector>

namespace testsupport {

// The command line that runs args[0] with the rest as its arguments here.
inline std::vector<std::string> Emulated(std::vector<std::string> args) {
#if defined(PDF417_TEST_EMULATOR)
    args.insert(args.begin(), PDF417_TEST_EMULATOR);
#endif
    return args;
}

// The same for a shell command line: what goes before the program's quoted
// path, "" in a native build.
inline std::string EmulatorPrefix() {
#if defined(PDF417_TEST_EMULATOR)
    return std::string("'") + PDF417_TEST_EMULATOR + "' ";
#else
    return {};
#endif
}

// A program's emulated command line and the argv that points into it, made
// before a fork so that the child only execs.
class ExecCommand {
public:
    ExecCommand(const std::string &program, const std::vector<std::string> &args) {
        std::vector<std::string> command{program};
        command.insert(command.end(), args.begin(), args.end());
        words = Emulated(std::move(command));
        argv.reserve(words.size() + 1);
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    ExecCommand(const ExecCommand &) = delete; // argv points into words
    ExecCommand &operator=(const ExecCommand &) = delete;

    const std::string &Program() const { return words.front(); }
    char *const *Argv() const { return argv.data(); }

private:
    std::vector<std::string> words;
    std::vector<char *> argv;
};

} // namespace testsupport
