// The LV2 plug-in as the least demanding hosts drive it, through lilv (the
// library most LV2 hosts are built on): no features at all, ports left
// unconnected, any block length, control values out of range or not numbers,
// the state saved between a host's port write and the next run.

#include "support/TestRandom.h"
#include "state/StateDocument.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Port indices, as sessions hold them.
enum Port : uint32_t
{
    audioInL = 0,
    audioInR,
    audioOutL,
    audioOutR,
    controlIn,
    notifyOut,
    latency,
    freeWheeling,
    enabled,
    delayTime,
    delayFeedback,
    mode,
    balance,
    pingPong,
    highCut,
    lowCut,
    dryWet,
    gain,
    numPorts
};

const std::array<float, numPorts> defaults { 0, 0, 0, 0, 0, 0, 0, 0, 1, 0.0f, 0.5f, 0.33f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.9f };

//==============================================================================
// The host's URI map.
struct UridMap
{
    UridMap()
    {
        map.handle = this;
        map.map = [] (LV2_URID_Map_Handle handle, const char* uri) {
            auto& self = *static_cast<UridMap*> (handle);
            const auto [it, inserted] = self.ids.try_emplace (uri, (LV2_URID) self.ids.size() + 1);
            if (inserted)
                self.uris.push_back (uri);
            return it->second;
        };
        unmap.handle = this;
        unmap.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID id) {
            auto& self = *static_cast<UridMap*> (handle);
            return id >= 1 && id <= self.uris.size() ? self.uris[id - 1].c_str() : nullptr;
        };
    }

    LV2_URID operator() (const char* uri) { return map.map (map.handle, uri); }

    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

struct World
{
    World()
    {
        world = lilv_world_new();
        auto* bundle = lilv_new_file_uri (world, nullptr, SELVANE_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = lilv_new_uri (world, SELVANE_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }
    ~World() { lilv_world_free (world); }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

World& world()
{
    static World instance;
    return instance;
}

//==============================================================================
// One instance with the host's buffers. Every port starts connected (the atom
// ports to empty sequences) unless left out.
class Host
{
public:
    struct Options
    {
        bool withUridMap = true;
        std::vector<uint32_t> unconnected;
        bool inPlace = false;
    };

    Host() : Host (Options {}) {}

    explicit Host (Options optionsIn) : options (std::move (optionsIn))
    {
        if (options.withUridMap)
        {
            mapFeature = { LV2_URID__map, &urids.map };
            features.push_back (&mapFeature);
        }
        features.push_back (nullptr);
        instance = lilv_plugin_instantiate (world().plugin, rate, features.data());
        if (instance == nullptr)
            return;

        controls = defaults;
        for (uint32_t port = 0; port < numPorts; ++port)
            if (! isUnconnected (port))
                lilv_instance_connect_port (instance, port, bufferFor (port));
        lilv_instance_activate (instance);
    }

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool valid() const { return instance != nullptr; }
    float& control (Port port) { return controls[port]; }

    // Runs `input` (left and right the same) through in blocks of the given
    // lengths, cycled; returns both output channels.
    std::array<std::vector<float>, 2> process (const std::vector<float>& input, const std::vector<int>& blockLengths = { 512 })
    {
        std::array<std::vector<float>, 2> output { std::vector<float> (input.size()), std::vector<float> (input.size()) };
        size_t at = 0;
        for (size_t block = 0; at < input.size(); ++block)
        {
            const auto length = std::min (input.size() - at, (size_t) blockLengths[block % blockLengths.size()]);
            run (input.data() + at, output, at, (uint32_t) length);
            at += length;
        }
        return output;
    }

    // The control sequence of the next run: one time:Position at frame 0.
    void sendTempo (double bpm, int beatUnit)
    {
        lv2_atom_forge_init (&forge, &urids.map);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlBuffer.data()), sizeof (controlBuffer));
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urids (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, (float) bpm);
        lv2_atom_forge_key (&forge, urids (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, beatUnit);
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);
        controlHoldsEvents = true;
    }

    // The plug-in's own state, as a host stores it: key → (value, type).
    using SavedState = std::map<LV2_URID, std::pair<std::string, LV2_URID>>;

    SavedState saveState()
    {
        SavedState saved;
        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (iface == nullptr)
            return saved;
        iface->save (
            lilv_instance_get_handle (instance),
            [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
                (*static_cast<SavedState*> (handle))[key] = { std::string (static_cast<const char*> (value), size), type };
                return LV2_STATE_SUCCESS;
            },
            &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return saved;
    }

    LV2_State_Status restoreState (const SavedState& saved)
    {
        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (iface == nullptr)
            return LV2_STATE_ERR_NO_FEATURE;
        return iface->restore (
            lilv_instance_get_handle (instance),
            [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                const auto& state = *static_cast<const SavedState*> (handle);
                const auto it = state.find (key);
                if (it == state.end())
                    return nullptr;
                *size = it->second.first.size();
                *type = it->second.second;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return it->second.first.data();
            },
            const_cast<SavedState*> (&saved), 0, nullptr);
    }

    // The nine values the saved state's document holds, from a host's store.
    std::optional<std::array<float, 9>> savedValues (const SavedState& saved)
    {
        const auto it = saved.find (urids (SELVANE_LV2_URI ":StateString"));
        if (it == saved.end() || it->second.second != urids (LV2_ATOM__String))
            return {};
        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (juce::String::fromUTF8 (it->second.first.c_str())))
            return {};
        const auto assignments = selvane::state::read (block.getData(), block.getSize());
        if (! assignments)
            return {};
        std::array<float, 9> values {};
        for (const auto& assignment : *assignments)
            if (assignment.target == selvane::state::Assignment::Target::parameter)
                values[(size_t) assignment.parameter] = assignment.value;
        return values;
    }

    UridMap urids;

private:
    bool isUnconnected (uint32_t port) const
    {
        return std::find (options.unconnected.begin(), options.unconnected.end(), port) != options.unconnected.end();
    }

    void* bufferFor (uint32_t port)
    {
        switch (port)
        {
            case audioInL: case audioInR: return audioIn[port - audioInL].data();
            case audioOutL: case audioOutR: return (options.inPlace ? audioIn : audioOut)[port - audioOutL].data();
            case controlIn: return controlBuffer.data();
            case notifyOut: return notifyBuffer.data();
            default: return &controls[port];
        }
    }

    void run (const float* input, std::array<std::vector<float>, 2>& output, size_t at, uint32_t length)
    {
        for (auto& channel : audioIn)
            std::copy (input, input + length, channel.begin());
        if (! controlHoldsEvents)
            emptySequence (controlBuffer);
        controlHoldsEvents = false;
        emptySequence (notifyBuffer);
        reinterpret_cast<LV2_Atom*> (notifyBuffer.data())->size = sizeof (notifyBuffer) - sizeof (LV2_Atom);

        lilv_instance_run (instance, length);

        const auto& out = options.inPlace ? audioIn : audioOut;
        for (size_t c = 0; c < 2; ++c)
            std::copy (out[c].begin(), out[c].begin() + length, output[c].begin() + (long) at);
    }

    void emptySequence (std::array<uint64_t, 1024>& buffer)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
        sequence->atom.type = options.withUridMap ? urids (LV2_ATOM__Sequence) : 0;
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body = { 0, 0 };
    }

    static constexpr size_t maxBlock = 8192;
    Options options;
    LV2_Feature mapFeature {};
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;
    std::array<float, numPorts> controls {};
    std::array<std::vector<float>, 2> audioIn { std::vector<float> (maxBlock), std::vector<float> (maxBlock) };
    std::array<std::vector<float>, 2> audioOut { std::vector<float> (maxBlock), std::vector<float> (maxBlock) };
    std::array<uint64_t, 1024> controlBuffer {}, notifyBuffer {};
    bool controlHoldsEvents = false;
    LV2_Atom_Forge forge {};
};

std::vector<float> click (double seconds, double at)
{
    std::vector<float> input ((size_t) (seconds * rate));
    input[(size_t) (at * rate)] = 0.8f;
    return input;
}

// The sample where the output first moves after the click's own sample.
std::optional<size_t> firstEchoAfter (const std::vector<float>& output, size_t clickAt)
{
    for (size_t i = clickAt + 1; i < output.size(); ++i)
        if (std::abs (output[i]) > 1.0e-4f)
            return i;
    return {};
}

bool allFinite (const std::array<std::vector<float>, 2>& output)
{
    for (const auto& channel : output)
        for (const float sample : channel)
            if (! std::isfinite (sample) || std::abs (sample) > 1.0f)
                return false;
    return true;
}
} // namespace

//==============================================================================
TEST (Lv2Host, TheBundleLoadsAndAsksForNoFeature)
{
    ASSERT_NE (world().plugin, nullptr) << "no plug-in " SELVANE_LV2_URI " in " SELVANE_LV2_BUNDLE;
    auto* required = lilv_plugin_get_required_features (world().plugin);
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);

    // Every port but audio may be left unconnected.
    auto* optional = lilv_new_uri (world().world, LV2_CORE__connectionOptional);
    auto* audio = lilv_new_uri (world().world, LV2_CORE__AudioPort);
    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (world().plugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (world().plugin, index);
        if (! lilv_port_is_a (world().plugin, port, audio))
            EXPECT_TRUE (lilv_port_has_property (world().plugin, port, optional)) << "port " << index;
    }
    lilv_node_free (optional);
    lilv_node_free (audio);
}

// A host may connect nothing but audio (PipeWire's filter-chain leaves the
// atom ports alone), and may offer no feature at all: each port left out in
// turn, the echo still comes and nothing is written where nothing was given.
TEST (Lv2Host, RunsWithAnyPortLeftUnconnectedAndWithoutFeatures)
{
    std::vector<std::vector<uint32_t>> cases;
    for (uint32_t port = controlIn; port < numPorts; ++port)
        cases.push_back ({ port });
    cases.push_back ({ controlIn, notifyOut, latency, freeWheeling, enabled, delayTime, delayFeedback, mode, balance,
                       pingPong, highCut, lowCut, dryWet, gain });
    cases.push_back ({ audioOutR });  // an output the host discards
    cases.push_back ({ audioInR });   // an input the host leaves silent

    for (const bool withUridMap : { true, false })
        for (const auto& unconnected : cases)
        {
            Host host ({ withUridMap, unconnected });
            ASSERT_TRUE (host.valid());
            const auto output = host.process (click (3.0, 0.25), { 1024 });
            EXPECT_TRUE (allFinite (output)) << "port " << unconnected.front() << (withUridMap ? "" : ", no urid:map");
            if (unconnected.front() != audioOutR)
                EXPECT_TRUE (firstEchoAfter (output[0], (size_t) (0.25 * rate)).has_value())
                    << "no echo with port " << unconnected.front() << " unconnected";
        }
}

// No block-length feature: any length from 1 to 8192 frames, in any order,
// gives the bits one fixed length gives.
TEST (Lv2Host, AnyBlockLengthGivesTheSameBits)
{
    const auto input = click (4.0, 0.3);
    Host fixed;
    fixed.control (delayFeedback) = 0.7f;
    const auto reference = fixed.process (input, { 512 });

    testing_support::TestRandom random (31);
    std::vector<int> lengths { 1, 8192, 2, 4095, 7 };
    for (int i = 0; i < 200; ++i)
        lengths.push_back (1 + random.below (8192));
    Host varied;
    varied.control (delayFeedback) = 0.7f;
    const auto output = varied.process (input, lengths);
    EXPECT_EQ (output[0], reference[0]);
    EXPECT_EQ (output[1], reference[1]);

    Host inPlace ({ true, {}, true });
    inPlace.control (delayFeedback) = 0.7f;
    EXPECT_EQ (inPlace.process (input, lengths)[0], reference[0]) << "with the outputs on the inputs' buffers";
}

// A value outside a port's range acts as the nearest end; a value that is no
// number leaves the parameter as it was.
TEST (Lv2Host, ControlValuesAreHeldToTheirRangeAndNonNumbersIgnored)
{
    const auto input = click (4.0, 0.2);
    const auto render = [&] (Port port, float value) {
        Host host;
        host.control (port) = value;
        return host.process (input)[0];
    };
    struct Case
    {
        Port port;
        float given, actsAs;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    for (const auto& c : { Case { delayFeedback, 5.0f, 1.0f }, Case { delayFeedback, -2.0f, 0.0f },
                           Case { gain, 7.0f, 1.0f }, Case { delayTime, -1.0f, 0.0f }, Case { delayTime, 3.0f, 1.0f },
                           Case { balance, 1.0e30f, 1.0f }, Case { delayFeedback, nan, defaults[delayFeedback] },
                           Case { gain, inf, defaults[gain] }, Case { mode, -inf, defaults[mode] } })
    {
        const auto output = render (c.port, c.given);
        EXPECT_EQ (output, render (c.port, c.actsAs)) << "port " << c.port << " given " << c.given;
        if (c.actsAs != defaults[c.port])
            EXPECT_NE (output, render (c.port, defaults[c.port])) << "port " << c.port << " given " << c.given << " changed nothing";
        for (const float sample : output)
            ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 1.0f) << "port " << c.port << " given " << c.given;
    }
}

// A host that writes a port and saves before the next run saves what it wrote;
// the state restores into a fresh instance with the host's ports as they were.
TEST (Lv2Host, AStateSavedBeforeTheNextRunHoldsWhatTheHostWrote)
{
    Host host;
    host.process (click (0.1, 0.05));
    host.control (delayTime) = 0.7f;
    host.control (gain) = 0.25f;
    const auto saved = host.saveState();
    const auto values = host.savedValues (saved);
    ASSERT_TRUE (values.has_value());
    EXPECT_FLOAT_EQ ((*values)[0], 0.7f);
    EXPECT_FLOAT_EQ ((*values)[8], 0.25f);

    Host restored;
    restored.control (delayTime) = 0.7f;
    restored.control (gain) = 0.25f;
    ASSERT_EQ (restored.restoreState (saved), LV2_STATE_SUCCESS);
    const auto again = restored.savedValues (restored.saveState());
    ASSERT_TRUE (again.has_value());
    EXPECT_EQ (*again, *values);

    // Not a state at all: refused, nothing changed.
    Host other;
    Host::SavedState foreign = saved;
    foreign.begin()->second.first = "not a state";
    EXPECT_NE (other.restoreState (foreign), LV2_STATE_SUCCESS);
    EXPECT_NE (other.restoreState ({}), LV2_STATE_SUCCESS);
    const auto untouched = other.savedValues (other.saveState());
    ASSERT_TRUE (untouched.has_value());
    EXPECT_FLOAT_EQ ((*untouched)[0], defaults[delayTime]);
}

// The synced mode follows the tempo a host sends as time:Position, and keeps
// it until the host says otherwise.
TEST (Lv2Host, TheSyncedModeFollowsTheHostsTimePosition)
{
    Host host;
    host.control (mode) = 1.0f;         // sync
    host.control (delayTime) = 0.625f;  // 1/4
    host.sendTempo (90.0, 4);
    // Silence first, long enough for the delay to glide onto its length.
    host.process (std::vector<float> ((size_t) (40 * rate)), { 4096 });
    const auto output = host.process (click (1.0, 0.1), { 4096 });
    const auto echo = firstEchoAfter (output[0], (size_t) (0.1 * rate));
    ASSERT_TRUE (echo.has_value());
    EXPECT_EQ (*echo - (size_t) (0.1 * rate), 32000u) << "a quarter note at 90 bpm is 2/3 s";
}

// A fresh instance starts where its settings put it: the first echo of a click
// at 0.5 s comes exactly the delay after it, whether the settings come from
// the ports, from a state restored before the first run, or from one restored
// after a silent run (Ardour runs one to read the latency port first).
TEST (Lv2Host, AFreshInstanceEchoesWhereItsSettingsPutIt)
{
    const size_t clickAt = (size_t) (0.5 * rate);
    const auto firstEchoDelay = [&] (Host& host) {
        const auto output = host.process (click (1.0, 0.5));
        const auto echo = firstEchoAfter (output[0], clickAt);
        return echo ? (long) (*echo - clickAt) : -1L;
    };

    Host fromPorts;  // the defaults: the medium mode's 100 ms
    EXPECT_EQ (firstEchoDelay (fromPorts), 4800);

    Host saver;
    saver.control (delayTime) = 0.2f;  // 0.1 + 0.9 x 0.2 = 0.28 s
    const auto saved = saver.saveState();

    Host restoredFirst;
    restoredFirst.control (delayTime) = 0.2f;
    ASSERT_EQ (restoredFirst.restoreState (saved), LV2_STATE_SUCCESS);
    EXPECT_EQ (firstEchoDelay (restoredFirst), 13440);

    Host silentRunFirst;
    silentRunFirst.process (std::vector<float> (1024));
    silentRunFirst.control (delayTime) = 0.2f;
    ASSERT_EQ (silentRunFirst.restoreState (saved), LV2_STATE_SUCCESS);
    EXPECT_EQ (firstEchoDelay (silentRunFirst), 13440);
}
