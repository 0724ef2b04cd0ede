/*
 * Renders the editor's look-and-feels into off-screen images and checks chosen pixels: which
 * filmstrip frame a knob position picks and where it lands, the red learn brackets, the linear
 * slider's bar and dot, button frames, fonts and slider text boxes. Knobs are drawn through
 * drawKnob or drawLinear with fixed arguments, and frames cut from the embedded strip are compared
 * by samePixels. The Forced wrapper replaces the pointer test with a flag, so each highlight test
 * draws once with the flag off and again after setting it.
 */
#include "EditorTestSupport.h"

#include "BinaryData.h"
#include "editor/AltLookAndFeel.h"

using namespace testing_support;

namespace
{
// The highlight depends on where the pointer is, which a headless test
// cannot move: these look-and-feels decide it by a flag instead.
template <typename Base>
struct Forced : Base
{
    // Read by isLearnHighlighted; it starts false, so the first drawing in each test is the
    // unhighlighted one.
    bool highlighted = false;
    bool isLearnHighlighted (juce::Slider&) const override { return highlighted; }
};

// Cuts frame index out of a strip of 70 × 70 frames stacked vertically: index 63 starts at y = 63
// × 70 = 4410. The copy keeps the result apart from the cached strip.
juce::Image frame (int index)
{
    const auto strip = juce::ImageCache::getFromMemory (BinaryData::bouton_Time_png, BinaryData::bouton_Time_pngSize);
    return strip.getClippedImage ({ 0, index * 70, 70, 70 }).createCopy();
}

// Walks a's size and compares only red and alpha, so b must be at least as large as a, and green
// or blue differences go unseen; each channel may differ by up to tolerance.
bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance = 2)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getAlpha() - q.getAlpha()) > tolerance)
                return false;
        }
    return true;
}

// The offsets x = 7, y = 9 and the 0..1 angles are fixed so the tests can show that the frame
// still lands at the origin; position alone picks the frame.
juce::Image drawKnob (AltLookAndFeel& laf, juce::Slider& slider, float position, int w, int h)
{
    auto image = blankImage (w, h);
    juce::Graphics g (image);
    laf.drawRotarySlider (g, 7, 9, w, h, position, 0.0f, 1.0f, slider);
    return image;
}
} // namespace

// One expected answer: the strip row, in pixels, where the frame for position starts.
struct FilmstripCase
{
    float position;
    int row;
};

class FilmstripFrame : public ::testing::TestWithParam<FilmstripCase> {};

TEST_P (FilmstripFrame, ChoosesFloorOf126TimesThePosition)
{
    EXPECT_EQ (AltLookAndFeel::filmstripSourceRow (GetParam().position), GetParam().row);
}

// Row = floor(126 × position) × 70, clamped to the strip: 0.5 gives 63 × 70 = 4410, 0.999 gives
// 125 frames down, and -0.2 and 1.5 clamp to the first row and to 126 × 70 = 8820.
INSTANTIATE_TEST_SUITE_P (Positions, FilmstripFrame,
                          ::testing::Values (FilmstripCase { 0.0f, 0 }, FilmstripCase { 0.5f, 4410 },
                                             FilmstripCase { 0.999f, 125 * 70 }, FilmstripCase { 1.0f, 8820 },
                                             FilmstripCase { -0.2f, 0 }, FilmstripCase { 1.5f, 8820 }));

TEST (FilmstripKnob, DrawsTheChosenFrameAtTheOriginWhateverTheOffsets)
{
    AltLookAndFeelDelayTime laf;
    juce::Slider slider;
    // Positions 0, 0.5 and 1 must match frames 0, 63 and 126 within a tolerance of 2, on a 70 × 70
    // target so no scaling takes place.
    for (auto [position, index] : { std::pair { 0.0f, 0 }, std::pair { 0.5f, 63 }, std::pair { 1.0f, 126 } })
        EXPECT_TRUE (samePixels (drawKnob (laf, slider, position, 70, 70), frame (index))) << position;
    // Guards the comparison itself: if samePixels saw no difference, the first and last frames
    // would match too.
    EXPECT_FALSE (samePixels (drawKnob (laf, slider, 0.0f, 70, 70), frame (126)));
}

TEST (FilmstripKnob, ScalesTheFrameIntoAnotherSize)
{
    AltLookAndFeelDelayTime laf;
    juce::Slider slider;
    // A half-size target forces scaling, so the result is checked against the library's own
    // high-quality rescale with a wide tolerance of 60.
    const auto small = drawKnob (laf, slider, 0.5f, 35, 35);
    const auto expected = frame (63).rescaled (35, 35, juce::Graphics::highResamplingQuality);
    // More than 600 of the 1225 pixels must be visible, so an empty image cannot slip through the
    // loose comparison.
    EXPECT_GT (countPixels (small, [] (juce::Colour c) { return c.getAlpha() > 0; }), 600);
    EXPECT_TRUE (samePixels (small, expected, 60));
    EXPECT_TRUE (isRedDominant (small.getPixelAt (17, 11)));  // the pointer, straight up
}

TEST (LearnHighlight, BracketsOnlyWhenTheTestHolds)
{
    Forced<AltLookAndFeelDelayFeedback> laf;
    juce::Slider slider;
    // Only strongly saturated opaque red counts, so antialiased edges and the knob's own colours
    // don't.
    auto isBracketRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 40 && c.getBlue() < 40 && c.getAlpha() > 200; };

    auto plainImage = blankImage (70, 70);
    {
        juce::Graphics g (plainImage);
        // Drawn alone on a 70 × 70 area: the corners must be red while the middles of the left and
        // top edges stay clear, so the brackets mark only the corners.
        AltLookAndFeel::drawLearnBrackets (g, 5.0f, 70.0f, 70.0f);
    }
    EXPECT_TRUE (isBracketRed (plainImage.getPixelAt (0, 2)));
    EXPECT_TRUE (isBracketRed (plainImage.getPixelAt (3, 0)));
    EXPECT_TRUE (isBracketRed (plainImage.getPixelAt (0, 67)));
    EXPECT_FALSE (isBracketRed (plainImage.getPixelAt (0, 35)));
    EXPECT_FALSE (isBracketRed (plainImage.getPixelAt (35, 0)));

    // Same knob and position twice, differing only in the flag; the top corners at x = 0 and x =
    // 69 turn red only in the second drawing.
    const auto off = drawKnob (laf, slider, 0.5f, 70, 70);
    laf.highlighted = true;
    const auto on = drawKnob (laf, slider, 0.5f, 70, 70);
    EXPECT_FALSE (isBracketRed (off.getPixelAt (0, 1)));
    EXPECT_TRUE (isBracketRed (on.getPixelAt (0, 1)));
    EXPECT_TRUE (isBracketRed (on.getPixelAt (69, 1)));
}

// A real pointer over a marked control, and off it, is driven in the
// EditorWindow tests; here, a marked and enabled slider with no pointer near it.
TEST (LearnHighlight, NeedsThePropertyThePointerAndAnEnabledSlider)
{
    AltLookAndFeel laf;
    juce::Slider slider;
    // The property alone isn't enough: with no pointer over the slider the answer stays false, and
    // clearing the property keeps it false.
    slider.getProperties().set (AltLookAndFeel::midiLearnProperty, true);
    EXPECT_FALSE (laf.isLearnHighlighted (slider)) << "the pointer is not over it";
    slider.getProperties().set (AltLookAndFeel::midiLearnProperty, false);
    EXPECT_FALSE (laf.isLearnHighlighted (slider));
}

TEST (LearnHighlight, ModeControlWithoutALookOfItsOwnShowsOnlyBrackets)
{
    // The base look draws nothing for a rotary knob of this 54 × 82 size, so any visible pixel
    // after the flag is set comes from the brackets.
    Forced<AltLookAndFeel> laf;
    juce::Slider slider;
    EXPECT_EQ (countPixels (drawKnob (laf, slider, 0.3f, 54, 82), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    laf.highlighted = true;
    const auto image = drawKnob (laf, slider, 0.3f, 54, 82);
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    EXPECT_EQ (image.getPixelAt (53, 1).getAlpha(), 0) << "right marks lie at width + 2, outside";
}

namespace
{
// The image may be taller than the slider's h so that marks drawn below it stay visible; the
// position is given in pixels, with both minimum and maximum positions as zero.
juce::Image drawLinear (AltLookAndFeel& laf, juce::Slider& slider, int w, int h, int imageHeight, float pos)
{
    auto image = blankImage (w, imageHeight);
    juce::Graphics g (image);
    laf.drawLinearSlider (g, 0, 0, w, h, pos, 0.0f, 0.0f, slider.getSliderStyle(), slider);
    return image;
}
} // namespace

TEST (LinearSlider, DrawsTrackColourOrOpaqueRedWhenHighlighted)
{
    Forced<AltLookAndFeel> laf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xffff00a1));
    // A fully transparent background leaves only the track-coloured bar and dot, so any other
    // drawn pixel would show up as non-zero alpha.
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00ffffff));

    // At position 100 px on a 142-wide slider, the bar covers x = 50, the dot sits at x = 100 and
    // x = 120 lies past it.
    const auto normal = drawLinear (laf, slider, 142, 40, 40, 100.0f);
    EXPECT_EQ (normal.getPixelAt (50, 20), juce::Colour (0xffff00a1));  // the value bar
    EXPECT_EQ (normal.getPixelAt (120, 20).getAlpha(), 0);               // nothing beyond the thumb's ring
    EXPECT_EQ (normal.getPixelAt (100, 20), juce::Colour (0xffff00a1));  // the dot

    laf.highlighted = true;
    // With the flag set, both the bar and the dot turn opaque pure red in place of the track
    // colour.
    const auto red = drawLinear (laf, slider, 142, 40, 40, 100.0f);
    EXPECT_EQ (red.getPixelAt (50, 20), juce::Colour (0xffff0000));
    EXPECT_EQ (red.getPixelAt (100, 20), juce::Colour (0xffff0000));
}

TEST (LinearSlider, VerticalBarEndsThirteenPixelsBelowTheHeight)
{
    AltLookAndFeel laf;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff00fff5));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00ffffff));
    // 37 wide and 100 high, drawn into 130 rows so the bar's end below the height is captured; the
    // thumb sits at y = 40.
    const auto image = drawLinear (laf, slider, 37, 100, 130, 40.0f);
    // the bar runs from the thumb down to y = height + 13 at x = width / 2
    EXPECT_EQ (image.getPixelAt (18, 80), juce::Colour (0xff00fff5));
    EXPECT_EQ (image.getPixelAt (18, 112), juce::Colour (0xff00fff5));
    EXPECT_EQ (image.getPixelAt (18, 115).getAlpha(), 0);
}

TEST (Buttons, AToggledButtonGetsItsRedFrameEvenWhenTooThinForAShape)
{
    AltLookAndFeel laf;
    juce::TextButton button;
    // One pixel wide, too narrow for any shape, yet the toggled state must still show red.
    button.setSize (1, 20);
    button.setToggleState (true, juce::dontSendNotification);
    auto image = blankImage (1, 20);
    {
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, juce::Colours::blue, false, false);
    }
    const auto c = image.getPixelAt (0, 10);
    EXPECT_GT (c.getRed(), 200);
    EXPECT_LT (c.getGreen(), 20);

    // Untoggled, the same call leaves the pixel empty, so the red above comes from the toggle
    // state and not from the blue passed in.
    button.setToggleState (false, juce::dontSendNotification);
    auto plain = blankImage (1, 20);
    {
        juce::Graphics g (plain);
        laf.drawButtonBackground (g, button, juce::Colours::blue, false, false);
    }
    EXPECT_EQ (plain.getPixelAt (0, 10).getAlpha(), 0);
}

TEST (Buttons, TransparentLookDrawsNoBackground)
{
    AltLookAndFeel_transparentButton laf;
    juce::TextButton button;
    button.setSize (40, 20);
    button.setToggleState (true, juce::dontSendNotification);
    auto image = blankImage (40, 20);
    {
        juce::Graphics g (image);
        // Toggled, highlighted and pressed at once, the fullest case, and still no pixel is
        // painted.
        laf.drawButtonBackground (g, button, juce::Colours::blue, true, true);
    }
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (Fonts, DefaultSansSerifIsRobotoAndNamedFontsAreLeftAlone)
{
    AltLookAndFeel laf;
    // A font with no family name must resolve to the look's default face, while a font that names
    // a family must not be redirected to it.
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (12.0f))->getName(), "Roboto");
    const juce::Font named ("DejaVu Serif", 12.0f, juce::Font::plain);
    EXPECT_NE (laf.getTypefaceForFont (named)->getName(), "Roboto");
    juce::TextButton button;
    // The text button font is 13 high whatever the button's 40-pixel height.
    EXPECT_EQ (laf.getTextButtonFont (button, 40).getHeight(), 13.0f);
}

TEST (SliderTextBox, BarSlidersGetTransparentLabelsAndTheWheelDoesNothing)
{
    AltLookAndFeel_transparentButton laf;
    // A bar slider with an opaque white text box colour: the label's own background turns
    // transparent and its editor background 70% opaque.
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::white);
    std::unique_ptr<juce::Label> label (laf.createSliderTextBox (slider));
    EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_NEAR (label->findColour (juce::TextEditor::backgroundColourId).getFloatAlpha(), 0.7f, 0.01f);
    EXPECT_EQ (label->getFont().getHeight(), 11.0f);
    // The label must be the look's own label class, not a plain one.
    EXPECT_NE (dynamic_cast<AltLookAndFeel_transparentButton::SliderLabelComp*> (label.get()), nullptr);

    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    // A non-bar slider keeps an opaque editor background even when the slider asks for 20% alpha.
    rotary.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::white.withAlpha (0.2f));
    std::unique_ptr<juce::Label> other (laf.createSliderTextBox (rotary));
    EXPECT_EQ (other->findColour (juce::TextEditor::backgroundColourId).getFloatAlpha(), 1.0f);
}
