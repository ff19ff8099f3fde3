#pragma once

#include <string>

#include "PrinterProfile.h"

// Printer profiles as files, in the tools' terms.

// The profile at path, read to a bound; a UsageError that names flag, the
// file and the field at fault for one that cannot be read or is refused.
grading::PrinterProfile ReadPrinterProfileFile(const std::string &path, const std::string &flag);

// Writes the profile in place of path once whole, and checks that the file
// reads back as the same profile; ToolError (FileError) otherwise.
void WritePrinterProfileFile(const std::string &path, const grading::PrinterProfile &profile);
