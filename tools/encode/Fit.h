#pragma once

#include <string>

#include "Options.h"

// pdf417-encode --fit: the layout of the message that grades best in the
// field on the printer, written to -o, with the ranked table, the records
// that draw it and, with --fit-json, every layout graded.  Returns the exit
// status: 1 when the field holds no layout, the best grades below C over the
// printer's gains (its image kept beside the target), or a file fails.
int RunFit(const Options &options, const std::string &message);
