// The knob: a caption strip over a rotary slider with an editable value box,
// bound to one parameter of the processor's tree, drawn by the panel look it
// is handed and releasing that look when it goes.

#include "Knob.h"
#include "Palette.h"
#include "PanelLook.h"
#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

// The caption is found by child index, so this relies on the knob adding its caption first; if the
// order changes the dynamic_cast yields null and the tests' ASSERT_NE checks stop them before any
// dereference.
juce::Label* captionOf (tesk::Knob& knob)
{
    return dynamic_cast<juce::Label*> (knob.getChildComponent (0));
}
// The slider is expected to be the knob's second child, at index 1, after the caption.
juce::Slider* sliderOf (tesk::Knob& knob)
{
    return dynamic_cast<juce::Slider*> (knob.getChildComponent (1));
}

// The slider's value box is taken to be its first Label child; a slider with no text box gives
// nullptr, which callers assert against.
juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// Builds a synthetic left-button event at the centre of c, with c as both event and originating
// component and one timestamp for event and press, so slider handlers can be called directly
// without a real window; clicks sets the click count.
juce::MouseEvent mouseEventOn (juce::Component& c, juce::ModifierKeys mods, int clicks)
{
    const auto position = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, clicks, false);
}

// Each test gets a fresh processor and look; knobs from makeKnob live in test-body locals, so they
// are destroyed before these members and the look outlives them.
struct KnobTest : ::testing::Test
{
    std::unique_ptr<tesk::PluginProcessor> processor = std::make_unique<tesk::PluginProcessor>();
    tesk::PanelLook look; // declared before every knob, as the editor does

    // The look is passed by pointer and stays owned by the fixture; the knob only uses it.
    std::unique_ptr<tesk::Knob> makeKnob (const char* id, const char* caption)
    {
        return std::make_unique<tesk::Knob> (processor->apvts, id, caption, &look);
    }

    // Reads the parameter's current value in real units, such as hertz or decibels, not in its
    // normalised 0..1 form.
    float plainValue (const char* id) const { return testsupport::plainValue (*processor, id); }

    // Converts a real-unit value through the parameter's own range, so tests make no assumption
    // about skew, then sets it with host notification, the route the knob must pick up.
    void setPlain (const char* id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

//==============================================================================
TEST_F (KnobTest, CaptionStripOnTopAndSliderBelowOverlappingByTwoPixels)
{
    const auto knob = makeKnob ("cutoff", "FILTER");
    // Worked case 94 x 104 gives a caption at (0,0,94,14) and a slider at (0,12,94,92), so rows 12
    // and 13 overlap; 100 x 12 checks the slider shrinks to zero height rather than going
    // negative.
    const struct
    {
        int w, h;
    } sizes[] = { { 94, 104 }, { 118, 204 }, { 66, 155 }, { 49, 116 }, { 100, 12 } };

    for (const auto& s : sizes)
    {
        knob->setSize (s.w, s.h);
        ASSERT_NE (captionOf (*knob), nullptr);
        ASSERT_NE (sliderOf (*knob), nullptr);
        EXPECT_EQ (captionOf (*knob)->getBounds(), juce::Rectangle<int> (0, 0, s.w, 14)) << s.w << " x " << s.h;
        EXPECT_EQ (sliderOf (*knob)->getBounds(), juce::Rectangle<int> (0, 12, s.w, s.h - 12)) << s.w << " x " << s.h;
    }
}

TEST_F (KnobTest, CaptionIsACentredCyanLabelInJucesOwnLook)
{
    const auto knob = makeKnob ("resonance", "RESONANCE");
    auto* caption = captionOf (*knob);
    ASSERT_NE (caption, nullptr);
    // Exactly two children: no extra components sit inside the knob.
    EXPECT_EQ (knob->getNumChildComponents(), 2);
    EXPECT_EQ (caption->getText(), "RESONANCE");
    EXPECT_EQ (caption->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (caption->findColour (juce::Label::textColourId), tesk::cyan);
    EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 9.0f);
    EXPECT_FALSE (caption->getFont().isBold());
    // Only the slider gets the panel look; the caption keeps the default look.
    EXPECT_EQ (&caption->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_TRUE (caption->isVisible());
}

TEST_F (KnobTest, SliderIsARotaryDialWithAnEditableValueBoxBelowDrawnByTheLook)
{
    const auto knob = makeKnob ("cutoff", "FILTER");
    auto* slider = sliderOf (*knob);
    ASSERT_NE (slider, nullptr);

    EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (slider->isTextBoxEditable());
    // The value box size is fixed at 86 x 15 and does not follow the knob's width.
    EXPECT_EQ (slider->getTextBoxWidth(), 86);
    EXPECT_EQ (slider->getTextBoxHeight(), 15);
    EXPECT_TRUE (slider->isVisible());
    EXPECT_EQ (&slider->getLookAndFeel(), &look);
    EXPECT_EQ (slider->findColour (juce::Slider::textBoxTextColourId), tesk::orange);
    EXPECT_TRUE (slider->getTextValueSuffix().isEmpty());

    // The rotary angles stay JUCE's defaults.
    const juce::Slider plain;
    EXPECT_EQ (slider->getRotaryParameters().startAngleRadians, plain.getRotaryParameters().startAngleRadians);
    EXPECT_EQ (slider->getRotaryParameters().endAngleRadians, plain.getRotaryParameters().endAngleRadians);
    EXPECT_EQ (slider->getRotaryParameters().stopAtEnd, plain.getRotaryParameters().stopAtEnd);
}

//==============================================================================
struct BindingCase
{
    const char* id;
    const char* caption;
    double minimum, maximum, defaultValue;
    double fromParameter; // a value set on the parameter
    double fromSlider;    // a value set on the slider
};

// Makes gtest print a failing case by its id instead of dumping the struct's raw bytes.
void PrintTo (const BindingCase& c, std::ostream* os)
{
    *os << c.id;
}

struct KnobBinding : KnobTest, ::testing::WithParamInterface<BindingCase>
{
};

TEST_P (KnobBinding, SliderCarriesTheParametersRealRange)
{
    const auto& c = GetParam();
    const auto knob = makeKnob (c.id, c.caption);
    auto* slider = sliderOf (*knob);
    ASSERT_NE (slider, nullptr);
    // The parameter's range is held in single precision.
    EXPECT_FLOAT_EQ (static_cast<float> (slider->getMinimum()), static_cast<float> (c.minimum));
    EXPECT_FLOAT_EQ (static_cast<float> (slider->getMaximum()), static_cast<float> (c.maximum));
    // At construction the slider already shows the parameter's current value, not its own default.
    EXPECT_NEAR (slider->getValue(), plainValue (c.id), 1e-6);
}

TEST_P (KnobBinding, ParameterAndSliderFollowEachOther)
{
    const auto& c = GetParam();
    const auto knob = makeKnob (c.id, c.caption);
    auto* slider = sliderOf (*knob);
    ASSERT_NE (slider, nullptr);
    // Tolerance scales with the range: cutoff allows 1e-4 x 19980, about 2.0 Hz, while glide
    // allows 1e-4 x 2 = 0.0002.
    const double tolerance = 1e-4 * (c.maximum - c.minimum);

    setPlain (c.id, static_cast<float> (c.fromParameter));
    EXPECT_NEAR (slider->getValue(), c.fromParameter, tolerance);
    ASSERT_NE (valueBoxOf (*slider), nullptr);
    // The box text must match the parameter's own text for its value, so formatting goes through
    // the parameter with no suffix of the slider's own.
    EXPECT_EQ (valueBoxOf (*slider)->getText(), processor->apvts.getParameter (c.id)->getCurrentValueAsText());

    // Synchronous notification makes the slider's change reach the parameter before the next line
    // reads it.
    slider->setValue (c.fromSlider, juce::sendNotificationSync);
    EXPECT_NEAR (plainValue (c.id), c.fromSlider, tolerance);
}

TEST_P (KnobBinding, DoubleClickAndAltClickResetToTheDefaultInRealUnits)
{
    const auto& c = GetParam();
    const auto knob = makeKnob (c.id, c.caption);
    auto* slider = sliderOf (*knob);
    ASSERT_NE (slider, nullptr);
    const double tolerance = 1e-4 * (c.maximum - c.minimum);

    EXPECT_TRUE (slider->isDoubleClickReturnEnabled());
    // The return value is in real units: for cutoff it must be 1800, not that value's normalised
    // position.
    EXPECT_NEAR (slider->getDoubleClickReturnValue(), c.defaultValue, tolerance);

    // Moving away from the default first makes the reset observable; for glide the default is the
    // minimum 0.
    setPlain (c.id, static_cast<float> (c.fromParameter));
    slider->mouseDoubleClick (mouseEventOn (*slider, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR (plainValue (c.id), c.defaultValue, tolerance) << "double-click";

    setPlain (c.id, static_cast<float> (c.fromSlider));
    const auto altClick =
        mouseEventOn (*slider, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier, 1);
    // The test expects an alt-click press and release to reset as well, so both handlers are
    // called with the alt modifier.
    slider->mouseDown (altClick);
    slider->mouseUp (altClick);
    EXPECT_NEAR (plainValue (c.id), c.defaultValue, tolerance) << "alt-click";
}

// The cases cover a wide range (cutoff), negative ranges (output, osc2Tune), a default at the
// maximum (seqLength 16) and one at the minimum (glide 0); the lambda names each instance by id,
// such as /cutoff.
INSTANTIATE_TEST_SUITE_P (Parameters, KnobBinding,
                          ::testing::Values (BindingCase { "cutoff", "FILTER", 20.0, 20000.0, 1800.0, 440.0, 9000.0 },
                                             BindingCase { "output", "OUTPUT", -30.0, 6.0, -6.0, -18.5, 3.0 },
                                             BindingCase { "osc2Tune", "VCO 2 TUNE", -7.0, 7.0, 0.0, 3.25, -5.5 },
                                             BindingCase { "attack", "ATTACK", 0.001, 10.0, 0.008, 1.5, 4.0 },
                                             BindingCase { "seqLength", "STEPS", 1.0, 16.0, 16.0, 5.0, 12.0 },
                                             BindingCase { "glide", "GLIDE", 0.0, 2.0, 0.0, 0.75, 1.2 }),
                          [] (const auto& info) { return std::string (info.param.id); });

//==============================================================================
TEST_F (KnobTest, TypedTextIsReadByTheParameterAndLimitedToItsRange)
{
    // The rows check both parsing and clamping: "99999" becomes 20000, "-3" becomes 20, "40" on
    // output becomes 6, and "2500 Hz" must parse despite its unit text.
    const struct
    {
        const char* id;
        const char* text;
        float expected;
    } rows[] = {
        { "cutoff", "500", 500.0f },  { "cutoff", "2500 Hz", 2500.0f }, { "cutoff", "99999", 20000.0f },
        { "cutoff", "-3", 20.0f },    { "output", "-12.3", -12.3f },    { "output", "40", 6.0f },
        { "output", "-100", -30.0f }, { "seqLength", "7", 7.0f },       { "seqLength", "99", 16.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.id) + " <- \"" + row.text + "\"");
        const auto knob = makeKnob (row.id, "CAPTION");
        auto* slider = sliderOf (*knob);
        ASSERT_NE (slider, nullptr);
        auto* box = valueBoxOf (*slider);
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (box->isEditable());

        // Setting the label text with synchronous notification goes through the box's text-changed
        // path into the slider, as typing and committing would.
        box->setText (row.text, juce::sendNotificationSync);
        // A relative tolerance plus a 1e-4 floor: -12.3 allows 0.00123 + 0.0001 = 0.00133, and the
        // floor keeps it above zero for an expected value of 0.
        const float tolerance = 1e-4f * std::abs (row.expected) + 1e-4f;
        EXPECT_NEAR (slider->getValue(), row.expected, tolerance);
        EXPECT_NEAR (plainValue (row.id), row.expected, tolerance);
    }
}

TEST_F (KnobTest, DestroyingAKnobReleasesTheLookAndLeavesItUnchanged)
{
    // The look is destroyed right after the knob: JUCE asserts (failing the
    // test) if any component still refers to it at that moment.
    auto ownLook = std::make_unique<tesk::PanelLook>();
    {
        // The inner scope destroys the knob at its closing brace, before ownLook.reset below.
        tesk::Knob knob (processor->apvts, "output", "OUTPUT", ownLook.get());
        knob.setSize (100, 145);
        auto* slider = sliderOf (knob);
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (&slider->getLookAndFeel(), ownLook.get());

        // Painting uses the look; it must still be intact afterwards.
        const auto snapshot = knob.createComponentSnapshot (knob.getLocalBounds());
        EXPECT_TRUE (snapshot.isValid());
    }

    // These checks run after the knob is gone, so the knob must not have changed colours or the
    // image on the look it was handed.
    EXPECT_EQ (ownLook->findColour (juce::Slider::textBoxTextColourId), tesk::orange);
    EXPECT_EQ (ownLook->findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
    ASSERT_TRUE (ownLook->knobImage.isValid());
    EXPECT_EQ (ownLook->knobImage.getWidth(), 927);

    // Destroying the look explicitly here runs JUCE's still-in-use check inside this test, not
    // during fixture teardown.
    ownLook.reset();
}

} // namespace
