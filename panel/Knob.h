#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tesk
{

// One labelled rotary control: a caption on top, a dial with an editable
// value box below, bound to one parameter. It draws nothing itself; the panel
// look it is given draws the dial, and it drops that look before it goes.
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
          juce::LookAndFeel* look);
    ~Knob() override;

    void resized() override;

private:
    juce::Label label;
    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace tesk
