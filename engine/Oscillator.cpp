/*
 * Generates one band-limited oscillator sample per call. polyBlep smooths the jump at each phase
 * wrap, and for the pulse also at its falling edge. process picks the shape from `wave`: 1 is a
 * saw, 0 a leaky integral of the saw clamped to ±1.1, any other value a pulse. Phase, integrator
 * and dcState carry over between calls.
 */
#include "Oscillator.h"

#include <cmath>

namespace tesk
{

float polyBlep (float t, float dt) noexcept
{
    // t is the phase in [0, 1); e.g. t = 0.01, dt = 0.02 gives u = 0.5 and a residual of 1 − 0.25
    // − 1 = −0.25.
    if (t < dt)
    {
        const float u = t / dt;
        return (u + u) - u * u - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + u + u + 1.0f;
    }

    return 0.0f;
}

float Oscillator::process (float frequency, int wave, float pulseWidth, bool* wrapped) noexcept
{
    const float p = phase;

    float dt = frequency / static_cast<float> (sampleRate);
    if (dt > 0.45f)
        dt = 0.45f;
    else if (dt < 0.0000001f)
        dt = 0.0000001f;

    // Keep both edges of the pulse at least two increments apart so the
    // residuals never overlap. Above dt = 0.25 the bounds cross on purpose.
    const float twoDt = dt + dt;
    const float lower = twoDt > 0.03f ? twoDt : 0.03f;
    const float upper = 1.0f - twoDt < 0.97f ? 1.0f - twoDt : 0.97f;

    float width = pulseWidth;
    if (pulseWidth > upper)
        width = upper;
    else if (pulseWidth < lower)
        width = lower;

    float out;
    if (wave == 0 || wave == 1)
    {
        const float saw = ((p + p) - 1.0f) - polyBlep (p, dt);

        if (wave == 1)
        {
            out = saw;
        }
        else
        {
            integrator = ((dt * saw) * 4.0f + integrator) * 0.9995f;
            out = integrator > 1.1f ? 1.1f : (integrator < -1.1f ? -1.1f : integrator);
        }
    }
    else
    {
        const float high = p < width ? 1.0f : -1.0f;
        // The second residual sits at the falling edge; e.g. p = 0.6, width = 0.5 gives fmod(1.1,
        // 1) = 0.1.
        out = (polyBlep (p, dt) + high) - polyBlep (std::fmod ((p - width) + 1.0f, 1.0f), dt);
    }

    float next = p + dt;
    const bool didWrap = next >= 1.0f;
    if (didWrap)
        next -= 1.0f;
    phase = next;

    if (wrapped != nullptr)
        *wrapped = didWrap;

    // dcState tracks the output's average, so subtracting it is a gentle high-pass.
    dcState = (out - dcState) * 0.001f + dcState;
    return out - dcState;
}

} // namespace tesk
