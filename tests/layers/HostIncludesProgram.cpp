// Must not compile: a host-side library never includes a program.
#include "Batch.h"
