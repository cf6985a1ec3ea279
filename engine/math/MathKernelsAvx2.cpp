// The lane kernels compiled for avx2, as a list.
#define TESK_LANES_ISA avx2
#include "math/MathKernels.inc"
