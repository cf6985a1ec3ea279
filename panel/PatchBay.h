#pragma once

#include "voice/SynthSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>

namespace tesk
{

class PluginProcessor;

// The patch field: five output jacks on the left, seven input jacks on the
// right. Dragging from an output to an input adds a cable; a right press on an
// input removes every cable into it.
//
// The field keeps no copy of the cable list: it reads the processor's list at
// every paint and edit and hands back a whole new list after each change, so
// it never holds the processor's cable lock across its own work. Jacks sit at
// fixed pixel positions and the input column follows the right edge; only a
// field shorter than the one at 1440 x 900 draws its rows closer together, so
// that every jack stays inside it.
//
// A 60 Hz timer animates the colour of a dragged cable and picks up cable
// edits made elsewhere (a preset load, a restored state, a host). It repaints
// only when something paint() draws has changed since the field last asked to
// be repainted: repainting an idle field whole at every tick would keep a core
// busy redrawing the panel behind it.
class PatchBay : public juce::Component, public juce::Timer
{
public:
    explicit PatchBay (PluginProcessor& processor);
    ~PatchBay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The input jack under a point, or -1.
    int inputAt (juce::Point<float> p) const;

    // Centres of the jacks at the field's current size.
    juce::Point<float> outputJack (int index) const noexcept;
    juce::Point<float> inputJack (int index) const noexcept;

    // One cable with its two plugs.
    void drawCable (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour,
                    bool highlight);

    static constexpr int numOutputs = numModSources;     // ModSource's order, top to bottom
    static constexpr int numInputs = numModDestinations; // ModDestination's order

    // A restored state may hold any number of cables, though only the first
    // sixteen sound. Drawing stops after this many, so that a list of
    // thousands cannot stall the message thread.
    static constexpr std::size_t maxDrawnCables = 64;

private:
    // Everything paint() draws from, and nothing it does not draw: a cable's
    // depth is left out, and so are the dragged end and the animation phase
    // while no drag is under way.
    struct Picture
    {
        struct DrawnCable
        {
            juce::int32 source, destination;
            juce::uint32 colour;
        };

        int width = -1, height = -1;
        int dragSource = -1, hoverInput = -1;
        juce::Point<float> dragPosition;
        juce::uint32 dragColour = 0;
        std::size_t numCables = 0;
        std::array<DrawnCable, maxDrawnCables> cables {};

        bool operator== (const Picture& other) const noexcept;
        bool operator!= (const Picture& other) const noexcept { return ! operator== (other); }
    };

    Picture currentPicture() const;
    void repaintWhole();
    juce::Colour dragColour() const;

    PluginProcessor& processorRef;
    int dragSource = -1; // output where the current drag began
    int hoverInput = -1; // input under the dragged end
    juce::Point<float> dragPosition;
    float phase = 0.0f; // hue animation of the dragged cable
    Picture requested;  // what the field last asked to show

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchBay)
};

} // namespace tesk
