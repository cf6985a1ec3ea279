// The lanes for processors with AVX2 and FMA.
#define TESK_LANES_ISA avx2
#include "lanes/Compilation.inc"
