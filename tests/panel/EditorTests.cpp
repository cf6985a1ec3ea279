// The editor: its children and their bindings to the parameters, the layout on
// the 1440 x 900 reference grid at several sizes, the size rules, the preset
// bar, the credits box, repeated opening and closing (also while audio runs)
// and a few font-independent pixels of the painted panel.

#include "Palette.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

// Children in the order the editor adds them.
constexpr int numKnobs = 27;
// Each block of children sits right after the one before: 27 knobs at 0 to 26, six boxes at 27 to
// 32, two toggles at 33 and 34, and sixteen step sliders at 35 to 50. The header buttons, the
// preset box and the patch bay follow, for 56 children in all.
constexpr int firstBox = 27;
constexpr int firstToggle = 33;
constexpr int firstStep = 35;
constexpr int prevIndex = 51;
constexpr int nextIndex = 52;
constexpr int creditsIndex = 53;
constexpr int presetIndex = 54;
constexpr int patchIndex = 55;
constexpr int numOwnChildren = 56;

// One row per knob, in child order: the parameter id its slider must follow and the text its
// caption label must show.
struct KnobRow
{
    const char* id;
    const char* caption;
};

// The tests index this by knob child number, so a knob added or moved in the editor has to be
// added or moved here at the same position.
const KnobRow knobRows[numKnobs] = {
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

// A choice parameter's id and the item texts its combo box must list, in the order of the
// parameter's choices.
struct BoxRow
{
    const char* id;
    std::vector<const char*> items;
};

// Indexed by box number from firstBox on, so row b describes child firstBox + b. Only the second
// octave box lists a fifth item.
const BoxRow boxRows[6] = {
    { "osc1Wave", { "TRIANGLE", "SAW", "SQUARE", "PULSE" } },
    { "osc2Wave", { "TRIANGLE", "SAW", "SQUARE", "PULSE" } },
    { "osc1Octave", { "32'", "16'", "8'", "4'" } },
    { "osc2Octave", { "32'", "16'", "8'", "4'", "2'" } },
    { "lfoShape", { "TRIANGLE", "SQUARE" } },
    { "seqRate", { "1/32", "1/16", "1/8", "1/4" } },
};

// Reference rectangles on the 1440 x 900 grid, by child index.
struct Placement
{
    int child;
    juce::Rectangle<int> reference;
};

// Lists every own child exactly once, and the layout test checks that the count equals
// numOwnChildren. The rows are grouped by panel area rather than by child index, so knobs 20 and
// 24 appear before 21 to 23.
std::vector<Placement> referenceLayout()
{
    std::vector<Placement> rows = {
        { prevIndex, { 500, 22, 34, 38 } },
        { presetIndex, { 540, 22, 480, 38 } },
        { nextIndex, { 1026, 22, 34, 38 } },
        { creditsIndex, { 1074, 22, 92, 38 } },
        { firstBox + 0, { 34, 142, 135, 25 } },
        { firstBox + 2, { 183, 142, 68, 25 } },
        { firstBox + 1, { 34, 252, 135, 25 } },
        { firstBox + 3, { 183, 252, 68, 25 } },
        { firstToggle, { 264, 251, 82, 27 } },
        { 0, { 253, 130, 94, 104 } },
        { 1, { 36, 176, 94, 72 } },
        { 2, { 145, 286, 94, 64 } },
        { 3, { 252, 286, 94, 64 } },
        { 4, { 26, 412, 66, 155 } },
        { 5, { 92, 412, 66, 155 } },
        { 6, { 158, 412, 66, 155 } },
        { 7, { 224, 412, 66, 155 } },
        { 8, { 290, 412, 66, 155 } },
        { 9, { 380, 138, 118, 204 } },
        { 10, { 493, 151, 72, 182 } },
        { 11, { 566, 151, 72, 182 } },
        { 12, { 639, 151, 72, 182 } },
        { 13, { 382, 412, 78, 155 } },
        { 14, { 462, 412, 78, 155 } },
        { 15, { 542, 412, 78, 155 } },
        { 16, { 622, 412, 78, 155 } },
        { patchIndex, { 735, 143, 674, 292 } },
        { firstBox + 4, { 742, 505, 142, 26 } },
        { firstBox + 5, { 32, 647, 94, 27 } },
        { firstToggle + 1, { 134, 647, 112, 27 } },
        { 17, { 738, 548, 100, 130 } },
        { 18, { 842, 548, 100, 130 } },
        { 19, { 946, 548, 100, 130 } },
        { 20, { 738, 694, 100, 125 } },
        { 24, { 946, 694, 100, 125 } },
        { 21, { 1090, 512, 100, 145 } },
        { 22, { 1200, 512, 100, 145 } },
        { 23, { 1307, 512, 100, 145 } },
        { 25, { 32, 687, 94, 128 } },
        { 26, { 140, 687, 94, 128 } },
    };
    // The sixteen step sliders sit 27 apart from x 260 on, each 24 wide, which leaves 3 pixels
    // between neighbours.
    const int stepX[16] = { 260, 287, 314, 341, 368, 395, 422, 449, 476, 503, 530, 557, 584, 611, 638, 665 };
    for (int j = 0; j < 16; ++j)
        rows.push_back ({ firstStep + j, { stepX[j], 660, 24, 155 } });
    return rows;
}

// A reference rectangle in pixels at an editor size: each value scaled by its
// axis factor in single precision and truncated on its own.
juce::Rectangle<int> toPixels (juce::Rectangle<int> r, int width, int height)
{
    // At 1080 x 675 both factors are 0.75, so the preset box at 540, 22, 480, 38 becomes 405,
    // 16.5, 360, 28.5 and is truncated to 405, 16, 360, 28. Truncating each value on its own means
    // the right edge is not x plus width computed in floats.
    const float sx = static_cast<float> (width) / 1440.0f;
    const float sy = static_cast<float> (height) / 900.0f;
    return { static_cast<int> (static_cast<float> (r.getX()) * sx),
             static_cast<int> (static_cast<float> (r.getY()) * sy),
             static_cast<int> (static_cast<float> (r.getWidth()) * sx),
             static_cast<int> (static_cast<float> (r.getHeight()) * sy) };
}

// Every wait in these tests goes through here, so asynchronous messages such as combo box changes
// and window deletions get a chance to run.
void pump (int milliseconds)
{
    testsupport::runMessageLoop (milliseconds);
}

// Runs the message loop until the condition holds or two seconds have passed
// (a generous bound for a loaded machine, not a measurement).
template <typename Condition>
bool pumpUntil (Condition&& condition)
{
    // The condition is checked before each 10 ms pump, so a condition that already holds returns
    // true without running the loop. A timeout returns false, and the callers wrap the call in an
    // expectation.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        pump (10);
    }
    return true;
}

// Finds alert boxes by scanning JUCE's top-level windows with dynamic_cast. The credits test uses
// it to see the box appear and go away, and the fixture uses it to close any box a test leaves
// open.
std::vector<juce::AlertWindow*> openAlertWindows()
{
    std::vector<juce::AlertWindow*> found;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            found.push_back (alert);
    return found;
}

// Each test gets a fresh processor. The editor is created only by open(), because several tests
// change the processor before the editor first reads it.
struct EditorTest : ::testing::Test
{
    std::unique_ptr<tesk::PluginProcessor> processor = std::make_unique<tesk::PluginProcessor>();
    std::unique_ptr<tesk::PluginEditor> editor;

    // The editor goes first, while the processor it refers to still exists. Any alert box still
    // open is then dismissed, and the short pump lets the deletions it queues run before the
    // processor is destroyed.
    ~EditorTest() override
    {
        editor.reset();
        for (auto* alert : openAlertWindows())
            alert->exitModalState (0);
        pump (20);
    }

    // Assigning to the unique_ptr builds the new editor before the old one is destroyed, so a
    // second call briefly has two editors on one processor.
    // HostProgramChangeLeavesAnOpenEditorsSelection relies on the new one reading the processor
    // afresh.
    tesk::PluginEditor& open()
    {
        editor = std::make_unique<tesk::PluginEditor> (*processor);
        return *editor;
    }

    juce::Component* child (int index) const { return editor->getChildComponent (index); }
    tesk::Knob* knob (int k) const { return dynamic_cast<tesk::Knob*> (child (k)); }
    // Inside a knob, child 0 is the caption label and child 1 is the slider, as
    // ChildrenComeInTheirOrder checks for the caption.
    juce::Slider* knobSlider (int k) const
    {
        auto* c = knob (k);
        return c == nullptr ? nullptr : dynamic_cast<juce::Slider*> (c->getChildComponent (1));
    }
    juce::ComboBox* box (int b) const { return dynamic_cast<juce::ComboBox*> (child (firstBox + b)); }
    juce::ToggleButton* toggle (int t) const { return dynamic_cast<juce::ToggleButton*> (child (firstToggle + t)); }
    juce::Slider* step (int j) const { return dynamic_cast<juce::Slider*> (child (firstStep + j)); }
    juce::TextButton* button (int index) const { return dynamic_cast<juce::TextButton*> (child (index)); }
    juce::ComboBox* presetBox() const { return dynamic_cast<juce::ComboBox*> (child (presetIndex)); }

    // Dereferences the parameter lookup unchecked, so an id missing from the parameter tree fails
    // the test process rather than a single expectation.
    juce::RangedAudioParameter& parameter (const juce::String& id) const { return *processor->apvts.getParameter (id); }
    // The value in the parameter's own units, read atomically from the tree, whereas getValue on
    // the parameter gives the 0 to 1 normalised form.
    float plain (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }
    // Takes a normalised value and goes through the host-notifying path, which is also the path
    // the editor's attachments listen to.
    void setNormalised (const juce::String& id, float value) { parameter (id).setValueNotifyingHost (value); }

    // The cable state as a child tree of the parameter state. Its equality is used to show that
    // opening an editor left the saved cables alone.
    juce::ValueTree patches() const { return processor->apvts.state.getChildWithName ("PATCHES"); }
};

//==============================================================================
TEST_F (EditorTest, ChildrenComeInTheirOrder)
{
    open();
    // ASSERT rather than EXPECT, because every lookup below would dereference a null child if the
    // editor had fewer children.
    ASSERT_GE (editor->getNumChildComponents(), numOwnChildren);

    for (int k = 0; k < numKnobs; ++k)
    {
        ASSERT_NE (knob (k), nullptr) << "child " << k;
        auto* caption = dynamic_cast<juce::Label*> (knob (k)->getChildComponent (0));
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getText(), knobRows[k].caption) << "knob " << k;
    }
    for (int b = 0; b < 6; ++b)
        EXPECT_NE (box (b), nullptr) << "box " << b;
    ASSERT_NE (toggle (0), nullptr);
    ASSERT_NE (toggle (1), nullptr);
    EXPECT_EQ (toggle (0)->getButtonText(), "HARD SYNC");
    EXPECT_EQ (toggle (1)->getButtonText(), "RUN SEQUENCE");
    for (int j = 0; j < 16; ++j)
        EXPECT_NE (step (j), nullptr) << "step " << j;

    const struct
    {
        int index;
        const char* text;
    } buttons[] = { { prevIndex, "<" }, { nextIndex, ">" }, { creditsIndex, "CREDITS" } };
    for (const auto& b : buttons)
    {
        ASSERT_NE (button (b.index), nullptr) << b.text;
        EXPECT_EQ (button (b.index)->getButtonText(), b.text);
    }
    EXPECT_NE (presetBox(), nullptr);
    EXPECT_NE (dynamic_cast<tesk::PatchBay*> (child (patchIndex)), nullptr);

    // The only other child is JUCE's corner resizer.
    EXPECT_EQ (editor->getNumChildComponents(), numOwnChildren + 1);
    // The resizer is the child after all of the editor's own children, which means it was added
    // after them.
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (child (numOwnChildren)), nullptr);

    // Only the editor's own children are checked. The visibility of the resizer is left to JUCE.
    for (int i = 0; i < numOwnChildren; ++i)
        EXPECT_TRUE (child (i)->isVisible()) << "child " << i;
}

TEST_F (EditorTest, OnlyKnobDialsAndTogglesUseThePanelLook)
{
    open();
    // The look is taken from the first knob and then compared by address, so every knob and both
    // toggles must share one instance rather than equal copies.
    auto* look = dynamic_cast<tesk::PanelLook*> (&knobSlider (0)->getLookAndFeel());
    ASSERT_NE (look, nullptr);

    for (int k = 0; k < numKnobs; ++k)
        EXPECT_EQ (&knobSlider (k)->getLookAndFeel(), look) << "knob " << k;
    EXPECT_EQ (&toggle (0)->getLookAndFeel(), look);
    EXPECT_EQ (&toggle (1)->getLookAndFeel(), look);

    auto& standard = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ (&editor->getLookAndFeel(), &standard);
    // Boxes, step sliders, header buttons, the preset box and the patch bay all fall in this
    // range. The two toggles are skipped because they use the panel look.
    for (int i = firstBox; i < numOwnChildren; ++i)
        if (i != firstToggle && i != firstToggle + 1)
            EXPECT_EQ (&child (i)->getLookAndFeel(), &standard) << "child " << i;
}

//==============================================================================
TEST_F (EditorTest, EveryKnobIsBoundToItsParameter)
{
    // For each knob the test checks the range, a change coming from the parameter, that no other
    // knob moved, and then a change coming from the slider.
    open();
    for (int k = 0; k < numKnobs; ++k)
    {
        const auto* id = knobRows[k].id;
        SCOPED_TRACE (std::string ("knob ") + std::to_string (k) + " " + id);
        auto* slider = knobSlider (k);
        ASSERT_NE (slider, nullptr);
        auto& p = parameter (id);
        const auto range = p.getNormalisableRange();
        EXPECT_DOUBLE_EQ (slider->getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (slider->getMaximum(), range.end);

        // Parameter to slider, and to no other knob.
        std::vector<double> others;
        for (int o = 0; o < numKnobs; ++o)
            others.push_back (knobSlider (o)->getValue());

        // Moving to 0.8 or 0.2, away from the side the value is on now, shifts it by at least 0.3
        // of the normalised range, so the slider is sure to move. For example, a default of 0.5
        // goes to 0.2.
        const float target = p.getValue() < 0.5f ? 0.8f : 0.2f;
        setNormalised (id, target);
        // One hundred-thousandth of the span, so a knob ranging over 20 to 20000 allows about 0.2,
        // while a 0 to 1 knob allows only 0.00001.
        const double tolerance = 1e-5 * (range.end - range.start);
        EXPECT_NEAR (slider->getValue(), plain (id), tolerance);
        // Compares with the slider's value before the change, recorded in others, which shows that
        // the parameter write reached this slider synchronously.
        EXPECT_NE (slider->getValue(), others[static_cast<std::size_t> (k)]);
        for (int o = 0; o < numKnobs; ++o)
            if (o != k)
                EXPECT_EQ (knobSlider (o)->getValue(), others[static_cast<std::size_t> (o)])
                    << "knob " << o << " moved too";

        // Slider to parameter.
        const double value = range.convertFrom0to1 (0.37f);
        // 0.37 is converted to plain units through the parameter's own range, so skewed ranges
        // land on a fitting value. A synchronous notification lets the attachment write the
        // parameter before the next check.
        slider->setValue (value, juce::sendNotificationSync);
        EXPECT_NEAR (plain (id), slider->getValue(), tolerance);
        // The wide 0.04 margin leaves room for a parameter range that snaps to an interval, such
        // as the integer step count, to round the written value.
        EXPECT_NEAR (p.getValue(), 0.37f, 0.04f);
    }
}

TEST_F (EditorTest, EveryChoiceBoxListsItsItemsAndFollowsItsParameter)
{
    open();
    for (int b = 0; b < 6; ++b)
    {
        const auto& row = boxRows[b];
        SCOPED_TRACE (row.id);
        auto* combo = box (b);
        ASSERT_NE (combo, nullptr);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (row.id));
        ASSERT_NE (choice, nullptr);

        // The expected list, the box and the parameter must all agree on the item count before the
        // items are compared by position.
        const int n = static_cast<int> (row.items.size());
        ASSERT_EQ (combo->getNumItems(), n);
        ASSERT_EQ (choice->choices.size(), n);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (combo->getItemText (i), row.items[static_cast<std::size_t> (i)]);
            // JUCE reserves item id 0 for no selection, so item i carries id i + 1 and parameter
            // index i maps to selected id i + 1.
            EXPECT_EQ (combo->getItemId (i), i + 1);
        }
        // Checked before any change, so the box takes its start value from the parameter when it
        // is built, not only when the parameter changes.
        EXPECT_EQ (combo->getSelectedId(), choice->getIndex() + 1) << "on opening";

        for (int i = 0; i < n; ++i)
        {
            *choice = i;
            EXPECT_EQ (combo->getSelectedId(), i + 1) << "parameter choice " << i;
        }
        // Walks downward, so each box selection after the first differs from the previous one and
        // produces a change that has to reach the parameter.
        for (int i = n - 1; i >= 0; --i)
        {
            combo->setSelectedId (i + 1, juce::sendNotificationSync);
            EXPECT_EQ (choice->getIndex(), i) << "box item " << i + 1;
        }
    }
}

TEST_F (EditorTest, TogglesFollowTheirSwitches)
{
    open();
    const char* ids[] = { "hardSync", "seqEnable" };
    for (int t = 0; t < 2; ++t)
    {
        SCOPED_TRACE (ids[t]);
        auto* button = toggle (t);
        ASSERT_NE (button, nullptr);
        auto* flag = dynamic_cast<juce::AudioParameterBool*> (&parameter (ids[t]));
        ASSERT_NE (flag, nullptr);
        // Recorded so that flipping one toggle can be shown to leave the other switch alone.
        const auto* other = dynamic_cast<juce::AudioParameterBool*> (&parameter (ids[1 - t]));
        const bool otherBefore = other->get();

        EXPECT_EQ (button->getToggleState(), flag->get());
        *flag = true;
        EXPECT_TRUE (button->getToggleState());
        *flag = false;
        EXPECT_FALSE (button->getToggleState());

        button->setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (flag->get());
        // The other switch keeps its value, so a toggle writes only its own parameter.
        EXPECT_EQ (other->get(), otherBefore);
        button->setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE (flag->get());
    }
}

TEST_F (EditorTest, EveryStepSliderIsBoundToItsStep)
{
    open();
    for (int j = 0; j < 16; ++j)
    {
        // The step parameters are numbered from 1, so slider j follows step j + 1.
        const auto id = "step" + juce::String (j + 1);
        SCOPED_TRACE (id.toStdString());
        auto* slider = step (j);
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (slider->isTextBoxEditable());
        EXPECT_EQ (slider->getTextBoxWidth(), 28);
        EXPECT_EQ (slider->getTextBoxHeight(), 14);
        EXPECT_DOUBLE_EQ (slider->getMinimum(), -24.0);
        EXPECT_DOUBLE_EQ (slider->getMaximum(), 24.0);
        EXPECT_DOUBLE_EQ (slider->getDoubleClickReturnValue(), 0.0);

        std::vector<double> others;
        for (int o = 0; o < 16; ++o)
            others.push_back (step (o)->getValue());

        // 13 unless the slider already shows 13, in which case -13, so the parameter write always
        // moves the slider.
        const double fromParameter = slider->getValue() == 13.0 ? -13.0 : 13.0;
        // The plain value is converted to normalised through the parameter itself, and the slider
        // is then expected to show the plain value exactly.
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (static_cast<float> (fromParameter)));
        EXPECT_DOUBLE_EQ (slider->getValue(), fromParameter);
        for (int o = 0; o < 16; ++o)
            if (o != j)
                EXPECT_EQ (step (o)->getValue(), others[static_cast<std::size_t> (o)])
                    << "step slider " << o + 1 << " moved too";

        // Values run from -8 for the first step to 7 for the last, all whole numbers inside the
        // slider's -24 to 24 range, so the parameter can match them exactly.
        const double fromSlider = j - 8;
        slider->setValue (fromSlider, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (plain (id), static_cast<float> (fromSlider));
    }
}

//==============================================================================
struct LayoutSize
{
    int width, height;
};

// gtest calls this to print a parameter value, so failure messages show 1080x675 instead of raw
// bytes.
void PrintTo (const LayoutSize& s, std::ostream* os)
{
    *os << s.width << "x" << s.height;
}

struct EditorLayout : EditorTest, ::testing::WithParamInterface<LayoutSize>
{
};

TEST_P (EditorLayout, EveryChildSitsOnItsConvertedReferenceRectangle)
{
    const auto size = GetParam();
    open();
    // setSize is expected to apply the size exactly, without the aspect constrainer. This lets
    // 1500 x 700 scale each axis on its own: x by 1500 / 1440 and y by 700 / 900.
    editor->setSize (size.width, size.height);
    ASSERT_EQ (editor->getWidth(), size.width);
    ASSERT_EQ (editor->getHeight(), size.height);

    const auto layout = referenceLayout();
    // Guards against a child being left out of referenceLayout, which would silently go unchecked.
    ASSERT_EQ (layout.size(), static_cast<std::size_t> (numOwnChildren));
    for (const auto& row : layout)
        EXPECT_EQ (child (row.child)->getBounds(), toPixels (row.reference, size.width, size.height))
            << "child " << row.child << ", reference " << row.reference.toString();

    // Shrinking and growing back gives the same bounds: nothing depends on
    // earlier sizes.
    editor->setSize (1080, 675);
    // The round trip passes through the minimum size, where truncation loses the most, to show
    // that bounds come only from the current size.
    editor->setSize (size.width, size.height);
    for (const auto& row : layout)
        EXPECT_EQ (child (row.child)->getBounds(), toPixels (row.reference, size.width, size.height))
            << "child " << row.child;
}

INSTANTIATE_TEST_SUITE_P (Sizes, EditorLayout,
                          ::testing::Values (LayoutSize { 1440, 900 }, LayoutSize { 1080, 675 },
                                             LayoutSize { 1920, 1200 }, LayoutSize { 1297, 810 },
                                             LayoutSize { 1441, 901 }, LayoutSize { 1500, 700 }),
                          [] (const auto& info)
                          { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height); });

// Fixed numbers that tie the toPixels formula to known results, so an error shared by the formula
// and the editor cannot pass the parameterised test.
TEST_F (EditorTest, LayoutAtTheLimitsGivesTheseRectangles)
{
    open();
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 900);
    EXPECT_EQ (presetBox()->getBounds(), juce::Rectangle<int> (540, 22, 480, 38));
    EXPECT_EQ (child (patchIndex)->getBounds(), juce::Rectangle<int> (735, 143, 674, 292));
    EXPECT_EQ (child (firstStep + 15)->getBounds(), juce::Rectangle<int> (665, 660, 24, 155));

    editor->setSize (1080, 675);
    EXPECT_EQ (presetBox()->getBounds(), juce::Rectangle<int> (405, 16, 360, 28));
    EXPECT_EQ (child (prevIndex)->getBounds(), juce::Rectangle<int> (375, 16, 25, 28));
    // Knob 4 at 26, 412, 66, 155 times 0.75 gives 19.5, 309, 49.5, 116.25, truncated to 19, 309,
    // 49, 116, so its right edge is 68.
    EXPECT_EQ (child (4)->getBounds(), juce::Rectangle<int> (19, 309, 49, 116));
    EXPECT_EQ (child (5)->getX(), 69); // column 68 between knobs 4 and 5 stays uncovered
    EXPECT_EQ (child (patchIndex)->getHeight(), 219);

    // The factor is 1920 / 1440 = 1.333. For example 22 becomes 29.3 and truncates to 29, and 38
    // becomes 50.7 and truncates to 50.
    editor->setSize (1920, 1200);
    EXPECT_EQ (presetBox()->getBounds(), juce::Rectangle<int> (720, 29, 640, 50));
    EXPECT_EQ (child (patchIndex)->getBounds(), juce::Rectangle<int> (980, 190, 898, 389));
}

TEST_F (EditorTest, ResizingStaysWithinLimitsAtAspectRatio1_6)
{
    open();
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1080);
    EXPECT_EQ (constrainer->getMinimumHeight(), 675);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1200);
    // 1440 / 900 = 1.6, and so are both limits: 1080 / 675 and 1920 / 1200.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.6);

    const struct
    {
        int w, h, expectedW, expectedH;
    } rows[] = {
        { 3000, 3000, 1920, 1200 }, { 500, 300, 1080, 675 }, { 1600, 1000, 1600, 1000 }, { 1440, 900, 1440, 900 }
    };
    // Oversized bounds clamp to the maximum and undersized ones to the minimum. Sizes inside the
    // limits at 1.6 pass through unchanged.
    for (const auto& row : rows)
    {
        editor->setBoundsConstrained ({ 0, 0, row.w, row.h });
        EXPECT_EQ (editor->getWidth(), row.expectedW) << row.w << " x " << row.h;
        EXPECT_EQ (editor->getHeight(), row.expectedH) << row.w << " x " << row.h;
    }
}

//==============================================================================
TEST_F (EditorTest, PresetBoxListsTheFactoryBankAsCategorySlashName)
{
    open();
    auto* presets = presetBox();
    ASSERT_NE (presets, nullptr);
    // The bank is expected to hold 31 presets, and item i of the box must be preset i.
    const auto& bank = tesk::getFactoryPresets();
    ASSERT_EQ (bank.size(), 31u);
    ASSERT_EQ (presets->getNumItems(), 31);
    for (int i = 0; i < 31; ++i)
    {
        const auto& preset = bank[static_cast<std::size_t> (i)];
        // The preset strings are decoded as UTF-8, so a category or name with non-ASCII characters
        // must appear the same in the box.
        const auto expected =
            juce::String::fromUTF8 (preset.category.c_str()) + " / " + juce::String::fromUTF8 (preset.name.c_str());
        EXPECT_EQ (presets->getItemText (i), expected) << "item " << i;
        EXPECT_EQ (presets->getItemId (i), i + 1);
        // The box text also has to equal the processor's program name, which is what a host shows.
        EXPECT_EQ (presets->getItemText (i), processor->getProgramName (i)) << "item " << i;
    }
}

TEST_F (EditorTest, OpeningShowsTheCurrentProgramWithoutReloadingIt)
{
    // The preset tests need a running message loop because the box change reaches the processor
    // through an asynchronous message. The macro skips the test where the support code cannot
    // provide one.
    ORVIK_SKIP_WITHOUT_MESSAGE_LOOP();
    for (const int program : { 0, 7, 30 })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        // Any earlier editor is closed first, so each round's editor is built after the program
        // load and the edits that follow it.
        editor.reset();
        processor->loadProgram (program);

        // Edits since the program was loaded must survive the opening.
        setNormalised ("cutoff", 0.123f);
        const float editedCutoff = plain ("cutoff");
        // Three default cables differ from anything the program load set up, so a reload on
        // opening would show up as a changed count or tree.
        const std::vector<tesk::Cable> ownCables (3);
        processor->setCables (ownCables);
        const auto savedCables = patches();

        // The pump gives any queued change message the chance to reload the program, which the
        // checks below must show did not happen.
        open();
        pump (50);
        EXPECT_EQ (presetBox()->getSelectedId(), program + 1);
        EXPECT_EQ (presetBox()->getText(), processor->getProgramName (program));
        EXPECT_EQ (plain ("cutoff"), editedCutoff);
        EXPECT_EQ (processor->getCables().size(), 3u);
        EXPECT_EQ (patches(), savedCables);
        EXPECT_EQ (processor->currentProgram.load(), program);
    }
}

TEST_F (EditorTest, ChoosingAnItemLoadsItsProgram)
{
    ORVIK_SKIP_WITHOUT_MESSAGE_LOOP();
    open();
    const auto& bank = tesk::getFactoryPresets();
    // Ids 12, 31, 1 and 2 cover the middle, the last and the first item, and then a neighbour
    // step. Item id minus one is the program number.
    for (const int id : { 12, 31, 1, 2 })
    {
        SCOPED_TRACE ("item " + std::to_string (id));
        presetBox()->setSelectedId (id, juce::sendNotification);
        EXPECT_TRUE (pumpUntil ([&] { return processor->currentProgram.load() == id - 1; }));
        EXPECT_EQ (processor->getCables().size(), bank[static_cast<std::size_t> (id - 1)].cables.size());
    }

    // The item already selected: no change message, nothing reloaded.
    setNormalised ("cutoff", 0.9f);
    const float editedCutoff = plain ("cutoff");
    // Item 2 is still selected from the loop, so the box sends no change and the edited cutoff
    // stays.
    presetBox()->setSelectedId (2, juce::sendNotification);
    pump (50);
    EXPECT_EQ (plain ("cutoff"), editedCutoff);
}

TEST_F (EditorTest, ArrowsStepThroughTheBankAndWrapAround)
{
    ORVIK_SKIP_WITHOUT_MESSAGE_LOOP();
    const struct
    {
        int startProgram;
        int buttonIndex;
        int expectedId;
    } rows[] = {
        { 0, prevIndex, 31 }, { 30, nextIndex, 1 }, { 5, nextIndex, 7 }, { 5, prevIndex, 5 }, { 29, nextIndex, 31 }
    };

    // The cases are: wrap from the first item back to item 31, wrap from the last item to item 1,
    // plain steps both ways from item 6, and a step from item 30 to item 31 that must not wrap.
    for (const auto& row : rows)
    {
        SCOPED_TRACE ("from program " + std::to_string (row.startProgram)
                      + (row.buttonIndex == prevIndex ? " <" : " >"));
        editor.reset();
        processor->loadProgram (row.startProgram);
        open();
        ASSERT_EQ (presetBox()->getSelectedId(), row.startProgram + 1);

        // triggerClick posts the click, so the wait runs the loop for both the click and the box's
        // change message.
        button (row.buttonIndex)->triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return processor->currentProgram.load() == row.expectedId - 1; }));
        EXPECT_EQ (presetBox()->getSelectedId(), row.expectedId);
        EXPECT_EQ (processor->currentProgram.load(), row.expectedId - 1);
    }
}

TEST_F (EditorTest, ArrowLoadArrivesThroughTheBoxsAsynchronousChangeMessage)
{
    ORVIK_SKIP_WITHOUT_MESSAGE_LOOP();
    open();
    ASSERT_EQ (presetBox()->getSelectedId(), 1);
    // Calling onClick directly runs the handler now. It changes the selection at once but leaves
    // the load to a message.
    button (nextIndex)->onClick();
    EXPECT_EQ (presetBox()->getSelectedId(), 2);
    EXPECT_EQ (processor->currentProgram.load(), 0) << "loaded before the message loop ran";
    EXPECT_TRUE (pumpUntil ([&] { return processor->currentProgram.load() == 1; }));
}

TEST_F (EditorTest, HostProgramChangeLeavesAnOpenEditorsSelection)
{
    ORVIK_SKIP_WITHOUT_MESSAGE_LOOP();
    open();
    ASSERT_EQ (presetBox()->getSelectedId(), 1);
    // setCurrentProgram is the host's way of changing program. The box keeps showing item 1
    // because nothing tells an open editor to update.
    processor->setCurrentProgram (12);
    pump (50);
    EXPECT_EQ (processor->currentProgram.load(), 12);
    EXPECT_EQ (presetBox()->getSelectedId(), 1);

    // A new editor shows it.
    open();
    // The new editor reads the current program when it is built, as in the opening test, and shows
    // program 12 as item 13.
    EXPECT_EQ (presetBox()->getSelectedId(), 13);
}

//==============================================================================
TEST_F (EditorTest, CreditsButtonOpensTheCreditsBox)
{
    ORVIK_SKIP_WITHOUT_MESSAGE_LOOP();
    open();
    ASSERT_TRUE (openAlertWindows().empty());

    // The click and the box opening are both asynchronous, so the following wait runs the loop
    // until a window appears, and the size check then reports failure.
    button (creditsIndex)->triggerClick();
    pumpUntil ([] { return ! openAlertWindows().empty(); });

    const auto alerts = openAlertWindows();
    ASSERT_EQ (alerts.size(), 1u);
    auto* alert = alerts.front();
    EXPECT_EQ (alert->getName(), "Orvik CREDITS");
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (alert->getNumButtons(), 1);

    // JUCE keeps the message as the box's description, after the title.
    const juce::String message = "Orvik Veltrana v0.2.0\n"
                                 "A Lumbra instrument\n"
                                 "\n"
                                 "Original DSP and interface for Lumbra Studio.\n"
                                 "Classic semi-modular workflow, independently designed.";
    // The expected description is the title, a full stop and a space, and then the message text
    // exactly.
    EXPECT_EQ (alert->getDescription(), "Orvik CREDITS. " + message);

    juce::TextButton* ok = nullptr;
    // Scans the box's children for its text buttons. The last one found is kept, and the box is
    // expected to have a single button.
    for (auto* c : alert->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c))
            ok = b;
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getButtonText(), "OK");

    // Its button closes it, and the box goes away.
    ok->triggerClick();
    // The alert window is removed through the message loop, so the test waits for the window list
    // to empty.
    EXPECT_TRUE (pumpUntil ([] { return openAlertWindows().empty(); }));
}

//==============================================================================
TEST_F (EditorTest, EditorsComeAndGoRepeatedly)
{
    for (int round = 0; round < 4; ++round)
    {
        // createEditorIfNeeded records the editor as the processor's active editor. A second call
        // returns that same editor instead of building another.
        auto* created = processor->createEditorIfNeeded();
        ASSERT_NE (dynamic_cast<tesk::PluginEditor*> (created), nullptr);
        EXPECT_EQ (processor->getActiveEditor(), created);
        EXPECT_EQ (processor->createEditorIfNeeded(), created) << "one editor at a time";
        pump (30);
        // The processor must be told before the delete so that it clears its active-editor
        // pointer. Otherwise the next round would be handed a deleted editor.
        processor->editorBeingDeleted (created);
        delete created;
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
    }

    // Two at once on one processor, closed in either order.
    auto first = std::make_unique<tesk::PluginEditor> (*processor);
    auto second = std::make_unique<tesk::PluginEditor> (*processor);
    setNormalised ("cutoff", 0.3f);
    pump (30);
    first.reset();
    setNormalised ("cutoff", 0.6f);
    second.reset();
}

TEST_F (EditorTest, EditorsComeAndGoWhileAudioRuns)
{
    // The audio thread calls processBlock on a prepared processor while the message thread
    // creates, uses and deletes editors.
    processor->prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            // One buffer is reused for every block, and processBlock writes its output into it.
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            int n = 0;
            while (! stop.load())
            {
                midi.clear();
                // A note-on every 20 blocks at sample 10, cycling through 24 notes from 48, and an
                // all-notes-off ten blocks later, so voices start and stop throughout the run.
                if (n % 20 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n % 24, 0.8f), 10);
                if (n % 20 == 10)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                processor->processBlock (buffer, midi);
                ++n;
                blocks.store (n);
            }
        });

    for (int round = 0; round < 5; ++round)
    {
        auto* created = processor->createEditorIfNeeded();
        ASSERT_NE (created, nullptr);
        // Even rounds use the minimum size and odd rounds the maximum, so layout runs at both
        // limits while audio is processed.
        created->setSize (round % 2 == 0 ? 1080 : 1920, round % 2 == 0 ? 675 : 1200);

        // Use it a little: a preset step, a knob, a cable.
        auto* next = dynamic_cast<juce::Button*> (created->getChildComponent (nextIndex));
        ASSERT_NE (next, nullptr);
        next->triggerClick();
        // Child 9 is the cutoff knob. The written plain values are 500, 600 and up to 900 across
        // the rounds.
        if (auto* k = dynamic_cast<tesk::Knob*> (created->getChildComponent (9)))
            if (auto* s = dynamic_cast<juce::Slider*> (k->getChildComponent (1)))
                s->setValue (500.0 + 100.0 * round, juce::sendNotificationSync);
        // The cables are replaced from the message thread while the audio thread may be reading
        // them.
        processor->setCables ({ tesk::Cable {} });
        pump (40);

        processor->editorBeingDeleted (created);
        delete created;
    }

    // At least ten blocks are processed before the stop, even if the editor rounds finish first,
    // so the audio thread has surely run.
    while (blocks.load() < 10)
        std::this_thread::yield();
    stop.store (true);
    audio.join();
    EXPECT_GE (blocks.load(), 10);
}

//==============================================================================
bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Compares red, green and blue only, each within the tolerance. Alpha is ignored, so an opaque
    // and a translucent pixel of the same colour match.
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

std::string describe (juce::Colour c)
{
    // Prints the colour with its alpha, for failure messages.
    return c.toDisplayString (true).toStdString();
}

TEST_F (EditorTest, PaintedPanelAtItsDefaultSize)
{
    open();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    ASSERT_EQ (image.getWidth(), 1440);
    // Pixels are read from the snapshot at the default 1440 x 900, where reference coordinates
    // equal pixels.
    const auto at = [&] (int x, int y) { return image.getPixelAt (x, y); };
    const juce::Colour background (0xff252c29u);

    // Below the sections only the background shows, with a faint light scan
    // line every third row and a stronger one every 18th.
    EXPECT_EQ (at (700, 886), background) << describe (at (700, 886));
    EXPECT_EQ (at (700, 899), background) << describe (at (700, 899));
    // Row 886 is 3 × 295 + 1, so it has no scan line, row 885 = 3 × 295 has the faint one, and row
    // 882 = 18 × 49 has the stronger one. The differences are measured against row 886.
    const auto plainRow = at (700, 886), thirdRow = at (700, 885), eighteenthRow = at (700, 882);
    // A faint line adds 1 to 3 to red and at least 1 to blue. An eighteenth-row line adds 3 to 8
    // to red and at least 3 to blue.
    for (const auto& [c, lo, hi] : { std::tuple (thirdRow, 1, 3), std::tuple (eighteenthRow, 3, 8) })
    {
        EXPECT_GE (c.getRed() - plainRow.getRed(), lo) << describe (c);
        EXPECT_LE (c.getRed() - plainRow.getRed(), hi) << describe (c);
        EXPECT_GE (c.getBlue() - plainRow.getBlue(), lo) << describe (c);
    }

    // The three stripes under the header bar.
    EXPECT_EQ (at (700, 86), tesk::orange.darker (0.15f)) << describe (at (700, 86));
    EXPECT_EQ (at (700, 88), tesk::orange.darker (0.15f));
    EXPECT_EQ (at (700, 89), tesk::cyan.darker (0.35f)) << describe (at (700, 89));
    EXPECT_EQ (at (700, 90), tesk::cyan.darker (0.35f));
    // The lime stripe is also checked at the last column, so the stripes span the full width.
    EXPECT_EQ (at (700, 91), tesk::lime.darker (0.5f)) << describe (at (700, 91));
    EXPECT_EQ (at (1439, 91), tesk::lime.darker (0.5f));

    // The header bar: ink at 0.9 over the background.
    const auto header = at (700, 80);
    // The expected colour is computed by blending the ink colour at 0.9 alpha over the background,
    // with a margin of 2 per channel for rounding.
    EXPECT_TRUE (near (header, background.overlaidWith (tesk::ink.withAlpha (0.9f)), 2)) << describe (header);

    // A section: its outer rim, a screw head, and its darkened face.
    EXPECT_TRUE (near (at (18, 200), juce::Colour (0xff7b817bu), 3)) << describe (at (18, 200));
    const auto face = at (190, 580);
    const auto screw = at (25, 113);
    // The face: the grey texture under a dark veil, darker than the greenish
    // background around the sections and without its tint.
    EXPECT_LT (face.getBrightness(), background.getBrightness()) << describe (face);
    // A spread of at most 4 between the largest and smallest channel means the face is close to
    // grey, without the background's tint.
    EXPECT_LE (std::max ({ face.getRed(), face.getGreen(), face.getBlue() })
                   - std::min ({ face.getRed(), face.getGreen(), face.getBlue() }),
               4)
        << describe (face);
    // The screw head must be clearly brighter than the face, by more than 0.2 in brightness, and
    // close to grey in red against blue.
    EXPECT_GT (screw.getBrightness(), face.getBrightness() + 0.2f) << describe (screw) << " over " << describe (face);
    EXPECT_LE (std::abs (screw.getRed() - screw.getBlue()), 12) << "the screw head is grey";
}

TEST_F (EditorTest, PaintedPanelAtTheSmallestSizeLosesTheThirdStripe)
{
    open();
    editor->setSize (1080, 675);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    ASSERT_EQ (image.getWidth(), 1080);
    const auto at = [&] (int x, int y) { return image.getPixelAt (x, y); };

    // At height 675 the stripe rows scale by 0.75: orange on 64 to 65 and cyan on 66. The lime
    // stripe and the rows below it show only the background.
    EXPECT_EQ (at (700, 64), tesk::orange.darker (0.15f));
    EXPECT_EQ (at (700, 65), tesk::orange.darker (0.15f));
    EXPECT_EQ (at (700, 66), tesk::cyan.darker (0.35f));
    // Both rows where a third stripe would fall show the plain background.
    EXPECT_EQ (at (700, 67), juce::Colour (0xff252c29u)) << describe (at (700, 67));
    EXPECT_EQ (at (700, 68), juce::Colour (0xff252c29u)) << describe (at (700, 68));

    // The section rim moves with the grid: section 1 starts at x 13.
    EXPECT_TRUE (near (at (13, 150), juce::Colour (0xff7b817bu), 3)) << describe (at (13, 150));
}

} // namespace
