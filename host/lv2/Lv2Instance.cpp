/*
 * Carries the host's LV2 calls to the plug-in's processor. The constructor reads the block-length
 * options, makes the processor and prepares it; connect() stores the host's port pointers, which
 * run() reads on every block. run() empties the notify port, applies parameter port writes, then
 * walks the control atom sequence and splits the block into slices at each event's frame, so MIDI
 * and transport take effect where they fall. Each slice is routed into the output buffers and
 * processed in place. save() and restore() move the processor's state block as one base-64 string,
 * and restore() then resets the ports' last-seen values.
 */
#include "host/lv2/Lv2Instance.h"

#include "host/common/EventSlices.h"
#include "state/StateDocument.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace selvane::lv2
{
namespace
{
// Each lastSeen entry is loaded and stored on its own, with nothing else ordered against it, so
// relaxed ordering is enough.
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

//==============================================================================
ParameterPorts::ParameterPorts()
{
    // Seeds every lastSeen from the parameter table, so the first takeHostWrites compares each
    // port's reading against its default.
    for (int index = 0; index < numParameters; ++index)
        lastSeen[(size_t) index].store (parameterTable[(size_t) index].defaultValue, relaxed);
}

void ParameterPorts::stateWasRestored()
{
    // An unconnected port or a non-finite reading falls back to the default, so the baseline
    // always holds a number.
    for (int index = 0; index < numParameters; ++index)
        lastSeen[(size_t) index].store (heldByHost (index).value_or (parameterTable[(size_t) index].defaultValue), relaxed);
}

// What the host holds on a port, within the parameter's range; nothing for an
// unconnected port or a value that is no number.
std::optional<float> ParameterPorts::heldByHost (int index) const
{
    const float* data = ports[(size_t) index];
    if (data == nullptr)
        return {};
    const float value = *data;
    // Non-finite values are rejected before clamping, because std::clamp would pass a NaN through
    // unchanged.
    if (! std::isfinite (value))
        return {};
    // Example: a host writing 1.3 yields 1.0, and -0.2 yields 0.0.
    return std::clamp (value, 0.0f, 1.0f);
}

//==============================================================================
Lv2Instance::Lv2Instance (double sampleRate, const LV2_Feature* const* features)
    : urids (featureData<const LV2_URID_Map*> (features, LV2_URID__map))
{
    const auto* options = featureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
    const auto maxBlock = optionNumber (options, urids.maxBlockLength, urids);
    const auto nominalBlock = optionNumber (options, urids.nominalBlockLength, urids);
    // maxBlockLength is preferred to nominalBlockLength, and 4096 is used when neither is offered;
    // the result stays within 1 to 1048576 frames. Example: a host offering only
    // nominalBlockLength 512 gives a hint of 512.
    blockSizeHint = (int) std::clamp (maxBlock.value_or (nominalBlock.value_or (defaultBlockSizeHint)), 1.0, 1048576.0);
    rate = sampleRate;

    // The framework's factory returns a plain AudioProcessor, which is cast to the plug-in's type.
    // When it is null the constructor stops here with nothing prepared, and the caller must check
    // valid(), because every other method dereferences processor.
    processor.reset (static_cast<VelmorAudioProcessor*> (
        juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2).release()));
    if (processor == nullptr)
        return;
    // The processor reads transport from playHead, which takePosition() updates from the host's
    // events.
    processor->setPlayHead (&playHead);
    // pending is built on the processor, so it can only exist once the processor does.
    pending = std::make_unique<client::PendingChanges> (*processor);
    processor->setRateAndBufferSizeDetails (rate, blockSizeHint);
    // activate() later repeats this prepareToPlay with the same rate and hint.
    processor->prepareToPlay (rate, blockSizeHint);
    // Reserving the MIDI storage now lets takeEvent() fill it up to midiBytesReserved without
    // growing it during run().
    midi.ensureSize (midiBytesReserved);
}

// pending refers to the processor, so it is released here in the body, before any member, the
// processor included, is destroyed.
Lv2Instance::~Lv2Instance() { pending.reset(); }

void Lv2Instance::connect (uint32_t index, void* data)
{
    // Indices outside every known range are ignored. Parameter ports map from firstParameter
    // onward; for example, index 10 is parameter 1.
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

// Both calls assume valid(); activate() prepares again with the constructor's rate and block-size
// hint.
void Lv2Instance::activate() { processor->prepareToPlay (rate, blockSizeHint); }
void Lv2Instance::deactivate() { processor->releaseResources(); }

//==============================================================================
void Lv2Instance::run (uint32_t numFrames)
{
    // The notify sequence is reset to empty on every block; nothing else in this file writes
    // events to it.
    clearNotifyPort();
    if (latency != nullptr)
        *latency = (float) processor->getLatencySamples();
    followFreeWheeling();

    // Port writes are applied once, before any event, so a patch:Set later in the same block
    // overrides a port's value.
    parameterPorts.takeHostWrites ([this] (int index, float value) { processor->setParameterFromHost (index, value); });
    // A value of 0 or less, or a NaN, bypasses the plug-in; an unconnected enabled port leaves it
    // running.
    bypassed = enabled != nullptr && ! (*enabled > 0.0f);

    const int frames = (int) numFrames;
    // Without mapped URIDs or a sequence on the control port, event stays null and the block is
    // processed with no events.
    const bool hasEvents = control != nullptr && urids.mapped() && control->atom.type == urids.atomSequence;
    const LV2_Atom_Event* event = hasEvents ? lv2_atom_sequence_begin (&control->body) : nullptr;
    const auto atEnd = [&] { return event == nullptr || lv2_atom_sequence_is_end (&control->body, control->atom.size, event); };

    // Where an output is not connected, it is scratch, and slices are no longer than that.
    const bool needsScratch = audioOut[0] == nullptr || audioOut[1] == nullptr;
    // cursor follows the end of the last processed slice, so a MIDI flush in takeEvent() lands at
    // the right frame.
    cursor = 0;
    // The callbacks give the next event's frame (nothing once the sequence is done), take that
    // event and process a span. The slice limit is scratchFrames when an output is scratch,
    // otherwise unlimited. Event times are clamped to the block: in a 512-frame block an event at
    // frame 600 is taken at 512.
    client::processBetweenEvents (
        frames, needsScratch ? scratchFrames : INT_MAX, midi,
        [&]() -> std::optional<int> {
            if (atEnd())
                return {};
            return (int) std::clamp<int64_t> (event->time.frames, 0, frames);
        },
        [&] {
            takeEvent (event->body);
            event = lv2_atom_sequence_next (event);
        },
        [&] (int start, int length) {
            processSlice (start, length);
            cursor = start + length;
        });
}

void Lv2Instance::clearNotifyPort()
{
    // The host's atom.size on entry is the capacity it offers; nothing is written unless that
    // capacity fits at least an empty sequence body.
    if (notify == nullptr || ! urids.mapped() || notify->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;
    notify->atom.type = urids.atomSequence;
    // A size of just the body header means no events, and unit 0 means frame timestamps.
    notify->atom.size = sizeof (LV2_Atom_Sequence_Body);
    notify->body.unit = 0;
    notify->body.pad = 0;
}

void Lv2Instance::followFreeWheeling()
{
    const bool offline = freeWheeling != nullptr && *freeWheeling > 0.0f;
    // setNonRealtime is called only when the mode actually changes, not on every block.
    if (offline != processor->isNonRealtime())
        processor->setNonRealtime (offline);
}

void Lv2Instance::takeEvent (const LV2_Atom& body)
{
    if (body.type == urids.midiEvent)
    {
        // Channel messages only: the processor reads control changes, and
        // longer messages would outgrow the buffer reserved for them, which a
        // flood of them empties into a slice of no frames first.
        if (body.size >= 1 && body.size <= 3)
        {
            // The code counts each event as an int32 time, a uint16 size and its bytes; a 3-byte
            // control change therefore takes 9 bytes. The buffer is flushed before an addition
            // would pass midiBytesReserved.
            if (midi.data.size() + (int) (sizeof (int32_t) + sizeof (uint16_t) + body.size) > midiBytesReserved)
            {
                // A zero-length slice at cursor delivers the gathered events at the current frame
                // without consuming any audio.
                processSlice (cursor, 0);
                midi.clear();
            }
            // Time 0 is relative to the slice that will carry the event.
            midi.addEvent (LV2_ATOM_BODY_CONST (&body), (int) body.size, 0);
        }
        return;
    }

    // Blank objects are accepted as well as ordinary objects; any other atom type is dropped.
    if (body.type != urids.atomObject && body.type != urids.atomBlank)
        return;
    const auto& object = reinterpret_cast<const LV2_Atom_Object&> (body);
    if (object.body.otype == urids.timePosition)
        takePosition (object);
    else if (object.body.otype == urids.patchSet)
        takePatchSet (object);
}

// The host's transport as its time:Position events say (hosts send one when
// something changes, so what they said is kept between blocks).
void Lv2Instance::takePosition (const LV2_Atom_Object& object)
{
    const LV2_Atom *bpm = nullptr, *barBeats = nullptr, *beatUnit = nullptr, *speed = nullptr;
    lv2_atom_object_get (&object, urids.timeBeatsPerMinute, &bpm, urids.timeBeatsPerBar, &barBeats, urids.timeBeatUnit,
                         &beatUnit, urids.timeSpeed, &speed, 0);
    // Only the keys the event carries are updated; the rest keep what earlier events set in
    // position.
    if (const auto value = numberIn (bpm, urids))
        position.setBpm (*value);
    if (const auto value = numberIn (barBeats, urids))
        beatsPerBar = (int) *value;
    if (const auto value = numberIn (beatUnit, urids))
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature { beatsPerBar, (int) *value });
    // Any nonzero speed, negative included, counts as playing.
    if (const auto value = numberIn (speed, urids))
        position.setIsPlaying (*value != 0.0);
    playHead.set (position);
}

// A parameter set as a patch property, as sessions saved before the
// parameters were ports send them: a host's own change.
void Lv2Instance::takePatchSet (const LV2_Atom_Object& object)
{
    const LV2_Atom *property = nullptr, *value = nullptr;
    lv2_atom_object_get (&object, urids.patchProperty, &property, urids.patchValue, &value, 0);
    // The property must be a URID atom, because it is compared with the parameters' property
    // URIDs.
    if (property == nullptr || property->type != urids.atomUrid)
        return;
    const auto key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
    const auto number = numberIn (value, urids);
    if (! number || ! std::isfinite (*number))
        return;
    // Every parameter whose property matches takes the value clamped to 0..1; the loop does not
    // stop at the first match.
    for (int index = 0; index < numParameters; ++index)
        if (urids.parameterProperties[(size_t) index] == key)
            processor->setParameterFromHost (index, (float) std::clamp (*number, 0.0, 1.0));
}

void Lv2Instance::processSlice (int start, int length)
{
    routeAudio (start, length);
    // routeAudio() runs first so that audio refers to this slice's frames.
    if (bypassed)
        processor->processBlockBypassed (audio, midi);
    else
        processor->processBlock (audio, midi);
}

// The host's input is copied to the output (unless it is already there) and
// the processor works on the output in place, as in every format. An
// unconnected input is silence; an unconnected output is scratch.
void Lv2Instance::routeAudio (int start, int length)
{
    float* out[2];
    const float* in[2];
    for (size_t c = 0; c < 2; ++c)
    {
        // Host buffers are offset by start, but scratch is always used from its first frame, which
        // is why slices are capped at scratchFrames when an output is scratch.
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

    // Hosts may hand one buffer to several ports: an input that is the other
    // channel's output is read before that output is written.
    if (in[0] != nullptr && in[0] == out[1] && in[1] == out[0] && in[0] != in[1])
        std::swap_ranges (out[0], out[0] + length, out[1]);
    else if (in[1] != nullptr && in[1] == out[0])
        copy (1), copy (0);
    else
        copy (0), copy (1);

    // audio only points at the output buffers, so the processor writes straight into the host's
    // ports or into scratch.
    audio.setDataToReferTo (out, 2, length);
}

//==============================================================================
LV2_State_Status Lv2Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    // Saving needs both the state key's URID and the string type's URID.
    if (urids.state == 0 || urids.atomString == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    // What the host wrote to a port before saving holds even if no run() has
    // taken it yet.
    parameterPorts.takeHostWrites ([this] (int index, float value) { processor->setParameterFromHost (index, value); });

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();
    // The size counts the terminating NUL. The POD and portable flags let the host copy the value
    // and move it between machines.
    return store (handle, urids.state, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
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
    // strnlen bounds the read to the size the host gave, so a value without a NUL is never read
    // past its end.
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (data, (int) strnlen (data, size))))
        return LV2_STATE_ERR_UNKNOWN;
    // A block that does not parse fails the restore before the processor sees it, so the current
    // state stays unchanged.
    if (! state::read (block.getData(), block.getSize()))
        return LV2_STATE_ERR_UNKNOWN;

    processor->setStateInformation (block.getData(), (int) block.getSize());
    // Runs after the processor has taken the block, so host port values from this point on
    // override the restored values only where they differ.
    parameterPorts.stateWasRestored();
    return LV2_STATE_SUCCESS;
}
} // namespace selvane::lv2
