/*
 * Copies argv, then points into the finished copies, which no longer move.
 */
#include "CommandLine.h"

CommandLine::CommandLine(int argc, char **argv) : texts(argv, argv + argc) {
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
}
