// A CLAP host of our own, built for Linux and for Windows: it loads
// Selvane.clap as hosts do and checks what a CLAP host relies on. The
// descriptor and its features; the ports, the three layouts, the note port;
// every parameter's text round trip; the echo of an impulse at the sample and
// level every format gives; the fixed run's output bit for bit; parameter
// events inside a block giving what the same changes give made between
// blocks; foreign and unknown events ignored; changes made inside the plug-in
// reported to the host; the state saved, restored and saved again byte for
// byte, empty and random states refused; a fresh instance's first echo where
// its settings put it; the tail, its changes told, and a render stopped there
// losing nothing above -90 dBFS; absent and nonsense transports;
// random rates and block sizes, in place and apart; no heap use while
// processing (Linux); two instances, one closed while the other processes;
// and with --editor, the editor in a window of ours, read back from the screen.
//
//   selvane-clap-host PATH [--hash RECORDED] [--seed N] [--editor SHOTS_DIR]
//   selvane-clap-host PATH --editor-session
// The second form runs no checks: it shows the editor at the scales a test
// script asks for and answers what the plug-in told the host
// (windows/EditorSession.h).

#include "host/clap/ClapAbi.h"
#include "windows/EditorSession.h"
#include "windows/PortableHostChecks.h"

#include "PluginIdentity.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <dlfcn.h>
 #include <poll.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

using portable::check;

//==============================================================================
// Heap use, counted while armed (Linux: this program's allocator is the one
// the plug-in's calls reach).
#ifdef __linux__
extern "C" void* __libc_malloc (size_t);
// These declarations reach glibc's own allocator entry points, so the replacement malloc, calloc,
// realloc and free below can count a call and then hand it on unchanged.
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Set by the caller only around the process calls it wants watched; Instance::process copies it
// into heapWatched just before the plug-in's process call and clears heapWatched right after.
bool watchPluginHeap = false;  // count what the plug-in's process calls do
// Per thread, so allocations made by other threads at the same moment (a second instance, the
// editor) are never counted, only those on the thread inside the watched process call.
thread_local bool heapWatched = false;
// Atomic because the replaced allocator functions can run on any thread, even though only the
// watched thread ever adds to it.
std::atomic<int> heapCalls { 0 };
// Called from every replaced allocator function before it forwards, so a free counts the same as a
// malloc: the total is the number of allocator calls, not bytes.
void countHeapCall()
{
    if (heapWatched)
        heapCalls.fetch_add (1);
}
} // namespace

// With C linkage these definitions take the place of the C library's names for the whole process,
// so the plug-in's calls through the dynamic linker land here too.
extern "C"
{
// Each wrapper counts first and then forwards to the libc function of the same shape, so behaviour
// apart from the count is that of the C library.
void* malloc (size_t size) { countHeapCall(); return __libc_malloc (size); }
void* calloc (size_t n, size_t size) { countHeapCall(); return __libc_calloc (n, size); }
void* realloc (void* p, size_t size) { countHeapCall(); return __libc_realloc (p, size); }
void free (void* p) { countHeapCall(); __libc_free (p); }
}
#endif

namespace
{
//==============================================================================
// The module and its entry.
struct Module
{
    // The library is opened in the initialiser list, and only then is clap_entry looked up; entry
    // stays null when the symbol is not found, and the checks test for that before touching it.
    explicit Module (const std::string& pathIn) : path (pathIn), library (pathIn)
    {
        // The symbol is the exported entry structure itself, not a function, so the pointer is
        // cast straight to the entry type.
        entry = static_cast<const clap_plugin_entry_t*> (library.symbol ("clap_entry"));
    }

    // deinit is called only when init reported success, so a module whose init failed, or was
    // never tried, is not deinitialised; the library member is destroyed after this body runs, so
    // deinit runs while the code is still mapped.
    ~Module()
    {
        // initialised is set by checkDescriptor or runEditorSession; both must run before any
        // Instance is built, since they also fill factory.
        if (entry != nullptr && initialised)
            entry->deinit();
    }

    std::string path;
    portable::Library library;
    const clap_plugin_entry_t* entry = nullptr;
    // Written by the checks from init's result, not by the constructor.
    bool initialised = false;
    // Null until get_factory is asked for the plug-in factory; Instance dereferences it, so no
    // Instance may be made before that.
    const clap_plugin_factory_t* factory = nullptr;
};

//==============================================================================
// What the host offers: parameter flushes, timers and file descriptors
// (the editor's), and a record of what the plug-in asked for. A host made
// without timers offers neither timers nor file descriptors, as a plug-in
// scanner or a simple host does.
struct Host
{
    // host_data points at this object and each extension callback casts back to it, so a Host must
    // stay at one address and outlive every Instance made with it.
    explicit Host (bool offersTimersIn = true) : offersTimers (offersTimersIn)
    {
        clap.clap_version = CLAP_VERSION;
        clap.host_data = this;
        clap.name = "Selvane test host";
        clap.vendor = "Orvelle";
        clap.url = "";
        clap.version = "1";
        // Answers by comparing the id string; timer and fd support are withheld when offersTimers
        // is false, which is how the scanner-like hosts are made. Any other id gets null.
        clap.get_extension = [] (const clap_host_t* h, const char* id) -> const void* {
            auto& self = *static_cast<Host*> (h->host_data);
            if (std::strcmp (id, CLAP_EXT_PARAMS) == 0) return &self.params;
            if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0) return self.offersTimers ? &self.timers : nullptr;
            if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return self.offersTimers ? &self.fds : nullptr;
            if (std::strcmp (id, CLAP_EXT_TAIL) == 0) return &self.tail;
            return nullptr;
        };
        // Restart, process and callback requests are accepted and ignored: the checks drive every
        // call themselves.
        clap.request_restart = [] (const clap_host_t*) {};
        clap.request_process = [] (const clap_host_t*) {};
        clap.request_callback = [] (const clap_host_t*) {};

        // Only the number of rescans is kept; checkState expects exactly one more after a state
        // load.
        params.rescan = [] (const clap_host_t* h, uint32_t) { ++static_cast<Host*> (h->host_data)->rescans; };
        params.clear = [] (const clap_host_t*, clap_id, uint32_t) {};
        // Counted atomically because the plug-in may ask from its audio thread;
        // checkChangesReported and runEditorSession compare the count before and after.
        params.request_flush = [] (const clap_host_t* h) { ++static_cast<Host*> (h->host_data)->flushRequests; };

        // Ids are handed out from 1 upward and never reused, and each period is kept so
        // serveMainLoop can call the plug-in back at that interval; registration always succeeds.
        timers.register_timer = [] (const clap_host_t* h, uint32_t period, clap_id* id) {
            auto& self = *static_cast<Host*> (h->host_data);
            *id = self.nextTimer++;
            self.timerPeriods[*id] = period;
            return true;
        };
        // Succeeds only for an id that is currently registered, so a second unregister of the same
        // timer returns false.
        timers.unregister_timer = [] (const clap_host_t* h, clap_id id) {
            return static_cast<Host*> (h->host_data)->timerPeriods.erase (id) == 1;
        };
        // Registering a descriptor already in the set returns false, modify succeeds only for a
        // registered one, and unregister only for one that was there; the flags are not kept, and
        // serveMainLoop always polls for reading.
        fds.register_fd = [] (const clap_host_t* h, int fd, uint32_t) { return static_cast<Host*> (h->host_data)->fdSet.insert (fd).second; };
        fds.modify_fd = [] (const clap_host_t* h, int fd, uint32_t) { return static_cast<Host*> (h->host_data)->fdSet.count (fd) == 1; };
        fds.unregister_fd = [] (const clap_host_t* h, int fd) { return static_cast<Host*> (h->host_data)->fdSet.erase (fd) == 1; };
        // Counted atomically, as the plug-in tells of tail changes from inside process; checkTail
        // expects exactly one.
        tail.changed = [] (const clap_host_t* h) { ++static_cast<Host*> (h->host_data)->tailChanges; };
    }

    const bool offersTimers;
    clap_host_t clap {};
    clap_host_params_t params {};
    clap_host_timer_support_t timers {};
    clap_host_posix_fd_support_t fds {};
    clap_host_tail_t tail {};
    // Read by the checks and by the editor session to notice new flush requests.
    std::atomic<int> flushRequests { 0 };
    std::atomic<int> tailChanges { 0 };
    int rescans = 0;
    clap_id nextTimer = 1;
    // serveMainLoop walks these; checkEditor expects the map and fdSet both empty once the editor
    // is destroyed.
    std::map<clap_id, uint32_t> timerPeriods;
    std::set<int> fdSet;
};

//==============================================================================
// Event lists.
struct InputEvents
{
    // The list's ctx points at this object, so an InputEvents must not move once its list has been
    // handed to the plug-in.
    InputEvents()
    {
        list.ctx = this;
        // The count is taken from the stored events at call time, so events added before a process
        // call are all seen by it.
        list.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<InputEvents*> (l->ctx)->events.size(); };
        // An index past the end gives null rather than reading out of range.
        list.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
            auto& events = static_cast<InputEvents*> (l->ctx)->events;
            return i < events.size() ? reinterpret_cast<const clap_event_header_t*> (events[i].data()) : nullptr;
        };
    }

    // Copies any event struct into its own storage, preserving the byte layout the plug-in will
    // read through a header pointer.
    template <typename Event>
    void add (const Event& event)
    {
        // Storage is rounded up to whole 8-byte words, so each event starts 8-byte aligned; an
        // event of 52 bytes takes 7 words, 56 bytes, with the last 4 left zero.
        std::vector<std::uint64_t> storage ((sizeof (Event) + 7) / 8);
        std::memcpy (storage.data(), &event, sizeof (Event));
        events.push_back (std::move (storage));
    }

    // The event space defaults to the core one; checkSampleAccurateEvents passes another space to
    // see that the plug-in ignores it.
    void addValue (uint32_t time, clap_id id, double value, uint16_t space = CLAP_CORE_EVENT_SPACE_ID)
    {
        clap_event_param_value_t event {};
        event.header = { sizeof (event), time, space, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = id;
        // In CLAP, -1 in note id, port, channel and key means the value applies to all of them, as
        // a plain parameter change does.
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = value;
        add (event);
    }

    // Wraps three raw MIDI bytes; 0xb0 with a controller number and value is a control change on
    // the first MIDI channel.
    void addMidi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
    {
        clap_event_midi_t event {};
        event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
        event.data[0] = status;
        event.data[1] = data1;
        event.data[2] = data2;
        add (event);
    }

    clap_input_events_t list {};
    std::vector<std::vector<std::uint64_t>> events;
};

// Collects what the plug-in pushes back: parameter values and gesture begin and end, each with its
// parameter id. Any other event type is accepted and dropped.
struct OutputEvents
{
    OutputEvents()
    {
        list.ctx = this;
        // Always returns true, so the plug-in never meets a full output queue.
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* event) {
            auto& self = *static_cast<OutputEvents*> (l->ctx);
            if (event->type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto& value = *reinterpret_cast<const clap_event_param_value_t*> (event);
                self.values.push_back ({ value.param_id, value.value });
            }
            else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
            {
                self.gestures.push_back ({ reinterpret_cast<const clap_event_param_gesture_t*> (event)->param_id, event->type });
            }
            return true;
        };
    }

    clap_output_events_t list {};
    std::vector<std::pair<clap_id, double>> values;
    std::vector<std::pair<clap_id, uint16_t>> gestures;
};

//==============================================================================
// One plug-in instance and its extensions.
struct Instance
{
    // The instance is made for the descriptor id the identity header names; if creation returns
    // null or init fails, plugin is left null, and complete() and the destructor test for that.
    Instance (Module& module, Host& hostIn) : host (hostIn)
    {
        plugin = module.factory->create_plugin (module.factory, &host.clap, selvane::identity::clapId);
        if (plugin == nullptr || ! plugin->init (plugin))
        {
            plugin = nullptr;
            return;
        }
        // Extensions are fetched once, after init; each may be null, and complete() requires all
        // but timer and fd support, which only the editor checks use.
        audioPorts = extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
        configs = extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
        notePorts = extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
        params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        latency = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
        tail = extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
        render = extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
        gui = extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
        fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    }

    // An active plug-in is deactivated before destroy, the order CLAP requires.
    ~Instance()
    {
        if (plugin == nullptr)
            return;
        if (active)
            plugin->deactivate (plugin);
        plugin->destroy (plugin);
    }

    // get_extension returns void const*; the cast gives the caller the extension's own struct
    // type.
    template <typename Extension>
    const Extension* extension (const char* id) const { return static_cast<const Extension*> (plugin->get_extension (plugin, id)); }

    bool complete() const
    {
        return plugin != nullptr && audioPorts && configs && notePorts && params && state && latency && tail && render && gui;
    }

    // Reactivating an active instance deactivates it first, so the checks can change rate without
    // tracking state; the minimum frame count is always 1 and maxFrames the announced maximum.
    bool activate (double rate, uint32_t maxFrames)
    {
        if (active)
            plugin->deactivate (plugin);
        active = plugin->activate (plugin, rate, 1, maxFrames);
        return active;
    }

    // One process call over stereo blocks in place (or from separate input
    // buffers), with the given events and transport.
    clap_process_status process (std::vector<float>& left, std::vector<float>& right, InputEvents* events = nullptr,
                                 OutputEvents* out = nullptr, const clap_event_transport_t* transport = nullptr,
                                 bool inPlace = true, int channels = 2)
    {
        // Copies of the input are taken before the call so that a call not in place reads its
        // input from separate buffers while writing into left and right, which still hold the same
        // samples.
        std::vector<float> inLeft = left, inRight = right;
        float* outData[2] = { left.data(), right.data() };
        float* inData[2] = { inPlace ? left.data() : inLeft.data(), inPlace ? right.data() : inRight.data() };
        // The input never reports more than two channels; the output reports the count asked for,
        // so channels 1 gives a mono output of the left vector alone.
        clap_audio_buffer_t input { inData, nullptr, (uint32_t) std::min (channels, 2), 0, 0 };
        clap_audio_buffer_t output { outData, nullptr, (uint32_t) channels, 0, 0 };
        InputEvents none;
        OutputEvents ignored;
        clap_process_t call {};
        // In CLAP a steady time of -1 tells the plug-in no sample counter is given.
        call.steady_time = -1;
        // The block length comes from left; right must be at least as long.
        call.frames_count = (uint32_t) left.size();
        call.transport = transport;
        call.audio_inputs = &input;
        call.audio_outputs = &output;
        call.audio_inputs_count = 1;
        call.audio_outputs_count = 1;
        // Without events a local empty list is passed, since CLAP forbids null event lists; the
        // same goes for output.
        call.in_events = events != nullptr ? &events->list : &none.list;
        call.out_events = out != nullptr ? &out->list : &ignored.list;
       #ifdef __linux__
        // Heap counting is armed only for the plug-in's call itself, so the host's own copies and
        // lists above are never counted.
        heapWatched = watchPluginHeap;
       #endif
        const auto status = plugin->process (plugin, &call);
       #ifdef __linux__
        heapWatched = false;
       #endif
        return status;
    }

    // A single change at time 0 handed through params.flush, the path a host takes outside
    // processing; whatever the plug-in reports back is discarded.
    void set (clap_id id, double value)
    {
        InputEvents events;
        events.addValue (0, id, value);
        OutputEvents out;
        params->flush (plugin, &events.list, &out.list);
    }

    // Returns -1 when get_value leaves the value untouched, which no valid parameter in 0..1 can
    // give.
    double value (clap_id id) const
    {
        double v = -1.0;
        params->get_value (plugin, id, &v);
        return v;
    }

    std::string saveState() const
    {
        std::string bytes;
        // The writer accepts at most 7 bytes per call, so a plug-in that assumes one write takes
        // everything loses bytes; a state of 20 bytes needs three writes of 7, 7 and 6.
        clap_ostream_t stream { &bytes, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                                   // A host whose stream takes a few bytes at a time.
                                   const auto n = std::min<uint64_t> (size, 7);
                                   static_cast<std::string*> (s->ctx)->append (static_cast<const char*> (data), (size_t) n);
                                   return (int64_t) n;
                               } };
        // A failed save gives a fixed text rather than empty bytes, so a comparison of two failed
        // saves cannot pass as a match with an empty state.
        return state->save (plugin, &stream) ? bytes : std::string ("(save failed)");
    }

    bool loadState (const std::string& bytes) const
    {
        // Reader tracks how far the string has been handed out; it lives on this stack frame for
        // the whole load call.
        struct Reader { const std::string* bytes; size_t at; } reader { &bytes, 0 };
        clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                                   auto& r = *static_cast<Reader*> (s->ctx);
                                   // At most 5 bytes per read, and 0 once the bytes run out; at
                                   // never passes the size, so the subtraction cannot wrap. A
                                   // 12-byte state is read as 5, 5, 2 and then 0.
                                   const auto n = std::min<uint64_t> ({ size, 5, r.bytes->size() - r.at });
                                   std::memcpy (buffer, r.bytes->data() + r.at, (size_t) n);
                                   r.at += (size_t) n;
                                   return (int64_t) n;
                               } };
        return state->load (plugin, &stream);
    }

    // Each block is a fresh pair of zeroed buffers of the shared block size, so nothing from the
    // plug-in's output feeds back in.
    void processSilence (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float> left ((size_t) portable::blockSize), right ((size_t) portable::blockSize);
            process (left, right);
        }
    }

    // A unit impulse at sample 0 of both channels in one block; the result is portable::loudest of
    // the left channel, used as the echo's sample index and level.
    std::pair<int, float> impulseEcho()
    {
        std::vector<float> left ((size_t) portable::blockSize), right ((size_t) portable::blockSize);
        left[0] = right[0] = 1.0f;
        process (left, right);
        return portable::loudest (left);
    }

    Host& host;
    const clap_plugin_t* plugin = nullptr;
    bool active = false;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_audio_ports_config_t* configs = nullptr;
    const clap_plugin_note_ports_t* notePorts = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_tail_t* tail = nullptr;
    const clap_plugin_render_t* render = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;
    const clap_plugin_posix_fd_support_t* fdSupport = nullptr;
};

// Compares raw bytes, so -0 against 0, or two different NaN patterns, count as different.
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Zero passes, as its class is FP_ZERO; any NaN, infinity, subnormal or magnitude above 1 fails.
bool cleanAndNormal (const std::vector<float>& channel)
{
    for (float x : channel)
        if (! std::isfinite (x) || std::abs (x) > 1.0f || std::fpclassify (x) == FP_SUBNORMAL)
            return false;
    return true;
}

// Left is uniform noise within 0.8 of zero and right exactly half of it, so the two channels
// differ; the same seeded generator gives the same buffers on every run.
void fillNoise (std::vector<float>& left, std::vector<float>& right, std::mt19937& random)
{
    std::uniform_real_distribution<float> noise (-0.8f, 0.8f);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (random);
        right[i] = 0.5f * left[i];
    }
}

// The state with controller 20 assigned to a parameter, as the editor's MIDI learn leaves it.
std::string withController20 (const std::string& bytes, const char* mapTag)
{
    // The code takes the state as a 4-byte tag, a 4-byte length, the text and a final null, as
    // checkState finds it; the text is bytes 8 to the one before the last.
    std::string text = bytes.substr (8, bytes.size() - 9);
    const std::string open = std::string ("<") + mapTag + ">", close = std::string ("</") + mapTag + ">";
    // If either tag is missing the state is returned as it was, and the load that follows then
    // carries no assignment.
    const auto start = text.find (open), end = text.find (close);
    if (start == std::string::npos || end == std::string::npos)
        return bytes;
    // Everything between the opening and closing tag is replaced by 20.
    text.replace (start + open.size(), end - start - open.size(), "20");
    // The first four bytes are kept and the new length is written low byte first: a text of 500
    // bytes gives the bytes 0xf4, 0x01, 0, 0.
    std::string result = bytes.substr (0, 4);
    const auto length = (std::uint32_t) text.size();
    for (int b = 0; b < 4; ++b)
        result.push_back ((char) ((length >> (8 * b)) & 0xff));
    return result + text + '\0';
}

//==============================================================================
void checkDescriptor (Module& module)
{
    // Checked before init, since an entry of another major version must not be initialised.
    check (clap_version_is_compatible (module.entry->clap_version), "the entry speaks CLAP 1.x");
    // The result is kept in the module so its destructor calls deinit only after a successful
    // init.
    module.initialised = module.entry->init (module.path.c_str());
    check (module.initialised, "the entry initialises");
    module.factory = static_cast<const clap_plugin_factory_t*> (module.entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    check (module.factory != nullptr, "it offers the plug-in factory");
    // A factory id the plug-in lacks must give null, as CLAP requires of get_factory.
    check (module.entry->get_factory ("clap.no-such-factory") == nullptr, "and no factory it does not have");
    if (module.factory == nullptr)
        return;

    check (module.factory->get_plugin_count (module.factory) == 1, "one plug-in in the factory");
    const auto* d = module.factory->get_plugin_descriptor (module.factory, 0);
    // Index 1 must give null, so a host enumerating past the count finds nothing.
    check (d != nullptr && module.factory->get_plugin_descriptor (module.factory, 1) == nullptr, "one descriptor");
    if (d == nullptr)
        return;
    check (std::strcmp (d->id, selvane::identity::clapId) == 0 && std::strcmp (d->name, selvane::identity::name) == 0
               && std::strcmp (d->vendor, selvane::identity::manufacturer) == 0
               && std::strcmp (d->version, selvane::identity::version) == 0,
           std::string ("descriptor: ") + d->id + ", " + d->name + ", " + d->vendor + ", " + d->version);
    std::set<std::string> features;
    // The features array ends with a null entry; the loop also stops if the array itself is null.
    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.insert (*f);
    // Compared as a set, so order does not matter but any extra or missing feature fails.
    check (features == std::set<std::string> { "audio-effect", "delay", "stereo", "mono" }, "features audio-effect, delay, stereo, mono");

    Host host;
    // A host asking for an id the factory lacks must get null and no instance.
    check (module.factory->create_plugin (module.factory, &host.clap, "com.example.other") == nullptr, "no plug-in for a foreign id");
}

// The texts a musician reads, and typed ones read back (portable::hostTexts).
void checkTextsInUnits (Instance& instance)
{
    auto* p = instance.plugin;
    // Gives "(none)" when value_to_text refuses, so a refusal shows in the failure text instead of
    // an empty string.
    const auto textOf = [&] (int index, double value) {
        char text[64] = {};
        return instance.params->value_to_text (p, (clap_id) index, value, text, sizeof (text)) ? std::string (text) : std::string ("(none)");
    };
    std::string wrong;
    for (const auto& expected : portable::hostTexts)
    {
        double back = -1.0;
        const auto text = textOf (expected.parameter, expected.value);
        // A table entry fails if its text differs, the text does not parse back, or the parsed
        // value reads as different text.
        if (text != expected.text || ! instance.params->text_to_value (p, (clap_id) expected.parameter, text.c_str(), &back)
            || textOf (expected.parameter, back) != text)
            wrong += std::string (" ") + portable::names[expected.parameter] + " " + std::to_string (expected.value) + " reads \"" + text + "\"";
    }
    check (wrong.empty(), "texts in the musician's units at the ends and inside, each read back to itself" + wrong);

    wrong.clear();
    for (const auto& typed : portable::typedTexts)
    {
        double value = -1.0;
        const bool read = instance.params->text_to_value (p, (clap_id) typed.parameter, typed.typed, &value);
        // An entry with no expected reading must be refused; one with a reading must parse and
        // read as that text.
        if (typed.reads == nullptr ? read : (! read || textOf (typed.parameter, value) != typed.reads))
            wrong += std::string (" '") + typed.typed + "'";
    }
    check (wrong.empty(), "typed texts with their unit or none (375 ms, 375, 5k, -6, mid), nonsense refused" + wrong);

    char shortBuffer[3] = {};  // two bytes and the end: the minus sign takes three
    // Passes only if the call succeeds and leaves an empty string, showing the plug-in cuts at a
    // character boundary rather than writing part of a multi-byte sign.
    check (instance.params->value_to_text (p, portable::gain, 0.0, shortBuffer, sizeof (shortBuffer)) && std::strlen (shortBuffer) == 0,
           "a text cut to a short buffer ends before a character, never inside the minus sign");

    // Mode at 1.0 gives the sync readings; afterwards Mode is left at 0.33 for what follows.
    instance.set (portable::mode, 1.0);
    double note = -1.0;
    const auto sync = textOf (portable::delayTime, portable::syncDottedEighth);
    check (sync == "1/8d" && instance.params->text_to_value (p, portable::delayTime, "1/8d", &note) && textOf (portable::delayTime, note) == "1/8d",
           "in the sync mode the delay time reads as a note (" + sync + ") and a typed note reads back");
    instance.set (portable::mode, 0.33);
}

void checkPortsAndParameters (Module& module)
{
    Host host;
    Instance instance (module, host);
    // timer and fd support are left out of this list; only the editor checks use them.
    check (instance.complete(), "audio-ports, audio-ports-config, note-ports, params, state, latency, tail, render and gui offered");
    if (! instance.complete())
        return;
    auto* p = instance.plugin;

    clap_audio_port_info_t port {};
    check (instance.audioPorts->count (p, true) == 1 && instance.audioPorts->count (p, false) == 1
               && instance.audioPorts->get (p, 0, true, &port) && port.channel_count == 2
               && (port.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0 && std::strcmp (port.port_type, CLAP_PORT_STEREO) == 0,
           "one main stereo input and output");

    // The plug-in's layouts must match the identity header's table in number and order.
    const uint32_t numConfigs = instance.configs->count (p);
    bool layoutsMatch = numConfigs == std::size (selvane::identity::channelConfigurations);
    for (uint32_t i = 0; layoutsMatch && i < numConfigs; ++i)
    {
        clap_audio_ports_config_t config {};
        const auto& expected = selvane::identity::channelConfigurations[i];
        // For each layout the counts must match, the layout must be selectable by its id, and the
        // output port must then report the new channel count; the loop stops at the first
        // mismatch.
        layoutsMatch = instance.configs->get (p, i, &config) && (int) config.main_input_channel_count == expected.inputs
                       && (int) config.main_output_channel_count == expected.outputs;
        layoutsMatch = layoutsMatch && instance.configs->select (p, config.id) && instance.audioPorts->get (p, 0, false, &port)
                       && (int) port.channel_count == expected.outputs;
    }
    check (layoutsMatch, "the layouts 2/2, 1/2 and 1/1 offered and taken");
    // Selecting an id that is not offered must fail.
    check (! instance.configs->select (p, 7), "no layout 7");
    // Layout 0 is selected again so later steps use the first layout.
    instance.configs->select (p, 0);

    clap_note_port_info_t note {};
    check (instance.notePorts->count (p, true) == 1 && instance.notePorts->count (p, false) == 0
               && instance.notePorts->get (p, 0, true, &note) && (note.supported_dialects & CLAP_NOTE_DIALECT_MIDI) != 0,
           "one MIDI input, no output");

    check (instance.params->count (p) == 9, "nine parameters");
    bool infoMatches = true, textsRoundTrip = true;
    for (uint32_t i = 0; i < 9; ++i)
    {
        clap_param_info_t info {};
        // Ids must equal their index 0 to 8, every range be 0..1, and the current value of a fresh
        // instance equal the reported default.
        infoMatches = infoMatches && instance.params->get_info (p, i, &info) && info.id == i
                      && std::strcmp (info.name, portable::names[i]) == 0 && info.min_value == 0.0 && info.max_value == 1.0
                      && (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0 && instance.value (i) == info.default_value;
        // Seven values, ends and interior, each sent through text and back; the final text must
        // equal the first, so rounding settles after one trip.
        for (double v : { 0.0, 0.1, 0.25, 0.33, 0.5, 0.77, 1.0 })
        {
            char text[64] = {}, again[64] = {};
            double back = -1.0;
            textsRoundTrip = textsRoundTrip && instance.params->value_to_text (p, i, v, text, sizeof (text))
                             && instance.params->text_to_value (p, i, text, &back)
                             && instance.params->value_to_text (p, i, back, again, sizeof (again)) && std::strcmp (text, again) == 0;
        }
    }
    clap_param_info_t info {};
    char text[16];
    double value = 0;
    check (infoMatches, "each parameter's id, name, range 0..1 and default as every format has them");
    check (textsRoundTrip, "every parameter's value -> text -> value -> the same text, seven values each");
    checkTextsInUnits (instance);
    // Index 9 is past the last parameter and id 99 does not exist; each call must refuse.
    check (! instance.params->get_info (p, 9, &info) && ! instance.params->get_value (p, 9, &value)
               && ! instance.params->value_to_text (p, 99, 0.5, text, sizeof (text)),
           "no parameter 9");
    check (instance.latency->get (p) == 0, "latency 0");
    const auto tail = instance.tail->get (p);
    // Between 0.1 s and 10 s at 44.1 kHz: above 4410 samples and below 441000.
    check (tail > 4410 && tail < 10 * 44100, "a tail at the defaults: " + std::to_string (tail) + " samples");
    instance.set (portable::feedback, 1.0);
    // CLAP reports an infinite tail as INT32_MAX or more.
    check (instance.tail->get (p) >= (uint32_t) INT32_MAX, "an infinite tail at a loop gain of 1.1");
    // Feedback is set back to 0.5 before the render check.
    instance.set (portable::feedback, 0.5);
    check (instance.render->set (p, CLAP_RENDER_OFFLINE) && instance.render->set (p, CLAP_RENDER_REALTIME), "offline and realtime rendering");
}

void checkEchoAndFixedRun (Module& module, const char* recordedHash)
{
    Host host;
    Instance instance (module, host);
    // Activated at the shared rate and block size; the settings go in after activation through
    // flush, before any process call.
    instance.activate (portable::sampleRate, portable::blockSize);
    for (const auto& [index, v] : portable::shortHalfTravel)
        instance.set ((clap_id) index, v);
    // The first process call of this instance, so what it shows is how settings set by flush reach
    // a fresh start.
    const auto echo = instance.impulseEcho();  // the first block of a fresh instance
    check (portable::echoesAsExpected (echo), "a fresh instance's first block: the impulse echoes at sample "
                                                  + std::to_string (echo.first) + " at " + std::to_string (echo.second)
                                                  + " (every format: 2520, 0.509)");

    // A second instance for the fixed run, so the echo check's processing leaves no trace in the
    // recorded output; it shares the host.
    Instance fixed (module, host);
    fixed.activate (portable::sampleRate, portable::blockSize);
    // runFixed drives this instance through two callbacks, one setting a parameter and one
    // processing a block, and returns what checkRecordedHash compares with the recorded hash when
    // one was given.
    const auto run = portable::runFixed ([&] (int index, float v) { fixed.set ((clap_id) index, v); },
                                         [&] (std::vector<float>& left, std::vector<float>& right) { fixed.process (left, right); });
    portable::checkRecordedHash (run, recordedHash);
}

// A fresh instance, as an offline render or a just-opened project runs: the
// first echo of a click at 0.5 s comes where the settings put it, to the
// sample, whether they came as events in the first process call or as a
// state loaded before it.
void checkFreshStart (Module& module)
{
    // The click sits at 24000, half a second at 48 kHz; 80 blocks of 512 give 40960 samples,
    // leaving 16960 after the click.
    constexpr int clickAt = 24000, block = 512, length = 80 * block;  // the click and 16960 samples after it
    // Processes the whole length block by block, handing the events only to the first call, and
    // returns how many samples after the click the left channel first exceeds 0.01, or -1 if it
    // never does.
    const auto firstEcho = [&] (Instance& instance, InputEvents* firstEvents) {
        std::vector<float> all ((size_t) length);
        for (int start = 0; start < length; start += block)
        {
            std::vector<float> left ((size_t) block), right ((size_t) block);
            // The click lands in the block whose range holds 24000, block 46 covering 23552 to
            // 24063, at offset 448.
            if (start <= clickAt && clickAt < start + block)
                left[(size_t) (clickAt - start)] = right[(size_t) (clickAt - start)] = 0.8f;
            instance.process (left, right, start == 0 ? firstEvents : nullptr);
            std::copy (left.begin(), left.end(), all.begin() + start);
        }
        for (int i = clickAt + 1; i < length; ++i)
            if (std::abs (all[(size_t) i]) > 0.01f)
                return i - clickAt;
        return -1;
    };

    Host host;
    Instance byEvents (module, host);
    byEvents.activate (48000.0, block);
    InputEvents events;
    events.addValue (0, portable::mode, 0.0);
    events.addValue (0, portable::delayTime, 1.0);  // 100 ms in the short range
    const int echoAfterEvents = firstEcho (byEvents, &events);
    // 100 ms at 48 kHz is 4800 samples.
    check (echoAfterEvents == 4800, "a fresh instance given 100 ms by events in its first block: the first echo "
                                        + std::to_string (echoAfterEvents) + " samples after the click (4800)");

    Instance source (module, host);
    source.set (portable::delayTime, 0.2);  // 280 ms in the medium range
    Instance byState (module, host);
    // The state is loaded before activation, as a host opening a project does.
    byState.loadState (source.saveState());
    byState.activate (48000.0, block);
    const int echoAfterState = firstEcho (byState, nullptr);
    // 280 ms at 48 kHz is 13440 samples.
    check (echoAfterState == 13440, "a fresh instance given 280 ms by a state: the first echo " + std::to_string (echoAfterState)
                                        + " samples after the click (13440)");
}

// The tail the host reads, told again when a block's events change it, and
// a render that stops once the input and then the tail have passed: nothing
// at or above -90 dBFS comes after.
void checkTail (Module& module)
{
    Host host;
    Instance instance (module, host);
    instance.activate (48000.0, 4096);
    // Read before any processing; two silent blocks follow, which must not trigger a tail-changed
    // call.
    const auto asRead = instance.tail->get (instance.plugin);
    instance.processSilence (2);
    check (host.tailChanges == 0, "no change told while nothing changes");

    std::vector<float> left (4096), right (4096);
    InputEvents events;
    // The change sits at sample 100 of the block, so the plug-in must notice it inside process and
    // tell the host.
    events.addValue (100, portable::feedback, 0.3);
    instance.process (left, right, &events);
    const auto afterChange = instance.tail->get (instance.plugin);
    instance.processSilence (2);
    // Exactly one call is expected even after two more blocks, and the new tail must be shorter
    // than the first reading.
    check (host.tailChanges == 1 && afterChange < asRead, "a lower feedback in a block: the shorter tail told once ("
                                                              + std::to_string (asRead) + " -> " + std::to_string (afterChange) + ")");

    // Half a second of noise, then silence for the tail and a second more.
    std::mt19937 random (3);
    // Six blocks of 4096, 24576 samples in all, the first count of whole blocks that covers 24000.
    for (int done = 0; done < 24000; done += 4096)
    {
        fillNoise (left, right, random);
        instance.process (left, right);
    }
    // The tail is read after the noise, with feedback still 0.3 from the change above.
    const long tail = (long) instance.tail->get (instance.plugin);
    // -90 dBFS as a linear level, about 3.16e-5.
    const float floor = std::pow (10.0f, -90.0f / 20.0f);
    long lastHeard = -1;
    // Silence runs for the tail plus one second more in whole blocks; lastHeard is counted from
    // the first silent sample and ends as the last sample at or above the floor on either channel.
    for (long done = 0; done < tail + 48000; done += 4096)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        instance.process (left, right);
        for (long i = 0; i < 4096; ++i)
            if (std::abs (left[(size_t) i]) >= floor || std::abs (right[(size_t) i]) >= floor)
                lastHeard = done + i;
    }
    // The echo must be heard at some point and must fall below the floor before the reported tail
    // ends.
    check (lastHeard > 0 && lastHeard < tail, "after the input, the echo heard for " + std::to_string (lastHeard + 1)
                                                  + " samples, within the tail of " + std::to_string (tail));
}

// Changes placed inside one block against the same changes made between blocks.
void checkSampleAccurateEvents (Module& module, unsigned seed)
{
    std::mt19937 random (seed);
    Host host;
    // Three instances fed the same input each round: one with the changes inside the block, one
    // with them made between slices, one with extra foreign events; each keeps its own history
    // across rounds.
    Instance inBlock (module, host), sliced (module, host), foreign (module, host);
    for (auto* instance : { &inBlock, &sliced, &foreign })
        instance->activate (48000.0, 4096);

    bool same = true, foreignIgnored = true;
    for (int round = 0; round < 20; ++round)
    {
        // Block lengths from 512 to 4095 samples, within the 4096 each instance was activated for.
        const int frames = 512 + (int) (random() % 3584);
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        fillNoise (left, right, random);
        // Changes at random offsets (some at the same one), in time order.
        std::vector<std::pair<uint32_t, std::pair<clap_id, double>>> changes;
        for (int c = 0; c < 6; ++c)
            changes.push_back ({ (uint32_t) (random() % (uint32_t) frames), { (clap_id) (random() % 9), (double) (random() % 1000) / 999.0 } });
        // A stable sort keeps draw order among changes at one offset, so in both paths the later
        // draw is applied last.
        std::stable_sort (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.first < b.first; });

        InputEvents events, withForeign;
        for (auto& [time, change] : changes)
        {
            events.addValue (time, change.first, change.second);
            withForeign.addValue (time, change.first, change.second);
            // The foreign event carries the opposite value; if the plug-in read it the output
            // would differ from the plain events'.
            withForeign.addValue (time, change.first, 1.0 - change.second, 0x4242);  // another event space
            withForeign.addValue (time, 99, 0.5);                                     // no such parameter
        }
        auto a = left, b = right;
        inBlock.process (a, b, &events);
        auto fa = left, fb = right;
        foreign.process (fa, fb, &withForeign);

        // The same changes as separate calls, split where each change falls.
        auto sa = left, sb = right;
        size_t next = 0;
        for (uint32_t start = 0; start < (uint32_t) frames;)
        {
            // Every change at or before the slice start is applied by flush before the slice is
            // processed; the slice then runs to the next change. Changes at 0, 300, 300 and 1000
            // in a block of 2000 give slices 0 to 300, 300 to 1000 and 1000 to 2000, both changes
            // at 300 made before the second.
            while (next < changes.size() && changes[next].first <= start)
                sliced.set (changes[next].second.first, changes[next].second.second), ++next;
            // Any remaining change lies after start, since the loop above consumed those at or
            // before it, so every slice has at least one sample.
            const uint32_t end = next < changes.size() ? changes[next].first : (uint32_t) frames;
            std::vector<float> l (sa.begin() + start, sa.begin() + end), r (sb.begin() + start, sb.begin() + end);
            sliced.process (l, r);
            std::copy (l.begin(), l.end(), sa.begin() + start);
            std::copy (r.begin(), r.end(), sb.begin() + start);
            start = end;
        }
        // Bit-for-bit equality is required, not closeness, across all 20 rounds.
        same = same && sameBits (a, sa) && sameBits (b, sb);
        foreignIgnored = foreignIgnored && sameBits (a, fa) && sameBits (b, fb);
    }
    check (same, "parameter events at random offsets inside a block: the same output, bit for bit, as the changes made between blocks (seed "
                     + std::to_string (seed) + ")");
    check (foreignIgnored, "events of another event space and for an unknown parameter change nothing");
}

// What changes inside the plug-in reaches the host; the host's own changes are not echoed.
void checkChangesReported (Module& module)
{
    Host host;
    Instance instance (module, host);
    instance.activate (48000.0, 512);
    std::vector<float> left (512), right (512);

    InputEvents hostChange;
    // Parameter 1 set to 0.3 at sample 10 by the host; the plug-in must apply it and push nothing
    // back.
    hostChange.addValue (10, 1, 0.3);
    OutputEvents out;
    instance.process (left, right, &hostChange, &out);
    check (out.values.empty() && instance.value (1) == 0.3f, "a host's change applies and is not reported back");

    InputEvents modeChange;
    // Parameter 2 is Mode here; the check expects exactly one reported value, for parameter 0.
    modeChange.addValue (0, 2, 0.9);
    OutputEvents afterMode;
    instance.process (left, right, &modeChange, &afterMode);
    check (afterMode.values.size() == 1 && afterMode.values[0].first == 0, "a Mode change re-sends DelayTime to the host");

    // The saved state is rewritten with controller 20 in the tag for DelayFeedback and loaded back
    // into the same instance.
    check (instance.loadState (withController20 (instance.saveState(), "midiMapDelayFeedback")), "a state with controller 20 learnt loads");
    InputEvents controller;
    // A control change for controller 20 at its top value 127, at sample 100; DelayFeedback must
    // land at 1.0 and be reported once.
    controller.addMidi (100, 0xb0, 20, 127);
    OutputEvents afterController;
    instance.process (left, right, &controller, &afterController);
    check (afterController.values.size() == 1 && afterController.values[0].first == 1 && afterController.values[0].second == 1.0
               && instance.value (1) == 1.0,
           "controller 20 moves DelayFeedback, and the host is told");

    // A change made outside processing (as the editor makes it): a flush is asked for, and brings it.
    const int requestsBefore = host.flushRequests.load();
    InputEvents none;
    OutputEvents flushed;
    InputEvents flushModeChange;
    flushModeChange.addValue (0, 2, 0.1);
    // The flush carries a Mode change; the value that follows from it must come back in this
    // flush's output, and no new flush request may be raised.
    instance.params->flush (instance.plugin, &flushModeChange.list, &flushed.list);
    check (flushed.values.size() == 1 && flushed.values[0].first == 0 && host.flushRequests.load() == requestsBefore,
           "a flush without processing applies the host's change and reports what followed from it");
}

// Host changes made through params.flush, as a host makes them outside
// processing: on the main thread before activation, and on another thread (the
// audio thread's place) while active and not processing; each kept, with and
// without a process call after it, and saved.
void checkFlushedChangesAreKept (Module& module)
{
    Host host;
    // Returns true when the plug-in reported nothing back for the flushed change.
    const auto flush = [] (Instance& instance, clap_id id, double value) {
        InputEvents events;
        events.addValue (0, id, value);
        OutputEvents out;
        instance.params->flush (instance.plugin, &events.list, &out.list);
        return out.values.empty();
    };
    // Saves the instance's state, loads it into a fresh instance and reads the value there; -1 if
    // the load fails.
    const auto savedValue = [&] (Instance& instance, clap_id id) {
        Instance fresh (module, host);
        return fresh.loadState (instance.saveState()) ? fresh.value (id) : -1.0;
    };

    Instance inactive (module, host);
    const bool notEchoed = flush (inactive, portable::gain, 0.25);
    check (notEchoed && inactive.value (portable::gain) == 0.25f && savedValue (inactive, portable::gain) == 0.25f,
           "a flush before activation (main thread): the change is kept and saved, and not reported back");

    Instance active (module, host);
    active.activate (48000.0, 512);
    // The flush runs on another thread, standing in for the audio thread, while the instance is
    // active and not processing; join ensures it finished before the value is read.
    std::thread audioThread ([&] { flush (active, portable::feedback, 0.75); });
    audioThread.join();
    // Kept so the check below can show a later process call does not alter the saved state.
    const auto beforeProcessing = active.saveState();
    check (active.value (portable::feedback) == 0.75f && savedValue (active, portable::feedback) == 0.75f,
           "a flush while active and not processing (another thread): the change is kept and saved");

    std::vector<float> left (512), right (512);
    active.process (left, right);
    check (active.value (portable::feedback) == 0.75f && active.saveState() == beforeProcessing,
           "a process call after the flush keeps the change: the same state saved");

    // Mode changed by flush and then processed; the check expects Mode saved at 0.66 and DelayTime
    // saved at 0.
    flush (active, portable::mode, 0.66);
    active.process (left, right);
    check (savedValue (active, portable::mode) == 0.66f && savedValue (active, portable::delayTime) == 0.0f,
           "a Mode change by flush, then a process call: kept and saved");
}

void checkState (Module& module)
{
    Host host;
    Instance a (module, host);
    a.activate (48000.0, 512);
    // Values 0.1, 0.18 and so on to 0.74 for parameter 8, so each parameter differs from the
    // others.
    for (clap_id i = 0; i < 9; ++i)
        a.set (i, 0.1 + 0.08 * i);
    const auto saved = a.saveState();
    // The state must start with the four checked bytes, hold "<Root>" at offset 8 after the 8-byte
    // header, and end with a null byte.
    check (saved.size() > 9 && saved.compare (0, 4, "VC2!") == 0 && saved.find ("<Root>") == 8 && saved.back() == '\0',
           "the state is the plug-in's saved document in its binary wrapper (" + std::to_string (saved.size()) + " bytes)");

    Instance fresh (module, host);
    const int rescansBefore = host.rescans;
    // Restoring and saving again must give the same bytes, through the host's 5-byte reads and
    // 7-byte writes.
    check (fresh.loadState (saved) && fresh.saveState() == saved, "restored into a fresh instance and saved again: the same bytes");
    // The load must ask the host for exactly one rescan, and the restored value must match the
    // source.
    check (host.rescans == rescansBefore + 1 && fresh.value (4) == a.value (4), "the host is asked to read the restored values again");

    const auto before = fresh.saveState();
    std::mt19937 random (3);
    // 300 bytes from a generator with a fixed seed, the same on every run.
    std::string noise (300, '\0');
    for (auto& c : noise)
        c = (char) (random() & 0xff);
    // An empty state, the noise and the first six bytes of a good state must all be refused, and
    // the instance must save the same bytes as before.
    check (! fresh.loadState ("") && ! fresh.loadState (noise) && ! fresh.loadState (saved.substr (0, 6)) && fresh.saveState() == before,
           "empty, random and cut states refused, the instance as it was");
}

void checkTransportsAndHostileBlocks (Module& module, unsigned seed)
{
    std::mt19937 random (seed);
    Host host;
    Instance instance (module, host);
    instance.activate (44100.0, 4096);
    // Parameter 0 at 0.5 and parameter 1 at 1.0 are set next.
    instance.set (2, 1.0);  // sync
    instance.set (0, 0.5);
    instance.set (1, 1.0);  // the loop at 110 %

    clap_event_transport_t transport {};
    // The header tells the plug-in this is a transport event in the core space, sized as the
    // struct.
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    // Seven transports with tempo and signature: sane, zero, negative, huge, NaN, tiny, and a last
    // one never sent because the seventh pass gives no transport.
    const double tempos[] = { 120.0, 0.0, -5.0, 1.0e9, std::nan (""), 1.0e-9, 90.0 };
    const uint16_t denominators[] = { 4, 0, 4, 65535, 3, 8, 4 };
    bool clean = true;
    for (int i = 0; i < 7; ++i)
    {
        transport.tempo = tempos[i];
        // The fourth pass also sets the signature's numerator to 0.
        transport.tsig_num = (uint16_t) (i == 3 ? 0 : 4);
        transport.tsig_denom = denominators[i];
        for (int block = 0; block < 8; ++block)
        {
            std::vector<float> left (1024), right (1024);
            fillNoise (left, right, random);
            // Each transport runs for eight blocks of noise, so any state it leaves behind has
            // time to show.
            instance.process (left, right, nullptr, nullptr, i == 6 ? nullptr : &transport);
            clean = clean && cleanAndNormal (left) && cleanAndNormal (right);
        }
    }
    check (clean, "sync mode under absent and nonsense transports (tempo 0, -5, 1e9, NaN, signature 0 and 65535): every sample clean");

    // Random rates and block sizes, deactivated and reactivated, reset; in place and apart.
    Instance inPlace (module, host), apart (module, host);
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    bool allClean = true, inPlaceIsApart = true;
    for (double rate : rates)
    {
        inPlace.activate (rate, 4096);
        apart.activate (rate, 4096);
        // reset is called right after activation and before any processing at the new rate.
        inPlace.plugin->reset (inPlace.plugin);
        apart.plugin->reset (apart.plugin);
        inPlace.set (2, 0.5);
        apart.set (2, 0.5);
        for (int block = 0; block < 12; ++block)
        {
            // Block lengths from 1 to 4096 samples, each within the announced maximum.
            const int frames = 1 + (int) (random() % 4096);
            std::vector<float> left ((size_t) frames), right ((size_t) frames);
            fillNoise (left, right, random);
            auto l2 = left, r2 = right;
            inPlace.process (left, right);
            apart.process (l2, r2, nullptr, nullptr, nullptr, false);
            allClean = allClean && cleanAndNormal (left) && cleanAndNormal (right);
            // Both instances must give the same bits for every block at every rate.
            inPlaceIsApart = inPlaceIsApart && sameBits (left, l2) && sameBits (right, r2);
        }
    }
    check (allClean, "22.05 to 192 kHz, random blocks of 1 to 4096 samples, reactivated and reset: no NaN, no denormal, within +-1");
    check (inPlaceIsApart, "in-place buffers and separate input buffers give the same output, bit for bit");

    portable::HostileBlocks hostile;
    bool hostileClean = true;
    // The instance from the transport check is reused, still in sync mode with feedback at 1.0,
    // and reactivated at each rate with 512 as its maximum.
    for (double rate : portable::HostileBlocks::rates)
    {
        instance.activate (rate, 512);
        hostileClean = hostileClean && hostile.allClean ([&] (std::vector<float>& left, std::vector<float>& right) { instance.process (left, right); });
    }
    check (hostileClean, std::string (portable::HostileBlocks::description) + " with 512 announced: every sample clean");

    // Mono layouts: one input channel, then one in and one out.
    bool monoEchoes = true;
    for (uint32_t config : { 1u, 2u })
    {
        Instance mono (module, host);
        // Layout 1 and 2 are chosen before activation; the check reads only the left channel,
        // which holds the impulse.
        mono.configs->select (mono.plugin, config);
        mono.activate (portable::sampleRate, portable::blockSize);
        for (const auto& [index, v] : portable::shortHalfTravel)
            mono.set ((clap_id) index, v);
        // Right holds a constant 0.5 and left only the impulse at sample 0.
        std::vector<float> left ((size_t) portable::blockSize), right ((size_t) portable::blockSize, 0.5f);
        left[0] = 1.0f;
        // Layout 1 gets a two-channel output, layout 2 a one-channel output; process never gives
        // more than two input channels.
        mono.process (left, right, nullptr, nullptr, nullptr, false, config == 1 ? 2 : 1);
        monoEchoes = monoEchoes && portable::loudest (left).first == portable::echoSample;
    }
    check (monoEchoes, "mono in stereo out, and mono: the impulse echoes at 2520");
}

#ifdef __linux__
void checkNoHeapWhileProcessing (Module& module)
{
    Host host;
    Instance instance (module, host);
    instance.activate (48000.0, 2048);
    std::vector<float> left (2048), right (2048);
    std::mt19937 random (5);
    InputEvents events;
    // A change every 97 samples, 22 in all at 0 to 2037, cycling through the nine ids with values
    // in hundredths.
    for (uint32_t t = 0; t < 2048; t += 97)
        events.addValue (t, t % 9, (double) (t % 100) / 99.0);
    // A control change for controller 20 joins the list, so MIDI handling is watched too.
    events.addMidi (300, 0xb0, 20, 64);
    clap_event_transport_t transport {};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 133.0;
    OutputEvents out;
    // The host's own output vectors are reserved ahead, so that pushes made from inside the
    // watched call never allocate and are never counted against the plug-in.
    out.values.reserve (4096);
    out.gestures.reserve (4096);
    instance.process (left, right, &events, &out, &transport);  // the first call may set up what it keeps

    // Only the 20 calls after the first are counted.
    heapCalls = 0;
    for (int round = 0; round < 20; ++round)
    {
        fillNoise (left, right, random);
        // Armed only around the process call; fillNoise and the loop itself run unwatched.
        watchPluginHeap = true;
        instance.process (left, right, &events, &out, &transport);
        watchPluginHeap = false;
    }
    check (heapCalls.load() == 0, "no heap use in 20 process calls with parameter, MIDI and transport events ("
                                      + std::to_string (heapCalls.load()) + " calls)");
}
#endif

void checkTwoInstances (Module& module)
{
    Host host;
    // Both instances share one host and are set up alike; unique pointers let the first be
    // destroyed at a chosen moment.
    auto first = std::make_unique<Instance> (module, host);
    auto second = std::make_unique<Instance> (module, host);
    for (auto* instance : { first.get(), second.get() })
    {
        instance->activate (portable::sampleRate, portable::blockSize);
        for (const auto& [index, v] : portable::shortHalfTravel)
            instance->set ((clap_id) index, v);
    }

    std::atomic<bool> started { false };
    std::pair<int, float> echo;
    // The second instance processes on its own thread: five silent blocks, then the flag, then
    // more blocks while the first is destroyed, then an impulse.
    std::thread audio ([&] {
        second->processSilence (5);
        started = true;
        second->processSilence (portable::blocksBesideAnother);
        echo = second->impulseEcho();
    });
    // The main thread waits until the other thread has begun processing before it destroys the
    // first instance.
    while (! started)
        std::this_thread::yield();
    first.reset();
    audio.join();
    // The echo read after the other instance's destruction must still be the expected one.
    check (portable::echoesAsExpected (echo), "two instances, one closed while the other processes: the other still echoes at 2520");
}

//==============================================================================
// The editor in a window of ours, at scale 1 and 2, read back from the screen.
// A window at the screen's top left corner; the host's main loop serves the
// plug-in's file descriptors and timers, as a CLAP host does.
struct HostWindow : portable::SessionWindow
{
    using SessionWindow::SessionWindow;

#ifdef _WIN32
    // The native window handle of the session window, given to the plug-in as its parent.
    clap_window_t clapWindow() const { clap_window_t w {}; w.api = CLAP_WINDOW_API_WIN32; w.win32 = window; return w; }
    // On Windows the screen is read by the shared helper, which runs idle until the pictures show.
    template <typename Idle>
    std::vector<std::uint32_t> screen (int width, int height, Idle&& idle) { return portable::screenOnceItShowsPictures (width, height, idle); }
#else
    clap_window_t clapWindow() const { clap_window_t w {}; w.api = CLAP_WINDOW_API_X11; w.x11 = window; return w; }

    // Reads the screen region at the root window's origin, where the window is placed, row by row;
    // each pixel keeps only its low 24 bits. An empty vector is returned if the image cannot be
    // read.
    std::vector<std::uint32_t> readScreen (int width, int height) const
    {
        std::vector<std::uint32_t> pixels;
        XImage* image = XGetImage (display, DefaultRootWindow (display), 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back ((std::uint32_t) XGetPixel (image, x, y) & 0xffffff);
        XDestroyImage (image);
        return pixels;
    }

    // The screen until it shows the decoded pictures, for up to 30 s, running idle meanwhile.
    template <typename Idle>
    std::vector<std::uint32_t> screen (int width, int height, Idle&& idle)
    {
        std::vector<std::uint32_t> pixels;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        do
        {
            // Ten idle turns between reads, so file descriptors and timers are served often enough
            // between the costlier screen grabs.
            for (int i = 0; i < 10; ++i)
                idle();
            pixels = readScreen (width, height);
        } while (portable::countColours (pixels) <= portable::picturesColours && std::chrono::steady_clock::now() < deadline);
        return pixels;
    }
#endif
};

// One turn of the host's main loop: ready file descriptors, then due timers.
void serveMainLoop (Host& host, Instance& instance, std::map<clap_id, std::chrono::steady_clock::time_point>& due)
{
#ifdef _WIN32
    // On Windows a 10 ms message pump stands in for descriptors.
    portable::pumpMessages (10);
#else
    std::vector<pollfd> fds;
    for (int fd : host.fdSet)
        fds.push_back ({ fd, POLLIN, 0 });
    // Waits at most 10 ms for any registered descriptor to become readable; with none registered
    // it only sleeps.
    poll (fds.data(), (nfds_t) fds.size(), 10);
    // Each readable descriptor is handed to the plug-in as a read event.
    for (auto& p : fds)
        if ((p.revents & POLLIN) != 0 && instance.fdSupport != nullptr)
            instance.fdSupport->on_fd (instance.plugin, p.fd, CLAP_POSIX_FD_READ);
#endif
    const auto now = std::chrono::steady_clock::now();
    // Iterates over a copy of the timer map, since on_timer may register or unregister timers
    // while this loop runs.
    for (const auto& [id, period] : std::map<clap_id, uint32_t> (host.timerPeriods))
        if (due[id] <= now && instance.timerSupport != nullptr)
        {
            // The next firing is one period after now, not after the previous due time, so late
            // turns do not make the timer catch up.
            due[id] = now + std::chrono::milliseconds (period);
            instance.timerSupport->on_timer (instance.plugin, id);
        }
}

#ifdef _WIN32
const char* const windowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const windowApi = CLAP_WINDOW_API_X11;
#endif

// A plug-in scanner offers no timers (Qtractor's takes "has an editor" from
// this one answer and keeps it).
void checkScannerSeesTheEditor (Module& module)
{
    // A host without timers gives the plug-in neither timer nor fd support.
    Host scanner (false);
    Instance instance (module, scanner);
    // The editor must be reported for the platform's window api, embedded, with no timers on
    // offer.
    check (instance.gui != nullptr && instance.gui->is_api_supported (instance.plugin, windowApi, false),
           std::string ("a scanner without timers is told of an editor in a ") + windowApi + " window");
}

// A host without timers that opens the editor: it serves neither timers nor
// file descriptors, and the editor still draws itself (the framework's own
// message thread runs it).
void checkEditorInAHostWithoutTimers (Module& module, const std::string& shots)
{
    Host host (false);
    Instance instance (module, host);
    const char* api = windowApi;
    // The editor is created in a host that serves no timers and no descriptors.
    check (instance.gui->create (instance.plugin, api, false), "no timers: editor created");
    uint32_t width = 0, height = 0;
    instance.gui->get_size (instance.plugin, &width, &height);
    // 620 x 305 is the editor's size at scale 1, the size checkEditor expects at scale 1.
    check (width == 620u && height == 305u, "no timers: size " + std::to_string (width) + " x " + std::to_string (height));
    {
        HostWindow window ((int) width, (int) height);
        const auto parent = window.clapWindow();
        check (instance.gui->set_parent (instance.plugin, &parent) && instance.gui->show (instance.plugin), "no timers: shown in the host's window");
        // The idle callback only sleeps or pumps messages; the pictures must appear without the
        // host serving anything.
        const auto pixels = window.screen ((int) width, (int) height, [] {
           #ifdef _WIN32
            portable::pumpMessages (10);
           #else
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
           #endif
        });
        const auto colours = portable::countColours (pixels);
        check (colours > portable::picturesColours, "no timers: the editor shows its decoded pictures with nothing served by the host ("
                                                        + std::to_string (colours) + " colours)");
        if (! shots.empty())
            check (portable::writePpm (shots + "/clap-editor-no-timers.ppm", pixels, (int) width, (int) height), "no timers: picture written");
        instance.gui->hide (instance.plugin);
        instance.gui->destroy (instance.plugin);
    }
}

void checkEditor (Module& module, const std::string& shots)
{
    Host host;
    Instance instance (module, host);
    const char* api = windowApi;
    const char* preferred = nullptr;
    bool floating = true;
    // The editor must be embeddable, not floating, and prefer the platform api as embedded.
    check (instance.gui->is_api_supported (instance.plugin, api, false) && ! instance.gui->is_api_supported (instance.plugin, api, true)
               && instance.gui->get_preferred_api (instance.plugin, &preferred, &floating) && std::strcmp (preferred, api) == 0 && ! floating,
           std::string ("the editor embeds in a ") + api + " window, and only so");

    // Each scale creates and destroys its own editor in the same instance.
    for (int scale : { 1, 2 })
    {
        const std::string at = "scale " + std::to_string (scale) + ": ";
        check (instance.gui->create (instance.plugin, api, false) && instance.gui->set_scale (instance.plugin, scale), at + "editor created");
        uint32_t width = 0, height = 0;
        instance.gui->get_size (instance.plugin, &width, &height);
        // The size must scale with the factor, 620 x 305 at 1 and 1240 x 610 at 2, and the editor
        // must refuse a resize.
        check (width == 620u * (uint32_t) scale && height == 305u * (uint32_t) scale && ! instance.gui->can_resize (instance.plugin)
                   && ! instance.gui->set_size (instance.plugin, width + 10, height),
               at + "fixed size " + std::to_string (width) + " x " + std::to_string (height));
       #ifndef _WIN32
        // After create, the editor must have registered at least one timer and one file descriptor
        // with the host.
        check (! host.timerPeriods.empty() && ! host.fdSet.empty(),
               at + "the editor runs on the host's timer (" + std::to_string (host.timerPeriods.size()) + ") and file descriptors ("
                   + std::to_string (host.fdSet.size()) + ")");
       #endif
        {
            HostWindow window ((int) width, (int) height);
            const auto parent = window.clapWindow();
            check (instance.gui->set_parent (instance.plugin, &parent) && instance.gui->show (instance.plugin), at + "shown in the host's window");
            // Due times for the plug-in's timers, kept across turns of the main loop.
            std::map<clap_id, std::chrono::steady_clock::time_point> due;
            const auto pixels = window.screen ((int) width, (int) height, [&] { serveMainLoop (host, instance, due); });
            const auto colours = portable::countColours (pixels);
            check (colours > portable::picturesColours, at + "the editor shows its decoded pictures (" + std::to_string (colours) + " colours)");
            if (! shots.empty())
                check (portable::writePpm (shots + "/clap-editor-scale" + std::to_string (scale) + ".ppm", pixels, (int) width, (int) height),
                       at + "picture written");
            instance.gui->hide (instance.plugin);
            instance.gui->destroy (instance.plugin);
        }
        // After destroy every timer and descriptor must be unregistered, leaving both empty for
        // the next scale.
        check (host.timerPeriods.empty() && host.fdSet.empty(), at + "closed: its timer and file descriptors handed back");
    }
}

//==============================================================================
// The editor driven by a test script (windows/EditorSession.h): a fresh
// instance for each scale, its editor in a window of ours at gui.set_scale,
// the host's main loop serving it, and the values the plug-in reported
// through the flushes it asked for.
int runEditorSession (Module& module)
{
    // Exit code 2 when the entry is missing, init fails or no factory is offered; nothing is
    // opened in those cases.
    if (module.entry == nullptr || ! (module.initialised = module.entry->init (module.path.c_str())))
        return 2;
    module.factory = static_cast<const clap_plugin_factory_t*> (module.entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (module.factory == nullptr)
        return 2;

    portable::CommandReader commands;
    Host host;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<portable::SessionWindow> window;
    // The last value the host knows for each parameter, sized to the parameter names; filled when
    // an editor opens and updated from each flush.
    std::array<double, std::size (portable::names)> told {};
    std::map<clap_id, std::chrono::steady_clock::time_point> due;
    // The flush request count last served; a rise means the plug-in has asked for another flush.
    int flushesServed = 0;

    // Hides and destroys the editor before its window is destroyed, and the window before the
    // instance.
    const auto close = [&] {
        if (instance != nullptr && instance->gui != nullptr)
        {
            instance->gui->hide (instance->plugin);
            instance->gui->destroy (instance->plugin);
        }
        window.reset();
        instance.reset();
    };
    // (no scale: the host leaves the scale to the plug-in, as CLAP allows)
    const auto open = [&] (std::optional<float> scale) {
        // Every open begins from a fresh instance, so settings do not carry from one scale to the
        // next.
        close();
        instance = std::make_unique<Instance> (module, host);
        uint32_t width = 0, height = 0;
        // Any failure leaves the instance, and perhaps the window, in place; the next open or
        // close clears them.
        if (instance->plugin == nullptr || instance->gui == nullptr || ! instance->gui->create (instance->plugin, windowApi, false)
            || (scale && ! instance->gui->set_scale (instance->plugin, *scale)) || ! instance->gui->get_size (instance->plugin, &width, &height))
            return false;
        window = std::make_unique<portable::SessionWindow> ((int) width, (int) height);
        clap_window_t parent {};
        parent.api = windowApi;
       #ifdef _WIN32
        parent.win32 = window->window;
       #else
        parent.x11 = window->window;
       #endif
        if (! instance->gui->set_parent (instance->plugin, &parent) || ! instance->gui->show (instance->plugin))
            return false;
        // The known values start from the new instance's own values, and earlier flush requests
        // count as served.
        for (clap_id id = 0; id < told.size(); ++id)
            told[id] = instance->value (id);
        flushesServed = host.flushRequests.load();
        // Only after a successful show is the editor's size answered to the script.
        portable::answer (portable::editorAt ((int) width, (int) height));
        return true;
    };

    for (;;)
    {
        if (instance != nullptr)
        {
            serveMainLoop (host, *instance, due);
            // the plug-in asked for a flush: the host takes what it reports
            if (const int requests = host.flushRequests.load(); requests != flushesServed)
            {
                flushesServed = requests;
                InputEvents none;
                OutputEvents reported;
                instance->params->flush (instance->plugin, &none.list, &reported.list);
                for (auto [id, value] : reported.values)
                    if (id < told.size())
                        told[id] = value;
            }
        }
        else
        {
            // With no editor open the loop only waits 10 ms between looks for commands.
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        // A pending command is obeyed with open, a getter for the known values and close; the loop
        // ends only once no command is pending and the reader reports it has finished.
        if (auto line = commands.next())
            portable::obey (*line, open, [&] { return told; }, close);
        else if (commands.finished())
            break;
    }
    close();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The session form needs exactly the path and the flag; any other argument count goes to the
    // checks.
    if (argc == 3 && std::string (argv[2]) == "--editor-session")
    {
        Module module (argv[1]);
        return runEditorSession (module);
    }

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s PATH [--hash RECORDED] [--seed N] [--editor SHOTS_DIR]\n", argv[0]);
        return 2;
    }
    std::map<std::string, std::string> options;
    // Options come in flag and value pairs; a repeated flag takes its last value, and an unknown
    // flag or a missing value ends the run with exit code 2.
    for (int i = 2; i < argc; i += 2)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc || (option != "--hash" && option != "--seed" && option != "--editor"))
        {
            std::fprintf (stderr, "%s: unknown option or missing value: %s\n", argv[0], argv[i]);
            return 2;
        }
        options[option] = argv[i + 1];
    }
    // Without --seed the seed comes from the steady clock, and it is printed so the same run can
    // be repeated.
    const unsigned seed = options.count ("--seed") != 0 ? (unsigned) std::stoul (options["--seed"])
                                                         : (unsigned) std::chrono::steady_clock::now().time_since_epoch().count();
    std::printf ("random seed %u (--seed %u repeats this run)\n", seed, seed);

    {
        Module module (argv[1]);
        check (module.entry != nullptr, "loads " + module.path + " and finds clap_entry");
        if (module.entry == nullptr)
            return portable::summary();
        // Must run first: it initialises the entry and fills the factory that every later check
        // uses.
        checkDescriptor (module);
        if (module.factory == nullptr)
            return portable::summary();
        checkPortsAndParameters (module);
        checkEchoAndFixedRun (module, options.count ("--hash") != 0 ? options["--hash"].c_str() : nullptr);
        checkFreshStart (module);
        checkTail (module);
        checkSampleAccurateEvents (module, seed);
        checkChangesReported (module);
        checkFlushedChangesAreKept (module);
        checkState (module);
        checkTransportsAndHostileBlocks (module, seed);
       #ifdef __linux__
        // Only on Linux, where the allocator is replaced above.
        checkNoHeapWhileProcessing (module);
       #endif
        checkTwoInstances (module);
        checkScannerSeesTheEditor (module);
        // The editor checks run only when a directory for the pictures is given.
        if (options.count ("--editor") != 0)
        {
            // As Qtractor goes: its scanner first, then the host with timers.
            checkEditorInAHostWithoutTimers (module, options["--editor"]);
            checkEditor (module, options["--editor"]);
        }
    }
    return portable::summary();
}
