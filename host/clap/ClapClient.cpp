// The CLAP client's C glue: the entry point hosts find in Selvane.clap, the
// plug-in factory, and every call of the CLAP 1.x interface (ClapAbi.h)
// handed to the instance it is for (ClapInstance.h) or to its editor
// (ClapEditor.h). Nothing here decides anything.

#include "host/clap/ClapAbi.h"
#include "host/clap/ClapInstance.h"

#include "PluginIdentity.h"
#include "dsp/ParameterTable.h"

#include <cstring>

namespace
{
using selvane::clap::ClapEditor;
using selvane::clap::ClapInstance;

// Each callback below turns the host's plugin pointer back into the instance the factory made for
// it. ClapInstance's constructor copies pluginCalls into its own clap_plugin_t and stores itself
// in that copy's plugin_data, so one shared table serves every instance.
ClapInstance& self (const clap_plugin_t* plugin) { return ClapInstance::of (plugin); }

//==============================================================================
// Who the plug-in is.
constexpr const char* features[] = { "audio-effect", "delay", "stereo", "mono", nullptr };

// The two empty strings fill the manual and support URL fields. The id given here is also the one
// the factory compares a host's create request against.
const clap_plugin_descriptor_t descriptor {
    CLAP_VERSION,
    selvane::identity::clapId,
    selvane::identity::name,
    selvane::identity::manufacturer,
    selvane::identity::website,
    "",
    "",
    selvane::identity::version,
    selvane::identity::description,
    features,
};

//==============================================================================
// The extensions.
const clap_plugin_audio_ports_t audioPorts {
    [] (const clap_plugin_t*, bool) -> uint32_t { return 1; },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
        // Each direction has exactly one port. A null info is refused here, and the instance
        // describes port 0 from the configuration in force and refuses any other index.
        return info != nullptr && self (p).audioPort (index, isInput, *info);
    },
};

// The list of configurations is the same for every instance, so the count and the info need no
// instance. Only the selection goes to the instance whose layout changes.
const clap_plugin_audio_ports_config_t audioPortsConfig {
    [] (const clap_plugin_t*) { return ClapInstance::numConfigurations(); },
    [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config) {
        return config != nullptr && ClapInstance::configurationInfo (index, *config);
    },
    [] (const clap_plugin_t* p, clap_id id) { return self (p).selectConfiguration (id); },
};

// The note ports are one MIDI input and no output, so the plug-in can be played or synced from
// MIDI without an audio path for notes.
const clap_plugin_note_ports_t notePorts {
    [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
    [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info) {
        // Only input port 0 exists, and every other request is refused.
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

// The count comes from the parameter table's constant, so ids run from 0 to that count minus one.
// Every value the host sees is normalized to the range 0 to 1.
const clap_plugin_params_t params {
    [] (const clap_plugin_t*) { return (uint32_t) selvane::numParameters; },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
        return info != nullptr && self (p).parameterInfo (index, *info);
    },
    [] (const clap_plugin_t* p, clap_id id, double* value) { return value != nullptr && self (p).parameterValue (id, *value); },
    [] (const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t capacity) {
        // The text buffer is not checked here. The instance refuses a null text, a zero capacity
        // or a value that is not finite.
        return self (p).valueToText (id, value, text, capacity);
    },
    [] (const clap_plugin_t* p, clap_id id, const char* text, double* value) {
        return value != nullptr && self (p).textToValue (id, text, *value);
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { self (p).flush (in, out); },
};

// A null stream fails before the instance is reached, so save and load only ever see a real
// stream.
const clap_plugin_state_t state {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && self (p).saveState (*stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && self (p).loadState (*stream); },
};

const clap_plugin_latency_t latency {
    [] (const clap_plugin_t* p) { return self (p).latency(); },
};

// tailForHost also records the figure it hands out. Each later process call compares against that
// figure to decide whether to tell the host the tail changed.
const clap_plugin_tail_t tail {
    [] (const clap_plugin_t* p) { return self (p).tailForHost(); },
};

// The first callback says the plug-in has no hard realtime requirement. The instance accepts only
// the realtime and offline render modes.
const clap_plugin_render_t render {
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t* p, clap_plugin_render_mode mode) { return self (p).setRenderMode (mode); },
};

// Callbacks in CLAP's gui order: resizing is refused, transient windows are refused, title
// suggestions are ignored, and show and hide map to one visibility call.
const clap_plugin_gui_t gui {
    [] (const clap_plugin_t*, const char* api, bool floating) { return ClapEditor::isApiSupported (api, floating); },
    [] (const clap_plugin_t*, const char** api, bool* floating) {
        // The preferred window is the platform's own embedded API, never a floating window.
        if (api == nullptr || floating == nullptr)
            return false;
        *api = selvane::clap::windowApi;
        *floating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool floating) { return self (p).editor().create (api, floating); },
    [] (const clap_plugin_t* p) { self (p).editor().destroy(); },
    [] (const clap_plugin_t* p, double scale) { return self (p).editor().setScale (scale); },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return self (p).editor().getSize (width, height); },
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
    // A fixed size: whatever the host proposes, the editor's own.
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return self (p).editor().getSize (width, height); },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height) {
        // A set_size call succeeds only for the editor's current size. With the editor at 600 by
        // 400, a request for 600 by 400 returns true and one for 640 by 400 returns false.
        uint32_t w = 0, h = 0;
        return self (p).editor().getSize (&w, &h) && w == width && h == height;
    },
    [] (const clap_plugin_t* p, const clap_window_t* window) { return self (p).editor().setParent (window); },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) { return self (p).editor().show (true); },
    [] (const clap_plugin_t* p) { return self (p).editor().show (false); },
};

const clap_plugin_timer_support_t timerSupport {
    [] (const clap_plugin_t* p, clap_id id) { self (p).editor().onTimer (id); },
};

const clap_plugin_posix_fd_support_t fdSupport {
    [] (const clap_plugin_t* p, int fd, uint32_t) { self (p).editor().onFd (fd); },
};

// Extensions are found by exact string comparison. A null or unknown id gives nullptr, which tells
// the host the extension is not offered.
const void* extension (const char* id)
{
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
// The plug-in's own calls, the same for every instance.
const clap_plugin_t pluginCalls {
    &descriptor,
    nullptr,
    [] (const clap_plugin_t* p) { return self (p).init(); },
    [] (const clap_plugin_t* p) { delete &self (p); },
    [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) { return self (p).activate (rate, maxFrames); },
    [] (const clap_plugin_t* p) { self (p).deactivate(); },
    [] (const clap_plugin_t*) { return true; },
    [] (const clap_plugin_t*) {},
    [] (const clap_plugin_t* p) { self (p).reset(); },
    [] (const clap_plugin_t* p, const clap_process_t* process) -> clap_process_status {
        // A null process block is reported as an error rather than dereferenced.
        return process != nullptr ? self (p).process (*process) : CLAP_PROCESS_ERROR;
    },
    [] (const clap_plugin_t*, const char* id) { return extension (id); },
    [] (const clap_plugin_t*) {},
};

// One plug-in only: index 0 gives the descriptor and any other index gives nullptr.
const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        // Creation is refused for a null host or id, for any other plug-in's id, and for a host
        // whose CLAP version is not compatible.
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        // The instance is allocated here and freed by the plug-in's destroy callback, which
        // deletes it. The host receives the instance's own clap_plugin_t, not pluginCalls.
        return (new ClapInstance (host, pluginCalls))->clapPlugin();
    },
};
} // namespace

// The exported entry: init always succeeds, deinit does nothing, and only the plug-in factory id
// gets an answer.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION,
    [] (const char*) { return true; },
    [] () {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};
