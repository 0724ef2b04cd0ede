// The AAX description callback: what an AAX host is told about Selvane.

#include "host/aax/AaxEffect.h"
#include "host/aax/AaxInterfaces.h"

#include "PluginIdentity.h"

#include <cstddef>

using namespace selvane;

namespace
{
using aax::AlgorithmContext;
using aax::fieldIndex;

// One bit for each of the 16 MIDI channels, so the MIDI node accepts every channel.
constexpr uint32_t channelMaskAll16 = 0xffff;

uint32_t stemFormatFor (int channels)
{
    // Any count other than 1 is reported as stereo, so 2 channels gives stereo and so would 0.
    return channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
}

AAX_Result describeComponent (AAX_IComponentDescriptor& component, int configurationIndex,
                              const identity::ChannelConfiguration& configuration)
{
    // Each port is tied to an AlgorithmContext member by that member's byte offset passed through
    // fieldIndex, so the host's data lands in the matching context field.
    component.AddAudioIn (fieldIndex (offsetof (AlgorithmContext, inputChannels)));
    component.AddAudioOut (fieldIndex (offsetof (AlgorithmContext, outputChannels)));
    component.AddAudioBufferLength (fieldIndex (offsetof (AlgorithmContext, bufferLength)));
    component.AddDataInPort (fieldIndex (offsetof (AlgorithmContext, bypass)), sizeof (int32_t));
    component.AddMIDINode (fieldIndex (offsetof (AlgorithmContext, midiInput)), AAX_eMIDINodeType_LocalInput,
                           identity::name, channelMaskAll16);
    // The private block is the size of one EffectParameters pointer.
    component.AddPrivateData (fieldIndex (offsetof (AlgorithmContext, privateData)), sizeof (aax::EffectParameters*));

    auto* properties = component.NewPropertyMap();
    // A missing property map fails this component and therefore the whole description.
    if (properties == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    const auto index = (AAX_CPropertyValue) configurationIndex;
    properties->AddProperty (AAX_eProperty_ManufacturerID, (AAX_CPropertyValue) identity::fourCharCode (identity::manufacturerCode));
    properties->AddProperty (AAX_eProperty_ProductID, (AAX_CPropertyValue) identity::fourCharCode (identity::pluginCode));
    properties->AddProperty (AAX_eProperty_CanBypass, true);
    properties->AddProperty (AAX_eProperty_InputStemFormat, (AAX_CPropertyValue) stemFormatFor (configuration.inputs));
    properties->AddProperty (AAX_eProperty_OutputStemFormat, (AAX_CPropertyValue) stemFormatFor (configuration.outputs));
    // Each configuration gets its own IDs: the base code plus the configuration's index, so index
    // 2 gives base+2 for both Native and AudioSuite.
    properties->AddProperty (AAX_eProperty_PlugInID_Native, (AAX_CPropertyValue) identity::fourCharCode ("jcaa") + index);
    properties->AddProperty (AAX_eProperty_PlugInID_AudioSuite, (AAX_CPropertyValue) identity::fourCharCode ("jyaa") + index);
    properties->AddProperty (AAX_eProperty_Constraint_MultiMonoSupport, true);

    return component.AddProcessProc_Native (aax::processProcedureFor (configurationIndex), properties);
}
} // namespace

AAX_Result GetEffectDescriptions (AAX_ICollection* collection)
{
    // Keeps the framework's GUI support initialised for as long as this call runs.
    const juce::ScopedJuceInitialiser_GUI guiSupport;

    auto* descriptor = collection != nullptr ? collection->NewDescriptor() : nullptr;
    if (descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    descriptor->AddName (identity::description);
    descriptor->AddName (identity::name);
    descriptor->AddCategory (AAX_ePlugInCategory_Delay);
    descriptor->AddProcPtr (reinterpret_cast<void*> (aax::createEffectGUI), kAAX_ProcPtrID_Create_EffectGUI);
    descriptor->AddProcPtr (reinterpret_cast<void*> (aax::createEffectParameters), kAAX_ProcPtrID_Create_EffectParameters);

    int index = 0;
    for (const auto& configuration : identity::channelConfigurations)
    {
        // Only configurations with at most 8 inputs and 8 outputs are described. The index still
        // advances for skipped ones, so each configuration keeps the same plug-in IDs.
        if (configuration.inputs <= 8 && configuration.outputs <= 8)
        {
            auto* component = descriptor->NewComponentDescriptor();
            if (component == nullptr)
                return AAX_ERROR_NULL_OBJECT;
            // The first component that fails stops the description, and no effect is added to the
            // collection.
            if (const auto result = describeComponent (*component, index, configuration); result != AAX_SUCCESS)
                return result;
            descriptor->AddComponent (component);
        }
        ++index;
    }

    // The effect is registered only after all of its components have been described.
    collection->AddEffect (identity::aaxIdentifier, descriptor);
    collection->SetManufacturerName (identity::manufacturer);
    collection->AddPackageName (identity::description);
    collection->AddPackageName (identity::name);
    collection->SetPackageVersion (identity::versionCode);
    return AAX_SUCCESS;
}
