// The LV2 client: Selvane's processor and editor behind the LV2 C interface,
// for hosts that load Selvane.lv2 (the bundle's Turtle is written by
// Lv2Turtle.cpp from the same tables).
//
//  - Asks for nothing: urid:map, the options and the block-length features
//    are used when offered. Any block length is processed. Every port but
//    audio may be left unconnected, and an unconnected port is never touched.
//  - Parameters: one control input port each, normalised 0..1. A port's value
//    applies when the host changes it (clamped to 0..1; NaN and infinities
//    ignored); a change made inside the plug-in (editor, MIDI controller,
//    MIDI learn) stays until the host writes the port again, and reaches the
//    host through the editor while it is open, as LV2 editors tell hosts.
//  - MIDI control changes and time:Position arrive on the optional atom
//    input and apply at their frame: the block is processed in slices
//    between them. patch:Set of the parameters, as sessions saved before the
//    parameters were ports sent them, still applies.
//  - State: the processor's block, base-64 encoded the framework's way,
//    under the key sessions have always held it.
//  - The editor: an X11 UI in the host's window, run by the host's idle
//    calls, at the host's ui:scaleFactor or the desktop's scale.
//
// Nothing in run() allocates, locks or waits.

// The framework's Linux message loop needs its X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "host/lv2/Lv2Ports.h"

#include "PluginIdentity.h"
#include "dsp/ParameterTable.h"
#include "editor/DesktopScale.h"
#include "plugin/VelmorAudioProcessor.h"
#include "state/StateDocument.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace
{
using namespace selvane;
namespace port = selvane::lv2::port;
constexpr auto relaxed = std::memory_order_relaxed;

const std::string pluginUri = identity::lv2Uri;
const std::string uiUri = pluginUri + lv2::uiUriSuffix;
const std::string stateKey = pluginUri + lv2::stateKeySuffix;

template <typename Data>
Data featureData (const LV2_Feature* const* features, const char* uri)
{
    if (features != nullptr)
        for (auto* const* feature = features; *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return static_cast<Data> ((*feature)->data);
    return nullptr;
}

//==============================================================================
// The URIs the plug-in reads, mapped once; all 0 without urid:map.
struct Urids
{
    explicit Urids (const LV2_URID_Map* map)
    {
        if (map == nullptr)
            return;
        const auto get = [map] (const char* uri) { return map->map (map->handle, uri); };
        atomBlank = get (LV2_ATOM__Blank);
        atomDouble = get (LV2_ATOM__Double);
        atomFloat = get (LV2_ATOM__Float);
        atomInt = get (LV2_ATOM__Int);
        atomLong = get (LV2_ATOM__Long);
        atomObject = get (LV2_ATOM__Object);
        atomSequence = get (LV2_ATOM__Sequence);
        atomString = get (LV2_ATOM__String);
        atomUrid = get (LV2_ATOM__URID);
        maxBlockLength = get (LV2_BUF_SIZE__maxBlockLength);
        nominalBlockLength = get (LV2_BUF_SIZE__nominalBlockLength);
        midiEvent = get (LV2_MIDI__MidiEvent);
        patchSet = get (LV2_PATCH__Set);
        patchProperty = get (LV2_PATCH__property);
        patchValue = get (LV2_PATCH__value);
        timePosition = get (LV2_TIME__Position);
        timeBeatsPerMinute = get (LV2_TIME__beatsPerMinute);
        timeBeatsPerBar = get (LV2_TIME__beatsPerBar);
        timeBeatUnit = get (LV2_TIME__beatUnit);
        timeSpeed = get (LV2_TIME__speed);
        uiScaleFactor = get (LV2_UI__scaleFactor);
        state = get (stateKey.c_str());
        for (int index = 0; index < numParameters; ++index)
            parameterProperties[(size_t) index] = get ((pluginUri + ":" + parameterTable[(size_t) index].name).c_str());
    }

    bool mapped() const { return atomSequence != 0; }

    LV2_URID atomBlank = 0, atomDouble = 0, atomFloat = 0, atomInt = 0, atomLong = 0, atomObject = 0,
             atomSequence = 0, atomString = 0, atomUrid = 0, maxBlockLength = 0, nominalBlockLength = 0,
             midiEvent = 0, patchSet = 0, patchProperty = 0, patchValue = 0, timePosition = 0,
             timeBeatsPerMinute = 0, timeBeatsPerBar = 0, timeBeatUnit = 0, timeSpeed = 0, uiScaleFactor = 0,
             state = 0;
    // The parameters as the patch properties of earlier sessions.
    std::array<LV2_URID, numParameters> parameterProperties {};
};

std::optional<double> numberIn (const LV2_Atom* atom, const Urids& urids)
{
    if (atom == nullptr || atom->type == 0)
        return {};
    const void* body = LV2_ATOM_BODY_CONST (atom);
    if (atom->type == urids.atomFloat && atom->size >= sizeof (float))
        return *static_cast<const float*> (body);
    if (atom->type == urids.atomDouble && atom->size >= sizeof (double))
        return *static_cast<const double*> (body);
    if (atom->type == urids.atomInt && atom->size >= sizeof (int32_t))
        return *static_cast<const int32_t*> (body);
    if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))
        return (double) *static_cast<const int64_t*> (body);
    return {};
}

std::optional<double> optionNumber (const LV2_Options_Option* options, LV2_URID key, const Urids& urids)
{
    if (options == nullptr || key == 0)
        return {};
    for (auto* option = options; option->key != 0; ++option)
    {
        if (option->key != key || option->value == nullptr)
            continue;
        if (option->type == urids.atomFloat && option->size >= sizeof (float))
            return *static_cast<const float*> (option->value);
        if (option->type == urids.atomDouble && option->size >= sizeof (double))
            return *static_cast<const double*> (option->value);
        if (option->type == urids.atomInt && option->size >= sizeof (int32_t))
            return *static_cast<const int32_t*> (option->value);
        if (option->type == urids.atomLong && option->size >= sizeof (int64_t))
            return (double) *static_cast<const int64_t*> (option->value);
    }
    return {};
}

//==============================================================================
// The host's transport as its last time:Position said (hosts send one when
// something changes, so it is kept between blocks).
class PositionPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! known)
            return {};
        return info;
    }

    void read (const LV2_Atom_Object& position, const Urids& urids)
    {
        const LV2_Atom *bpm = nullptr, *beatsPerBar = nullptr, *beatUnit = nullptr, *speed = nullptr;
        lv2_atom_object_get (&position, urids.timeBeatsPerMinute, &bpm, urids.timeBeatsPerBar, &beatsPerBar,
                             urids.timeBeatUnit, &beatUnit, urids.timeSpeed, &speed, 0);
        if (const auto value = numberIn (bpm, urids))
            info.setBpm (*value);
        if (const auto value = numberIn (beatsPerBar, urids))
            numerator = (int) *value;
        if (const auto value = numberIn (beatUnit, urids))
        {
            denominator = (int) *value;
            info.setTimeSignature (TimeSignature { numerator, denominator });
        }
        if (const auto value = numberIn (speed, urids))
            info.setIsPlaying (*value != 0.0);
        known = true;
    }

private:
    PositionInfo info;
    int numerator = 4, denominator = 4;
    bool known = false;
};

//==============================================================================
// The parameters' control ports. A port's value applies when the host changes
// it, that is when it holds something other than it held when last looked at.
// Before the first run a port counts as holding its default: a value given
// before the first run applies, a port left at its default changes nothing.
// A state restore looks at every port as it stands then, so the restored state
// decides and only what the host writes afterwards applies; a port the host
// has not connected counts as at its default (a session saved when the
// parameters were not ports leaves them there, and plays as saved).
class ParameterPorts
{
public:
    ParameterPorts()
    {
        for (int index = 0; index < numParameters; ++index)
            lastSeen[(size_t) index].store (parameterTable[(size_t) index].defaultValue, relaxed);
    }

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
            if (! value || isSameSetting (*value, lastSeen[(size_t) index].load (relaxed)))
                continue;
            lastSeen[(size_t) index].store (*value, relaxed);
            apply (index, *value);
        }
    }

    void stateWasRestored()
    {
        for (int index = 0; index < numParameters; ++index)
            lastSeen[(size_t) index].store (heldByHost (index).value_or (parameterTable[(size_t) index].defaultValue),
                                            relaxed);
    }

private:
    // Hosts save a port's value as text and write it back after restoring the
    // state saved beside it, rounded otherwise than the state rounds its own
    // (six significant digits): values within a millionth of the range are
    // one setting, and the state's decides.
    static bool isSameSetting (float a, float b) { return std::abs (a - b) <= 1.0e-6f; }

    // What the host holds on a port, within the parameter's range; nothing for
    // an unconnected port or a value that is no number.
    std::optional<float> heldByHost (int index) const
    {
        const float* data = ports[(size_t) index];
        if (data == nullptr)
            return {};
        const float value = *data;
        if (! std::isfinite (value))
            return {};
        return std::clamp (value, 0.0f, 1.0f);
    }

    std::array<const float*, numParameters> ports {};
    std::array<std::atomic<float>, numParameters> lastSeen;
};

//==============================================================================
// What a change made inside the plug-in owes the host, per parameter; set on
// whichever thread made it, taken by the editor, which tells the host.
struct PendingChange
{
    std::atomic<bool> gestureBegin { false }, value { false }, gestureEnd { false };
};

class Lv2Instance final : private juce::AudioProcessorListener
{
public:
    Lv2Instance (double sampleRate, const LV2_Feature* const* features)
        : urids (featureData<const LV2_URID_Map*> (features, LV2_URID__map))
    {
        const auto* options = featureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
        const auto maxBlock = optionNumber (options, urids.maxBlockLength, urids);
        const auto nominalBlock = optionNumber (options, urids.nominalBlockLength, urids);
        blockSizeHint = (int) std::clamp (maxBlock.value_or (nominalBlock.value_or (defaultBlockSizeHint)), 1.0, 1048576.0);
        rate = sampleRate;

        processor.reset (static_cast<VelmorAudioProcessor*> (
            juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2).release()));
        if (processor == nullptr)
            return;
        processor->setPlayHead (&playHead);
        processor->addListener (this);
        processor->setRateAndBufferSizeDetails (rate, blockSizeHint);
        processor->prepareToPlay (rate, blockSizeHint);
        midi.ensureSize (midiBytesReserved);
    }

    ~Lv2Instance() override
    {
        if (processor != nullptr)
            processor->removeListener (this);
    }

    bool valid() const { return processor != nullptr; }
    VelmorAudioProcessor& getProcessor() { return *processor; }
    std::array<PendingChange, numParameters>& pendingChanges() { return pending; }

    //==============================================================================
    void connect (uint32_t index, void* data)
    {
        const int i = (int) index;
        if (i >= port::audioIn && i < port::audioIn + 2)
            audioIn[(size_t) (i - port::audioIn)] = static_cast<const float*> (data);
        else if (i >= port::audioOut && i < port::audioOut + 2)
            audioOut[(size_t) (i - port::audioOut)] = static_cast<float*> (data);
        else if (i == port::control)
            control = static_cast<const LV2_Atom_Sequence*> (data);
        else if (i == port::notify)
            notify = static_cast<LV2_Atom_Sequence*> (data);
        else if (i == port::latency)
            latency = static_cast<float*> (data);
        else if (i == port::freeWheeling)
            freeWheeling = static_cast<const float*> (data);
        else if (i == port::enabled)
            enabled = static_cast<const float*> (data);
        else if (i >= port::firstParameter && i < port::count)
            parameterPorts.connect (i - port::firstParameter, static_cast<const float*> (data));
    }

    void activate() { processor->prepareToPlay (rate, blockSizeHint); }
    void deactivate() { processor->releaseResources(); }

    //==============================================================================
    void run (uint32_t numFrames)
    {
        clearNotifyPort();
        if (latency != nullptr)
            *latency = (float) processor->getLatencySamples();
        followFreeWheeling();

        parameterPorts.takeHostWrites ([this] (int index, float value) { processor->setParameter (index, value); });
        bypassed = enabled != nullptr && ! (*enabled > 0.0f);

        const int frames = (int) numFrames;
        cursor = 0;
        if (control != nullptr && urids.mapped() && control->atom.type == urids.atomSequence)
        {
            LV2_ATOM_SEQUENCE_FOREACH (control, event)
            {
                const int at = (int) std::clamp<int64_t> (event->time.frames, cursor, frames);
                if (at > cursor)
                {
                    processFrames (cursor, at);
                    cursor = at;
                }
                takeEvent (event->body);
            }
        }
        processFrames (cursor, frames);
        if (! midi.isEmpty())
            processSlice (frames, 0);  // events at the block's end apply after it
    }

    //==============================================================================
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle)
    {
        if (urids.state == 0 || urids.atomString == 0)
            return LV2_STATE_ERR_NO_FEATURE;

        // What the host wrote to a port before saving holds even if no run()
        // has taken it yet.
        parameterPorts.takeHostWrites ([this] (int index, float value) { processor->setParameter (index, value); });

        juce::MemoryBlock block;
        processor->getStateInformation (block);
        const auto text = block.toBase64Encoding();
        return store (handle, urids.state, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }

    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
    {
        if (urids.state == 0)
            return LV2_STATE_ERR_NO_FEATURE;

        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const auto* data = static_cast<const char*> (retrieve (handle, urids.state, &size, &type, &flags));
        if (data == nullptr)
            return LV2_STATE_ERR_NO_PROPERTY;
        if (type != urids.atomString)
            return LV2_STATE_ERR_BAD_TYPE;

        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (juce::String::fromUTF8 (data, (int) strnlen (data, size))))
            return LV2_STATE_ERR_UNKNOWN;
        if (! state::read (block.getData(), block.getSize()))
            return LV2_STATE_ERR_UNKNOWN;

        processor->setStateInformation (block.getData(), (int) block.getSize());
        parameterPorts.stateWasRestored();
        return LV2_STATE_SUCCESS;
    }

private:
    static constexpr int defaultBlockSizeHint = 4096;
    static constexpr int midiBytesReserved = 8192;
    static constexpr int scratchFrames = 4096;

    //==============================================================================
    // Changes made inside the plug-in, on any thread: the host's own go
    // through setParameter, which tells no listener.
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
        if (isParameterIndex (index))
            (pending[(size_t) index].*what).store (true, relaxed);
    }

    //==============================================================================
    void clearNotifyPort()
    {
        if (notify == nullptr || ! urids.mapped() || notify->atom.size < sizeof (LV2_Atom_Sequence_Body))
            return;
        notify->atom.type = urids.atomSequence;
        notify->atom.size = sizeof (LV2_Atom_Sequence_Body);
        notify->body.unit = 0;
        notify->body.pad = 0;
    }

    void followFreeWheeling()
    {
        const bool offline = freeWheeling != nullptr && *freeWheeling > 0.0f;
        if (offline != processor->isNonRealtime())
            processor->setNonRealtime (offline);
    }

    void takeEvent (const LV2_Atom& body)
    {
        if (body.type == urids.midiEvent)
        {
            // Channel messages only: the processor reads control changes, and
            // longer messages would outgrow the buffer reserved for them.
            if (body.size >= 1 && body.size <= 3)
            {
                if (midi.data.size() + (int) (sizeof (int32_t) + sizeof (uint16_t) + body.size) > midiBytesReserved)
                    processSlice (cursor, 0);
                midi.addEvent (LV2_ATOM_BODY_CONST (&body), (int) body.size, 0);
            }
            return;
        }

        if (body.type != urids.atomObject && body.type != urids.atomBlank)
            return;
        const auto& object = reinterpret_cast<const LV2_Atom_Object&> (body);
        if (object.body.otype == urids.timePosition)
            playHead.read (object, urids);
        else if (object.body.otype == urids.patchSet)
            takePatchSet (object);
    }

    // A parameter set as a patch property, as sessions saved before the
    // parameters were ports send them: a host's own change.
    void takePatchSet (const LV2_Atom_Object& object)
    {
        const LV2_Atom *property = nullptr, *value = nullptr;
        lv2_atom_object_get (&object, urids.patchProperty, &property, urids.patchValue, &value, 0);
        if (property == nullptr || property->type != urids.atomUrid)
            return;
        const auto key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
        const auto number = numberIn (value, urids);
        if (! number || ! std::isfinite (*number))
            return;
        for (int index = 0; index < numParameters; ++index)
            if (urids.parameterProperties[(size_t) index] == key)
                processor->setParameter (index, (float) std::clamp (*number, 0.0, 1.0));
    }

    //==============================================================================
    // Frames [start, end) of the host's block, in slices no longer than the
    // scratch buffers where an output is not connected.
    void processFrames (int start, int end)
    {
        const bool needsScratch = audioOut[0] == nullptr || audioOut[1] == nullptr;
        const int longest = needsScratch ? scratchFrames : end - start;
        do
        {
            const int length = std::min (longest, end - start);
            processSlice (start, length);
            start += length;
        } while (start < end);
    }

    void processSlice (int start, int length)
    {
        routeAudio (start, length);
        if (bypassed)
            processor->processBlockBypassed (audio, midi);
        else
            processor->processBlock (audio, midi);
        midi.clear();
    }

    // The host's input is copied to the output (unless it is already there)
    // and the processor works on the output in place, as in every format. An
    // unconnected input is silence; an unconnected output is scratch.
    void routeAudio (int start, int length)
    {
        float* out[2];
        const float* in[2];
        for (size_t c = 0; c < 2; ++c)
        {
            out[c] = audioOut[c] != nullptr ? audioOut[c] + start : scratch[c].data();
            in[c] = audioIn[c] != nullptr ? audioIn[c] + start : nullptr;
        }

        const auto bytes = sizeof (float) * (size_t) length;
        const auto copy = [&] (size_t c) {
            if (in[c] == nullptr)
                std::memset (out[c], 0, bytes);
            else if (in[c] != out[c])
                std::memmove (out[c], in[c], bytes);
        };

        // Hosts may hand one buffer to several ports: an input that is the
        // other channel's output is read before that output is written.
        if (in[0] != nullptr && in[0] == out[1] && in[1] == out[0] && in[0] != in[1])
            std::swap_ranges (out[0], out[0] + length, out[1]);
        else if (in[1] != nullptr && in[1] == out[0])
            copy (1), copy (0);
        else
            copy (0), copy (1);

        audio.setDataToReferTo (out, 2, length);
    }

    //==============================================================================
    const Urids urids;
    double rate = 44100.0;
    int blockSizeHint = defaultBlockSizeHint;

    std::unique_ptr<VelmorAudioProcessor> processor;
    PositionPlayHead playHead;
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
    std::array<PendingChange, numParameters> pending;
};

//==============================================================================
// How many device pixels the host's toolkit gives each of its own: a GTK 3
// host (jalv.gtk3, through suil) counts an embedded window's size in its
// units, so on a desktop scaled by 2 it makes room for twice the size the
// window has, and then shrinks the window to half of that room.
int hostToolkitScale()
{
    int scale = 1;
    if (auto* gdk = dlopen ("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD))
    {
        using GetDisplay = void* (*) ();
        using GetMonitor = void* (*) (void*, int);
        using GetScale = int (*) (void*);
        auto* getDisplay = reinterpret_cast<GetDisplay> (dlsym (gdk, "gdk_display_get_default"));
        auto* getMonitor = reinterpret_cast<GetMonitor> (dlsym (gdk, "gdk_display_get_monitor"));
        auto* getScale = reinterpret_cast<GetScale> (dlsym (gdk, "gdk_monitor_get_scale_factor"));
        if (getDisplay != nullptr && getMonitor != nullptr && getScale != nullptr)
            if (auto* display = getDisplay())
                if (auto* monitor = getMonitor (display, 0))
                    scale = std::max (1, getScale (monitor));
        dlclose (gdk);
    }
    return scale;
}

// While one lives, X errors on the framework's connection are ignored: a host
// may destroy the window it gave before it lets the editor go, and the
// editor's own windows are gone with it.
class IgnoredXErrors
{
public:
    IgnoredXErrors() : previous (juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; })) {}

    ~IgnoredXErrors()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
        x11->xSetErrorHandler (previous);
    }

private:
    XErrorHandler previous;
};

// A plain X window of ours between the host's window and the editor's. Its
// size hints say the editor's size in the host toolkit's units, which the
// host reads as the room to make, and it keeps the editor's size in device
// pixels when the host resizes it to that room counted in its own units.
class FrameWindow
{
public:
    FrameWindow (::Window parent, juce::Point<int> sizeIn) : size (sizeIn)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSetWindowAttributes attributes {};
        attributes.background_pixel = 0;
        window = x11->xCreateWindow (display(), parent, 0, 0, (unsigned) size.x, (unsigned) size.y, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWBackPixel, &attributes);
        publishSize (hostToolkitScale());
        x11->xMapWindow (display(), window);
    }

    ~FrameWindow()
    {
        const IgnoredXErrors ignored;
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xDestroyWindow (display(), window);
    }

    ::Window handle() const { return window; }

    // The editor's size in device pixels; what the host should make room for.
    void setSize (juce::Point<int> newSize, const LV2UI_Resize* resize)
    {
        size = newSize;
        const int toolkitScale = hostToolkitScale();
        publishSize (toolkitScale);
        keepSize();
        if (resize != nullptr && resize->ui_resize != nullptr)
            resize->ui_resize (resize->handle, size.x / toolkitScale, size.y / toolkitScale);
    }

    // Undoes a resize of the host's.
    void keepSize()
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        auto* x11 = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        x11->xGetGeometry (display(), window, &root, &x, &y, &width, &height, &border, &depth);
        if ((int) width != size.x || (int) height != size.y)
            x11->xResizeWindow (display(), window, (unsigned) size.x, (unsigned) size.y);
    }

private:
    static ::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    void publishSize (int toolkitScale)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        if (auto* hints = x11->xAllocSizeHints())
        {
            hints->flags = PBaseSize | PMinSize | PMaxSize;
            hints->base_width = hints->min_width = hints->max_width = size.x / toolkitScale;
            hints->base_height = hints->min_height = hints->max_height = size.y / toolkitScale;
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            x11->xSetWMNormalHints (display(), window, hints);
            x11->xFree (hints);
        }
    }

    ::Window window = 0;
    juce::Point<int> size;
};

// The editor in the host's window, at a fixed size for its scale: 620 x 305
// times the scale, in device pixels, whatever the host's toolkit counts in.
class Lv2Editor final : public juce::Component
{
public:
    Lv2Editor (Lv2Instance& instanceIn, void* parentWindow, LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn,
               const LV2UI_Resize* resizeIn, const LV2UI_Touch* touchIn, std::optional<float> hostScale)
        : instance (instanceIn), write (writeIn), controller (controllerIn), resize (resizeIn), touch (touchIn)
    {
        editor.reset (instance.getProcessor().createEditorIfNeeded());
        if (editor == nullptr)
            return;
        setOpaque (true);
        addAndMakeVisible (*editor);
        scale = hostScale.value_or (desktop::scale());
        fitEditor();
        // A host whose toolkit counts in units of several device pixels gets
        // the editor inside a frame window that speaks its units.
        if (hostToolkitScale() > 1)
            frame = std::make_unique<FrameWindow> ((::Window) (juce::pointer_sized_uint) parentWindow,
                                                   juce::Point<int> { getWidth(), getHeight() });
        addToDesktop (0, frame != nullptr ? (void*) (juce::pointer_sized_uint) frame->handle() : parentWindow);
        setVisible (true);
        tellHostTheSize();
    }

    ~Lv2Editor() override
    {
        const IgnoredXErrors ignored;
        if (editor != nullptr)
            instance.getProcessor().editorBeingDeleted (editor.get());
        editor.reset();
        removeFromDesktop();
        frame.reset();
    }

    bool valid() const { return editor != nullptr; }

    // The window the host embeds.
    void* windowHandle() const { return frame != nullptr ? (void*) (juce::pointer_sized_uint) frame->handle() : getWindowHandle(); }

    void setScale (float newScale)
    {
        if (! std::isfinite (newScale) || newScale <= 0.0f)
            return;
        scale = newScale;
        fitEditor();
        tellHostTheSize();
    }

    float getScale() const { return scale; }

    void idle()
    {
        if (frame != nullptr)
            frame->keepSize();
        tellHostOfChanges();
    }

    // What the host says its ports hold.
    void portEvent (uint32_t portIndex, uint32_t bytes, uint32_t format, const void* buffer)
    {
        const auto index = (int) portIndex - port::firstParameter;
        if (format == 0 && bytes == sizeof (float) && buffer != nullptr && isParameterIndex (index))
            hostValues[(size_t) index] = *static_cast<const float*> (buffer);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    void fitEditor()
    {
        editor->setScaleFactor (scale);
        editor->setTopLeftPosition (0, 0);
        setSize (editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight());
    }

    void tellHostTheSize()
    {
        if (frame != nullptr)
            frame->setSize ({ getWidth(), getHeight() }, resize);
        else if (resize != nullptr && resize->ui_resize != nullptr)
            resize->ui_resize (resize->handle, getWidth(), getHeight());
    }

    // Changes made inside the plug-in go to the host's ports, each inside its
    // gesture where the host follows touches. A value the host's port already
    // holds is not written again (a "Mode" change re-announces "DelayTime"
    // unchanged), so a write of the host's own that has not reached the
    // plug-in yet is never overwritten by it.
    void tellHostOfChanges()
    {
        auto& pending = instance.pendingChanges();
        for (int index = 0; index < numParameters; ++index)
        {
            auto& change = pending[(size_t) index];
            const auto portIndex = (uint32_t) (port::firstParameter + index);
            if (change.gestureBegin.exchange (false, relaxed) && touch != nullptr)
                touch->touch (touch->handle, portIndex, true);
            if (change.value.exchange (false, relaxed))
            {
                const float value = instance.getProcessor().getParameter (index);
                if (value != hostValues[(size_t) index])
                {
                    hostValues[(size_t) index] = value;
                    write (controller, portIndex, sizeof (float), 0, &value);
                }
            }
            if (change.gestureEnd.exchange (false, relaxed) && touch != nullptr)
                touch->touch (touch->handle, portIndex, false);
        }
    }

    Lv2Instance& instance;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resize;
    const LV2UI_Touch* touch;
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    float scale = 1.0f;
    std::array<float, numParameters> hostValues = [] {
        std::array<float, numParameters> unknown;
        unknown.fill (std::numeric_limits<float>::quiet_NaN());
        return unknown;
    }();
};

// One LV2 UI instance. The framework's messages (timers, repaints, input)
// run on the host's UI thread, dispatched at each of the host's idle calls;
// the loop outlives the editor's window.
struct Lv2Ui
{
    explicit Lv2Ui (const LV2_URID_Map* map) : urids (map) {}

    void idle()
    {
        eventLoop->processPendingEvents();
        editor->idle();
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> eventLoop;
    const Urids urids;
    std::unique_ptr<Lv2Editor> editor;
    float reportedScale = 1.0f;  // what the options interface last answered
};

std::optional<float> scaleFactorOption (const LV2_Options_Option* options, const Urids& urids)
{
    if (const auto value = optionNumber (options, urids.uiScaleFactor, urids))
        return (float) *value;
    return {};
}

//==============================================================================
struct PluginHandle
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<Lv2Instance> instance;
};

Lv2Instance& instanceOf (LV2_Handle handle) { return *static_cast<PluginHandle*> (handle)->instance; }

const LV2_State_Interface stateInterface {
    [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*) {
        return store != nullptr ? instanceOf (handle).save (store, stateHandle) : LV2_STATE_ERR_UNKNOWN;
    },
    [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, uint32_t,
        const LV2_Feature* const*) {
        return retrieve != nullptr ? instanceOf (handle).restore (retrieve, stateHandle) : LV2_STATE_ERR_UNKNOWN;
    },
};

const LV2_Descriptor pluginDescriptor {
    pluginUri.c_str(),
    [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
        if (! std::isfinite (rate) || rate <= 0.0)
            return nullptr;
        auto handle = std::make_unique<PluginHandle>();
        handle->instance = std::make_unique<Lv2Instance> (rate, features);
        return handle->instance->valid() ? handle.release() : nullptr;
    },
    [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connect (port, data); },
    [] (LV2_Handle handle) { instanceOf (handle).activate(); },
    [] (LV2_Handle handle, uint32_t frames) { instanceOf (handle).run (frames); },
    [] (LV2_Handle handle) { instanceOf (handle).deactivate(); },
    [] (LV2_Handle handle) { delete static_cast<PluginHandle*> (handle); },
    [] (const char* uri) -> const void* {
        return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
    },
};

//==============================================================================
Lv2Ui& uiOf (LV2UI_Handle handle) { return *static_cast<Lv2Ui*> (handle); }

const LV2UI_Idle_Interface idleInterface {
    [] (LV2UI_Handle handle) -> int {
        uiOf (handle).idle();
        return 0;
    },
};

const LV2_Options_Interface uiOptionsInterface {
    [] (LV2_Handle handle, LV2_Options_Option* options) -> uint32_t {
        auto& ui = uiOf (handle);
        uint32_t status = LV2_OPTIONS_SUCCESS;
        for (auto* option = options; option != nullptr && option->key != 0; ++option)
        {
            if (option->key != ui.urids.uiScaleFactor || ui.urids.atomFloat == 0)
            {
                status |= LV2_OPTIONS_ERR_BAD_KEY;
                continue;
            }
            ui.reportedScale = ui.editor->getScale();
            option->size = sizeof (float);
            option->type = ui.urids.atomFloat;
            option->value = &ui.reportedScale;
        }
        return status;
    },
    [] (LV2_Handle handle, const LV2_Options_Option* options) -> uint32_t {
        auto& ui = uiOf (handle);
        if (const auto scale = scaleFactorOption (options, ui.urids))
            ui.editor->setScale (*scale);
        return LV2_OPTIONS_SUCCESS;
    },
};

const LV2UI_Descriptor uiDescriptor {
    uiUri.c_str(),
    [] (const LV2UI_Descriptor*, const char* uri, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
        LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
        auto* plugin = featureData<PluginHandle*> (features, LV2_INSTANCE_ACCESS_URI);
        auto* parent = featureData<void*> (features, LV2_UI__parent);
        if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr || uri == nullptr
            || pluginUri != uri)
            return nullptr;

        auto ui = std::make_unique<Lv2Ui> (featureData<const LV2_URID_Map*> (features, LV2_URID__map));
        const auto scale = scaleFactorOption (featureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options), ui->urids);
        ui->editor = std::make_unique<Lv2Editor> (*plugin->instance, parent, write, controller,
                                                  featureData<const LV2UI_Resize*> (features, LV2_UI__resize),
                                                  featureData<const LV2UI_Touch*> (features, LV2_UI__touch), scale);
        if (! ui->editor->valid())
            return nullptr;
        *widget = ui->editor->windowHandle();
        return ui.release();
    },
    [] (LV2UI_Handle handle) { delete static_cast<Lv2Ui*> (handle); },
    // The editor follows the processor itself; the host's port events say
    // what the host holds.
    [] (LV2UI_Handle handle, uint32_t portIndex, uint32_t size, uint32_t format, const void* buffer) {
        uiOf (handle).editor->portEvent (portIndex, size, format, buffer);
    },
    [] (const char* uri) -> const void* {
        if (uri == nullptr)
            return nullptr;
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
            return &uiOptionsInterface;
        return nullptr;
    },
};
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &pluginDescriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &uiDescriptor : nullptr;
}
