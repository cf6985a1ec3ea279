// The patch field: cables drawn from an output jack to an input jack with the
// mouse, cleared per input with a right press, and shown from the processor's
// cable list at every paint. Mouse events are built by hand and handed to the
// field directly; rendering goes through JUCE's software renderer.

#include "FactoryPresets.h"
#include "Palette.h"
#include "PatchBay.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using tesk::Cable;
using testsupport::makeCable;

constexpr juce::uint32 palette[] = { 0xffff8a2au, 0xff72dce8u, 0xffc7e94au, 0xffff4fa3u, 0xffa77cffu };

// Distinct cables, none of them into input 4 (CUTOFF) unless asked.
std::vector<Cable> numberedCables (int count, int destination = 1)
{
    std::vector<Cable> list;
    for (int i = 0; i < count; ++i)
        list.push_back (
            makeCable (i % 5, destination, 0.1f * static_cast<float> (i), 0xff000000u + static_cast<uint32_t> (i)));
    return list;
}

// Depth compared by value (any NaN matches any NaN), naming the cable that differs;
// testsupport::sameCables compares the bits instead.
::testing::AssertionResult sameCables (const std::vector<Cable>& actual, const std::vector<Cable>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();

    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        const auto& a = actual[i];
        const auto& e = expected[i];
        const bool sameDepth = (std::isnan (a.depth) && std::isnan (e.depth)) || a.depth == e.depth;
        if (a.source != e.source || a.destination != e.destination || ! sameDepth || a.colour != e.colour)
            return ::testing::AssertionFailure() << "cable " << i << ": {" << a.source << ", " << a.destination << ", "
                                                 << a.depth << ", " << std::hex << a.colour << "}";
    }
    return ::testing::AssertionSuccess();
}

// Stands in for the field's cached image so that its repaint requests can be
// counted without a window on screen.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return true;
    }
    void releaseResources() override {}
    int requests = 0;
};

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> p, juce::ModifierKeys mods, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, p, now, 1, dragged);
}

// Presses on one point of the field and releases on another, as a drag does.
void pressAndRelease (tesk::PatchBay& field, juce::Point<float> from, juce::Point<float> to,
                      juce::ModifierKeys mods = leftButton)
{
    field.mouseDown (mouseEvent (field, from, mods, false));
    field.mouseDrag (mouseEvent (field, to, mods, true));
    field.mouseUp (mouseEvent (field, to, mods.withoutMouseButtons(), true));
}

juce::Image renderField (juce::Component& field)
{
    juce::Image image (juce::Image::ARGB, field.getWidth(), field.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    field.paintEntireComponent (g, false);
    return image;
}

struct PatchField : ::testing::Test
{
    std::unique_ptr<tesk::PluginProcessor> processor = std::make_unique<tesk::PluginProcessor>();
    tesk::PatchBay field { *processor };

    PatchField()
    {
        processor->setCables ({});
        field.setSize (674, 292); // its size on the panel at 1440 x 900
    }

    juce::Point<float> output (int i) const { return { 74.0f, 54.0f + 45.0f * static_cast<float> (i) }; }
    juce::Point<float> input (int i) const
    {
        return { static_cast<float> (field.getWidth() - 76), 38.0f + 35.0f * static_cast<float> (i) };
    }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, bool dragged = false)
    {
        return mouseEvent (field, p, mods, dragged);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { field.mouseDown (event (p, mods)); }
    void moveTo (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        field.mouseDrag (event (p, mods, true));
    }
    void release (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        field.mouseUp (event (p, mods.withoutMouseButtons(), true));
    }

    void drawCable (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = leftButton)
    {
        press (from, mods);
        moveTo ((from + to) * 0.5f, mods);
        moveTo (to, mods);
        release (to, mods);
    }

    juce::ValueTree patches() const { return processor->apvts.state.getChildWithName ("PATCHES"); }

    juce::Image render() { return renderField (field); }

    static juce::Colour at (const juce::Image& image, juce::Point<float> p)
    {
        return image.getPixelAt (static_cast<int> (std::floor (p.x)), static_cast<int> (std::floor (p.y)));
    }
};

// Runs the message loop until the condition holds or two seconds have passed
// (a generous bound for a loaded machine, not a measurement).
template <typename Condition>
void pumpUntil (Condition&& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (! condition() && juce::Time::getMillisecondCounter() <= deadline)
        testsupport::runMessageLoop (10);
}

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
           && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

//==============================================================================
TEST_F (PatchField, DragFromLfoToCutoffAddsAnOrangeCable)
{
    drawCable (output (0), input (4));
    EXPECT_TRUE (sameCables (processor->getCables(), { makeCable (0, 4, 0.65f, 0xffff8a2au) }));

    // The same two jacks again: a second cable, coloured by the new count.
    drawCable (output (0), input (4));
    EXPECT_TRUE (sameCables (processor->getCables(),
                             { makeCable (0, 4, 0.65f, 0xffff8a2au), makeCable (0, 4, 0.65f, 0xff72dce8u) }));

    // The saved state follows.
    EXPECT_EQ (patches().getNumChildren(), 2);
}

TEST_F (PatchField, EveryOutputReachesEveryInput)
{
    std::vector<Cable> expected;
    for (int source = 0; source < 5; ++source)
        for (int destination = 0; destination < 7; ++destination)
        {
            if (expected.size() == 16)
            {
                processor->setCables ({});
                expected.clear();
            }
            drawCable (output (source), input (destination));
            expected.push_back (makeCable (source, destination, 0.65f, palette[expected.size() % 5]));
            ASSERT_TRUE (sameCables (processor->getCables(), expected)) << source << " -> " << destination;
        }
}

TEST_F (PatchField, NewCableColourFollowsTheCountBeforeIt)
{
    // From 0 to 15 cables already patched: the new one is appended in palette
    // colour count mod 5 and the others stay as they were.
    for (int count = 0; count < 16; ++count)
    {
        SCOPED_TRACE ("count " + std::to_string (count));
        auto before = numberedCables (count);
        processor->setCables (before);

        drawCable (output (2), input (5));

        before.push_back (makeCable (2, 5, 0.65f, palette[count % 5]));
        EXPECT_TRUE (sameCables (processor->getCables(), before));
    }
}

TEST_F (PatchField, SixteenOrMoreCablesTakeNoNewOne)
{
    for (const int count : { 16, 17, 40 })
    {
        SCOPED_TRACE ("count " + std::to_string (count));
        const auto before = numberedCables (count);
        processor->setCables (before);
        const auto saved = patches();

        drawCable (output (0), input (4));

        EXPECT_TRUE (sameCables (processor->getCables(), before));
        EXPECT_EQ (patches(), saved) << "the saved state must not be rewritten";
    }
}

//==============================================================================
struct ReleaseCase
{
    const char* name;
    float dx, dy;            // offset from input 4's centre
    bool absolute;           // dx, dy is a position of its own
    int expectedDestination; // -1: no cable
};

void PrintTo (const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

struct ReleasePoint : PatchField, ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P (ReleasePoint, DecidesTheInput)
{
    const auto& c = GetParam();
    const auto point = c.absolute ? juce::Point<float> (c.dx, c.dy) : input (4) + juce::Point<float> (c.dx, c.dy);

    // Hover over CUTOFF on the way, so only the release point can decide.
    press (output (1));
    moveTo (input (4));
    moveTo (point);
    const auto saved = patches();
    release (point);

    if (c.expectedDestination < 0)
    {
        EXPECT_TRUE (processor->getCables().empty());
        EXPECT_EQ (patches(), saved);
    }
    else
    {
        EXPECT_TRUE (sameCables (processor->getCables(), { makeCable (1, c.expectedDestination, 0.65f, 0xffff8a2au) }));
    }

    // The drag is over: another release adds nothing.
    release (input (4));
    EXPECT_EQ (processor->getCables().size(), c.expectedDestination < 0 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P (Points, ReleasePoint,
                          ::testing::Values (ReleaseCase { "centre", 0.0f, 0.0f, false, 4 },
                                             ReleaseCase { "right14_9", 14.9f, 0.0f, false, 4 },
                                             ReleaseCase { "up14_9", 0.0f, -14.9f, false, 4 },
                                             ReleaseCase { "right15", 15.0f, 0.0f, false, -1 },
                                             ReleaseCase { "left15", -15.0f, 0.0f, false, -1 },
                                             ReleaseCase { "diagonal15", 9.0f, 12.0f, false, -1 },
                                             ReleaseCase { "diagonal14_9", 8.9f, 11.9f, false, 4 },
                                             ReleaseCase { "nextInputDown", 0.0f, 35.0f, false, 5 },
                                             ReleaseCase { "betweenInputs", 0.0f, 17.5f, false, -1 },
                                             ReleaseCase { "middleOfField", 300.0f, 150.0f, true, -1 },
                                             ReleaseCase { "onAnOutput", 74.0f, 99.0f, true, -1 },
                                             ReleaseCase { "outsideTheField", -40.0f, 500.0f, true, -1 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PatchField, PressBesideEveryOutputStartsNoDrag)
{
    const juce::Point<float> misses[] = { output (0) + juce::Point<float> (15.0f, 0.0f),
                                          output (2) + juce::Point<float> (0.0f, -15.0f),
                                          output (4) + juce::Point<float> (-9.0f, 12.0f),
                                          { 300.0f, 150.0f },
                                          input (4) };
    for (const auto p : misses)
    {
        press (p);
        moveTo (input (3));
        release (input (3));
        EXPECT_TRUE (processor->getCables().empty()) << p.toString();
    }

    // Just inside the radius still grabs the jack.
    press (output (3) + juce::Point<float> (0.0f, 14.9f));
    release (input (3));
    EXPECT_TRUE (sameCables (processor->getCables(), { makeCable (3, 3, 0.65f, 0xffff8a2au) }));
}

//==============================================================================
TEST_F (PatchField, RightPressOnAnInputRemovesOnlyItsCablesKeepingTheOrder)
{
    const std::vector<Cable> list = { makeCable (0, 4, 0.1f, 0xff000001u), makeCable (1, 1, 0.2f, 0xff000002u),
                                      makeCable (2, 4, 0.3f, 0xff000003u), makeCable (3, 6, 0.4f, 0xff000004u),
                                      makeCable (4, 4, 0.5f, 0xff000005u), makeCable (0, 0, 0.6f, 0xff000006u),
                                      makeCable (2, 7, 0.7f, 0xff000007u) };
    processor->setCables (list);

    press (input (4), rightButton);
    release (input (4), rightButton);

    const std::vector<Cable> expected = { list[1], list[3], list[5], list[6] };
    EXPECT_TRUE (sameCables (processor->getCables(), expected));

    // The saved state mirrors the shorter list.
    const auto saved = patches();
    ASSERT_EQ (saved.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (static_cast<int> (saved.getChild (i).getProperty ("destination")),
                   expected[static_cast<std::size_t> (i)].destination);
}

TEST_F (PatchField, RightPressOnAnInputWithoutCablesStillRewritesTheSavedList)
{
    const auto list = numberedCables (5, 2);
    processor->setCables (list);
    const auto before = patches();

    press (input (6), rightButton);

    EXPECT_TRUE (sameCables (processor->getCables(), list));
    EXPECT_NE (patches(), before) << "expected a fresh PATCHES child";
    EXPECT_TRUE (patches().isEquivalentTo (before));
}

TEST_F (PatchField, PressesThatChangeNothing)
{
    // A left press on an input, and a right press where there is no input,
    // leave the list and the saved state alone.
    const auto list = numberedCables (3, 4);
    processor->setCables (list);

    const struct
    {
        juce::Point<float> at;
        juce::ModifierKeys mods;
        const char* what;
    } rows[] = {
        { input (4), leftButton, "left press on CUTOFF" },
        { input (4) + juce::Point<float> (15.0f, 0.0f), rightButton, "right press beside CUTOFF" },
        { { 300.0f, 150.0f }, rightButton, "right press in the open" },
    };

    for (const auto& row : rows)
    {
        const auto before = patches();
        press (row.at, row.mods);
        release (row.at, row.mods);
        EXPECT_TRUE (sameCables (processor->getCables(), list)) << row.what;
        EXPECT_EQ (patches(), before) << row.what;
    }
}

TEST_F (PatchField, RightPressOnAnOutputStartsADrag)
{
    processor->setCables ({ makeCable (0, 0, 0.5f, 0xff123456u) });
    drawCable (output (2), input (0), rightButton);
    EXPECT_TRUE (sameCables (processor->getCables(),
                             { makeCable (0, 0, 0.5f, 0xff123456u), makeCable (2, 0, 0.65f, 0xff72dce8u) }));
}

//==============================================================================
TEST_F (PatchField, InputAtFindsTheJackWithinFifteenPixels)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const struct
    {
        int width, height;
        float x, y; // x relative to the input column (width - 76)
        int expected;
    } rows[] = {
        { 674, 292, 0.0f, 38.0f, 0 },
        { 674, 292, 0.0f, 73.0f, 1 },
        { 674, 292, 0.0f, 108.0f, 2 },
        { 674, 292, 0.0f, 143.0f, 3 },
        { 674, 292, 0.0f, 178.0f, 4 },
        { 674, 292, 0.0f, 213.0f, 5 },
        { 674, 292, 0.0f, 248.0f, 6 },
        { 674, 292, 14.9f, 178.0f, 4 },
        { 674, 292, -14.9f, 38.0f, 0 },
        { 674, 292, 15.0f, 178.0f, -1 },
        { 674, 292, 0.0f, 38.0f - 15.0f, -1 },
        { 674, 292, 0.0f, 55.5f, -1 },
        { 674, 292, 0.0f, 262.9f, 6 },
        { 674, 292, 0.0f, 263.0f, -1 },
        { 674, 292, -600.0f, 54.0f, -1 },
        { 674, 292, 90.0f, 108.0f, -1 },
        { 674, 292, 0.0f, -1.0e6f, -1 },
        { 674, 292, inf, inf, -1 },
        { 674, 292, nan, nan, -1 },
        { 674, 292, 0.0f, nan, -1 },
        // The column follows the right edge, and a taller field keeps the
        // rows where they are (shorter fields: EveryJackCanBePressedAtEverySize).
        { 898, 389, 0.0f, 143.0f, 3 },
        { 898, 389, 14.0f, 248.0f, 6 },
        { 898, 389, 0.0f, 263.0f, -1 },
    };

    for (const auto& row : rows)
    {
        field.setSize (row.width, row.height);
        const juce::Point<float> p (static_cast<float> (row.width - 76) + row.x, row.y);
        EXPECT_EQ (field.inputAt (p), row.expected) << row.width << " x " << row.height << " at " << p.toString();
    }

    // A field of no size at all still answers at its jacks.
    field.setSize (0, 0);
    for (int i = 0; i < tesk::PatchBay::numInputs; ++i)
        EXPECT_EQ (field.inputAt (field.inputJack (i)), i);
}

//==============================================================================
// A jack is within reach when it lies inside the field with its whole hit
// area, the panel hands a press on it to the field, the press takes that very
// jack, and its socket is painted there. From 1440 x 900 up every jack keeps
// the place it has always had (listed here); only shorter fields move them.
TEST (PatchFieldOnThePanel, EveryJackCanBePressedAtEverySize)
{
    const float fullOutputRows[] = { 54, 99, 144, 189, 234 };
    const float fullInputRows[] = { 38, 73, 108, 143, 178, 213, 248 };

    const struct
    {
        int width, height;
        bool rowsAsAtFullSize;
    } sizes[] = {
        { 1080, 675, false }, // the smallest panel: a field 219 px high
        { 1248, 780, false }, { 1438, 899, false }, { 1440, 900, true }, { 1600, 1000, true }, { 1920, 1200, true },
    };

    auto processor = std::make_unique<tesk::PluginProcessor>();
    processor->setCables ({});
    auto editor = std::make_unique<tesk::PluginEditor> (*processor);
    editor->setVisible (true); // finding the component under a point needs it

    tesk::PatchBay* found = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* bay = dynamic_cast<tesk::PatchBay*> (child))
            found = bay;
    ASSERT_NE (found, nullptr);
    auto& field = *found;

    constexpr float hitRadius = 15.0f;
    for (const auto& size : sizes)
    {
        editor->setSize (size.width, size.height);
        const auto image = renderField (field);
        const auto bounds = field.getLocalBounds().toFloat();

        const auto check = [&] (juce::Point<float> centre, const std::string& jack, juce::Colour ring)
        {
            SCOPED_TRACE (std::to_string (size.width) + " x " + std::to_string (size.height) + ", " + jack + " at "
                          + centre.toString().toStdString());
            EXPECT_TRUE (
                bounds.contains (juce::Rectangle<float> (2.0f * hitRadius, 2.0f * hitRadius).withCentre (centre)));
            EXPECT_EQ (editor->getComponentAt (field.getPosition() + centre.toInt()), &field);
            EXPECT_EQ (image.getPixelAt (centre.toInt().x, centre.toInt().y), juce::Colours::black);
            EXPECT_TRUE (near (image.getPixelAt (centre.toInt().x + 7, centre.toInt().y), ring, 2));
        };

        for (int i = 0; i < tesk::PatchBay::numOutputs; ++i)
        {
            const auto centre = field.outputJack (i);
            check (centre, "output " + std::to_string (i), tesk::cyan.darker (0.35f));
            if (size.rowsAsAtFullSize)
                EXPECT_EQ (centre, juce::Point<float> (74.0f, fullOutputRows[i]));

            processor->setCables ({});
            pressAndRelease (field, centre, field.inputJack (0));
            EXPECT_TRUE (sameCables (processor->getCables(), { makeCable (i, 0, 0.65f, palette[0]) }))
                << size.width << " x " << size.height << ", output " << i;
        }

        for (int i = 0; i < tesk::PatchBay::numInputs; ++i)
        {
            const auto centre = field.inputJack (i);
            check (centre, "input " + std::to_string (i), tesk::orange.darker (0.3f));
            if (size.rowsAsAtFullSize)
                EXPECT_EQ (centre, juce::Point<float> (static_cast<float> (field.getWidth() - 76), fullInputRows[i]));

            EXPECT_EQ (field.inputAt (centre), i);
            processor->setCables ({});
            pressAndRelease (field, field.outputJack (0), centre);
            EXPECT_TRUE (sameCables (processor->getCables(), { makeCable (0, i, 0.65f, palette[0]) }))
                << size.width << " x " << size.height << ", input " << i;
            field.mouseDown (mouseEvent (field, centre, rightButton, false));
            field.mouseUp (mouseEvent (field, centre, {}, false));
            EXPECT_TRUE (processor->getCables().empty()) << size.width << " x " << size.height << ", input " << i;
        }
    }

    // Cables name their jacks, not places: a patch and its saved copy come
    // through every size unchanged.
    const std::vector<Cable> patch = { makeCable (4, 6, 0.65f, palette[0]), makeCable (0, 4, -0.3f, palette[1]),
                                       makeCable (3, 0, 1.0f, palette[2]) };
    processor->setCables (patch);
    const auto saved = processor->apvts.state.getChildWithName ("PATCHES");
    for (const auto& size : sizes)
        editor->setSize (size.width, size.height);
    EXPECT_TRUE (sameCables (processor->getCables(), patch));
    EXPECT_EQ (processor->apvts.state.getChildWithName ("PATCHES"), saved);
}

//==============================================================================
TEST_F (PatchField, DraggedCableHueAdvancesWithEveryTimerTick)
{
    // The dragged cable's plug shows its colour: hue 0.06 at first, 0.0009
    // more per tick, wrapping round the colour circle.
    const juce::Point<float> end (300.0f, 120.0f);
    press (output (0));
    moveTo (end);

    int ticks = 0;
    const struct
    {
        int ticksBefore;
        float hue;
    } rows[] = { { 0, 0.06f }, { 100, 0.15f }, { 500, 0.51f }, { 1100, 0.05f } };

    for (const auto& row : rows)
    {
        while (ticks < row.ticksBefore)
        {
            field.timerCallback();
            ++ticks;
        }
        const auto c = at (render(), end);
        const auto expected = juce::Colour::fromHSV (row.hue, 0.8f, 1.0f, 1.0f);
        EXPECT_TRUE (near (c, expected, 3))
            << ticks << " ticks: " << describe (c) << ", expected " << describe (expected);
    }

    // The release ends the drag: the end point shows nothing of a cable.
    release (end);
    EXPECT_FALSE (near (at (render(), end), juce::Colour::fromHSV (0.05f, 0.8f, 1.0f, 1.0f), 40));
}

TEST_F (PatchField, TimerRunsOnTheMessageLoopAndRepaints)
{
    ORVIK_SKIP_WITHOUT_MESSAGE_LOOP();
    const juce::Point<float> end (300.0f, 120.0f);
    press (output (0));
    moveTo (end);
    const auto first = at (render(), end);

    pumpUntil ([&] { return at (render(), end).getHue() > first.getHue() + 0.002f; });
    const auto later = at (render(), end);
    EXPECT_GT (later.getHue(), first.getHue() + 0.002f) << describe (first) << " then " << describe (later);
    release (end);

    // While a drag is under way, the ticks the loop delivers keep asking for
    // repaints as the colour moves on (RepaintsExactlyWhenItsPictureChanges
    // follows each tick by hand).
    tesk::PatchBay shown (*processor);
    shown.setSize (674, 292);
    shown.setVisible (true);
    auto* counter = new RepaintCounter();
    shown.setCachedComponentImage (counter); // the field owns it from here

    shown.mouseDown (mouseEvent (shown, output (0), leftButton, false));
    const int before = counter->requests;
    pumpUntil ([&] { return counter->requests >= before + 3; });
    EXPECT_GE (counter->requests, before + 3);
}

//==============================================================================
// Stands in for the window: keeps the field's picture and paints again only
// the parts the field has invalidated, as the screen does, counting requests.
struct ScreenCopy : juce::CachedComponentImage
{
    explicit ScreenCopy (juce::Component& c) : owner (c) {}

    // The picture the window shows now.
    juce::Image show()
    {
        const auto bounds = owner.getLocalBounds();
        if (image.getBounds() != bounds)
        {
            image = juce::Image (juce::Image::ARGB, std::max (bounds.getWidth(), 1), std::max (bounds.getHeight(), 1),
                                 true, juce::SoftwareImageType());
            stale = bounds;
        }
        if (! stale.isEmpty())
        {
            for (const auto& r : stale)
                image.clear (r);
            juce::Graphics g (image);
            g.reduceClipRegion (stale);
            owner.paintEntireComponent (g, true);
            stale.clear();
        }
        return image.createCopy();
    }

    void paint (juce::Graphics& g) override { g.drawImageAt (show(), 0, 0); }
    bool invalidateAll() override
    {
        ++requests;
        stale = owner.getLocalBounds();
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++requests;
        stale.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> stale;
    int requests = 0;
};

int differentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + b.getWidth() * b.getHeight();

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() ? 1 : 0;
    return count;
}

// After every step the window shows exactly what a field repainted whole at
// every tick would show, and the field has asked for a repaint exactly when
// its picture changed. Once nothing moves, further ticks ask for nothing.
TEST_F (PatchField, RepaintsExactlyWhenItsPictureChanges)
{
    field.setVisible (true);
    auto* screen = new ScreenCopy (field);
    field.setCachedComponentImage (screen); // the field owns it from here

    const std::vector<Cable> restoredCables = { makeCable (3, 5, 0.4f, palette[4]),
                                                makeCable (0, 1, 0.2f, palette[2]) };
    juce::MemoryBlock restoredState;
    processor->setCables (restoredCables);
    processor->getStateInformation (restoredState);
    processor->setCables ({});

    int presetWithCables = -1;
    const auto& bank = tesk::getFactoryPresets();
    for (std::size_t i = 0; i < bank.size() && presetWithCables < 0; ++i)
        if (! bank[i].cables.empty())
            presetWithCables = static_cast<int> (i);
    ASSERT_GE (presetWithCables, 0);

    auto manyCables = numberedCables (70);
    const auto recolour = [&] (std::size_t index)
    {
        manyCables[index].colour ^= 0x00ffffffu;
        processor->setCables (manyCables);
    };

    const struct
    {
        const char* what;
        std::function<void()> act;
        bool changesPicture;
        bool animates; // a drag is under way: its cable changes colour as time passes
    } steps[] = {
        { "nothing happens", [] {}, false, false },
        { "a press and release away from every jack",
          [&] {
              drawCable ({ 300.0f, 150.0f }, { 320.0f, 160.0f });
          },
          false, false },
        { "another party patches a cable", [&] { processor->setCables ({ makeCable (1, 4, 0.5f, palette[0]) }); }, true,
          false },
        { "another party changes only its depth",
          [&] { processor->setCables ({ makeCable (1, 4, -0.8f, palette[0]) }); }, false, false },
        { "another party recolours it", [&] { processor->setCables ({ makeCable (1, 4, -0.8f, palette[3]) }); }, true,
          false },
        { "a press on an output starts a drag", [&] { press (output (2)); }, true, true },
        { "time passes during the drag", [] {}, true, true },
        { "the dragged end moves",
          [&] {
              moveTo ({ 260.0f, 140.0f });
          },
          true, true },
        { "the dragged end hovers over an input", [&] { moveTo (input (5) + juce::Point<float> (-5.0f, 3.0f)); }, true,
          true },
        { "the dragged end leaves it", [&] { moveTo (input (5) + juce::Point<float> (-40.0f, 3.0f)); }, true, true },
        { "the drag ends on an input", [&] { release (input (5)); }, true, false },
        { "a preset is loaded", [&] { processor->loadProgram (presetWithCables); }, true, false },
        { "a saved state is restored",
          [&] { processor->setStateInformation (restoredState.getData(), static_cast<int> (restoredState.getSize())); },
          true, false },
        { "a right press clears an input", [&] { press (input (5), rightButton); }, true, false },
        { "the field is resized", [&] { field.setSize (505, 219); }, true, false },
        { "another party patches more cables than are drawn", [&] { processor->setCables (manyCables); }, true, false },
        { "one beyond the drawn ones is recoloured", [&] { recolour (tesk::PatchBay::maxDrawnCables); }, false, false },
        { "the last drawn one is recoloured", [&] { recolour (tesk::PatchBay::maxDrawnCables - 1); }, true, false },
    };

    field.timerCallback();
    screen->show();

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const int before = screen->requests;
        step.act();
        for (int tick = 0; tick < 3; ++tick)
            field.timerCallback();

        EXPECT_EQ (screen->requests > before, step.changesPicture) << screen->requests - before << " requests";
        EXPECT_EQ (differentPixels (screen->show(), render()), 0);

        if (! step.animates)
        {
            const int settled = screen->requests;
            for (int tick = 0; tick < 5; ++tick)
                field.timerCallback();
            EXPECT_EQ (screen->requests, settled);
        }
    }
}

//==============================================================================
TEST_F (PatchField, CablePlugsShowTheCableColour)
{
    processor->setCables ({ makeCable (1, 2, 0.5f, 0xff3366ccu), makeCable (4, 6, -1.0f, 0xffc7e94au),
                            makeCable (3, 5, 0.2f, 0x00000000u) });
    const auto image = render();

    EXPECT_TRUE (near (at (image, output (1)), juce::Colour (0xff3366ccu), 2)) << describe (at (image, output (1)));
    EXPECT_TRUE (near (at (image, input (2)), juce::Colour (0xff3366ccu), 2)) << describe (at (image, input (2)));
    EXPECT_TRUE (near (at (image, output (4)), juce::Colour (0xffc7e94au), 2));
    EXPECT_TRUE (near (at (image, input (6)), juce::Colour (0xffc7e94au), 2));

    // A transparent colour leaves the black plug showing.
    EXPECT_TRUE (near (at (image, input (5)), juce::Colours::black, 2)) << describe (at (image, input (5)));

    // An input without a cable shows its empty black socket inside an orange
    // ring; the ring turns lime while a dragged cable hovers over the jack.
    const auto ring = input (0) + juce::Point<float> (7.0f, 0.0f);
    EXPECT_TRUE (near (at (image, input (0)), juce::Colours::black, 2));
    EXPECT_TRUE (near (at (image, ring), tesk::orange.darker (0.3f), 2)) << describe (at (image, ring));

    press (output (0));
    moveTo (input (0) + juce::Point<float> (0.0f, 60.0f));
    moveTo (input (0) + juce::Point<float> (-40.0f, 0.0f));
    EXPECT_TRUE (near (at (render(), ring), tesk::orange.darker (0.3f), 2));
    moveTo (input (0) + juce::Point<float> (-10.0f, 0.0f));
    EXPECT_TRUE (near (at (render(), ring), tesk::lime, 2)) << describe (at (render(), ring));
    release ({ 300.0f, 150.0f });
    EXPECT_TRUE (near (at (render(), ring), tesk::orange.darker (0.3f), 2));
}

TEST_F (PatchField, HostileCablesAreDrawnWithoutHarm)
{
    // A restored state may hold any numbers: jacks far outside both columns,
    // depths that are no numbers, a transparent colour.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Cable> hostile = {
        makeCable (INT_MIN, INT_MAX, nan, 0u),  makeCable (INT_MAX, INT_MIN, inf, 0xffffffffu),
        makeCable (-1, 7, -inf, 0x80ff0000u),   makeCable (7, -1, 1.0e30f, 0xff00ff00u),
        makeCable (INT_MIN, INT_MIN, 0.0f, 0u), makeCable (INT_MAX, INT_MAX, -0.0f, 0x01020304u),
        makeCable (2, 3, 0.5f, 0xff3366ccu),
    };
    processor->setCables (hostile);

    for (const auto& size : { juce::Point<int> (674, 292), juce::Point<int> (505, 219), juce::Point<int> (20, 10) })
    {
        field.setSize (size.x, size.y);
        const auto image = field.createComponentSnapshot (field.getLocalBounds());
        EXPECT_TRUE (image.isValid());
    }
    field.setSize (674, 292);

    // The ordinary cable among them still shows at its plugs.
    const auto image = render();
    EXPECT_TRUE (near (at (image, input (3)), juce::Colour (0xff3366ccu), 2)) << describe (at (image, input (3)));

    // The list is shown, not repaired, and the field still takes a cable.
    EXPECT_TRUE (sameCables (processor->getCables(), hostile));
    drawCable (output (0), input (4));
    auto expected = hostile;
    expected.push_back (makeCable (0, 4, 0.65f, palette[hostile.size() % 5]));
    EXPECT_TRUE (sameCables (processor->getCables(), expected));
}

TEST_F (PatchField, TenThousandCablesAreDrawnAndTheFieldStaysUsable)
{
    std::vector<Cable> many;
    many.reserve (10000);
    for (int i = 0; i < 10000; ++i)
        many.push_back (makeCable (i % 5, 4, 0.5f, palette[i % 5]));
    processor->setCables (many);

    // The plugs at CUTOFF show one of the cables' colours.
    const auto plug = at (render(), input (4));
    bool paletteColour = false;
    for (const auto colour : palette)
        paletteColour = paletteColour || near (plug, juce::Colour (colour), 2);
    EXPECT_TRUE (paletteColour) << describe (plug);

    // Full list: a drag adds nothing; clearing CUTOFF empties it; then a drag
    // adds the first cable again.
    drawCable (output (1), input (2));
    EXPECT_EQ (processor->getCables().size(), 10000u);
    press (input (4), rightButton);
    EXPECT_TRUE (processor->getCables().empty());
    drawCable (output (1), input (2));
    EXPECT_TRUE (sameCables (processor->getCables(), { makeCable (1, 2, 0.65f, 0xffff8a2au) }));
}

} // namespace
