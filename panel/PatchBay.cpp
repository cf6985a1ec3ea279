#include "PatchBay.h"

#include "Palette.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace tesk
{

namespace
{
const char* const outputNames[PatchBay::numOutputs] = { "LFO", "ENV", "S&H", "VCO 2", "VELOCITY" };
const char* const inputNames[PatchBay::numInputs] = { "VCO 1 PITCH", "VCO 2 PITCH", "PWM 1",   "PWM 2",
                                                      "CUTOFF",      "VCA",         "LFO RATE" };

// Colours of new cables, chosen by the number of cables already patched.
const juce::uint32 cablePalette[] = { 0xffff8a2au, 0xff72dce8u, 0xffc7e94au, 0xffff4fa3u, 0xffa77cffu };

constexpr float jackRadius = 15.0f; // a point this far from a jack's centre misses it
constexpr float newCableDepth = 0.65f;

// The field's height on the panel at 1440 x 900. The jack rows were laid out
// for it and keep their places in any field at least this tall.
constexpr float fullHeight = 292.0f;

// The centre of jack `index` of a column whose jacks lie `spacing` apart from
// `first` down in a full-height field.
//
// A shorter field (219 px at the smallest panel) cannot hold the rows as they
// are, so the column's middle and spacing shrink with the height, but never
// to less than twice the hit radius: neighbours' hit areas must not overlap.
// Centres are rounded to whole pixels so the sockets and their rings stay as
// crisp as at full height.
//
// A restored state may carry any jack number. Positions are computed in float
// and kept within a band around the field, so a wild number neither overflows
// nor sends the path flattener off to a point billions of pixels away.
float jackRow (float first, float spacing, int count, int index, int fieldHeight) noexcept
{
    float y = first + spacing * static_cast<float> (index);
    const float height = static_cast<float> (fieldHeight);
    if (height < fullHeight)
    {
        const float scale = height / fullHeight;
        const float middle = static_cast<float> (count - 1) * 0.5f;
        const float shrunkSpacing = std::max (spacing * scale, 2.0f * jackRadius);
        y = std::round ((first + spacing * middle) * scale + shrunkSpacing * (static_cast<float> (index) - middle));
    }
    return std::clamp (y, -100000.0f, 100000.0f);
}
} // namespace

PatchBay::PatchBay (PluginProcessor& processor) : processorRef (processor)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    startTimerHz (60);
}

PatchBay::~PatchBay()
{
    stopTimer();
}

juce::Point<float> PatchBay::outputJack (int index) const noexcept
{
    return { 74.0f, jackRow (54.0f, 45.0f, numOutputs, index, getHeight()) };
}

juce::Point<float> PatchBay::inputJack (int index) const noexcept
{
    return { static_cast<float> (getWidth() - 76), jackRow (38.0f, 35.0f, numInputs, index, getHeight()) };
}

int PatchBay::inputAt (juce::Point<float> p) const
{
    for (int i = 0; i < numInputs; ++i)
    {
        const auto jack = inputJack (i);
        if (std::hypot (p.x - jack.x, p.y - jack.y) < jackRadius)
            return i;
    }
    return -1;
}

void PatchBay::mouseDown (const juce::MouseEvent& e)
{
    dragSource = -1;
    for (int i = 0; i < numOutputs; ++i)
    {
        const auto jack = outputJack (i);
        if (std::hypot (e.position.x - jack.x, e.position.y - jack.y) < jackRadius)
        {
            dragSource = i;
            break;
        }
    }

    dragPosition = e.position;

    if (e.mods.isRightButtonDown())
    {
        const int input = inputAt (e.position);
        if (input >= 0)
        {
            auto list = processorRef.getCables();
            list.erase (
                std::remove_if (list.begin(), list.end(), [input] (const Cable& c) { return c.destination == input; }),
                list.end());
            processorRef.setCables (std::move (list));
            repaintWhole();
        }
    }
}

void PatchBay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragSource < 0)
        return;

    dragPosition = e.position;
    hoverInput = inputAt (e.position);
    repaintWhole();
}

void PatchBay::mouseUp (const juce::MouseEvent& e)
{
    if (dragSource < 0)
        return;

    const int input = inputAt (e.position);
    if (input >= 0)
    {
        auto list = processorRef.getCables();
        const auto count = list.size();
        if (count < maxCables)
        {
            list.push_back ({ dragSource, input, newCableDepth, cablePalette[count % 5] });
            processorRef.setCables (std::move (list));
        }
    }

    dragSource = -1;
    hoverInput = -1;
    repaintWhole();
}

void PatchBay::timerCallback()
{
    phase += 0.045f;

    // Compared with what was last requested rather than what paint() last
    // drew: a paint may cover only part of the field, and a part painted
    // with new state beside a part left as it was would pass for up to date.
    const auto now = currentPicture();
    if (now != requested)
    {
        requested = now;
        repaint();
    }
}

void PatchBay::repaintWhole()
{
    requested = currentPicture();
    repaint();
}

juce::Colour PatchBay::dragColour() const
{
    return juce::Colour::fromHSV (std::fmod (phase * 0.02f + 0.06f, 1.0f), 0.8f, 1.0f, 1.0f);
}

PatchBay::Picture PatchBay::currentPicture() const
{
    Picture picture;
    picture.width = getWidth();
    picture.height = getHeight();
    picture.dragSource = dragSource;
    picture.hoverInput = hoverInput;
    if (dragSource >= 0)
    {
        picture.dragPosition = dragPosition;
        picture.dragColour = dragColour().getARGB();
    }

    const auto list = processorRef.getCables();
    picture.numCables = std::min (list.size(), maxDrawnCables);
    for (std::size_t i = 0; i < picture.numCables; ++i)
        picture.cables[i] = { list[i].source, list[i].destination, list[i].colour };
    return picture;
}

bool PatchBay::Picture::operator== (const Picture& other) const noexcept
{
    const auto sameCable = [] (const DrawnCable& a, const DrawnCable& b)
    { return a.source == b.source && a.destination == b.destination && a.colour == b.colour; };

    return width == other.width && height == other.height && dragSource == other.dragSource
           && hoverInput == other.hoverInput && dragPosition == other.dragPosition && dragColour == other.dragColour
           && numCables == other.numCables
           && std::equal (cables.begin(), cables.begin() + static_cast<std::ptrdiff_t> (numCables),
                          other.cables.begin(), sameCable);
}

void PatchBay::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff17201du), 0.0f, 0.0f, ink, static_cast<float> (width),
                                             static_cast<float> (height), false));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    g.setColour (steel);
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (std::max (width - 1, 0)),
                            static_cast<float> (std::max (height - 1, 0)), 5.0f, 1.0f);

    g.setFont (juce::Font (9.0f, juce::Font::bold));

    // Jack centres lie on whole pixels (jackRow), so these conversions are exact.
    for (int i = 0; i < numOutputs; ++i)
    {
        const int y = static_cast<int> (outputJack (i).y);
        g.setColour (cyan);
        g.drawText (outputNames[i], 8, y - 8, 48, 16, juce::Justification::centredRight, true);
        g.setColour (juce::Colours::black);
        g.fillEllipse (64.0f, static_cast<float> (y - 10), 20.0f, 20.0f);
        g.setColour (cyan.darker (0.35f));
        g.drawEllipse (67.0f, static_cast<float> (y - 7), 14.0f, 14.0f, 3.0f);
    }

    for (int i = 0; i < numInputs; ++i)
    {
        const int x = width - 76;
        const int y = static_cast<int> (inputJack (i).y);
        const bool hover = i == hoverInput;
        const float fx = static_cast<float> (x);
        const float fy = static_cast<float> (y);

        g.setColour (hover ? lime : orange);
        g.drawText (inputNames[i], x + 18, y - 8, 94, 16, juce::Justification::centredLeft, true);

        g.setColour (hover ? lime.withAlpha (0.25f) : juce::Colours::black);
        const float s = hover ? 30.0f : 20.0f;
        g.fillEllipse (fx - s / 2.0f, fy - s / 2.0f, s, s);

        g.setColour (hover ? lime : orange.darker (0.3f));
        g.drawEllipse (fx - 7.0f, fy - 7.0f, 14.0f, 14.0f, 3.0f);
    }

    const auto list = processorRef.getCables();
    const auto drawn = std::min (list.size(), maxDrawnCables);
    for (std::size_t i = 0; i < drawn; ++i)
        drawCable (g, outputJack (list[i].source), inputJack (list[i].destination), juce::Colour (list[i].colour),
                   false);

    if (dragSource >= 0)
    {
        drawCable (g, outputJack (dragSource), dragPosition, dragColour(), true);
    }

    g.setColour (cyan.withAlpha (0.65f));
    g.drawText ("DRAG OUTPUT TO INPUT  /  RIGHT-CLICK INPUT TO CLEAR", 0, height - 22, width, 16,
                juce::Justification::centred, true);
}

void PatchBay::drawCable (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour,
                          bool highlight)
{
    const float dx = to.x - from.x;
    const float bend = 0.28f * dx;
    const float sag = 0.08f * std::fabs (to.y - from.y) + 0.11f * std::fabs (dx) + 34.0f;

    // Both control points hang `sag` below their ends, so longer and steeper
    // cables droop further.
    juce::Path path;
    path.startNewSubPath (from);
    path.cubicTo (from.x + bend, from.y + sag, to.x - bend, to.y + sag, to.x, to.y);

    g.setColour (juce::Colours::black.withAlpha (0.58f));
    g.strokePath (path, juce::PathStrokeType (9.0f));
    g.setColour (colour.darker (0.48f));
    g.strokePath (path, juce::PathStrokeType (7.0f));
    g.setColour (colour.brighter (highlight ? 0.4f : 0.16f).withAlpha (0.92f));
    g.strokePath (path, juce::PathStrokeType (3.2f));
    g.setColour (juce::Colours::white.withAlpha (highlight ? 0.6f : 0.2f));
    g.strokePath (path, juce::PathStrokeType (1.0f));

    for (const auto point : { from, to })
    {
        g.setColour (juce::Colours::black);
        g.fillEllipse (point.x - 9.0f, point.y - 9.0f, 18.0f, 18.0f);
        g.setColour (colour);
        g.fillEllipse (point.x - 6.0f, point.y - 6.0f, 12.0f, 12.0f);
    }
}

} // namespace tesk
