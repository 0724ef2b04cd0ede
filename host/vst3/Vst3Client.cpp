// The VST3 client: the framework's adapter, from a copy made at configure
// time (see CMakeLists.txt) with three faults mended:
//  - a block longer than the host announced in setupProcessing is processed
//    in slices of the announced size: JUCE's adapter copies the host's
//    channels into scratch buffers of that size, and wrote past their end
//    when a host sent more;
//  - its channel mapping copied a vector for each input bus of each block,
//    a heap allocation on the audio thread every block;
//  - a host's change to one parameter through the edit controller silenced
//    every notification made in response: the host was not told of
//    "DelayTime" when it changed "Mode".
// And the tail a host is told is the echo's own (echoTailSamples, below), not
// the processor's answer, which stays 0 for the VST 2.x adapter.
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

#include "plugin/VelmorAudioProcessor.h"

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
