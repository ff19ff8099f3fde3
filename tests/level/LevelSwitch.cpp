// Compiled into orvane_pdf417_leveltest only.

#include "level/LevelSwitch.h"

#include "common/CpuLevel.h"

extern "C" PMP_EXPORT int32_t PMP_CALL PDF417LowerCpuLevel(int32_t level) {
    // A level out of range, such as -1 or kCpuLevels itself, lowers nothing and reports the level
    // in effect.
    if (level < 0 || level >= static_cast<int32_t>(kCpuLevels))
        return static_cast<int32_t>(ActiveCpuLevel());
    return static_cast<int32_t>(LowerCpuLevel(static_cast<CpuLevel>(level)));
}
