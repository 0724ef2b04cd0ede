#include "plugin/VelmorAudioProcessor.h"

// The framework's plug-in entry point: the format adapters create their
// processor through this. Each plug-in binary links it, except the VST 2.x
// one, whose client makes a processor of its own kind (host/vst2/VstClient.cpp).
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmorAudioProcessor();
}
