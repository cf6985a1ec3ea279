// The panel look: the palette, the crop of the knob picture, the dial (scale
// ticks, drop shadow, knob picture or fallback disc and pointer) and the toggle
// plates. Everything is drawn with JUCE's software renderer into an image and
// read back at pixels whose colour does not depend on fonts.

#include "Palette.h"
#include "PanelLook.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr float pi = juce::MathConstants<float>::pi;

float degrees (float d)
{
    return d * pi / 180.0f;
}

// PNG bytes of an opaque w x h picture whose pixel (x, y) has red = x and
// green = y (both below 256 here), so a crop can be located from its pixels.
juce::MemoryBlock coordinatePicture (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> (x), static_cast<juce::uint8> (y), 0x80, 1.0f));

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

// PNG bytes of an opaque picture drawn by `paint` on a w x h canvas.
template <typename Painter>
juce::MemoryBlock paintedPicture (int w, int h, Painter&& paint)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        paint (g);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

std::unique_ptr<tesk::PanelLook> lookFrom (const juce::MemoryBlock& png)
{
    return std::make_unique<tesk::PanelLook> (png.getData(), png.getSize());
}

// Where the dial lands for a slider area, as the look lays it out: the area
// less a 5-pixel margin, centred, radius 0.42 of the smaller side.
struct Dial
{
    float cx, cy, r;

    explicit Dial (juce::Rectangle<int> area)
    {
        const auto w = static_cast<float> (std::max (area.getWidth() - 10, 0));
        const auto h = static_cast<float> (std::max (area.getHeight() - 10, 0));
        cx = static_cast<float> (area.getX() + 5) + w * 0.5f;
        cy = static_cast<float> (area.getY() + 5) + h * 0.5f;
        r = std::min (w, h) * 0.42f;
    }

    // The pixel under the point at `angle` (JUCE's convention: 0 at twelve
    // o'clock, clockwise) and `radius` from the centre.
    juce::Point<int> pixelAt (float angle, float radius) const
    {
        return { static_cast<int> (std::floor (cx + std::sin (angle) * radius)),
                 static_cast<int> (std::floor (cy - std::cos (angle) * radius)) };
    }
};

struct Angles
{
    float start, end;
};

Angles defaultAngles()
{
    const juce::Slider slider;
    const auto p = slider.getRotaryParameters();
    return { p.startAngleRadians, p.endAngleRadians };
}

juce::Image renderDial (tesk::PanelLook& look, juce::Rectangle<int> area, float position, Angles angles,
                        juce::Colour background, int imageWidth, int imageHeight)
{
    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (background);
        juce::Slider slider;
        look.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position, angles.start,
                               angles.end, slider);
    }
    return image;
}

juce::Colour pixel (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}

int red (juce::Colour c)
{
    return c.getRed();
}
int green (juce::Colour c)
{
    return c.getGreen();
}
int blue (juce::Colour c)
{
    return c.getBlue();
}

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (red (actual) - red (expected)) <= tolerance
           && std::abs (green (actual) - green (expected)) <= tolerance
           && std::abs (blue (actual) - blue (expected)) <= tolerance;
}

std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

// A tick pixel drawn on black: a lit tick is orange (red well above green and
// blue), an unlit one grey (three channels alike). Partial coverage and the
// shadow disc only scale the channels, so the hue tells them apart.
enum class TickState
{
    lit,
    unlit,
    unclear
};

TickState classifyTick (juce::Colour c)
{
    const int r = red (c), g = green (c), b = blue (c);
    const int hi = std::max ({ r, g, b }), lo = std::min ({ r, g, b });
    if (hi < 8)
        return TickState::unclear;
    if (r * 2 > g * 3 && r > b * 3)
        return TickState::lit;
    if (hi - lo <= hi / 4 + 2)
        return TickState::unlit;
    return TickState::unclear;
}

// One stock look and one whose picture did not decode, shared by the suite.
struct PanelLookDrawing : ::testing::Test
{
    static void SetUpTestSuite()
    {
        stock = std::make_unique<tesk::PanelLook>();
        const char garbage[] = "this is not a picture of anything";
        fallback = std::make_unique<tesk::PanelLook> (garbage, sizeof (garbage));
    }

    static void TearDownTestSuite()
    {
        stock.reset();
        fallback.reset();
    }

    static std::unique_ptr<tesk::PanelLook> stock;
    static std::unique_ptr<tesk::PanelLook> fallback;
};

std::unique_ptr<tesk::PanelLook> PanelLookDrawing::stock;
std::unique_ptr<tesk::PanelLook> PanelLookDrawing::fallback;

//==============================================================================
TEST (PanelPalette, NamedColoursHaveTheirValues)
{
    const struct
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    } rows[] = {
        { "ink", tesk::ink, 0xff070c0bu },       { "steel", tesk::steel, 0xff39423fu },
        { "cyan", tesk::cyan, 0xff9bdbe1u },     { "lime", tesk::lime, 0xffc7e94au },
        { "orange", tesk::orange, 0xffff8a2au },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.colour.getARGB(), row.argb) << row.name;
}

TEST (PanelLookSetup, ValueBoxColoursAreOrangeTextWithoutBoxOrOutline)
{
    const tesk::PanelLook look;
    EXPECT_EQ (look.findColour (juce::Slider::textBoxTextColourId), tesk::orange);
    EXPECT_EQ (look.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (look.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
}

TEST (PanelLookSetup, StockKnobPictureIsCroppedToTheCentral927Square)
{
    const tesk::PanelLook look;
    ASSERT_TRUE (look.knobImage.isValid());
    EXPECT_EQ (look.knobImage.getWidth(), 927);
    EXPECT_EQ (look.knobImage.getHeight(), 927);

    // The crop starts at (163, 163) of the decoded picture.
    const auto full = juce::ImageFileFormat::loadFrom (
        BinaryData::Orvik_vintage_knob_v2_png, static_cast<std::size_t> (BinaryData::Orvik_vintage_knob_v2_pngSize));
    ASSERT_EQ (full.getWidth(), 1254);
    for (int y = 0; y < 927; y += 103)
        for (int x = 0; x < 927; x += 103)
            EXPECT_EQ (look.knobImage.getPixelAt (x, y).getARGB(), full.getPixelAt (x + 163, y + 163).getARGB())
                << "at " << x << ", " << y;
}

TEST (PanelLookSetup, PictureOfAnySizeIsCroppedToItsCentralSquare)
{
    // side = (int) (min (W, H) * 0.74f) in single precision; left and top
    // centre it with integer division.
    const struct
    {
        int w, h, side, left, top;
    } rows[] = {
        { 100, 60, 44, 28, 8 }, { 60, 100, 44, 8, 28 }, { 60, 101, 44, 8, 28 },
        { 50, 50, 37, 6, 6 }, // 50 * 0.74f is 37 in float, below 37 in double
        { 7, 5, 3, 2, 1 },      { 3, 3, 2, 0, 0 },      { 255, 200, 148, 53, 26 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.w) + " x " + std::to_string (row.h));
        const auto look = lookFrom (coordinatePicture (row.w, row.h));
        ASSERT_TRUE (look->knobImage.isValid());
        EXPECT_EQ (look->knobImage.getWidth(), row.side);
        EXPECT_EQ (look->knobImage.getHeight(), row.side);

        const auto first = look->knobImage.getPixelAt (0, 0);
        EXPECT_EQ (red (first), row.left);
        EXPECT_EQ (green (first), row.top);
        const auto last = look->knobImage.getPixelAt (row.side - 1, row.side - 1);
        EXPECT_EQ (red (last), row.left + row.side - 1);
        EXPECT_EQ (green (last), row.top + row.side - 1);
    }
}

TEST (PanelLookSetup, DataThatIsNoPictureLeavesTheKnobImageNull)
{
    // Only data no decoder claims: a damaged PNG would test the platform's
    // libpng error handling rather than the look (on Linux the JUCE package
    // used here crashes inside libpng on one).
    const juce::String text ("not a picture, just some words");
    std::vector<juce::MemoryBlock> blocks;
    blocks.emplace_back (text.toRawUTF8(), text.getNumBytesAsUTF8());
    blocks.emplace_back ("GIF87a", 6);                           // a signature and nothing else
    blocks.emplace_back (static_cast<std::size_t> (4096), true); // zeros
    blocks.emplace_back();                                       // nothing at all

    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const tesk::PanelLook look (blocks[i].getData(), blocks[i].getSize());
        EXPECT_FALSE (look.knobImage.isValid()) << "block " << i;
        EXPECT_EQ (look.findColour (juce::Slider::textBoxTextColourId), tesk::orange) << "block " << i;
    }
}

//==============================================================================
struct TickCase
{
    const char* name;
    juce::Rectangle<int> area;
    int imageWidth, imageHeight;
    float position;
    bool defaultRange;
    Angles explicitAngles;
    int expectedLit;
};

void PrintTo (const TickCase& c, std::ostream* os)
{
    *os << c.name;
}

struct DialTicks : PanelLookDrawing, ::testing::WithParamInterface<TickCase>
{
};

TEST_P (DialTicks, LightTheTicksUpToThePosition)
{
    const auto& c = GetParam();
    const auto angles = c.defaultRange ? defaultAngles() : c.explicitAngles;
    const Dial dial (c.area);

    for (auto* look : { stock.get(), fallback.get() })
    {
        SCOPED_TRACE (look == stock.get() ? "stock picture" : "fallback knob");
        const auto image =
            renderDial (*look, c.area, c.position, angles, juce::Colours::black, c.imageWidth, c.imageHeight);

        int lit = 0;
        for (int i = 0; i <= 10; ++i)
        {
            const float a = (angles.end - angles.start) * static_cast<float> (i) / 10.0f + angles.start;
            const auto colour = pixel (image, dial.pixelAt (a, dial.r + 3.5f));
            const auto state = classifyTick (colour);
            EXPECT_NE (state, TickState::unclear) << "tick " << i << " " << describe (colour);
            EXPECT_EQ (state == TickState::lit, i < c.expectedLit) << "tick " << i << " " << describe (colour);
            lit += state == TickState::lit ? 1 : 0;
        }
        EXPECT_EQ (lit, c.expectedLit);
    }
}

const juce::Rectangle<int> square { 0, 0, 100, 100 };

INSTANTIATE_TEST_SUITE_P (
    Positions, DialTicks,
    ::testing::Values (
        TickCase { "at0", square, 100, 100, 0.0f, true, {}, 1 },
        TickCase { "at0_05", square, 100, 100, 0.05f, true, {}, 2 },
        TickCase { "at0_5", square, 100, 100, 0.5f, true, {}, 6 },
        TickCase { "at0_949", square, 100, 100, 0.949f, true, {}, 10 },
        TickCase { "at0_95", square, 100, 100, 0.95f, true, {}, 11 },
        TickCase { "at1", square, 100, 100, 1.0f, true, {}, 11 },
        TickCase { "halfCircleOverTheTop", square, 100, 100, 0.3f, false, { -pi / 2.0f, pi / 2.0f }, 4 },
        TickCase { "reversedRange", square, 100, 100, 0.74f, false, { degrees (135.0f), degrees (-135.0f) }, 8 },
        TickCase { "offsetWideArea", { 20, 10, 160, 100 }, 200, 120, 0.5f, true, {}, 6 },
        TickCase { "tallArea", { 5, 0, 90, 150 }, 100, 150, 0.15f, true, {}, 3 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (PanelLookDrawing, ShadowShowsBelowTheKnobAndNotAboveIt)
{
    // A black disc at alpha 0.62, 2.5 px right and 3.5 px down of the knob,
    // reaching past the knob's edge; white under it turns mid grey.
    const auto angles = defaultAngles();
    const Dial dial (square);

    const struct
    {
        float angleDegrees;
        bool shadowed;
    } rows[] = { { 160.0f, true }, { 180.0f, true }, { 200.0f, true }, { 315.0f, false }, { 340.0f, false } };

    for (auto* look : { stock.get(), fallback.get() })
    {
        SCOPED_TRACE (look == stock.get() ? "stock picture" : "fallback knob");
        const auto image = renderDial (*look, square, 0.5f, angles, juce::Colours::white, 100, 100);

        for (const auto& row : rows)
        {
            const auto c = pixel (image, dial.pixelAt (degrees (row.angleDegrees), dial.r + 2.5f));
            if (row.shadowed)
                EXPECT_TRUE (near (c, juce::Colour::greyLevel (0.38f), 8)) << row.angleDegrees << " " << describe (c);
            else
                EXPECT_TRUE (near (c, juce::Colours::white, 3)) << row.angleDegrees << " " << describe (c);
        }
    }
}

TEST_F (PanelLookDrawing, KnobPictureIsDrawnAtOpacity062OverTheShadow)
{
    // A solid opaque red picture: inside the knob the result is 0.62 red over
    // the shadow (0.38 of white), never the picture's own full red.
    const auto look = lookFrom (paintedPicture (64, 64, [] (juce::Graphics& g) { g.fillAll (juce::Colours::red); }));
    ASSERT_TRUE (look->knobImage.isValid());
    const Dial dial (square);

    for (const float position : { 0.0f, 0.37f, 1.0f })
    {
        const auto image = renderDial (*look, square, position, defaultAngles(), juce::Colours::white, 100, 100);
        for (const auto offset : { juce::Point<int> (0, 0), juce::Point<int> (-12, 7), juce::Point<int> (10, -15) })
        {
            const auto c =
                pixel (image, juce::Point<int> (static_cast<int> (dial.cx), static_cast<int> (dial.cy)) + offset);
            const auto shadowOnWhite = 0.38f * 255.0f;
            const auto expected =
                juce::Colour::fromFloatRGBA ((0.62f * 255.0f + 0.38f * shadowOnWhite) / 255.0f,
                                             0.38f * shadowOnWhite / 255.0f, 0.38f * shadowOnWhite / 255.0f, 1.0f);
            EXPECT_TRUE (near (c, expected, 8)) << position << " " << describe (c);
            EXPECT_GT (green (c), 20) << "the picture must not cover its background fully";
        }
    }

    // The stock picture shows the same: its centre depends on what lies below.
    const auto onWhite = renderDial (*stock, square, 0.5f, defaultAngles(), juce::Colours::white, 100, 100);
    const auto onBlack = renderDial (*stock, square, 0.5f, defaultAngles(), juce::Colours::black, 100, 100);
    const juce::Point<int> centre (static_cast<int> (dial.cx), static_cast<int> (dial.cy));
    EXPECT_GE (green (pixel (onWhite, centre)) - green (pixel (onBlack, centre)), 20);
}

struct PointerCase
{
    float position;
    bool defaultRange;
    Angles explicitAngles;
};

std::vector<PointerCase> pointerCases()
{
    return { { 0.0f, true, {} },
             { 1.0f, true, {} },
             { 0.5f, true, {} },
             { 0.25f, false, { -pi / 2.0f, pi / 2.0f } },
             { 0.6f, false, { 0.0f, 1.5f * pi } } };
}

TEST_F (PanelLookDrawing, FallbackPointerFollowsTheKnobAngle)
{
    const Dial dial (square);
    for (const auto& c : pointerCases())
    {
        const auto angles = c.defaultRange ? defaultAngles() : c.explicitAngles;
        const float theta = (angles.end - angles.start) * c.position + angles.start;
        SCOPED_TRACE ("position " + std::to_string (c.position) + ", angle " + std::to_string (theta));
        const auto image = renderDial (*fallback, square, c.position, angles, juce::Colours::white, 100, 100);

        const auto along = pixel (image, dial.pixelAt (theta, dial.r * 0.5f));
        EXPECT_TRUE (near (along, tesk::orange, 6)) << describe (along);

        // Everywhere else on the disc: its plain dark face.
        for (const float turn : { 0.5f, 0.25f, -0.25f })
        {
            const auto away = pixel (image, dial.pixelAt (theta + turn * 2.0f * pi, dial.r * 0.5f));
            EXPECT_TRUE (near (away, juce::Colour (0xff161918u), 3)) << turn << " " << describe (away);
        }
    }
}

TEST_F (PanelLookDrawing, PicturePointerFollowsTheKnobAngle)
{
    // An opaque blue picture with a white bar from the top edge of the cropped
    // square down to its centre: a pointer at twelve o'clock.
    const auto look = lookFrom (paintedPicture (100, 100,
                                                [] (juce::Graphics& g)
                                                {
                                                    g.fillAll (juce::Colours::blue);
                                                    g.setColour (juce::Colours::white);
                                                    g.fillRect (46, 13, 8, 36);
                                                }));
    ASSERT_EQ (look->knobImage.getWidth(), 74);
    const Dial dial (square);

    for (const auto& c : pointerCases())
    {
        const auto angles = c.defaultRange ? defaultAngles() : c.explicitAngles;
        const float theta = (angles.end - angles.start) * c.position + angles.start;
        SCOPED_TRACE ("position " + std::to_string (c.position) + ", angle " + std::to_string (theta));
        const auto image = renderDial (*look, square, c.position, angles, juce::Colours::white, 100, 100);

        const auto along = pixel (image, dial.pixelAt (theta, dial.r * 0.6f));
        EXPECT_GT (red (along), 150) << describe (along);
        for (const float turn : { 0.5f, 0.25f, -0.25f })
        {
            const auto away = pixel (image, dial.pixelAt (theta + turn * 2.0f * pi, dial.r * 0.6f));
            EXPECT_LT (red (away), 80) << turn << " " << describe (away);
            EXPECT_GT (blue (away), 150) << turn << " " << describe (away);
        }
    }
}

TEST_F (PanelLookDrawing, TinySliderAreaStillDrawsTicksAroundItsCentre)
{
    // Ten pixels or less leave a radius of 0: the ticks become short strokes
    // between 2 and 5 px around the centre; shadow and knob have no size.
    const struct
    {
        juce::Rectangle<int> area;
    } rows[] = {
        { { 10, 10, 10, 10 } }, { { 13, 13, 4, 4 } }, { { 10, 10, 0, 0 } }, { { 10, 5, 10, 20 } }, { { 5, 10, 20, 10 } }
    };

    for (auto* look : { stock.get(), fallback.get() })
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.area.toString().toStdString());
            const Dial dial (row.area);
            const auto image = renderDial (*look, row.area, 0.5f, defaultAngles(), juce::Colours::black, 30, 30);

            int painted = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    if (c.getBrightness() == 0.0f)
                        continue;
                    ++painted;
                    const float distance =
                        std::hypot (static_cast<float> (x) + 0.5f - dial.cx, static_cast<float> (y) + 0.5f - dial.cy);
                    EXPECT_GT (distance, 1.0f) << "at " << x << ", " << y;
                    EXPECT_LT (distance, 6.5f) << "at " << x << ", " << y;
                }
            EXPECT_GT (painted, 8);

            // Straight up at 3.5 px lies the middle tick (position 0.5 of the
            // default range), lit.
            EXPECT_EQ (classifyTick (pixel (image, dial.pixelAt (0.0f, 3.5f))), TickState::lit);
        }
    }
}

//==============================================================================
juce::Image renderToggle (tesk::PanelLook& look, int width, int height, bool on, bool highlighted = false,
                          bool down = false, int imageWidth = 0)
{
    juce::ToggleButton button ("HARD SYNC");
    button.setBounds (0, 0, width, height);
    button.setToggleState (on, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, std::max (imageWidth, std::max (width, 1)), std::max (height, 1), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        look.drawToggleButton (g, button, highlighted, down);
    }
    return image;
}

TEST_F (PanelLookDrawing, TogglePlateIsOrangeWhenOnAndInkWhenOffWithASteelOutline)
{
    const struct
    {
        bool on;
        juce::Colour face;
    } rows[] = { { true, tesk::orange }, { false, tesk::ink } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.on ? "on" : "off");
        const auto image = renderToggle (*fallback, 112, 27, row.on);

        // Inside the plate, left of the centred text.
        for (const auto p : { juce::Point<int> (6, 13), juce::Point<int> (4, 4), juce::Point<int> (107, 22) })
            EXPECT_TRUE (near (pixel (image, p), row.face, 1)) << p.toString() << " " << describe (pixel (image, p));

        // The outline of the plate (1, 1, 110, 25), one pixel thick, straddles
        // pixel column 0 and row 0 by half: steel at about half cover.
        for (const auto p : { juce::Point<int> (0, 13), juce::Point<int> (60, 0), juce::Point<int> (111, 13) })
        {
            const auto c = pixel (image, p);
            EXPECT_TRUE (near (c.withAlpha (1.0f), tesk::steel, 4)) << p.toString() << " " << describe (c);
            EXPECT_GT (c.getAlpha(), 90) << p.toString();
            EXPECT_LT (c.getAlpha(), 170) << p.toString();
        }

        // Corners stay clear: the plate has rounded corners of size 3.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

TEST_F (PanelLookDrawing, ToggleIgnoresHoverAndPress)
{
    for (const bool on : { false, true })
    {
        const auto plain = renderToggle (*stock, 112, 27, on);
        for (const auto flags : { std::pair (true, false), std::pair (false, true), std::pair (true, true) })
        {
            const auto other = renderToggle (*stock, 112, 27, on, flags.first, flags.second);
            int differing = 0;
            for (int y = 0; y < 27; ++y)
                for (int x = 0; x < 112; ++x)
                    differing += plain.getPixelAt (x, y) == other.getPixelAt (x, y) ? 0 : 1;
            EXPECT_EQ (differing, 0) << on << flags.first << flags.second;
        }
    }
}

TEST_F (PanelLookDrawing, ToggleTwoPixelsWideOrLessGetsNoPlate)
{
    for (const int width : { 2, 1, 0 })
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        const auto image = renderToggle (*fallback, width, 20, true, false, false, 12);

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 12; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (x >= 3)
                    EXPECT_EQ (c.getAlpha(), 0) << "at " << x << ", " << y;
                EXPECT_FALSE (c.getAlpha() > 0 && near (c.withAlpha (1.0f), tesk::orange, 40))
                    << "orange face at " << x << ", " << y;
            }
    }
}

} // namespace
