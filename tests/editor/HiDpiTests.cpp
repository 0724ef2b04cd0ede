// The editor on scaled screens: at 1x it draws the 1x pictures exactly as
// before, drawn at 2x (a host's content scale, the desktop's scale) it draws
// the 2x partners, so a scaled window is sharp.

#include "EditorTestSupport.h"

#include "BinaryData.h"

#include "editor/EditorScale.h"
#include "editor/Layout.h"
#include "editor/Pictures.h"
#include "editor/VelmorAudioProcessorEditor.h"
#include "editor/WelcomeGUI.h"
#include "plugin/VelmorAudioProcessor.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <string>

using namespace testing_support;
using pictures::Id;

namespace
{
const Id allPictures[] = { Id::cassettePhoto, Id::outlineBackground, Id::timeKnob, Id::feedbackKnob, Id::sliderRing,
                           Id::gear,          Id::shortOn,           Id::shortOff, Id::midOn,        Id::midOff,
                           Id::longOn,        Id::longOff,           Id::syncOn,   Id::syncOff,      Id::welcomePanel };

// `component` drawn as a screen with `scale` device pixels per editor pixel shows it.
juce::Image render (juce::Component& component, int scale)
{
    juce::Image image (juce::Image::RGB, component.getWidth() * scale, component.getHeight() * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    component.paintEntireComponent (g, true);
    return image;
}

// What a host would show for a scaled window drawn from 1x pictures only.
juce::Image upscaled (const juce::Image& oneX, int scale)
{
    juce::Image image (juce::Image::RGB, oneX.getWidth() * scale, oneX.getHeight() * scale, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (oneX, 0, 0, image.getWidth(), image.getHeight(), 0, 0, oneX.getWidth(), oneX.getHeight());
    return image;
}

float luminance (juce::Colour c) { return c.getPerceivedBrightness(); }

// Edge energy: the squared luminance steps between neighbouring pixels, per
// pixel. A blurred edge spreads its step over more pixels and so has less.
double edgeEnergy (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom() - 1; ++y)
        for (int x = area.getX(); x < area.getRight() - 1; ++x)
        {
            const double here = luminance (image.getPixelAt (x, y));
            const double across = luminance (image.getPixelAt (x + 1, y)) - here, down = luminance (image.getPixelAt (x, y + 1)) - here;
            sum += across * across + down * down;
        }
    return sum / area.getWidth() / area.getHeight();
}

juce::Rectangle<int> box (layout::Box b) { return { b.x, b.y, b.width, b.height }; }

class ScaledEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 512);
        processor.setParameter (selvane::kDelayTime, 0.35f);
        processor.setParameter (selvane::kDelayFeedback, 0.62f);
        processor.setParameter (selvane::kGain, 0.9f);
        editor.reset (dynamic_cast<VelmorAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->timerCallback();
    }
    void TearDown() override
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Editor pixels that no visible child draws over: there the background shows alone.
    bool showsBackgroundOnly (int x, int y) const { return showsBackgroundOnly (juce::Rectangle<float> ((float) x, (float) y, 1.0f, 1.0f)); }
    bool showsBackgroundOnly (juce::Rectangle<float> area) const
    {
        for (auto* child : editor->getChildren())
            if (child->isVisible() && child->getBounds().toFloat().intersects (area))
                return false;
        return true;
    }

    VelmorAudioProcessor processor;
    std::unique_ptr<VelmorAudioProcessorEditor> editor;
};
} // namespace

TEST (HiDpiPictures, EachPictureHasAPartnerOfTwiceItsSizeInTheSameFormat)
{
    for (auto id : allPictures)
    {
        const auto oneX = pictures::get (id), twoX = pictures::get2x (id);
        ASSERT_TRUE (oneX.isValid() && twoX.isValid()) << (int) id;
        EXPECT_EQ (twoX.getWidth(), 2 * oneX.getWidth()) << (int) id;
        EXPECT_EQ (twoX.getHeight(), 2 * oneX.getHeight()) << (int) id;
        EXPECT_EQ (twoX.getFormat(), oneX.getFormat()) << (int) id;
    }
    // the filmstrips keep 127 frames, now 140 x 140 each
    EXPECT_EQ (pictures::get2x (Id::timeKnob).getBounds(), juce::Rectangle<int> (0, 0, 140, 127 * 140));
}

// Byte for byte, each partner is the same kind of file as its 1x picture:
// PNG colour type and transparency chunk, or a baseline JPEG.
TEST (HiDpiPictures, EachPartnerIsTheSameKindOfFileAsItsOneXPicture)
{
    int partners = 0;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::namedResourceList[i]);
        if (! name.contains ("_2x_"))
            continue;
        int size = 0, oneXSize = 0;
        const auto* twoX = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource (name.toRawUTF8(), size));
        const auto* oneX = reinterpret_cast<const unsigned char*> (
            BinaryData::getNamedResource (name.replace ("_2x_", "_").toRawUTF8(), oneXSize));
        ASSERT_NE (oneX, nullptr) << name << " has no 1x picture";
        const std::string twoXBytes ((const char*) twoX, (size_t) size), oneXBytes ((const char*) oneX, (size_t) oneXSize);
        if (name.endsWith ("_jpg"))
        {
            EXPECT_NE (twoXBytes.find ("\xff\xc0"), std::string::npos) << name << ": baseline";
            EXPECT_EQ (twoXBytes.find ("\xff\xc2"), std::string::npos) << name << ": not progressive";
        }
        else
        {
            EXPECT_EQ (twoX[24], oneX[24]) << name << ": bit depth";
            EXPECT_EQ (twoX[25], oneX[25]) << name << ": colour type";
            EXPECT_EQ (twoXBytes.find ("tRNS") != std::string::npos, oneXBytes.find ("tRNS") != std::string::npos) << name;
        }
        ++partners;
    }
    EXPECT_EQ (partners, (int) std::size (allPictures));
}

TEST (HiDpiPictures, AContextPicksThePartnerOnlyWhenItIsScaledAboveOneX)
{
    const auto ring = pictures::get (Id::sliderRing);
    for (auto [scale, expectPartner] : { std::pair { 1.0f, false }, std::pair { 1.25f, true }, std::pair { 2.0f, true } })
    {
        juce::Image canvas (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        EXPECT_EQ (pictures::isAboveOneX (g), expectPartner) << scale;
        EXPECT_EQ (pictures::forContext (g, ring) == pictures::get2x (Id::sliderRing), expectPartner) << scale;
    }
    // a picture that is not one of ours is drawn as it is
    juce::Image foreign (juce::Image::ARGB, 3, 3, true), canvas (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_TRUE (pictures::forContext (g, foreign) == foreign);
}

TEST_F (ScaledEditor, AtOneXTheBackgroundAndKnobsAreTheOneXPicturesPixelForPixel)
{
    const auto shown = render (*editor, 1);
    const auto background = pictures::get (Id::cassettePhoto);
    int compared = 0;
    for (int y = 0; y < layout::editorHeight; ++y)
        for (int x = 0; x < layout::editorWidth; ++x)
            if (showsBackgroundOnly (x, y))
            {
                ASSERT_EQ (shown.getPixelAt (x, y), background.getPixelAt (x, y)) << x << "," << y;
                ++compared;
            }
    EXPECT_GT (compared, 60000);

    // the delay-time knob: its 1x frame over the background, nothing else
    auto& knob = *childNamed<juce::Slider> (*editor, "sliderDelayTime");
    const int row = AltLookAndFeel::filmstripSourceRow ((float) knob.valueToProportionOfLength (knob.getValue()));
    juce::Image expected (juce::Image::RGB, layout::editorWidth, layout::editorHeight, true);
    {
        juce::Graphics g (expected);
        g.drawImageAt (background, 0, 0);
        g.drawImage (pictures::get (Id::timeKnob), knob.getX(), knob.getY(), 70, 70, 0, row, 70, 70);
    }
    for (int y = knob.getY(); y < knob.getBottom(); ++y)
        for (int x = knob.getX(); x < knob.getRight(); ++x)
            ASSERT_EQ (shown.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
}

TEST_F (ScaledEditor, AtTwoXTheBackgroundKnobsAndTabsAreTheTwoXPictures)
{
    const auto shown = render (*editor, 2);
    ASSERT_EQ (shown.getWidth(), 1240);
    const auto background = pictures::get2x (Id::cassettePhoto);
    int compared = 0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            if (showsBackgroundOnly (x / 2, y / 2))
            {
                ASSERT_EQ (shown.getPixelAt (x, y), background.getPixelAt (x, y)) << x << "," << y;
                ++compared;
            }
    EXPECT_GT (compared, 4 * 60000);

    auto& knob = *childNamed<juce::Slider> (*editor, "sliderDelayTime");
    const int row = AltLookAndFeel::filmstripSourceRow ((float) knob.valueToProportionOfLength (knob.getValue()));
    juce::Image expected (juce::Image::RGB, shown.getWidth(), shown.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.drawImageAt (background, 0, 0);
        g.drawImage (pictures::get2x (Id::timeKnob), knob.getX() * 2, knob.getY() * 2, 140, 140, 0, row * 2, 140, 140);
        // the lit "Mid" tab (the processor's default mode), its 2x picture
        const auto mid = box (layout::modeButtons[1]);
        g.drawImageAt (pictures::get2x (Id::midOn), mid.getX() * 2, mid.getY() * 2);
    }
    const auto mid = box (layout::modeButtons[1]);
    for (auto area : { knob.getBounds(), mid })
        for (int y = area.getY() * 2; y < area.getBottom() * 2; ++y)
            for (int x = area.getX() * 2; x < area.getRight() * 2; ++x)
                ASSERT_EQ (shown.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
}

TEST_F (ScaledEditor, TwoXIsSharperThanTheOneXEditorEnlarged)
{
    const auto sharp = render (*editor, 2);
    const auto blurred = upscaled (render (*editor, 1), 2);

    // printed captions (title strip, a slider caption, the gain scale) and a knob's knurling
    const juce::Rectangle<int> areas[] = { { 14, 6, 180, 18 }, { 55, 47, 70, 12 }, { 6, 74, 14, 170 }, box (layout::controlBox (selvane::kDelayTime)) };
    for (auto area : areas)
    {
        const auto twice = area * 2;
        const double sharpEnergy = edgeEnergy (sharp, twice), blurredEnergy = edgeEnergy (blurred, twice);
        std::printf ("edge energy in %s: 2x %.4f, 1x enlarged %.4f (%.2f times)\n", area.toString().toRawUTF8(), sharpEnergy,
                     blurredEnergy, sharpEnergy / blurredEnergy);
        EXPECT_GT (sharpEnergy, 1.4 * blurredEnergy) << area.toString();
    }
}

TEST_F (ScaledEditor, AHostsScaleFactorDrawsTheEditorFromTheTwoXPictures)
{
    // VST3, LV2 and VST 2.x adapters pass a host's scale on through setScaleFactor
    juce::Component window;
    window.setSize (layout::editorWidth * 2, layout::editorHeight * 2);
    window.addAndMakeVisible (*editor);
    editor->setScaleFactor (2.0f);
    ASSERT_EQ (editor->getScreenBounds().getWidth(), layout::editorWidth * 2);

    const auto shown = render (window, 1);
    const auto background = pictures::get2x (Id::cassettePhoto);
    for (auto [x, y] : { std::pair { 250, 30 }, std::pair { 600, 40 }, std::pair { 900, 400 }, std::pair { 100, 40 } })
        EXPECT_EQ (shown.getPixelAt (x, y), background.getPixelAt (x, y)) << x << "," << y;
    window.removeChildComponent (editor.get());
}

TEST_F (ScaledEditor, ItsPicturesStayDecodedWhileItIsOpenAndNoLonger)
{
    const auto cached = [] (const char* data) { return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data).isValid(); };
    render (*editor, 2);
    juce::ImageCache::releaseUnusedImages();  // what JUCE's cache does a few seconds after a paint
    EXPECT_TRUE (cached (BinaryData::bouton_Time_2x_png)) << "the 2x filmstrip would be decoded again on the next paint";
    EXPECT_TRUE (cached (BinaryData::Bouton_slider_2x_png));
    EXPECT_TRUE (cached (BinaryData::bouton_Fdback_png));

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    juce::ImageCache::releaseUnusedImages();
    EXPECT_FALSE (cached (BinaryData::bouton_Time_2x_png)) << "a closed editor keeps 10 MB of pixels";
}

TEST (WelcomePageScaled, DrawsTheTwoXPanelOnAScaledScreen)
{
    WelcomeGUI page;
    page.setVisible (true);
    const auto shown = render (page, 2);
    const auto panel = pictures::get2x (Id::welcomePanel);
    // the panel's white card border, away from the texts the page draws on it
    for (auto [x, y] : { std::pair { 40, 500 }, std::pair { 380, 500 }, std::pair { 200, 40 } })
        EXPECT_EQ (shown.getPixelAt (400 + x, 38 + y), panel.getPixelAt (x, y).withAlpha (1.0f)) << x << "," << y;
}

//==============================================================================
// Every scale from 1 to 3: the window 620 x 305 times the scale, rounded,
// filled exactly; the 2x pictures at any scale above 1; the pointer on the
// same control at every scale.
namespace
{
// The scales musicians' desktops and hosts use most, then the ends.
const float everydayScales[] = { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 3.0f };

// `component` as a window drawn through `transform` shows it, `size` device pixels.
juce::Image renderThrough (juce::Component& component, const juce::AffineTransform& transform, juce::Point<int> size)
{
    juce::Image image (juce::Image::RGB, size.x, size.y, true);
    juce::Graphics g (image);
    g.addTransform (transform);
    component.paintEntireComponent (g, true);
    return image;
}

// `picture` drawn through `transform` over the editor's 620 x 305.
juce::Image pictureThrough (const juce::Image& picture, const juce::AffineTransform& transform, juce::Point<int> size)
{
    juce::Image image (juce::Image::RGB, size.x, size.y, true);
    juce::Graphics g (image);
    g.addTransform (transform);
    g.drawImage (picture, 0, 0, layout::editorWidth, layout::editorHeight, 0, 0, picture.getWidth(), picture.getHeight());
    return image;
}
} // namespace

TEST (EditorScale, TheWindowIsTheEditorTimesTheScaleRounded)
{
    const std::pair<float, juce::Point<int>> cases[] = {
        { 1.0f, { 620, 305 } },  { 1.25f, { 775, 381 } }, { 1.5f, { 930, 458 } },  { 1.75f, { 1085, 534 } },
        { 2.0f, { 1240, 610 } }, { 3.0f, { 1860, 915 } }, { 1.1f, { 682, 336 } },  { 2.4f, { 1488, 732 } },
        // held to 1..3; what is no scale is 1
        { 0.5f, { 620, 305 } },  { 4.0f, { 1860, 915 } }, { 0.0f, { 620, 305 } },  { -2.0f, { 620, 305 } },
        { std::numeric_limits<float>::quiet_NaN(), { 620, 305 } },
        { std::numeric_limits<float>::infinity(), { 620, 305 } },
    };
    for (auto [scale, size] : cases)
        EXPECT_EQ (editorScale::windowSize (scale), size) << scale;
}

// A host asks the scaled editor for its bounds (JUCE's adapters, ours): at
// every step from 1 to 3 they are the window's whole pixels, no more, and the
// editor's drawing ends on its last pixel.
TEST_F (ScaledEditor, AtEveryScaleItsBoundsAreTheWindowsWholePixels)
{
    juce::Component window;
    window.addAndMakeVisible (*editor);
    for (int step = 100; step <= 300; ++step)
    {
        const float scale = (float) step / 100.0f;
        editor->setScaleFactor (scale);
        const auto size = editorScale::windowSize (scale);
        ASSERT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, size.x, size.y)) << scale;
        ASSERT_EQ (window.getLocalArea (editor.get(), editor->getLocalBounds()), editor->getBoundsInParent()) << scale;
        const auto drawn = window.getLocalArea (editor.get(), editor->getLocalBounds().toFloat());
        ASSERT_LE (drawn.getRight(), (float) size.x) << scale;
        ASSERT_GT (drawn.getRight(), (float) size.x - 0.01f) << scale;
        ASSERT_LE (drawn.getBottom(), (float) size.y) << scale;
        ASSERT_GT (drawn.getBottom(), (float) size.y - 0.01f) << scale;
        // both axes keep the scale asked for within half a pixel over the editor
        ASSERT_NEAR (drawn.getWidth() / (float) layout::editorWidth, scale, 0.5f / layout::editorWidth + 1.0e-6f) << scale;
        ASSERT_NEAR (drawn.getHeight() / (float) layout::editorHeight, scale, 0.5f / layout::editorHeight + 1.0e-6f) << scale;
    }
    // whole scales are the framework's own uniform scale
    for (float scale : { 1.0f, 2.0f, 3.0f })
    {
        editor->setScaleFactor (scale);
        EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (scale)) << scale;
    }
    // a scale beyond 1..3 is held there
    editor->setScaleFactor (5.0f);
    EXPECT_EQ (editor->getBoundsInParent().getWidth(), 1860);
    editor->setScaleFactor (0.25f);
    EXPECT_EQ (editor->getBoundsInParent().getWidth(), 620);
    window.removeChildComponent (editor.get());
}

// At 1.25, 1.5 and 1.75 the background is its 2x picture drawn down to the
// window, not the 1x picture drawn up.
TEST_F (ScaledEditor, AtFractionalScalesTheBackgroundIsDrawnFromTheTwoXPicture)
{
    for (float scale : { 1.25f, 1.5f, 1.75f })
    {
        editor->setScaleFactor (scale);
        const auto transform = editor->getTransform();
        const auto size = editorScale::windowSize (scale);
        const auto shown = renderThrough (*editor, transform, size);
        const auto fromTwoX = pictureThrough (pictures::get2x (Id::cassettePhoto), transform, size);
        const auto fromOneX = pictureThrough (pictures::get (Id::cassettePhoto), transform, size);
        int compared = 0, sameAsTwoX = 0, sameAsOneX = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                // device pixels wholly over the background where nothing else is drawn
                const auto under = juce::Rectangle<float> ((float) x, (float) y, 1.0f, 1.0f).transformedBy (transform.inverted());
                if (! showsBackgroundOnly (under))
                    continue;
                ++compared;
                sameAsTwoX += shown.getPixelAt (x, y) == fromTwoX.getPixelAt (x, y) ? 1 : 0;
                sameAsOneX += shown.getPixelAt (x, y) == fromOneX.getPixelAt (x, y) ? 1 : 0;
            }
        std::printf ("at %.2f: %d background pixels, %d as the 2x picture draws them, %d as the 1x one does\n", scale, compared,
                     sameAsTwoX, sameAsOneX);
        EXPECT_GT (compared, (int) (60000 * scale * scale)) << scale;
        EXPECT_EQ (sameAsTwoX, compared) << scale;
        EXPECT_LT (sameAsOneX, compared / 2) << scale;
    }
}

// Captions, the read-outs' text, a knob's knurling and the waveform strip are
// sharper at every scale above 1 than the 1x editor enlarged to the same size.
TEST_F (ScaledEditor, AtEveryScaleAboveOneItIsSharperThanTheOneXEditorEnlarged)
{
    auto& scope = processor.scopeBuffers;
    for (int i = 0; i < 512; ++i)
    {
        scope[0][(size_t) i].store (0.7f * std::sin ((float) i * 0.07f));
        scope[1][(size_t) i].store (0.45f * std::sin ((float) i * 0.11f + 1.0f));
    }
    editor->timerCallback();
    const auto oneX = render (*editor, 1);
    const juce::Rectangle<int> areas[] = { { 14, 6, 180, 18 },        box (layout::readoutBox (selvane::kDelayFeedback)), { 55, 47, 70, 12 },
                                           box (layout::controlBox (selvane::kDelayTime)), box (layout::oscilloscope) };
    for (float scale : { 1.25f, 1.5f, 1.75f, 2.0f, 3.0f })
    {
        editor->setScaleFactor (scale);
        const auto transform = editor->getTransform();
        const auto size = editorScale::windowSize (scale);
        const auto sharp = renderThrough (*editor, transform, size);
        juce::Image blurred (juce::Image::RGB, size.x, size.y, true);
        {
            juce::Graphics g (blurred);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (oneX, 0, 0, size.x, size.y, 0, 0, oneX.getWidth(), oneX.getHeight());
        }
        for (auto area : areas)
        {
            const auto scaled = area.toFloat().transformedBy (transform).getSmallestIntegerContainer().reduced (1);
            const double sharpEnergy = edgeEnergy (sharp, scaled), blurredEnergy = edgeEnergy (blurred, scaled);
            EXPECT_GT (sharpEnergy, 1.15 * blurredEnergy) << scale << " " << area.toString();
        }
    }
}

// A press at a control's place times the scale lands on that control, at
// every scale: the same point of the editor under the pointer.
TEST_F (ScaledEditor, APointAtTheScaledPlaceOfAControlIsThatControl)
{
    juce::Component window;
    window.setVisible (true);
    window.addAndMakeVisible (*editor);
    const std::pair<const char*, juce::Point<int>> targets[] = {
        { "sliderDelayTime", { 481, 159 } }, { "sliderDelayFeedback", { 330, 159 } }, { "buttonModeLong", { 600, 226 } },
        { "sliderBalance", { 88, 67 } },     { "sliderPingPong", { 150, 110 } },      { "sliderHighPass", { 119, 169 } },
        { "sliderLowPass", { 94, 213 } },    { "sliderDryWet", { 156, 271 } },        { "sliderGain", { 30, 159 } },
        { "buttonEngrenage", { 602, 15 } },
    };
    for (float scale : everydayScales)
    {
        editor->setScaleFactor (scale);
        window.setSize (editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight());
        for (auto [name, place] : targets)
        {
            const auto onScreen = place.toFloat().transformedBy (editor->getTransform()).roundToInt();
            auto* hit = window.getComponentAt (onScreen);
            ASSERT_NE (hit, nullptr) << scale << " " << name;
            EXPECT_EQ (hit->getName(), juce::String (name)) << scale;
            // and the control reads the point as the place it is at 1x, within half a device pixel
            const auto local = hit->getLocalPoint (&window, onScreen.toFloat());
            const auto expected = hit->getLocalPoint (editor.get(), place.toFloat());
            EXPECT_NEAR (local.x, expected.x, 0.5f / scale + 0.01f) << scale << " " << name;
            EXPECT_NEAR (local.y, expected.y, 0.5f / scale + 0.01f) << scale << " " << name;
        }
    }
    window.removeChildComponent (editor.get());
}

// A host's adapter carries the editor's bounds through the old scale and back
// when the scale changes (JUCE's VST3 adapter does): the way back rounds
// outwards, and the editor keeps its size all the same.
TEST_F (ScaledEditor, KeepsItsSizeWhenAHostCarriesItsBoundsThroughAScaleAndBack)
{
    juce::Component window;
    window.addAndMakeVisible (*editor);
    const auto knob = childNamed<juce::Slider> (*editor, "sliderDelayTime")->getBounds();
    for (auto [from, to] : { std::pair { 1.5f, 1.0f }, std::pair { 1.25f, 2.0f }, std::pair { 1.75f, 1.25f }, std::pair { 3.0f, 1.5f } })
    {
        editor->setScaleFactor (from);
        const auto windowArea = editor->getBoundsInParent();
        const auto carried = editor->getLocalArea (&window, windowArea);
        editor->setScaleFactor (to);
        editor->setBounds (carried.withPosition (0, 0));
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 620, 305)) << from << " to " << to << ", carried " << carried.toString();
        const auto size = editorScale::windowSize (to);
        EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, size.x, size.y)) << from << " to " << to;
    }
    // and a host that sizes it otherwise finds it at its size, its controls in place
    editor->setScaleFactor (1.0f);
    editor->setSize (800, 400);
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 620, 305));
    EXPECT_EQ (childNamed<juce::Slider> (*editor, "sliderDelayTime")->getBounds(), knob);
    window.removeChildComponent (editor.get());
}

// A parent that counts the editor's place in the editor's own units (JUCE's
// Standalone puts it under a 30-unit note, 17 units down at 1.75) still finds
// it starting on a whole pixel, its size the window's.
TEST_F (ScaledEditor, WhereverItIsPlacedItStartsOnAWholePixel)
{
    juce::Component window;
    window.addAndMakeVisible (*editor);
    for (float scale : everydayScales)
        for (auto place : { juce::Point<int> (0, 17), juce::Point<int> (3, 20), juce::Point<int> (0, 0) })
        {
            editor->setScaleFactor (scale);
            editor->setTopLeftPosition (place);
            const auto drawn = window.getLocalArea (editor.get(), editor->getLocalBounds().toFloat());
            const auto size = editorScale::windowSize (scale);
            EXPECT_FLOAT_EQ (drawn.getX(), std::round (place.x * editor->getTransform().mat00)) << scale << " " << place.toString();
            EXPECT_FLOAT_EQ (drawn.getY(), std::round (place.y * editor->getTransform().mat11)) << scale << " " << place.toString();
            EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> ((int) drawn.getX(), (int) drawn.getY(), size.x, size.y))
                << scale << " " << place.toString();
            // scaling again where it stands keeps it there
            editor->setScaleFactor (scale);
            EXPECT_EQ (window.getLocalArea (editor.get(), editor->getLocalBounds().toFloat()), drawn) << scale;
        }
    window.removeChildComponent (editor.get());
}
