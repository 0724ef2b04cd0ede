/*
 * Tests the editor's behaviour against a real processor, driving it the way a host and a user
 * would. The EditorTest fixture prepares the processor, opens an editor and attaches a
 * HostListener that records every parameter change and gesture the processor reports. Tests call
 * tick() in place of waiting for the editor's timer, so a refresh happens exactly where a test
 * asks for it. Clicks are posted asynchronously, so a test must call deliverPendingMessages()
 * after triggerClick() and before checking the result. Children are found by component name, and
 * the Nth one when several children share a name.
 */
#include "EditorTestSupport.h"

#include "BinaryData.h"
#include "editor/VelmorAudioProcessorEditor.h"
#include "processor/ProcessorTestHelpers.h"

#include <optional>

using namespace selvane;
using namespace testing_support;

namespace
{
// Every test starts with a prepared processor and an open editor, and ends closed, however the
// test left it.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The processor is prepared before the editor is created, so the editor opens on a
        // processor that is ready to play.
        processor.prepareToPlay (48000.0, 512);
        open();
    }
    void TearDown() override { close(); }

    void open()
    {
        editor.reset (dynamic_cast<VelmorAudioProcessorEditor*> (processor.createEditor()));
        // The listener is attached only now, so anything done while building the editor is not in
        // host.changes or host.gestures.
        processor.addListener (&host);
    }
    void close()
    {
        // close() may run twice, once inside a test and again in TearDown. The null check makes
        // the second call only detach the listener, without telling the processor about an editor
        // that is already gone.
        processor.removeListener (&host);
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Returns the occurrence-th child with this name, counting every child with that name whatever
    // its type. For example, label ("labelBalance", 1) skips the balance value label and returns
    // the gain value label. If the Nth match is not a T, later matches are not tried, because the
    // counter has gone below zero. A missing child throws, so the test fails rather than
    // dereferencing null.
    template <typename T = juce::Component>
    T& child (const juce::String& name, int occurrence = 0)
    {
        for (auto* c : editor->getChildren())
            if (c->getName() == name && occurrence-- == 0)
                if (auto* typed = dynamic_cast<T*> (c))
                    return *typed;
        throw std::runtime_error ("no child named " + name.toStdString());
    }

    juce::Slider& slider (const juce::String& name) { return child<juce::Slider> (name); }
    juce::Label& label (const juce::String& name, int occurrence = 0) { return child<juce::Label> (name, occurrence); }
    juce::Button& button (const juce::String& name) { return child<juce::Button> (name); }

    // Returns the first child that is an OptionGUI, or throws if there is none.
    OptionGUI& options()
    {
        for (auto* c : editor->getChildren())
            if (auto* page = dynamic_cast<OptionGUI*> (c))
                return *page;
        throw std::runtime_error ("no options page");
    }

    // Runs one refresh at once, with no real timer involved.
    void tick() { editor->timerCallback(); }

    // Members are destroyed in reverse order, so the editor is destroyed before the processor it
    // points to.
    VelmorAudioProcessor processor;
    HostListener host;
    std::unique_ptr<VelmorAudioProcessorEditor> editor;
};

juce::Image paintEditor (juce::Component& editor)
{
    // 620 by 305 is the editor's size, which OpensWithEveryControlInPlace checks.
    juce::Image image (juce::Image::RGB, 620, 305, true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST_F (EditorTest, OpensWithEveryControlInPlace)
{
    // Bounds are in editor coordinates. "new button" is the header strip that toggles the welcome
    // page.
    EXPECT_EQ (editor->getWidth(), 620);
    EXPECT_EQ (editor->getHeight(), 305);
    struct Placed
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };
    const Placed table[] = { { "sliderDelayTime", { 446, 124, 70, 70 } },  { "sliderDelayFeedback", { 295, 124, 70, 70 } },
                             { "oscillo", { 286, 224, 236, 83 } },         { "buttonModeShort", { 569, 177, 53, 18 } },
                             { "buttonModeMedium", { 569, 197, 53, 18 } }, { "buttonModeLong", { 569, 217, 53, 18 } },
                             { "buttonModeSync", { 569, 237, 53, 18 } },   { "labelTmin", { 415, 199, 45, 18 } },
                             { "labelTmax", { 505, 199, 48, 18 } },        { "new button", { 0, 0, 166, 30 } },
                             { "labelDelayTime", { 459, 199, 47, 18 } },   { "labelDelayFeedback", { 307, 199, 47, 18 } },
                             { "labelBalance", { 154, 46, 37, 12 } },      { "labelPingPong", { 154, 89, 37, 12 } },
                             { "labelLowCut", { 148, 148, 41, 12 } },      { "labelHighCut", { 148, 192, 41, 12 } },
                             { "labelOutput", { 154, 250, 37, 12 } },      { "buttonSwitchGUI", { 322, 74, 166, 32 } },
                             { "buttonEngrenage", { 593, 6, 18, 18 } },    { "sliderBalance", { 48, 47, 142, 40 } },
                             { "sliderPingPong", { 48, 90, 142, 40 } },    { "sliderHighPass", { 48, 149, 142, 40 } },
                             { "sliderLowPass", { 48, 193, 142, 40 } },    { "sliderDryWet", { 48, 251, 142, 40 } },
                             { "sliderGain", { 12, 71, 37, 196 } },        { "sliderMode", { 566, 175, 54, 82 } } };
    for (int i = 0; i < (int) std::size (table); ++i)
    {
        EXPECT_EQ (child (table[i].name).getBounds(), table[i].bounds) << table[i].name;
    }
    // A second child is also named "labelBalance": the gain value label, next to the fader.
    EXPECT_EQ (label ("labelBalance", 1).getBounds(), juce::Rectangle<int> (12, 59, 37, 12)) << "the gain value label";
    // creation order is stacking order; the pages lie above the controls
    EXPECT_EQ (editor->getIndexOfChildComponent (&slider ("sliderDelayTime")), 0);
    EXPECT_EQ (editor->getIndexOfChildComponent (&slider ("sliderMode")), 26);
    EXPECT_EQ (editor->getIndexOfChildComponent (&options()), 27);
    EXPECT_EQ (editor->getNumChildComponents(), 29);

    EXPECT_FALSE (slider ("sliderMode").isVisible());
    EXPECT_FALSE (options().isVisible());
    EXPECT_EQ (options().getPosition(), juce::Point<int> (300, 30));
    EXPECT_TRUE (button ("buttonModeMedium").getToggleState());
    EXPECT_EQ (slider ("sliderDelayTime").getMinimum(), 0.1f);
    EXPECT_EQ (slider ("sliderDelayTime").getMaximum(), 1.0f);
    EXPECT_EQ (slider ("sliderGain").getSkewFactor(), 3.0);
    EXPECT_EQ (slider ("sliderMode").getInterval(), 0.01);
}

TEST_F (EditorTest, FirstTickCopiesEveryParameterIntoControlsAndReadouts)
{
    // Parameters are set normalised, 0 to 1. The tick has to scale each one into its control's
    // range.
    processor.setParameter (kDelayFeedback, 0.5f);
    processor.setParameter (kGain, 0.9f);
    processor.setParameter (kHighCut, 0.5f);
    processor.setParameter (kDelayTime, 0.5f);
    tick();
    // The tick clears the refresh flag the parameter changes raised.
    EXPECT_FALSE (processor.editorNeedsRefresh.load());
    // Feedback ranges from 0 to 110, so 0.5 becomes 55. Gain ranges from -90 to 10 dB, so 0.9
    // gives -90 + 0.9 × 100 = 0 dB. In the default medium mode, delay time ranges from 0.1 to 1.0
    // s, so 0.5 gives 0.1 + 0.5 × 0.9 = 0.55 s.
    EXPECT_EQ (slider ("sliderDelayFeedback").getValue(), 55.0);
    EXPECT_NEAR (slider ("sliderGain").getValue(), 0.0, 1e-4);
    EXPECT_NEAR (slider ("sliderDelayTime").getValue(), 0.55, 1e-6);
    EXPECT_EQ (label ("labelDelayTime").getText(), "0.55 s");
    EXPECT_EQ (label ("labelDelayFeedback").getText(), "55 %");
    EXPECT_EQ (label ("labelHighCut").getText(), "5.0 kHz");
    EXPECT_EQ (label ("labelBalance", 1).getText(), "0 dB");
    EXPECT_EQ (label ("labelBalance").getText(), "50 %");
    // Controls are refreshed without notification, so a refresh never echoes parameters back to
    // the host.
    EXPECT_TRUE (host.changes.empty()) << "a refresh never writes a parameter";
    // nothing hovered: the value and range labels are hidden, the reel readouts never are
    EXPECT_FALSE (label ("labelBalance").isVisible());
    EXPECT_FALSE (label ("labelTmin").isVisible());
    EXPECT_TRUE (label ("labelDelayTime").isVisible());
}

TEST_F (EditorTest, UserChangesWriteParametersThroughTheHost)
{
    // The tick first aligns the controls with the parameters, so only the changes below are
    // reported.
    tick();
    // These are the refresh's mappings run backwards. -10 dB gives (−10 + 90) / 100 = 0.8, and 66
    // % of 110 gives 0.6. The slider named LowPass writes kHighCut and HighPass writes kLowCut,
    // and the unscaled 0..1 values pass through unchanged. In medium mode, 0.55 s gives (0.55 −
    // 0.1) / 0.9 = 0.5.
    slider ("sliderGain").setValue (-10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameter (kGain), 0.8f);
    slider ("sliderGain").setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameter (kGain), 0.9f);
    slider ("sliderDelayFeedback").setValue (66.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameter (kDelayFeedback), 0.6f);
    slider ("sliderLowPass").setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameter (kHighCut), 0.25f);
    slider ("sliderHighPass").setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameter (kLowCut), 0.75f);
    slider ("sliderDelayTime").setValue (0.55, juce::sendNotificationSync);
    EXPECT_NEAR (processor.getParameter (kDelayTime), 0.5f, 1e-6);

    // There is one reported change per setValue above, in call order.
    ASSERT_EQ (host.changes.size(), 6u);
    EXPECT_EQ (host.changes[0], std::make_pair ((int) kGain, 0.8f));

    // A drag start is recorded as the parameter index and a drag end as -1 - index, so balance (3)
    // gives 3 and then -4. The mode control's drag start adds nothing.
    host.gestures.clear();
    editor->sliderDragStarted (&slider ("sliderBalance"));
    editor->sliderDragEnded (&slider ("sliderBalance"));
    editor->sliderDragStarted (&slider ("sliderMode"));
    EXPECT_EQ (host.gestures, (std::vector<int> { kBalance, -1 - kBalance }));
}

TEST_F (EditorTest, ModeButtonsBehaveAsARadioGroupThroughTheTimer)
{
    auto& shortButton = button ("buttonModeShort");
    auto& longButton = button ("buttonModeLong");
    // Mode 0.0 selects the short button once a tick has run.
    processor.setParameter (kMode, 0.0f);
    tick();
    ASSERT_TRUE (shortButton.getToggleState());

    host.changes.clear();
    longButton.triggerClick();
    deliverPendingMessages();
    // "Mode", and the delay time it re-applies (reported from inside the mode change, so first)
    ASSERT_EQ (host.changes.size(), 2u);
    EXPECT_EQ (host.changes[0].first, (int) kDelayTime);
    EXPECT_EQ (host.changes[1], std::make_pair ((int) kMode, 0.66f));
    // The buttons' lights and the knob's range follow the mode only after a refresh. Long mode
    // spans 1 to 3 s in 1 ms steps.
    tick();
    EXPECT_FALSE (shortButton.getToggleState());
    EXPECT_TRUE (longButton.getToggleState());
    EXPECT_EQ (slider ("sliderDelayTime").getMinimum(), 1.0);
    EXPECT_EQ (slider ("sliderDelayTime").getMaximum(), 3.0);
    EXPECT_EQ (slider ("sliderDelayTime").getInterval(), 0.001);

    host.changes.clear();
    longButton.triggerClick();  // the lit button: stays lit, nothing sent
    deliverPendingMessages();
    EXPECT_TRUE (longButton.getToggleState());
    EXPECT_TRUE (host.changes.empty());

    // Sync mode turns the knob into note indices, 0 to 24 in whole steps.
    button ("buttonModeSync").triggerClick();
    deliverPendingMessages();
    tick();
    EXPECT_EQ (slider ("sliderDelayTime").getMaximum(), 24.0);
    EXPECT_EQ (slider ("sliderDelayTime").getInterval(), 1.0);
}

TEST_F (EditorTest, HostAutomationOfModeLightsTheMatchingButton)
{
    // Mode 1.0 is sync. A delay time of 0.5 × 24 = 12 gives note index 12, which the readout shows
    // as "1/8".
    processor.setParameter (kMode, 1.0f);
    processor.setParameter (kDelayTime, 0.5f);
    tick();
    EXPECT_TRUE (button ("buttonModeSync").getToggleState());
    EXPECT_FALSE (button ("buttonModeMedium").getToggleState());
    EXPECT_EQ (slider ("sliderDelayTime").getValue(), 12.0);
    EXPECT_EQ (label ("labelDelayTime").getText(), "1/8");
}

TEST_F (EditorTest, BackgroundSwitchTogglesThePictureAndIsRemembered)
{
    // Pixel (600, 150) differs between the photo and the outline picture. That is enough to tell
    // which background is painted.
    const auto photo = paintEditor (*editor);
    button ("buttonSwitchGUI").triggerClick();
    deliverPendingMessages();
    // The choice is kept in the processor's settings, which outlive the editor. That is why a
    // reopened editor still shows the outline.
    EXPECT_EQ (processor.settings.idxGUI.load(), 1);
    const auto outline = paintEditor (*editor);
    EXPECT_NE (photo.getPixelAt (600, 150), outline.getPixelAt (600, 150));

    close();
    open();
    EXPECT_EQ (paintEditor (*editor).getPixelAt (600, 150), outline.getPixelAt (600, 150)) << "reopens on the outline picture";
}

TEST_F (EditorTest, WelcomePageTogglesFromTheHeaderStrip)
{
    // The welcome page is the last child, above even the options page.
    auto* welcome = dynamic_cast<WelcomeGUI*> (editor->getChildComponent (28));
    ASSERT_NE (welcome, nullptr);
    EXPECT_FALSE (welcome->isVisible());
    button ("new button").triggerClick();
    deliverPendingMessages();
    EXPECT_TRUE (welcome->isVisible());
}

TEST_F (EditorTest, MidiLearnMarksControlsShowsTheModeControlAndIsOffAfterClosing)
{
    // Learning flags the processor, marks each slider through a "midiLearnOn" property and shows
    // the mode control, which is otherwise hidden.
    editor->setMidiLearn (true);
    EXPECT_TRUE (processor.midiLearnActive.load());
    EXPECT_TRUE ((bool) slider ("sliderDelayTime").getProperties()["midiLearnOn"]);
    EXPECT_TRUE (slider ("sliderMode").isVisible());
    tick();
    // With the pointer over no control, a tick sets the learn target to -1.
    EXPECT_EQ (processor.midiLearnTarget.load(), -1) << "the pointer is on no control";

    // A target is set by hand, so the test can show that closing the editor clears it along with
    // the learning flag.
    processor.midiLearnTarget = 4;
    close();
    EXPECT_FALSE (processor.midiLearnActive.load());
    EXPECT_EQ (processor.midiLearnTarget.load(), -1);
}

// The oscilloscope's strip shows the start of the latest block: the
// processor keeps it while the editor is open, and no longer once it closes.
TEST_F (EditorTest, TheScopeFollowsTheOutputWhileTheEditorIsOpen)
{
    juce::MidiBuffer midi;
    // Each call makes a 256-sample sine at amplitude 0.4 in both channels, runs it through the
    // processor and returns the processed block.
    const auto playTone = [&] {
        juce::AudioBuffer<float> block (2, 256);
        for (int i = 0; i < 256; ++i)
            for (int channel = 0; channel < 2; ++channel)
                block.setSample (channel, i, 0.4f * std::sin (0.05f * (float) i));
        processor.processBlock (block, midi);
        return block;
    };

    const auto shown = playTone();
    EXPECT_EQ (processor.scopeNumSamples.load(), 256);
    // The scope holds the processor's output, the sample that was returned, and not the input
    // sine.
    EXPECT_EQ (processor.scopeBuffers[0][100].load(), shown.getSample (0, 100));
    EXPECT_NE (processor.scopeBuffers[0][100].load(), 0.0f);

    // Once the editor has closed, a silent 64-sample block must leave both the sample count and
    // the stored samples as they were.
    close();
    juce::AudioBuffer<float> quiet (2, 64);
    quiet.clear();
    processor.processBlock (quiet, midi);
    EXPECT_EQ (processor.scopeNumSamples.load(), 256) << "no editor: the scope is left as it was";
    EXPECT_EQ (processor.scopeBuffers[0][100].load(), shown.getSample (0, 100));
}

TEST_F (EditorTest, ControlParameterIndexGoesByComponentName)
{
    // Parameter indices 0 to 8 are matched by slider name. Every other child gives -1, including
    // both labels named "labelBalance".
    const std::pair<const char*, int> named[] = { { "sliderDelayTime", 0 }, { "sliderDelayFeedback", 1 }, { "sliderMode", 2 },
                                                  { "sliderBalance", 3 },    { "sliderPingPong", 4 },      { "sliderLowPass", 5 },
                                                  { "sliderHighPass", 6 },   { "sliderDryWet", 7 },        { "sliderGain", 8 } };
    for (auto [name, index] : named)
        EXPECT_EQ (editor->getControlParameterIndex (child (name)), index) << name;
    for (const char* other : { "oscillo", "buttonModeShort", "labelBalance", "new button", "buttonEngrenage" })
        EXPECT_EQ (editor->getControlParameterIndex (child (other)), -1) << other;
    EXPECT_EQ (editor->getControlParameterIndex (label ("labelBalance", 1)), -1) << "the gain label";
}

// Where two children overlap, the later one lies on top: the reels under
// everything, the value labels under their sliders, the pages above all.
TEST_F (EditorTest, ChildrenAreStackedInTheirFixedOrder)
{
    const char* const bottomUp[] = { "sliderDelayTime", "sliderDelayFeedback", "oscillo",        "buttonModeShort",
                                     "buttonModeMedium", "buttonModeLong",     "buttonModeSync", "labelTmin",
                                     "labelTmax",        "new button",         "labelDelayTime", "labelDelayFeedback",
                                     "labelBalance",     "labelPingPong",      "labelLowCut",    "labelHighCut",
                                     "labelOutput",      "labelBalance",       "buttonSwitchGUI", "buttonEngrenage",
                                     "sliderBalance",    "sliderPingPong",     "sliderHighPass", "sliderLowPass",
                                     "sliderDryWet",     "sliderGain",         "sliderMode" };
    ASSERT_EQ (editor->getNumChildComponents(), 29);
    for (int i = 0; i < (int) std::size (bottomUp); ++i)
        EXPECT_EQ (editor->getChildComponent (i)->getName(), bottomUp[i]) << "child " << i;
    EXPECT_EQ (editor->getChildComponent (12)->getBounds().getPosition(), juce::Point<int> (154, 46)) << "the balance value";
    EXPECT_EQ (editor->getChildComponent (17)->getBounds().getPosition(), juce::Point<int> (12, 59)) << "the gain value";
    EXPECT_NE (dynamic_cast<WelcomeGUI*> (editor->getChildComponent (28)), nullptr);
}

TEST_F (EditorTest, EachParameterControlHasItsStyleRangeColourLookAndDoubleClickValue)
{
    // These are the four look-and-feel families a slider can have.
    enum class Look { editors, timeReel, feedbackReel, transparent };
    struct Expected
    {
        const char* name;
        juce::Slider::SliderStyle style;
        double minimum, maximum, interval;  // DelayTime's follows the mode: tested apart
        juce::uint32 track;
        Look look;
        std::optional<double> doubleClick;
    };
    using S = juce::Slider;
    const Expected table[] = {
        { "sliderDelayTime", S::RotaryVerticalDrag, 0.1, 1.0, 0.001, 0xff00ff7c, Look::timeReel, {} },
        { "sliderDelayFeedback", S::RotaryVerticalDrag, 0.0, 110.0, 1.0, 0xff00ff7c, Look::feedbackReel, {} },
        { "sliderBalance", S::LinearHorizontal, 0.0, 100.0, 1.0, 0xfffff200, Look::editors, 50.0 },
        { "sliderPingPong", S::LinearHorizontal, 0.0, 100.0, 1.0, 0xfffff200, Look::editors, 50.0 },
        { "sliderHighPass", S::LinearHorizontal, 0.0, 1.0, 0.0, 0xffff00a1, Look::editors, 0.0 },
        { "sliderLowPass", S::LinearHorizontal, 0.0, 1.0, 0.0, 0xffff00a1, Look::editors, 0.0 },
        { "sliderDryWet", S::LinearHorizontal, 0.0, 100.0, 1.0, 0xff00ff7c, Look::transparent, 50.0 },
        { "sliderGain", S::LinearVertical, -90.0, 10.0, 1.0, 0xff00fff5, Look::transparent, 0.0 },
        { "sliderMode", S::RotaryVerticalDrag, 0.0, 1.0, 0.01, 0xff00ff7c, Look::editors, {} },
    };
    // The editor's own look is matched by identity and the others by their dynamic type. Any other
    // look fails the test and is still reported as transparent, so the row comparison goes on.
    const auto lookOf = [this] (juce::Slider& s) {
        auto& look = s.getLookAndFeel();
        if (&look == &editor->getLookAndFeel())
            return Look::editors;
        if (dynamic_cast<AltLookAndFeelDelayTime*> (&look) != nullptr)
            return Look::timeReel;
        if (dynamic_cast<AltLookAndFeelDelayFeedback*> (&look) != nullptr)
            return Look::feedbackReel;
        EXPECT_NE (dynamic_cast<AltLookAndFeel_transparentButton*> (&look), nullptr) << s.getName();
        return Look::transparent;
    };
    for (const auto& row : table)
    {
        auto& s = slider (row.name);
        EXPECT_EQ (s.getSliderStyle(), row.style) << row.name;
        // Limits are compared as floats, because a minimum such as 0.1 may have been set from a
        // float and would then not equal the double 0.1.
        EXPECT_FLOAT_EQ ((float) s.getMinimum(), (float) row.minimum) << row.name;
        EXPECT_FLOAT_EQ ((float) s.getMaximum(), (float) row.maximum) << row.name;
        EXPECT_DOUBLE_EQ (s.getInterval(), row.interval) << row.name;
        EXPECT_EQ (s.findColour (S::trackColourId).getARGB(), row.track) << row.name;
        EXPECT_EQ (lookOf (s), row.look) << row.name;
        // Double-click return is enabled exactly when the table gives a value for it.
        EXPECT_EQ (s.isDoubleClickReturnEnabled(), row.doubleClick.has_value()) << row.name;
        if (row.doubleClick)
            EXPECT_EQ (s.getDoubleClickReturnValue(), *row.doubleClick) << row.name;
        // Every slider shares these colours, and the background is fully transparent.
        EXPECT_EQ (s.findColour (S::thumbColourId).getARGB(), 0xffffffffu) << row.name;
        EXPECT_EQ (s.findColour (S::backgroundColourId).getARGB(), 0x00ffffffu) << row.name;
        EXPECT_EQ (s.findColour (S::rotarySliderOutlineColourId).getARGB(), 0xff808080u) << row.name;
        EXPECT_EQ (s.findColour (S::textBoxHighlightColourId).getARGB(), 0x3affffffu) << row.name;
        const bool fader = row.style == S::LinearVertical;
        // Only the vertical gain fader has a text box, and its text colour has zero alpha.
        EXPECT_EQ (s.getTextBoxPosition(), fader ? S::TextBoxBelow : S::NoTextBox) << row.name;
        EXPECT_EQ (s.findColour (S::textBoxTextColourId).getARGB(), fader ? 0x0000fff5u : 0xffffffffu) << row.name;
        EXPECT_FALSE (s.isTextBoxEditable()) << row.name;
    }
    EXPECT_EQ (slider ("sliderGain").getTextBoxWidth(), 80);
    EXPECT_EQ (slider ("sliderGain").getTextBoxHeight(), 20);
}

TEST_F (EditorTest, EachValueLabelHasItsTextFontAndColours)
{
    struct Expected
    {
        const char* name;
        int occurrence;
        const char* text;
        float height;
        // A 0 here stands for "no colour set", so isColourSpecified must be false.
        juce::uint32 textColour, background, outline;  // 0: none given
    };
    // No tick has run in this test, so these are the texts the labels start with before any
    // refresh.
    const Expected table[] = {
        { "labelTmin", 0, "1/128", 13.0f, 0xffffffff, 0, 0xffe20036 },
        { "labelTmax", 0, "100 ms", 13.0f, 0xffffffff, 0, 0xffe20036 },
        { "labelDelayTime", 0, "100 ms", 13.0f, 0xffffffff, 0xffe20036, 0 },
        { "labelDelayFeedback", 0, "100 %", 13.0f, 0xffffffff, 0xff124250, 0 },
        { "labelBalance", 0, "100 %", 12.0f, 0xfffff200, 0, 0 },
        { "labelPingPong", 0, "100 %", 12.0f, 0xfffff200, 0, 0 },
        { "labelLowCut", 0, "500 Hz", 12.0f, 0xdcff00a1, 0, 0 },
        { "labelHighCut", 0, "20.0 kHz", 12.0f, 0xdcff00a1, 0, 0 },
        { "labelOutput", 0, "100 %", 12.0f, 0xff00ff7c, 0, 0 },
        { "labelBalance", 1, "-90 dB", 12.0f, 0xff00fff5, 0, 0 },  // the gain's value
    };
    for (const auto& row : table)
    {
        auto& l = label (row.name, row.occurrence);
        const auto what = juce::String (row.name) + " " + juce::String (row.occurrence);
        EXPECT_EQ (l.getText(), row.text) << what;
        EXPECT_EQ (l.getFont().getHeight(), row.height) << what;
        EXPECT_EQ (l.getFont().getStyleFlags(), juce::Font::plain) << what;
        EXPECT_EQ (l.getJustificationType(), juce::Justification::centred) << what;
        EXPECT_FALSE (l.isEditableOnSingleClick() || l.isEditableOnDoubleClick()) << what;
        EXPECT_EQ (l.findColour (juce::Label::textColourId).getARGB(), row.textColour) << what;
        EXPECT_EQ (l.isColourSpecified (juce::Label::backgroundColourId), row.background != 0) << what;
        if (row.background != 0)
            EXPECT_EQ (l.findColour (juce::Label::backgroundColourId).getARGB(), row.background) << what;
        EXPECT_EQ (l.isColourSpecified (juce::Label::outlineColourId), row.outline != 0) << what;
        if (row.outline != 0)
            EXPECT_EQ (l.findColour (juce::Label::outlineColourId).getARGB(), row.outline) << what;
    }
}

// The knob's value is seconds of the mode's range, or a note index in sync
// mode; moved, it writes the normalised "DelayTime", and a refresh puts it back.
TEST_F (EditorTest, TheDelayKnobWritesAndShowsTheDelayTimeInEveryMode)
{
    struct Case
    {
        int mode;
        double knob;
        float parameter;
    };
    // Each knob value is the given normalised delay time in that mode's range. Medium: 0.1 + 0.25
    // × 0.9 = 0.325. Long: 1 + 0.75 × 2 = 2.5. Sync: 0.25 × 24 = 6.
    const Case cases[] = { { modeShort, 0.024, 0.2f }, { modeMedium, 0.325, 0.25f }, { modeLong, 2.5, 0.75f }, { modeSync, 6.0, 0.25f } };
    for (const auto& c : cases)
    {
        processor.setParameter (kMode, modeButtonValues[(size_t) c.mode]);
        // Delay time is reset, and a tick gives the knob the new mode's range before the value is
        // set.
        processor.setParameter (kDelayTime, 0.0f);
        tick();
        auto& knob = slider ("sliderDelayTime");
        knob.setValue (c.knob, juce::sendNotificationSync);
        EXPECT_NEAR (processor.getParameter (kDelayTime), c.parameter, 1e-6) << "mode " << c.mode;
        // The knob is moved to its minimum silently, so only the following tick can bring back the
        // value read from the parameter.
        knob.setValue (knob.getMinimum(), juce::dontSendNotification);
        tick();
        EXPECT_NEAR (knob.getValue(), c.knob, 1e-6) << "mode " << c.mode;
    }
}

// The mode's control stands in for the mode buttons while learning: it
// writes "Mode" without a gesture, and the buttons, not it, show the mode.
TEST_F (EditorTest, TheModeControlIsLeftAloneByARefresh)
{
    auto& mode = slider ("sliderMode");
    mode.setValue (0.5, juce::dontSendNotification);
    processor.setParameter (kMode, 1.0f);
    tick();
    // A refresh does not touch the mode control. The mode shows only on the buttons.
    EXPECT_EQ (mode.getValue(), 0.5);
    EXPECT_TRUE (button ("buttonModeSync").getToggleState());

    host.gestures.clear();
    editor->sliderDragStarted (&mode);
    // Here the change is reported, with no gesture around it, and it reaches the processor as
    // short mode.
    mode.setValue (0.0, juce::sendNotificationSync);
    editor->sliderDragEnded (&mode);
    EXPECT_TRUE (host.gestures.empty());
    EXPECT_EQ (processor.delayMode.load(), (int) modeShort);
}

TEST_F (EditorTest, OptionsPageShowsAssignmentsAndWritesTheChannel)
{
    auto& page = options();
    // Searches the options page's own children by name and throws if none matches. text() casts to
    // a label, so a non-label name throws too.
    auto find = [&page] (const juce::String& name) -> juce::Component& {
        for (auto* c : page.getChildren())
            if (c->getName() == name)
                return *c;
        throw std::runtime_error ("missing " + name.toStdString());
    };
    auto text = [&] (const char* name) { return dynamic_cast<juce::Label&> (find (name)).getText(); };

    EXPECT_EQ (text ("labelDelayTime"), "Time: N/A");
    // Controller 0 counts as an assignment and shows as "CC 0". Entries left at -1 show "N/A".
    processor.settings.midiMap[kDelayTime] = 74;
    processor.settings.midiMap[kLowCut] = 0;
    // The page refreshes its texts on its own timer, independent of the editor's tick.
    page.timerCallback();
    EXPECT_EQ (text ("labelDelayTime"), "Time: CC 74");
    EXPECT_EQ (text ("labelHighPass"), "Low Cut: CC 0");
    EXPECT_EQ (text ("labelLowPass"), "High Cut: N/A ");
    EXPECT_EQ (text ("labelMode"), "Mode: N/A ");

    auto& channel = dynamic_cast<juce::ComboBox&> (find ("presetList"));
    // The combo box holds "All" and then channels 1 to 16. The item index is stored as the
    // channel, so 0 means all and 16 means channel 16.
    EXPECT_EQ (channel.getNumItems(), 17);
    channel.setSelectedItemIndex (16, juce::sendNotificationSync);
    EXPECT_EQ (processor.settings.idxMidiChannel.load(), 16);
    channel.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.settings.idxMidiChannel.load(), 0);

    // Unlearn sets the mapping back to -1.
    page.buttonClicked (&dynamic_cast<juce::Button&> (find ("unlearnButton")));
    EXPECT_EQ (processor.settings.midiMap[kDelayTime].load(), -1);
}

TEST_F (EditorTest, OptionsPageStacksItsChildrenInPlaceAndInTheirFixedOrder)
{
    struct Child
    {
        const char* name;
        juce::Rectangle<int> bounds;
        const char* text;  // a label's first text
    };
    // Bounds are relative to the options page, not the editor, so a y of -4 starts above the
    // page's top.
    const Child bottomUp[] = {
        { "presetList", { 11, 62, 68, 16 }, nullptr },
        { "midiChannel", { 8, 43, 74, 24 }, "MIDI Channel" },
        { "labelDelayTime", { 226, 17, 116, 24 }, "Time: N/A" },
        { "labelPingPong", { 94, 17, 82, 24 }, "L/R Cross: N/A" },
        { "labelGain", { 184, 59, 82, 24 }, "Gain: N/A" },
        { "labelHighPass", { 94, 38, 82, 24 }, "Low cut: N/A" },
        { "unlearnButton", { 11, 25, 68, 17 }, nullptr },
        { "labelDryWet", { 226, 38, 98, 24 }, "Output: N/A" },
        { "labelDelayFeedback", { 226, -4, 102, 24 }, "Feedback: N/A" },
        { "labelLowPass", { 94, 59, 82, 24 }, "High cut: N/A" },
        { "labelBalance", { 94, -4, 114, 24 }, "Input Balance: N/A" },
        { "learnButton", { 11, 2, 68, 17 }, nullptr },
        { "labelMode", { 253, 59, 68, 24 }, "Mode: N/A" },
    };
    auto& page = options();
    ASSERT_EQ (page.getNumChildComponents(), (int) std::size (bottomUp));
    for (int i = 0; i < (int) std::size (bottomUp); ++i)
    {
        auto* c = page.getChildComponent (i);
        EXPECT_EQ (c->getName(), bottomUp[i].name) << "child " << i;
        EXPECT_EQ (c->getBounds(), bottomUp[i].bounds) << bottomUp[i].name;
        if (bottomUp[i].text != nullptr)
            EXPECT_EQ (dynamic_cast<juce::Label&> (*c).getText(), bottomUp[i].text) << bottomUp[i].name;
    }
}

TEST_F (EditorTest, GearOpensTheOptionsAndClosingThemSwitchesLearningOff)
{
    auto& gear = button ("buttonEngrenage");
    gear.triggerClick();
    deliverPendingMessages();
    ASSERT_TRUE (options().isVisible());

    // Turning learning on from the page also shows the mode control, as setMidiLearn does.
    options().getLearnButton().triggerClick();
    deliverPendingMessages();
    EXPECT_TRUE (processor.midiLearnActive.load());
    EXPECT_TRUE (slider ("sliderMode").isVisible());

    // Hiding the page switches learning off, clears the target and hides the mode control again.
    gear.triggerClick();
    deliverPendingMessages();
    EXPECT_FALSE (options().isVisible());
    EXPECT_FALSE (processor.midiLearnActive.load());
    EXPECT_EQ (processor.midiLearnTarget.load(), -1);
    EXPECT_FALSE (slider ("sliderMode").isVisible());
}

// The selector shows the stored channel ("All", then 1..16); a stored value
// out of its range (from a saved state) selects nothing and stays stored.
TEST_F (EditorTest, OptionsPageSelectsTheStoredChannelAndLeavesNonsenseAlone)
{
    // Stored values in 0..16 select the matching item. 40 and -2 leave the box empty, with no item
    // selected, and the stored value is not rewritten.
    for (const auto [stored, shown] : { std::pair { 5, "5" }, { 0, "All" }, { 16, "16" }, { 40, "" }, { -2, "" } })
    {
        // The editor is reopened for each value, because the selector reads the stored channel
        // when it is built.
        close();
        processor.settings.idxMidiChannel = stored;
        open();
        deliverPendingMessages();
        auto* selector = childNamed<juce::ComboBox> (options(), "presetList");
        ASSERT_NE (selector, nullptr);
        EXPECT_EQ (selector->getText(), juce::String (shown)) << "stored " << stored;
        EXPECT_EQ (selector->getSelectedItemIndex(), juce::String (shown).isEmpty() ? -1 : stored) << "stored " << stored;
        EXPECT_EQ (processor.settings.idxMidiChannel.load(), stored);
    }
}

// The stored index comes from a saved state and may be any int: the switch
// goes to the photo from 1 or above without overflowing, and counts up below.
TEST (EditorBackground, SwitchFromAnyStoredIndexWithoutOverflow)
{
    // A stored 1 or more switches to 0, the photo. Anything below 1 is increased by one, so -3
    // gives -2. The largest int checks that values at 1 or above are never increased.
    const std::pair<int, int> cases[] = { { 0, 1 }, { 1, 0 }, { 2147483647, 0 }, { 7, 0 }, { -3, -2 } };
    for (const auto [stored, next] : cases)
    {
        VelmorAudioProcessor processor;
        processor.settings.idxGUI = stored;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // Each editor gets its own processor, so the click is found by name without the fixture.
        for (auto* child : editor->getChildren())
            if (child->getName() == "buttonSwitchGUI")
                dynamic_cast<juce::Button*> (child)->triggerClick();
        deliverPendingMessages();
        EXPECT_EQ (processor.settings.idxGUI.load(), next) << "from " << stored;
        processor.editorBeingDeleted (editor.get());
    }
}

TEST (EditorBackground, ProcessorChoosingTheOutlineOpensOnIt)
{
    VelmorAudioProcessor processor;
    processor.settings.idxGUI = 1;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto image = paintEditor (*editor);
    // The outline JPEG is decoded from the embedded data, for direct comparison with what the
    // editor paints.
    const auto outline = juce::ImageCache::getFromMemory (BinaryData::Fond_InterfaceSelvane_epuree_jpg,
                                                          BinaryData::Fond_InterfaceSelvane_epuree_jpgSize);
    // The painted image has no alpha channel, so the JPEG's pixel is compared with its alpha
    // forced to opaque.
    EXPECT_EQ (image.getPixelAt (600, 290), outline.getPixelAt (600, 290).withAlpha ((juce::uint8) 255));
    processor.editorBeingDeleted (editor.get());
}
