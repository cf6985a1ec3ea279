// The lanes for processors with AVX2 and FMA.
#define TESK_LANES_ISA avx2
#define TESK_LANES_COMPILATION avx2Lanes
#include "lanes/Compilation.inc"
