/*
 * Adapts the processor that createPluginFilter makes to an AAX host. EffectParameters owns one
 * processor, maps the host's string IDs onto its parameter list, and keeps a master bypass in an
 * atomic flag. EffectGUI builds and tears down the processor's editor once connected to a
 * parameters object. processInstance runs one audio block for one instance, and
 * processProcedureFor gives one native procedure per channel configuration, each calling
 * processInstance with fixed channel counts. Each EffectParameters and EffectGUI counts in
 * liveObjects from construction to destruction.
 */
#include "host/aax/AaxEffect.h"

#include "dsp/ParameterTable.h"

#include "PluginIdentity.h"

#include <cstring>
#include <iterator>

// Declared here for the processor factory the plug-in defines; createProcessorForAax is its only
// caller in this file.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace selvane::aax
{
// Raised by the EffectParameters and EffectGUI constructors and lowered by their destructors;
// ACFCanUnloadNow reads it.
std::atomic<int> liveObjects { 0 };

namespace
{
// Only IDs made of decimal digits that isParameterIndex accepts map to an index. "3" gives 3,
// while "", "-1", " 3" and masterBypassID all give -1, so every lookup below treats a negative
// result as an unknown ID.
int parameterIndexOf (const juce::String& id)
{
    if (id.isEmpty() || ! id.containsOnly ("0123456789"))
        return -1;
    const int index = id.getIntValue();
    return isParameterIndex (index) ? index : -1;
}

std::unique_ptr<juce::AudioProcessor> createProcessorForAax()
{
    // Set before the factory runs so the new processor takes AAX as its wrapper type, and put back
    // to undefined afterwards so processors made later elsewhere do not inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Returns the first of four spellings, longest first, that fits the width. A width of 8 gives
// "Mast Byp" and 5 gives "MByp". At 3 none fits, so "MByp" is cut to "MBy", and 0 gives an empty
// string.
juce::String bypassName (int maximumLength)
{
    for (const char* name : { "Master Bypass", "Mast Byp", "MstByp", "MByp" })
        if ((int) std::strlen (name) <= maximumLength)
            return name;
    return juce::String ("MByp").substring (0, maximumLength);
}
} // namespace

//==============================================================================
EffectParameters::EffectParameters()
    : processor (createProcessorForAax())
{
    // The processor starts prepared at 44.1 kHz with 1024-sample blocks; processInstance
    // re-prepares it with the host's channel counts and block length on the first block it sees.
    ++liveObjects;
    processor->setRateAndBufferSizeDetails (44100.0, 1024);
    processor->prepareToPlay (44100.0, 1024);
    // Reserves 4096 bytes of event storage before any audio block arrives.
    midiBlock.ensureSize (4096);
}

EffectParameters::~EffectParameters()
{
    // The processor is destroyed before the count drops, so liveObjects reaches zero only after
    // its teardown has finished.
    processor.reset();
    --liveObjects;
}

// Index numParameters, the one past the processor's parameters, is the master bypass.
int EffectParameters::getNumParameters() const { return numParameters + 1; }

juce::String EffectParameters::getParameterID (int index) const
{
    // Index numParameters maps to masterBypassID; any other out-of-range index gives an empty ID,
    // which parameterIndexOf rejects.
    if (isParameterIndex (index))
        return juce::String (index);
    return index == numParameters ? masterBypassID : juce::String();
}

juce::String EffectParameters::getParameterName (const juce::String& id, int maximumLength) const
{
    // Checked first because the bypass ID is not numeric and would otherwise fall through as
    // unknown.
    if (id == masterBypassID)
        return bypassName (maximumLength);
    const int index = parameterIndexOf (id);
    return index >= 0 ? processor->getParameters()[index]->getName (maximumLength) : juce::String();
}

float EffectParameters::getDefaultValue (const juce::String& id) const
{
    // The bypass ID is not numeric, so its default reads as 0 like any unknown ID.
    const int index = parameterIndexOf (id);
    return index >= 0 ? processor->getParameters()[index]->getDefaultValue() : 0.0f;
}

float EffectParameters::getValue (const juce::String& id) const
{
    // The bypass reads as 1 when on and 0 when off.
    if (id == masterBypassID)
        return bypassed.load() ? 1.0f : 0.0f;
    const int index = parameterIndexOf (id);
    return index >= 0 ? processor->getParameters()[index]->getValue() : 0.0f;
}

void EffectParameters::setValue (const juce::String& id, float normalised)
{
    // Clamped first, so the bypass threshold and the processor both see 0..1: 1.3 becomes 1 and
    // -0.2 becomes 0.
    const float value = juce::jlimit (0.0f, 1.0f, normalised);
    // The bypass turns on at 0.5 and above, so 0.49 leaves it off and 0.5 turns it on.
    if (id == masterBypassID)
        bypassed.store (value >= 0.5f);
    else if (const int index = parameterIndexOf (id); index >= 0)
        processor->getParameters()[index]->setValue (value);
}

juce::String EffectParameters::getValueText (const juce::String& id, int maximumLength) const
{
    // Width 8 or more shows "Bypassed" and a narrower width shows "Byp". Off shows "Off". Every
    // result is still cut to the width, so a width of 2 gives "By" or "Of".
    if (id == masterBypassID)
        return juce::String (bypassed.load() ? (maximumLength >= 8 ? "Bypassed" : "Byp") : "Off").substring (0, maximumLength);
    const int index = parameterIndexOf (id);
    // Unknown IDs give an empty string. Otherwise the processor's text for the current value is
    // cut to the host's width.
    return index >= 0 ? processor->getParameters()[index]->getCurrentValueAsText().substring (0, maximumLength)
                      : juce::String();
}

juce::MemoryBlock EffectParameters::getChunk() const
{
    juce::MemoryBlock chunk;
    // The chunk is exactly what the processor writes; this layer adds nothing around it.
    processor->getStateInformation (chunk);
    return chunk;
}

void EffectParameters::setChunk (const void* data, int size)
{
    processor->setStateInformation (data, size);
    // After the restore, only the processor's numParameters values are reported to the host. The
    // bypass flag is neither part of the chunk nor reported.
    if (onHostValueChanged)
        for (int index = 0; index < numParameters; ++index)
            onHostValueChanged (getParameterID (index), processor->getParameters()[index]->getValue());
}

//==============================================================================
EffectGUI::EffectGUI() { ++liveObjects; }

EffectGUI::~EffectGUI()
{
    // Closing the view first hands the editor back to the processor before the count drops.
    closeView();
    --liveObjects;
}

juce::AudioProcessorEditor* EffectGUI::openView()
{
    // Creates the editor once and only after connect; later calls return the same editor until
    // closeView.
    if (editor == nullptr && parameters != nullptr)
        editor.reset (parameters->getProcessor().createEditorIfNeeded());
    return editor.get();
}

void EffectGUI::closeView()
{
    if (editor != nullptr)
    {
        // editor is only set once parameters is connected, so parameters is not null here. The
        // processor is told before deletion while the pointer is still valid.
        parameters->getProcessor().editorBeingDeleted (editor.get());
        editor.reset();
    }
}

//==============================================================================
void* createEffectParameters() { return new EffectParameters(); }

void* createEffectGUI() { return new EffectGUI(); }

// One instance's block: inputs are copied to the outputs, which are then
// processed in place under the processor's callback lock, bypassed or not.
// The channel counts are those of the configuration the host chose; the
// processor takes them on the first block (it starts as stereo).
void processInstance (AlgorithmContext& context, int numIns, int numOuts)
{
    // privateData points at the slot holding the instance's EffectParameters pointer.
    auto* instance = *context.privateData;
    auto& processor = *instance->processor;
    const int numSamples = *context.bufferLength;

    // Outputs beyond the input count are zeroed. With 1 in and 2 out, channel 0 is copied and
    // channel 1 cleared before processing in place.
    for (int channel = 0; channel < numOuts; ++channel)
    {
        if (channel < numIns)
            std::copy (context.inputChannels[channel], context.inputChannels[channel] + numSamples, context.outputChannels[channel]);
        else
            std::fill (context.outputChannels[channel], context.outputChannels[channel] + numSamples, 0.0f);
    }

    // Re-preparing happens only when the channel counts or the block length change. Any nonzero
    // first block differs from the initial lastBlockSize of 0.
    const bool layoutChanged = processor.getTotalNumInputChannels() != numIns
                            || processor.getTotalNumOutputChannels() != numOuts;
    if (layoutChanged || numSamples != instance->lastBlockSize)
    {
        instance->lastBlockSize = numSamples;
        if (layoutChanged)
            processor.setPlayConfigDetails (numIns, numOuts, processor.getSampleRate(), numSamples);
        processor.prepareToPlay (processor.getSampleRate(), numSamples);
    }

    // The buffer wraps the host's output arrays without copying, so processing writes straight
    // into them.
    juce::AudioBuffer<float> buffer (context.outputChannels, numOuts, numSamples);
    auto& midi = instance->midiBlock;
    // Cleared each block so events never carry over; each incoming message is added as three bytes
    // at sample 0.
    midi.clear();
    if (context.midiInput != nullptr)
        for (int i = 0; i < context.midiInput->numMessages; ++i)
            midi.addEvent (context.midiInput->messages[i], 3, 0);

    // Held for the whole block, so other code taking the processor's callback lock waits until the
    // block is done.
    const juce::ScopedLock lock (processor.getCallbackLock());
    // Either the host's bypass field or the master bypass parameter sends the block through
    // processBlockBypassed.
    if (*context.bypass != 0 || instance->isBypassed())
        processor.processBlockBypassed (buffer, midi);
    else
        processor.processBlock (buffer, midi);
}

namespace
{
// One instantiation per configuration fixes its channel counts at compile time. The host passes an
// array of context pointers and a one-past-end pointer.
template <int configurationIndex>
void processAlgorithm (void* const instancesBegin[], const void* instancesEnd)
{
    constexpr auto configuration = identity::channelConfigurations[configurationIndex];
    for (auto* const* walk = instancesBegin; walk < instancesEnd; ++walk)
        processInstance (*static_cast<AlgorithmContext*> (*walk), configuration.inputs, configuration.outputs);
}
} // namespace

ProcessProcedure processProcedureFor (int configurationIndex)
{
    // Ties the three-entry table below to the configuration list, so adding or removing a
    // configuration fails the build until the table matches.
    static_assert (std::size (identity::channelConfigurations) == 3);
    constexpr ProcessProcedure procedures[] = { processAlgorithm<0>, processAlgorithm<1>, processAlgorithm<2> };
    // Indices outside 0..2 give a null procedure.
    return juce::isPositiveAndBelow (configurationIndex, 3) ? procedures[configurationIndex] : nullptr;
}
} // namespace selvane::aax
