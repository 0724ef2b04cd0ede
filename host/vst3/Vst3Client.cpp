// The VST3 client: the framework's adapter, from a copy made at configure
// time with its faults mended (patches/; docs/patches.md lists each mend,
// why, and its test), and the answers the mended copy asks of us below: the
// parameters' texts in the musician's units, the echo's own tail, the
// desktop's scale for an editor whose host gives none.
//
// This file takes the place of the framework's own VST3 translation unit.

#include "dsp/BlockSlices.h"

#include <cstdint>

namespace juce
{
class AudioProcessor;
}
static std::uint32_t echoTailSamples (juce::AudioProcessor&);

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

// How long the echo can still be heard once the input stops, at the rate the
// host set up: kInfiniteTail while the loop sustains itself. The host reads it
// whenever it needs it; the interface has no notice of a change to send.
static std::uint32_t echoTailSamples (juce::AudioProcessor& processor)
{
    const double samples = static_cast<VelmorAudioProcessor&> (processor).getEchoTailSamples();
    if (samples >= (double) Steinberg::Vst::kInfiniteTail)
        return Steinberg::Vst::kInfiniteTail;
    if (! (samples > 0.0))
        return Steinberg::Vst::kNoTail;
    return (std::uint32_t) std::ceil (samples);
}
