// Every thread a host may use, at once: one runs processBlock without pause
// while others automate, save and restore state, forget MIDI assignments,
// switch learning, and run the editor's timer and the oscilloscope's
// painting. Built with ThreadSanitizer, this must report nothing.

#include "ProcessorTestHelpers.h"

#include "editor/VelmorAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace selvane;

// The test fails if any thread hangs at join or the audio thread ran 100 blocks or fewer while the
// others worked on the processor.
TEST (Concurrency, AudioKeepsRunningWhileEveryOtherThreadTouchesTheProcessor)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    VelmorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    // Controller 20 is mapped to dry/wet before the threads start, so the audio thread's CC 20
    // messages hit an assignment that the state thread's unlearnAll keeps clearing.
    processor.settings.midiMap[kDryWet] = 20;

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Space is reserved once, so the loop's addEvent calls need not grow the buffer.
        midi.ensureSize (256);
        int n = 0;
        while (running.load())
        {
            // A sine continued across blocks: sample i of block n is index n * 256 + i, so block 2
            // starts at 512.
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (n * 256 + i)));
            midi.clear();
            // CC 20 cycles through 0 to 127 with the block count; CC 30 steps by 7 modulo 128, so
            // block 20 sends 140 % 128 = 12.
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, n % 128), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, (n * 7) % 128), 1);
            processor.processBlock (buffer, midi);
            ++n;
            blocks.fetch_add (1);
        }
    });

    std::thread automation ([&] {
        for (int i = 0; running.load(); ++i)
        {
            // Writes values 0.00 to 0.99 to every parameter index in turn, without pause,
            // overlapping processBlock.
            processor.setParameter (i % numParameters, (float) (i % 100) / 100.0f);
            (void) processor.getParameter ((i + 3) % numParameters);
            (void) processor.getParameterText (i % numParameters);
        }
    });

    std::thread state ([&] {
        for (int i = 0; running.load(); ++i)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            processor.setStateInformation (block.getData(), (int) block.getSize());
            if (i % 5 == 0)
                processor.unlearnAll();
        }
    });

    std::thread learning ([&] {
        for (int i = 0; running.load(); ++i)
        {
            // Plain assignments racing the audio thread's reads: the learn target runs from -1 to
            // 8, the channel index from 0 to 16.
            processor.midiLearnActive = (i % 2) == 0;
            processor.midiLearnTarget = (i % 10) - 1;
            processor.settings.idxMidiChannel = i % 17;
        }
    });

    // The message thread: the editor's timer and its oscilloscope's painting.
    {
        // The editor is driven by hand on this thread for 1.5 s: its timer callback is called
        // directly and each pass is painted into an offscreen image.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* timer = dynamic_cast<juce::Timer*> (editor.get());
        juce::Image canvas (juce::Image::ARGB, 620, 305, true);
        const auto until = juce::Time::getMillisecondCounter() + 1500;
        while (juce::Time::getMillisecondCounter() < until)
        {
            timer->timerCallback();
            juce::Graphics g (canvas);
            editor->paintEntireComponent (g, true);
        }
        // Called before the unique_ptr destroys the editor at the end of this block.
        processor.editorBeingDeleted (editor.get());
    }

    // Each worker checks running once per pass, so it finishes that pass and returns before join.
    running = false;
    for (auto* t : { &audio, &automation, &state, &learning })
        t->join();
    EXPECT_GT (blocks.load(), 100);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
