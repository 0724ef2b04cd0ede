#pragma once

#include "host/clap/ClapAbi.h"

#include <cstdint>
#include <memory>
#include <optional>

class VelmorAudioProcessor;

namespace selvane::clap
{
#if defined(_WIN32)
constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* windowApi = CLAP_WINDOW_API_X11;
#endif

// The gui extension: the editor embedded in the host's X11 or Win32 window at
// a fixed size, at the host's scale (or the desktop's, while the host gives
// none). On Linux, in a host with timer support, the host's main thread runs
// the framework's messages (timers, repaints, input) while the editor is
// open, woken by the host's timers and file descriptors; otherwise (no editor
// open, or a host without timers) the framework's own message thread runs
// them, and each call here takes the framework's message lock.
class ClapEditor
{
public:
    ClapEditor (const clap_host_t& host, VelmorAudioProcessor& processor);
    ~ClapEditor();

    static bool isApiSupported (const char* api, bool floating);

    bool create (const char* api, bool floating);
    void destroy();
    bool setScale (double scale);
    bool getSize (uint32_t* width, uint32_t* height) const;
    bool setParent (const clap_window_t* window);
    bool show (bool visible);

    // The host's timer and file-descriptor callbacks.
    void onTimer (clap_id id);
    void onFd (int fd);

private:
    class Window;
    class HostEventLoop;

    bool hostRunsTimers() const;

    const clap_host_t& host;
    VelmorAudioProcessor& processor;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_posix_fd_support_t* hostFds = nullptr;
    std::unique_ptr<HostEventLoop> hostEventLoop;
    std::unique_ptr<Window> window;
    std::optional<float> hostScale;  // gui.set_scale's, if the host gave one
};
} // namespace selvane::clap
