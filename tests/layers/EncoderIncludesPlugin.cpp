// Must not compile: the encoder layer sits below the plug-in layer.
#include "plugin/World.h"
