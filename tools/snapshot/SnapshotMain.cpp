// selvane-snapshot OUTPUT_DIR: renders the editor's parts (and the editor
// itself, at 1x and as a screen scaled by 2 shows it) into PNG files for
// review, without a display.
// selvane-snapshot --editor SCALE FILE.png [NAME=VALUE ...]: the editor of a
// fresh instance as a host shows it at SCALE (any scale from 1 to 3), with
// the parameters given set first (normalised values, by name): the drawing
// a test compares a host's screen with.

#include "BinaryData.h"
#include "editor/AltLookAndFeel.h"
#include "editor/EditorScale.h"
#include "editor/Layout.h"
#include "editor/Oscillo.h"
#include "editor/Pictures.h"
#include "editor/VelmorAudioProcessorEditor.h"
#include "editor/WelcomeGUI.h"
#include "plugin/VelmorAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace
{
// Turns a layout box into the rectangle that setBounds takes.
juce::Rectangle<int> bounds (layout::Box box) { return { box.x, box.y, box.width, box.height }; }

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The old file is removed first so the stream starts on an empty file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

juce::Image background() { return pictures::get (pictures::Id::cassettePhoto); }

// Every embedded picture as a PNG, the filmstrips as a few frames side by side.
bool writePictures (const juce::File& dir)
{
    bool ok = true;
    // Font resources (names ending in _ttf) are skipped. Every other resource is decoded as an
    // image and written under its resource name.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::namedResourceList[i]);
        if (name.endsWith ("_ttf"))
            continue;
        int size = 0;
        const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        auto image = juce::ImageCache::getFromMemory (data, size);
        using layout::Filmstrip;
        // An image exactly a filmstrip's height is treated as one. Five frames, evenly spaced from
        // first to last, are copied side by side, each taken at a source y of frameSize times its
        // index. With 101 frames, k * 100 / 4 picks frames 0, 25, 50, 75 and 100.
        if (image.getHeight() == Filmstrip::height)
        {
            constexpr int size = Filmstrip::frameSize, lastFrame = Filmstrip::numFrames - 1;
            juce::Image frames (juce::Image::ARGB, size * 5, size, true);
            juce::Graphics g (frames);
            for (int k = 0; k < 5; ++k)
                g.drawImage (image, size * k, 0, size, size, 0, size * (k * lastFrame / 4), size, size);
            image = frames;
        }
        // The && stops further writes once one has failed.
        ok = ok && writePng (image, dir.getChildFile (name + ".png"));
    }
    return ok;
}

// The welcome page over the editor's background.
juce::Image welcomeSnapshot()
{
    juce::Image image (juce::Image::RGB, layout::editorWidth, layout::editorHeight, true);
    juce::Graphics g (image);
    g.drawImageAt (background(), 0, 0);
    AltLookAndFeel look;
    // The default look is set only while the page paints. It is reset to nullptr before look goes
    // out of scope, so nothing keeps pointing at it.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        // The page has its own scope, so it is destroyed before the default look is cleared.
        WelcomeGUI page;
        page.setVisible (true);
        page.paintEntireComponent (g, true);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return image;
}

// The controls' drawing: both reels, linear sliders and the waveform strip.
juce::Image controlsSnapshot()
{
    juce::Image image (juce::Image::RGB, layout::editorWidth, layout::editorHeight, true);
    juce::Graphics g (image);
    g.drawImageAt (background(), 0, 0);

    AltLookAndFeel defaultLook;
    AltLookAndFeelDelayTime timeLook;
    AltLookAndFeelDelayFeedback feedbackLook;
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLook);

    juce::Component root;
    root.setSize (layout::editorWidth, layout::editorHeight);
    juce::Slider time (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), feedback (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // Each reel gets its own look. Both are cleared at the end, before the looks are destroyed.
    time.setLookAndFeel (&timeLook);
    feedback.setLookAndFeel (&feedbackLook);
    time.setBounds (bounds (layout::controlBox (selvane::kDelayTime)));
    feedback.setBounds (bounds (layout::controlBox (selvane::kDelayFeedback)));
    time.setValue (0.3, juce::dontSendNotification);
    feedback.setValue (0.7, juce::dontSendNotification);

    const int rows[] = { selvane::kBalance, selvane::kPingPong, selvane::kLowCut, selvane::kHighCut, selvane::kDryWet };
    juce::OwnedArray<juce::Slider> linear;
    for (int i = 0; i < 5; ++i)
    {
        auto* s = linear.add (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
        s->setColour (juce::Slider::trackColourId, juce::Colour (layout::control (rows[i]).trackColour));
        // An alpha of zero makes the background transparent, so only the track colour shows over
        // the photo.
        s->setColour (juce::Slider::backgroundColourId, juce::Colour (0x00ffffff));
        s->setBounds (bounds (layout::controlBox (rows[i])));
        s->setRange (0.0, 1.0);
        // The five rows step from 0.2 to 0.8 by 0.15: 0.2, 0.35, 0.5, 0.65, 0.8.
        s->setValue (0.2 + 0.15 * i, juce::dontSendNotification);
        root.addAndMakeVisible (s);
    }

    // Fills 512 samples: a decaying sine on channel 0 and a steady sine on channel 1, so the strip
    // has a trace to draw.
    Oscillo::ScopeBuffers scope;
    for (int i = 0; i < 512; ++i)
    {
        scope[0][(size_t) i].store (0.7f * std::sin ((float) i * 0.07f) * std::exp (-(float) i / 400.0f));
        scope[1][(size_t) i].store (0.45f * std::sin ((float) i * 0.11f + 1.0f));
    }
    Oscillo oscillo (&scope, 512);
    oscillo.setBounds (bounds (layout::oscilloscope));

    root.addAndMakeVisible (time);
    root.addAndMakeVisible (feedback);
    root.addAndMakeVisible (oscillo);
    root.paintEntireComponent (g, true);

    time.setLookAndFeel (nullptr);
    feedback.setLookAndFeel (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return image;
}
// The whole editor on a processor that has just played the demo's kind of
// material: settings moved off their defaults and a waveform in the strip;
// drawn at `scale` device pixels per editor pixel, as on a scaled screen.
juce::Image editorSnapshot (int background, bool withOptions, int scale = 1)
{
    VelmorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const std::pair<int, float> settings[] = { { selvane::kDelayTime, 0.35f }, { selvane::kDelayFeedback, 0.62f },
                                               { selvane::kPingPong, 0.7f },  { selvane::kHighCut, 0.35f },
                                               { selvane::kLowCut, 0.15f },   { selvane::kDryWet, 0.45f },
                                               { selvane::kBalance, 0.5f },   { selvane::kGain, 0.9f } };
    for (auto [index, value] : settings)
        processor.setParameter (index, value);
    // main passes 0 for the plain editor files and 1 for the outline files.
    processor.settings.idxGUI = background;
    processor.settings.midiMap[selvane::kDelayTime] = 74;

    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        block.setSample (0, i, 0.6f * std::sin ((float) i * 0.09f) * std::exp (-(float) i / 300.0f));
        block.setSample (1, i, 0.35f * std::sin ((float) i * 0.05f + 0.7f));
    }
    juce::MidiBuffer midi;
    // One block of a decaying left sine and a steady right sine goes through the processor before
    // the editor is made.
    processor.processBlock (block, midi);

    juce::Image image (juce::Image::RGB, layout::editorWidth * scale, layout::editorHeight * scale, true);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // The timer is fired once by hand because no message loop runs here to fire it before
        // painting.
        dynamic_cast<juce::Timer*> (editor.get())->timerCallback();
        // With options, each unnamed OptionGUI child is made visible and its timer fired once, so
        // the panel is drawn.
        if (withOptions)
            for (auto* child : editor->getChildren())
                if (child->getName().isEmpty() && dynamic_cast<OptionGUI*> (child) != nullptr)
                {
                    child->setVisible (true);
                    dynamic_cast<OptionGUI*> (child)->timerCallback();
                }
        juce::Graphics g (image);
        // The graphics are scaled, not the editor, so scale 2 gives an image twice as wide and
        // twice as tall.
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        editor->paintEntireComponent (g, true);
        // Called while the editor still exists, before the unique_ptr destroys it at the end of
        // the scope.
        processor.editorBeingDeleted (editor.get());
    }
    return image;
}

// The editor of a fresh instance at `scale`, drawn as its window shows it,
// with the parameters given ("Gain=0.5") set first; nothing on an unknown
// name or a value that is no number.
std::optional<juce::Image> hostedEditorSnapshot (float scale, const juce::StringArray& settings)
{
    VelmorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    for (const auto& setting : settings)
    {
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false), value = setting.fromFirstOccurrenceOf ("=", false, false);
        const auto* info = std::find_if (selvane::parameterTable.begin(), selvane::parameterTable.end(),
                                         [&] (const auto& p) { return name == p.name; });
        // Names must match exactly, case included. Values may hold only digits, '.' and '-', so
        // "0.5" passes while "5e-1" or an empty value is refused.
        if (info == selvane::parameterTable.end() || ! value.containsOnly ("0123456789.-") || value.isEmpty())
        {
            std::fprintf (stderr, "selvane-snapshot: not a parameter setting: %s\n", setting.toRawUTF8());
            return {};
        }
        // The index is the entry's position in the table. The value goes in as given, as a
        // normalised float.
        processor.setParameter ((int) (info - selvane::parameterTable.begin()), value.getFloatValue());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    dynamic_cast<juce::Timer*> (editor.get())->timerCallback();
    // The image takes the window size editorScale gives for this scale, and the drawing uses the
    // editor's own transform.
    editor->setScaleFactor (scale);
    const auto size = editorScale::windowSize (scale);
    juce::Image image (juce::Image::RGB, size.x, size.y, true);
    {
        juce::Graphics g (image);
        g.addTransform (editor->getTransform());
        editor->paintEntireComponent (g, true);
    }
    processor.editorBeingDeleted (editor.get());
    return image;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc >= 4 && juce::String (argv[1]) == "--editor")
    {
        // The GUI initialiser must exist before any component or image is made, and it lasts to
        // the end of this branch.
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto scale = juce::String (argv[2]).getFloatValue();
        juce::StringArray settings;
        for (int i = 4; i < argc; ++i)
            settings.add (argv[i]);
        const auto image = hostedEditorSnapshot (scale, settings);
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        // Nothing is written when a setting was refused. hostedEditorSnapshot has already printed
        // why.
        if (! image)
            return 1;
        if (! writePng (*image, file))
        {
            std::fprintf (stderr, "selvane-snapshot: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        return 0;
    }
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: selvane-snapshot OUTPUT_DIR\n"
                              "       selvane-snapshot --editor SCALE FILE.png [NAME=VALUE ...]\n");
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Creating a folder that already exists also counts as success.
    if (! dir.createDirectory())
    {
        std::fprintf (stderr, "selvane-snapshot: cannot create %s\n", dir.getFullPathName().toRawUTF8());
        return 1;
    }
    // Each editor picture is drawn at 1x and 2x: plain (0), outline (1) and with options. The &&
    // chain stops at the first failed write.
    const bool ok = writePictures (dir) && writePng (welcomeSnapshot(), dir.getChildFile ("welcome.png"))
                 && writePng (controlsSnapshot(), dir.getChildFile ("controls.png"))
                 && writePng (editorSnapshot (0, false), dir.getChildFile ("editor.png"))
                 && writePng (editorSnapshot (1, false), dir.getChildFile ("editor-outline.png"))
                 && writePng (editorSnapshot (0, true), dir.getChildFile ("editor-options.png"))
                 && writePng (editorSnapshot (0, false, 2), dir.getChildFile ("editor-2x.png"))
                 && writePng (editorSnapshot (1, false, 2), dir.getChildFile ("editor-outline-2x.png"))
                 && writePng (editorSnapshot (0, true, 2), dir.getChildFile ("editor-options-2x.png"));
    if (! ok)
    {
        std::fprintf (stderr, "selvane-snapshot: writing the snapshots failed\n");
        return 1;
    }
    std::printf ("wrote snapshots to %s\n", dir.getFullPathName().toRawUTF8());
    return 0;
}
