// Must not compile: the platform sits below the image files.
#include "ImageReader.h"
