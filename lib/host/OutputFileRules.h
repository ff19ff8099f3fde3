#pragma once

#include <cstddef>
#include <string>

// The rules of OutputFile that hold on every platform (OutputFile.cpp), and
// what it asks of each platform's file (OutputFilePosix.cpp,
// OutputFileWindows.cpp).

// "label.png" with suffix ".unverified" and extension ".png", try 2:
// "label.png.unverified-2.png".
std::string BesideName(const std::string &path, const std::string &suffix, const std::string &extension, int attempt);
constexpr int kBesideAttempts = 100;
// Why no name beside name was free.
std::string BesideNamesTaken(const std::string &name, const std::string &suffix, const std::string &extension);

// The hidden name of a file on its way to its target:
// FOLDER.BASE.pdf417-tmp-PID- and six letters or digits (HiddenRandom()).
std::string HiddenPrefix(const std::string &folder, const std::string &base);
std::string HiddenRandom();
// The process id in a hidden name of exactly the tool's form; 0 for any
// other name.
long HiddenNameOwner(const std::string &name);
constexpr int kHiddenAttempts = 100;
// A leftover is swept only once it is this many seconds old: a live run holds
// its hidden name between two system calls.
constexpr double kLeftoverAge = 1;
// Each folder once a run, before the run's first file there: SweepFolder.
void SweepLeftoversOnce(const std::string &folder);

// Of the platform.
long CurrentProcessId();
// Removes the hidden files in the folder that runs of the tools left behind,
// and nothing else.
void SweepFolder(const std::string &folder);
// Every byte to a descriptor, through short writes and interruptions.
// Throws FileError naming name.
void WriteAll(int fd, const char *data, size_t size, const std::string &name);
