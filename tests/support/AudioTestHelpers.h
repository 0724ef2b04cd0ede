#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Small helpers the processor, host, fuzz and tool tests share.
namespace testing_support
{
// One input bus and one output bus of the given channel counts.
inline juce::AudioProcessor::BusesLayout busesLayout (int ins, int outs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (ins));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outs));
    return layout;
}

// Where a channel is loudest from `from` on (the first such sample).
inline int loudestSample (const juce::AudioBuffer<float>& buffer, int channel, int from, int to = -1)
{
    const int end = to < 0 ? buffer.getNumSamples() : juce::jmin (to, buffer.getNumSamples());
    int best = from;
    for (int i = from; i < end; ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}

// What a host would store for the processor.
inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
// A stereo click of 0.8 at `clickAt` in `length` samples of silence, run
// through the processor in host blocks of 512 as a host plays it.
inline juce::AudioBuffer<float> clickThrough (juce::AudioProcessor& p, int clickAt, int length)
{
    juce::AudioBuffer<float> heard (2, length);
    heard.clear();
    heard.setSample (0, clickAt, 0.8f);
    heard.setSample (1, clickAt, 0.8f);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> block (heard.getArrayOfWritePointers(), 2, start, juce::jmin (512, length - start));
        p.processBlock (block, midi);
    }
    return heard;
}

// Samples from a click at `clickAt` to its first echo, the first sound after
// it on the left (-1: none).
inline int firstEcho (const juce::AudioBuffer<float>& heard, int clickAt)
{
    for (int i = clickAt + 1; i < heard.getNumSamples(); ++i)
        if (std::abs (heard.getSample (0, i)) > 0.01f)
            return i - clickAt;
    return -1;
}
} // namespace testing_support
