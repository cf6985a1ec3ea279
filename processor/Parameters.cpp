#include "Parameters.h"

#include "math/ScalarMath.h"

namespace tesk
{

juce::NormalisableRange<float> makeSkewedRange (float min, float max, float centre)
{
    const float interval = max >= 1000.0f ? 1.0f : (max >= 100.0f ? 0.01f : 0.001f);
    const float skew = math::log (0.5f) / math::log ((centre - min) / (max - min));

    // JUCE's own conversions of a skewed range, step for step, with the
    // engine's log, exp and pow in place of the C library's: a host's
    // normalised value becomes the same plain value on every platform, and
    // so does a preset's plain value on its way through the normalised one.
    // JUCE clamps the proportion before the first and the result of the
    // second; the interval still snaps the plain value.
    const auto fromProportion = [skew] (float start, float end, float proportion)
    {
        if (skew != 1.0f && proportion > 0.0f)
            proportion = math::exp (math::log (proportion) / skew);
        return start + (end - start) * proportion;
    };
    const auto toProportion = [skew] (float start, float end, float value)
    {
        const float proportion = juce::jlimit (0.0f, 1.0f, (value - start) / (end - start));
        return skew == 1.0f ? proportion : math::pow (proportion, skew);
    };
    juce::NormalisableRange<float> range { min, max, fromProportion, toProportion };
    range.interval = interval;
    range.skew = skew;
    return range;
}

juce::NormalisableRange<float> parameterRange (const ParameterSpec& spec)
{
    if (spec.kind == ParameterKind::floating && spec.interval == 0.0f)
        return makeSkewedRange (spec.minimum, spec.maximum, spec.centre);

    return { spec.minimum, spec.maximum, spec.interval };
}

juce::StringArray parameterChoices (const ParameterSpec& spec)
{
    juce::StringArray texts;
    for (const char* text : spec.choices)
        if (text != nullptr)
            texts.add (text);
    return texts;
}

} // namespace tesk
