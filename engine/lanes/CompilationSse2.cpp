// The lanes for every x86-64 processor: SSE2.
#define TESK_LANES_ISA sse2
#include "lanes/Compilation.inc"
