// A small VST3 host on the interfaces of the VST3 SDK, loading the plug-in's
// bundle the way hosts do (the module for this platform and architecture
// inside it, its entry functions, the factory, a component and its edit
// controller connected to each other) and checking what a musician would
// notice first: who it says it is, the channel layouts it takes, where its
// echo lands, its parameters' texts, that its state survives a save and a
// reload (also across platforms), the host's bypass, the tail, two instances side by
// side, odd blocks at odd rates, its output bit for bit, and, on Windows,
// the editor in a window of ours at content scale 1 and 2.
// With --editor-session it runs no checks: it shows the editor at the
// content scales a test script asks for (windows/EditorSession.h), in a
// window of ours with the run loop a Linux host offers.
// Built for Windows with MinGW (run under wine64 and 32-bit Wine) and for
// Linux, so the host itself is proven against the native bundle and the two
// platforms' answers can be compared.
//   selvane-portable-vst3-host BUNDLE [options]
//     --hash RECORDED       the fixed run's output hash this build must give
//     --transcript FILE     writes the platform-independent answers (identity,
//                           layouts, parameters and their texts, the echo)
//     --save-state FILE     writes a state saved with DryWet 0.25 and Gain 0.7
//     --load-state FILE     loads a state saved so (by another build) into a new instance
//     --shots DIR           writes the editor's pixels as DIR/editor-scaleN.ppm (Windows)
//   selvane-portable-vst3-host BUNDLE --editor-session
// Prints one line per check; exits 1 if any failed, 2 if the bundle does not load.

#include "EditorSession.h"
#include "PortableHostChecks.h"
#include "PluginIdentity.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include <chrono>
#include <vector>

#ifndef _WIN32
 #include <dlfcn.h>
 #include <poll.h>
#endif

namespace Steinberg
{
// Defines the interface IDs these interfaces need in this program, so `IPlugView::iid` and the
// others can be compared in queryInterface and used by FUnknownPtr. The Linux run-loop interfaces
// are defined only where the run loop below is built.
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
#ifndef _WIN32
DEF_CLASS_IID (Linux::IRunLoop)
DEF_CLASS_IID (Linux::IEventHandler)
DEF_CLASS_IID (Linux::ITimerHandler)
#endif
} // namespace Steinberg

using namespace Steinberg;
using namespace Steinberg::Vst;
using portable::check;

namespace
{
// A host's UTF-16 text as UTF-8 (the plug-in's texts lie in the basic plane).
std::string narrow (const char16* text)
{
    // Each UTF-16 unit becomes one, two or three UTF-8 bytes, and surrogate pairs are not
    // combined. For example the minus sign U+2212 (at least 0x800) becomes 0xE2 0x88 0x92:
    // 0xE0|0x2, 0x80|((0x2212>>6)&0x3F), 0x80|(0x2212&0x3F).
    std::string result;
    // A null pointer gives an empty string; otherwise the text ends at its terminating zero.
    for (; text != nullptr && *text != 0; ++text)
    {
        const auto c = (unsigned) *text;
        // The three ranges match UTF-8's one-, two- and three-byte forms: below 0x80, below 0x800,
        // and the rest of the basic plane.
        if (c < 0x80)
            result += (char) c;
        else if (c < 0x800)
            result += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
        else
            result += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
    }
    return result;
}

// UTF-8 as the UTF-16 a host passes, for texts in the basic plane.
void widen (const std::string& text, String128 out)
{
    // `n` counts UTF-16 units written and stops at 127, so out[127] is left for the terminator in
    // the 128-unit String128. `i` advances by each sequence's byte length. For example "−6" (E2 88
    // 92 36) gives 0x2212, 0x0036.
    size_t n = 0;
    for (size_t i = 0; i < text.size() && n < 127; ++n)
    {
        // The lead byte picks the sequence length. A sequence that would run past the end of the
        // text stops the conversion, keeping what was written so far.
        const auto c = (unsigned char) text[i];
        if (c < 0x80)
            out[n] = (char16) c, i += 1;
        else if ((c & 0xe0) == 0xc0 && i + 1 < text.size())
            out[n] = (char16) (((c & 0x1f) << 6) | (text[i + 1] & 0x3f)), i += 2;
        else if (i + 2 < text.size())
            out[n] = (char16) (((c & 0x0f) << 12) | ((text[i + 1] & 0x3f) << 6) | (text[i + 2] & 0x3f)), i += 3;
        else
            break;
    }
    // The terminator comes right after the last whole character, even when the loop stopped early.
    out[n] = 0;
}

// A class ID as the SDK writes it, the same on every platform (Windows
// keeps the bytes of a TUID in COM's order).
std::string classId (const TUID id)
{
    // Forty char8s leave room for the textual class ID and its terminating zero.
    char8 text[40] = {};
    FUID::fromTUID (id).toString (text);
    return text;
}

std::string readFile (const std::string& path)
{
    // A missing or unreadable file gives an empty string, which checkState reports as a failed
    // read.
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

// An object of the host's own, on its stack or in its instance: hosts keep
// them alive for as long as the plug-in may use them.
template <typename Interface>
tresult answerFor (Interface* self, const TUID iid, void** object)
{
    // Answers both the asked interface and FUnknown with the same pointer. No reference count is
    // taken, because these objects live as members or locals for as long as the plug-in uses them.
    if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = self;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

// Adds the three FUnknown methods to a host-side class. addRef and release always return 1 and
// never delete, matching answerFor's unowned pointers.
#define SELVANE_HOST_OWNED(Interface)                                                                          \
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override { return answerFor<Interface> (this, iid, object); } \
    uint32 PLUGIN_API addRef() override { return 1; }                                                          \
    uint32 PLUGIN_API release() override { return 1; }

// One parameter's points for a single block, held in a fixed array of 16, so a block carries at
// most 16 changes per parameter.
class ValueQueue final : public IParamValueQueue
{
public:
    SELVANE_HOST_OWNED (IParamValueQueue)

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, ParamValue& value) override
    {
        // An index outside the points written so far is refused, and the outputs are left
        // untouched.
        if (index < 0 || index >= count)
            return kResultFalse;
        sampleOffset = points[index].first;
        value = points[index].second;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, ParamValue value, int32& index) override
    {
        // A full queue refuses the point and leaves `index` unchanged.
        if (count == capacity)
            return kResultFalse;
        index = count;
        points[count++] = { sampleOffset, value };
        return kResultOk;
    }

    static constexpr int32 capacity = 16;
    ParamID id = 0;
    int32 count = 0;
    std::pair<int32, ParamValue> points[capacity];
};

// The changes handed to the processor with a block: up to 32 queues, one per parameter ID. The
// same object is reused from block to block through clear().
class ParameterChanges final : public IParameterChanges
{
public:
    SELVANE_HOST_OWNED (IParameterChanges)

    int32 PLUGIN_API getParameterCount() override { return used; }
    IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < used ? &queues[index] : nullptr;
    }

    IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override
    {
        // An ID that already has a queue gets it back, so two changes to one parameter before a
        // block become two points in that queue. On a match, `index` is left holding that queue's
        // position.
        for (index = 0; index < used; ++index)
            if (queues[index].id == id)
                return &queues[index];
        // With all 32 queues in use, a new parameter gets no queue; add() then drops the change.
        if (used == capacity)
            return nullptr;
        index = used;
        // The slot is reset because clear() only resets `used`, and a reused slot would otherwise
        // keep the previous block's points.
        queues[used] = ValueQueue();
        queues[used].id = id;
        return &queues[used++];
    }

    // Queues one change at a sample offset. A change beyond 32 parameters, or beyond 16 points for
    // one parameter, is dropped without notice.
    void add (ParamID id, int32 sampleOffset, ParamValue value)
    {
        int32 index = 0, point = 0;
        if (auto* queue = addParameterData (id, index))
            queue->addPoint (sampleOffset, value, point);
    }

    // Only the count is reset; each slot is reinitialised when addParameterData hands it out
    // again.
    void clear() { used = 0; }

    static constexpr int32 capacity = 32;
    ValueQueue queues[capacity];
    int32 used = 0;
};

// Records what the plug-in tells the host through performEdit. beginEdit, endEdit and
// restartComponent are accepted and ignored.
class ComponentHandler final : public IComponentHandler
{
public:
    SELVANE_HOST_OWNED (IComponentHandler)

    tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override
    {
        // A later edit of the same ID overwrites the earlier one, so the map holds each
        // parameter's latest value.
        edits[id] = value;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    std::map<ParamID, ParamValue> edits;
};

// The module inside the bundle for this platform and architecture, with the
// entry functions a host calls after loading it and before unloading it.
class Module
{
public:
    // Finds the module from the bundle path. For example "out/Echo.vst3/" loses its trailing
    // slash, becomes "Echo.vst3", then "Echo", and on 64-bit Windows gives
    // "out/Echo.vst3/Contents/x86_64-win/Echo.vst3".
    explicit Module (const std::string& bundle)
    {
        auto name = bundle;
        // Trailing separators are stripped so that find_last_of lands on the separator before the
        // bundle's own name.
        while (! name.empty() && (name.back() == '/' || name.back() == '\\'))
            name.pop_back();
        // With no separator, npos + 1 wraps to 0 and the whole string is kept; an rfind miss below
        // likewise keeps the whole name.
        name = name.substr (name.find_last_of ("/\\") + 1);
        name = name.substr (0, name.rfind (".vst3"));
#ifdef _WIN32
        // The pointer size picks the architecture folder: 8 bytes gives x86_64-win, anything else
        // gives x86-win, as a 32-bit Wine build needs.
        path = bundle + (sizeof (void*) == 8 ? "/Contents/x86_64-win/" : "/Contents/x86-win/") + name + ".vst3";
#else
        path = bundle + "/Contents/x86_64-linux/" + name + ".so";
#endif
        // On a load failure, `factory` stays null and `entered` stays false; main tells the two
        // cases apart through library.isLoaded().
        if (! library.open (path))
            return;
#ifdef _WIN32
        // The Windows entry and exit functions take no arguments. `entered` is set only when the
        // entry function ran and returned true.
        auto* enter = reinterpret_cast<bool (*)()> (symbol ("InitDll"));
        exitFunction = reinterpret_cast<bool (*)()> (symbol ("ExitDll"));
        check (enter != nullptr && exitFunction != nullptr, "exports InitDll and ExitDll");
        entered = enter != nullptr && enter();
#else
        // The Linux entry function is given the library's own handle.
        auto* enter = reinterpret_cast<bool (*) (void*)> (symbol ("ModuleEntry"));
        exitFunction = reinterpret_cast<bool (*)()> (symbol ("ModuleExit"));
        check (enter != nullptr && exitFunction != nullptr, "exports ModuleEntry and ModuleExit");
        entered = enter != nullptr && enter (library.nativeHandle());
#endif
        check (entered, "the module's entry function succeeds");
        // owned() takes over the reference GetPluginFactory returns, so the IPtr releases it
        // exactly once.
        auto* getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (symbol ("GetPluginFactory"));
        check (getFactory != nullptr, "exports GetPluginFactory");
        if (getFactory != nullptr)
            factory = owned (getFactory());
    }

    ~Module()
    {
        // The factory is released before the exit function runs, and the library is unloaded only
        // after both, through the member destruction order.
        factory = nullptr;
        // The exit function is called only when the entry function succeeded, and its result is
        // checked.
        if (entered && exitFunction != nullptr)
            check (exitFunction(), "the module's exit function succeeds");
    }

    void* symbol (const char* name) const { return library.symbol (name); }

    std::string path;
    portable::Library library;  // unloaded after the factory is released
    bool entered = false;
    bool (*exitFunction)() = nullptr;
    IPtr<IPluginFactory> factory;
};

// Passed to every component and controller in initialize(). main creates it before any Module and
// resets it after the Module's scope ends, so it outlives every instance.
IPtr<HostApplication> hostApplication;

struct Layout
{
    int inputs, outputs;
};

// Only a count of 1 maps to mono; any other count, 2 included, maps to stereo. So {2, 1} asks for
// stereo in and mono out.
SpeakerArrangement arrangementOf (int channels)
{
    return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

// One component and its edit controller, connected, set up and processing.
struct Instance
{
    // Builds an instance in the order hosts use: find the audio effect class, create and
    // initialize the component, create its controller, connect the two, hand the controller the
    // component's state, list the parameters, set the layout, activate the buses and start
    // processing. A failing step returns early, leaving later members null, which ok() reports.
    explicit Instance (Module& module, Layout layoutToUse = { 2, 2 }, int maxBlock = portable::blockSize,
                       double rate = portable::sampleRate)
        : layout (layoutToUse)
    {
        TUID processorClass {};
        PClassInfo info;
        // If several classes are audio effects, the last one listed wins. With none, the class ID
        // stays all zero and createInstance fails.
        for (int32 i = 0; i < module.factory->countClasses(); ++i)
            if (module.factory->getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                std::memcpy (processorClass, info.cid, sizeof (TUID));

        void* object = nullptr;
        if (module.factory->createInstance (processorClass, IComponent::iid, &object) != kResultOk || object == nullptr)
            return;
        component = owned (static_cast<IComponent*> (object));
        if (component->initialize (hostApplication) != kResultOk)
            return;
        // Null when the component does not offer IAudioProcessor; ok() then fails.
        processor = FUnknownPtr<IAudioProcessor> (component);

        TUID controllerClass {};
        object = nullptr;
        if (component->getControllerClassId (controllerClass) != kResultOk
            || module.factory->createInstance (controllerClass, IEditController::iid, &object) != kResultOk || object == nullptr)
            return;
        controller = owned (static_cast<IEditController*> (object));
        if (controller->initialize (hostApplication) != kResultOk)
            return;
        componentPoint = FUnknownPtr<IConnectionPoint> (component);
        controllerPoint = FUnknownPtr<IConnectionPoint> (controller);
        // Connecting both directions lets the component and the controller send each other
        // messages. A component or controller without a connection point is simply left
        // unconnected.
        if (componentPoint && controllerPoint)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
        // From here on, the controller's performEdit calls land in `handler.edits`.
        controller->setComponentHandler (&handler);

        MemoryStream state;
        component->getState (&state);
        // The stream is rewound because getState left its position at the end; without this, the
        // controller would read nothing.
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&state);

        // The list keeps the controller's order. idOf() indexes into it, so portable::Index
        // assumes the nine parameters come first, which checkParameters checks.
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            ParameterInfo parameter {};
            controller->getParameterInfo (i, parameter);
            parameters.push_back (parameter);
        }

        // Whether the layout was accepted is only recorded. Buses are activated and processing
        // starts either way, and ok() reports a refusal.
        arranged = setLayout (layout);
        for (auto direction : { kInput, kOutput })
            for (int32 bus = 0; bus < component->getBusCount (kAudio, direction); ++bus)
                component->activateBus (kAudio, direction, bus, true);
        start (maxBlock, rate);
    }

    ~Instance()
    {
        // An instance whose component was never created has nothing to tear down. One whose later
        // steps failed still terminates the component.
        if (component == nullptr)
            return;
        // Processing stops first, then the pair is disconnected, the handler detached and the
        // controller terminated, all before the component terminates.
        stop();
        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
        }
        component->terminate();
    }

    // True only when every constructor step through the bus arrangement succeeded.
    bool ok() const { return processor && controller != nullptr && arranged; }

    bool setLayout (Layout wanted)
    {
        auto in = arrangementOf (wanted.inputs), out = arrangementOf (wanted.outputs);
        // One bus each way; only kResultTrue counts as taken.
        return processor && processor->setBusArrangements (&in, 1, &out, 1) == kResultTrue;
    }

    void start (int maxBlock, double rate)
    {
        // The processing setup is given while the component is inactive, and only then are
        // activation and processing switched on.
        ProcessSetup setup { kRealtime, kSample32, maxBlock, rate };
        processor->setupProcessing (setup);
        component->setActive (true);
        processor->setProcessing (true);
        running = true;
    }

    void stop()
    {
        // Guarded so that the destructor, or restart() on a stopped instance, does not switch
        // processing off twice.
        if (! running)
            return;
        processor->setProcessing (false);
        component->setActive (false);
        running = false;
    }

    void restart (int maxBlock, double rate)
    {
        // A new rate or maximum block size goes through setupProcessing, which is called only
        // while inactive, so the instance stops first. Its parameters and state stay, because the
        // instance is not recreated.
        stop();
        start (maxBlock, rate);
    }

    // `index` is a position in the controller's list, not a ParamID.
    ParamID idOf (int index) const { return parameters[(size_t) index].id; }

    // A host's change: the controller learns it at once, the processor with the next block.
    void set (int index, ParamValue value) { set (idOf (index), value); }
    // The change goes in at sample offset 0 of the next processed block. Until that block runs,
    // only the controller knows it.
    void set (ParamID id, ParamValue value)
    {
        controller->setParamNormalized (id, value);
        changes.add (id, 0, value);
    }

    // Reads the controller's normalized value, not the processor's.
    ParamValue value (int index) const { return controller->getParamNormalized (idOf (index)); }

    // The first parameter flagged kIsBypass, or null when none is.
    const ParameterInfo* bypass() const
    {
        for (const auto& parameter : parameters)
            if ((parameter.flags & ParameterInfo::kIsBypass) != 0)
                return &parameter;
        return nullptr;
    }

    // Processes one block; the outputs replace the channels (as many as the
    // layout's outputs, made from its inputs).
    void process (std::vector<std::vector<float>>& channels)
    {
        // The block length comes from the first channel; an empty channel list gives a block of 0
        // samples.
        const auto samples = channels.empty() ? 0 : (int32) channels[0].size();
        std::vector<float*> inPointers, outPointers;
        // The outputs go into fresh zeroed buffers. Only the first `layout.inputs` channels are
        // used as input.
        std::vector<std::vector<float>> outs ((size_t) layout.outputs, std::vector<float> ((size_t) samples));
        for (int c = 0; c < layout.inputs; ++c)
            inPointers.push_back (channels[(size_t) c].data());
        for (auto& out : outs)
            outPointers.push_back (out.data());

        AudioBusBuffers input {}, output {};
        input.numChannels = layout.inputs;
        input.channelBuffers32 = inPointers.data();
        output.numChannels = layout.outputs;
        output.channelBuffers32 = outPointers.data();
        // Changes the processor reports back are collected and thrown away.
        ParameterChanges outputChanges;
        ProcessData data;
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = samples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = &outputChanges;
        processor->process (data);
        // Cleared after each block, so each set() reaches the processor exactly once.
        changes.clear();
        // After this, the channel count is the layout's output count, not its input count.
        channels = std::move (outs);
    }

    void process (std::vector<float>& left, std::vector<float>& right)
    {
        // Works on copies. Resizing to the input count drops the right channel for a mono input.
        std::vector<std::vector<float>> channels { left, right };
        channels.resize ((size_t) layout.inputs);
        process (channels);
        left = channels[0];
        // A mono output is copied to both channels. For layout 1/2, only `left` is fed, and both
        // outputs come back.
        right = channels.size() > 1 ? channels[1] : channels[0];
    }

    void processSilence (int blocks, int size = portable::blockSize)
    {
        for (int i = 0; i < blocks; ++i)
        {
            // Each block gets new zero-filled buffers, so every block is silent.
            std::vector<float> left ((size_t) size), right ((size_t) size);
            process (left, right);
        }
    }

    // An impulse at sample 0 on the left, and on the right too for stereo input. The echo is read
    // from the left output through portable::loudest, which skips the first 100 samples.
    std::pair<int, float> impulseEcho()
    {
        std::vector<float> left (portable::blockSize), right (portable::blockSize);
        left[0] = 1.0f;
        if (layout.inputs == 2)
            right[0] = 1.0f;
        process (left, right);
        return portable::loudest (left);
    }

    std::string state()
    {
        MemoryStream stream;
        // A failed getState gives an empty string, which never equals a saved, non-empty state.
        if (component->getState (&stream) != kResultOk)
            return {};
        return std::string (stream.getData(), (size_t) stream.getSize());
    }

    // The same bytes go to the component and then to the controller, rewinding before each read.
    // Only the component's result is returned.
    tresult setState (const std::string& bytes)
    {
        MemoryStream stream;
        int32 written = 0;
        // write() takes a non-const buffer, though it only reads from it.
        stream.write (const_cast<char*> (bytes.data()), (int32) bytes.size(), &written);
        stream.seek (0, IBStream::kIBSeekSet, nullptr);
        const auto result = component->setState (&stream);
        stream.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&stream);
        return result;
    }

    Layout layout;
    IPtr<IComponent> component;
    FUnknownPtr<IAudioProcessor> processor;
    IPtr<IEditController> controller;
    FUnknownPtr<IConnectionPoint> componentPoint, controllerPoint;
    ComponentHandler handler;
    ParameterChanges changes;
    std::vector<ParameterInfo> parameters;
    bool arranged = false, running = false;
};

// Mode 0 (Short), then delay time 0.5. Half of Short's travel is 52.5 ms, which is 0.0525 × 48000
// = 2520 samples.
void setShortHalfTravel (Instance& plugin)
{
    for (auto [index, value] : portable::shortHalfTravel)
        plugin.set (index, value);
}

// Who the factory says it is, each class's answers and IDs (the IDs JUCE
// derives from the plug-in's codes: a project saved on one platform finds
// the plug-in on the other).
void checkFactory (Module& module, std::ostream& transcript)
{
    PFactoryInfo factoryInfo;
    module.factory->getFactoryInfo (&factoryInfo);
    check (std::string (factoryInfo.vendor) == selvane::identity::manufacturer, "factory vendor \"" + std::string (factoryInfo.vendor) + "\"");
    transcript << "factory vendor=" << factoryInfo.vendor << " url=" << factoryInfo.url << " email=" << factoryInfo.email
               << " flags=" << factoryInfo.flags << "\n";

    // IPluginFactory2 is needed for PClassInfo2's subcategories, vendor and version. Exactly two
    // classes are expected.
    FUnknownPtr<IPluginFactory2> factory2 (module.factory);
    check (factory2 && module.factory->countClasses() == 2, "a factory of two classes, with class info 2");
    if (! factory2)
        return;
    bool processorFound = false, controllerFound = false;
    for (int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        PClassInfo2 info;
        factory2->getClassInfo2 (i, &info);
        const std::string category = info.category;
        transcript << "class " << i << " cid=" << classId (info.cid) << " category=" << category << " name=" << info.name
                   << " subcategories=" << info.subCategories << " vendor=" << info.vendor << " version=" << info.version
                   << " sdk=" << info.sdkVersion << " flags=" << info.classFlags << "\n";
        // If several audio effect classes are listed, the last one seen decides `processorFound`.
        if (category == kVstAudioEffectClass)
            processorFound = std::string (info.name) == selvane::identity::name && std::string (info.subCategories) == "Fx|Delay"
                             && std::string (info.vendor) == selvane::identity::manufacturer
                             && std::string (info.version) == selvane::identity::version;
        if (category == kVstComponentControllerClass)
            controllerFound = true;
    }
    check (processorFound, std::string ("an audio effect class \"") + selvane::identity::name + "\", Fx|Delay, by "
                               + selvane::identity::manufacturer + ", version " + selvane::identity::version);
    check (controllerFound, "a component controller class");
}

// The layouts offered (stereo, mono in stereo out, mono), each echoing an
// impulse at the same sample; a layout not offered is refused.
void checkLayouts (Module& module, std::ostream& transcript)
{
    // Each offered configuration gets a fresh instance. The arrangement read back from the
    // processor must equal the one asked for, both in and out.
    for (const auto& configuration : selvane::identity::channelConfigurations)
    {
        const Layout layout { configuration.inputs, configuration.outputs };
        const auto name = std::to_string (layout.inputs) + "/" + std::to_string (layout.outputs);
        Instance plugin (module, layout);
        SpeakerArrangement in = 0, out = 0;
        const bool taken = plugin.ok() && plugin.processor->getBusArrangement (kInput, 0, in) == kResultOk
                           && plugin.processor->getBusArrangement (kOutput, 0, out) == kResultOk
                           && in == arrangementOf (layout.inputs) && out == arrangementOf (layout.outputs);
        check (taken, "layout " + name + " taken");
        if (! taken)
            continue;
        setShortHalfTravel (plugin);
        // The echo is measured on the instance's very first block, with no settling blocks before
        // it.
        const auto [where, level] = plugin.impulseEcho();  // the first block of a fresh instance
        check (where == portable::echoSample, "layout " + name + ": the impulse echoes at " + std::to_string (where));
        char text[64];
        // Fixed formatting (four decimals) keeps the two platforms' transcripts comparable line by
        // line.
        std::snprintf (text, sizeof (text), "%d %.4f", where, level);
        transcript << "echo " << name << " " << text << "\n";
    }
    Instance plugin (module);
    // Stereo in, mono out: arrangementOf(2) and arrangementOf(1).
    check (! plugin.setLayout ({ 2, 1 }), "layout 2/1 refused");
}

// The texts a musician reads, and typed ones read back (portable::hostTexts).
void checkTextsInUnits (Instance& plugin)
{
    const auto textOf = [&plugin] (int index, double value) {
        String128 text {};
        plugin.controller->getParamStringByValue (plugin.idOf (index), value, text);
        return narrow (text);
    };
    const auto valueOf = [&plugin] (int index, const std::string& typed, ParamValue& value) {
        String128 text {};
        widen (typed, text);
        return plugin.controller->getParamValueByString (plugin.idOf (index), text, value) == kResultOk;
    };

    std::string wrong;
    for (const auto& expected : portable::hostTexts)
    {
        // `back` starts at -1, so a parse that writes nothing shows up as a different text.
        ParamValue back = -1.0;
        const auto text = textOf (expected.parameter, expected.value);
        // Three conditions: the shown text must match exactly, parse back, and display again as
        // itself. For example HighCut at 0.905 must read "998 Hz", and "998 Hz" read back must
        // still display "998 Hz".
        if (text != expected.text || ! valueOf (expected.parameter, text, back) || textOf (expected.parameter, back) != text)
            wrong += std::string (" ") + portable::names[expected.parameter] + " " + std::to_string (expected.value) + " reads \"" + text + "\"";
    }
    check (wrong.empty(), "texts in the musician's units at the ends and inside, each read back to itself" + wrong);

    wrong.clear();
    for (const auto& typed : portable::typedTexts)
    {
        ParamValue value = -1.0;
        const bool read = valueOf (typed.parameter, typed.typed, value);
        // An entry with no expected reading passes only when parsing fails. The others must parse
        // and then display the expected text, such as DelayTime "375" showing "0.38 s".
        if (typed.reads == nullptr ? read : (! read || textOf (typed.parameter, value) != typed.reads))
            wrong += std::string (" '") + typed.typed + "'";
    }
    check (wrong.empty(), "typed texts with their unit or none (375 ms, 375, 5k, -6, mid), nonsense refused" + wrong);

    // Sync mode is set on the controller, and a change is queued for the next block. 13/24 is
    // about 0.5417 of the delay time's travel.
    plugin.set (portable::mode, 1.0);
    ParamValue note = -1.0;
    const auto sync = textOf (portable::delayTime, portable::syncDottedEighth);
    check (sync == "1/8d" && valueOf (portable::delayTime, "1/8d", note) && textOf (portable::delayTime, note) == "1/8d",
           "in the sync mode the delay time reads as a note (" + sync + ") and a typed note reads back");
    // Back to 0.33, the Mid mode that hostTexts expects.
    plugin.set (portable::mode, 0.33);
}

// Each parameter's answers and texts; each text read back to its value.
void checkParameters (Instance& plugin, std::ostream& transcript)
{
    // Fewer than nine parameters fails at once, without reading titles.
    bool named = plugin.parameters.size() >= 9;
    for (int i = 0; named && i < 9; ++i)
        named = narrow (plugin.parameters[(size_t) i].title) == portable::names[i];
    check (named, "the nine parameters first, by name");
    check (plugin.bypass() != nullptr, "a bypass parameter");

    bool readBack = true;
    for (const auto& parameter : plugin.parameters)
    {
        // The pointer difference is the parameter's position. Beyond the first nine, only the
        // bypass parameter is checked and transcribed.
        if (&parameter - plugin.parameters.data() >= 9 && (parameter.flags & ParameterInfo::kIsBypass) == 0)
            continue;
        transcript << "parameter " << parameter.id << " " << narrow (parameter.title) << " short=" << narrow (parameter.shortTitle)
                   << " units=" << narrow (parameter.units) << " steps=" << parameter.stepCount
                   << " default=" << parameter.defaultNormalizedValue << " flags=" << parameter.flags << "\n";
        for (double value : { 0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0 })
        {
            String128 text {};
            plugin.controller->getParamStringByValue (parameter.id, value, text);
            ParamValue back = -1.0;
            const bool parsed = plugin.controller->getParamValueByString (parameter.id, text, back) == kResultOk;
            String128 again {};
            plugin.controller->getParamStringByValue (parameter.id, back, again);
            readBack = readBack && parsed && narrow (again) == narrow (text);
            char line[160];
            // The line is cut at 160 bytes if a text is long.
            std::snprintf (line, sizeof (line), "  %.2f \"%s\" -> %.6f", value, narrow (text).c_str(), back);
            transcript << line << "\n";
        }
    }
    check (readBack, "every parameter's text reads back to a value with the same text");
    checkTextsInUnits (plugin);
}

void checkEcho (Module& module)
{
    Instance plugin (module);
    setShortHalfTravel (plugin);
    const auto echo = plugin.impulseEcho();  // the first block of a fresh instance
    check (portable::echoesAsExpected (echo), "a fresh instance's first block: the impulse echoes at sample "
                                                  + std::to_string (echo.first) + ", level " + std::to_string (echo.second));
}

// A state saved by this build: DryWet 0.25, Gain 0.7.
std::string savedState (Module& module)
{
    Instance first (module);
    first.set (portable::dryWet, 0.25);
    first.set (portable::gain, 0.7);
    // One short block delivers the queued changes to the processor before the component's state is
    // read.
    first.processSilence (1, 64);
    return first.state();
}

void checkStateLoads (Module& module, const std::string& saved, const std::string& whose)
{
    Instance second (module);
    check (second.setState (saved) == kResultOk, "a state saved by " + whose + " is accepted");
    // A byte-for-byte match means loading and saving again keeps every byte, not only the two
    // values.
    check (second.state() == saved, "a state saved by " + whose + " reads back byte for byte from a new instance");
    // The values are read from the new instance's controller, which setState also fed, within
    // 1e-6.
    check (std::abs (second.value (portable::dryWet) - 0.25) < 1e-6 && std::abs (second.value (portable::gain) - 0.7) < 1e-6,
           "a state saved by " + whose + " gives its values (DryWet 0.25, Gain 0.7)");
}

void checkState (Module& module, const std::string& saveTo, const std::string& loadFrom)
{
    const auto saved = savedState (module);
    // The saved bytes must contain the DryWet element as text.
    check (saved.find ("<DryWet>0.25</DryWet>") != std::string::npos, "the state holds the document");
    checkStateLoads (module, saved, "this build");
    if (! saveTo.empty())
    {
        // The file is written before any load, so a build can save and load the same path in one
        // run.
        std::ofstream (saveTo, std::ios::binary) << saved;
        std::printf ("state saved to %s\n", saveTo.c_str());
    }
    if (! loadFrom.empty())
    {
        const auto foreign = readFile (loadFrom);
        check (! foreign.empty(), "read " + loadFrom);
        checkStateLoads (module, foreign, "another build");
    }

    Instance plugin (module);
    const auto before = plugin.state();
    // An empty state, plain text and 3000 bytes of 0xFF are each offered. Their results are
    // ignored; only the state afterwards is compared.
    for (const std::string& hostile : { std::string(), std::string ("not a state"), std::string (3000, '\xff') })
        plugin.setState (hostile);
    check (plugin.state() == before, "an empty or foreign state changes nothing");
}

// The host's bypass: after the first bypassed block the input passes unchanged.
void checkBypass (Module& module)
{
    Instance plugin (module);
    // Two silent blocks first, so the instance is running when bypass is switched on.
    plugin.processSilence (2);
    const auto* bypass = plugin.bypass();
    if (bypass == nullptr)
        return;
    // Bypass reaches the processor with the first block of bypassPassesInput, the block that check
    // ignores.
    plugin.set (bypass->id, 1.0);
    check (portable::bypassPassesInput ([&] (auto& left, auto& right) { plugin.process (left, right); }),
           "bypassed, the input passes unchanged");
    FUnknownPtr<IAudioProcessor> processor (plugin.component);
    check (processor->getLatencySamples() == 0, "latency 0");
}

// The tail: how long the echo can still be heard once the input stops, read
// again after a block has taken a change; infinite at a loop gain of 1.1.
void checkTail (Module& module)
{
    Instance plugin (module);
    plugin.processSilence (1);
    FUnknownPtr<IAudioProcessor> processor (plugin.component);
    const auto asDefault = processor->getTailSamples();
    // Between 0.1 s (4800 samples) and 10 s at 48 kHz.
    check (asDefault > 4800 && asDefault < 10 * 48000, "a tail at the defaults: " + std::to_string (asDefault) + " samples");
    plugin.set (portable::delayTime, 1.0);  // 1 s
    // A 64-sample block lets the processor take the change before the tail is read again.
    plugin.processSilence (1, 64);
    const auto longer = processor->getTailSamples();
    check (longer > 5 * asDefault && longer != kInfiniteTail, "longer with a 1 s delay: " + std::to_string (longer) + " samples");
    plugin.set (portable::feedback, 1.0);
    plugin.processSilence (1, 64);
    check (processor->getTailSamples() == kInfiniteTail, "infinite at a loop gain of 1.1");
}

// Blocks longer than the announced 512 samples, and none, at several rates.
void checkHostileBlocks (Module& module)
{
    // 512 samples are announced, yet blocks of 16384 and 65536 samples are sent.
    Instance plugin (module, { 2, 2 }, 512);
    // Both at their maximum, so the loop and the output are as loud as the parameters allow.
    plugin.set (portable::feedback, 1.0);  // loop gain 1.1
    plugin.set (portable::gain, 1.0);      // +10 dB
    portable::HostileBlocks blocks;
    bool clean = true;
    for (double rate : portable::HostileBlocks::rates)
    {
        // The same instance is restarted at each rate, so its delay line and loop carry over from
        // one rate to the next.
        plugin.restart (512, rate);
        // `clean` comes last, so every rate is still processed after an earlier failure.
        clean = blocks.allClean ([&] (auto& left, auto& right) { plugin.process (left, right); }) && clean;
    }
    check (clean, std::string (portable::HostileBlocks::description) + " (512 announced): every sample finite, within ±1");
}

// Two instances at once; the second is closed while the first keeps
// processing and answering the host.
void checkTwoInstances (Module& module)
{
    Instance first (module);
    setShortHalfTravel (first);
    {
        // A second instance with a different announced block size, feedback at its maximum, and
        // 64-sample blocks interleaved with the first's.
        Instance second (module, { 2, 2 }, 64);
        second.set (portable::feedback, 1.0);
        for (int i = 0; i < portable::blocksBesideAnother; ++i)
        {
            first.processSilence (1);
            second.processSilence (1, 64);
        }
    }
    // After 200 blocks beside the other instance, the first's short half travel has long taken
    // effect, and its echo must still land at 2520.
    const auto echo = first.impulseEcho();
    check (portable::echoesAsExpected (echo),
           "with a second instance opened and closed, the first still echoes at " + std::to_string (echo.first));
    // A state longer than nine bytes counts as a real answer.
    check (first.controller->getParameterCount() == (int32) first.parameters.size() && first.state().size() > 9,
           "the first instance still answers the host");
}

portable::FixedRun fixedRun (Module& module)
{
    Instance plugin (module);
    return portable::runFixed ([&] (int index, float value) { plugin.set (index, value); },
                               [&] (auto& left, auto& right) { plugin.process (left, right); });
}

#ifdef _WIN32
// The host's side of the editor's window: the plug-in asks it for a new size.
class PlugFrame final : public IPlugFrame
{
public:
    SELVANE_HOST_OWNED (IPlugFrame)

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        // Our window takes the asked size at its current position, and then the view is told
        // through onSize.
        SetWindowPos (window, nullptr, 0, 0, size->getWidth(), size->getHeight(), SWP_NOMOVE | SWP_NOZORDER);
        view->onSize (size);
        return kResultTrue;
    }

    HWND window = nullptr;
};

// The editor in a window of ours, at content scale 1 and 2: its size, and its
// pixels read back (written as pictures for the script to compare).
void checkEditor (Instance& plugin, const std::string& shots)
{
    // Each scale gets a new view in a new window, so the scales do not affect each other.
    for (int scale : { 1, 2 })
    {
        IPtr<IPlugView> view = owned (plugin.controller->createView (ViewType::kEditor));
        check (view != nullptr && view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue,
               "scale " + std::to_string (scale) + ": an editor view for a Win32 window");
        if (view == nullptr)
            return;
        PlugFrame frame;
        // The window opens at the editor's base size of 620 by 305; the content scale is set after
        // attaching.
        frame.window = portable::openHostWindow (620, 305);
        view->setFrame (&frame);
        check (view->attached (frame.window, kPlatformTypeHWND) == kResultOk, "scale " + std::to_string (scale) + ": attached");
        FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
        check (scaling && scaling->setContentScaleFactor ((float) scale) == kResultTrue,
               "scale " + std::to_string (scale) + ": the content scale is taken");
        // 200 ms of messages lets the editor apply the scale before its size is asked.
        portable::pumpMessages (200);
        ViewRect size;
        view->getSize (&size);
        // Base size times scale: 1240 by 610 at scale 2.
        const int width = 620 * scale, height = 305 * scale;
        check (size.getWidth() == width && size.getHeight() == height,
               "scale " + std::to_string (scale) + ": the editor is " + std::to_string (size.getWidth()) + " x "
                   + std::to_string (size.getHeight()));
        // The window is resized to the expected size, because readScreen reads that rectangle from
        // the screen's top left corner, where the window sits.
        SetWindowPos (frame.window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        const auto pixels = portable::screenOnceItShowsPictures (width, height, [] {});
        const auto colours = portable::countColours (pixels);
        check (colours > portable::picturesColours,
               "scale " + std::to_string (scale) + ": the editor shows its decoded pictures (" + std::to_string (colours) + " colours)");
        if (! shots.empty())
            portable::writePpm (shots + "/editor-scale" + std::to_string (scale) + ".ppm", pixels, width, height);
        // The view is detached and unframed before its parent window is destroyed.
        view->removed();
        view->setFrame (nullptr);
        DestroyWindow (frame.window);
    }
}
#endif

//==============================================================================
// The editor driven by a test script (EditorSession.h).
#ifndef _WIN32
// What a Linux host's main loop offers a plug-in's editor: its file
// descriptors watched and its timers run on the host's own thread.
class RunLoop final : public Linux::IRunLoop
{
public:
    SELVANE_HOST_OWNED (Linux::IRunLoop)

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        // Registering a handler twice adds two entries; each is served.
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // Removes every entry of that handler, whatever its descriptor.
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const auto& h) { return h.first == handler; }), handlers.end());
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        // The last-fired time starts at registration, so the first call comes one period later.
        timers.push_back ({ handler, std::chrono::milliseconds (milliseconds), std::chrono::steady_clock::now() });
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (const auto& t) { return t.handler == handler; }), timers.end());
        return kResultTrue;
    }

    // One turn of the main loop: ready descriptors, then due timers.
    void serve (int milliseconds)
    {
        // The descriptor list is rebuilt on each turn. With none registered, poll just waits out
        // the timeout.
        std::vector<pollfd> fds;
        for (const auto& handler : handlers)
            fds.push_back ({ handler.second, POLLIN, 0 });
        // poll's result is not used; each entry's revents says whether it is readable.
        poll (fds.data(), (nfds_t) fds.size(), milliseconds);
        for (const auto& ready : fds)
            if ((ready.revents & POLLIN) != 0)
                for (const auto& handler : std::vector (handlers))  // a call may unregister handlers
                    if (handler.second == ready.fd)
                        handler.first->onFDIsSet (ready.fd);
        // The time is read once, after the descriptor handlers ran. Each due timer then fires at
        // most once per turn, however many periods it missed: a 16 ms timer served in 10 ms turns
        // fires about every other turn.
        const auto now = std::chrono::steady_clock::now();
        for (auto& timer : std::vector (timers))
            if (timer.last + timer.period <= now)
            {
                // The time is stamped in the live list before the call, for every entry of that
                // handler, so a handler re-registered from onTimer is not fired again this turn.
                for (auto& t : timers)
                    if (t.handler == timer.handler)
                        t.last = now;
                timer.handler->onTimer();
            }
    }

private:
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point last;
    };
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Timer> timers;
};
#endif

// The host's side of the session's editor window: the plug-in asks it for a
// new size; on Linux it offers the run loop.
class SessionFrame final : public IPlugFrame
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
       #ifndef _WIN32
        // On Linux the plug-in asks the frame for IRunLoop and gets the member, without a
        // reference count, like answerFor.
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *object = &runLoop;
            return kResultOk;
        }
       #endif
        return answerFor<IPlugFrame> (this, iid, object);
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        // Between a close and the next open there is no window, but the view is still told its
        // size.
        if (window != nullptr)
            window->resize (size->getWidth(), size->getHeight());
        view->onSize (size);
        return kResultTrue;
    }

    // On Windows this pumps messages for that long; on Linux it is one run-loop turn that waits up
    // to that long.
    void serve (int milliseconds)
    {
       #ifdef _WIN32
        portable::pumpMessages (milliseconds);
       #else
        runLoop.serve (milliseconds);
       #endif
    }

    // Not owned: the session's unique_ptr owns the window, and close() clears this pointer first.
    portable::SessionWindow* window = nullptr;
   #ifndef _WIN32
    RunLoop runLoop;
   #endif
};

#ifdef _WIN32
// The X11 window ID is an integer, passed as a pointer because that is what the X11 embed platform
// type takes.
const FIDString platformType = kPlatformTypeHWND;
void* handleOf (const portable::SessionWindow& window) { return window.window; }
#else
const FIDString platformType = kPlatformTypeX11EmbedWindowID;
void* handleOf (const portable::SessionWindow& window) { return (void*) window.window; }
#endif

// One instance, one view and one window at a time, all replaced by each open. `told` keeps the
// nine values the host knows from the last open onward.
int runEditorSession (Module& module)
{
    portable::CommandReader commands;
    SessionFrame frame;
    std::unique_ptr<Instance> plugin;
    IPtr<IPlugView> view;
    std::unique_ptr<portable::SessionWindow> window;
    std::array<double, std::size (portable::names)> told {};

    // The view is detached and dropped before its window is destroyed and before the instance that
    // made it goes. Calling this with nothing open does nothing harmful.
    const auto close = [&] {
        if (view != nullptr)
        {
            view->removed();
            view->setFrame (nullptr);
        }
        view = nullptr;
        frame.window = nullptr;
        window.reset();
        plugin.reset();
    };
    // (no scale: the host gives no content scale, as some Linux hosts do)
    const auto open = [&] (std::optional<float> scale) {
        // Any earlier editor goes first. A failure part way returns false with parts left
        // standing, which obey() clears with close().
        close();
        plugin = std::make_unique<Instance> (module);
        if (! plugin->ok())
            return false;
        view = owned (plugin->controller->createView (ViewType::kEditor));
        if (view == nullptr || view->isPlatformTypeSupported (platformType) != kResultTrue)
            return false;
        ViewRect size;
        // The window is made at the view's own reported size before the view is attached to it.
        view->getSize (&size);
        window = std::make_unique<portable::SessionWindow> (size.getWidth(), size.getHeight());
        frame.window = window.get();
        view->setFrame (&frame);
        if (view->attached (handleOf (*window), platformType) != kResultOk)
            return false;
        // as a host does once the window is on a screen of that scale
        FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
        // A scale is set only when one was given. A view without content scale support then counts
        // as a failure to open.
        if (scale && (! scaling || scaling->setContentScaleFactor (*scale) != kResultTrue))
            return false;
        // 100 ms of serving lets the editor react to the scale, possibly through resizeView. The
        // window then takes the view's final size anyway.
        frame.serve (100);
        view->getSize (&size);
        window->resize (size.getWidth(), size.getHeight());
        // Edits made while opening are forgotten, and `told` starts from the controller's values.
        // So "values" reports only what changed after the open.
        plugin->handler.edits.clear();
        for (size_t i = 0; i < told.size(); ++i)
            told[i] = plugin->value ((int) i);
        portable::answer (portable::editorAt (size.getWidth(), size.getHeight()));
        return true;
    };

    // what the host was told through its component handler
    const auto hostWasTold = [&] {
        // Parameters with an edit take its latest value; the others keep their opening value. With
        // no instance, the last values are returned unchanged, or zeros if nothing was ever
        // opened.
        for (size_t i = 0; plugin != nullptr && i < told.size(); ++i)
        {
            const auto edit = plugin->handler.edits.find (plugin->idOf ((int) i));
            if (edit != plugin->handler.edits.end())
                told[i] = edit->second;
        }
        return told;
    };

    // While an editor is open, it is served in 10 ms turns; otherwise the loop sleeps 10 ms. One
    // command is handled per turn, and the loop ends only once input has ended and every line has
    // been handled.
    for (;;)
    {
        if (view != nullptr)
            frame.serve (10);
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (auto line = commands.next())
            portable::obey (*line, open, hostWasTold, close);
        else if (commands.finished())
            break;
    }
    // Anything still open when input ends is closed before the Module goes.
    close();
    return 0;
}
} // namespace

// Exits with 2 for bad arguments or an unloadable bundle, otherwise 0 or 1 from summary().
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr,
                      "usage: %s BUNDLE [--hash RECORDED] [--transcript FILE] [--save-state FILE] [--load-state FILE] [--shots DIR]\n",
                      argv[0]);
        return 2;
    }
    // The editor session runs only when the bundle path and this flag are the only arguments.
    if (argc == 3 && std::string (argv[2]) == "--editor-session")
    {
        int result = 2;
        // The host application is created before the Module and released only after the Module's
        // exit function has run at the end of the inner scope.
        hostApplication = owned (new HostApplication());
        {
            Module module (argv[1]);
            if (module.factory != nullptr)
                result = runEditorSession (module);
        }
        hostApplication = nullptr;
        return result;
    }
    std::map<std::string, std::string> options;
    // Options come in pairs. An unknown option, or one with no value, ends the run with 2.
    for (int i = 2; i < argc; i += 2)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc || (option != "--hash" && option != "--transcript" && option != "--save-state"
                              && option != "--load-state" && option != "--shots"))
        {
            std::fprintf (stderr, "%s: unknown option or missing value: %s\n", argv[0], argv[i]);
            return 2;
        }
        // A repeated option keeps its last value.
        options[option] = argv[i + 1];
    }

    hostApplication = owned (new HostApplication());
    {
        Module module (argv[1]);
        if (! module.library.isLoaded())
        {
            std::fprintf (stderr, "%s: cannot load %s\n", argv[0], module.path.c_str());
            return 2;
        }
        // A module that loaded but gave no factory already failed a check in Module's constructor;
        // the summary reports it.
        if (module.factory == nullptr)
            return portable::summary();

        std::ostringstream transcript;
        checkFactory (module, transcript);
        {
            // Scoped so this instance is gone before the layout checks create their own.
            Instance plugin (module);
            check (plugin.ok(), "a component and its controller, connected, processing in stereo");
            if (! plugin.ok())
                return portable::summary();
            checkParameters (plugin, transcript);
        }
        checkLayouts (module, transcript);
        checkEcho (module);
        // operator[] gives an empty string for an absent option, which checkState treats as not
        // asked.
        checkState (module, options["--save-state"], options["--load-state"]);
        checkBypass (module);
        checkTail (module);
        checkHostileBlocks (module);
        checkTwoInstances (module);
#ifdef _WIN32
        {
            Instance plugin (module);
            checkEditor (plugin, options["--shots"]);
        }
#endif
        // The pointer into the map's string stays valid while `options` lives, through
        // checkRecordedHash.
        const auto recorded = options.count ("--hash") != 0 ? options["--hash"].c_str() : nullptr;
        portable::checkRecordedHash (fixedRun (module), recorded);

        // The transcript is written only after every check has run, inside the Module's scope.
        if (options.count ("--transcript") != 0)
            std::ofstream (options["--transcript"], std::ios::binary) << transcript.str();
    }
    hostApplication = nullptr;
    return portable::summary();
}
