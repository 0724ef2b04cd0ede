#pragma once

// Included by the patched copy of JUCE's VST3 adapter
// (host/vst3/patches/juce_VST3_Wrapper.cpp.patch) for its parameters'
// getParamStringByValue and getParamValueByString: the nine parameters' texts
// in the musician's units (dsp/ParameterTexts.h), a delay time in the mode in
// force; any other parameter (the adapter's bypass) keeps the framework's
// texts. Defined in Vst3Client.cpp.
namespace selvane::vst3
{
juce::String parameterText (juce::AudioProcessor* processor, juce::AudioProcessorParameter& parameter, float value);

// False for a text that is no value of the parameter.
bool parameterValueForText (juce::AudioProcessor* processor, juce::AudioProcessorParameter& parameter, const juce::String& text,
                            double& value);
} // namespace selvane::vst3
