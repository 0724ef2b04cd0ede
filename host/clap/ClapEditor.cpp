/*
 * Embeds the processor's editor in a host window for the CLAP gui extension, using a Window that
 * the editor creates on demand and sizes itself. The window is scaled by the host's figure, or the
 * desktop's, and parented to the host's native window. On Linux, when the host offers timers, a
 * HostEventLoop lives alongside the window: it registers a host timer and the framework's file
 * descriptors with the host, and the host's timer and fd callbacks then drive the framework's
 * message dispatch. create must come before setParent, getSize and show, which fail while there is
 * no window. destroy drops the window under the message lock first, then the event loop.
 */
#include "host/common/EditorMessageLoop.h"  // first: it sets up the framework's X11 declarations

#include "host/clap/ClapEditor.h"

#include "editor/DesktopScale.h"
#include "host/common/EditorWindow.h"
#include "plugin/VelmorAudioProcessor.h"

#if JUCE_LINUX
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <cmath>
#include <cstring>
#include <vector>

namespace selvane::clap
{
// Gives the header's declared Window a definition. All of its behaviour is EditorWindow's.
class ClapEditor::Window final : public client::EditorWindow
{
public:
    using EditorWindow::EditorWindow;
};

#if JUCE_LINUX
// The framework's messages on the host's main thread while an editor is open:
// each of its file descriptors is handed to the host, and a timer drains what
// is pending whatever the host does with them.
class ClapEditor::HostEventLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    // A 10 ms period drains pending framework messages up to 100 times a second, even when no
    // descriptor wakes the host.
    static constexpr uint32_t timerPeriodMs = 10;

    // If the host refuses the timer, timerId stays invalid, so owns never matches and the
    // destructor skips unregistering it. The listener is registered before the descriptors, so
    // descriptor sets that change later are passed on to the host.
    HostEventLoop (const clap_host_t& hostIn, const clap_host_timer_support_t& timersIn, const clap_host_posix_fd_support_t* fdsIn)
        : host (hostIn), timers (timersIn), fds (fdsIn)
    {
        if (! timers.register_timer (&host, timerPeriodMs, &timerId))
            timerId = CLAP_INVALID_ID;
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        registerFds();
    }

    // Listening stops first, so a change to the descriptor set cannot re-register anything while
    // the host's registrations are being removed.
    ~HostEventLoop() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        unregisterFds();
        if (timerId != CLAP_INVALID_ID)
            timers.unregister_timer (&host, timerId);
    }

    // Checking CLAP_INVALID_ID keeps a host that passes the invalid id from triggering a dispatch
    // when no timer was registered.
    bool owns (clap_id id) const { return id == timerId && id != CLAP_INVALID_ID; }
    void dispatchPending() { loop.dispatch(); }
    // Static because it needs none of the loop's state. ClapEditor::onFd still forwards only while
    // a loop exists.
    static void onFd (int fd) { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }

private:
    // Registrations are replaced as a whole, not diffed, whenever the framework's descriptor set
    // changes.
    void fdCallbacksChanged() override
    {
        unregisterFds();
        registerFds();
    }

    // Without fd support from the host nothing is registered, and the timer alone drains messages.
    // Only descriptors the host accepted are recorded, so unregisterFds touches only those.
    void registerFds()
    {
        if (fds == nullptr)
            return;
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (fds->register_fd (&host, fd, CLAP_POSIX_FD_READ))
                registeredFds.push_back (fd);
    }

    void unregisterFds()
    {
        if (fds != nullptr)
            for (const int fd : registeredFds)
                fds->unregister_fd (&host, fd);
        // The list is cleared even without fd support, so a later registerFds starts from empty.
        registeredFds.clear();
    }

    const clap_host_t& host;
    const clap_host_timer_support_t& timers;
    const clap_host_posix_fd_support_t* fds;
    // Stays CLAP_INVALID_ID when the host refused the timer.
    clap_id timerId = CLAP_INVALID_ID;
    // The descriptors the host accepted, which are the only ones handed back on unregistering.
    std::vector<int> registeredFds;
    client::EditorMessageLoop loop;
};
#else
// Off Linux this is an empty type, so the unique_ptr member still compiles. create never makes one
// there.
class ClapEditor::HostEventLoop
{
};
#endif

namespace
{
// A host without get_extension gives nullptr, as does an id the host does not offer.
template <typename Extension>
const Extension* hostExtension (const clap_host_t& host, const char* id)
{
    return host.get_extension != nullptr ? static_cast<const Extension*> (host.get_extension (&host, id)) : nullptr;
}
} // namespace

// The host's timer and fd extensions are queried once, here. No window exists until create.
ClapEditor::ClapEditor (const clap_host_t& hostIn, VelmorAudioProcessor& processorIn)
    : host (hostIn),
      processor (processorIn),
      hostTimers (hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT)),
      hostFds (hostExtension<clap_host_posix_fd_support_t> (host, CLAP_EXT_POSIX_FD_SUPPORT))
{
}

// Closing the instance closes the editor's window and its event loop.
ClapEditor::~ClapEditor() { destroy(); }

bool ClapEditor::isApiSupported (const char* api, bool floating)
{
    // Embedded windows only, and only the platform's API, matched exactly.
    return ! floating && api != nullptr && std::strcmp (api, windowApi) == 0;
}

bool ClapEditor::hostRunsTimers() const
{
    // The host must provide both register and unregister, or the framework's own message thread
    // keeps running the editor.
    return hostTimers != nullptr && hostTimers->register_timer != nullptr && hostTimers->unregister_timer != nullptr;
}

bool ClapEditor::create (const char* api, bool floating)
{
    // A second create while a window exists is refused rather than replacing the window.
    if (! isApiSupported (api, floating) || window != nullptr)
        return false;
   #if JUCE_LINUX
    // A host that runs timers runs the editor on its own main thread (the
    // framework's thread stops first: no lock may be held on it then).
    if (hostRunsTimers())
        hostEventLoop = std::make_unique<HostEventLoop> (host, *hostTimers, hostFds);
   #endif
    {
        // The editor is created and wrapped under the framework's message lock.
        const juce::MessageManagerLock lock;
        if (auto* editor = processor.createEditorIfNeeded())
        {
            window = std::make_unique<Window> (editor);
            // A host that says no scale leaves it to the desktop's.
            window->setScale (hostScale.value_or (desktop::scale()));
            return true;
        }
    }
    // With no editor from the processor, destroy also drops the event loop made above, so a failed
    // create leaves nothing registered with the host.
    destroy();
    return false;
}

void ClapEditor::destroy()
{
    {
        const juce::MessageManagerLock lock;
        window.reset();
    }
    // Reset after the lock scope ends, so no message lock is held when the loop stops.
    hostEventLoop.reset();
}

bool ClapEditor::setScale (double scale)
{
    // NaN, infinity, zero and negative scales are refused and the stored scale is kept. For
    // example, 2.0 is stored and applied at once if a window exists, or at the next create
    // otherwise.
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;
    hostScale = (float) scale;
    const juce::MessageManagerLock lock;
    if (window != nullptr)
        window->setScale (*hostScale);
    return true;
}

bool ClapEditor::getSize (uint32_t* width, uint32_t* height) const
{
    // The size reported is always the window's current one, which is what makes the editor
    // fixed-size to the host.
    const juce::MessageManagerLock lock;
    if (window == nullptr || width == nullptr || height == nullptr)
        return false;
    *width = (uint32_t) window->getWidth();
    *height = (uint32_t) window->getHeight();
    return true;
}

bool ClapEditor::setParent (const clap_window_t* parentWindow)
{
    const juce::MessageManagerLock lock;
    // The parent's API must match the one this build embeds in.
    if (window == nullptr || parentWindow == nullptr || parentWindow->api == nullptr || std::strcmp (parentWindow->api, windowApi) != 0)
        return false;
   #if JUCE_WINDOWS
    void* parent = parentWindow->win32;
   #else
    // An X11 parent is an integer window id, so it is carried through a pointer-sized integer into
    // the void* the framework takes.
    void* parent = (void*) (juce::pointer_sized_uint) parentWindow->x11;
   #endif
    // Added with no style flags as a child of the host's window, then shown.
    window->addToDesktop (0, parent);
    window->setVisible (true);
    return true;
}

bool ClapEditor::show (bool visible)
{
    const juce::MessageManagerLock lock;
    if (window == nullptr)
        return false;
    // Both show and hide land here. They fail only while there is no window.
    window->setVisible (visible);
    return true;
}

void ClapEditor::onTimer (clap_id id)
{
   #if JUCE_LINUX
    // Timer ids the host uses for anything else are ignored.
    if (hostEventLoop != nullptr && hostEventLoop->owns (id))
        hostEventLoop->dispatchPending();
   #else
    juce::ignoreUnused (id);
   #endif
}

void ClapEditor::onFd (int fd)
{
   #if JUCE_LINUX
    // Descriptors are handed on only while a host event loop exists, that is, while an editor is
    // open in a host with timers.
    if (hostEventLoop != nullptr)
        HostEventLoop::onFd (fd);
   #else
    juce::ignoreUnused (fd);
   #endif
}
} // namespace selvane::clap
