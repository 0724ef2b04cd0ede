// A CLAP plug-in that stands in for another and writes down what a host does
// with it: the test tool that shows what Qtractor sends (never shipped). It
// loads the plug-in named by SELVANE_CLAP_TRACE_TARGET, hands the host that
// plug-in's own calls, and writes one line per call of interest to
// SELVANE_CLAP_TRACE_LOG: the lifecycle, every params.flush with its input
// and output events, process calls carrying parameter events, values the
// host reads that changed, the state saved and loaded (with every value),
// the GUI calls, and what the plug-in asks of the host (flushes, rescans,
// timers, file descriptors). Each line starts with the milliseconds since
// loading and the thread: "main" (the one that created the plug-in) or
// another's number.
//
//   SELVANE_CLAP_TRACE_TARGET=.../Selvane.clap SELVANE_CLAP_TRACE_LOG=trace.txt HOST ... selvane-clap-trace.clap

#include "host/clap/ClapAbi.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace
{
//==============================================================================
std::mutex logLock;
// Stays null until entryInit opens the log, and note writes nothing while it is null. Calls made
// before that, or made when the log could not be opened, leave no line.
std::FILE* logFile = nullptr;
// Set when this module's statics are initialised, so each line's time counts from loading this
// library, not from entry.init.
const auto loaded = std::chrono::steady_clock::now();
// Set by createPlugin to the thread that creates a plug-in. Until then it holds a default id that
// matches no running thread, so every line is labelled by number.
std::thread::id mainThread;

// Writes one printf-style line with its time and thread prefix. The lock keeps lines from
// different threads whole, and flushing after every line puts each one on disk at once.
void note (const char* format, ...)
{
    const std::lock_guard<std::mutex> lock (logLock);
    if (logFile == nullptr)
        return;
    // Example: a call 1234 ms after loading, made on the creating thread, starts with "    1234
    // main  ".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - loaded).count();
    const auto id = std::this_thread::get_id();
    char thread[32];
    if (id == mainThread)
        std::snprintf (thread, sizeof (thread), "main");
    else
        std::snprintf (thread, sizeof (thread), "t%03zu", std::hash<std::thread::id> {}(id) % 1000);
    // %8lld right-aligns the milliseconds in eight columns and %-5s pads the thread label, so the
    // messages line up.
    std::fprintf (logFile, "%8lld %-5s ", (long long) ms, thread);
    va_list args;
    va_start (args, format);
    std::vfprintf (logFile, format, args);
    va_end (args);
    std::fputc ('\n', logFile);
    std::fflush (logFile);
}

// The parameter events of a list, as "p2=0.660000@0 begin(1) end(1)".
std::string describe (const clap_event_header_t* event)
{
    // Zeroed so it is a valid empty string. snprintf truncates at 96 bytes, so a long description
    // is cut short.
    char text[96] = {};
    // Events outside the core space use types from another numbering, so they are not decoded.
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return "(other)";
    if (event->type == CLAP_EVENT_PARAM_VALUE)
    {
        // The type check above is what allows reading the header as the larger parameter-value
        // event, which begins with that header.
        const auto& value = *reinterpret_cast<const clap_event_param_value_t*> (event);
        // Example: parameter 2 set to 0.66 at sample 0 gives "p2=0.660000@0".
        std::snprintf (text, sizeof (text), "p%u=%f@%u", value.param_id, value.value, event->time);
    }
    else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        // Gestures show only begin or end and the parameter id, without a time, as in "begin(1)".
        std::snprintf (text, sizeof (text), "%s(%u)", event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin" : "end",
                       reinterpret_cast<const clap_event_param_gesture_t*> (event)->param_id);
    }
    else if (event->type == CLAP_EVENT_MIDI)
        std::snprintf (text, sizeof (text), "midi@%u", event->time);
    else
        std::snprintf (text, sizeof (text), "type%u@%u", event->type, event->time);
    return text;
}

// Describes each event of the queue, space-separated inside brackets. A null list gives "(none)"
// and an empty one gives "[]".
std::string describe (const clap_input_events_t* in)
{
    if (in == nullptr)
        return "(none)";
    std::string text = "[";
    for (uint32_t i = 0; i < in->size (in); ++i)
        text += (i > 0 ? " " : "") + describe (in->get (in, i));
    return text + "]";
}

// Decides whether a process call is worth a line. Any event whose type is neither MIDI nor
// transport counts, whatever its space. A null list counts as having none.
bool hasParameterEvents (const clap_input_events_t* in)
{
    for (uint32_t i = 0; in != nullptr && i < in->size (in); ++i)
        if (const auto* e = in->get (in, i); e != nullptr && e->type != CLAP_EVENT_MIDI && e->type != CLAP_EVENT_TRANSPORT)
            return true;
    return false;
}

// An output list that writes down what the plug-in pushes, then passes it on.
struct RecordingOutput
{
    // list.ctx points back at this object so the captureless lambda can find it. The object must
    // therefore stay at one address for as long as the plug-in may push to the list.
    explicit RecordingOutput (const clap_output_events_t* realIn) : real (realIn)
    {
        list.ctx = this;
        // Each event is described and appended even when the host's list refuses it or there is
        // none, so the trace shows what the plug-in tried to send. The result is the real list's
        // answer, or false without one.
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* event) {
            auto& self = *static_cast<RecordingOutput*> (l->ctx);
            self.pushed += (self.pushed.empty() ? "" : " ") + describe (event);
            return self.real != nullptr && self.real->try_push (self.real, event);
        };
    }

    const clap_output_events_t* real;
    // The list handed to the plug-in in place of the host's.
    clap_output_events_t list {};
    // Space-separated descriptions of pushed events, empty when nothing was pushed. Callers test
    // it to decide whether to log.
    std::string pushed;
};

//==============================================================================
struct Trace;
// Guards registry, which callbacks reach from whatever thread the host or plug-in calls on.
std::mutex registryLock;
// Each Trace is entered twice, so a callback given either our plug-in record or our host record
// finds the same Trace. The keys are addresses of fields inside that Trace.
std::map<const void*, Trace*> registry;  // by our plug-in record and by our host record

// map::at throws std::out_of_range for an unknown key, so only pointers to records registered by
// createPlugin may be passed.
Trace& traceOf (const void* key)
{
    const std::lock_guard<std::mutex> lock (registryLock);
    return *registry.at (key);
}

// The loaded plug-in library, its exported entry and its factory, all filled in by entryInit. The
// factory callbacks report nothing while factory is null.
struct Target
{
    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
};
Target target;

// One record per instance. It holds the inner plug-in and the real host, plus copies of their
// tables with some functions replaced by logging wrappers. The copies are what each side is
// handed, so their addresses are the registry keys.
struct Trace
{
    // The plug-in made by the target's factory; every wrapper forwards to it.
    const clap_plugin_t* inner = nullptr;
    const clap_host_t* realHost = nullptr;
    clap_plugin_t plugin {};
    clap_host_t host {};
    // Set by pluginExtension when the host first asks for that extension, and null until then.
    const clap_plugin_params_t* innerParams = nullptr;
    const clap_plugin_state_t* innerState = nullptr;
    const clap_plugin_gui_t* innerGui = nullptr;
    // Set by hostExtension when the inner plug-in asks the real host for that extension.
    const clap_host_params_t* realHostParams = nullptr;
    const clap_host_timer_support_t* realHostTimers = nullptr;
    const clap_host_posix_fd_support_t* realHostFds = nullptr;
    // Tables returned in place of the real ones. They live inside the record, so they remain valid
    // as long as the Trace does.
    clap_plugin_params_t params {};
    clap_plugin_state_t state {};
    clap_plugin_gui_t gui {};
    clap_host_params_t hostParams {};
    clap_host_timer_support_t hostTimers {};
    clap_host_posix_fd_support_t hostFds {};
    // Counts every process call, so the first call can be told apart and destroy can report the
    // total.
    long processCalls = 0;
    // The last value the host read for each parameter, so get_value can log changes without
    // logging first reads.
    std::map<clap_id, double> lastRead;

    // Treats ids 0 to count-1 as parameter ids and reads each through the inner plug-in, giving
    // "p0=0.500000 p1=...". The result is empty if params was never requested. A failed read shows
    // 0.
    std::string values() const
    {
        std::string text;
        for (clap_id id = 0; innerParams != nullptr && id < innerParams->count (inner); ++id)
        {
            double v = 0.0;
            char one[32];
            innerParams->get_value (inner, id, &v);
            std::snprintf (one, sizeof (one), "%sp%u=%f", text.empty() ? "" : " ", id, v);
            text += one;
        }
        return text;
    }
};

//==============================================================================
// The host's side, as the plug-in sees it.
const void* CLAP_ABI hostExtension (const clap_host_t* h, const char* id)
{
    // h is the address of our host copy, since that is what the inner plug-in was given.
    auto& t = traceOf (h);
    // The real host is always asked first. When it lacks an extension, null goes back and nothing
    // is wrapped.
    const void* real = t.realHost->get_extension (t.realHost, id);
    note ("host.get_extension %s -> %s", id, real != nullptr ? "yes" : "no");
    if (real == nullptr)
        return nullptr;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
    {
        // The wrappers are captureless lambdas so they convert to plain C function pointers. Each
        // one finds its record again from the host pointer the plug-in passes back.
        t.realHostParams = static_cast<const clap_host_params_t*> (real);
        t.hostParams.rescan = [] (const clap_host_t* hh, uint32_t flags) {
            auto& tt = traceOf (hh);
            note ("host.params.rescan 0x%x", flags);
            // Forwarding uses realHost, because the real host's functions expect their own record.
            tt.realHostParams->rescan (tt.realHost, flags);
        };
        // clear is forwarded without a line.
        t.hostParams.clear = [] (const clap_host_t* hh, clap_id param, uint32_t flags) {
            auto& tt = traceOf (hh);
            tt.realHostParams->clear (tt.realHost, param, flags);
        };
        t.hostParams.request_flush = [] (const clap_host_t* hh) {
            auto& tt = traceOf (hh);
            note ("host.params.request_flush");
            // Logged before and after, so whatever the host does inside this call, such as running
            // a flush, appears between the two lines.
            tt.realHostParams->request_flush (tt.realHost);
            note ("host.params.request_flush returned");
        };
        return &t.hostParams;
    }
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
    {
        t.realHostTimers = static_cast<const clap_host_timer_support_t*> (real);
        t.hostTimers.register_timer = [] (const clap_host_t* hh, uint32_t period, clap_id* timer) {
            auto& tt = traceOf (hh);
            const bool ok = tt.realHostTimers->register_timer (tt.realHost, period, timer);
            // The id is read after the call because the host fills it in. It shows 0 when no
            // pointer was given.
            note ("host.register_timer %u ms -> %s id %u", period, ok ? "yes" : "no", timer != nullptr ? *timer : 0u);
            return ok;
        };
        t.hostTimers.unregister_timer = [] (const clap_host_t* hh, clap_id timer) {
            auto& tt = traceOf (hh);
            note ("host.unregister_timer %u", timer);
            return tt.realHostTimers->unregister_timer (tt.realHost, timer);
        };
        return &t.hostTimers;
    }
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
    {
        t.realHostFds = static_cast<const clap_host_posix_fd_support_t*> (real);
        t.hostFds.register_fd = [] (const clap_host_t* hh, int fd, uint32_t flags) {
            auto& tt = traceOf (hh);
            note ("host.register_fd %d", fd);
            return tt.realHostFds->register_fd (tt.realHost, fd, flags);
        };
        t.hostFds.modify_fd = [] (const clap_host_t* hh, int fd, uint32_t flags) {
            auto& tt = traceOf (hh);
            // modify_fd is forwarded without a line.
            return tt.realHostFds->modify_fd (tt.realHost, fd, flags);
        };
        t.hostFds.unregister_fd = [] (const clap_host_t* hh, int fd) {
            auto& tt = traceOf (hh);
            note ("host.unregister_fd %d", fd);
            return tt.realHostFds->unregister_fd (tt.realHost, fd);
        };
        return &t.hostFds;
    }
    return real;  // its functions read only host_data, which our record shares
}

//==============================================================================
// The plug-in's side, as the host sees it.
const void* CLAP_ABI pluginExtension (const clap_plugin_t* p, const char* id)
{
    // p is the address of our plug-in copy, which is the record the host holds.
    auto& t = traceOf (p);
    // When the inner plug-in lacks an extension, the host is told there is none.
    const void* inner = t.inner->get_extension (t.inner, id);
    if (inner == nullptr)
        return nullptr;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
    {
        t.innerParams = static_cast<const clap_plugin_params_t*> (inner);
        // Copying the whole table first keeps count, get_info, value_to_text and the rest working
        // unchanged. Only the entries replaced below are logged.
        t.params = *t.innerParams;
        t.params.get_value = [] (const clap_plugin_t* pp, clap_id param, double* value) {
            auto& tt = traceOf (pp);
            const bool ok = tt.innerParams->get_value (tt.inner, param, value);
            // The first read of a parameter is stored silently. Later reads are logged only when
            // the value differs exactly from the stored one.
            if (ok && value != nullptr && tt.lastRead.count (param) != 0 && tt.lastRead[param] != *value)
                note ("params.get_value p%u = %f (was %f)", param, *value, tt.lastRead[param]);
            if (ok && value != nullptr)
                tt.lastRead[param] = *value;
            return ok;
        };
        t.params.flush = [] (const clap_plugin_t* pp, const clap_input_events_t* in, const clap_output_events_t* out) {
            auto& tt = traceOf (pp);
            // The recording lives on the stack for this call only. The inner plug-in must push to
            // it before flush returns.
            RecordingOutput recording (out);
            tt.innerParams->flush (tt.inner, in, &recording.list);
            // Written after the inner flush returns, so one line shows both what came in and what
            // the plug-in pushed out.
            note ("params.flush in %s out [%s]", describe (in).c_str(), recording.pushed.c_str());
        };
        t.params.text_to_value = [] (const clap_plugin_t* pp, clap_id param, const char* text, double* value) {
            auto& tt = traceOf (pp);
            const bool ok = tt.innerParams->text_to_value (tt.inner, param, text, value);
            // The value shows as 0 when the conversion fails.
            note ("params.text_to_value p%u '%s' -> %s %f", param, text, ok ? "yes" : "no", ok && value != nullptr ? *value : 0.0);
            return ok;
        };
        return &t.params;
    }
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
    {
        t.innerState = static_cast<const clap_plugin_state_t*> (inner);
        // The state table holds only save and load, so both are built here rather than copied.
        t.state.save = [] (const clap_plugin_t* pp, const clap_ostream_t* stream) {
            auto& tt = traceOf (pp);
            // Values are read before saving, so the line shows what the stream should hold.
            note ("state.save with %s", tt.values().c_str());
            return tt.innerState->save (tt.inner, stream);
        };
        t.state.load = [] (const clap_plugin_t* pp, const clap_istream_t* stream) {
            auto& tt = traceOf (pp);
            const bool ok = tt.innerState->load (tt.inner, stream);
            // Values are read after loading, so the line shows what the plug-in now holds.
            note ("state.load -> %s, now %s", ok ? "yes" : "no", tt.values().c_str());
            return ok;
        };
        return &t.state;
    }
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
    {
        t.innerGui = static_cast<const clap_plugin_gui_t*> (inner);
        // As with params, the copy lets unwrapped GUI calls such as get_size go straight to the
        // inner plug-in.
        t.gui = *t.innerGui;
        t.gui.is_api_supported = [] (const clap_plugin_t* pp, const char* api, bool floating) {
            auto& tt = traceOf (pp);
            const bool ok = tt.innerGui->is_api_supported (tt.inner, api, floating);
            note ("gui.is_api_supported %s%s -> %s", api, floating ? " floating" : "", ok ? "yes" : "no");
            return ok;
        };
        t.gui.create = [] (const clap_plugin_t* pp, const char* api, bool floating) {
            auto& tt = traceOf (pp);
            const bool ok = tt.innerGui->create (tt.inner, api, floating);
            note ("gui.create %s -> %s", api, ok ? "yes" : "no");
            return ok;
        };
        t.gui.set_parent = [] (const clap_plugin_t* pp, const clap_window_t* window) {
            auto& tt = traceOf (pp);
            const bool ok = tt.innerGui->set_parent (tt.inner, window);
            // Prints the x11 member of the window union, or 0 when no window is given.
            note ("gui.set_parent 0x%lx -> %s", window != nullptr ? window->x11 : 0ul, ok ? "yes" : "no");
            return ok;
        };
        t.gui.show = [] (const clap_plugin_t* pp) {
            auto& tt = traceOf (pp);
            const bool ok = tt.innerGui->show (tt.inner);
            note ("gui.show -> %s", ok ? "yes" : "no");
            return ok;
        };
        t.gui.destroy = [] (const clap_plugin_t* pp) {
            auto& tt = traceOf (pp);
            tt.innerGui->destroy (tt.inner);
            note ("gui.destroy");
        };
        return &t.gui;
    }
    return inner;  // its functions read only plugin_data, which our record shares
}

// The Trace and its host copy are registered before the inner plug-in is created. Any host call
// the inner plug-in makes from inside create_plugin therefore already finds its record.
const clap_plugin_t* CLAP_ABI createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    // Without a target there are no instances to create.
    if (target.factory == nullptr)
        return nullptr;
    auto* t = new Trace();
    t->realHost = host;
    // Copying the whole host keeps host_data, name and the other fields, so the inner plug-in sees
    // the real host except for get_extension.
    t->host = *host;
    t->host.get_extension = hostExtension;
    {
        const std::lock_guard<std::mutex> lock (registryLock);
        registry[&t->host] = t;
        registry[&t->plugin] = t;
    }
    // Whichever thread creates a plug-in is labelled "main" from then on.
    mainThread = std::this_thread::get_id();
    t->inner = target.factory->create_plugin (target.factory, &t->host, id);
    note ("create_plugin %s -> %s", id, t->inner != nullptr ? "yes" : "no");
    if (t->inner == nullptr)
        return nullptr;

    // Copying the inner record keeps desc and plugin_data. Unreplaced calls and unwrapped
    // extensions then act on the inner plug-in's own data.
    t->plugin = *t->inner;
    t->plugin.init = [] (const clap_plugin_t* p) {
        auto& tt = traceOf (p);
        const bool ok = tt.inner->init (tt.inner);
        note ("init -> %s", ok ? "yes" : "no");
        return ok;
    };
    t->plugin.destroy = [] (const clap_plugin_t* p) {
        auto& tt = traceOf (p);
        // Written before the inner destroy, after which the inner plug-in is gone.
        note ("destroy after %ld process calls", tt.processCalls);
        tt.inner->destroy (tt.inner);
    };
    t->plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
        auto& tt = traceOf (p);
        const bool ok = tt.inner->activate (tt.inner, rate, minFrames, maxFrames);
        note ("activate %.0f Hz %u..%u -> %s", rate, minFrames, maxFrames, ok ? "yes" : "no");
        return ok;
    };
    t->plugin.deactivate = [] (const clap_plugin_t* p) {
        // Calls like this one are logged before forwarding, so lines the inner plug-in causes
        // during the call come after it.
        note ("deactivate");
        traceOf (p).inner->deactivate (traceOf (p).inner);
    };
    t->plugin.start_processing = [] (const clap_plugin_t* p) {
        note ("start_processing");
        return traceOf (p).inner->start_processing (traceOf (p).inner);
    };
    t->plugin.stop_processing = [] (const clap_plugin_t* p) {
        note ("stop_processing");
        traceOf (p).inner->stop_processing (traceOf (p).inner);
    };
    t->plugin.reset = [] (const clap_plugin_t* p) {
        note ("reset");
        traceOf (p).inner->reset (traceOf (p).inner);
    };
    // A copy of the process record carries the recording output list, so the host's record is left
    // untouched.
    t->plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) {
        auto& tt = traceOf (p);
        RecordingOutput recording (process->out_events);
        clap_process_t call = *process;
        call.out_events = &recording.list;
        const auto status = tt.inner->process (tt.inner, &call);
        // Logs the first call, any call with parameter events, and any call where the plug-in
        // pushed output. Example: call 1 is written, while call 2 with only MIDI in and nothing
        // out is counted but not written.
        if (++tt.processCalls == 1 || hasParameterEvents (process->in_events) || ! recording.pushed.empty())
            note ("process #%ld in %s out [%s]", tt.processCalls, describe (process->in_events).c_str(), recording.pushed.c_str());
        return status;
    };
    t->plugin.get_extension = pluginExtension;
    return &t->plugin;
}

// Passes on the target's plug-in count and descriptors, so the host sees the target's plug-ins
// under their own ids. Only creation goes through createPlugin.
const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return target.factory != nullptr ? target.factory->get_plugin_count (target.factory) : 0; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
        return target.factory != nullptr ? target.factory->get_plugin_descriptor (target.factory, index) : nullptr;
    },
    createPlugin,
};

// Refuses to load unless both variables are set. The log is opened for appending, so several runs
// add to one file.
bool CLAP_ABI entryInit (const char*)
{
    const char* path = std::getenv ("SELVANE_CLAP_TRACE_TARGET");
    const char* log = std::getenv ("SELVANE_CLAP_TRACE_LOG");
    if (path == nullptr || log == nullptr)
        return false;
    logFile = std::fopen (log, "a");
    // RTLD_LOCAL keeps the target's symbols, including its own clap_entry, out of the global
    // namespace where they would meet ours.
    target.library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    if (target.library != nullptr)
        target.entry = static_cast<const clap_plugin_entry_t*> (dlsym (target.library, "clap_entry"));
    // The target is initialised with its own path, not the one the host gave this library.
    if (target.entry == nullptr || ! target.entry->init (path))
        return false;
    // A null factory makes init fail, so the host treats this library as unusable.
    target.factory = static_cast<const clap_plugin_factory_t*> (target.entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    note ("entry.init %s", path);
    return target.factory != nullptr;
}
} // namespace

// The entry the host looks up. get_factory hands out our factory only for the plug-in factory id
// and null for every other id.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION,
    entryInit,
    [] () {
        // Passes deinit on only when a target entry was found.
        note ("entry.deinit");
        if (target.entry != nullptr)
            target.entry->deinit();
    },
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};
