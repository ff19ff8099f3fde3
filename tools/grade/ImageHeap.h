#pragma once

// Sets the process's heap up for the grader's images, which are megabytes of
// floats made, dropped and made again for every print: kept on the heap once
// freed, and on 2 MB pages where the system lends them, so that a grade does
// not pay the kernel for thousands of first touches.  Only a process's main
// function calls it, before it allocates an image.
void PrepareHeapForImages();
