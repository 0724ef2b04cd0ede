#pragma once

#include "editor/AltLookAndFeel.h"
#include "editor/OptionGUI.h"
#include "editor/ParameterControl.h"
#include "editor/Pictures.h"
#include "editor/Oscillo.h"
#include "editor/WelcomeGUI.h"

#include "plugin/VelmorAudioProcessor.h"

// The plug-in's window: a cassette (editor/Layout.h) whose reels are the delay-time
// and feedback knobs, six value controls down the left, four mode tabs, the
// waveform strip, and hot spots for the welcome page, the background picture
// and the options page. Each parameter's control is built from the parameter
// and layout tables (editor/ParameterControl.h) and writes its parameter
// through the host-notifying path; a 50 ms timer reads the processor back.
// It never waits for the processor.
class VelmorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer,
                                   public juce::Slider::Listener,
                                   public juce::Button::Listener
{
public:
    explicit VelmorAudioProcessorEditor (VelmorAudioProcessor&);
    ~VelmorAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;

    // A host's or the desktop's scale (every format's adapter passes it here):
    // held to 1..3, the window that much larger in whole pixels, the 2x
    // pictures drawn at any scale above 1.
    void setScaleFactor (float newScale) override;
    void moved() override;

    void timerCallback() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    void updateModeButtons();
    void setMidiLearn (bool on);

    // The control-to-parameter map by component name; -1 for anything else.
    static int parameterIndexForComponentName (const juce::String& name);

private:
    ParameterAttachment* attachmentOf (const juce::Slider*) const;
    void stackControls (layout::Depth);
    void stackReadouts();
    juce::LookAndFeel* lookFor (layout::Look);
    void showLearnOnlyControls (bool learning);
    int learnTargetUnderPointer() const;
    void refreshFromProcessor();
    void switchBackground();

    VelmorAudioProcessor& processor;
    pictures::KeepDecoded keepPicturesDecoded;  // outlives every child that draws one

    std::unique_ptr<OptionGUI> optionGUI;
    std::unique_ptr<WelcomeGUI> welcomeGUI;
    AltLookAndFeel altLookAndFeel;
    AltLookAndFeelDelayTime altLookAndFeelDelayTime;
    AltLookAndFeelDelayFeedback altLookAndFeelDelayFeedback;
    AltLookAndFeel_transparentButton altLookAndFeelTransparentButton;
    int currentMode = -1;
    int backgroundIndex = 0;
    float scaleFactor = 1.0f;  // the host's or the desktop's, held to 1..3

    // The parameters' controls and read-outs, by parameter index.
    std::array<std::unique_ptr<ParameterControl>, selvane::numParameters> controls;
    std::unique_ptr<Oscillo> oscillo;
    std::array<std::unique_ptr<juce::ImageButton>, selvane::numDelayModes> modeButtons;  // by mode
    std::unique_ptr<juce::Label> labelTmin;
    std::unique_ptr<juce::Label> labelTmax;
    std::unique_ptr<juce::TextButton> buttonWelcome;
    std::unique_ptr<juce::TextButton> buttonSwitchGUI;
    std::unique_ptr<juce::ImageButton> buttonEngrenage;

    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorAudioProcessorEditor)
};
