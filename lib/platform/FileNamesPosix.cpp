/*
 * Hands the name's bytes to fopen as they are.
 */
#include "FileNames.h"

std::FILE *OpenFile(const std::string &name, const char *mode) { return std::fopen(name.c_str(), mode); }
