// Must not compile: the params and render layers do not see each other.
#include "render/PmpImage.h"
