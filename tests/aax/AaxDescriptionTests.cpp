/*
 * Tests the AAX description and the ACF entry points against recording fakes of the SDK's
 * description interfaces. Each fake writes every call it receives as one line of text into a
 * single shared Recorder, and the tests then look for the lines they expect. callsByComponent
 * splits that log at the "new component" and "add component" markers so that each layout's calls
 * can be checked on their own. The remaining tests drive EffectParameters directly: ids and names,
 * chunk restore, the native process procedures run through a hand-built AlgorithmContext, and the
 * module's start-up and unload bookkeeping.
 */
#include "host/aax/AaxEffect.h"
#include "host/aax/AcfExports.h"

#include "PluginIdentity.h"
#include "plugin/VelmorAudioProcessor.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <vector>

namespace
{
std::string fourChars (AAX_CPropertyValue value)
{
    // Takes the bytes most significant first, so the four characters print in the order they
    // occupy from the top of the value.
    const auto v = (uint32_t) value;
    return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v };
}

// A collection that writes down every call made on it and on what it hands out.
struct Recorder
{
    std::vector<std::string> calls;
    void note (const std::string& call) { calls.push_back (call); }
};

struct RecordingPropertyMap : AAX_IPropertyMap
{
    explicit RecordingPropertyMap (Recorder& r) : recorder (r) {}
    AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override
    {
        std::ostringstream call;
        // The value is always printed as a number. ID properties also get their four characters
        // appended, so a mismatch is readable in a failure message.
        call << "property " << property << " = " << value;
        if (property == AAX_eProperty_ManufacturerID || property == AAX_eProperty_ProductID
            || property == AAX_eProperty_PlugInID_Native || property == AAX_eProperty_PlugInID_AudioSuite)
            call << " '" << fourChars (value) << "'";
        recorder.note (call.str());
        return AAX_SUCCESS;
    }
    Recorder& recorder;
};

struct RecordingComponent : AAX_IComponentDescriptor
{
    // The property map is a member built on the same recorder. NewPropertyMap hands out this one
    // map on every call, and the map is owned by the component.
    explicit RecordingComponent (Recorder& r) : recorder (r), properties (r) {}
    AAX_Result AddAudioIn (AAX_CFieldIndex f) override { return note ("audio in", f); }
    AAX_Result AddAudioOut (AAX_CFieldIndex f) override { return note ("audio out", f); }
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex f) override { return note ("buffer length", f); }
    AAX_Result AddDataInPort (AAX_CFieldIndex f, uint32_t size) override { return note ("data in " + std::to_string (size), f); }
    AAX_Result AddMIDINode (AAX_CFieldIndex f, AAX_EMIDINodeType type, const char* name, uint32_t mask) override
    {
        std::ostringstream call;
        call << "midi node " << type << " '" << name << "' mask " << std::hex << mask;
        return note (call.str(), f);
    }
    AAX_Result AddPrivateData (AAX_CFieldIndex f, int32_t size) override { return note ("private data " + std::to_string (size), f); }
    AAX_IPropertyMap* NewPropertyMap() override
    {
        recorder.note ("new property map");
        return &properties;
    }
    AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, AAX_IPropertyMap* map) override
    {
        // Records whether the procedure came with the map this component handed out, which the
        // description test expects.
        recorder.note (std::string ("native process") + (map == &properties ? " with its map" : " with another map"));
        process = proc;
        return AAX_SUCCESS;
    }
    AAX_Result note (const std::string& what, AAX_CFieldIndex field)
    {
        // The " @field" suffix is what callsByComponent cuts off before comparing.
        recorder.note (what + " @" + std::to_string (field));
        return AAX_SUCCESS;
    }
    Recorder& recorder;
    RecordingPropertyMap properties;
    AAX_CProcessProc process = nullptr;
};

struct RecordingDescriptor : AAX_IEffectDescriptor
{
    explicit RecordingDescriptor (Recorder& r) : recorder (r) {}
    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        recorder.note ("new component");
        // Components are held through unique_ptr, so the returned pointer stays valid when the
        // vector grows.
        components.push_back (std::make_unique<RecordingComponent> (recorder));
        return components.back().get();
    }
    AAX_Result AddComponent (AAX_IComponentDescriptor*) override
    {
        recorder.note ("add component");
        return AAX_SUCCESS;
    }
    AAX_Result AddName (const char* name) override
    {
        recorder.note (std::string ("name '") + name + "'");
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory (uint32_t category) override
    {
        recorder.note ("category " + std::to_string (category));
        return AAX_SUCCESS;
    }
    AAX_Result AddProcPtr (void* proc, AAX_CProcPtrID id) override
    {
        recorder.note (std::string ("proc ") + id);
        // The id text is copied into a std::string key; the proc is kept so tests can look it up
        // by id.
        procs[id] = proc;
        return AAX_SUCCESS;
    }
    Recorder& recorder;
    std::vector<std::unique_ptr<RecordingComponent>> components;
    std::map<std::string, void*> procs;
};

struct RecordingCollection : AAX_ICollection
{
    AAX_IEffectDescriptor* NewDescriptor() override
    {
        recorder.note ("new descriptor");
        // The attempt is logged before the null is returned, so a test can see that exactly one
        // descriptor was asked for.
        if (! handsOutDescriptors)
            return nullptr;
        // Each call replaces the previous descriptor; only the most recent one is kept.
        descriptor = std::make_unique<RecordingDescriptor> (recorder);
        return descriptor.get();
    }
    AAX_Result AddEffect (const char* id, AAX_IEffectDescriptor* d) override
    {
        // " with its descriptor" is added only when the effect names the descriptor this
        // collection handed out last.
        recorder.note (std::string ("effect '") + id + "'" + (d == descriptor.get() ? " with its descriptor" : ""));
        return AAX_SUCCESS;
    }
    AAX_Result SetManufacturerName (const char* name) override
    {
        recorder.note (std::string ("manufacturer '") + name + "'");
        return AAX_SUCCESS;
    }
    AAX_Result AddPackageName (const char* name) override
    {
        recorder.note (std::string ("package name '") + name + "'");
        return AAX_SUCCESS;
    }
    AAX_Result SetPackageVersion (uint32_t version) override
    {
        std::ostringstream call;
        call << "package version 0x" << std::hex << version;
        recorder.note (call.str());
        return AAX_SUCCESS;
    }
    // Declared before descriptor, so it is destroyed after the descriptor and the components that
    // refer to it.
    Recorder recorder;
    bool handsOutDescriptors = true;
    std::unique_ptr<RecordingDescriptor> descriptor;
};

// The calls made on each component, in the order the components were made,
// without the context field each port was given (the layout's own business).
std::vector<std::set<std::string>> callsByComponent (const std::vector<std::string>& calls)
{
    std::vector<std::set<std::string>> components;
    bool inComponent = false;
    // Lines between "new component" and "add component" belong to the latest component.
    // Descriptor- and collection-level lines outside that span are dropped, and sets ignore order
    // and repeats within a component.
    for (const auto& call : calls)
    {
        if (call == "new component")
        {
            components.emplace_back();
            inComponent = true;
        }
        else if (call == "add component")
        {
            inComponent = false;
        }
        else if (inComponent)
        {
            // Lines without " @", such as property lines, make find return npos, so substr keeps
            // the whole line.
            components.back().insert (call.substr (0, call.find (" @")));
        }
    }
    return components;
}
} // namespace

// What a host reads from the description: the effect's names and category,
// its editor and parameters, three layouts (stereo, mono in and stereo out,
// mono) each taking MIDI on every channel under the plug-in's IDs with a
// process procedure of its own, and the package.
TEST (AaxDescription, DescribesTheEffectItsThreeLayoutsAndItsPackage)
{
    using namespace selvane::identity;
    RecordingCollection collection;
    ASSERT_EQ (GetEffectDescriptions (&collection), AAX_SUCCESS);
    const auto& calls = collection.recorder.calls;
    // Looks for an exact line anywhere in the log; the order of calls is not checked.
    const auto made = [&calls] (const std::string& call) { return std::find (calls.begin(), calls.end(), call) != calls.end(); };

    for (const std::string call : { "name '" + std::string (description) + "'", "name '" + std::string (name) + "'",
                                    std::string ("category ") + std::to_string (AAX_ePlugInCategory_Delay),
                                    std::string ("proc AAX_ProcPtrID_Create_EffectGUI"),
                                    std::string ("proc AAX_ProcPtrID_Create_EffectParameters"),
                                    "effect '" + std::string (aaxIdentifier) + "' with its descriptor",
                                    "manufacturer '" + std::string (manufacturer) + "'",
                                    "package name '" + std::string (description) + "'", "package name '" + std::string (name) + "'" })
        EXPECT_TRUE (made (call)) << call;
    std::ostringstream packageVersion;
    // Formatted with std::hex, just as SetPackageVersion records it, so the two texts compare
    // equal.
    packageVersion << "package version 0x" << std::hex << versionCode;
    EXPECT_TRUE (made (packageVersion.str()));

    const auto idProperty = [] (AAX_EProperty property, const char* code) {
        const auto value = (AAX_CPropertyValue) fourCharCode (code);
        // Rebuilds the exact line RecordingPropertyMap writes for an ID property, including its
        // appended four characters.
        return "property " + std::to_string (property) + " = " + std::to_string (value) + " '" + fourChars (value) + "'";
    };
    const auto components = callsByComponent (calls);
    ASSERT_EQ (components.size(), 3u);
    // Indexed by component order: stereo, then mono in with stereo out, then mono.
    const std::pair<int, int> stems[] = { { AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo },
                                          { AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo },
                                          { AAX_eStemFormat_Mono, AAX_eStemFormat_Mono } };
    for (size_t i = 0; i < components.size(); ++i)
    {
        const auto& component = components[i];
        std::ostringstream midi;
        // The mask is written in hex to match the text AddMIDINode records.
        midi << "midi node " << AAX_eMIDINodeType_LocalInput << " '" << name << "' mask ffff";
        for (const std::string call : { std::string ("audio in"), std::string ("audio out"), midi.str(),
                                        idProperty (AAX_eProperty_ManufacturerID, manufacturerCode),
                                        idProperty (AAX_eProperty_ProductID, pluginCode),
                                        "property " + std::to_string (AAX_eProperty_InputStemFormat) + " = " + std::to_string (stems[i].first),
                                        "property " + std::to_string (AAX_eProperty_OutputStemFormat) + " = " + std::to_string (stems[i].second),
                                        std::string ("native process with its map") })
            EXPECT_EQ (component.count (call), 1u) << "component " << i << ": " << call;
        // The procedure registered on component i must be the one processProcedureFor gives for
        // configuration i.
        EXPECT_EQ (collection.descriptor->components[i]->process, selvane::aax::processProcedureFor ((int) i)) << i;
    }
    EXPECT_NE (selvane::aax::processProcedureFor (0), selvane::aax::processProcedureFor (2));
    // Any configuration past the three layouts has no procedure.
    EXPECT_EQ (selvane::aax::processProcedureFor (3), nullptr);
}

TEST (AaxDescription, WithoutADescriptorNothingIsAdded)
{
    RecordingCollection collection;
    collection.handsOutDescriptors = false;
    EXPECT_EQ (GetEffectDescriptions (&collection), AAX_ERROR_NULL_OBJECT);
    // After the failed NewDescriptor nothing else is asked of the collection: not the package, the
    // manufacturer or any effect.
    EXPECT_EQ (collection.recorder.calls, std::vector<std::string> { "new descriptor" });
    EXPECT_EQ (GetEffectDescriptions (nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST (AaxEffectParameters, IdsNamesAndTheMasterBypass)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    selvane::aax::EffectParameters parameters;
    // Ten parameters: the nine of the effect and the master bypass.
    ASSERT_EQ (parameters.getNumParameters(), 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (parameters.getParameterID (i), juce::String (i));
    EXPECT_EQ (parameters.getParameterID (9), "MasterBypassID");
    EXPECT_EQ (parameters.getParameterName ("0", 31), "DelayTime");
    // A name is cut to the requested length; parameter 1's name also begins with these four
    // letters.
    EXPECT_EQ (parameters.getParameterName ("0", 4), "Dela");
    EXPECT_EQ (parameters.getParameterName ("1", 4), "Dela");
    EXPECT_EQ (parameters.getParameterName ("8", 31), "Gain");
    // "9" is no parameter id here, because the bypass goes only by "MasterBypassID", so its name
    // is empty.
    EXPECT_EQ (parameters.getParameterName ("9", 31), "");
    EXPECT_EQ (parameters.getParameterName ("MasterBypassID", 31), "Master Bypass");
    // Each shorter length has a short name of its own rather than a cut-off "Master Bypass".
    EXPECT_EQ (parameters.getParameterName ("MasterBypassID", 8), "Mast Byp");
    EXPECT_EQ (parameters.getParameterName ("MasterBypassID", 6), "MstByp");
    EXPECT_EQ (parameters.getParameterName ("MasterBypassID", 4), "MByp");
    EXPECT_FLOAT_EQ (parameters.getDefaultValue ("2"), 0.33f);
    EXPECT_EQ (parameters.getValueText ("2", 31), "0.33");
    EXPECT_EQ (parameters.getValueText ("MasterBypassID", 31), "Off");

    parameters.setValue ("7", 1.7f);  // relative moves beyond the range are clamped
    EXPECT_EQ (parameters.getValue ("7"), 1.0f);
    parameters.setValue ("MasterBypassID", 1.0f);
    EXPECT_TRUE (parameters.isBypassed());
    EXPECT_EQ (parameters.getValueText ("MasterBypassID", 31), "Bypassed");
    EXPECT_EQ (parameters.getValueText ("MasterBypassID", 4), "Byp");
}

TEST (AaxEffectParameters, RestoringTheChunkReportsEveryParameter)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    selvane::aax::EffectParameters source, target;
    source.setValue ("4", 0.8f);
    const auto chunk = source.getChunk();

    std::vector<std::pair<juce::String, float>> reported;
    target.onHostValueChanged = [&] (const juce::String& id, float value) { reported.emplace_back (id, value); };
    target.setChunk (chunk.getData(), (int) chunk.getSize());
    // Nine reports: setChunk reports every effect parameter, unchanged ones included, but not the
    // bypass.
    ASSERT_EQ (reported.size(), 9u);
    EXPECT_EQ (reported[4], std::make_pair (juce::String ("4"), 0.8f));
}

TEST (AaxEffectParameters, NativeProcessRunsEachInstanceInPlaceWithItsMidi)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    selvane::aax::EffectParameters parameters;
    parameters.getProcessor().setParameter (7, 0.0f);  // dry only
    // With the mix at 0 and kMode at 0, the processor's output here is the input itself.
    parameters.getProcessor().setParameter (selvane::kMode, 0.0f);

    float inL[64], inR[64], outL[64], outR[64];
    std::fill (inL, inL + 64, 0.5f);
    std::fill (inR, inR + 64, -0.5f);
    float* ins[] = { inL, inR };
    float* outs[] = { outL, outR };
    const int32_t length = 64, bypassOff = 0;
    // A controller change on MIDI channel 1: controller 20 at its top value, 127, which the test
    // expects to move the mapped parameter to 1.0.
    const juce::uint8 cc[] = { 0xb0, 20, 127 };
    const juce::uint8* messages[] = { cc };
    const selvane::aax::AAXMidiEvents midi { messages, 1 };
    selvane::aax::EffectParameters* instance = &parameters;
    // Maps controller 20 to kPingPong, the parameter that the CC above is expected to move.
    dynamic_cast<VelmorAudioProcessor&> (parameters.getProcessor()).settings.midiMap[selvane::kPingPong] = 20;

    // The context holds pointers to the locals above, in the order inputs, outputs, length,
    // bypass, MIDI, instance. The procedure is given the range [contexts, contexts + 1), so it
    // processes one instance.
    selvane::aax::AlgorithmContext context { ins, outs, &length, &bypassOff, &midi, &instance };
    void* contexts[] = { &context };
    selvane::aax::processProcedureFor (0) (contexts, contexts + 1);

    EXPECT_EQ (parameters.getValue ("4"), 1.0f);  // the CC reached the processor
    EXPECT_NE (outL[63], 0.0f);
    EXPECT_EQ (inL[0], 0.5f);                     // the inputs are left alone

    const int32_t bypassOn = 1;
    context.bypass = &bypassOn;
    selvane::aax::processProcedureFor (0) (contexts, contexts + 1);  // the echo fades out into the input
    // outL is cleared between the calls so that the check below sees only what the third call
    // wrote.
    std::fill (outL, outL + 64, 0.0f);
    selvane::aax::processProcedureFor (0) (contexts, contexts + 1);
    EXPECT_EQ (outL[10], 0.5f);                   // bypassed: the input passes as it came
}

TEST (AcfExports, RegisterThePluginAndReportTheSdkVersion)
{
    IACFPluginDefinition* definition = nullptr;
    ASSERT_EQ (ACFRegisterPlugin (nullptr, &definition), ACF_OK);
    // The caller owns the returned definition, so the test deletes it.
    std::unique_ptr<IACFPluginDefinition> owned (definition);
    auto* plugin = dynamic_cast<selvane::aax::PluginDefinition*> (definition);
    ASSERT_NE (plugin, nullptr);
    using namespace selvane::identity;
    ASSERT_EQ (plugin->effects.count (aaxIdentifier), 1u);
    const auto& effect = plugin->effects.at (aaxIdentifier);
    EXPECT_EQ (effect.names, (std::vector<std::string> { description, name }));
    EXPECT_EQ (effect.category, AAX_ePlugInCategory_Delay);
    ASSERT_EQ (effect.components.size(), 3u);
    EXPECT_EQ (effect.components[2].properties.at (AAX_eProperty_InputStemFormat), (int) AAX_eStemFormat_Mono);
    EXPECT_EQ (plugin->manufacturer, manufacturer);
    EXPECT_EQ (plugin->packageVersion, versionCode);

    // A null out-pointer is refused with ACF_E_POINTER rather than written through.
    EXPECT_EQ (ACFRegisterPlugin (nullptr, nullptr), ACF_E_POINTER);

    acfUInt64 version = 0;
    ASSERT_EQ (ACFGetSDKVersion (&version), ACF_OK);
    // The high and low 32-bit halves of the SDK version are checked separately.
    EXPECT_EQ (version >> 32, 0x201u);
    EXPECT_EQ (version & 0xffffffffu, 7820991u);

    // factory starts non-null so the test can see that an unregistered class clears it.
    void* factory = &version;
    EXPECT_EQ (ACFGetClassFactory (nullptr, {}, {}, &factory), ACF_E_CLASSNOTREG);
    EXPECT_EQ (factory, nullptr);
}

TEST (AcfExports, StartUpKeepsTheHostAndUnloadingWaitsForLiveObjects)
{
    struct Host : IACFUnknown {} host;
    EXPECT_EQ (ACFStartup (&host), ACF_OK);
    // The host given at start-up is kept until ACFShutdown clears it.
    EXPECT_EQ (selvane::aax::startedHost(), &host);
    EXPECT_EQ (ACFCanUnloadNow (&host), ACF_OK);
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        // Declared after the JUCE initialiser, so the instance is destroyed first. While it is
        // alive ACFCanUnloadNow answers ACF_FALSE; once it is gone the answer is ACF_OK again.
        std::unique_ptr<selvane::aax::EffectParameters> instance (
            static_cast<selvane::aax::EffectParameters*> (selvane::aax::createEffectParameters()));
        EXPECT_EQ (ACFCanUnloadNow (&host), ACF_FALSE);
    }
    EXPECT_EQ (ACFCanUnloadNow (&host), ACF_OK);
    EXPECT_EQ (ACFShutdown (&host), ACF_OK);
    EXPECT_EQ (selvane::aax::startedHost(), nullptr);
}

// Each configuration's procedure runs its instances with that configuration's
// channels: a mono instance's second channel pointers are never touched (here
// they are null), and one input feeding two outputs echoes on both.
TEST (AaxEffectParameters, EachLayoutProcessesWithItsOwnChannelCount)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    struct Case { int configuration, outputs; };
    // Configuration 2 is mono in and mono out; configuration 1 is mono in with stereo out,
    // following the stem order checked in the description test.
    for (const auto layout : { Case { 2, 1 }, Case { 1, 2 } })
    {
        selvane::aax::EffectParameters parameters;
        auto& processor = parameters.getProcessor();
        processor.setParameter (selvane::kDryWet, 1.0f);  // echoes only
        processor.setParameter (selvane::kMode, 0.0f);    // short: 5 ms at "DelayTime" 0

        std::vector<float> in (4096, 0.0f), outL (4096, 0.0f), outR (4096, 0.0f);
        in[0] = 0.5f;
        // The unused second channel pointers are null, so any access to them would crash the test.
        float* ins[] = { in.data(), nullptr };
        float* outs[] = { outL.data(), layout.outputs == 2 ? outR.data() : nullptr };
        const int32_t length = 4096, bypassOff = 0;
        const selvane::aax::AAXMidiEvents midi { nullptr, 0 };
        selvane::aax::EffectParameters* instance = &parameters;
        selvane::aax::AlgorithmContext context { ins, outs, &length, &bypassOff, &midi, &instance };
        void* contexts[] = { &context };
        selvane::aax::processProcedureFor (layout.configuration) (contexts, contexts + 1);

        // Running the procedure reconfigures the processor's channel counts to that layout's.
        EXPECT_EQ (processor.getTotalNumInputChannels(), 1) << layout.configuration;
        EXPECT_EQ (processor.getTotalNumOutputChannels(), layout.outputs) << layout.configuration;
        const auto loudest = [] (const std::vector<float>& x) {
            // Picks the sample that is largest in magnitude but returns it signed, so the checks
            // below take abs again.
            return *std::max_element (x.begin(), x.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        };
        // An echo of the 0.5 impulse must appear somewhere within the 4096 samples.
        EXPECT_GT (std::abs (loudest (outL)), 0.05f) << layout.configuration;
        if (layout.outputs == 2)
            EXPECT_GT (std::abs (loudest (outR)), 0.05f) << "the mono input echoes on the right too";
    }
}
