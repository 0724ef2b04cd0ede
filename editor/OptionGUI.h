#pragma once

#include "dsp/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VelmorAudioProcessor;

// The options page: MIDI learn on and off, "Unlearn All", the MIDI channel
// filter, and which controller drives each of the nine parameters. It keeps
// nothing of its own: it writes the processor's MIDI members and re-reads
// the assignments every 20 ms.
class OptionGUI : public juce::Component,
                  public juce::Timer,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener
{
public:
    // The learn button turns learning on and off through `setMidiLearn`.
    OptionGUI (VelmorAudioProcessor&, std::function<void (bool learning)> setMidiLearn);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    // The gear hides the page: learning is switched off through the learn
    // button's own click handling first.
    void switchLearningOffAndHide();

    juce::TextButton& getLearnButton() { return *learnButton; }

private:
    void stackAssignments (std::initializer_list<int> parameters);

    VelmorAudioProcessor* processor = nullptr;
    std::function<void (bool)> setMidiLearn;
    std::unique_ptr<juce::ComboBox> presetList;  // the MIDI channel selector
    std::unique_ptr<juce::Label> midiChannel;
    std::unique_ptr<juce::TextButton> unlearnButton;
    std::unique_ptr<juce::TextButton> learnButton;
    // Which controller drives each parameter, by parameter index.
    std::array<std::unique_ptr<juce::Label>, selvane::numParameters> assignments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionGUI)
};
