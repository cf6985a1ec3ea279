#pragma once

#include "voice/SynthSettings.h"

namespace tesk
{

// PolyBLEP residual at phase t for the phase increment dt: subtracted at a
// falling edge, added at a rising one.
float polyBlep (float t, float dt) noexcept;

// The voice's one waveform generator, used for both VCOs and the LFO: a
// leaky-integrated saw (the "triangle"), a saw, or a pulse of the given width
// (the square, the pulse, and any other wave number), then a DC blocker
// (voice/Formulas.h).
struct Oscillator
{
    double sampleRate = 48000.0;
    float phase = 0.0f;      // 0 <= phase < 1
    float integrator = 0.0f; // the triangle's state, never clamped
    float dcState = 0.0f;

    // The rate as the float the increment divides by.
    float floatSampleRate() const noexcept { return static_cast<float> (sampleRate); }

    // One sample. When wrapped is not null it receives whether the phase
    // wrapped during this call.
    float process (float frequency, int wave, float pulseWidth, bool* wrapped) noexcept;
};

} // namespace tesk
