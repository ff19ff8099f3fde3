// Must not compile: the host side sees the plug-in through the public header
// and the symbol's geometry constants only.
#include "render/PmpImage.h"
