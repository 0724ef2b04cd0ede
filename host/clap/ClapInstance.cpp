/*
 * Implements ClapInstance, which owns the processor and turns each CLAP call into processor work.
 * init creates the processor, the pending-change tracker and the editor and selects layout 0, and
 * activate sizes the processor for the host's rate and block. process routes audio in place,
 * splits the block at the host's event times, and feeds parameter, MIDI and transport events in
 * between, while flush takes parameter values outside processing. Changes made inside the plug-in
 * collect in PendingChanges and go out as gesture and value events from the next process or flush;
 * when neither is running, the host is asked for a flush. It also answers the params, audio ports,
 * state, latency, tail and render queries.
 */
#include "host/common/EditorMessageLoop.h"  // first: it sets up the framework's X11 declarations

#include "host/clap/ClapInstance.h"

#include "PluginIdentity.h"
#include "dsp/ParameterTable.h"
#include "dsp/ParameterTexts.h"
#include "host/common/EventSlices.h"
#include "state/StateDocument.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace selvane::clap
{
namespace
{
// The processor's atomics are read with relaxed order, because only the values are needed, not any
// ordering with other memory.
constexpr auto relaxed = std::memory_order_relaxed;

// The largest state document a host may hand back: ours is under a kilobyte.
constexpr std::size_t largestStateBytes = 1 << 20;

template <typename Extension>
const Extension* hostExtension (const clap_host_t& host, const char* id)
{
    return host.get_extension != nullptr ? static_cast<const Extension*> (host.get_extension (&host, id)) : nullptr;
}

// What a CLAP transport says, as the processor's play head tells it.
juce::AudioPlayHead::PositionInfo positionOf (const clap_event_transport_t& transport)
{
    // Fields whose flag is absent stay unset, so the processor can tell a missing tempo from a
    // given one.
    juce::AudioPlayHead::PositionInfo info;
    const auto flags = transport.flags;
    if ((flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
        info.setBpm (transport.tempo);
    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { (int) transport.tsig_num, (int) transport.tsig_denom });
    // CLAP positions are fixed point. A song_pos_beats of 3 times CLAP_BEATTIME_FACTOR becomes a
    // ppq position of 3.0, and seconds are handled the same way with CLAP_SECTIME_FACTOR.
    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
        info.setPpqPosition ((double) transport.song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
        info.setTimeInSeconds ((double) transport.song_pos_seconds / (double) CLAP_SECTIME_FACTOR);
    // Playing and recording are always set, false when the bits are clear.
    info.setIsPlaying ((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    return info;
}

// One channel is mono, and any other count is reported as stereo.
const char* portType (int channels) { return channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO; }

void pushGesture (const clap_output_events_t& out, uint16_t type, clap_id index)
{
    // The gesture event is placed at time 0 of the block with no flags.
    clap_event_param_gesture_t event {};
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    event.param_id = index;
    out.try_push (&out, &event.header);
}

void pushValue (const clap_output_events_t& out, clap_id index, double value)
{
    clap_event_param_value_t event {};
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = index;
    // The -1 note, port, channel and key make the value apply to the parameter as a whole, not to
    // one voice.
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = value;
    out.try_push (&out, &event.header);
}

// Values in the musician's units ("0.55 s", "55 %", "1/8d"), a delay time
// in the mode in force.
DelayTimeMeaning delayTimeMeaningOf (const VelmorAudioProcessor& processor)
{
    // Text conversion depends on the delay mode and its range in seconds, both read from the
    // processor at the moment of the call.
    DelayTimeMeaning meaning;
    meaning.mode = processor.delayMode.load (relaxed);
    meaning.range = { processor.modeMinSeconds.load (relaxed), processor.modeMaxSeconds.load (relaxed) };
    return meaning;
}
} // namespace

// Per thread, and true only inside process or flush on that thread. A change made there is
// reported by that call instead of triggering a flush request.
thread_local bool ClapInstance::collectingEvents = false;

// The shared call table is copied and plugin_data points at this instance. On Linux the
// framework's message thread starts before anything else exists.
ClapInstance::ClapInstance (const clap_host_t* hostIn, const clap_plugin_t& calls) : plugin (calls), host (hostIn)
{
   #if JUCE_LINUX
    messageThread = std::make_unique<client::FrameworkMessageThread>();
   #endif
    plugin.plugin_data = this;
}

ClapInstance::~ClapInstance()
{
    // The editor goes first, while the processor it refers to still exists, and then the
    // pending-change tracker.
    gui.reset();
    pending.reset();
}

//==============================================================================
bool ClapInstance::init()
{
    // Either pointer may be null when the host lacks the extension, and every use checks for that.
    hostParams = hostExtension<clap_host_params_t> (*host, CLAP_EXT_PARAMS);
    hostTail = hostExtension<clap_host_tail_t> (*host, CLAP_EXT_TAIL);

    // The processor comes from the framework's creation function and is cast to the known
    // processor type. A null result fails init.
    processor.reset (static_cast<VelmorAudioProcessor*> (
        juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Undefined).release()));
    if (processor == nullptr)
        return false;

    processor->setPlayHead (&playHead);
    // Each change made inside the plug-in calls back here, so a host that is not processing is
    // still asked to collect it.
    pending = std::make_unique<client::PendingChanges> (*processor, [this] { requestFlushOutsideProcessing(); });
    gui = std::make_unique<ClapEditor> (*host, *processor);
    // Layout 0 is in force until the host selects another.
    applyConfiguration (0);
    return true;
}

bool ClapInstance::activate (double sampleRate, uint32_t maxFrames)
{
    // For example, 0 frames becomes 1, 512 stays 512, and anything above 1 << 20 becomes 1 << 20.
    maxBlock = (int) std::clamp<uint32_t> (maxFrames, 1, 1u << 20);
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    processor->prepareToPlay (sampleRate, maxBlock);
    // MIDI storage is reserved on activation, before any block is processed.
    midiSlice.ensureSize (midiBytesReserved);
    return true;
}

void ClapInstance::deactivate() { processor->releaseResources(); }

// Nothing the echo holds can be cleared without a click in the host's next
// block: a reset forgets only the host's transport.
void ClapInstance::reset() { playHead.forget(); }

//==============================================================================
// Processing: the block in slices between the host's events.
clap_process_status ClapInstance::process (const clap_process_t& process)
{
    // Restored when process returns, even on an early exit.
    const juce::ScopedValueSetter<bool> collecting (collectingEvents, true);
    float* channels[2] = {};
    const int numChannels = routeAudio (process, channels);

    // The block's transport applies from its start. Transport events inside the block replace it
    // slice by slice.
    if (process.transport != nullptr)
        playHead.set (positionOf (*process.transport));
    else
        playHead.forget();

    const auto* in = process.in_events;
    // A missing event list counts as no events.
    const uint32_t numEvents = in != nullptr ? in->size (in) : 0;
    uint32_t next = 0;

    // The processor's callback lock is held for the whole block, across every slice.
    const juce::ScopedLock lock (processor->getCallbackLock());
    // The three callbacks give the time of the next unread event (nothing once all are taken),
    // take that event, and render one slice from start for length frames.
    client::processBetweenEvents (
        (int) process.frames_count, maxBlock, midiSlice,
        [&]() -> std::optional<int> {
            if (next < numEvents)
                return (int) in->get (in, next)->time;
            return {};
        },
        [&] { takeEvent (*in->get (in, next++)); },
        [&] (int start, int length) {
            // The audio view covers only this slice of the routed channels. A suspended processor
            // turns its slice into silence.
            audio.setDataToReferTo (channels, numChannels, start, length);
            if (processor->isSuspended())
                audio.clear();
            else
                processor->processBlock (audio, midiSlice);
        });

    // The transport is only valid inside the block, so it is dropped before returning.
    playHead.forget();
    // Parameter changes from this block go out in this call's output events, and a changed tail is
    // then reported to the host.
    reportChanges (process.out_events);
    reportTailChange();
    return CLAP_PROCESS_CONTINUE;
}

// The host's input is copied to the output channels (unless it is already
// there) and the processor works on them in place, as in every format.
int ClapInstance::routeAudio (const clap_process_t& process, float* (&channels)[2]) const
{
    // With no output buffer, no channels are routed and the processor gets an empty view.
    if (process.audio_outputs_count < 1 || process.audio_outputs[0].data32 == nullptr)
        return 0;

    const auto& out = process.audio_outputs[0];
    // Outputs are limited to what the processor's layout has.
    const int numOut = std::min ((int) out.channel_count, processor->getTotalNumOutputChannels());
    for (int c = 0; c < numOut; ++c)
        channels[c] = out.data32[c];

    const clap_audio_buffer_t* in = process.audio_inputs_count > 0 ? &process.audio_inputs[0] : nullptr;
    // A missing input counts as zero channels, so every output is zeroed.
    const int numIn = in != nullptr && in->data32 != nullptr
                        ? std::min ((int) in->channel_count, processor->getTotalNumInputChannels()) : 0;
    const auto bytes = sizeof (float) * process.frames_count;
    for (int c = 0; c < numOut; ++c)
    {
        if (c < numIn)
        {
            // Nothing is copied when the host already processes in place, and memmove stays
            // correct if the buffers overlap.
            if (in->data32[c] != channels[c])
                std::memmove (channels[c], in->data32[c], bytes);
        }
        else
        {
            // Output channels with no input are silenced. In the mono-to-stereo layout, channel 0
            // gets the input and channel 1 starts at zero.
            std::memset (channels[c], 0, bytes);
        }
    }
    return numOut;
}

void ClapInstance::takeEvent (const clap_event_header_t& event)
{
    // Events from other spaces are skipped. Each cast below is made only after the event's size
    // covers the struct.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    switch (event.type)
    {
        case CLAP_EVENT_PARAM_VALUE:
            if (event.size >= sizeof (clap_event_param_value_t))
                applyHostValue (reinterpret_cast<const clap_event_param_value_t&> (event));
            break;
        case CLAP_EVENT_MIDI:
            if (event.size >= sizeof (clap_event_midi_t))
                midiSlice.addEvent (reinterpret_cast<const clap_event_midi_t&> (event).data, 3, 0);
            break;
        case CLAP_EVENT_TRANSPORT:
            if (event.size >= sizeof (clap_event_transport_t))
                playHead.set (positionOf (reinterpret_cast<const clap_event_transport_t&> (event)));
            break;
        default:
            break;
    }
}

void ClapInstance::applyHostValue (const clap_event_param_value_t& event)
{
    // An unknown id or a value that is not finite is dropped. An out-of-range value such as 1.3 is
    // clamped to 1.0.
    if (! isParameterIndex ((int) event.param_id) || ! std::isfinite (event.value))
        return;
    processor->setParameterFromHost ((int) event.param_id, (float) std::clamp (event.value, 0.0, 1.0));
}

//==============================================================================
// Changes made inside the plug-in. Outside a process call or flush the host
// is asked for a flush; inside one, the running call reports them.
void ClapInstance::requestFlushOutsideProcessing()
{
    // No request is made inside processing, or when the host has no request_flush.
    if (! collectingEvents && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void ClapInstance::reportChanges (const clap_output_events_t* out)
{
    if (out == nullptr)
        return;

    // Each parameter is taken once per call, always in begin, value, end order, so a gesture
    // completed within one block arrives properly nested.
    for (uint32_t index = 0; index < (uint32_t) numParameters; ++index)
    {
        const auto change = pending->take ((int) index);
        if (change.gestureBegin)
            pushGesture (*out, CLAP_EVENT_PARAM_GESTURE_BEGIN, index);
        if (change.value)
            pushValue (*out, index, processor->getParameter ((int) index));
        if (change.gestureEnd)
            pushGesture (*out, CLAP_EVENT_PARAM_GESTURE_END, index);
    }
}

// Events outside processing: the host's changes taken, ours reported.
void ClapInstance::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    // Marks the flush as collecting, so changes caused while applying host values are reported
    // below without a request for another flush.
    const juce::ScopedValueSetter<bool> collecting (collectingEvents, true);
    const uint32_t numEvents = in != nullptr ? in->size (in) : 0;
    // Only parameter values are taken here. MIDI and transport events are ignored outside process.
    for (uint32_t i = 0; i < numEvents; ++i)
        if (const auto* event = in->get (in, i); event != nullptr && event->space_id == CLAP_CORE_EVENT_SPACE_ID
                                                 && event->type == CLAP_EVENT_PARAM_VALUE
                                                 && event->size >= sizeof (clap_event_param_value_t))
            applyHostValue (*reinterpret_cast<const clap_event_param_value_t*> (event));
    reportChanges (out);
}

//==============================================================================
// The parameters.
bool ClapInstance::parameterInfo (uint32_t index, clap_param_info_t& info) const
{
    if (! isParameterIndex ((int) index))
        return false;
    info = {};
    info.id = index;
    // Every parameter is automatable and normalized to the range 0 to 1.
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    // The name is copied as UTF-8 and cut to fit the host's buffer.
    juce::String (parameterTable[index].name).copyToUTF8 (info.name, sizeof (info.name));
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = parameterTable[index].defaultValue;
    return true;
}

bool ClapInstance::parameterValue (clap_id id, double& value) const
{
    if (! isParameterIndex ((int) id))
        return false;
    value = processor->getParameter ((int) id);
    return true;
}

bool ClapInstance::valueToText (clap_id id, double value, char* text, uint32_t capacity) const
{
    // A null buffer, zero capacity or value that is not finite fails. In-range values are clamped
    // before conversion.
    if (! isParameterIndex ((int) id) || text == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;
    const auto written = parameterText ((int) id, (float) std::clamp (value, 0.0, 1.0), delayTimeMeaningOf (*processor));
    // Cut at a character's start, so a short buffer never ends inside the minus sign.
    size_t length = std::min (written.size(), (size_t) capacity - 1);
    // UTF-8 continuation bytes have the form 10xxxxxx. If a three-byte character opens the text
    // and the capacity is 3, length 2 lands on a continuation byte and backs off to 0, giving an
    // empty string.
    while (length > 0 && length < written.size() && (written[length] & 0xc0) == 0x80)
        --length;
    std::memcpy (text, written.data(), length);
    // Always null-terminated within capacity.
    text[length] = 0;
    return true;
}

bool ClapInstance::textToValue (clap_id id, const char* text, double& value) const
{
    if (! isParameterIndex ((int) id) || text == nullptr)
        return false;
    // The text is read in the current delay mode. Unreadable text fails and leaves value
    // untouched.
    const auto read = parameterValueForText ((int) id, text, delayTimeMeaningOf (*processor));
    if (! read)
        return false;
    value = *read;
    return true;
}

//==============================================================================
// Audio ports and the three layouts.
uint32_t ClapInstance::numConfigurations() { return (uint32_t) std::size (identity::channelConfigurations); }

void ClapInstance::applyConfiguration (uint32_t index)
{
    // The index is not checked here: init passes 0, and selectConfiguration checks the id first.
    const auto& configuration = identity::channelConfigurations[index];
    juce::AudioProcessor::BusesLayout layout;
    // Each side gets the framework's standard channel set for its channel count.
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (configuration.inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (configuration.outputs));
    processor->setBusesLayout (layout);
    currentConfiguration = index;
}

bool ClapInstance::audioPort (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (index != 0)
        return false;
    const auto& configuration = identity::channelConfigurations[currentConfiguration];
    const int channels = isInput ? configuration.inputs : configuration.outputs;
    info = {};
    info.id = 0;
    std::strcpy (info.name, isInput ? "Input" : "Output");
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = (uint32_t) channels;
    info.port_type = portType (channels);
    // Input and output share a buffer only when their counts match. One in and two out gives no
    // in-place pair.
    info.in_place_pair = configuration.inputs == configuration.outputs ? 0 : CLAP_INVALID_ID;
    return true;
}

bool ClapInstance::configurationInfo (uint32_t index, clap_audio_ports_config_t& config)
{
    if (index >= numConfigurations())
        return false;
    const auto& configuration = identity::channelConfigurations[index];
    config = {};
    config.id = index;
    // Two inputs are named Stereo, one in and two out Mono to stereo, and anything else Mono.
    const char* name = configuration.inputs == 2 ? "Stereo" : (configuration.outputs == 2 ? "Mono to stereo" : "Mono");
    std::strcpy (config.name, name);
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = (uint32_t) configuration.inputs;
    config.main_input_port_type = portType (configuration.inputs);
    config.has_main_output = true;
    config.main_output_channel_count = (uint32_t) configuration.outputs;
    config.main_output_port_type = portType (configuration.outputs);
    return true;
}

bool ClapInstance::selectConfiguration (clap_id id)
{
    // Configuration ids are the list's indexes, so any id past the end is refused.
    if (id >= numConfigurations())
        return false;
    applyConfiguration (id);
    return true;
}

//==============================================================================
// The state.
bool ClapInstance::saveState (const clap_ostream_t& stream) const
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto* bytes = static_cast<const char*> (block.getData());
    // Writes repeat until the whole block is out, since a stream may take part of a block per
    // call. A zero or negative return fails the save.
    for (std::size_t written = 0; written < block.getSize();)
    {
        const auto result = stream.write (&stream, bytes + written, block.getSize() - written);
        if (result <= 0)
            return false;
        written += (std::size_t) result;
    }
    return true;
}

bool ClapInstance::loadState (const clap_istream_t& stream)
{
    std::vector<char> bytes;
    char chunk[4096];
    for (;;)
    {
        // Chunks are read until the stream returns 0. A negative return fails, and so does any
        // total above largestStateBytes, with nothing applied.
        const auto result = stream.read (&stream, chunk, sizeof (chunk));
        if (result < 0)
            return false;
        if (result == 0)
            break;
        bytes.insert (bytes.end(), chunk, chunk + result);
        if (bytes.size() > largestStateBytes)
            return false;
    }

    // Bytes that state::read rejects never reach the processor.
    if (! state::read (bytes.data(), bytes.size()))
        return false;

    processor->setStateInformation (bytes.data(), (int) bytes.size());
    // The host reads every value again; what the restore re-sent on the way
    // (the Mode rule) needs no event of its own.
    pending->forgetValues();
    if (hostParams != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

// A negative latency from the processor is reported as 0.
uint32_t ClapInstance::latency() const { return (uint32_t) std::max (0, processor->getLatencySamples()); }

// The echo's own tail (the processor's answer, 0, is the VST 2.x one), in
// samples; INT32_MAX and above means infinite.
uint32_t ClapInstance::tailSamples() const
{
    const double samples = processor->getEchoTailSamples();
    // NaN also fails this comparison, so it is reported as infinite. Other values round up: 1000.2
    // gives 1001, and any value at or below 0 gives 0.
    if (! (samples < (double) std::numeric_limits<int32_t>::max()))
        return (uint32_t) std::numeric_limits<int32_t>::max();
    return samples > 0.0 ? (uint32_t) std::ceil (samples) : 0;
}

uint32_t ClapInstance::tailForHost()
{
    const auto samples = tailSamples();
    // Recorded so that reportTailChange compares against what the host was last told.
    toldTail.store (samples, relaxed);
    return samples;
}

// What the host was last told, or read: once a block's settings (its events,
// a tempo in sync mode) change it, the host hears of it.
void ClapInstance::reportTailChange()
{
    const auto tail = tailSamples();
    // The new figure is stored and the previous one returned in a single step. If the host was
    // told 48000 and the tail is now 96000, the host gets a changed call.
    if (tail == toldTail.exchange (tail, relaxed))
        return;
    // Without the host's tail extension, the new figure is stored but not announced.
    if (hostTail != nullptr && hostTail->changed != nullptr)
        hostTail->changed (host);
}

bool ClapInstance::setRenderMode (clap_plugin_render_mode mode)
{
    // Any mode other than realtime and offline is refused and leaves the current mode as it is.
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
        return false;
    processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
    return true;
}
} // namespace selvane::clap
