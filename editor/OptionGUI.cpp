#include "editor/OptionGUI.h"

#include "editor/Layout.h"

#include "plugin/VelmorAudioProcessor.h"

using namespace selvane;

namespace
{
std::unique_ptr<juce::Label> makeLabel (juce::Component& page, const char* name, const char* text, float height)
{
    auto label = std::make_unique<juce::Label> (name, text);
    page.addAndMakeVisible (*label);
    label->setFont (juce::Font (height, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (0xfffcfcfc));
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}

std::unique_ptr<juce::TextButton> makeButton (OptionGUI& page, const char* name, const char* text)
{
    auto button = std::make_unique<juce::TextButton> (name);
    page.addAndMakeVisible (*button);
    button->setButtonText (text);
    button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop
                               | juce::Button::ConnectedOnBottom);
    button->addListener (&page);
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff000000));
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff000000));
    button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    return button;
}

// "Feedback: CC 20", or "Feedback: N/A " while nothing is assigned.
juce::String assignmentText (int parameter, int controller)
{
    const juce::String prefix (parameterTable[(size_t) parameter].caption);
    if (controller == -1)
        return prefix + ": N/A ";
    return prefix + ": CC " + juce::String (controller);
}
} // namespace

OptionGUI::OptionGUI (VelmorAudioProcessor& processorIn, std::function<void (bool)> setMidiLearnIn)
    : setMidiLearn (std::move (setMidiLearnIn))
{
    presetList = std::make_unique<juce::ComboBox> ("presetList");
    addAndMakeVisible (*presetList);
    presetList->setEditableText (false);
    presetList->setJustificationType (juce::Justification::centredLeft);
    presetList->setTextWhenNothingSelected ({});
    presetList->setTextWhenNoChoicesAvailable ("(no choices)");
    presetList->addListener (this);

    midiChannel = makeLabel (*this, "midiChannel", "MIDI Channel", 13.0f);
    const auto placeholder = [] (int parameter) { return parameterTable[(size_t) parameter].optionsPlaceholder; };
    labelDelayTime = makeLabel (*this, "labelDelayTime", placeholder (kDelayTime), 12.0f);
    labelPingPong = makeLabel (*this, "labelPingPong", placeholder (kPingPong), 12.0f);
    labelGain = makeLabel (*this, "labelGain", placeholder (kGain), 12.0f);
    labelHighPass = makeLabel (*this, "labelHighPass", placeholder (kLowCut), 12.0f);
    unlearnButton = makeButton (*this, "unlearnButton", "Unlearn All");
    labelDryWet = makeLabel (*this, "labelDryWet", placeholder (kDryWet), 12.0f);
    labelDelayFeedback = makeLabel (*this, "labelDelayFeedback", placeholder (kDelayFeedback), 12.0f);
    labelLowPass = makeLabel (*this, "labelLowPass", placeholder (kHighCut), 12.0f);
    labelBalance = makeLabel (*this, "labelBalance", placeholder (kBalance), 12.0f);
    learnButton = makeButton (*this, "learnButton", "MIDI learn");
    labelMode = makeLabel (*this, "labelMode", placeholder (kMode), 12.0f);

    setSize (layout::optionsPage.width, layout::optionsPage.height);
    processor = &processorIn;
    learnButton->setClickingTogglesState (true);

    presetList->addItem ("All", 1);
    for (int channel = 1; channel <= 16; ++channel)
        presetList->addItem (juce::String (channel), channel + 1);
    presetList->setSelectedItemIndex (processor->settings.idxMidiChannel.load());  // asynchronous notification

    startTimer (20);
}

void OptionGUI::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xd4000000));
    const auto shade = layout::options::shade;
    g.fillRect (shade.x, shade.y, shade.width, shade.height);
}

void OptionGUI::resized()
{
    const auto place = [] (juce::Component& component, layout::Box box) {
        component.setBounds (box.x, box.y, box.width, box.height);
    };
    place (*presetList, layout::options::channelSelector);
    place (*midiChannel, layout::options::channelCaption);
    place (*unlearnButton, layout::options::unlearnButton);
    place (*learnButton, layout::options::learnButton);
    for (int parameter = 0; parameter < numParameters; ++parameter)
        place (*assignmentLabelFor (parameter), layout::options::assignments[(size_t) parameter]);
}

juce::Label* OptionGUI::assignmentLabelFor (int parameter) const
{
    // Each parameter's assignment, by parameter index.
    static constexpr std::array<std::unique_ptr<juce::Label> OptionGUI::*, numParameters> labels {
        &OptionGUI::labelDelayTime, &OptionGUI::labelDelayFeedback, &OptionGUI::labelMode,
        &OptionGUI::labelBalance,   &OptionGUI::labelPingPong,      &OptionGUI::labelLowPass,
        &OptionGUI::labelHighPass,  &OptionGUI::labelDryWet,        &OptionGUI::labelGain
    };
    return isParameterIndex (parameter) ? (this->*labels[(size_t) parameter]).get() : nullptr;
}

void OptionGUI::timerCallback()
{
    for (int parameter = 0; parameter < numParameters; ++parameter)
        assignmentLabelFor (parameter)->setText (assignmentText (parameter, processor->settings.midiMap[(size_t) parameter].load()),
                                                 juce::dontSendNotification);
}

void OptionGUI::comboBoxChanged (juce::ComboBox* box)
{
    if (box == presetList.get())
        processor->settings.idxMidiChannel.store (presetList->getSelectedItemIndex());
}

void OptionGUI::buttonClicked (juce::Button* button)
{
    if (button == unlearnButton.get())
        processor->unlearnAll();
    else if (button == learnButton.get())
        setMidiLearn (learnButton->getToggleState());
}

void OptionGUI::switchLearningOffAndHide()
{
    learnButton->setToggleState (false, juce::sendNotification);
    setVisible (false);
}
