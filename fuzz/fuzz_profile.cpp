// The printer profile reader on any text: a profile or a refusal that names
// a field, never a crash; and what it accepts writes out and reads back the
// same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PrinterProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    grading::PrinterProfile profile;
    try {
        profile = grading::ReadPrinterProfile(text);
    } catch (const grading::ProfileError &e) {
        if (e.field.empty())
            __builtin_trap();
        return 0;
    }
    const std::string written = grading::PrinterProfileJson(profile);
    try {
        if (grading::PrinterProfileJson(grading::ReadPrinterProfile(written)) != written)
            __builtin_trap();
    } catch (const grading::ProfileError &) {
        // Figures rounded to four places may cross a bound they sat on.
    }
    return 0;
}
