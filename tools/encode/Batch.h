#pragma once

#include "Options.h"
#include "RecordPlan.h"

// One message per line of the batch file, each to its own file; returns the
// exit code: 0 when every line was written.
int RunBatch(const Options &options, const RecordPlan &plan);
