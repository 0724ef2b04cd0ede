/*
 * Declares, as plain C structs of fields and function pointers, the CLAP types passed between host
 * and plug-in. It covers versions and IDs, the event header and concrete events, audio buffers and
 * the process call, the host and plug-in objects, the factory and entry, and extension tables
 * named by string IDs. Each call goes through a function pointer that takes the host or plug-in
 * object first, so each side reaches the other only through these tables. The static_asserts at
 * the end pin sizes and offsets per pointer width, so an added, dropped or reordered field fails
 * the build.
 */
#pragma once

// The part of the CLAP 1.x plug-in ABI that Selvane and its test hosts use,
// declared here from the published interface (names, identifiers, field
// order and calling convention), as fst.h declares VST 2.x. Plain C layouts:
// the checks at the end hold them to the published sizes and offsets on
// x86-64 and i686 (Linux and Windows).

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
 // cdecl matters on 32-bit Windows, where a different convention would clean the stack the other
 // way; on x86-64 the keyword has no effect.
 #define CLAP_ABI __cdecl
 #define CLAP_EXPORT __declspec (dllexport)
#else
 #define CLAP_ABI
 // Keeps the entry symbol exported even when the build hides symbols by default.
 #define CLAP_EXPORT __attribute__ ((visibility ("default")))
#endif

extern "C" {

//==============================================================================
// Versions, identifiers and sizes.
struct clap_version_t
{
    // Three 4-byte fields, 12 bytes on both widths; that odd size is why a following pointer is
    // padded to 16 on x86-64.
    uint32_t major, minor, revision;
};

constexpr clap_version_t CLAP_VERSION { 1, 1, 10 };

// A host or plug-in of any 1.x version speaks this ABI.
constexpr bool clap_version_is_compatible (clap_version_t v) noexcept { return v.major >= 1; }

using clap_id = uint32_t;
// The reserved "no ID" value, the largest clap_id.
constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
// Sizes of the fixed char arrays in the info structs below; text copied into them must fit along
// with its terminating null.
constexpr std::size_t CLAP_NAME_SIZE = 256;
constexpr std::size_t CLAP_PATH_SIZE = 1024;

// Forward declarations, so function-pointer fields can name these types before their definitions.
struct clap_host_t;
struct clap_plugin_t;

//==============================================================================
// Events.
struct clap_event_header_t
{
    uint32_t size;  // of the whole event, header included
    uint32_t time;  // sample offset inside the block
    // type is read together with space_id; only CLAP_CORE_EVENT_SPACE_ID selects the CLAP_EVENT_*
    // values below.
    uint16_t space_id;
    // Tells which concrete struct begins with this header; size then gives how many bytes to copy
    // or step over.
    uint16_t type;
    // A mask of CLAP_EVENT_IS_LIVE and CLAP_EVENT_DONT_RECORD.
    uint32_t flags;
};

constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum : uint32_t
{
    CLAP_EVENT_IS_LIVE = 1u << 0,
    CLAP_EVENT_DONT_RECORD = 1u << 1,
};

enum : uint16_t
{
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Each concrete event starts with the header, so a header with type CLAP_EVENT_PARAM_VALUE can be
// cast to this struct.
struct clap_event_param_value_t
{
    clap_event_header_t header;
    clap_id param_id;
    // cookie is pointer-sized, so every later field shifts with the pointer width (see the checks
    // at the end).
    void* cookie;
    int32_t note_id;  // -1: any
    int16_t port_index, channel, key;
    // Aligned to 8: on x86-64 key sits at 40 and value at 48, while on 32-bit key sits at 32, ends
    // at 34, and value is padded to 40.
    double value;
};

struct clap_event_param_gesture_t
{
    clap_event_header_t header;
    clap_id param_id;
};

struct clap_event_midi_t
{
    clap_event_header_t header;
    // Bytes need no alignment, so data follows port_index at 18 and ends at 21. The struct is then
    // padded to 24 for the header's 4-byte fields.
    uint16_t port_index;
    uint8_t data[3];
};

enum : uint32_t
{
    CLAP_TRANSPORT_HAS_TEMPO = 1u << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1u << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1u << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7,
};

using clap_beattime = int64_t;  // beats × CLAP_BEATTIME_FACTOR
using clap_sectime = int64_t;   // seconds × CLAP_SECTIME_FACTOR
// Beat positions are fixed point with 31 fractional bits: 1.5 beats is stored as 1.5 × 2^31 =
// 3221225472.
constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t (1) << 31;
// Seconds use the same scale, so 2 seconds is stored as 4294967296.
constexpr int64_t CLAP_SECTIME_FACTOR = int64_t (1) << 31;

struct clap_event_transport_t
{
    clap_event_header_t header;
    // A mask of the CLAP_TRANSPORT_* bits.
    uint32_t flags;
    // The header and flags take 20 bytes, so this 8-byte field is aligned to 24. The struct has no
    // pointers, so both widths give 104 bytes.
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;      // beats per minute
    double tempo_inc;  // per sample
    clap_beattime loop_start_beats, loop_end_beats;
    clap_sectime loop_start_seconds, loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num, tsig_denom;
};

struct clap_input_events_t
{
    void* ctx;
    // size and get receive the list itself, so ctx carries the host's own data. The header get
    // returns is cast by its type.
    uint32_t (CLAP_ABI* size) (const clap_input_events_t* list);
    const clap_event_header_t* (CLAP_ABI* get) (const clap_input_events_t* list, uint32_t index);
};

struct clap_output_events_t
{
    void* ctx;
    // A false return means the event was not taken.
    bool (CLAP_ABI* try_push) (const clap_output_events_t* list, const clap_event_header_t* event);
};

//==============================================================================
// Audio and the process call.
struct clap_audio_buffer_t
{
    // Sample arrays for 32-bit floats or doubles, each indexed by channel up to channel_count.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Aligned to 8 on both widths: offset 24 on x86-64 and 16 on 32-bit, after two 4-byte counts.
    uint64_t constant_mask;
};

enum : int32_t
{
    // The error status is 0, so a zero-initialised status reads as an error.
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};
using clap_process_status = int32_t;

struct clap_process_t
{
    int64_t steady_time;  // -1: unknown
    // The block length; each channel array in the buffers below holds this many frames.
    uint32_t frames_count;
    const clap_event_transport_t* transport;  // null: free-running
    // Arrays of audio_inputs_count and audio_outputs_count buffers; only the outputs are writable.
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

//==============================================================================
// Host, plug-in, factory and entry.
struct clap_host_t
{
    clap_version_t clap_version;
    // Follows the 12-byte version at pointer alignment, so it sits at 16 on x86-64 and at 12 on
    // 32-bit.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Looks up an extension ID such as CLAP_EXT_PARAMS; the caller casts the result to the
    // matching clap_host_*_t table.
    const void* (CLAP_ABI* get_extension) (const clap_host_t* host, const char* extension_id);
    void (CLAP_ABI* request_restart) (const clap_host_t* host);
    void (CLAP_ABI* request_process) (const clap_host_t* host);
    void (CLAP_ABI* request_callback) (const clap_host_t* host);
};

struct clap_plugin_descriptor_t
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // ends with a null pointer
};

struct clap_plugin_t
{
    const clap_plugin_descriptor_t* desc;
    // Every function below receives only this struct, so plugin_data is the way back to the
    // plug-in's own object.
    void* plugin_data;
    bool (CLAP_ABI* init) (const clap_plugin_t* plugin);
    void (CLAP_ABI* destroy) (const clap_plugin_t* plugin);
    // Gives the sample rate and the bounds that frames_count stays within while active.
    bool (CLAP_ABI* activate) (const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
    void (CLAP_ABI* deactivate) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* start_processing) (const clap_plugin_t* plugin);
    void (CLAP_ABI* stop_processing) (const clap_plugin_t* plugin);
    void (CLAP_ABI* reset) (const clap_plugin_t* plugin);
    clap_process_status (CLAP_ABI* process) (const clap_plugin_t* plugin, const clap_process_t* process);
    const void* (CLAP_ABI* get_extension) (const clap_plugin_t* plugin, const char* id);
    void (CLAP_ABI* on_main_thread) (const clap_plugin_t* plugin);
};

// Passed to the entry's get_factory to obtain a clap_plugin_factory_t.
#define CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"

struct clap_plugin_factory_t
{
    uint32_t (CLAP_ABI* get_plugin_count) (const clap_plugin_factory_t* factory);
    const clap_plugin_descriptor_t* (CLAP_ABI* get_plugin_descriptor) (const clap_plugin_factory_t* factory, uint32_t index);
    // The plug-in is chosen by the descriptor's id string, not by index.
    const clap_plugin_t* (CLAP_ABI* create_plugin) (const clap_plugin_factory_t* factory, const clap_host_t* host, const char* plugin_id);
};

struct clap_plugin_entry_t
{
    clap_version_t clap_version;
    bool (CLAP_ABI* init) (const char* plugin_path);
    void (CLAP_ABI* deinit) ();
    const void* (CLAP_ABI* get_factory) (const char* factory_id);
};

//==============================================================================
// Extensions.
#define CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
// Extension IDs are compared as strings in either side's get_extension; each names one of the
// tables below.
#define CLAP_EXT_AUDIO_PORTS_CONFIG "clap.audio-ports-config"
#define CLAP_EXT_NOTE_PORTS "clap.note-ports"
#define CLAP_EXT_PARAMS "clap.params"
#define CLAP_EXT_STATE "clap.state"
#define CLAP_EXT_LATENCY "clap.latency"
#define CLAP_EXT_TAIL "clap.tail"
#define CLAP_EXT_RENDER "clap.render"
#define CLAP_EXT_GUI "clap.gui"
#define CLAP_EXT_TIMER_SUPPORT "clap.timer-support"
#define CLAP_EXT_POSIX_FD_SUPPORT "clap.posix-fd-support"
#define CLAP_EXT_THREAD_CHECK "clap.thread-check"

#define CLAP_PORT_MONO "mono"
#define CLAP_PORT_STEREO "stereo"

enum : uint32_t
{
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

struct clap_audio_port_info_t
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports_t
{
    // is_input picks inputs or outputs, so count and get are called once per direction.
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
};

enum : uint32_t
{
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1u << 0,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1u << 1,
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1u << 2,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1u << 3,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1u << 4,
    CLAP_AUDIO_PORTS_RESCAN_LIST = 1u << 5,
};

struct clap_host_audio_ports_t
{
    bool (CLAP_ABI* is_rescan_flag_supported) (const clap_host_t* host, uint32_t flag);
    void (CLAP_ABI* rescan) (const clap_host_t* host, uint32_t flags);
};

struct clap_audio_ports_config_t
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    // A bool after two counts at 260 and 264 lands at 268. The next uint32 is aligned to 272,
    // leaving three padding bytes.
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};

struct clap_plugin_audio_ports_config_t
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    // select takes a configuration's id, not its index from get.
    bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
};

enum : uint32_t
{
    CLAP_NOTE_DIALECT_CLAP = 1u << 0,
    CLAP_NOTE_DIALECT_MIDI = 1u << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1u << 3,
};

struct clap_note_port_info_t
{
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    // name comes last, so 12 + 256 = 268 bytes with no padding on either width.
    char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports_t
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
};

enum : uint32_t
{
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
};

struct clap_param_info_t
{
    // cookie is pointer-sized, so name starts at 16 on x86-64 and at 12 on 32-bit.
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    // module ends at 1296 on x86-64 and at 1292 on 32-bit. Aligning this double to 8 brings both
    // layouts to 1296, and default_value ends them at 1320.
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params_t
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    // get_info works by position; the other calls take a param_id.
    bool (CLAP_ABI* get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (CLAP_ABI* get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // Writes into out_buffer within out_buffer_capacity bytes.
    bool (CLAP_ABI* value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer, uint32_t out_buffer_capacity);
    bool (CLAP_ABI* text_to_value) (const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text, double* out_value);
    void (CLAP_ABI* flush) (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
};

enum : uint32_t
{
    CLAP_PARAM_RESCAN_VALUES = 1u << 0,
    CLAP_PARAM_RESCAN_TEXT = 1u << 1,
    CLAP_PARAM_RESCAN_INFO = 1u << 2,
    CLAP_PARAM_RESCAN_ALL = 1u << 3,
};

struct clap_host_params_t
{
    void (CLAP_ABI* rescan) (const clap_host_t* host, uint32_t flags);
    void (CLAP_ABI* clear) (const clap_host_t* host, clap_id param_id, uint32_t flags);
    void (CLAP_ABI* request_flush) (const clap_host_t* host);
};

struct clap_istream_t
{
    void* ctx;
    int64_t (CLAP_ABI* read) (const clap_istream_t* stream, void* buffer, uint64_t size);  // 0: end, -1: error
};

struct clap_ostream_t
{
    void* ctx;
    int64_t (CLAP_ABI* write) (const clap_ostream_t* stream, const void* buffer, uint64_t size);  // -1: error
};

struct clap_plugin_state_t
{
    bool (CLAP_ABI* save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (CLAP_ABI* load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
};

struct clap_host_state_t
{
    void (CLAP_ABI* mark_dirty) (const clap_host_t* host);
};

struct clap_plugin_latency_t
{
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
};

// Any tail of INT32_MAX samples or more is infinite.
struct clap_plugin_tail_t
{
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
};

// Called on the audio thread when the tail has changed.
struct clap_host_tail_t
{
    void (CLAP_ABI* changed) (const clap_host_t* host);
};

enum : int32_t
{
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
using clap_plugin_render_mode = int32_t;

struct clap_plugin_render_t
{
    bool (CLAP_ABI* has_hard_realtime_requirement) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
};

#define CLAP_WINDOW_API_WIN32 "win32"
#define CLAP_WINDOW_API_COCOA "cocoa"
#define CLAP_WINDOW_API_X11 "x11"
#define CLAP_WINDOW_API_WAYLAND "wayland"

struct clap_window_t
{
    const char* api;
    // The member that applies follows api. x11 is an unsigned long, 8 bytes on Linux x86-64 and 4
    // on Windows, but the pointer members keep the union at pointer size, so the struct is 16 or 8
    // bytes.
    union
    {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

struct clap_gui_resize_hints_t
{
    // The three bools fill bytes 0 to 2 and the two counts start at 4, giving 12 bytes on both
    // widths.
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

struct clap_plugin_gui_t
{
    bool (CLAP_ABI* is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (CLAP_ABI* get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (CLAP_ABI* create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (CLAP_ABI* destroy) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* set_scale) (const clap_plugin_t* plugin, double scale);
    bool (CLAP_ABI* get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (CLAP_ABI* can_resize) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    bool (CLAP_ABI* adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (CLAP_ABI* set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (CLAP_ABI* set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (CLAP_ABI* set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (CLAP_ABI* suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (CLAP_ABI* show) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* hide) (const clap_plugin_t* plugin);
};

struct clap_host_gui_t
{
    void (CLAP_ABI* resize_hints_changed) (const clap_host_t* host);
    bool (CLAP_ABI* request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (CLAP_ABI* request_show) (const clap_host_t* host);
    bool (CLAP_ABI* request_hide) (const clap_host_t* host);
    void (CLAP_ABI* closed) (const clap_host_t* host, bool was_destroyed);
};

struct clap_plugin_timer_support_t
{
    void (CLAP_ABI* on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
};

struct clap_host_timer_support_t
{
    bool (CLAP_ABI* register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (CLAP_ABI* unregister_timer) (const clap_host_t* host, clap_id timer_id);
};

enum : uint32_t
{
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};

struct clap_plugin_posix_fd_support_t
{
    void (CLAP_ABI* on_fd) (const clap_plugin_t* plugin, int fd, uint32_t flags);
};

struct clap_host_posix_fd_support_t
{
    bool (CLAP_ABI* register_fd) (const clap_host_t* host, int fd, uint32_t flags);
    bool (CLAP_ABI* modify_fd) (const clap_host_t* host, int fd, uint32_t flags);
    bool (CLAP_ABI* unregister_fd) (const clap_host_t* host, int fd);
};

struct clap_host_thread_check_t
{
    bool (CLAP_ABI* is_main_thread) (const clap_host_t* host);
    bool (CLAP_ABI* is_audio_thread) (const clap_host_t* host);
};

} // extern "C"

//==============================================================================
// The published layouts on the two architectures we build for: x86-64
// (Linux and Windows) and 32-bit Windows, where pointers are 4 bytes and a
// 64-bit field is still aligned to 8.
namespace clap_layout
{
// Selects by pointer size: 8 picks the x86-64 figure and anything else the 32-bit one.
// clap_plugin_t holds twelve pointers, 96 bytes at 8 and 48 at 4.
constexpr std::size_t pick (std::size_t x64, std::size_t i686) { return sizeof (void*) == 8 ? x64 : i686; }
} // namespace clap_layout

// Each check is a static_assert, so a mismatch stops the build with the type, and the field for
// offsets, in the message.
#define SELVANE_CLAP_LAYOUT(type, x64, i686) static_assert (sizeof (type) == clap_layout::pick (x64, i686), #type " size")
#define SELVANE_CLAP_OFFSET(type, field, x64, i686) \
    static_assert (offsetof (type, field) == clap_layout::pick (x64, i686), #type "::" #field " offset")

SELVANE_CLAP_LAYOUT (clap_version_t, 12, 12);
SELVANE_CLAP_LAYOUT (clap_event_header_t, 16, 16);
// On x86-64: header 16, param_id at 16, cookie at 24, note_id at 32, then port_index 36, channel
// 38, key 40, value at 48, size 56. On 32-bit: cookie at 20, note_id at 24, key at 32, value
// padded to 40, size 48.
SELVANE_CLAP_LAYOUT (clap_event_param_value_t, 56, 48);
SELVANE_CLAP_OFFSET (clap_event_param_value_t, cookie, 24, 20);
SELVANE_CLAP_OFFSET (clap_event_param_value_t, note_id, 32, 24);
SELVANE_CLAP_OFFSET (clap_event_param_value_t, key, 40, 32);
SELVANE_CLAP_OFFSET (clap_event_param_value_t, value, 48, 40);
SELVANE_CLAP_LAYOUT (clap_event_param_gesture_t, 20, 20);
// port_index at 16 and data at 18 end at 21, padded to 24 for 4-byte alignment.
SELVANE_CLAP_LAYOUT (clap_event_midi_t, 24, 24);
SELVANE_CLAP_OFFSET (clap_event_midi_t, data, 18, 18);
// Same on both widths: after flags the 8-byte fields run from 24 to 96. bar_number sits at 96, the
// two time-signature shorts at 100 and 102, ending at 104.
SELVANE_CLAP_LAYOUT (clap_event_transport_t, 104, 104);
SELVANE_CLAP_OFFSET (clap_event_transport_t, song_pos_beats, 24, 24);
SELVANE_CLAP_OFFSET (clap_event_transport_t, tempo, 40, 40);
SELVANE_CLAP_OFFSET (clap_event_transport_t, bar_start, 88, 88);
SELVANE_CLAP_OFFSET (clap_event_transport_t, tsig_num, 100, 100);
SELVANE_CLAP_OFFSET (clap_event_transport_t, tsig_denom, 102, 102);
// x86-64: two pointers, the counts at 16 and 20, constant_mask at 24, size 32. 32-bit: pointers to
// 8, counts at 8 and 12, mask at 16, size 24.
SELVANE_CLAP_LAYOUT (clap_audio_buffer_t, 32, 24);
SELVANE_CLAP_OFFSET (clap_audio_buffer_t, channel_count, 16, 8);
SELVANE_CLAP_OFFSET (clap_audio_buffer_t, constant_mask, 24, 16);
// x86-64: steady_time 0, frames_count 8, four pointers from 16, the counts at 40 and 44, two event
// pointers from 48, size 64. 32-bit: transport at 12, the counts at 24 and 28, in_events at 32,
// size 40.
SELVANE_CLAP_LAYOUT (clap_process_t, 64, 40);
SELVANE_CLAP_OFFSET (clap_process_t, frames_count, 8, 8);
SELVANE_CLAP_OFFSET (clap_process_t, transport, 16, 12);
SELVANE_CLAP_OFFSET (clap_process_t, audio_inputs_count, 40, 24);
SELVANE_CLAP_OFFSET (clap_process_t, in_events, 48, 32);
// After the 12-byte version come four string pointers and four function pointers: from 16 they end
// at 88 on x86-64; from 12 they end at 48 on 32-bit.
SELVANE_CLAP_LAYOUT (clap_host_t, 88, 48);
SELVANE_CLAP_OFFSET (clap_host_t, host_data, 16, 12);
SELVANE_CLAP_OFFSET (clap_host_t, get_extension, 56, 32);
SELVANE_CLAP_LAYOUT (clap_plugin_descriptor_t, 88, 48);
SELVANE_CLAP_OFFSET (clap_plugin_descriptor_t, id, 16, 12);
SELVANE_CLAP_OFFSET (clap_plugin_descriptor_t, features, 80, 44);
// Twelve pointers put process, the tenth, at 72 or 36 and on_main_thread, the last, at 88 or 44.
SELVANE_CLAP_LAYOUT (clap_plugin_t, 96, 48);
SELVANE_CLAP_OFFSET (clap_plugin_t, process, 72, 36);
SELVANE_CLAP_OFFSET (clap_plugin_t, on_main_thread, 88, 44);
// Three pointers give 24 or 12. In the entry, the 12-byte version pads init to 16 on x86-64 but
// not on 32-bit, so its three pointers end at 40 and 24.
SELVANE_CLAP_LAYOUT (clap_plugin_factory_t, 24, 12);
SELVANE_CLAP_LAYOUT (clap_plugin_entry_t, 40, 24);
SELVANE_CLAP_OFFSET (clap_plugin_entry_t, init, 16, 12);
// The id and 256-byte name end at 260, followed by flags and channel_count. port_type is aligned
// to 272 on x86-64 and sits at 268 on 32-bit. in_place_pair follows at 280 or 272, padded to 288
// on x86-64 and ending at 276 on 32-bit.
SELVANE_CLAP_LAYOUT (clap_audio_port_info_t, 288, 276);
SELVANE_CLAP_OFFSET (clap_audio_port_info_t, flags, 260, 260);
SELVANE_CLAP_OFFSET (clap_audio_port_info_t, port_type, 272, 268);
SELVANE_CLAP_OFFSET (clap_audio_port_info_t, in_place_pair, 280, 272);
// x86-64: main_input_port_type padded to 280, has_main_output at 288, its count at 292, its port
// type at 296, size 304. 32-bit: 276, 280, 284, 288, size 292.
SELVANE_CLAP_LAYOUT (clap_audio_ports_config_t, 304, 292);
SELVANE_CLAP_OFFSET (clap_audio_ports_config_t, has_main_input, 268, 268);
SELVANE_CLAP_OFFSET (clap_audio_ports_config_t, main_input_port_type, 280, 276);
SELVANE_CLAP_OFFSET (clap_audio_ports_config_t, has_main_output, 288, 280);
SELVANE_CLAP_OFFSET (clap_audio_ports_config_t, main_output_port_type, 296, 288);
SELVANE_CLAP_LAYOUT (clap_note_port_info_t, 268, 268);
// Traced at min_value above: name at 16 or 12, module at 272 or 268, with both widths meeting at
// 1296.
SELVANE_CLAP_LAYOUT (clap_param_info_t, 1320, 1320);
SELVANE_CLAP_OFFSET (clap_param_info_t, name, 16, 12);
SELVANE_CLAP_OFFSET (clap_param_info_t, module, 272, 268);
SELVANE_CLAP_OFFSET (clap_param_info_t, min_value, 1296, 1296);
SELVANE_CLAP_OFFSET (clap_param_info_t, default_value, 1312, 1312);
// Six function pointers give 48 or 24; the GUI table's fifteen give 120 or 60.
SELVANE_CLAP_LAYOUT (clap_plugin_params_t, 48, 24);
SELVANE_CLAP_LAYOUT (clap_plugin_gui_t, 120, 60);
// Traced at the union above: two pointer-sized slots give 16 or 8.
SELVANE_CLAP_LAYOUT (clap_window_t, 16, 8);
SELVANE_CLAP_LAYOUT (clap_gui_resize_hints_t, 12, 12);
// One or more pointer fields each: two give 16 or 8, three give 24 or 12, one gives 8 or 4.
SELVANE_CLAP_LAYOUT (clap_istream_t, 16, 8);
SELVANE_CLAP_LAYOUT (clap_input_events_t, 24, 12);
SELVANE_CLAP_LAYOUT (clap_plugin_tail_t, 8, 4);
SELVANE_CLAP_LAYOUT (clap_host_tail_t, 8, 4);

#undef SELVANE_CLAP_LAYOUT
#undef SELVANE_CLAP_OFFSET
