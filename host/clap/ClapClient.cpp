// The CLAP client: Selvane's processor and editor behind the CLAP 1.x
// interface (ClapAbi.h), for hosts that load Selvane.clap.
//
//  - Parameters: the nine, id = index, normalised 0..1 as every format stores
//    them, their texts in the musician's units as the VST3 build gives them
//    (ParameterTexts.h), typed texts read back. Host changes arrive as
//    events and apply at their sample: the block is processed in slices
//    between them. A change made inside the plug-in (editor, MIDI control,
//    MIDI learn, the Mode rule that re-sends DelayTime) goes back to the host
//    as an output event, with its gesture; outside processing the host is
//    asked for a flush.
//  - MIDI: one note port (MIDI dialect); control changes reach the processor
//    at their sample, as the other formats' MIDI buffers carry them.
//  - State: exactly the bytes of getStateInformation.
//  - The editor: embedded in the host's X11 or Win32 window at a fixed size.
//    On Linux, in a host with timer support, the host's main thread runs the
//    framework's messages (timers, repaints, input) while the editor is open,
//    woken by the host's timers and file descriptors; otherwise (no editor
//    open, or a host without timers) the framework's own message thread runs
//    them, and the host's GUI calls take the framework's message lock.

// The framework's Linux message thread needs its X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "host/clap/ClapAbi.h"

#include "PluginIdentity.h"
#include "dsp/ParameterTable.h"
#include "editor/DesktopScale.h"
#include "dsp/ParameterTexts.h"
#include "state/StateDocument.h"
#include "plugin/VelmorAudioProcessor.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#if JUCE_LINUX
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using namespace selvane;
constexpr auto relaxed = std::memory_order_relaxed;

//==============================================================================
// Who the plug-in is.
constexpr const char* features[] = { "audio-effect", "delay", "stereo", "mono", nullptr };

const clap_plugin_descriptor_t descriptor {
    CLAP_VERSION,
    identity::clapId,
    identity::name,
    identity::manufacturer,
    identity::website,
    "",
    "",
    identity::version,
    identity::description,
    features,
};

#if JUCE_WINDOWS
constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* windowApi = CLAP_WINDOW_API_X11;
#endif

// The largest state document a host may hand back: ours is under a kilobyte.
constexpr std::size_t largestStateBytes = 1 << 20;

// The host's play head for one process call: what its transport says.
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    const clap_event_transport_t* transport = nullptr;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (transport == nullptr)
            return {};

        PositionInfo info;
        const auto flags = transport->flags;
        if ((flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
            info.setBpm (transport->tempo);
        if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
            info.setTimeSignature (TimeSignature { (int) transport->tsig_num, (int) transport->tsig_denom });
        if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
            info.setPpqPosition ((double) transport->song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
        if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
            info.setTimeInSeconds ((double) transport->song_pos_seconds / (double) CLAP_SECTIME_FACTOR);
        info.setIsPlaying ((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
        info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        return info;
    }
};

// What a change made inside the plug-in owes the host, per parameter; set on
// whichever thread made it, taken by the next process call or flush.
struct PendingChange
{
    std::atomic<bool> gestureBegin { false }, value { false }, gestureEnd { false };
};

#if JUCE_LINUX
// The framework's messages on the host's main thread while an editor is open:
// each of its file descriptors is handed to the host, and a timer drains what
// is pending whatever the host does with them.
class HostEventLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    static constexpr uint32_t timerPeriodMs = 10;

    HostEventLoop (const clap_host_t& hostIn, const clap_host_timer_support_t& timersIn, const clap_host_posix_fd_support_t* fdsIn)
        : host (hostIn), timers (timersIn), fds (fdsIn)
    {
        if (! timers.register_timer (&host, timerPeriodMs, &timerId))
            timerId = CLAP_INVALID_ID;
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        registerFds();
    }

    ~HostEventLoop() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        unregisterFds();
        if (timerId != CLAP_INVALID_ID)
            timers.unregister_timer (&host, timerId);
    }

    bool owns (clap_id id) const { return id == timerId && id != CLAP_INVALID_ID; }
    void dispatchPending() { eventLoop->processPendingEvents(); }
    static void onFd (int fd) { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }

private:
    void fdCallbacksChanged() override
    {
        unregisterFds();
        registerFds();
    }

    void registerFds()
    {
        if (fds == nullptr)
            return;
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (fds->register_fd (&host, fd, CLAP_POSIX_FD_READ))
                registeredFds.push_back (fd);
    }

    void unregisterFds()
    {
        if (fds != nullptr)
            for (const int fd : registeredFds)
                fds->unregister_fd (&host, fd);
        registeredFds.clear();
    }

    const clap_host_t& host;
    const clap_host_timer_support_t& timers;
    const clap_host_posix_fd_support_t* fds;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> registeredFds;
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> eventLoop;
};
#endif

// The editor in the host's window: a holder the size of the editor as scaled.
class EditorHolder final : public juce::Component
{
public:
    explicit EditorHolder (juce::AudioProcessorEditor* editorIn) : editor (editorIn)
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        fitEditor();
    }

    ~EditorHolder() override
    {
        if (editor != nullptr)
            editor->processor.editorBeingDeleted (editor.get());
    }

    void setScale (float scale)
    {
        editor->setScaleFactor (scale);
        fitEditor();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    void fitEditor()
    {
        const auto area = editor->getBoundsInParent();
        setSize (area.getWidth(), area.getHeight());
        editor->setTopLeftPosition (0, 0);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
class ClapInstance final : private juce::AudioProcessorListener
{
public:
    explicit ClapInstance (const clap_host_t* hostIn) : host (hostIn)
    {
        plugin.desc = &descriptor;
        plugin.plugin_data = this;
        plugin.init = [] (const clap_plugin_t* p) { return self (p).init(); };
        plugin.destroy = [] (const clap_plugin_t* p) { delete &self (p); };
        plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) { return self (p).activate (rate, maxFrames); };
        plugin.deactivate = [] (const clap_plugin_t* p) { self (p).deactivate(); };
        plugin.start_processing = [] (const clap_plugin_t*) { return true; };
        plugin.stop_processing = [] (const clap_plugin_t*) {};
        plugin.reset = [] (const clap_plugin_t* p) { self (p).reset(); };
        plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return self (p).process (process); };
        plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return self (p).extension (id); };
        plugin.on_main_thread = [] (const clap_plugin_t* p) { self (p).onMainThread(); };
    }

    ~ClapInstance() override
    {
        destroyGui();
        if (processor != nullptr)
            processor->removeListener (this);
    }

    const clap_plugin_t* clapPlugin() const { return &plugin; }

private:
    static ClapInstance& self (const clap_plugin_t* p) { return *static_cast<ClapInstance*> (p->plugin_data); }

    template <typename Extension>
    const Extension* hostExtension (const char* id) const
    {
        return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
    }

    //==============================================================================
    bool init()
    {
        hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
        hostTimers = hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
        hostFds = hostExtension<clap_host_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);

        processor.reset (static_cast<VelmorAudioProcessor*> (
            juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Undefined).release()));
        if (processor == nullptr)
            return false;

        processor->setPlayHead (&playHead);
        processor->addListener (this);
        applyConfiguration (0);
        return true;
    }

    bool activate (double sampleRate, uint32_t maxFrames)
    {
        maxBlock = (int) std::clamp<uint32_t> (maxFrames, 1, 1u << 20);
        processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor->prepareToPlay (sampleRate, maxBlock);
        midiSlice.ensureSize (midiBytesReserved);
        return true;
    }

    void deactivate() { processor->releaseResources(); }

    // Nothing the echo holds can be cleared without a click in the host's
    // next block: a reset forgets only the host's transport.
    void reset() { playHead.transport = nullptr; }

    //==============================================================================
    // Processing: the block in slices between the host's events.
    clap_process_status process (const clap_process_t* process)
    {
        const juce::ScopedValueSetter<bool> collecting (collectingEvents, true);
        const auto frames = (int) process->frames_count;
        float* channels[2] = {};
        const int numChannels = routeAudio (*process, channels);

        const auto* in = process->in_events;
        const uint32_t numEvents = in != nullptr ? in->size (in) : 0;
        uint32_t next = 0;
        playHead.transport = process->transport;

        const juce::ScopedLock lock (processor->getCallbackLock());
        for (int start = 0; start < frames;)
        {
            midiSlice.clear();
            for (; next < numEvents && (int) in->get (in, next)->time <= start; ++next)
                takeEvent (*in->get (in, next));

            int end = frames;
            if (next < numEvents)
                end = std::min (end, (int) in->get (in, next)->time);
            end = std::min (end, start + maxBlock);

            audio.setDataToReferTo (channels, numChannels, start, end - start);
            if (processor->isSuspended())
                audio.clear();
            else
                processor->processBlock (audio, midiSlice);
            start = end;
        }

        // Events the host placed at or past the block's end apply after it.
        midiSlice.clear();
        for (; next < numEvents; ++next)
            takeEvent (*in->get (in, next));
        if (! midiSlice.isEmpty())
        {
            audio.setDataToReferTo (channels, numChannels, 0, 0);
            processor->processBlock (audio, midiSlice);
        }

        playHead.transport = nullptr;
        reportChanges (process->out_events);
        return CLAP_PROCESS_CONTINUE;
    }

    // The host's input is copied to the output channels (unless it is already
    // there) and the processor works on them in place, as in every format.
    int routeAudio (const clap_process_t& process, float* (&channels)[2]) const
    {
        if (process.audio_outputs_count < 1 || process.audio_outputs[0].data32 == nullptr)
            return 0;

        const auto& out = process.audio_outputs[0];
        const int numOut = std::min ((int) out.channel_count, processor->getTotalNumOutputChannels());
        for (int c = 0; c < numOut; ++c)
            channels[c] = out.data32[c];

        const clap_audio_buffer_t* in = process.audio_inputs_count > 0 ? &process.audio_inputs[0] : nullptr;
        const int numIn = in != nullptr && in->data32 != nullptr
                            ? std::min ((int) in->channel_count, processor->getTotalNumInputChannels()) : 0;
        const auto bytes = sizeof (float) * process.frames_count;
        for (int c = 0; c < numOut; ++c)
        {
            if (c < numIn)
            {
                if (in->data32[c] != channels[c])
                    std::memmove (channels[c], in->data32[c], bytes);
            }
            else
            {
                std::memset (channels[c], 0, bytes);
            }
        }
        return numOut;
    }

    void takeEvent (const clap_event_header_t& event)
    {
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
                {
                    const auto& midi = reinterpret_cast<const clap_event_midi_t&> (event);
                    midiSlice.addEvent (midi.data, 3, 0);
                }
                break;
            case CLAP_EVENT_TRANSPORT:
                if (event.size >= sizeof (clap_event_transport_t))
                    playHead.transport = &reinterpret_cast<const clap_event_transport_t&> (event);
                break;
            default:
                break;
        }
    }

    // A host's own change: applied without being reported back.
    void applyHostValue (const clap_event_param_value_t& event)
    {
        if (! isParameterIndex ((int) event.param_id) || ! std::isfinite (event.value))
            return;
        processor->setParameter ((int) event.param_id, (float) std::clamp (event.value, 0.0, 1.0));
    }

    //==============================================================================
    // Changes made inside the plug-in, on any thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        markPending (index, &PendingChange::value);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        markPending (index, &PendingChange::gestureBegin);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        markPending (index, &PendingChange::gestureEnd);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void markPending (int index, std::atomic<bool> PendingChange::*what)
    {
        if (! isParameterIndex (index))
            return;
        (pending[(size_t) index].*what).store (true, relaxed);

        // Outside a process call or flush the host is asked for a flush; inside
        // one, the running call reports it.
        if (! collectingEvents && hostParams != nullptr && hostParams->request_flush != nullptr)
            hostParams->request_flush (host);
    }

    void reportChanges (const clap_output_events_t* out)
    {
        if (out == nullptr)
            return;

        for (uint32_t index = 0; index < (uint32_t) numParameters; ++index)
        {
            auto& change = pending[index];
            if (change.gestureBegin.exchange (false, relaxed))
                pushGesture (out, CLAP_EVENT_PARAM_GESTURE_BEGIN, index);
            if (change.value.exchange (false, relaxed))
            {
                clap_event_param_value_t event {};
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                event.param_id = index;
                event.note_id = -1;
                event.port_index = event.channel = event.key = -1;
                event.value = processor->getParameter ((int) index);
                out->try_push (out, &event.header);
            }
            if (change.gestureEnd.exchange (false, relaxed))
                pushGesture (out, CLAP_EVENT_PARAM_GESTURE_END, index);
        }
    }

    static void pushGesture (const clap_output_events_t* out, uint16_t type, clap_id index)
    {
        clap_event_param_gesture_t event {};
        event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
        event.param_id = index;
        out->try_push (out, &event.header);
    }

    // Events outside processing: the host's changes taken, ours reported.
    void flush (const clap_input_events_t* in, const clap_output_events_t* out)
    {
        const juce::ScopedValueSetter<bool> collecting (collectingEvents, true);
        const uint32_t numEvents = in != nullptr ? in->size (in) : 0;
        for (uint32_t i = 0; i < numEvents; ++i)
            if (const auto* event = in->get (in, i); event != nullptr && event->space_id == CLAP_CORE_EVENT_SPACE_ID
                                                     && event->type == CLAP_EVENT_PARAM_VALUE
                                                     && event->size >= sizeof (clap_event_param_value_t))
                applyHostValue (*reinterpret_cast<const clap_event_param_value_t*> (event));
        reportChanges (out);
    }

    //==============================================================================
    // The parameters.
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const
    {
        if (! isParameterIndex ((int) index))
            return false;
        info = {};
        info.id = index;
        info.flags = CLAP_PARAM_IS_AUTOMATABLE;
        juce::String (parameterTable[index].name).copyToUTF8 (info.name, sizeof (info.name));
        info.min_value = 0.0;
        info.max_value = 1.0;
        info.default_value = parameterTable[index].defaultValue;
        return true;
    }

    // Values in the musician's units ("0.55 s", "55 %", "1/8d"), a delay time
    // in the mode in force; typed texts read back with their unit or none.
    DelayTimeMeaning delayTimeMeaning() const
    {
        DelayTimeMeaning meaning;
        meaning.mode = processor->delayMode.load (relaxed);
        meaning.range = { processor->modeMinSeconds.load (relaxed), processor->modeMaxSeconds.load (relaxed) };
        return meaning;
    }

    bool valueToText (clap_id id, double value, char* text, uint32_t capacity) const
    {
        if (! isParameterIndex ((int) id) || text == nullptr || capacity == 0 || ! std::isfinite (value))
            return false;
        const auto written = parameterText ((int) id, (float) std::clamp (value, 0.0, 1.0), delayTimeMeaning());
        // Cut at a character's start, so a short buffer never ends inside the minus sign.
        size_t length = std::min (written.size(), (size_t) capacity - 1);
        while (length > 0 && length < written.size() && (written[length] & 0xc0) == 0x80)
            --length;
        std::memcpy (text, written.data(), length);
        text[length] = 0;
        return true;
    }

    bool textToValue (clap_id id, const char* text, double& value) const
    {
        if (! isParameterIndex ((int) id) || text == nullptr)
            return false;
        const auto read = parameterValueForText ((int) id, text, delayTimeMeaning());
        if (! read)
            return false;
        value = *read;
        return true;
    }

    //==============================================================================
    // Audio and note ports, and the three layouts.
    static constexpr auto numConfigurations = (uint32_t) std::size (identity::channelConfigurations);

    void applyConfiguration (uint32_t index)
    {
        const auto& configuration = identity::channelConfigurations[index];
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (configuration.inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (configuration.outputs));
        processor->setBusesLayout (layout);
        currentConfiguration = index;
    }

    static const char* portType (int channels) { return channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO; }

    bool audioPort (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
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
        info.in_place_pair = configuration.inputs == configuration.outputs ? 0 : CLAP_INVALID_ID;
        return true;
    }

    static bool configurationInfo (uint32_t index, clap_audio_ports_config_t& config)
    {
        if (index >= numConfigurations)
            return false;
        const auto& configuration = identity::channelConfigurations[index];
        config = {};
        config.id = index;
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

    bool selectConfiguration (clap_id id)
    {
        if (id >= numConfigurations)
            return false;
        applyConfiguration (id);
        return true;
    }

    //==============================================================================
    // The state.
    bool saveState (const clap_ostream_t* stream) const
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        const auto* bytes = static_cast<const char*> (block.getData());
        for (std::size_t written = 0; written < block.getSize();)
        {
            const auto result = stream->write (stream, bytes + written, block.getSize() - written);
            if (result <= 0)
                return false;
            written += (std::size_t) result;
        }
        return true;
    }

    bool loadState (const clap_istream_t* stream)
    {
        std::vector<char> bytes;
        char chunk[4096];
        for (;;)
        {
            const auto result = stream->read (stream, chunk, sizeof (chunk));
            if (result < 0)
                return false;
            if (result == 0)
                break;
            bytes.insert (bytes.end(), chunk, chunk + result);
            if (bytes.size() > largestStateBytes)
                return false;
        }

        if (! state::read (bytes.data(), bytes.size()))
            return false;

        processor->setStateInformation (bytes.data(), (int) bytes.size());
        // The host reads every value again; what the restore re-sent on the
        // way (the Mode rule) needs no event of its own.
        for (auto& change : pending)
            change.value.store (false, relaxed);
        if (hostParams != nullptr)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
        return true;
    }

    // A tail of 0 is the processor's "unknown" (its VST 2.x answer); a CLAP host
    // would read it as none and stop calling while the echoes still ring,
    // which they may do for ever at a loop gain above 1.
    uint32_t tailSamples() const
    {
        const double seconds = processor->getTailLengthSeconds();
        if (seconds > 0.0 && std::isfinite (seconds))
            return (uint32_t) std::min (seconds * processor->getSampleRate(), (double) std::numeric_limits<int32_t>::max());
        return (uint32_t) std::numeric_limits<int32_t>::max();
    }

    //==============================================================================
    // The editor. A host's GUI call holds the framework's message lock, so it
    // may touch the editor whichever thread runs the framework's messages.
    static bool guiSupported (const char* api, bool floating)
    {
        return ! floating && api != nullptr && std::strcmp (api, windowApi) == 0;
    }

    bool hostRunsTimers() const { return hostTimers != nullptr && hostTimers->register_timer != nullptr && hostTimers->unregister_timer != nullptr; }

    bool createGui (const char* api, bool floating)
    {
        if (! guiSupported (api, floating) || editorHolder != nullptr)
            return false;
       #if JUCE_LINUX
        // A host that runs timers runs the editor on its own main thread (the
        // framework's thread stops first: no lock may be held on it then).
        if (hostRunsTimers())
            hostEventLoop = std::make_unique<HostEventLoop> (*host, *hostTimers, hostFds);
       #endif
        {
            const juce::MessageManagerLock lock;
            if (auto* editor = processor->createEditorIfNeeded())
            {
                editorHolder = std::make_unique<EditorHolder> (editor);
                // A host that says no scale leaves it to the desktop's.
                editorHolder->setScale (hostScale.value_or (desktop::scale()));
                return true;
            }
        }
        destroyGui();
        return false;
    }

    void destroyGui()
    {
        {
            const juce::MessageManagerLock lock;
            editorHolder.reset();
        }
       #if JUCE_LINUX
        hostEventLoop.reset();
       #endif
    }

    bool setGuiScale (double scale)
    {
        if (! std::isfinite (scale) || scale <= 0.0)
            return false;
        hostScale = (float) scale;
        const juce::MessageManagerLock lock;
        if (editorHolder != nullptr)
            editorHolder->setScale (*hostScale);
        return true;
    }

    bool guiSize (uint32_t* width, uint32_t* height) const
    {
        const juce::MessageManagerLock lock;
        if (editorHolder == nullptr || width == nullptr || height == nullptr)
            return false;
        *width = (uint32_t) editorHolder->getWidth();
        *height = (uint32_t) editorHolder->getHeight();
        return true;
    }

    bool setGuiParent (const clap_window_t* window)
    {
        const juce::MessageManagerLock lock;
        if (editorHolder == nullptr || window == nullptr || window->api == nullptr || std::strcmp (window->api, windowApi) != 0)
            return false;
       #if JUCE_WINDOWS
        void* parent = window->win32;
       #else
        void* parent = (void*) (juce::pointer_sized_uint) window->x11;
       #endif
        editorHolder->addToDesktop (0, parent);
        editorHolder->setVisible (true);
        return true;
    }

    bool showGui (bool visible)
    {
        const juce::MessageManagerLock lock;
        if (editorHolder == nullptr)
            return false;
        editorHolder->setVisible (visible);
        return true;
    }

    void onTimer (clap_id id)
    {
       #if JUCE_LINUX
        if (hostEventLoop != nullptr && hostEventLoop->owns (id))
            hostEventLoop->dispatchPending();
       #else
        juce::ignoreUnused (id);
       #endif
    }

    void onFd (int fd)
    {
       #if JUCE_LINUX
        if (hostEventLoop != nullptr)
            HostEventLoop::onFd (fd);
       #else
        juce::ignoreUnused (fd);
       #endif
    }

    void onMainThread() {}

    //==============================================================================
    const void* extension (const char* id) const
    {
        static const clap_plugin_audio_ports_t audioPorts {
            [] (const clap_plugin_t*, bool) -> uint32_t { return 1; },
            [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
                return info != nullptr && self (p).audioPort (index, isInput, *info);
            },
        };
        static const clap_plugin_audio_ports_config_t audioPortsConfig {
            [] (const clap_plugin_t*) { return numConfigurations; },
            [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config) {
                return config != nullptr && configurationInfo (index, *config);
            },
            [] (const clap_plugin_t* p, clap_id id) { return self (p).selectConfiguration (id); },
        };
        static const clap_plugin_note_ports_t notePorts {
            [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
            [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info) {
                if (! isInput || index != 0 || info == nullptr)
                    return false;
                *info = {};
                info->id = 0;
                info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
                info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
                std::strcpy (info->name, "MIDI In");
                return true;
            },
        };
        static const clap_plugin_params_t params {
            [] (const clap_plugin_t*) { return (uint32_t) numParameters; },
            [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
                return info != nullptr && self (p).parameterInfo (index, *info);
            },
            [] (const clap_plugin_t* p, clap_id id, double* value) {
                if (value == nullptr || ! isParameterIndex ((int) id))
                    return false;
                *value = self (p).processor->getParameter ((int) id);
                return true;
            },
            [] (const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t capacity) {
                return self (p).valueToText (id, value, text, capacity);
            },
            [] (const clap_plugin_t* p, clap_id id, const char* text, double* value) {
                return value != nullptr && self (p).textToValue (id, text, *value);
            },
            [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
                self (p).flush (in, out);
            },
        };
        static const clap_plugin_state_t state {
            [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && self (p).saveState (stream); },
            [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && self (p).loadState (stream); },
        };
        static const clap_plugin_latency_t latency {
            [] (const clap_plugin_t* p) { return (uint32_t) std::max (0, self (p).processor->getLatencySamples()); },
        };
        static const clap_plugin_tail_t tail {
            [] (const clap_plugin_t* p) { return self (p).tailSamples(); },
        };
        static const clap_plugin_render_t render {
            [] (const clap_plugin_t*) { return false; },
            [] (const clap_plugin_t* p, clap_plugin_render_mode mode) {
                if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
                    return false;
                self (p).processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
                return true;
            },
        };
        static const clap_plugin_gui_t gui {
            [] (const clap_plugin_t*, const char* api, bool floating) { return guiSupported (api, floating); },
            [] (const clap_plugin_t*, const char** api, bool* floating) {
                if (api == nullptr || floating == nullptr)
                    return false;
                *api = windowApi;
                *floating = false;
                return true;
            },
            [] (const clap_plugin_t* p, const char* api, bool floating) { return self (p).createGui (api, floating); },
            [] (const clap_plugin_t* p) { self (p).destroyGui(); },
            [] (const clap_plugin_t* p, double scale) { return self (p).setGuiScale (scale); },
            [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return self (p).guiSize (width, height); },
            [] (const clap_plugin_t*) { return false; },
            [] (const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
            // A fixed size: whatever the host proposes, the editor's own.
            [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return self (p).guiSize (width, height); },
            [] (const clap_plugin_t* p, uint32_t width, uint32_t height) {
                uint32_t w = 0, h = 0;
                return self (p).guiSize (&w, &h) && w == width && h == height;
            },
            [] (const clap_plugin_t* p, const clap_window_t* window) { return self (p).setGuiParent (window); },
            [] (const clap_plugin_t*, const clap_window_t*) { return false; },
            [] (const clap_plugin_t*, const char*) {},
            [] (const clap_plugin_t* p) { return self (p).showGui (true); },
            [] (const clap_plugin_t* p) { return self (p).showGui (false); },
        };
        static const clap_plugin_timer_support_t timerSupport {
            [] (const clap_plugin_t* p, clap_id id) { self (p).onTimer (id); },
        };
        static const clap_plugin_posix_fd_support_t fdSupport {
            [] (const clap_plugin_t* p, int fd, uint32_t) { self (p).onFd (fd); },
        };

        if (id == nullptr)
            return nullptr;
        const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };
        if (is (CLAP_EXT_AUDIO_PORTS)) return &audioPorts;
        if (is (CLAP_EXT_AUDIO_PORTS_CONFIG)) return &audioPortsConfig;
        if (is (CLAP_EXT_NOTE_PORTS)) return &notePorts;
        if (is (CLAP_EXT_PARAMS)) return &params;
        if (is (CLAP_EXT_STATE)) return &state;
        if (is (CLAP_EXT_LATENCY)) return &latency;
        if (is (CLAP_EXT_TAIL)) return &tail;
        if (is (CLAP_EXT_RENDER)) return &render;
        if (is (CLAP_EXT_GUI)) return &gui;
        if (is (CLAP_EXT_TIMER_SUPPORT)) return &timerSupport;
        if (is (CLAP_EXT_POSIX_FD_SUPPORT)) return &fdSupport;
        return nullptr;
    }

    //==============================================================================
    static constexpr int midiBytesReserved = 4096;

    clap_plugin_t plugin {};
    const clap_host_t* host;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_posix_fd_support_t* hostFds = nullptr;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
   #if JUCE_LINUX
    // The framework's messages, unless an editor is open in a host that runs
    // timers (HostEventLoop takes over then).
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    std::unique_ptr<HostEventLoop> hostEventLoop;
   #endif
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<EditorHolder> editorHolder;
    std::optional<float> hostScale;  // gui.set_scale's, if the host gave one

    TransportPlayHead playHead;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midiSlice;
    int maxBlock = 4096;
    uint32_t currentConfiguration = 0;
    std::array<PendingChange, numParameters> pending;

    // Set while this thread runs a process call or a flush.
    static thread_local bool collectingEvents;
};

thread_local bool ClapInstance::collectingEvents = false;

//==============================================================================
const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        return (new ClapInstance (host))->clapPlugin();
    },
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION,
    [] (const char*) { return true; },
    [] () {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};
