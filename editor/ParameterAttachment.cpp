#include "editor/ParameterAttachment.h"

#include "editor/Readouts.h"

#include "plugin/VelmorAudioProcessor.h"

using namespace selvane;

ParameterAttachment::ParameterAttachment (VelmorAudioProcessor& p, int parameterIndex, juce::Slider& slider, juce::Label* label)
    : processor (p), index (parameterIndex), control (slider), readout (label)
{
    jassert (isParameterIndex (index));
}

// "Mode"'s control stands in for the four mode buttons while MIDI learn is
// on: like them it writes the mode without a gesture, and they, not it, show
// the mode.
bool ParameterAttachment::standsInForModeButtons() const noexcept
{
    return index == kMode;
}

ControlRange ParameterAttachment::controlRange() const
{
    return controlRangeFor (index, processor.delayMode.load(), { processor.modeMinSeconds.load(), processor.modeMaxSeconds.load() });
}

void ParameterAttachment::beginGesture()
{
    if (! standsInForModeButtons())
        processor.beginParameterChangeGesture (index);
}

void ParameterAttachment::endGesture()
{
    if (! standsInForModeButtons())
        processor.endParameterChangeGesture (index);
}

void ParameterAttachment::sendControlValue()
{
    processor.setParameterNotifyingHost (index, (float) normalisedFromControl (control.getValue(), controlRange()));
}

void ParameterAttachment::followMode()
{
    const auto range = controlRange();
    if (control.getMinimum() != range.minimum || control.getMaximum() != range.maximum || control.getInterval() != range.step)
        control.setRange (range.minimum, range.maximum, range.step);
}

// The knob turns through seconds of the mode's range, or steps through the
// notes in sync mode; every other control through the parameter's own range.
double ParameterAttachment::controlValueFor (const ParameterReading& reading) const
{
    const float p = reading.values[(size_t) index];
    if (index != kDelayTime)
        return controlFromNormalised (p, controlRange());
    if (reading.mode == modeSync)
        return readouts::syncNoteIndexForDisplay (p);
    return reading.delaySeconds;
}

juce::String ParameterAttachment::readoutTextFor (const ParameterReading& reading) const
{
    const float p = reading.values[(size_t) index];
    if (index == kDelayTime)
        return readouts::delayTime (reading.mode, reading.delaySeconds, p);
    return readouts::valueText (index, p);
}

void ParameterAttachment::show (const ParameterReading& reading)
{
    if (standsInForModeButtons())
        return;
    control.setValue (controlValueFor (reading), juce::dontSendNotification);
    if (readout != nullptr)
        readout->setText (readoutTextFor (reading), juce::dontSendNotification);
}
