#pragma once

#include <string>

// The folder of the running program's own file, from which an installed
// tool finds what the install put beside it; empty when it cannot be told.
std::string ProgramFolder();
