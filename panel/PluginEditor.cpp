/*
 * Builds and lays out the synth's whole panel. The constructor creates one knob per knob-table
 * row, the choice boxes, two toggles, sixteen step sliders, the preset selector and the patch
 * field, and binds each control to its parameter through an attachment. Every place and size is
 * written on a 1440 x 900 grid that toPixels scales to the current size, both for resized and for
 * paint's background, section plates and header. The constrainer keeps the grid's 1.6 ratio.
 */
#include "PluginEditor.h"

#include "Palette.h"
#include "PluginProcessor.h"

#include <BinaryData.h>

#include <algorithm>

namespace tesk
{

namespace
{
struct KnobRow
{
    const char* parameterId;
    const char* caption;
};

// The order is the knobs' index, which the layout below refers to.
const KnobRow knobTable[] = {
    { "osc2Tune", "VCO 2 TUNE" },
    { "pulseWidth1", "PULSE WIDTH 1" },
    { "pulseWidth2", "PULSE WIDTH 2" },
    { "drift", "DRIFT" },
    { "osc1Level", "VCO 1" },
    { "osc2Level", "VCO 2" },
    { "subLevel", "SUB" },
    { "noiseLevel", "NOISE" },
    { "mixerDrive", "MIX DRIVE" },
    { "cutoff", "FILTER" },
    { "resonance", "RESONANCE" },
    { "filterEnv", "ENV AMOUNT" },
    { "keyTrack", "KEY TRACK" },
    { "attack", "ATTACK" },
    { "decay", "DECAY" },
    { "sustain", "SUSTAIN" },
    { "release", "RELEASE" },
    { "lfoRate", "LFO RATE" },
    { "sampleHoldRate", "S&H RATE" },
    { "attenuverter", "ATTENUVERTER" },
    { "hpf", "HPF" },
    { "reverbMix", "REVERB" },
    { "reverbSize", "SIZE" },
    { "output", "OUTPUT" },
    { "glide", "GLIDE" },
    { "seqLength", "STEPS" },
    { "seqGate", "GATE" },
};

// One background plate placed on the 1440 x 900 grid; accent colours its title and tab.
struct Section
{
    const char* title;
    // Refers to a palette colour rather than copying it; those are namespace-scope objects, so the
    // reference stays valid.
    const juce::Colour& accent;
    int x, y, w, h;
};

// Painted in this order and none overlap; the patch field plate surrounds the field that resized
// places at (735, 143, 674, 292).
const Section sections[] = {
    { "DUAL VOLTAGE OSCILLATORS", orange, 18, 106, 344, 254 }, { "SATURATING MIXER", lime, 18, 370, 344, 225 },
    { "24 dB TRANSISTOR LADDER", orange, 372, 106, 340, 254 }, { "CONTOUR + VCA", cyan, 372, 370, 340, 225 },
    { "CLOCKED SEQUENCER", lime, 18, 605, 694, 236 },          { "PATCH FIELD", cyan, 722, 106, 700, 344 },
    { "MODULATION + UTILITY", cyan, 722, 460, 348, 381 },      { "SPACE + OUTPUT", orange, 1080, 460, 342, 381 },
};

// A parameter's entry of the table, found while compiling: an unknown id
// does not compile.
template <std::size_t index>
const ParameterSpec& parameterEntry() noexcept
{
    return parameterTable[index];
}

const juce::Colour backgroundColour { 0xff252c29u };
const juce::Colour sectionFace { 0xff343a36u };
const juce::Colour sectionRim { 0xff7b817bu };
const juce::Colour screwLight { 0xff9ba09bu };
const juce::Colour screwDark { 0xff252927u };

// Shown by the credits button in an asynchronous message box.
const char* const creditsText = "Orvik Veltrana v0.2.0\n"
                                "A Lumbra instrument\n"
                                "\n"
                                "Original DSP and interface for Lumbra Studio.\n"
                                "Classic semi-modular workflow, independently designed.";
} // namespace

// patchBay is built in the initializer list because it needs the processor to read and write
// cables.
PluginEditor::PluginEditor (PluginProcessor& processor)
    : AudioProcessorEditor (processor),
      processorRef (processor),
      patchBay (processor)
{
    // Loaded once from embedded data; drawSection skips the texture when this does not decode.
    panelImage =
        juce::ImageFileFormat::loadFrom (BinaryData::Orvik_dark_brushed_metal_v2_png,
                                         static_cast<std::size_t> (BinaryData::Orvik_dark_brushed_metal_v2_pngSize));

    auto& state = processor.apvts;

    // Knobs are pushed in table order, so knobs[i] belongs to knobTable[i]; resized relies on
    // those indices.
    for (const auto& row : knobTable)
    {
        knobs.push_back (std::make_unique<Knob> (state, row.parameterId, row.caption, &panelLook));
        addAndMakeVisible (*knobs.back());
    }

    // A box's items are its parameter's choice texts (the parameter table's),
    // shown in the panel's capitals.
    const auto addChoiceBox = [this, &state] (juce::ComboBox& box, const ParameterSpec& parameter)
    {
        // Ids start at 1 because a combo box treats id 0 as no selection, so the first choice gets
        // id 1, the second 2, and so on.
        for (const auto& text : parameterChoices (parameter))
            box.addItem (text.toUpperCase(), box.getNumItems() + 1);
        box.setColour (juce::ComboBox::backgroundColourId, ink);
        box.setColour (juce::ComboBox::textColourId, cyan);
        box.setColour (juce::ComboBox::outlineColourId, steel);
        addAndMakeVisible (box);
        // Made after the items exist, so the attachment can show the parameter's current choice at
        // once; the list owns it.
        choiceAttachments.push_back (std::make_unique<ComboBoxAttachment> (state, parameter.id, box));
    };

    addChoiceBox (osc1WaveBox, parameterEntry<parameterIndex ("osc1Wave")>());
    addChoiceBox (osc2WaveBox, parameterEntry<parameterIndex ("osc2Wave")>());
    addChoiceBox (osc1OctaveBox, parameterEntry<parameterIndex ("osc1Octave")>());
    addChoiceBox (osc2OctaveBox, parameterEntry<parameterIndex ("osc2Octave")>());
    addChoiceBox (lfoShapeBox, parameterEntry<parameterIndex ("lfoShape")>());
    addChoiceBox (seqRateBox, parameterEntry<parameterIndex ("seqRate")>());

    hardSyncButton.setLookAndFeel (&panelLook);
    seqEnableButton.setLookAndFeel (&panelLook);
    addAndMakeVisible (hardSyncButton);
    addAndMakeVisible (seqEnableButton);
    hardSyncAttachment = std::make_unique<ButtonAttachment> (state, "hardSync", hardSyncButton);
    seqEnableAttachment = std::make_unique<ButtonAttachment> (state, "seqEnable", seqEnableButton);

    // Counts from 1 because the parameters are named step1 to step16, while the array index is i -
    // 1.
    for (int i = 1; i <= 16; ++i)
    {
        auto& slider = stepSliders[i - 1];
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 28, 14);
        slider.setColour (juce::Slider::trackColourId, orange);
        slider.setColour (juce::Slider::thumbColourId, lime);
        slider.setColour (juce::Slider::backgroundColourId, ink);
        slider.setColour (juce::Slider::textBoxTextColourId, cyan);
        addAndMakeVisible (slider);
        stepAttachments.push_back (std::make_unique<SliderAttachment> (state, "step" + juce::String (i), slider));
    }

    // Each item reads category / name; ids follow list order from 1, so id - 1 is the program
    // index loadProgram takes.
    for (const auto& preset : getFactoryPresets())
        presetBox.addItem (juce::String::fromUTF8 ((preset.category + " / " + preset.name).c_str()),
                           presetBox.getNumItems() + 1);

    // Shows the current program without loading it again.
    presetBox.setSelectedId (processor.currentProgram.load() + 1, juce::dontSendNotification);

    // "<" and ">" only move the box's selection; its change message, delivered
    // asynchronously, loads the program.
    presetBox.onChange = [this]
    {
        const int id = presetBox.getSelectedId();
        // Id 0 means nothing is selected, so no program loads.
        if (id > 0)
            processorRef.loadProgram (id - 1);
    };
    const auto selectNeighbour = [this] (int step)
    {
        // Ids run from 1 to n and wrap around at both ends.
        const auto n = static_cast<int> (getFactoryPresets().size());
        // With 10 presets, stepping back from id 1 gives (0 - 1 + 10) % 10 + 1 = 10, and forward
        // from 10 gives 1; adding n keeps the left side non-negative.
        presetBox.setSelectedId ((presetBox.getSelectedId() - 1 + step + n) % n + 1, juce::sendNotification);
    };
    prevButton.onClick = [selectNeighbour] { selectNeighbour (-1); };
    nextButton.onClick = [selectNeighbour] { selectNeighbour (1); };
    creditsButton.onClick = []
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Orvik CREDITS", creditsText,
                                                juce::String(), nullptr, nullptr);
    };

    for (auto* button : { &prevButton, &nextButton, &creditsButton })
    {
        button->setColour (juce::TextButton::buttonColourId, ink);
        button->setColour (juce::TextButton::textColourOffId, cyan);
        addAndMakeVisible (*button);
    }

    presetBox.setColour (juce::ComboBox::backgroundColourId, ink);
    presetBox.setColour (juce::ComboBox::textColourId, orange);
    presetBox.setColour (juce::ComboBox::outlineColourId, steel);
    addAndMakeVisible (presetBox);

    addAndMakeVisible (patchBay);

    // Minimum, default and maximum sizes all have the grid's 1.6 ratio, so the fixed ratio never
    // fights the limits.
    setSize (1440, 900);
    setResizable (true, true);
    setResizeLimits (1080, 675, 1920, 1200);
    getConstrainer()->setFixedAspectRatio (1.6);
}

PluginEditor::~PluginEditor()
{
    // The knobs release the look in their own destructors; these two buttons must release it here.
    hardSyncButton.setLookAndFeel (nullptr);
    seqEnableButton.setLookAndFeel (nullptr);
}

juce::Rectangle<int> PluginEditor::toPixels (int x, int y, int w, int h) const noexcept
{
    // Position and size are truncated separately, so neighbours that touch on
    // the grid can leave a one-pixel gap.
    const float sx = static_cast<float> (getWidth()) / 1440.0f;
    // At 1080 x 675 both factors are 0.75, so (500, 22, 34, 38) becomes (375, 16, 25, 28).
    const float sy = static_cast<float> (getHeight()) / 900.0f;
    return { static_cast<int> (static_cast<float> (x) * sx), static_cast<int> (static_cast<float> (y) * sy),
             static_cast<int> (static_cast<float> (w) * sx), static_cast<int> (static_cast<float> (h) * sy) };
}

void PluginEditor::resized()
{
    // place maps grid coordinates to pixels for any child; placeKnob does the same by knob index.
    const auto place = [this] (juce::Component& c, int x, int y, int w, int h) { c.setBounds (toPixels (x, y, w, h)); };
    const auto placeKnob = [&] (std::size_t index, int x, int y, int w, int h) { place (*knobs[index], x, y, w, h); };

    // Header row: preset stepping, preset list and credits, all at grid height 38.
    place (prevButton, 500, 22, 34, 38);
    place (presetBox, 540, 22, 480, 38);
    place (nextButton, 1026, 22, 34, 38);
    place (creditsButton, 1074, 22, 92, 38);

    place (osc1WaveBox, 34, 142, 135, 25);
    place (osc1OctaveBox, 183, 142, 68, 25);
    place (osc2WaveBox, 34, 252, 135, 25);
    place (osc2OctaveBox, 183, 252, 68, 25);
    place (hardSyncButton, 264, 251, 82, 27);
    // Oscillator section: knob 0 is VCO 2 TUNE, 1 and 2 are the pulse widths, 3 is drift.
    placeKnob (0, 253, 130, 94, 104);
    placeKnob (1, 36, 176, 94, 72);
    placeKnob (2, 145, 286, 94, 64);
    placeKnob (3, 252, 286, 94, 64);

    // Five 66-wide columns side by side from x 26: 26, 92, 158, 224, 290.
    for (int i = 0; i < 5; ++i) // mixer: VCO 1, VCO 2, SUB, NOISE, MIX DRIVE
        placeKnob (static_cast<std::size_t> (4 + i), 26 + 66 * i, 412, 66, 155);

    // Knob 9, the cutoff, gets the largest box; the three that follow sit 73 apart at x 493, 566
    // and 639.
    placeKnob (9, 380, 138, 118, 204);
    for (int i = 1; i <= 3; ++i) // resonance, envelope amount, key tracking
        placeKnob (static_cast<std::size_t> (9 + i), 420 + 73 * i, 151, 72, 182);

    for (int j = 0; j < 4; ++j) // attack, decay, sustain, release
        placeKnob (static_cast<std::size_t> (13 + j), 382 + 80 * j, 412, 78, 155);

    // Grid height 292 matches the field's full-height layout, so at the smallest window, 675
    // pixels tall, the field is 219 tall and its jack rows close up.
    place (patchBay, 735, 143, 674, 292);
    place (lfoShapeBox, 742, 505, 142, 26);
    place (seqRateBox, 32, 647, 94, 27);
    place (seqEnableButton, 134, 647, 112, 27);
    // Knobs 17 to 19 are LFO rate, S&H rate and attenuverter, with 20 (HPF) and 24 (glide) below
    // them; 21 to 23 are reverb, size and output.
    placeKnob (17, 738, 548, 100, 130);
    placeKnob (18, 842, 548, 100, 130);
    placeKnob (19, 946, 548, 100, 130);
    placeKnob (20, 738, 694, 100, 125);
    placeKnob (24, 946, 694, 100, 125);
    placeKnob (21, 1090, 512, 100, 145);
    placeKnob (22, 1200, 512, 100, 145);
    placeKnob (23, 1307, 512, 100, 145);
    placeKnob (25, 32, 687, 94, 128);
    placeKnob (26, 140, 687, 94, 128);

    // Columns 27 apart from x 260, the same columns as the step numbers drawn in paint.
    for (int j = 0; j < 16; ++j)
        place (stepSliders[j], 260 + 27 * j, 660, 24, 155);
}

// Layers from back to front: flat fill, scan lines, scratches, header stripes, section plates, the
// dark header band with its texts, then the step numbers.
void PluginEditor::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    g.fillAll (backgroundColour);

    // Scan lines and scratches are laid out in pixels and do not scale.
    for (int y = 0; y < height; y += 3)
    {
        // Lines fall every 3 pixels; every sixth line, where y is a multiple of 18, is brighter.
        g.setColour (juce::Colours::white.withAlpha (y % 18 == 0 ? 0.026f : 0.007f));
        g.drawHorizontalLine (y, 0.0f, static_cast<float> (width));
    }

    for (int i = 0; i < 48; ++i)
    {
        g.setColour (i % 3 == 0 ? juce::Colours::black.withAlpha (0.018f) : juce::Colours::white.withAlpha (0.018f));
        // Fixed multipliers scatter the scratches without randomness, so every paint draws the
        // same marks; at width 1440, i = 1 gives x0 342, row 258 and x1 443.
        const int x0 = (313 * i + 29) % std::max (width, 1);
        const int row = (197 * i + 61) % std::max (height, 1);
        const int x1 = std::min (x0 + 70 + 31 * (i % 5), width);
        g.drawLine (static_cast<float> (x0), static_cast<float> (row), static_cast<float> (x1),
                    static_cast<float> (row), 0.6f);
    }

    g.setColour (orange.darker (0.15f));
    g.fillRect (toPixels (0, 86, 1440, 3));
    g.setColour (cyan.darker (0.35f));
    g.fillRect (toPixels (0, 89, 1440, 2));
    g.setColour (lime.darker (0.5f));
    g.fillRect (toPixels (0, 91, 1440, 1));

    for (const auto& s : sections)
        drawSection (g, toPixels (s.x, s.y, s.w, s.h), s.title, s.accent);

    g.setColour (ink.withAlpha (0.9f));
    g.fillRect (toPixels (0, 0, 1440, 86));

    g.setColour (orange);
    g.setFont (juce::Font (31.0f, juce::Font::bold));
    g.drawText ("Orvik", toPixels (22, 10, 120, 38), juce::Justification::centredLeft, true);

    g.setColour (cyan);
    g.setFont (juce::Font (19.0f));
    g.drawText ("Veltrana", toPixels (22, 46, 180, 25), juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.setFont (juce::Font (11.0f));
    g.drawText ("SEMI-MODULAR VOLTAGE INSTRUMENT", toPixels (205, 16, 270, 20), juce::Justification::centredLeft, true);

    g.setColour (orange);
    g.drawText ("Lumbra  /  SYNTH PRODUCTS", toPixels (1180, 12, 235, 20), juce::Justification::centredRight, true);

    g.setColour (cyan.withAlpha (0.7f));
    g.drawText ("INDEPENDENT DESIGN / 2026", toPixels (1180, 38, 235, 20), juce::Justification::centredRight, true);

    g.setColour (cyan);
    g.setFont (juce::Font (8.0f));
    // Step numbers use the step sliders' columns, just above them at grid y 641.
    for (int n = 1; n <= 16; ++n)
        g.drawText (juce::String (n), toPixels (260 + 27 * (n - 1), 641, 24, 14), juce::Justification::centred, true);
}

// Draws one plate inside area: an offset shadow, an opaque face, the texture, a dark veil and a
// gradient over the inset, two rims, the accent tab, four screws and the title.
void PluginEditor::drawSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                juce::Colour accent)
{
    const auto x = static_cast<float> (area.getX());
    const auto y = static_cast<float> (area.getY());
    const auto w = static_cast<float> (area.getWidth());
    const auto h = static_cast<float> (area.getHeight());
    // The inset leaves 2 pixels of face showing all round and never goes negative on a tiny area.
    const juce::Rectangle<float> inner { x + 2.0f, y + 2.0f, std::max (w - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f) };

    g.setColour (juce::Colours::black.withAlpha (0.72f));
    // The shadow is the plate's size shifted 3 right and 4 down, so it shows below and to the
    // right.
    g.fillRoundedRectangle (x + 3.0f, y + 4.0f, w, h, 7.0f);

    g.setColour (sectionFace);
    g.fillRoundedRectangle (x, y, w, h, 6.0f);

    // The face colour is opaque, so the texture is drawn at full opacity.
    if (panelImage.isValid())
        g.drawImage (panelImage, inner, juce::RectanglePlacement::stretchToFit, false);

    // A 0.54 black veil darkens the texture before the gradient lights the top left and shades the
    // bottom right.
    g.setColour (juce::Colours::black.withAlpha (0.54f));
    g.fillRoundedRectangle (inner, 4.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.08f), x, y,
                                             juce::Colours::black.withAlpha (0.2f), x + w, y + h, false));
    g.fillRoundedRectangle (inner, 4.0f);

    g.setColour (sectionRim);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 6.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.9f));
    g.drawRoundedRectangle (inner, 4.0f, 1.0f);

    g.setColour (accent.darker (0.35f));
    g.fillRoundedRectangle (x + 10.0f, y + 8.0f, 5.0f, 18.0f, 2.0f);
    g.setColour (accent);
    g.fillRect (x + 11.0f, y + 9.0f, 2.0f, 15.0f);

    // Screw centres sit 9 pixels in from each corner; each gets a dark rim, a lit gradient head
    // and a diagonal slot.
    const juce::Point<float> screws[] = {
        { x + 9.0f, y + 9.0f }, { x + w - 9.0f, y + 9.0f }, { x + 9.0f, y + h - 9.0f }, { x + w - 9.0f, y + h - 9.0f }
    };
    for (const auto& c : screws)
    {
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
        g.setGradientFill (
            juce::ColourGradient (screwLight, c.x - 3.0f, c.y - 3.0f, screwDark, c.x + 3.0f, c.y + 3.0f, false));
        g.fillEllipse (c.x - 3.0f, c.y - 3.0f, 6.0f, 6.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawLine (c.x - 1.7f, c.y + 1.7f, c.x + 1.7f, c.y - 1.7f, 0.8f);
    }

    g.setColour (accent);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // The title box leaves 22 pixels at each side, clearing the tab and the corner screws; text
    // that does not fit is shortened with an ellipsis.
    g.drawText (title, juce::Rectangle<int> (area.getX() + 22, area.getY(), std::max (area.getWidth() - 44, 0), 34),
                juce::Justification::centredLeft, true);
}

} // namespace tesk
