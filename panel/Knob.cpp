/*
 * Builds one captioned rotary control bound to a parameter: the constructor styles a caption and a
 * rotary slider, resized stacks the caption over the dial, and the destructor detaches the
 * borrowed look before the members go.
 */
#include "Knob.h"

#include "Palette.h"

namespace tesk
{

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
            juce::LookAndFeel* look)
{
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, cyan);
    label.setFont (juce::Font (9.0f));

    slider.setLookAndFeel (look);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 86, 15);

    addAndMakeVisible (label);
    addAndMakeVisible (slider);

    // Made last: the attachment brings the parameter's range, its value texts
    // and the double-click reset to its default.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
}

Knob::~Knob()
{
    // The look is borrowed, so the slider must stop pointing at it.
    slider.setLookAndFeel (nullptr);
    attachment.reset();
}

void Knob::resized()
{
    label.setBounds (0, 0, getWidth(), 14);
    slider.setBounds (0, 12, getWidth(), getHeight() - 12);
}

} // namespace tesk
