/*
 * Builds the options page: a channel selector, a label for each parameter's controller assignment,
 * and the learn and unlearn buttons. All of them are stacked over a shaded box. The page listens
 * to its own combo box and buttons. The channel choice goes into the processor's settings as an
 * item index. "Unlearn All" calls the processor. The learn toggle goes out through the
 * setMidiLearn callback the owner supplies. A 20 ms timer rewrites every assignment label from the
 * processor's midiMap, so the labels follow assignments made anywhere else without a message from
 * the processor.
 */
#include "editor/OptionGUI.h"

#include "editor/Layout.h"

#include "plugin/VelmorAudioProcessor.h"

using namespace selvane;

namespace
{
// Builds a fixed, non-editable caption with the page's light text colour. The TextEditor colours
// only matter if an editor is ever opened on the label.
std::unique_ptr<juce::Label> makeLabel (const char* name, const char* text, float height)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (juce::Font (height, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (0xfffcfcfc));
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}

// Every edge is marked as connected, so the look-and-feel draws square corners. The page is
// attached as listener here, and its buttonClicked sorts the clicks by pointer.
std::unique_ptr<juce::TextButton> makeButton (OptionGUI& page, const char* name, const char* text)
{
    auto button = std::make_unique<juce::TextButton> (name);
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
    // The caption comes from the parameter table row at the same index. The parameter must
    // therefore be a valid table index, and numParameters bounds every caller's loop. A controller
    // of -1 means nothing is assigned.
    const juce::String prefix (parameterTable[(size_t) parameter].caption);
    if (controller == -1)
        return prefix + ": N/A ";
    return prefix + ": CC " + juce::String (controller);
}
} // namespace

// Each child is created before any is added, because stackAssignments picks labels by parameter
// index rather than in creation order.
OptionGUI::OptionGUI (VelmorAudioProcessor& processorIn, std::function<void (bool)> setMidiLearnIn)
    : setMidiLearn (std::move (setMidiLearnIn))
{
    presetList = std::make_unique<juce::ComboBox> ("presetList");
    presetList->setEditableText (false);
    presetList->setJustificationType (juce::Justification::centredLeft);
    presetList->setTextWhenNothingSelected ({});
    presetList->setTextWhenNoChoicesAvailable ("(no choices)");
    presetList->addListener (this);

    midiChannel = makeLabel ("midiChannel", "MIDI Channel", 13.0f);
    // Each label starts with the table's placeholder text. The first timer tick replaces it with
    // the live assignment.
    for (int parameter = 0; parameter < numParameters; ++parameter)
        assignments[(size_t) parameter] = makeLabel (layout::options::assignments[(size_t) parameter].name,
                                                     parameterTable[(size_t) parameter].optionsPlaceholder, 12.0f);
    unlearnButton = makeButton (*this, "unlearnButton", "Unlearn All");
    learnButton = makeButton (*this, "learnButton", "MIDI learn");

    // The children from the bottom up, as the page was first laid out.
    addAndMakeVisible (*presetList);
    // The assignment labels go in three batches between the buttons, so their stacking order
    // against the buttons matches the layout. Where two boxes overlap, the later child lies on
    // top.
    addAndMakeVisible (*midiChannel);
    stackAssignments ({ kDelayTime, kPingPong, kGain, kLowCut });
    addAndMakeVisible (*unlearnButton);
    stackAssignments ({ kDryWet, kDelayFeedback, kHighCut, kBalance });
    addAndMakeVisible (*learnButton);
    stackAssignments ({ kMode });

    // The page takes its own size from the layout table. The editor only sets its top-left corner.
    setSize (layout::optionsPage.width, layout::optionsPage.height);
    processor = &processorIn;
    learnButton->setClickingTogglesState (true);

    // Item IDs are offset by one, because JUCE reserves ID 0 for "nothing selected". Item index 0
    // is "All" and index n is channel n, so idxMidiChannel holds 0..16. Channel 16, for example,
    // has ID 17 and index 16.
    presetList->addItem ("All", 1);
    for (int channel = 1; channel <= 16; ++channel)
        presetList->addItem (juce::String (channel), channel + 1);
    // The stored value is applied as an item index, the same form that comboBoxChanged writes
    // back. The change message this sends arrives later and stores the same index again.
    presetList->setSelectedItemIndex (processor->settings.idxMidiChannel.load());  // asynchronous notification

    // The timer only refreshes labels, so it can start last, once every label exists.
    startTimer (20);
}

void OptionGUI::paint (juce::Graphics& g)
{
    // Only the shade box is painted. The rest of the page is left transparent over the editor.
    g.setColour (juce::Colour (0xd4000000));
    const auto shade = layout::options::shade;
    g.fillRect (shade.x, shade.y, shade.width, shade.height);
}

void OptionGUI::resized()
{
    // All boxes come from the layout table, so the page has no geometry of its own to keep in
    // step.
    const auto place = [] (juce::Component& component, layout::Box box) {
        component.setBounds (box.x, box.y, box.width, box.height);
    };
    place (*presetList, layout::options::channelSelector);
    place (*midiChannel, layout::options::channelCaption);
    place (*unlearnButton, layout::options::unlearnButton);
    place (*learnButton, layout::options::learnButton);
    for (int parameter = 0; parameter < numParameters; ++parameter)
        place (*assignments[(size_t) parameter], layout::options::assignments[(size_t) parameter].box);
}

void OptionGUI::stackAssignments (std::initializer_list<int> parameters)
{
    // Children are added in the order given. A later label in the list lies above an earlier one.
    for (int parameter : parameters)
        addAndMakeVisible (*assignments[(size_t) parameter]);
}

void OptionGUI::timerCallback()
{
    // The labels are set quietly, so the 20 ms rewrite never fires a label listener.
    for (int parameter = 0; parameter < numParameters; ++parameter)
        assignments[(size_t) parameter]->setText (assignmentText (parameter, processor->settings.midiMap[(size_t) parameter].load()),
                                                  juce::dontSendNotification);
}

void OptionGUI::comboBoxChanged (juce::ComboBox* box)
{
    // Only the page's own combo box is handled. Its item index goes straight into the settings
    // atomic.
    if (box == presetList.get())
        processor->settings.idxMidiChannel.store (presetList->getSelectedItemIndex());
}

void OptionGUI::buttonClicked (juce::Button* button)
{
    // Unlearn All goes to the processor, and the labels show the result on the next tick. A learn
    // click passes the button's new toggle state, which the click has already flipped.
    if (button == unlearnButton.get())
        processor->unlearnAll();
    else if (button == learnButton.get())
        setMidiLearn (learnButton->getToggleState());
}

void OptionGUI::switchLearningOffAndHide()
{
    // The state is changed with notification, so the click path runs and setMidiLearn(false)
    // reaches the editor before the page hides. JUCE sends nothing if the button is already off.
    learnButton->setToggleState (false, juce::sendNotification);
    setVisible (false);
}
