#pragma once

// The front panel: the processor's editor, one per open editor window.
//
// What it owns. The panel look (declared first, so it outlives every control
// that uses it), the patch field, the brushed-metal picture, 27 knobs, six
// choice boxes, two toggles, sixteen step sliders, the preset bar and the
// attachments that bind every control to its parameter (declared after their
// controls, so each goes before the control it binds).
//
// Threads. Everything here runs on the message thread. The editor touches the
// processor only through the parameter tree (attachments), loadProgram() and
// currentProgram for the preset bar, and the patch field's getCables() and
// setCables(); it never holds a lock of the processor across its own work.
//
// Geometry. Every child and every painted rectangle lies on a 1440 x 900 grid
// and is converted per axis, truncating each value on its own; font sizes and
// the decorations inside the section panels are fixed pixel sizes.

#include "Knob.h"
#include "PanelLook.h"
#include "PatchBay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tesk
{

class PluginProcessor;

class PluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // A rectangle of the 1440 x 900 reference grid in pixels at the current size.
    juce::Rectangle<int> toPixels (int x, int y, int w, int h) const noexcept;

    void drawSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, juce::Colour accent);

    PluginProcessor& processorRef;
    PanelLook panelLook;
    PatchBay patchBay;
    juce::Image panelImage;
    std::vector<std::unique_ptr<Knob>> knobs;
    juce::Slider stepSliders[16];
    juce::ComboBox presetBox;
    juce::ComboBox osc1WaveBox;
    juce::ComboBox osc2WaveBox;
    juce::ComboBox osc1OctaveBox;
    juce::ComboBox osc2OctaveBox;
    juce::ComboBox lfoShapeBox;
    juce::ComboBox seqRateBox;
    juce::ToggleButton hardSyncButton { "HARD SYNC" };
    juce::ToggleButton seqEnableButton { "RUN SEQUENCE" };
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton creditsButton { "CREDITS" };
    std::vector<std::unique_ptr<ComboBoxAttachment>> choiceAttachments;
    std::vector<std::unique_ptr<SliderAttachment>> stepAttachments;
    std::unique_ptr<ButtonAttachment> hardSyncAttachment;
    std::unique_ptr<ButtonAttachment> seqEnableAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

} // namespace tesk
