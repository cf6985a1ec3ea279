// The lane kernels compiled for sse2, as a list.
#define TESK_LANES_ISA sse2
#include "math/MathKernels.inc"
