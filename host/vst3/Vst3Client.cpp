// The VST3 client: the framework's adapter, from a copy made at configure
// time (see CMakeLists.txt) with these faults mended:
//  - a block longer than the host announced in setupProcessing is processed
//    in slices of the announced size: JUCE's adapter copies the host's
//    channels into scratch buffers of that size, and wrote past their end
//    when a host sent more;
//  - its channel mapping copied a vector for each input bus of each block,
//    a heap allocation on the audio thread every block;
//  - a host's change to one parameter through the edit controller silenced
//    every notification made in response: the host was not told of
//    "DelayTime" when it changed "Mode";
//  - hosts showed the normalised numbers every format stores (0.33 for the
//    medium mode): they show the musician's units and read typed ones back;
//  - an editor whose host gives no content scale opened at 1 on Linux
//    whatever the desktop's scale: it opens at the desktop's.
//
// This file takes the place of the framework's own VST3 translation unit.

#include "dsp/BlockSlices.h"

#include "juce_vst3_client/juce_VST3_Wrapper.cpp"

#include "dsp/ParameterTexts.h"
#include "editor/DesktopScale.h"
#include "plugin/VelmorAudioProcessor.h"

namespace selvane::vst3
{
namespace
{
// The processor and the index of one of its nine parameters, or nothing.
VelmorAudioProcessor* ownerOfOneOfTheNine (juce::AudioProcessor* processor, juce::AudioProcessorParameter& parameter)
{
    auto* owner = dynamic_cast<VelmorAudioProcessor*> (processor);
    const int index = parameter.getParameterIndex();
    if (owner == nullptr || ! isParameterIndex (index) || owner->getParameters()[index] != &parameter)
        return nullptr;
    return owner;
}

DelayTimeMeaning delayTimeMeaningOf (const VelmorAudioProcessor& owner)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    DelayTimeMeaning meaning;
    meaning.mode = owner.delayMode.load (relaxed);
    meaning.range = { owner.modeMinSeconds.load (relaxed), owner.modeMaxSeconds.load (relaxed) };
    return meaning;
}
} // namespace

juce::String parameterText (juce::AudioProcessor* processor, juce::AudioProcessorParameter& parameter, float value)
{
    if (auto* owner = ownerOfOneOfTheNine (processor, parameter))
        return juce::String::fromUTF8 (selvane::parameterText (parameter.getParameterIndex(), value, delayTimeMeaningOf (*owner)).c_str());
    return parameter.getText (value, 128);
}

bool parameterValueForText (juce::AudioProcessor* processor, juce::AudioProcessorParameter& parameter, const juce::String& text,
                            double& value)
{
    auto* owner = ownerOfOneOfTheNine (processor, parameter);
    if (owner == nullptr)
    {
        value = parameter.getValueForText (text);
        return true;
    }
    const auto read = selvane::parameterValueForText (parameter.getParameterIndex(), text.toStdString(), delayTimeMeaningOf (*owner));
    if (read)
        value = *read;
    return read.has_value();
}

float desktopScale()
{
    // The host's thread may be another than the framework's message thread.
    const juce::MessageManagerLock lock;
    return desktop::scale();
}
} // namespace selvane::vst3
