/*
 * Creates one parameter's slider and optional read-out label from its layout row and
 * parameter-table row. It then hands both to a ParameterAttachment. The slider is styled from the
 * row and given the editor's listener, so the editor forwards drags to the attachment.
 */
#include "editor/ParameterControl.h"

using namespace selvane;

namespace
{
// This maps the layout's shape onto a JUCE style. A value outside the three named shapes falls
// back to a horizontal bar.
juce::Slider::SliderStyle styleOf (layout::SliderShape shape)
{
    switch (shape)
    {
        case layout::SliderShape::rotary:     return juce::Slider::RotaryVerticalDrag;
        case layout::SliderShape::horizontal: return juce::Slider::LinearHorizontal;
        case layout::SliderShape::vertical:   return juce::Slider::LinearVertical;
    }
    return juce::Slider::LinearHorizontal;
}

// A row without a read-out yields a null label. The attachment then skips the read-out on refresh,
// and the editor skips it when placing.
std::unique_ptr<juce::Label> readoutOf (const layout::ParameterControlLayout& row)
{
    return row.readout ? makeEditorLabel (*row.readout) : nullptr;
}
} // namespace

// A zero background or outline colour in the row means that colour is not set, so the
// look-and-feel default stays. Text colour is always applied.
std::unique_ptr<juce::Label> makeEditorLabel (const layout::LabelLayout& row)
{
    auto label = std::make_unique<juce::Label> (row.name, TRANS (row.initialText));
    label->setFont (juce::Font (row.fontHeight, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false, false);
    if (row.backgroundColour != 0)
        label->setColour (juce::Label::backgroundColourId, juce::Colour (row.backgroundColour));
    label->setColour (juce::Label::textColourId, juce::Colour (row.textColour));
    if (row.outlineColour != 0)
        label->setColour (juce::Label::outlineColourId, juce::Colour (row.outlineColour));
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}

// Members are built in declaration order. The row comes first because the slider and read-out need
// it, and the read-out comes before the attachment, which keeps the read-out's raw pointer.
ParameterControl::ParameterControl (VelmorAudioProcessor& processor, int index, juce::Slider::Listener& listener)
    : row (layout::control (index)),
      slider (parameterTable[(size_t) index].controlName),
      readout (readoutOf (row)),
      attachment (processor, index, slider, readout.get())
{
    // The range is set before the skew and the double-click value. Both of those are set against
    // the current range.
    attachment.followMode();
    slider.setSliderStyle (styleOf (row.shape));
    // A zero text-box width in the layout means the slider has no text box.
    if (row.textBox.width > 0)
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, row.textBox.width, row.textBox.height);
    else
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00ffffff));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (row.trackColour));
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffffffff));
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff808080));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (row.textBox.textColour));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x3affffff));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    slider.addListener (&listener);
    slider.setSkewFactor (row.skew);
    // The double-click reset is only enabled for parameters whose table row has a value.
    if (const auto value = parameterTable[(size_t) index].doubleClickValue)
        slider.setDoubleClickReturnValue (true, *value);
}
