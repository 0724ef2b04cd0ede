// The processor's saved state: the document of state/StateDocument.h, made
// of the engine's parameter values and the MIDI and editor settings.

#include "plugin/VelmorAudioProcessor.h"

#include "state/StateDocument.h"

#include <algorithm>

using namespace selvane;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

// Parameter values come from the engine, not the host's view; the MIDI map, channel and background
// are read alongside with relaxed loads.
void VelmorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::array<float, numParameters> values;
    for (int index = 0; index < numParameters; ++index)
        values[(size_t) index] = engine.getParameter (index);

    state::Settings saved;
    for (int index = 0; index < numParameters; ++index)
        saved.midiMap[(size_t) index] = settings.midiMap[(size_t) index].load (relaxed);
    saved.midiChannel = settings.idxMidiChannel.load (relaxed);
    saved.background = settings.idxGUI.load (relaxed);

    const auto block = state::wrap (state::documentText (values, saved));
    // The wrapped block replaces destData's whole content rather than adding to it.
    destData.replaceAll (block.data(), block.size());
}

void VelmorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size is read as 0. When read returns nothing because the block fails any of its
    // checks, the current state is left untouched.
    const auto assignments = state::read (data, (size_t) std::max (0, sizeInBytes));
    if (! assignments)
        return;

    using Target = state::Assignment::Target;
    // Assignments apply in document order, so a tag seen twice leaves the later value. Parameters
    // go through setParameter, which re-sends the delay time on a Mode change.
    for (const auto& assignment : *assignments)
    {
        switch (assignment.target)
        {
            case Target::parameter:      setParameter (assignment.parameter, assignment.value); break;
            case Target::midiChannel:    settings.idxMidiChannel.store (assignment.integer, relaxed); break;
            case Target::midiController: settings.midiMap[(size_t) assignment.parameter].store (assignment.integer, relaxed); break;
            case Target::background:     settings.idxGUI.store (assignment.integer, relaxed); break;
        }
    }

    // Raised unconditionally, since MIDI map, channel and background stores raise nothing by
    // themselves.
    editorNeedsRefresh.store (true, relaxed);
}
