#pragma once

#include "dsp/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class VelmorAudioProcessor;

// What one refresh reads of the processor, once for every control.
struct ParameterReading
{
    std::array<float, selvane::numParameters> values {};  // normalised, by parameter index
    float delaySeconds = 0.0f;                            // the delay "DelayTime" stands for
    int mode = 0;                                         // the mode the controls are set up for
};

// Binds one parameter's control, and its read-out if it has one, to the
// processor. A drag is one host gesture; each move writes the control's value
// as the normalised parameter through the host-notifying path; a refresh sets
// the control and the read-out without notification, so it never writes back.
// A control's value and the parameter are the same point of the control's
// range: the parameter table's, except "DelayTime"'s, which follows the mode
// (seconds of the mode's range, or the tempo-note index in sync mode).
class ParameterAttachment
{
public:
    ParameterAttachment (VelmorAudioProcessor&, int parameterIndex, juce::Slider&, juce::Label* readout);

    int getParameterIndex() const noexcept { return index; }
    bool isAttachedTo (const juce::Slider* slider) const noexcept { return slider == &control; }

    // The user's gestures on the control.
    void beginGesture();
    void endGesture();
    void sendControlValue();

    // The control's range in the processor's current mode (left alone when unchanged).
    void followMode();

    // A refresh: the control and the read-out from the processor's values, quietly.
    void show (const ParameterReading&);

private:
    selvane::ControlRange controlRange() const;
    double controlValueFor (const ParameterReading&) const;
    juce::String readoutTextFor (const ParameterReading&) const;
    bool standsInForModeButtons() const noexcept;

    VelmorAudioProcessor& processor;
    const int index;
    juce::Slider& control;
    juce::Label* const readout;

    JUCE_DECLARE_NON_COPYABLE (ParameterAttachment)
};
