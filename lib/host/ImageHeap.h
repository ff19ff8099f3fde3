#pragma once

// How a tool's process keeps the heap for its images.  Only a process's main
// function calls these, before it allocates an image.

// Each PNG takes and gives back zlib's few hundred kilobytes of state, and
// each print of a large field some megabytes; by default glibc maps and
// unmaps such blocks every time, and on N threads the unmaps stall them all.
// Blocks freed below 32 MB stay on the heap to be handed out again.
void KeepImageBuffersOnTheHeap();

// The grader's images are megabytes of floats made, dropped and made again
// for every print: kept on the heap once freed, with the heap grown by a
// reserve at once and on 2 MB pages where the system lends them, so that a
// grade does not pay the kernel for thousands of first touches.
void PrepareHeapForImages();
