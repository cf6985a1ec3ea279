/*
 * Draws the panel's rotary knobs and toggle plates. The constructor decodes the knob picture once,
 * crops it to its central square and builds successively halved copies. At each paint,
 * drawRotarySlider draws eleven ticks and a shadow, then the copy chosen by knobImageFor rotated
 * to the slider's angle, or a flat dial with a pointer when decoding failed. Slider value-box
 * colours are set once here, so any slider given this look shows orange text on a clear box.
 */
#include "PanelLook.h"

#include "Palette.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace tesk
{

PanelLook::PanelLook()
    : PanelLook (BinaryData::Orvik_vintage_knob_v2_png,
                 static_cast<std::size_t> (BinaryData::Orvik_vintage_knob_v2_pngSize))
{
}

PanelLook::PanelLook (const void* pictureData, std::size_t pictureSize)
{
    knobImage = juce::ImageFileFormat::loadFrom (pictureData, pictureSize);

    // The picture has a wide transparent margin; the knob fills about 85 % of
    // its central 74 % square, which is what gets rotated.
    if (knobImage.isValid())
    {
        const int w = knobImage.getWidth();
        const int h = knobImage.getHeight();
        // A 1000 x 800 picture gives side 592, so the crop starts at (204, 104).
        const auto side = static_cast<int> (static_cast<float> (std::min (w, h)) * 0.74f);
        knobImage = knobImage.getClippedImage ({ (w - side) / 2, (h - side) / 2, side, side });

        // Halving stops once a level is under 32 wide: a 592-wide crop yields copies 296, 148, 74,
        // 37 and 18 wide, smallest last.
        for (auto level = knobImage; level.getWidth() >= 32;)
        {
            level = level.rescaled (level.getWidth() / 2, level.getHeight() / 2, juce::Graphics::highResamplingQuality);
            knobImageHalvings.push_back (level);
        }
    }

    setColour (juce::Slider::textBoxTextColourId, orange);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

PanelLook::~PanelLook() = default;

const juce::Image& PanelLook::knobImageFor (float drawnSize) const noexcept
{
    const juce::Image* best = &knobImage;
    // The list shrinks, so the last copy that passes is the smallest: for drawnSize 40 the 296 and
    // 148 copies pass and 148 is used; if none passes, the full crop is used.
    for (const auto& level : knobImageHalvings)
        if (static_cast<float> (level.getWidth()) >= 2.0f * drawnSize)
            best = &level;
    return *best;
}

void PanelLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                  float startAngle, float endAngle, juce::Slider&)
{
    const auto w = static_cast<float> (std::max (width - 10, 0));
    const auto h = static_cast<float> (std::max (height - 10, 0));
    const float cx = static_cast<float> (x + 5) + w * 0.5f;
    const float cy = static_cast<float> (y + 5) + h * 0.5f;
    const float r = std::min (w, h) * 0.42f;
    // Position 0.46 gives 0.46 * 10 + 0.5 = 5.1, so ticks 0 to 5 light; tick 0 is lit even at
    // position zero.
    const auto lit = static_cast<int> (position * 10.0f + 0.5f);

    for (int i = 0; i <= 10; ++i)
    {
        // Angles turn clockwise from straight up, hence sine for x and minus cosine for y.
        const float a = (endAngle - startAngle) * static_cast<float> (i) / 10.0f + startAngle;
        g.setColour (i <= lit ? orange.withAlpha (0.8f) : juce::Colour (0xffa9afa8u).withAlpha (0.5f));
        g.drawLine (cx + std::sin (a) * (r + 2.0f), cy - std::cos (a) * (r + 2.0f), cx + std::sin (a) * (r + 5.0f),
                    cy - std::cos (a) * (r + 5.0f), 1.0f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.62f));
    const float d = 2.15f * r;
    // The shadow is a little wider than the dial and offset down and to the right.
    g.fillEllipse (cx + 2.5f - d / 2.0f, cy + 3.5f - d / 2.0f, d, d);

    const float theta = (endAngle - startAngle) * position + startAngle;

    if (knobImage.isValid())
    {
        // Drawn with the shadow's colour still set: JUCE composites an image at
        // the current opacity, so the knob sits at 0.62 over its shadow.
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (theta, cx, cy));
        const float s = 2.18f * r;
        g.drawImage (knobImageFor (s), { cx - s / 2.0f, cy - s / 2.0f, s, s }, juce::RectanglePlacement::stretchToFit,
                     false);
    }
    else
    {
        g.setColour (juce::Colour (0xff161918u));
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        g.setColour (orange);
        g.drawLine (cx, cy, cx + std::sin (theta) * r * 0.75f, cy - std::cos (theta) * r * 0.75f, 3.0f);
    }
}

// The highlight and pressed flags are ignored; only the toggle state changes the plate.
void PanelLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float w = static_cast<float> (button.getWidth());
    const float h = static_cast<float> (button.getHeight());
    const juce::Rectangle<float> plate { 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) };

    g.setColour (button.getToggleState() ? orange : ink);
    g.fillRoundedRectangle (plate, 3.0f);

    g.setColour (button.getToggleState() ? ink : cyan);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (button.getButtonText(), plate, juce::Justification::centred, true);

    g.setColour (steel);
    g.drawRoundedRectangle (plate, 3.0f, 1.0f);
}

} // namespace tesk
