#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <optional>

namespace selvane::client
{
// A host's block of `numFrames` in slices that end where an event is due, so
// that every event applies at its sample, and that are never longer than
// `longest`:
//  - nextEventAt() gives the frame of the next event not yet taken (none when
//    there is no event left);
//  - takeEvent() takes it: a parameter change, the transport, MIDI into `midi`;
//  - processSlice (start, length) processes frames with the MIDI taken so far,
//    which is cleared after each slice.
// Events due at or past the block's end are taken after it; MIDI among them
// reaches the processor in a slice of no frames.
template <typename NextEventAt, typename TakeEvent, typename ProcessSlice>
void processBetweenEvents (int numFrames, int longest, juce::MidiBuffer& midi, NextEventAt&& nextEventAt,
                           TakeEvent&& takeEvent, ProcessSlice&& processSlice)
{
    for (int start = 0; start < numFrames;)
    {
        for (std::optional<int> at = nextEventAt(); at && *at <= start; at = nextEventAt())
            takeEvent();

        int end = numFrames - start > longest ? start + std::max (1, longest) : numFrames;
        if (const std::optional<int> at = nextEventAt())
            end = std::min (end, *at);
        processSlice (start, end - start);
        midi.clear();
        start = end;
    }

    while (nextEventAt())
        takeEvent();
    if (! midi.isEmpty())
    {
        processSlice (numFrames, 0);
        midi.clear();
    }
}
} // namespace selvane::client
