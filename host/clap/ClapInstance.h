#pragma once

#include "host/clap/ClapAbi.h"
#include "host/clap/ClapEditor.h"
#include "host/common/HostPlayHead.h"
#include "host/common/PendingChanges.h"
#include "plugin/VelmorAudioProcessor.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace selvane::client
{
class FrameworkMessageThread;
}

namespace selvane::clap
{
// One plug-in instance behind the CLAP interface: each method answers one of
// the host's calls (ClapClient.cpp routes them here).
//
//  - Parameters: the nine, id = index, normalised 0..1 as every format stores
//    them, their texts in the musician's units (ParameterTexts.h), typed
//    texts read back. Host changes arrive as events and apply at their
//    sample: the block is processed in slices between them. A change made
//    inside the plug-in goes back to the host as an output event, with its
//    gesture; outside processing the host is asked for a flush.
//  - MIDI: one note port (MIDI dialect); control changes reach the processor
//    at their sample, as the other formats' MIDI buffers carry them.
//  - State: exactly the bytes of getStateInformation.
//  - Tail: how long the echo can still be heard once the input stops, told
//    to the host again from the audio thread whenever it changes.
class ClapInstance
{
public:
    // `calls` holds the C entry points of every instance (ClapClient.cpp).
    ClapInstance (const clap_host_t* host, const clap_plugin_t& calls);
    ~ClapInstance();

    const clap_plugin_t* clapPlugin() const { return &plugin; }
    static ClapInstance& of (const clap_plugin_t* plugin) { return *static_cast<ClapInstance*> (plugin->plugin_data); }

    // The plug-in's own calls.
    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    void reset();
    clap_process_status process (const clap_process_t& process);

    // Parameters.
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const;
    bool parameterValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* text, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);

    // Audio ports and the three layouts.
    static uint32_t numConfigurations();
    static bool configurationInfo (uint32_t index, clap_audio_ports_config_t& config);
    bool audioPort (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    bool selectConfiguration (clap_id id);

    // State, latency, tail, render mode.
    bool saveState (const clap_ostream_t& stream) const;
    bool loadState (const clap_istream_t& stream);
    uint32_t latency() const;
    uint32_t tailForHost();
    bool setRenderMode (clap_plugin_render_mode mode);

    ClapEditor& editor() { return *gui; }

private:
    void takeEvent (const clap_event_header_t& event);
    void applyHostValue (const clap_event_param_value_t& event);
    int routeAudio (const clap_process_t& process, float* (&channels)[2]) const;
    void reportChanges (const clap_output_events_t* out);
    void requestFlushOutsideProcessing();
    uint32_t tailSamples() const;
    void reportTailChange();
    void applyConfiguration (uint32_t index);

    static constexpr int midiBytesReserved = 4096;

    clap_plugin_t plugin {};
    const clap_host_t* host;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_tail_t* hostTail = nullptr;
    std::atomic<uint32_t> toldTail { 0 };

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // The framework's messages, unless an editor is open in a host that runs
    // timers (the editor's loop takes over then). Linux only.
    std::unique_ptr<client::FrameworkMessageThread> messageThread;
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<client::PendingChanges> pending;
    std::unique_ptr<ClapEditor> gui;

    client::HostPlayHead playHead;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midiSlice;
    int maxBlock = 4096;
    uint32_t currentConfiguration = 0;

    // Set while this thread runs a process call or a flush.
    static thread_local bool collectingEvents;
};
} // namespace selvane::clap
