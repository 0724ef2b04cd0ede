// The plug-in as an LV2 host runs it, for callgrind to count the instructions
// of each run() call (scripts/bench-instructions.sh):
//   selvane-lv2-instruction-count BUNDLE CASE BLOCKS [BLOCK_SIZE]
// BUNDLE: the LV2 bundle's folder (the plug-in is found in it by its URI).
// CASE: settled, moving, silence, gain-return (bench/Workload.h).
// BLOCK_SIZE: 512 (default) or anything from 1 to 8192.
//
// Two in, two out at 48 kHz. The host side is what a minimal host gives: the
// URID map, the block-length options, bounded block lengths. Every port is
// looked at once: the audio ports are connected by their symbols, atom ports
// get an event sequence each, the nine parameters' control ports (named
// after them) the values the cases set; any other port is left alone where
// it is optional, as a host may leave it (latency, free-wheeling, enabled),
// and otherwise given a value of its own at its default.

#include "Workload.h"

#include "PluginIdentity.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace bench;

namespace
{
[[noreturn]] void fail (const std::string& what)
{
    std::fprintf (stderr, "selvane-lv2-instruction-count: %s\n", what.c_str());
    std::exit (1);
}

// The host's URID map: URIs numbered in the order they are first asked for.
struct UridMap
{
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    static LV2_URID callback (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); }
};

// An atom sequence port's buffer, 8-byte aligned.
struct AtomBuffer
{
    explicit AtomBuffer (size_t bytes) : words ((bytes + 7) / 8, 0) {}

    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
    uint32_t capacity() const { return (uint32_t) (words.size() * 8); }

    // What a host hands an input port before each run: an empty sequence.
    void makeEmptySequence (LV2_URID sequenceType)
    {
        sequence()->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence()->atom.type = sequenceType;
        sequence()->body.unit = 0;
        sequence()->body.pad = 0;
    }

    // And an output port: all its space, as a chunk.
    void makeRoomForOutput (LV2_URID chunkType)
    {
        sequence()->atom.size = capacity() - (uint32_t) sizeof (LV2_Atom);
        sequence()->atom.type = chunkType;
    }

    std::vector<uint64_t> words;
};

class Lv2Host
{
public:
    Lv2Host (const char* bundlePath, int blockSizeIn) : blockSize (blockSizeIn), input (2), output (2)
    {
        world = lilv_world_new();
        std::string path = bundlePath;
        if (path.empty() || path.back() != '/')
            path += '/';
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, path.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        LilvNode* uri = lilv_new_uri (world, selvane::identity::lv2Uri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            fail ("no plug-in " + std::string (selvane::identity::lv2Uri) + " in " + path);

        maxBlockLength = blockSize;
        const LV2_URID intType = urids.map (LV2_ATOM__Int), floatType = urids.map (LV2_ATOM__Float);
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockLength },
                    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockLength },
                    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &maxBlockLength },
                    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        mapFeature = { LV2_URID__map, &uridMap };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
        if (instance == nullptr)
            fail ("the plug-in did not instantiate");

        for (auto& channel : input)
            channel.assign ((size_t) blockSize, 0.0f);
        for (auto& channel : output)
            channel.assign ((size_t) blockSize, 0.0f);
        for (int i = 0; i < selvane::numParameters; ++i)
            parameters[(size_t) i] = selvane::parameterTable[(size_t) i].defaultValue;
        connectPorts();
        lilv_instance_activate (instance);
    }

    ~Lv2Host()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        lilv_world_free (world);
    }

    void set (int index, float value) { parameters[(size_t) index] = value; }

    // The input of the next block: the workload's table, or silence.
    void fillInput (bool silent)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                input[(size_t) c][(size_t) i] = silent ? 0.0f : inputTable (c, (int) ((playedFrames + i) % inputFrames));
    }

    // Everything a host does around run(), then run() itself.
    template <typename Run>
    void processBlock (Run&& run)
    {
        for (auto& port : events)
            port.makeEmptySequence (urids.map (LV2_ATOM__Sequence));
        for (auto& port : notifications)
            port.makeRoomForOutput (urids.map (LV2_ATOM__Chunk));
        run (instance, (uint32_t) blockSize);
        playedFrames += blockSize;
    }

    bool outputIsSilent() const
    {
        for (const auto& channel : output)
            for (float sample : channel)
                if (sample != 0.0f)
                    return false;
        return true;
    }

    float firstOutputSample() const { return output[0][0]; }

    const int blockSize;

private:
    void connectPorts()
    {
        LilvNode* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* optional = lilv_new_uri (world, LV2_CORE__connectionOptional);

        const std::pair<const char*, float*> audio[] = { { "audio_in_1", input[0].data() }, { "audio_in_2", input[1].data() },
                                                         { "audio_out_1", output[0].data() }, { "audio_out_2", output[1].data() } };
        int audioConnected = 0;
        for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            const bool isInput = lilv_port_is_a (plugin, port, inputPort);
            void* data = nullptr;
            if (lilv_port_is_a (plugin, port, audioPort))
            {
                for (auto [name, buffer] : audio)
                    if (symbol == name)
                        data = buffer;
                if (data == nullptr)
                    fail ("an audio port the harness does not know: " + symbol);
                ++audioConnected;
            }
            else if (lilv_port_is_a (plugin, port, atomPort))
                data = (isInput ? events : notifications).emplace_back (isInput ? 4096 : 65536).sequence();
            else if (const int parameter = parameterNamed (symbol); parameter >= 0 && isInput)
                data = &parameters[(size_t) parameter];
            else if (! lilv_port_has_property (plugin, port, optional))
            {
                LilvNode* value = nullptr;
                lilv_port_get_range (plugin, port, &value, nullptr, nullptr);
                data = &otherControls.emplace_back (value != nullptr ? lilv_node_as_float (value) : 0.0f);
                lilv_node_free (value);
            }
            if (data != nullptr)
                lilv_instance_connect_port (instance, index, data);
        }
        if (audioConnected != 4)
            fail ("the plug-in does not have two audio inputs and two outputs named as expected");

        for (LilvNode* node : { audioPort, atomPort, inputPort, optional })
            lilv_node_free (node);
    }

    static int parameterNamed (const std::string& symbol)
    {
        for (int i = 0; i < selvane::numParameters; ++i)
            if (symbol == selvane::parameterTable[(size_t) i].name)
                return i;
        return -1;
    }

    static float inputTable (int channel, int frame)
    {
        static const std::vector<float> table = [] {
            std::vector<float> samples (2 * (size_t) inputFrames);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < inputFrames; ++i)
                    samples[(size_t) (c * inputFrames + i)] = inputSample (c, i);
            return samples;
        }();
        return table[(size_t) (channel * inputFrames + frame)];
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    UridMap urids;
    LV2_URID_Map uridMap { &urids, UridMap::callback };
    int32_t maxBlockLength = 0, minBlockLength = 1;
    float rate = (float) sampleRate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    std::vector<std::vector<float>> input, output;
    std::deque<AtomBuffer> events, notifications;  // the atom input and output ports' buffers
    std::array<float, selvane::numParameters> parameters {};
    std::deque<float> otherControls;  // required control ports that are not parameters
    long playedFrames = 0;
};

void unmeasuredRun (LilvInstance* instance, uint32_t frames) { lilv_instance_run (instance, frames); }
} // namespace

// What callgrind counts: one run() of a measured block.
__attribute__ ((noinline)) void measuredRun (LilvInstance* instance, uint32_t frames)
{
    lilv_instance_run (instance, frames);
}

int main (int argc, char* argv[])
{
    if (argc < 4 || argc > 5)
    {
        std::fprintf (stderr, "usage: selvane-lv2-instruction-count BUNDLE settled|moving|silence|gain-return BLOCKS [BLOCK_SIZE]\n");
        return 2;
    }
    const std::string which = argv[2];
    const int blocks = std::atoi (argv[3]);
    const int size = argc == 5 ? std::atoi (argv[4]) : blockSize;
    if (which != "settled" && which != "moving" && which != "silence" && which != "gain-return")
        fail ("unknown case '" + which + "'");
    if (blocks < 1 || size < 1 || size > 8192)
        fail ("BLOCKS must be a positive number and BLOCK_SIZE 1 to 8192");

    Lv2Host host (argv[1], size);
    for (auto [index, value] : settings)
        host.set (index, value);

    auto play = [&host] (int frames, bool silent) {
        for (int played = 0; played < frames; played += host.blockSize)
        {
            host.fillInput (silent);
            host.processBlock (unmeasuredRun);
        }
    };
    play (settleFrames, false);

    const bool silent = which == "silence";
    if (silent)
        play (silenceBeforeFrames, true);
    if (which == "gain-return")
    {
        host.set (selvane::kGain, gainAwayValue);
        play (gainAwayFrames, false);
        host.set (selvane::kGain, selvane::parameterTable[selvane::kGain].defaultValue);
        play (gainBackFrames, false);
    }

    for (int block = 0; block < blocks; ++block)
    {
        if (which == "moving")
            turnTheDelayTime ((long) block * host.blockSize, host.blockSize, [&host] (int index, float value) { host.set (index, value); });
        host.fillInput (silent);
        host.processBlock (measuredRun);
        if (silent && ! host.outputIsSilent())
            fail ("the output of a silent input, a minute on, is not silence");
    }
    std::printf ("%s: %d blocks of %d frames, output %g\n", which.c_str(), blocks, host.blockSize, (double) host.firstOutputSample());
    return 0;
}
