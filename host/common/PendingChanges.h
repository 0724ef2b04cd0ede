#pragma once

#include "dsp/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace selvane::client
{
// What the changes made inside the plug-in (the editor, a MIDI controller,
// MIDI learn, the "Mode" rule re-sending "DelayTime") owe the host, per
// parameter: marked on whichever thread made them, taken by the client when
// it can tell the host (a process call, a flush, the editor's idle). A host's
// own change goes through VelmorAudioProcessor::setParameterFromHost, which
// tells no listener, so it is never echoed back.
class PendingChanges final : private juce::AudioProcessorListener
{
public:
    struct Change
    {
        bool gestureBegin = false, value = false, gestureEnd = false;
    };

    // `marked` is called after each mark, on the thread that made the change.
    explicit PendingChanges (juce::AudioProcessor& processorIn, std::function<void()> markedIn = {})
        : processor (processorIn), marked (std::move (markedIn))
    {
        processor.addListener (this);
    }

    ~PendingChanges() override { processor.removeListener (this); }

    // What parameter `index` owes the host, now forgotten.
    Change take (int index)
    {
        auto& p = pending[(size_t) index];
        return { p.gestureBegin.exchange (false, std::memory_order_relaxed), p.value.exchange (false, std::memory_order_relaxed),
                 p.gestureEnd.exchange (false, std::memory_order_relaxed) };
    }

    // After a restore the host reads every value anew: no value is owed.
    void forgetValues()
    {
        for (auto& p : pending)
            p.value.store (false, std::memory_order_relaxed);
    }

private:
    struct Pending
    {
        std::atomic<bool> gestureBegin { false }, value { false }, gestureEnd { false };
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { mark (index, &Pending::value); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { mark (index, &Pending::gestureBegin); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { mark (index, &Pending::gestureEnd); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void mark (int index, std::atomic<bool> Pending::*what)
    {
        if (! isParameterIndex (index))
            return;
        (pending[(size_t) index].*what).store (true, std::memory_order_relaxed);
        if (marked)
            marked();
    }

    juce::AudioProcessor& processor;
    const std::function<void()> marked;
    std::array<Pending, numParameters> pending;
};
} // namespace selvane::client
