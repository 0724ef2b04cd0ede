#pragma once

// The processor as the benchmarks drive it, in each layout: 48 kHz,
// 512-frame blocks, the workload's settings and input (Workload.h).

#include "Workload.h"

#include "plugin/VelmorAudioProcessor.h"
#include "tests/support/AudioTestHelpers.h"

namespace bench
{
enum class Layout
{
    stereo,
    monoToStereo,
    mono
};

struct Fixture
{
    explicit Fixture (Layout layout)
    {
        const int ins = layout == Layout::stereo ? 2 : 1;
        const int outs = layout == Layout::mono ? 1 : 2;
        processor.setBusesLayout (testing_support::busesLayout (ins, outs));
        processor.prepareToPlay (sampleRate, blockSize);
        for (auto [index, value] : settings)
            processor.setParameter (index, value);
        buffer.setSize (juce::jmax (ins, outs), blockSize);

        input.setSize (2, inputFrames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < inputFrames; ++i)
                input.setSample (c, i, inputSample (c, i));
    }

    // The host hands over fresh input each block: copy it from the table.
    void fillInput()
    {
        const int offset = (phase++ % (inputFrames / blockSize)) * blockSize;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, input, c % 2, offset, blockSize);
    }

    void settle()
    {
        for (int i = 0; i < settleFrames / blockSize; ++i)
            processOneBlock();
    }

    void processOneBlock()
    {
        fillInput();
        processor.processBlock (buffer, midi);
    }

    // The moving case's turns before the measured block `block` (from 0).
    void turnTheDelayTime (int block)
    {
        bench::turnTheDelayTime ((long) block * blockSize, blockSize,
                                 [this] (int index, float value) { processor.setParameter (index, value); });
    }

    VelmorAudioProcessor processor;
    juce::AudioBuffer<float> input, buffer;
    juce::MidiBuffer midi;
    int phase = 0;
};
} // namespace bench
