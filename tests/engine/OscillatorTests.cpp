// The band-limited oscillator behind both VCOs and the LFO: PolyBLEP
// residuals, increment and width limits, the three wave shapes, the wrap flag
// and the DC blocker.

#include "EngineTestSupport.h"
#include "voice/Oscillator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using tesk::Oscillator;
using tesk::polyBlep;
using testsupport::CaseName;

constexpr int triangleWave = 0;
constexpr int sawWave = 1;
constexpr int squareWave = 2;
constexpr int pulseWave = 3;

// What a freshly built oscillator (dcState 0) returns for a raw output value:
// the DC blocker's first step.
float afterFirstDcStep (float out)
{
    const float dc = (out - 0.0f) * 0.001f + 0.0f;
    return out - dc;
}

float pulseBeforeDcBlocker (float p, float dt, float width)
{
    const float s = p < width ? 1.0f : -1.0f;
    return (polyBlep (p, dt) + s) - polyBlep (std::fmod ((p - width) + 1.0f, 1.0f), dt);
}

//==============================================================================
struct BlepCase
{
    float t, dt, expected;
};

class PolyBlepValues : public ::testing::TestWithParam<BlepCase>
{
};

TEST_P (PolyBlepValues, MatchesTheResidualPolynomials)
{
    const auto c = GetParam();
    EXPECT_EQ (polyBlep (c.t, c.dt), c.expected) << "t " << c.t << " dt " << c.dt;
}

// Values chosen so that every step is exact in float.
INSTANTIATE_TEST_SUITE_P (EdgeRegions, PolyBlepValues,
                          ::testing::Values (BlepCase { 0.0f, 0.25f, -1.0f },       // the edge itself
                                             BlepCase { 0.0625f, 0.25f, -0.5625f }, // u = 0.25
                                             BlepCase { 0.125f, 0.25f, -0.25f },    // u = 0.5
                                             BlepCase { 0.25f, 0.25f, 0.0f },       // t == dt: outside (strict)
                                             BlepCase { 0.5f, 0.25f, 0.0f },        // between the edges
                                             BlepCase { 0.75f, 0.25f, 0.0f },       // t == 1 - dt: outside (strict)
                                             BlepCase { 0.875f, 0.25f, 0.25f },     // u = -0.5
                                             BlepCase { 0.9375f, 0.25f, 0.5625f },  // u = -0.25
                                             BlepCase { 0.5f, 0.0000001f, 0.0f }));

//==============================================================================
// The phase after one call from phase 0 is the increment the oscillator used.
struct IncrementCase
{
    float frequency;
    double sampleRate;
    float expectedIncrement;
};

class OscillatorIncrement : public ::testing::TestWithParam<IncrementCase>
{
};

TEST_P (OscillatorIncrement, IsClampedTo45PercentAndOneTenMillionth)
{
    const auto c = GetParam();
    for (int wave : { triangleWave, sawWave, squareWave })
    {
        Oscillator osc;
        osc.sampleRate = c.sampleRate;
        bool wrapped = true;
        osc.process (c.frequency, wave, 0.5f, &wrapped);
        EXPECT_EQ (osc.phase, c.expectedIncrement) << "frequency " << c.frequency << " wave " << wave;
        EXPECT_FALSE (wrapped);
    }
}

INSTANTIATE_TEST_SUITE_P (Frequencies, OscillatorIncrement,
                          ::testing::Values (IncrementCase { 4800.0f, 48000.0, 4800.0f / 48000.0f },
                                             IncrementCase { 441.0f, 44100.0, 441.0f / 44100.0f },
                                             IncrementCase { 21600.0f, 48000.0, 0.45f }, // exactly 0.45 x rate
                                             IncrementCase { 22560.0f, 48000.0, 0.45f }, // 0.47 x rate
                                             IncrementCase { 30000.0f, 48000.0, 0.45f },
                                             IncrementCase { 1.0e30f, 48000.0, 0.45f },
                                             IncrementCase { 0.0f, 48000.0, 0.0000001f },
                                             IncrementCase { -440.0f, 48000.0, 0.0000001f },
                                             IncrementCase { 0.001f, 48000.0, 0.0000001f }));

TEST (OscillatorIncrement, FrequencyZeroBarelyMovesThePhase)
{
    Oscillator osc;
    osc.phase = 0.3f;
    bool wrapped = false;
    for (int i = 0; i < 10000; ++i)
    {
        osc.process (0.0f, sawWave, 0.5f, &wrapped);
        ASSERT_FALSE (wrapped);
    }
    EXPECT_GT (osc.phase, 0.3f);
    EXPECT_LT (osc.phase, 0.3f + 0.002f);
}

//==============================================================================
// The pulse width after clamping shows in the pulse's output at a grid of
// phases (each probed on a fresh oscillator, so the DC blocker takes one step).
struct WidthCase
{
    const char* name;
    float frequency; // at 48 kHz
    float requested;
    float expected;
};

class PulseWidthBounds : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P (PulseWidthBounds, ClampToTwoIncrementsFromEachEdge)
{
    const auto c = GetParam();
    const float dt = c.frequency / 48000.0f;

    bool discriminates = false;
    for (int k = 0; k < 200; ++k)
    {
        const float p = static_cast<float> (k) / 200.0f + 0.0013f;

        for (int wave : { squareWave, pulseWave })
        {
            Oscillator osc;
            osc.phase = p;
            const float out = osc.process (c.frequency, wave, c.requested, nullptr);
            EXPECT_EQ (out, afterFirstDcStep (pulseBeforeDcBlocker (p, dt, c.expected)))
                << c.name << " phase " << p << " wave " << wave;
        }

        if (pulseBeforeDcBlocker (p, dt, c.expected) != pulseBeforeDcBlocker (p, dt, c.requested))
            discriminates = true;
    }

    if (c.requested != c.expected)
    {
        EXPECT_TRUE (discriminates) << "the probe phases cannot tell the widths apart";
    }
}

INSTANTIATE_TEST_SUITE_P (Widths, PulseWidthBounds,
                          ::testing::Values (
                              // Low frequency: the fixed bounds 0.03..0.97.
                              WidthCase { "Low099", 48.0f, 0.99f, 0.97f }, WidthCase { "Low001", 48.0f, 0.01f, 0.03f },
                              WidthCase { "Low05", 48.0f, 0.5f, 0.5f },
                              WidthCase { "LowNegative", 48.0f, -3.0f, 0.03f },
                              // dt = 0.1: the range is 0.2..0.8.
                              WidthCase { "Dt01Above", 4800.0f, 0.9f, 1.0f - (0.1f + 0.1f) },
                              WidthCase { "Dt01Below", 4800.0f, 0.1f, 0.1f + 0.1f },
                              WidthCase { "Dt01Inside", 4800.0f, 0.35f, 0.35f },
                              // dt = 0.3: the bounds cross (lower 0.6, upper 0.4). A setting above the
                              // upper bound gives the upper bound, any other the lower one.
                              WidthCase { "Dt03Half", 14400.0f, 0.5f, 1.0f - (0.3f + 0.3f) },
                              WidthCase { "Dt03Low", 14400.0f, 0.3f, 0.3f + 0.3f },
                              WidthCase { "Dt03High", 14400.0f, 0.95f, 1.0f - (0.3f + 0.3f) }),
                          CaseName());

//==============================================================================
TEST (OscillatorWaves, SquareAndPulseAreTheSameVariableWidthPulse)
{
    // Every wave number other than 0 and 1 is the pulse, whatever the width.
    for (int other : { pulseWave, 7, -1 })
    {
        Oscillator square, pulse;
        for (int i = 0; i < 6000; ++i)
        {
            const float frequency = 50.0f + static_cast<float> (i) * 3.0f;
            const float width = -0.2f + static_cast<float> (i % 140) / 100.0f;
            const float a = square.process (frequency, squareWave, width, nullptr);
            const float b = pulse.process (frequency, other, width, nullptr);
            ASSERT_EQ (a, b) << "wave " << other << " sample " << i;
        }
    }

    // ...and the width matters: a square is not a fixed 50 % wave.
    Oscillator narrow, wide;
    float difference = 0.0f;
    for (int i = 0; i < 1000; ++i)
        difference += std::fabs (narrow.process (440.0f, squareWave, 0.1f, nullptr)
                                 - wide.process (440.0f, squareWave, 0.5f, nullptr));
    EXPECT_GT (difference, 100.0f);
}

TEST (OscillatorWaves, PulseIsHighFromTheCycleStartAndSitsMidwayOnEachEdge)
{
    // Exactly on an edge the residual meets the step halfway: 0.
    for (float p : { 0.0f, 0.25f })
    {
        Oscillator osc;
        osc.phase = p;
        EXPECT_EQ (osc.process (48.0f, squareWave, 0.25f, nullptr), 0.0f) << "phase " << p;
    }

    // Just after the rising edge high, just after the falling edge low.
    const float probes[][2] = { { 0.01f, 1.0f }, { 0.24f, 1.0f }, { 0.26f, -1.0f }, { 0.99f, -1.0f } };
    for (const auto& probe : probes)
    {
        Oscillator osc;
        osc.phase = probe[0];
        EXPECT_EQ (osc.process (48.0f, squareWave, 0.25f, nullptr), afterFirstDcStep (probe[1]))
            << "phase " << probe[0];
    }
}

TEST (OscillatorWaves, SawFallsAtTheWrapWithAResidual)
{
    // Starting at phase 0.99 with dt 0.02: the output comes from phase 0.99
    // (0.98 minus the residual 0.25), then the phase wraps to about 0.01.
    Oscillator osc;
    osc.phase = 0.99f;
    bool wrapped = false;
    const float out = osc.process (960.0f, sawWave, 0.5f, &wrapped);

    const float saw = ((0.99f + 0.99f) - 1.0f) - polyBlep (0.99f, 0.02f);
    EXPECT_NEAR (saw, 0.73f, 1e-6f);
    EXPECT_EQ (out, afterFirstDcStep (saw));
    EXPECT_TRUE (wrapped);
    EXPECT_NEAR (osc.phase, 0.01f, 1e-6f);
}

TEST (OscillatorWaves, TriangleIntegratorIsStoredUnclampedButItsOutputIsClamped)
{
    for (float start : { 3.0f, -3.0f })
    {
        Oscillator osc;
        osc.integrator = start;
        const float dt = 100.0f / 48000.0f;

        int clampedSamples = 0;
        for (int i = 0; i < 4000; ++i)
        {
            const float p = osc.phase;
            const float before = osc.integrator;
            const float dcBefore = osc.dcState;
            const float out = osc.process (100.0f, triangleWave, 0.5f, nullptr);

            const float saw = ((p + p) - 1.0f) - polyBlep (p, dt);
            const float expectedIntegrator = ((dt * saw) * 4.0f + before) * 0.9995f;
            ASSERT_EQ (osc.integrator, expectedIntegrator) << "sample " << i;

            const float clamped = std::fmin (1.1f, std::fmax (-1.1f, expectedIntegrator));
            const float dc = (clamped - dcBefore) * 0.001f + dcBefore;
            ASSERT_EQ (osc.dcState, dc);
            ASSERT_EQ (out, clamped - dc) << "sample " << i;

            if (std::fabs (osc.integrator) > 1.1f)
                ++clampedSamples;
        }
        EXPECT_GT (clampedSamples, 1000) << "start " << start;
    }
}

//==============================================================================
TEST (OscillatorWrap, FlagIsWrittenOnEveryCallAndMarksEachWrap)
{
    Oscillator osc;
    int wraps = 0;
    for (int i = 0; i < 48000; ++i)
    {
        const float before = osc.phase;
        bool wrapped = ! (i % 2 == 0); // a stale value of either kind
        osc.process (440.0f, i % 4, 0.3f, &wrapped);
        ASSERT_EQ (wrapped, osc.phase < before) << "sample " << i;
        ASSERT_GE (osc.phase, 0.0f);
        ASSERT_LT (osc.phase, 1.0f);
        wraps += wrapped ? 1 : 0;
    }
    EXPECT_NEAR (wraps, 440, 1);

    // A null flag is allowed.
    osc.phase = 0.995f;
    osc.process (480.0f, sawWave, 0.5f, nullptr);
    EXPECT_NEAR (osc.phase, 0.005f, 1e-6f);
}

//==============================================================================
TEST (OscillatorDcBlocker, ConstantInputDecaysByOneThousandthPerSample)
{
    // A pulse at frequency 0 whose phase sits on the high part outputs a
    // constant +1 before the blocker.
    Oscillator osc;
    osc.phase = 0.2f;

    float dc = 0.0f;
    int halvedAt = -1;
    for (int n = 1; n <= 2000; ++n)
    {
        const float out = osc.process (0.0f, squareWave, 0.5f, nullptr);
        dc = (1.0f - dc) * 0.001f + dc;
        ASSERT_EQ (out, 1.0f - dc) << "sample " << n;
        EXPECT_NEAR (out, std::pow (0.999, n), 1e-5);
        if (halvedAt < 0 && out <= 0.5f)
            halvedAt = n;
    }
    EXPECT_EQ (halvedAt, 693);
}

TEST (OscillatorDcBlocker, OneHertzSquareFallsBackTowardZeroAfterEachEdge)
{
    Oscillator lfo;
    float out = 0.0f;
    for (int n = 1; n <= 693; ++n)
        out = lfo.process (1.0f, squareWave, 0.5f, nullptr);
    EXPECT_NEAR (out, 0.5f, 0.002f); // halved since the rising edge

    // The falling edge, half a second in, is a step of -2 from the settled
    // high half; it too halves in about 693 samples.
    int n = 693;
    while (out > -1.5f && n < 30000)
    {
        out = lfo.process (1.0f, squareWave, 0.5f, nullptr);
        ++n;
    }
    ASSERT_NEAR (n, 24000, 100);
    out = lfo.process (1.0f, squareWave, 0.5f, nullptr); // past the residual
    EXPECT_NEAR (out, -2.0f, 0.01f);

    for (int i = 1; i < 693; ++i)
        out = lfo.process (1.0f, squareWave, 0.5f, nullptr);
    EXPECT_NEAR (out, -1.0f, 0.004f);
}

} // namespace
