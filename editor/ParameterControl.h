#pragma once

#include "editor/Layout.h"
#include "editor/ParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VelmorAudioProcessor;

// One parameter's control, built from its rows in the parameter table (the
// slider's name, range and double-click value) and the layout table (box,
// shape, colours, text box, read-out): the slider, its read-out (none for
// "Mode") and the attachment binding both to the processor. Neither is a
// child of anything yet: the editor stacks them among its other children.
struct ParameterControl
{
    ParameterControl (VelmorAudioProcessor&, int parameterIndex, juce::Slider::Listener&);

    const layout::ParameterControlLayout& row;  // its row in the layout table
    juce::Slider slider;
    std::unique_ptr<juce::Label> readout;
    ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (ParameterControl)
};

// A label of the editor (a read-out, a mode range's end), set up from its row.
std::unique_ptr<juce::Label> makeEditorLabel (const layout::LabelLayout&);
