// The lanes for every x86-64 processor: SSE2.
#define TESK_LANES_ISA sse2
#define TESK_LANES_COMPILATION sse2Lanes
#include "lanes/Compilation.inc"
