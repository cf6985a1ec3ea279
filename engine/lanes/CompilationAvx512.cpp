// The lanes for processors with AVX-512 (F, VL, DQ and BW): the same step,
// 256 bits wide, with the comparisons in mask registers and 32 vector
// registers.
#define TESK_LANES_ISA avx512
#include "lanes/Compilation.inc"
