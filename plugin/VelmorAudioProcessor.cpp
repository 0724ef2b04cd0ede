/*
 * Adapts the framework's processor interface to the echo engine: every parameter read or write,
 * whether through the nine Parameter objects registered in the constructor or the index-based
 * calls, lands on the engine, and each change the engine takes raises editorNeedsRefresh. Each
 * audio block first turns MIDI control changes into parameter changes, then hands the engine the
 * host's tempo when synced, then lets the engine work on the buffer in place. Changes that begin
 * inside the plug-in reach the host through hostParameters, raw pointers to objects the framework
 * owns. Settings and learn state are relaxed atomics shared with the editor.
 */
#include "plugin/VelmorAudioProcessor.h"

#include "state/StateText.h"

#include "PluginIdentity.h"

#include <cmath>

using namespace selvane;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

//==============================================================================
// What hosts see of one parameter: a thin view onto the processor's own model.
// Its ID, which LV2 and VST3 hosts store in their projects, is its name.
class VelmorAudioProcessor::Parameter : public juce::AudioProcessorParameterWithID
{
public:
    // The table's name is both the parameter ID (version 1) and its display name, so renaming an
    // entry changes the ID saved in LV2 and VST3 projects.
    Parameter (VelmorAudioProcessor& ownerIn, int indexIn)
        : AudioProcessorParameterWithID (juce::ParameterID { parameterTable[(size_t) indexIn].name, 1 },
                                         parameterTable[(size_t) indexIn].name),
          owner (ownerIn),
          index (indexIn)
    {
    }

    float getValue() const override { return owner.engine.getParameter (index); }
    // Host changes and setValueNotifyingHost both arrive here and go through the processor's
    // setParameter, so a Mode change re-announces the delay time either way.
    void setValue (float newValue) override { owner.setParameter (index, newValue); }
    float getDefaultValue() const override { return parameterTable[(size_t) index].defaultValue; }
    juce::String getName (int maximumLength) const override
    {
        return juce::String (parameterTable[(size_t) index].name).substring (0, maximumLength);
    }
    juce::String getLabel() const override { return {}; }
    juce::String getText (float value, int maximumLength) const override
    {
        const juce::String text (formatParameterValue (value));
        // A maximumLength of 0 or less returns the whole text.
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }
    // The leading number getFloatValue finds is returned as it stands; text that starts with no
    // number gives 0.
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }

private:
    VelmorAudioProcessor& owner;
    const int index;
};

//==============================================================================
VelmorAudioProcessor::VelmorAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Every parameter starts unlearned: -1 matches none of the 0..127 controller numbers that
    // handleControlChange compares against.
    for (auto& entry : settings.midiMap)
        entry.store (-1, relaxed);

    for (int i = 0; i < numParameters; ++i)
    {
        auto parameter = std::make_unique<Parameter> (*this, i);
        // The raw pointer is kept before ownership passes to the framework in addParameter, so
        // hostParameters[i] and the framework's parameter i are the same object.
        hostParameters[(size_t) i] = parameter.get();
        addParameter (parameter.release());
    }
}

VelmorAudioProcessor::~VelmorAudioProcessor() = default;

//==============================================================================
const juce::String VelmorAudioProcessor::getName() const { return "Selvane"; }

// A host that reports no usable rate keeps the one we had.
void VelmorAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The editor is asked to redraw only when the engine's setSampleRate returns true.
    if (engine.setSampleRate (sampleRate))
        editorNeedsRefresh.store (true, relaxed);
}

void VelmorAudioProcessor::releaseResources() {}

bool VelmorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int ins = layouts.getMainInputChannels();
    const int outs = layouts.getMainOutputChannels();
    // A layout is accepted only when its main input and output counts equal one listed pair; for
    // example, 2 in and 2 out pass only if such a pair is listed.
    for (const auto& configuration : selvane::identity::channelConfigurations)
        if (ins == configuration.inputs && outs == configuration.outputs)
            return true;
    return false;
}

// Channels are named by number from 1, so index 0 is "1".
const juce::String VelmorAudioProcessor::getInputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
const juce::String VelmorAudioProcessor::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool VelmorAudioProcessor::isInputChannelStereoPair (int) const { return true; }
bool VelmorAudioProcessor::isOutputChannelStereoPair (int) const { return true; }
bool VelmorAudioProcessor::silenceInProducesSilenceOut() const { return false; }
// No tail is declared, as VST 2.x hosts have always been told (0 means
// "unknown" there). The VST3 and CLAP clients tell their hosts the echo's own
// tail (getEchoTailSamples).
double VelmorAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelmorAudioProcessor::acceptsMidi() const { return true; }
bool VelmorAudioProcessor::producesMidi() const { return false; }

// createEditor lives with the editor (editor/VelmorAudioProcessorEditor.cpp),
// so the engine's code stays free of it.
bool VelmorAudioProcessor::hasEditor() const { return true; }

//==============================================================================
int VelmorAudioProcessor::getNumParameters() { return numParameters; }

const juce::String VelmorAudioProcessor::getParameterName (int index)
{
    // The index check keeps parameterTable from being read out of range; an unknown index gives an
    // empty name.
    return isParameterIndex (index) ? juce::String (parameterTable[(size_t) index].name) : juce::String();
}

float VelmorAudioProcessor::getParameter (int index)
{
    return engine.getParameter (index);
}

const juce::String VelmorAudioProcessor::getParameterText (int index)
{
    return isParameterIndex (index) ? juce::String (formatParameterValue (engine.getParameter (index))) : juce::String();
}

float VelmorAudioProcessor::getParameterDefaultValue (int index)
{
    // An unknown index reports 0 as its default.
    return isParameterIndex (index) ? parameterTable[(size_t) index].defaultValue : 0.0f;
}

void VelmorAudioProcessor::setParameter (int index, float x)
{
    // When the engine's setParameter returns false, the call ends here: the editor is not asked to
    // redraw and nothing is re-announced.
    if (! engine.setParameter (index, x))
        return;

    // For example, the host sets Mode: setParameterNotifyingHost(kDelayTime, ...) makes the
    // framework call Parameter::setValue, which comes back here with kDelayTime; that index is not
    // kMode, so the chain stops after one step.
    editorNeedsRefresh.store (true, relaxed);

    // The delay time means something else in the new mode: the engine has
    // applied it again, and the host, whose view of parameter 0 is unchanged,
    // is told it once more.
    if (index == kMode)
        setParameterNotifyingHost (kDelayTime, engine.getParameter (kDelayTime));
}

void VelmorAudioProcessor::setParameterNotifyingHost (int index, float newValue)
{
    // setValueNotifyingHost applies the value through Parameter::setValue and then tells the
    // host's listeners; an out-of-range index is ignored.
    if (isParameterIndex (index))
        hostParameters[(size_t) index]->setValueNotifyingHost (newValue);
}

void VelmorAudioProcessor::beginParameterChangeGesture (int index)
{
    // Begin and end bracket a drag so the host records it as one gesture; out-of-range indexes are
    // ignored here and in endParameterChangeGesture.
    if (isParameterIndex (index))
        hostParameters[(size_t) index]->beginChangeGesture();
}

void VelmorAudioProcessor::endParameterChangeGesture (int index)
{
    if (isParameterIndex (index))
        hostParameters[(size_t) index]->endChangeGesture();
}

//==============================================================================
float VelmorAudioProcessor::getDelayTimeSeconds() const
{
    return engine.getDelayTimeSeconds();
}

void VelmorAudioProcessor::requestEditorRefresh() { editorNeedsRefresh.store (true, relaxed); }

void VelmorAudioProcessor::unlearnAll()
{
    // Only the mappings are cleared; midiLearnActive and midiLearnTarget keep their values.
    for (auto& entry : settings.midiMap)
        entry.store (-1, relaxed);
}

//==============================================================================
int VelmorAudioProcessor::getNumPrograms() { return 1; }
// A single program, always number 0; selecting or renaming it does nothing.
int VelmorAudioProcessor::getCurrentProgram() { return 0; }
void VelmorAudioProcessor::setCurrentProgram (int) {}
const juce::String VelmorAudioProcessor::getProgramName (int index) { return index == 0 ? "default" : "other"; }
void VelmorAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
selvane::AudioBlock VelmorAudioProcessor::blockOf (juce::AudioBuffer<float>& buffer) const
{
    const int numChannels = buffer.getNumChannels();
    // Input and output counts are clamped to the buffer's channel count so the engine never
    // reaches past it: a 2-channel buffer with 1 input and 2 outputs gives 1 and 2.
    return { buffer.getArrayOfWritePointers(), numChannels, juce::jmin (getTotalNumInputChannels(), numChannels),
             juce::jmin (getTotalNumOutputChannels(), numChannels), buffer.getNumSamples() };
}

// MIDI controllers act before the block's audio, in buffer order.
void VelmorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    handleMidiControllers (midiMessages);
    followHostTempo();
    engine.process (blockOf (buffer));
    // The MIDI buffer is emptied because the plug-in produces no MIDI, so nothing the host sent
    // passes on.
    midiMessages.clear();
}

// A host's bypass: the input passes unchanged and MIDI is not acted on.
void VelmorAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Controllers are dropped unhandled, so mapped parameters and learning stay still while
    // bypassed; the tempo is still followed.
    midiMessages.clear();
    followHostTempo();
    engine.processBypassed (blockOf (buffer));
}

// In sync mode the echo follows the host's tempo and time signature; what the
// play head does not say, the engine fills in.
void VelmorAudioProcessor::followHostTempo()
{
    // Outside sync mode the engine gets no transport call at all.
    if (! engine.isSynced())
        return;

    // Without a play head, a position, a tempo or a time signature, the matching field keeps its
    // default, and followTransport is still called.
    Transport transport;
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;
            if (const auto signature = position->getTimeSignature())
                transport.denominator = (double) signature->denominator;
        }
    }
    engine.followTransport (transport);
}

//==============================================================================
void VelmorAudioProcessor::handleMidiControllers (const juce::MidiBuffer& midiMessages)
{
    for (const auto event : midiMessages)
    {
        // Only complete control changes pass: status 0xBn with two data bytes; notes and all other
        // messages are skipped.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;

        // The low nibble becomes channel 1..16 to match idxMidiChannel: bytes B3 07 64 become
        // channel 4, controller 7, value 100.
        handleControlChange ((event.data[0] & 0x0f) + 1, event.data[1] & 0x7f, event.data[2] & 0x7f);
    }
}

void VelmorAudioProcessor::handleControlChange (int channel, int controller, int value)
{
    const int channelFilter = settings.idxMidiChannel.load (relaxed);
    if (channelFilter != 0 && channelFilter != channel)
        return;

    // Value 127 maps to 1.0 and 64 to about 0.504.
    const float linearValue = (float) value / 127.0f;

    // Every parameter mapped to this controller moves, so one controller may drive several; gain
    // takes its own curve from gainParameterForController instead of the linear value.
    for (int index = 0; index < numParameters; ++index)
        if (settings.midiMap[(size_t) index].load (relaxed) == controller)
            setParameterNotifyingHost (index, index == kGain ? gainParameterForController (value) : linearValue);

    // The mapping loop has already run, so other parameters on this controller have moved too.
    // While learning, each control change reassigns the target and sets it to the linear value,
    // gain included; the flag is not lowered here.
    if (midiLearnActive.load (relaxed))
    {
        const int target = midiLearnTarget.load (relaxed);  // read once: the same target for both steps
        if (isParameterIndex (target))
        {
            settings.midiMap[(size_t) target].store (controller, relaxed);
            setParameterNotifyingHost (target, linearValue);
        }
    }
}
