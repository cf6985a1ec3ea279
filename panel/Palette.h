#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tesk
{

// The panel's five named colours. Every panel class uses these names; the few
// other colours are literals where they are drawn.
inline const juce::Colour ink { 0xff070c0bu };
inline const juce::Colour steel { 0xff39423fu };
inline const juce::Colour cyan { 0xff9bdbe1u };
inline const juce::Colour lime { 0xffc7e94au };
inline const juce::Colour orange { 0xffff8a2au };

} // namespace tesk
