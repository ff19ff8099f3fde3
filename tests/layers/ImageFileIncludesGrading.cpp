// Must not compile: the image files sit below the grader.
#include "SymbolGrader.h"
