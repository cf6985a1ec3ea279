#include "Parameters.h"

#include <cmath>

namespace tesk
{

juce::NormalisableRange<float> makeSkewedRange (float min, float max, float centre)
{
    const float interval = max >= 1000.0f ? 1.0f : (max >= 100.0f ? 0.01f : 0.001f);
    const float skew = std::log (0.5f) / std::log ((centre - min) / (max - min));
    return { min, max, interval, skew, false };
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
