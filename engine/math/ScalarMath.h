#pragma once

// The engine's own math: every floating-point function the sound depends
// on, one value at a time. The scalar voice, the per-run constants of the
// lanes, the processor's output stage and its parameter ranges call these,
// never the C library, so the instrument renders the same samples with any C
// library, on any x86-64 processor, with or without fused multiply-add.
//
// Each function gives, for every input, the bits of glibc 2.36's plain
// (non-FMA) build of the C function it is named after: it performs that
// build's published algorithm with its constants (MathTables.h) and its order
// of operations, every operation rounded on its own (the engine compiles with
// -ffp-contract=off). So it holds in both floating-point modes the engine
// runs in, the IEEE default and flush-to-zero with denormals-are-zero.
// tools/prove_kernels checks each on all 2^32 inputs (pow: every base for
// the exponents the parameters use, every exponent for base 10); glibc is
// only the oracle of that proof.
//
// The C library's own functions stay where they are exact (fmod, fmodf) or
// outside the sound (the panel's drawing).
//
// Round-to-nearest is assumed: the engine never changes the rounding mode.
// Defined out of line, in the baseline compilation, so that code compiled for
// wider instruction sets can call them without sharing an inline copy.

namespace tesk::math
{

float tanh (float x) noexcept;         // tanhf: fdlibm's, through expm1
float exp (float x) noexcept;          // expf
float exp2 (float x) noexcept;         // exp2f
float sin (float x) noexcept;          // sinf, every range reduction included
float log (float x) noexcept;          // logf
float pow (float x, float y) noexcept; // powf

} // namespace tesk::math
