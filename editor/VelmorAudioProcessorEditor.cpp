/*
 * Builds the plugin's main panel: one ParameterControl per parameter, the oscilloscope, four mode
 * tabs, mode-range labels, hot-spot buttons, and the hidden options and welcome pages. Children
 * are added bottom-up, so later ones lie on top. Slider drags reach the processor through each
 * control's attachment as host gestures. A mode tab writes the Mode parameter directly. A 50 ms
 * timer repaints the scope, tracks the MIDI-learn target and hover read-outs, and, when the
 * processor raises editorNeedsRefresh, reads every parameter once into a ParameterReading that
 * each control shows.
 */
#include "editor/VelmorAudioProcessorEditor.h"

#include "editor/EditorScale.h"
#include "editor/Layout.h"
#include "editor/Pictures.h"
#include "editor/Readouts.h"

using namespace selvane;

namespace
{
constexpr int refreshPeriodMs = 50;

void place (juce::Component& component, layout::Box box) { component.setBounds (box.x, box.y, box.width, box.height); }

juce::Image backgroundPicture (int index)
{
    // Index 1 selects the outline background. Every other index, including values read from old or
    // unexpected settings, selects the photo.
    return pictures::get (index == 1 ? pictures::Id::outlineBackground : pictures::Id::cassettePhoto);
}

std::unique_ptr<juce::ImageButton> makeImageButton (juce::Component& editor, juce::Button::Listener& listener,
                                                    const char* name, const char* text)
{
    auto button = std::make_unique<juce::ImageButton> (name);
    editor.addAndMakeVisible (*button);
    button->setButtonText (TRANS (text));
    button->addListener (&listener);
    return button;
}

std::unique_ptr<juce::TextButton> makeTextButton (juce::Component& editor, juce::Button::Listener& listener,
                                                  const char* name, const char* text)
{
    auto button = std::make_unique<juce::TextButton> (name);
    editor.addAndMakeVisible (*button);
    button->setButtonText (TRANS (text));
    button->addListener (&listener);
    return button;
}

void setButtonPictures (juce::ImageButton& button, const juce::Image& normalAndOver, const juce::Image& down,
                        float normalOpacity = 1.0f)
{
    // The same image serves the normal and hover states. The down image is used for a pressed or
    // toggled-on button, which is how a lit mode tab shows.
    button.setImages (false, true, true, normalAndOver, normalOpacity, juce::Colour (0x00000000), normalAndOver, 1.0f,
                      juce::Colour (0x00000000), down, 1.0f, juce::Colour (0x00000000), 0.0f);
}

// The mode tabs, by mode: component name, text (not drawn), and the pictures
// of the tab off and lit.
struct ModeButtonLook
{
    const char* name;
    const char* text;
    pictures::Id off, on;
};
constexpr std::array<ModeButtonLook, numDelayModes> modeButtonLooks { {
    { "buttonModeShort", "Short", pictures::Id::shortOff, pictures::Id::shortOn },
    { "buttonModeMedium", "Normal", pictures::Id::midOff, pictures::Id::midOn },
    { "buttonModeLong", "Normal", pictures::Id::longOff, pictures::Id::longOn },
    { "buttonModeSync", "Normal", pictures::Id::syncOff, pictures::Id::syncOn },
} };
} // namespace

juce::AudioProcessorEditor* VelmorAudioProcessor::createEditor()
{
    return new VelmorAudioProcessorEditor (*this);
}

//==============================================================================
VelmorAudioProcessorEditor::VelmorAudioProcessorEditor (VelmorAudioProcessor& p) : AudioProcessorEditor (&p), processor (p)
{
    // Every control exists before any is stacked, because stacking walks layout::panelOrder by
    // parameter index.
    for (int index = 0; index < numParameters; ++index)
        controls[(size_t) index] = std::make_unique<ParameterControl> (processor, index, *this);

    // The children from the bottom up: where two overlap, the later one lies on top.
    stackControls (layout::Depth::underneath);

    // The processor keeps the start of each block for the oscilloscope only
    // while an editor shows it.
    processor.scopeShown.store (true, std::memory_order_relaxed);
    // The sample count read here is only the starting value. Each timer tick copies the current
    // count in again.
    oscillo = std::make_unique<Oscillo> (&processor.scopeBuffers, processor.scopeNumSamples.load());
    addAndMakeVisible (*oscillo);
    oscillo->setName ("oscillo");

    for (size_t mode = 0; mode < modeButtons.size(); ++mode)
        modeButtons[mode] = makeImageButton (*this, *this, modeButtonLooks[mode].name, modeButtonLooks[mode].text);

    labelTmin = makeEditorLabel (layout::rangeShortestLabel);
    addAndMakeVisible (*labelTmin);
    labelTmax = makeEditorLabel (layout::rangeLongestLabel);
    addAndMakeVisible (*labelTmax);

    // The welcome hot spot is added after the labels and before the read-outs. The read-outs
    // therefore lie above it.
    buttonWelcome = makeTextButton (*this, *this, "new button", "");
    buttonWelcome->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00bbbbff));
    buttonWelcome->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x48e8e8e8));

    stackReadouts();

    buttonSwitchGUI = makeTextButton (*this, *this, "buttonSwitchGUI", "new button");
    buttonSwitchGUI->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00bbbbff));
    buttonSwitchGUI->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x004444ff));
    buttonSwitchGUI->setColour (juce::TextButton::textColourOnId, juce::Colour (0x00000000));
    buttonSwitchGUI->setColour (juce::TextButton::textColourOffId, juce::Colour (0x00000000));

    buttonEngrenage = makeImageButton (*this, *this, "buttonEngrenage", "new button");
    const auto gear = pictures::get (pictures::Id::gear);
    setButtonPictures (*buttonEngrenage, gear, gear, 0.85f);

    // Sliders marked onTop go in after the gear, so they cover every hot spot they overlap.
    stackControls (layout::Depth::onTop);

    backgroundImage = backgroundPicture (0);

    buttonEngrenage->setClickingTogglesState (true);
    for (auto& button : modeButtons)
        button->setClickingTogglesState (true);

    setSize (layout::editorWidth, layout::editorHeight);
    // The mode tabs and each control's range are matched to the processor's mode before the first
    // refresh is requested.
    updateModeButtons();
    processor.requestEditorRefresh();
    startTimer (refreshPeriodMs);

    // The default is set before the per-slider looks. A slider whose look maps to nullptr then
    // follows the editor's look.
    juce::LookAndFeel::setDefaultLookAndFeel (&altLookAndFeel);
    // Children without a look of their own inherit this one even while another
    // instance's editor holds the default.
    setLookAndFeel (&altLookAndFeel);
    for (auto& control : controls)
        control->slider.setLookAndFeel (lookFor (control->row.look));
    buttonWelcome->setLookAndFeel (&altLookAndFeelTransparentButton);
    buttonSwitchGUI->setLookAndFeel (&altLookAndFeelTransparentButton);

    optionGUI = std::make_unique<OptionGUI> (processor, [this] (bool learning) { setMidiLearn (learning); });
    // Both pages are added hidden and last, so they lie over the whole panel once shown.
    addChildComponent (*optionGUI);
    optionGUI->setTopLeftPosition (layout::optionsPage.x, layout::optionsPage.y);

    welcomeGUI = std::make_unique<WelcomeGUI>();
    addChildComponent (*welcomeGUI);

    for (size_t mode = 0; mode < modeButtons.size(); ++mode)
        setButtonPictures (*modeButtons[mode], pictures::get (modeButtonLooks[mode].off), pictures::get (modeButtonLooks[mode].on));

    // Sliders marked learn-only start hidden, because learning is off at construction.
    showLearnOnlyControls (false);

    // The saved background choice is applied last, replacing the photo set earlier.
    backgroundIndex = processor.settings.idxGUI.load (std::memory_order_relaxed);
    if (backgroundIndex == 1)
        backgroundImage = backgroundPicture (1);
}

VelmorAudioProcessorEditor::~VelmorAudioProcessorEditor()
{
    // Learning is switched off first, so the processor stops targeting controls that are about to
    // be destroyed.
    setMidiLearn (false);
    processor.scopeShown.store (false, std::memory_order_relaxed);

    // The pages outlive our look-and-feel members: let them fall back first.
    setLookAndFeel (nullptr);
    // The global default is cleared only if it still points at this editor's look. Another
    // instance may have taken it since.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &altLookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void VelmorAudioProcessorEditor::paint (juce::Graphics& g)
{
    // on a scaled screen the background's 2x partner, into the same rectangle
    const auto picture = pictures::forContext (g, backgroundImage);
    // The picture is drawn into the fixed editor rectangle whatever its pixel size, so a 2x image
    // fills the same area as the 1x one.
    g.drawImage (picture, 0, 0, layout::editorWidth, layout::editorHeight, 0, 0, picture.getWidth(), picture.getHeight(), false);
}

void VelmorAudioProcessorEditor::setScaleFactor (float newScale)
{
    // editorScale::held adjusts the requested scale before it is stored, and moved() reuses it for
    // every later position.
    scaleFactor = editorScale::held (newScale);
    // The framework's own uniform scale first (it keeps a record of it), then
    // the same scale fitted to whole pixels: the same transform at whole
    // scales; at others the framework's debug build notes that they differ.
    AudioProcessorEditor::setScaleFactor (scaleFactor);
    setTransform (editorScale::transform (scaleFactor, getPosition()));
}

// Wherever the host places it, the scaled editor starts on a whole pixel.
void VelmorAudioProcessorEditor::moved()
{
    setTransform (editorScale::transform (scaleFactor, getPosition()));
}

// Children are placed only once the size is back at the layout's fixed size. The setSize call
// re-enters resized, which then does the placing.
void VelmorAudioProcessorEditor::resized()
{
    // The editor keeps its size. JUCE's VST3 and VST 2.x adapters carry its
    // bounds through the host's scale and back when the scale changes or the
    // host resizes, and at a scale that is no whole number the way back
    // rounds outwards (620 x 306): the window would grow a row at each turn.
    if (getWidth() != layout::editorWidth || getHeight() != layout::editorHeight)
    {
        setSize (layout::editorWidth, layout::editorHeight);
        return;
    }
    for (auto& control : controls)
    {
        place (control->slider, control->row.box);
        if (control->readout != nullptr)
            place (*control->readout, control->row.readout->box);
    }
    place (*oscillo, layout::oscilloscope);
    for (size_t mode = 0; mode < modeButtons.size(); ++mode)
        place (*modeButtons[mode], layout::modeButtons[mode]);
    place (*labelTmin, layout::rangeShortestLabel.box);
    place (*labelTmax, layout::rangeLongestLabel.box);
    place (*buttonWelcome, layout::welcomeHotSpot);
    place (*buttonSwitchGUI, layout::backgroundHotSpot);
    place (*buttonEngrenage, layout::gearButton);
}

// Only one depth is added per call, in panel order. The constructor calls it twice so that some
// sliders lie under the other children and some lie over them.
void VelmorAudioProcessorEditor::stackControls (layout::Depth depth)
{
    for (int index : layout::panelOrder)
        if (controls[(size_t) index]->row.depth == depth)
            addAndMakeVisible (controls[(size_t) index]->slider);
}

void VelmorAudioProcessorEditor::stackReadouts()
{
    for (int index : layout::panelOrder)
        if (auto* readout = controls[(size_t) index]->readout.get())
            addAndMakeVisible (*readout);
}

juce::LookAndFeel* VelmorAudioProcessorEditor::lookFor (layout::Look look)
{
    switch (look)
    {
        case layout::Look::timeReel:     return &altLookAndFeelDelayTime;
        case layout::Look::feedbackReel: return &altLookAndFeelDelayFeedback;
        case layout::Look::transparent:  return &altLookAndFeelTransparentButton;
        case layout::Look::standard:     break;
    }
    // A nullptr look hands the slider back to the editor's own look-and-feel.
    return nullptr;  // the editor's own
}

//==============================================================================
int VelmorAudioProcessorEditor::parameterIndexForComponentName (const juce::String& name)
{
    // Component names are matched against the parameter table's control names. A name not found
    // gives -1.
    for (int index = 0; index < numParameters; ++index)
        if (name == parameterTable[(size_t) index].controlName)
            return index;
    return -1;
}

int VelmorAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    return parameterIndexForComponentName (component.getName());
}

ParameterAttachment* VelmorAudioProcessorEditor::attachmentOf (const juce::Slider* slider) const
{
    // This is a linear search by slider address. A slider that belongs to no control gives
    // nullptr, and the listener then ignores it.
    for (auto& control : controls)
        if (control->attachment.isAttachedTo (slider))
            return &control->attachment;
    return nullptr;
}

void VelmorAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (auto* attachment = attachmentOf (slider))
        attachment->sendControlValue();
}

void VelmorAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* attachment = attachmentOf (slider))
        attachment->beginGesture();
}

void VelmorAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* attachment = attachmentOf (slider))
        attachment->endGesture();
}

//==============================================================================
void VelmorAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // A mode tab flips itself when clicked. If the click lit it, the Mode parameter is written
    // with that tab's value. If the click unlit an already lit tab, the tab is lit again quietly.
    // Other tabs are unlit by updateModeButtons once a refresh finds a different delayMode.
    for (int mode = 0; mode < numDelayModes; ++mode)
    {
        if (button != modeButtons[(size_t) mode].get())
            continue;
        // The buttons toggle themselves; the lit one clicked again stays lit.
        if (button->getToggleState())
            processor.setParameterNotifyingHost (kMode, modeButtonValues[(size_t) mode]);
        else
            button->setToggleState (true, juce::dontSendNotification);
        return;
    }

    if (button == buttonWelcome.get())
        welcomeGUI->setVisible (! welcomeGUI->isVisible());
    else if (button == buttonEngrenage.get())
    {
        // Hiding goes through the page, so learning is switched off before the page disappears.
        if (optionGUI->isVisible())
            optionGUI->switchLearningOffAndHide();
        else
            optionGUI->setVisible (true);
    }
    else if (button == buttonSwitchGUI.get())
        switchBackground();
}

void VelmorAudioProcessorEditor::switchBackground()
{
    // Written as a comparison, not as "index + 1 > 1": a stored index may be any int.
    backgroundIndex = backgroundIndex >= 1 ? 0 : backgroundIndex + 1;
    processor.settings.idxGUI.store (backgroundIndex);
    backgroundImage = backgroundPicture (backgroundIndex);
    repaint();
}

void VelmorAudioProcessorEditor::updateModeButtons()
{
    // currentMode is recorded here, and refreshFromProcessor compares against it to detect a mode
    // change.
    currentMode = processor.delayMode.load();
    for (auto& button : modeButtons)
        button->setToggleState (false, juce::dontSendNotification);

    // The mode is clamped to a valid tab, so a mode of 7 would light the sync tab, which has index
    // 3.
    modeButtons[(size_t) juce::jlimit (0, 3, currentMode)]->setToggleState (true, juce::dontSendNotification);
    // Each control's range follows the new mode before any value is shown in it.
    for (auto& control : controls)
        control->attachment.followMode();
}

void VelmorAudioProcessorEditor::setMidiLearn (bool on)
{
    // The target is cleared only when learning stops. While learning, the timer sets the target
    // every tick.
    if (! on)
        processor.midiLearnTarget.store (-1);
    processor.midiLearnActive.store (on);

    for (auto& control : controls)
        control->slider.getProperties().set (AltLookAndFeel::midiLearnProperty, on);
    showLearnOnlyControls (on);
}

void VelmorAudioProcessorEditor::showLearnOnlyControls (bool learning)
{
    for (auto& control : controls)
        if (control->row.shownOnlyWhileLearning)
            control->slider.setVisible (learning);
}

int VelmorAudioProcessorEditor::learnTargetUnderPointer() const
{
    // Controls are checked in learnTargetUnderPointer's order, and the first one under the pointer
    // wins, so this order decides between overlapping controls. No control under the pointer gives
    // -1.
    for (int index : layout::learnTargetOrder)
        if (controls[(size_t) index]->slider.isMouseOverOrDragging())
            return index;
    return -1;
}

//==============================================================================
void VelmorAudioProcessorEditor::timerCallback()
{
    const bool learning = processor.midiLearnActive.load();

    oscillo->numSamples = processor.scopeNumSamples.load();
    oscillo->repaint();

    // While learning, the target follows whatever control is under the pointer on each tick.
    if (learning)
        processor.midiLearnTarget.store (learnTargetUnderPointer());

    int hoveredMode = -1;
    // Only the first hovered tab counts. Without a hovered tab, both range labels are hidden.
    for (int mode = 0; mode < numDelayModes && hoveredMode < 0; ++mode)
        if (modeButtons[(size_t) mode]->isMouseOverOrDragging())
            hoveredMode = mode;
    if (hoveredMode >= 0)
    {
        const auto texts = readouts::modeRangeTexts (hoveredMode);
        labelTmin->setText (texts.shortest, juce::dontSendNotification);
        labelTmax->setText (texts.longest, juce::dontSendNotification);
    }
    labelTmin->setVisible (hoveredMode >= 0);
    labelTmax->setVisible (hoveredMode >= 0);

    // The bar sliders' read-outs show while the pointer is on their control.
    if (! learning)
        for (auto& control : controls)
            if (control->row.readoutFollowsPointer)
                control->readout->setVisible (control->slider.isMouseOverOrDragging());

    // Cleared before the values are read, so a change that lands meanwhile
    // raises the flag again and is picked up on the next tick.
    if (processor.editorNeedsRefresh.exchange (false))
        refreshFromProcessor();
}

void VelmorAudioProcessorEditor::refreshFromProcessor()
{
    ParameterReading reading;
    for (int index = 0; index < numParameters; ++index)
        reading.values[(size_t) index] = processor.getParameter (index);
    reading.delaySeconds = processor.getDelayTimeSeconds();

    // A mode change is checked before the values are shown, so followMode has fixed the ranges
    // before show sets the slider values.
    if (processor.delayMode.load() != currentMode)
        updateModeButtons();
    reading.mode = currentMode;

    for (auto& control : controls)
        control->attachment.show (reading);
}
