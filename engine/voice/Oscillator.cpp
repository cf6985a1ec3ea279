/*
 * Scalar entry points to the shared formulas in voice/Formulas.h: the PolyBLEP residual, and one
 * oscillator sample that updates phase, integrator and DC state in place.
 */
#include "voice/Oscillator.h"

#include "voice/Formulas.h"

namespace tesk
{

float polyBlep (float t, float dt) noexcept
{
    return polyBlepResidual<ScalarOps> (t, dt);
}

float Oscillator::process (float frequency, int wave, float pulseWidth, bool* wrapped) noexcept
{
    bool didWrap = false;
    const float out = oscillatorSample<ScalarOps> (phase, integrator, dcState, frequency, floatSampleRate(),
                                                   static_cast<Wave> (wave), pulseWidth, didWrap);
    // Callers that ignore the wrap pass null.
    if (wrapped != nullptr)
        *wrapped = didWrap;
    return out;
}

} // namespace tesk
