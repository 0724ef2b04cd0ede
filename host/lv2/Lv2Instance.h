#pragma once

#include "host/common/HostPlayHead.h"
#include "host/common/PendingChanges.h"
#include "host/lv2/Lv2Urids.h"
#include "plugin/VelmorAudioProcessor.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

namespace selvane::lv2
{
// The parameters' control ports. A port's value applies when the host changes
// it, that is when it holds something other than it held when last looked at
// (held to 0..1; NaN and infinities are no value). Before the first run a port
// counts as holding its default: a value given before the first run applies,
// a port left at its default changes nothing. A state restore looks at every
// port as it stands then, so the restored state decides and only what the
// host writes afterwards applies; a port the host has not connected counts as
// at its default (a session saved when the parameters were not ports leaves
// them there, and plays as saved).
class ParameterPorts
{
public:
    ParameterPorts();

    void connect (int index, const float* data) { ports[(size_t) index] = data; }

    // Calls apply (index, value) for each port the host has written since it
    // was last looked at. run() calls this, and so may the state's save on
    // another thread: both apply the same value, and lastSeen stays whole.
    template <typename Apply>
    void takeHostWrites (Apply&& apply)
    {
        for (int index = 0; index < numParameters; ++index)
        {
            const auto value = heldByHost (index);
            if (! value || isSameSetting (*value, lastSeen[(size_t) index].load (std::memory_order_relaxed)))
                continue;
            lastSeen[(size_t) index].store (*value, std::memory_order_relaxed);
            apply (index, *value);
        }
    }

    void stateWasRestored();

private:
    // Hosts save a port's value as text and write it back after restoring the
    // state saved beside it, rounded otherwise than the state rounds its own
    // (six significant digits): values within a millionth of the range are
    // one setting, and the state's decides.
    static bool isSameSetting (float a, float b) { return std::abs (a - b) <= 1.0e-6f; }

    std::optional<float> heldByHost (int index) const;

    std::array<const float*, numParameters> ports {};
    std::array<std::atomic<float>, numParameters> lastSeen;
};

// One plug-in instance behind the LV2 interface: each method answers one of
// the host's calls (Lv2Client.cpp routes them here).
//
//  - Asks for nothing: urid:map, the options and the block-length features
//    are used when offered. Any block length is processed. Every port but
//    audio may be left unconnected, and an unconnected port is never touched.
//  - MIDI control changes and time:Position arrive on the optional atom
//    input and apply at their frame: the block is processed in slices
//    between them. patch:Set of the parameters, as sessions saved before the
//    parameters were ports sent them, still applies.
//  - State: the processor's block, base-64 encoded the framework's way, under
//    the key sessions have always held it.
//  - Changes made inside the plug-in wait in pendingChanges() for the editor,
//    which tells the host (LV2 has no other way to).
// Nothing in run() allocates, locks or waits.
class Lv2Instance
{
public:
    Lv2Instance (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Instance();

    bool valid() const { return processor != nullptr; }
    VelmorAudioProcessor& getProcessor() { return *processor; }
    client::PendingChanges& pendingChanges() { return *pending; }

    void connect (uint32_t index, void* data);
    void activate();
    void deactivate();
    void run (uint32_t numFrames);

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

private:
    static constexpr int defaultBlockSizeHint = 4096;
    static constexpr int midiBytesReserved = 8192;
    static constexpr int scratchFrames = 4096;

    void clearNotifyPort();
    void followFreeWheeling();
    void takeEvent (const LV2_Atom& body);
    void takePosition (const LV2_Atom_Object& position);
    void takePatchSet (const LV2_Atom_Object& object);
    void processSlice (int start, int length);
    void routeAudio (int start, int length);

    const Urids urids;
    double rate = 44100.0;
    int blockSizeHint = defaultBlockSizeHint;

    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<client::PendingChanges> pending;
    client::HostPlayHead playHead;
    juce::AudioPlayHead::PositionInfo position;  // what the host's time:Position events said so far
    int beatsPerBar = 4;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    std::array<std::array<float, scratchFrames>, 2> scratch {};
    int cursor = 0;  // the first frame of the block not yet processed
    bool bypassed = false;

    std::array<const float*, 2> audioIn {};
    std::array<float*, 2> audioOut {};
    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    float* latency = nullptr;
    const float* freeWheeling = nullptr;
    const float* enabled = nullptr;
    ParameterPorts parameterPorts;
};
} // namespace selvane::lv2
