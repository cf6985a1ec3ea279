// The lane kernels compiled for avx512, as a list.
#define TESK_LANES_ISA avx512
#include "math/MathKernels.inc"
