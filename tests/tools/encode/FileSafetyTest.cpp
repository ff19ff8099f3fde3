// What the tool does to files when writing fails: it never removes or
// changes anything it did not make, and says why it failed.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <iostream>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// Plain text and no image, so a comparison of the bytes shows at once whether a target was
// touched.
constexpr const char *kOld = "the old label, to be kept\n";

// Asks for the effective user, the one the system checks when a device is made, a folder is
// mounted or a permission is tested.
bool IsRoot() { return geteuid() == 0; }

// The names in a folder, temporary files included.
std::set<std::string> Names(const fs::path &dir) {
    // A directory is listed in no fixed order; the set sorts the names, so two listings can be
    // compared directly. Names with a leading dot are included, which is how hidden temporary
    // files are noticed.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// A small tmpfs mounted on a folder of a temporary directory, unmounted at
// the end; Mounted() is false where the test may not mount one.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string &where) : path(where) {
        fs::create_directory(path);
        // The folder must exist before it can be a mount point. The size of 64k leaves room for 16
        // blocks of 4096 bytes, so filling it is quick. A failed mount is no error here, only a
        // false from Mounted().
        mounted = IsRoot() && mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
    }
    // Unmounts only what the constructor mounted. MNT_DETACH takes the mount out of the tree even
    // if something still has a file open on it.
    ~SmallFileSystem() {
        if (mounted)
            umount2(path.c_str(), MNT_DETACH);
    }
    // Must be checked before Fill(): without the mount, the path is an ordinary folder and the
    // filler would grow on the real disk.
    bool Mounted() const { return mounted; }

    // Fills it to the last block.
    void Fill() const {
        std::ofstream filler(path + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        // The stream turns false at the first write that fails, which ends the loop once no block
        // is left.
        while (filler.write(block.data(), block.size()))
            ;
    }

private:
    std::string path;
    bool mounted = false;
};

TEST(WriteFailures, LeaveWhatWasThereAndSayWhy) {
    // make builds the situation in a fresh folder; the loop then runs the tool on the path it
    // returns and compares the folder before and after.
    struct Row {
        const char *what;
        // Makes the target in dir; returns its path, or "" to skip with the note.
        std::function<std::string(const TempDir &, std::string &note)> make;
        std::vector<std::string> args; // before -o TARGET
        std::vector<std::string> fragments;
    };
    const std::vector<Row> rows = {
        {"a full device node",
         [](const TempDir &dir, std::string &note) {
             std::string node = dir / "full";
             // Character device 1,7 is what Linux provides as /dev/full: it can be opened, but
             // each write fails for lack of space. A node in the test's own folder leaves the
             // system's one alone if the tool were to replace its target.
             if (!IsRoot() || mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
                 note = "needs root to make a device node like /dev/full";
                 return std::string();
             }
             return node;
         },
         {"--format", "png"},
         {"cannot write", "full", "No space left on device"}},
        {"an existing file, the encode refused",
         [](const TempDir &dir, std::string &) {
             WriteFile(dir / "label.png", kOld);
             return dir / "label.png";
         },
         {"--param", "errorCorrectionLevel:bytes=9"},
         {"status 16"}},
        {"a symlink, the encode refused",
         [](const TempDir &dir, std::string &) {
             WriteFile(dir / "label.png", kOld);
             // The link holds a relative name, which is resolved from the folder the link is in.
             fs::create_symlink("label.png", dir / "link.png");
             return dir / "link.png";
         },
         {"--param", "errorCorrectionLevel:bytes=9"},
         {"status 16"}},
        {"an existing file on a full file system",
         [](const TempDir &dir, std::string &note) {
             // Static, because the mount must outlast this call: the tool runs after make has
             // returned, and a local object would have unmounted the file system by then.
             static std::unique_ptr<SmallFileSystem> small;
             small = std::make_unique<SmallFileSystem>(dir / "small");
             if (!small->Mounted()) {
                 note = "needs root to mount a small tmpfs";
                 return std::string();
             }
             WriteFile(dir / "small/label.svg", kOld);
             // Only after the old label is written, since a full file system would have no room
             // for it.
             small->Fill();
             return dir / "small/label.svg";
         },
         {"--ecc", "5"},
         {"cannot write", "label.svg", "No space left on device"}},
        {"a folder that is not writable",
         [](const TempDir &dir, std::string &note) {
             // Permission bits do not stop root, so the write would succeed and the row would
             // prove nothing.
             if (IsRoot()) {
                 note = "root writes into any folder";
                 return std::string();
             }
             fs::create_directory(dir / "locked");
             WriteFile(dir / "locked/label.png", kOld);
             // Last of the three steps, because the label could not be created in a folder without
             // write permission. Reading and entering stay allowed, so the test can still list the
             // folder and compare the label.
             fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return dir / "locked/label.png";
         },
         {},
         {"cannot write", "label.png", "Permission denied"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const TempDir dir;
        std::string note;
        const std::string target = row.make(dir, note);
        // A row that cannot be set up is noted and passed over. Skipping through gtest would mark
        // the whole test as skipped, although the other rows do run.
        if (target.empty()) {
            std::cout << "[  NOTE    ] skipped \"" << row.what << "\": " << note << "\n";
            continue;
        }
        const fs::path folder = fs::path(target).parent_path();
        // Taken after make, so the listing holds the label, the link or the filler but nothing
        // from the tool.
        const std::set<std::string> before = Names(folder);
        // Decided before the run. If the tool put a regular file in the device's place, asking
        // afterwards would choose the wrong branch and hide it.
        const bool device = fs::is_character_file(target);
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"A message of some length, 0123456789", "-o", target});
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 1);
        for (const std::string &f : row.fragments)
            EXPECT_NE(r.err.find(f), std::string::npos) << "missing \"" << f << "\" in:\n" << r.err;
        if (device) {
            EXPECT_TRUE(fs::is_character_file(target)) << "the device node is gone";
        } else {
            // For the symlink row this reads through the link, so it checks the file behind it.
            EXPECT_EQ(ReadFile(target), kOld);
            if (fs::is_symlink(folder / "link.png")) {
                EXPECT_EQ(fs::read_symlink(folder / "link.png"), "label.png");
            }
        }
        // Equality works both ways: it catches a temporary file left behind as well as a name that
        // has gone.
        EXPECT_EQ(Names(folder), before) << "a temporary file was left behind";
        // Gives write permission back to the locked folder, without which its content could not be
        // deleted with the temporary directory.
        fs::permissions(folder, fs::perms::owner_all);
    }
}

// Link and file are in different folders here. The link must still be a link, the new image must
// be in the real file, and no temporary file may remain beside that file.
TEST(WriteFailures, ASymlinkIsFollowedAndStays) {
    const TempDir dir;
    fs::create_directory(dir / "real");
    WriteFile(dir / "real/label.pbm", kOld);
    fs::create_symlink("real/label.pbm", dir / "link.pbm");
    const RunResult r = RunTool({"ABC", "-o", dir / "link.pbm"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.pbm"));
    EXPECT_EQ(Decode(ParsePbm(ReadFile(dir / "real/label.pbm")).bitmap).bytes, "ABC");
    EXPECT_EQ(Names(dir / "real"), std::set<std::string>{"label.pbm"});
}

TEST(WriteFailures, AFifoIsWrittenInPlaceAndStays) {
    const TempDir dir;
    const std::string fifo = dir / "label.pbm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that is there before the tool opens the FIFO; a small image
    // fits the pipe's buffer, so nothing waits.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Opening with O_NONBLOCK returns at once although there is no writer yet. With the read end
    // open, the tool's own open for writing does not wait either.
    ASSERT_GE(reader, 0);
    RunLimits limits;
    // A tool that waited on the FIFO would otherwise hang the whole test run.
    limits.timeoutSeconds = 10;
    const RunResult r = RunToolLimited({"ABC", "-o", fifo}, {}, limits);
    std::string bytes;
    char buffer[4096];
    // Once the tool has ended there is no writer left, so read gives the buffered bytes and then
    // 0. The reader must stay open until here, because a pipe's content is lost when its last end
    // closes.
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    close(reader);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Decode(ParsePbm(bytes).bitmap).bytes, "ABC");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"label.pbm"});
}

TEST(WriteFailures, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    const TempDir dir;
    WriteFile(dir / "kept.png", kOld);
    // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a tool
    // that simply made a new file would be noticed.
    fs::permissions(dir / "kept.png", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(RunTool({"ABC", "-o", dir / "kept.png"}).exitCode, 0);
    EXPECT_EQ(fs::status(dir / "kept.png").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // The mask can only be read by setting another, so the second call puts the old one back.
    const mode_t mask = umask(022);
    umask(mask);
    ASSERT_EQ(RunTool({"ABC", "-o", dir / "new.png"}).exitCode, 0);
    // New files start from 0666 less the masked bits: a mask of 022 gives 0644.
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "new.png").permissions()), 0666 & ~mask);
}

TEST(PngLimits, AreCheckedBeforeEncodingInTheToolsOwnWords) {
    const TempDir dir;
    WriteFile(dir / "wide.png", kOld);
    // 3400 inches at 300 pixels per inch make 1020000 pixels, above libpng's default limit of
    // 1000000. The message must state the size and a way out, and must not be the library's own
    // error.
    const RunResult r = RunTool({"ABC", "--width", "3400", "-o", dir / "wide.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("1020000 pixels wide"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("PBM or SVG"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("libpng"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "wide.png"), kOld);
}

// /dev/zero has no end, so a tool that read all its input before checking the size would run into
// the time or memory limit.
TEST(BoundedInput, EndlessInputStopsAtTheLimitInBoundedMemory) {
    RunLimits limits;
    limits.timeoutSeconds = 10;
    if (AddressLimitsWork())
        limits.addressSpace = size_t{512} << 20;
    for (const char *source : {"file", "standard input"}) {
        SCOPED_TRACE(source);
        const TempDir dir;
        std::vector<std::string> args = {"-o", dir / "z.png"};
        // Wrapped in a std::string so that the text is compared and not the pointers.
        if (std::string(source) == "file") {
            args.insert(args.end(), {"-i", "/dev/zero"});
        } else {
            args.insert(args.end(), {"-i", "-"});
            // The limits are shared by both passes and this setting stays, so the standard-input
            // pass has to come last.
            limits.stdinPath = "/dev/zero";
        }
        const RunResult r = RunToolLimited(args, {}, limits);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // No --ecc is given, so the message names level 2 by itself. That level uses 8 correction
        // codewords against 2 at level 0; the 6 extra would hold two letters each, which takes the
        // 1848 letters of level 0 down to 1836.
        EXPECT_NE(r.err.find("input is larger than 2048 bytes; at --ecc 2 one symbol holds up to 1836 bytes of "
                             "upper-case text or digits, or up to 1101 bytes of other data"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir / "z.png"));
    }
}

TEST(BoundedInput, TheLimitIsALittleAboveTheLargestSymbol) {
    const TempDir dir;
    // 1848 letters fill the largest symbol; one more needs 929 codewords.
    WriteFile(dir / "max.txt", std::string(1848, 'A'));
    const RunResult max = RunTool({"-i", dir / "max.txt", "--ecc", "0", "-o", dir / "max.pbm", "--verify"});
    EXPECT_EQ(max.exitCode, 0) << max.err;
    // 1849 bytes are still within the input limit of 2048, so the message reaches the plug-in, and
    // the refusal is a status.
    WriteFile(dir / "over.txt", std::string(1849, 'A'));
    const RunResult over = RunTool({"-i", dir / "over.txt", "--ecc", "0", "-o", dir / "over.pbm"});
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_NE(over.err.find("status 9"), std::string::npos) << over.err;
    // One byte above the input limit: now the tool's own message is expected and no status.
    WriteFile(dir / "far.txt", std::string(2049, 'A'));
    const RunResult far = RunTool({"-i", dir / "far.txt", "-o", dir / "far.pbm"});
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_NE(far.err.find("input is larger than 2048 bytes"), std::string::npos) << far.err;
}

} // namespace

namespace {

// A good image is written first; then runs that shave the bars and verify the raw image are made
// to fail on the same target. The target must keep its bytes while each failed image gets a name
// of its own.
TEST(VerifyFailures, NeverTakeTheTargetsPlaceAndKeepTheFailedImageBeside) {
    const TempDir dir;
    const std::string target = dir / "label.png";
    ASSERT_EQ(RunTool({"ABC", "-o", target}).exitCode, 0);
    const std::string good = ReadFile(target);

    // Two failures in a row: the second failed image does not replace the first.
    for (const char *kept : {"label.png.unverified.png", "label.png.unverified-2.png"}) {
        SCOPED_TRACE(kept);
        const RunResult r = RunTool({"XYZ", "--xshave", "1", "--verify=raw", "-o", target});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("verify failed for " + target), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(target + " is left as it was"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(dir / kept), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(target), good);
        ASSERT_TRUE(fs::exists(dir / kept));
        // The image that failed is there to look at: the shaved symbol of XYZ.
        const RunResult drawn = RunTool({"XYZ", "--xshave", "1", "--format", "png", "-o", "-"});
        // Drawn again without --verify, so the run succeeds and sends the same image to standard
        // output. The format has to be given, as "-" has no extension to tell it.
        EXPECT_EQ(ReadFile(dir / kept), drawn.out);
    }
    EXPECT_EQ(Names(dir.Path()),
              (std::set<std::string>{"label.png", "label.png.unverified.png", "label.png.unverified-2.png"}));

    // A target that did not exist is not made.
    const RunResult fresh = RunTool({"XYZ", "--xshave", "1", "--verify=raw", "-o", dir / "new.pbm"});
    EXPECT_EQ(fresh.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "new.pbm"));
    // The extension is repeated at the end of the name, so the kept image can still be opened by
    // its type.
    EXPECT_TRUE(fs::exists(dir / "new.pbm.unverified.pbm"));
}

// The first run writes both images; the second repeats it with options that make verification
// fail, on two jobs at once. A failure on one line must not stop the other, so both failed images
// are expected.
TEST(VerifyFailures, InABatchEachLineKeepsItsFileApart) {
    const TempDir dir;
    WriteFile(dir / "labels.txt", "first\nsecond\n");
    const std::vector<std::string> args = {"--batch", dir / "labels.txt", "--output-pattern", dir / "l-%d.pbm", "-j",
                                           "2"};
    ASSERT_EQ(RunTool(args).exitCode, 0);
    const std::string good = ReadFile(dir / "l-1.pbm");
    std::vector<std::string> failing = args;
    failing.insert(failing.end(), {"--xshave", "1", "--verify=raw"});
    const RunResult r = RunTool(failing);
    EXPECT_EQ(r.exitCode, 1);
    // The summary counts messages, and one failure is enough for exit code 1.
    EXPECT_NE(r.err.find("0 of 2 messages written, 2 failed"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "l-1.pbm"), good);
    EXPECT_TRUE(fs::exists(dir / "l-1.pbm.unverified.pbm"));
    EXPECT_TRUE(fs::exists(dir / "l-2.pbm.unverified.pbm"));
}

// The image and the simulated print alike.
TEST(WriteFailures, AReadOnlyFileIsReplacedOnlyWhenForced) {
    struct Row {
        const char *what;
        std::vector<std::string> args;
        bool symbol; // the target holds the symbol itself, not its print
    };
    const TempDir dir;
    const std::string target = dir / "locked.png", symbol = dir / "symbol.png";
    const Row rows[] = {
        {"-o", {"ABC", "-o", target}, true},
        {"--print-model", {"ABC", "-o", symbol, "--print-model", target}, false},
    };
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Written while the file is new and writable; the read-only mode follows.
        WriteFile(target, kOld);
        fs::permissions(target, readOnly);
        const RunResult refused = RunTool(row.args);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("it is read-only, so it is left as it was (--force replaces it)"), std::string::npos)
            << refused.err;
        EXPECT_EQ(ReadFile(target), kOld);
        // In the --print-model row the symbol has a free, writable name, yet it must not appear
        // either: a refused print stops the run before any file is made.
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"locked.png"});

        std::vector<std::string> force = row.args;
        force.push_back("--force");
        const RunResult forced = RunTool(force);
        EXPECT_EQ(forced.exitCode, 0) << forced.err;
        if (row.symbol)
            EXPECT_EQ(Decode(ParsePng(ReadFile(target)).bitmap).bytes, "ABC");
        else
            EXPECT_EQ(ReadFile(target).substr(0, 8), "\x89PNG\r\n\x1a\n");
        // Force replaces the content but not the mode, so the file is read-only again afterwards.
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, readOnly);
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        // The rows share one folder, so both files go before the next row begins. Removing the
        // symbol in the -o row, where it does not exist, is no error.
        fs::remove(target);
        fs::remove(symbol);
    }
}

TEST(BoundedInput, AByteOrderMarkIsNoPartOfTheMessage) {
    const TempDir dir;
    // A hexadecimal escape takes in all the hex digits that follow it. The texts here begin with
    // H, O and T, which are none; a message starting with a letter from A to F would be swallowed
    // by the escape.
    WriteFile(dir / "bom.txt", "\xEF\xBB\xBFHello");
    const RunResult file = RunTool({"-i", dir / "bom.txt", "-o", "-"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(Decode(ParsePbm(file.out).bitmap).bytes, "Hello");
    // The mark is dropped but not in silence: the user is told on standard error.
    EXPECT_NE(file.err.find("begins with a UTF-8 byte-order mark"), std::string::npos) << file.err;

    const RunResult piped = RunTool({"-i", "-", "-o", "-"}, "\xEF\xBB\xBFHello");
    // Standard input must be treated as the file was, so both images are the same.
    EXPECT_EQ(piped.out, file.out);

    WriteFile(dir / "bom-batch.txt", "\xEF\xBB\xBFOne\n\xEF\xBB\xBFTwo\n");
    const RunResult batch = RunTool({"--batch", dir / "bom-batch.txt", "--output-pattern", dir / "b-%d.pbm"});
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(Decode(ParsePbm(ReadFile(dir / "b-1.pbm")).bitmap).bytes, "One");
    // Only the file's start is a mark; later lines keep their bytes.
    EXPECT_EQ(Decode(ParsePbm(ReadFile(dir / "b-2.pbm")).bitmap).bytes, "\xEF\xBB\xBFTwo");

    // A message given as an argument is taken as it is.
    const RunResult argument = RunTool({"\xEF\xBB\xBFHello", "-o", "-"});
    EXPECT_EQ(Decode(ParsePbm(argument.out).bitmap).bytes, "\xEF\xBB\xBFHello");
}

// A process id that no process has now: a child's, once it is reaped.
pid_t EndedProcess() {
    // The child leaves through _exit, which skips the exit handlers and stream buffers it has
    // inherited from the test program.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    // Until it is waited for, an ended child remains as a zombie and its id still counts as a
    // process.
    waitpid(pid, nullptr, 0);
    return pid;
}

// Builds the temporary name under which a killed run would leave its file: label.png, 4242 and
// Ab3xYz give .label.png.pdf417-tmp-4242-Ab3xYz.
std::string Hidden(const std::string &target, pid_t pid, const std::string &letters) {
    return "." + target + ".pdf417-tmp-" + std::to_string(pid) + "-" + letters;
}

// What a killed run left is swept by the next run that writes into the
// folder; anything else, however like it, is kept.
TEST(Leftovers, OnlyTheToolsOwnAreSweptByALaterRun) {
    const TempDir dir;
    const pid_t ended = EndedProcess();
    // The second name belongs to another target than the one written below, so the sweep has to
    // cover the folder and not just the tool's own target.
    const std::vector<std::string> swept = {Hidden("label.png", ended, "Ab3xYz"), Hidden("other.svg", ended, "000000")};
    for (const std::string &name : swept)
        WriteFile(dir / name, kOld);
    struct Kept {
        const char *what;
        std::string name;
        std::function<void(const std::string &path)> make; // makes it at path
    };
    const auto plain = [](const std::string &path) { WriteFile(path, kOld); };
    // Each entry differs from a true leftover in one respect, such as a live process, a wrong
    // name, a wrong file type or a second link. A looser test in the tool would remove one of
    // them.
    std::vector<Kept> kept = {
        {"a running process's", Hidden("label.png", getpid(), "Ab3xYz"), plain},
        {"five letters", Hidden("label.png", ended, "Ab3xY"), plain},
        {"seven letters", Hidden("label.png", ended, "Ab3xYzQ"), plain},
        {"a letter out of place", Hidden("label.png", ended, "Ab3x_z"), plain},
        {"no leading dot", Hidden("label.png", ended, "Ab3xYz").substr(1), plain},
        {"no target name", ".pdf417-tmp-" + std::to_string(ended) + "-Ab3xYz", plain},
        {"another tag", ".label.png.pdf417-tmq-" + std::to_string(ended) + "-Ab3xYz", plain},
        {"a user's own hidden file", ".label.png.Ab3xYz", plain},
        {"a symlink", Hidden("link.png", ended, "Ab3xYz"),
         [&](const std::string &path) {
             WriteFile(dir / "pointed-at.png", kOld);
             fs::create_symlink(dir / "pointed-at.png", path);
         }},
        {"a folder", Hidden("folder.png", ended, "Ab3xYz"),
         [](const std::string &path) { fs::create_directory(path); }},
        {"a file with a second link", Hidden("linked.png", ended, "Ab3xYz"),
         [&](const std::string &path) {
             // Two names for one file mean that somebody else may be using its content.
             WriteFile(path, kOld);
             fs::create_hard_link(path, dir / "second-link.png");
         }},
    };
    // Giving a file to another user needs root, so this case is added only then.
    if (IsRoot())
        kept.push_back({"another user's", Hidden("theirs.png", ended, "Ab3xYz"), [](const std::string &path) {
                            WriteFile(path, kOld);
                            if (chown(path.c_str(), 65534, 65534) != 0)
                                throw std::runtime_error("chown failed");
                        }});
    for (const Kept &k : kept)
        k.make(dir / k.name);

    // Too fresh to be taken for a leftover: a run may be between two calls.
    ASSERT_EQ(RunTool({"ABC", "-o", dir / "label.png"}).exitCode, 0);
    for (const std::string &name : swept)
        EXPECT_TRUE(fs::exists(dir / name)) << name << " swept while fresh";
    // Listed after the first run, so label.png is already among the names.
    const std::set<std::string> before = Names(dir.Path());

    // The first run had to keep the two files for being fresh; after a little more than a second
    // the next one must take them.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(RunTool({"ABC", "-o", dir / "label.png"}).exitCode, 0);
    for (const std::string &name : swept)
        EXPECT_FALSE(fs::exists(dir / name)) << name << " is still there";
    // symlink_status looks at the link itself, so the check does not depend on the file it points
    // to.
    for (const Kept &k : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / k.name))) << k.what << ": " << k.name << " was removed";
    std::set<std::string> expected = before;
    for (const std::string &name : swept)
        expected.erase(name);
    // Comparing the whole folder also catches a new leftover from the run itself or a loss that no
    // row names.
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_EQ(ReadFile(dir / "pointed-at.png"), kOld);

    // pdf417-grade sweeps as well.
    WriteFile(dir / swept[0], kOld);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The last argument starts pdf417-grade in place of the encoder. It writes its map into the
    // same folder, which is what gives it cause to sweep there.
    const RunResult graded = RunToolLimited({dir / "label.png", "--map", dir / "map.png"}, {}, RunLimits{},
                                            PDF417_GRADE_PATH);
    EXPECT_EQ(graded.exitCode, 0) << graded.err;
    EXPECT_FALSE(fs::exists(dir / swept[0]));
}

// On a read-only file system no flag can help: the tools say what it is.
TEST(WriteFailures, AReadOnlyFileSystemIsNamedAsSuch) {
    // unshare -rm starts a command as root of a new user namespace with mounts of its own, so no
    // real root is needed. A trial run shows whether the system permits it.
    if (std::system("unshare -rm true 2>/dev/null") != 0) {
        std::cout << "[  NOTE    ] skipped: needs unshare to mount a read-only file system\n";
        return;
    }
    const TempDir dir;
    fs::create_directory(dir / "ro");
    const std::string ro = ShellQuoted(dir / "ro");
    // The order is fixed: the label has to be written while the file system is still writable.
    // Each step runs only if the one before succeeded.
    const std::string prepare = "mount -t tmpfs none " + ro + " && echo old > " + ro +
                                "/label.png && mount -o remount,ro " + ro;
    struct Row {
        const char *what;
        std::string command;
    };
    const std::string grade = testsupport::EmulatorPrefix() + ShellQuoted(PDF417_GRADE_PATH);
    const Row rows[] = {
        {"pdf417-encode, an existing file", ShellToolCommand() + " ABC -o " + ro + "/label.png"},
        {"pdf417-encode --force", ShellToolCommand() + " ABC --force -o " + ro + "/label.png"},
        {"pdf417-encode, a new file", ShellToolCommand() + " ABC -o " + ro + "/new.png"},
        {"pdf417-encode --print-model --force", ShellToolCommand() + " ABC -o " +
                                                    ShellQuoted(dir / "print-symbol.png") + " --force --print-model " +
                                                    ro + "/label.png"},
        {"pdf417-grade --map", grade + " " + ShellQuoted(dir / "symbol.png") + " --map " + ro + "/label.png"},
    };
    // Made outside the read-only folder, as input for the pdf417-grade row.
    ASSERT_EQ(RunTool({"ABC", "-o", dir / "symbol.png"}).exitCode, 0);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The mount lives in the namespace and ends with it, so each row starts afresh and nothing
        // has to be unmounted. The redirections stand outside the inner quotes, so the outer shell
        // writes err.txt into the normal folder.
        const std::string command = "unshare -rm sh -c " + ShellQuoted(prepare + " && exec " + row.command) +
                                    " > /dev/null 2> " + ShellQuoted(dir / "err.txt");
        const int status = std::system(command.c_str());
        const std::string err = ReadFile(dir / "err.txt");
        // system returns a wait status and not the exit code, so it is taken apart first; a tool
        // killed by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << err;
        EXPECT_NE(err.find("Read-only file system"), std::string::npos) << err;
        // This holds for the rows that pass --force themselves too: the message must neither
        // suggest nor repeat it.
        EXPECT_EQ(err.find("--force"), std::string::npos) << err;
    }
}

} // namespace
