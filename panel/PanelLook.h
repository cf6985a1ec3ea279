#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tesk
{

// The look of the panel's knobs and its two toggle switches. Every other
// control keeps JUCE's default look with colours set by the editor.
//
// A knob is a ring of eleven scale ticks, a drop shadow and the knob picture
// rotated to the slider's angle; a toggle is a flat plate that turns orange
// when on. The editor owns one look and hands it only to the components that
// use it; they drop it before the editor destroys it.
class PanelLook : public juce::LookAndFeel_V4
{
public:
    // Decodes the embedded knob picture.
    PanelLook();

    // Decodes the given picture data instead; data that does not decode leaves
    // the look drawing its plain fallback knob.
    PanelLook (const void* pictureData, std::size_t pictureSize);

    ~PanelLook() override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;

    // The knob picture cropped to the square the knob fills; null when the
    // picture did not decode.
    juce::Image knobImage;

private:
    // Successive halvings of knobImage. JUCE draws a transformed image by
    // sampling four neighbouring pixels only, so drawing the full picture a few
    // dozen pixels wide would skip most of it and lose the pointer; each knob
    // is drawn from the smallest copy still at least twice its drawn size.
    std::vector<juce::Image> knobImageHalvings;

    const juce::Image& knobImageFor (float drawnSize) const noexcept;
};

} // namespace tesk
