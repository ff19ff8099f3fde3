// Must not compile: the grader knows nothing of the tools' command line.
#include "Options.h"
